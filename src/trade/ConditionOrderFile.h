// The condition-order record and its two files: DEALLIST.SET (the active
// orders; every older version is read and converted) and Dealed.dat (the
// history of fired orders). Both are written through the crash-safe replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows/WinTypes.h"

// Trigger kinds; a value with bit 7 set marks a parked order (fired by hand only).
namespace conditiontrigger {
inline constexpr std::uint8_t kPriceAtOrAbove = 0;
inline constexpr std::uint8_t kPriceAtOrBelow = 1;
inline constexpr std::uint8_t kAtOpening = 2;
inline constexpr std::uint8_t kAtTime = 3;
inline constexpr std::uint8_t kParkedBit = 0x80;
}  // namespace conditiontrigger

// Order price kinds of a condition order.
namespace conditionprice {
inline constexpr std::uint8_t kOpponent = 1;
inline constexpr std::uint8_t kFixed = 2;
inline constexpr std::uint8_t kQueue = 3;
inline constexpr std::uint8_t kLimitUp = 5;
inline constexpr std::uint8_t kLimitDown = 6;
}  // namespace conditionprice

inline constexpr std::uint8_t kConditionPaused = 0x01;       // state flags bit 0
inline constexpr std::uint8_t kConditionFiredByHand = 0x02;  // history records only

#pragma pack(push, 1)
// The 104-byte record of both files (the current version's).
struct ConditionOrder_Save_14 {
  char InstrumentID[8];
  char Direction;   // '0' buy, '1' sell
  char OffsetFlag;  // '0' open, '1' close, else close today
  char HedgeFlag;
  std::uint8_t PriceSource;  // 0 last, 1 bid 1, 2 ask 1
  std::uint8_t TickCount;    // consecutive quotes that must confirm a price condition
  std::uint8_t TriggerKind;  // conditiontrigger
  std::uint8_t PriceKind;    // conditionprice
  std::uint8_t Reserved15;
  std::int32_t Volume;
  std::int32_t AdjustTicks;  // price kinds 1 and 3
  std::int32_t CancelAfter;  // seconds; 0 or below: none
  std::int32_t Reserved28;
  double Level;  // price condition; for kAtTime the first 4 bytes are a CTime32
  double FixedPrice;
  double StopLoss;  // for the opened position; 0 none
  double TakeProfit;
  double TrailStep;
  std::int32_t ValidDate;  // yyyymmdd; 0 until fired or deleted
  std::int32_t Reserved76;
  std::uint8_t ReOrder;  // place the rest again after a cancel
  std::uint8_t StateFlags;
  std::uint8_t Reserved82[6];
  SYSTEMTIME Time;  // creation (DEALLIST.SET) or firing (Dealed.dat)
};
#pragma pack(pop)
static_assert(sizeof(ConditionOrder_Save_14) == 104);
static_assert(offsetof(ConditionOrder_Save_14, Volume) == 16);
static_assert(offsetof(ConditionOrder_Save_14, CancelAfter) == 24);
static_assert(offsetof(ConditionOrder_Save_14, Level) == 32);
static_assert(offsetof(ConditionOrder_Save_14, StopLoss) == 48);
static_assert(offsetof(ConditionOrder_Save_14, TrailStep) == 64);
static_assert(offsetof(ConditionOrder_Save_14, ValidDate) == 72);
static_assert(offsetof(ConditionOrder_Save_14, ReOrder) == 80);
static_assert(offsetof(ConditionOrder_Save_14, StateFlags) == 81);
static_assert(offsetof(ConditionOrder_Save_14, Time) == 88);

// A new key for an order in memory, never given twice while the program runs.
std::uint64_t NextConditionOrderKey();

// An active order: the record and, in memory only, the contract's instrument
// handle and a key that names this order while others fire or are deleted
// around it (its array index does not).
struct ConditionOrder : ConditionOrder_Save_14 {
  std::uint32_t Item = 0;
  std::uint64_t Key = NextConditionOrderKey();
};

// The index of the order with this key; -1 when it has fired or gone.
inline int FindConditionOrder(const std::vector<ConditionOrder>& orders, std::uint64_t key) {
  for (std::size_t i = 0; i < orders.size(); ++i)
    if (orders[i].Key == key) return static_cast<int>(i);
  return -1;
}

inline bool IsParked(const ConditionOrder_Save_14& o) { return (o.TriggerKind & conditiontrigger::kParkedBit) != 0; }
inline bool IsPaused(const ConditionOrder_Save_14& o) { return (o.StateFlags & kConditionPaused) != 0; }
// The trigger time of a kAtTime order as hhmmss.
int TriggerTimeOf(const ConditionOrder_Save_14& o);
void SetTriggerTime(ConditionOrder_Save_14& o, unsigned hour, unsigned minute, unsigned second);

inline constexpr char kConditionListMagic[] = "VXDL20";
inline constexpr char kConditionHistoryMagic[] = "VXDD13";
inline constexpr int kConditionMagicSize = 6;

// The record size of a DEALLIST.SET version (0: unknown magic).
int ConditionRecordSize(const char (&magic)[kConditionMagicSize]);
// Converts a record of that version, read into a zeroed 104-byte buffer, to
// the current one. Returns false for an unknown magic.
bool ConvertConditionRecord(const char (&magic)[kConditionMagicSize], ConditionOrder_Save_14& record);

struct ConditionListFile {
  bool found = false;    // the file existed
  bool current = false;  // VXDL14 or VXDL20: kept as it is
  bool memoryShort = false;
  std::vector<ConditionOrder_Save_14> records;  // converted, in file order
  int refused = 0;                              // records that failed IsSaneConditionRecord and were left out
};
// Whether a record read from a file can become a live order: known codes,
// a contract code, a volume above 0, finite prices in range. A damaged or
// hostile record must never be sent.
bool IsSaneConditionRecord(const ConditionOrder_Save_14& record);
// The volume and prices a record may hold.
inline constexpr std::int32_t kMaxConditionVolume = 100000;
inline constexpr double kMaxConditionPrice = 1e9;
ConditionListFile ReadConditionList(const std::string& path);

enum class ConditionSaveResult { kOk, kMagicFailed, kRecordFailed };
ConditionSaveResult WriteConditionList(const std::string& path, const std::vector<ConditionOrder>& orders);

// The history file as firings append to it, each time saved whole and
// crash-safe. Its content is read once and kept; it is read again only when
// the file is no longer the one last written here (deleted, or written by
// another), so a firing inside the quote handler does not read the whole file.
// A missing, short or foreign file starts anew.
class ConditionHistoryFile {
 public:
  // False when the record could not be written.
  bool Append(const std::string& path, const ConditionOrder_Save_14& record);

 private:
  bool stillOurs(const std::string& path) const;

  std::string path_;     // empty: nothing kept
  std::string content_;  // the file as last written here
  std::int64_t writtenMs_ = 0;
};
