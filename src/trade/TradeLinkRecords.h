// The records and datagram layouts of the loopback trade link: what an
// outside trading program on this machine sends of its positions, working
// orders and wanted contracts, and what the terminal sends back. Packed,
// little-endian, text GBK and NUL-terminated inside its field.
//
// PositionMark and OrderMark are also what the charts receive for their
// position and order lines; the first four bytes (list total and index) are
// the link's own and mean nothing elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

struct PositionMark {
  std::uint16_t ListTotal;  // records in the list being sent; 0: the list is empty
  std::uint16_t ListIndex;  // this record's place in that list, from 0
  std::uint8_t Reserved1[12];
  char Code[8];
  std::uint8_t Reserved2[24];
  char Direction;  // '0' long, '1' short
  char DateKind;   // the position book's today/yesterday kind
  std::uint8_t Reserved3[2];
  std::int32_t Volume;
  std::int32_t Price;  // average price x 1000
  std::int32_t Multiplier;
};
static_assert(sizeof(PositionMark) == 64);
static_assert(offsetof(PositionMark, Code) == 16);
static_assert(offsetof(PositionMark, Direction) == 48);
static_assert(offsetof(PositionMark, Volume) == 52);
static_assert(offsetof(PositionMark, Multiplier) == 60);

struct OrderMark {
  std::uint16_t ListTotal;
  std::uint16_t ListIndex;
  char Exchange[8];
  std::uint8_t Reserved1[4];
  char Code[8];
  std::uint8_t Reserved2[24];
  std::int32_t OrderRef;  // the order reference as a number
  char Direction;         // '0' buy, '1' sell
  char Offset;            // '1' close, '3' close today, else open
  std::uint8_t Reserved3[2];
  std::int32_t Volume;
  std::int32_t Traded;
  std::int32_t Price;  // price x 1000
};
static_assert(sizeof(OrderMark) == 68);
static_assert(offsetof(OrderMark, Exchange) == 4);
static_assert(offsetof(OrderMark, Code) == 16);
static_assert(offsetof(OrderMark, OrderRef) == 48);
static_assert(offsetof(OrderMark, Volume) == 56);
static_assert(offsetof(OrderMark, Price) == 64);

// One contract the outside program wants quotes for.
struct LinkSubscription {
  std::uint8_t Reserved[12];
  char Code[32];
};
static_assert(sizeof(LinkSubscription) == 44);

// The body of a contract pick (the "COD|" datagram after its tag).
struct LinkContractPick {
  std::uint8_t Reserved[12];
  char Code[32];
  char SecondCode[8];
  std::uint8_t Flags[2];
  std::int32_t Values[2];
};
static_assert(sizeof(LinkContractPick) == 62);
static_assert(offsetof(LinkContractPick, Code) == 12);
static_assert(offsetof(LinkContractPick, SecondCode) == 44);

#pragma pack(pop)

namespace tradelink {

inline constexpr int kTagSize = 4;
inline constexpr int kMaxDatagram = 4096;
inline constexpr int kDefaultPort = 13159;

// Sizes of the datagrams (tag included).
inline constexpr int kLoginSize = 8;
inline constexpr int kAcceptSize = 8;
inline constexpr int kCheckSize = 8;
inline constexpr int kPositionSize = kTagSize + static_cast<int>(sizeof(PositionMark));
inline constexpr int kOrderSize = kTagSize + static_cast<int>(sizeof(OrderMark));
inline constexpr int kPickSize = kTagSize + static_cast<int>(sizeof(LinkContractPick));
inline constexpr int kQuoteSize = 188;
inline constexpr int kMaxSubscriptions = 64;

// Offsets inside "QTE|".
inline constexpr int kQuoteCode = 8;
inline constexpr int kQuoteCodeWidth = 36;
inline constexpr int kQuoteBids = 104;
inline constexpr int kQuoteAsks = 144;
inline constexpr int kQuoteEnd = 184;
inline constexpr std::int32_t kQuoteEndMark = -4096;

}  // namespace tradelink
