// The records that pass between the trade engine and the broker trade library,
// and the engine's own records built from them. Packed, little-endian, GBK
// text NUL-terminated inside its field. Shared with the stand-in library
// (tools/tradebridge), so both sides agree on every byte.
#pragma once

#include <cstddef>
#include <cstdint>

// Character codes of the library, used unchanged by the engine.
namespace tradecode {
inline constexpr char kBuy = '0';
inline constexpr char kSell = '1';
inline constexpr char kLong = '2';
inline constexpr char kShort = '3';
inline constexpr char kOpen = '0';
inline constexpr char kClose = '1';
inline constexpr char kForceClose = '2';
inline constexpr char kCloseToday = '3';
inline constexpr char kCloseYesterday = '4';
inline constexpr char kSpeculation = '1';
inline constexpr char kArbitrage = '2';
inline constexpr char kHedge = '3';
inline constexpr char kMarketPrice = '1';
inline constexpr char kLimitPrice = '2';
inline constexpr char kBestPrice = '3';
inline constexpr char kAllTraded = '0';
inline constexpr char kPartTradedQueueing = '1';
inline constexpr char kNoTradeQueueing = '3';
inline constexpr char kCancelled = '5';
inline constexpr char kOpeningTrigger = 'p';  // kept by the engine itself, never sent by the library
// The low 7 bits of an order's direction byte; bit 7 is a carried flag.
inline constexpr char DirectionOf(char directionByte) { return static_cast<char>(directionByte & 0x7F); }
inline constexpr bool IsFinalStatus(char status) { return status == kAllTraded || status == kCancelled; }
}  // namespace tradecode

#pragma pack(push, 1)

// One order (216 bytes): events 13 and 21, OrderAction, the order book and Pending.dat.
// Volume 0 marks a fill notification of an order already in the book.
struct CKaloOrderField {
  char ExchangeID[8];
  char InstrumentID[8];
  char Carried16[8];
  char Carried24[16];
  char Note[64];
  char OrderRef[13];
  char Direction;  // low 7 bits; bit 7 carried
  char OffsetFlag;
  char HedgeFlag;
  char OrderSysID[21];
  char SubStatus;
  char Status;
  char PriceKind;
  double Price;
  std::int32_t Volume;
  std::int32_t TradedVolume;   // in a fill notification: this fill's volume
  std::int32_t OpenAfterFill;  // in a fill notification: still open after it; 0 in the book
  std::uint32_t EnteredTick;   // tick of a new queueing order, never 0 when set
  std::int32_t Carried168;
  char InsertTime[9];
  char SecondTime[9];
  char Text190[21];  // in a fill notification: the trade id
  char Reserved211[5];
};
static_assert(sizeof(CKaloOrderField) == 216);
static_assert(offsetof(CKaloOrderField, Carried24) == 24);
static_assert(offsetof(CKaloOrderField, Note) == 40);
static_assert(offsetof(CKaloOrderField, OrderRef) == 104);
static_assert(offsetof(CKaloOrderField, Direction) == 117);
static_assert(offsetof(CKaloOrderField, OrderSysID) == 120);
static_assert(offsetof(CKaloOrderField, SubStatus) == 141);
static_assert(offsetof(CKaloOrderField, PriceKind) == 143);
static_assert(offsetof(CKaloOrderField, Price) == 144);
static_assert(offsetof(CKaloOrderField, Volume) == 152);
static_assert(offsetof(CKaloOrderField, OpenAfterFill) == 160);
static_assert(offsetof(CKaloOrderField, EnteredTick) == 164);
static_assert(offsetof(CKaloOrderField, Carried168) == 168);
static_assert(offsetof(CKaloOrderField, InsertTime) == 172);
static_assert(offsetof(CKaloOrderField, SecondTime) == 181);
static_assert(offsetof(CKaloOrderField, Text190) == 190);

// One trade as the library delivers it (96 bytes): events 12 and 22.
struct TradeReplyRecord {
  char InstrumentID[8];
  char OrderRef[13];
  char TradeID[21];
  char Direction;
  char OrderSysID[21];
  char OffsetFlag;
  char HedgeFlag;
  char Reserved66[6];
  double Price;
  std::int32_t Volume;
  char TradeTime[9];
  char Reserved93[3];
};
static_assert(sizeof(TradeReplyRecord) == 96);
static_assert(offsetof(TradeReplyRecord, TradeID) == 21);
static_assert(offsetof(TradeReplyRecord, Direction) == 42);
static_assert(offsetof(TradeReplyRecord, OrderSysID) == 43);
static_assert(offsetof(TradeReplyRecord, OffsetFlag) == 64);
static_assert(offsetof(TradeReplyRecord, Price) == 72);
static_assert(offsetof(TradeReplyRecord, Volume) == 80);
static_assert(offsetof(TradeReplyRecord, TradeTime) == 84);

// One position line (events 11 and 16). DateKind 1: the two prices are
// totals (open cost, holding cost); 2: open price and position amount, with
// the reference price of the holding price behind them.
struct PositionReplyRecord {
  char InstrumentID[8];
  char PosiDirection;
  char HedgeFlag;
  std::uint8_t DateKind;
  char Reserved11;
  std::int32_t Volume;
  double OpenPrice;   // kind 1: total open cost
  double HoldAmount;  // kind 1: total holding cost
  double RefPrice;    // kind 2 only
};
static_assert(sizeof(PositionReplyRecord) == 40);
static_assert(offsetof(PositionReplyRecord, DateKind) == 10);
static_assert(offsetof(PositionReplyRecord, Volume) == 12);
static_assert(offsetof(PositionReplyRecord, OpenPrice) == 16);
static_assert(offsetof(PositionReplyRecord, HoldAmount) == 24);
static_assert(offsetof(PositionReplyRecord, RefPrice) == 32);

// One tradable contract (event 8; a null lParam ends the list).
struct ContractReplyRecord {
  char InstrumentID[8];
  char ExchangeID[8];
  char Reserved16[16];
  std::int32_t VolumeMultiple;
  char Reserved36[4];
  double PriceTick;
  std::int32_t Tradable;  // 0: skipped
};
static_assert(sizeof(ContractReplyRecord) == 52);
static_assert(offsetof(ContractReplyRecord, VolumeMultiple) == 32);
static_assert(offsetof(ContractReplyRecord, PriceTick) == 40);
static_assert(offsetof(ContractReplyRecord, Tradable) == 48);

// An entry of the contract table and the record of Contract.dat (72 bytes).
struct CContractInfo {
  char InstrumentID[8];
  char ExchangeID[8];
  std::int32_t VolumeMultiple;
  std::int32_t DefaultOpenVolume;
  std::int32_t DefaultCloseVolume;
  char Reserved28[4];
  double PriceTick;
  std::int32_t StopLossTicks[2];    // long, short
  std::int32_t TakeProfitTicks[2];  // long, short
  std::int32_t TrailTicks[2];       // long, short
  std::uint32_t Item;               // STKPTR of the instrument as one 32-bit value
  char Reserved68[4];
};
static_assert(sizeof(CContractInfo) == 72);
static_assert(offsetof(CContractInfo, VolumeMultiple) == 16);
static_assert(offsetof(CContractInfo, DefaultOpenVolume) == 20);
static_assert(offsetof(CContractInfo, DefaultCloseVolume) == 24);
static_assert(offsetof(CContractInfo, PriceTick) == 32);
static_assert(offsetof(CContractInfo, StopLossTicks) == 40);
static_assert(offsetof(CContractInfo, TakeProfitTicks) == 48);
static_assert(offsetof(CContractInfo, TrailTicks) == 56);
static_assert(offsetof(CContractInfo, Item) == 64);

// A bank of the bank-futures transfers (89 bytes): events 23, 37, 38 and the bank calls.
struct CKaloTransferBankField {
  char BankID[4];
  char BankBranchID[5];  // the account argument of the bank calls unless the back-end kind is 1
  char BankName[48];
  char BankAccount[31];  // "X" while the engine waits for this bank's account
  char Carried88;
};
static_assert(sizeof(CKaloTransferBankField) == 89);
static_assert(offsetof(CKaloTransferBankField, BankName) == 9);
static_assert(offsetof(CKaloTransferBankField, BankAccount) == 57);
static_assert(offsetof(CKaloTransferBankField, Carried88) == 88);

// The margin-monitoring-centre login (event 35, 52 bytes).
struct CfmmcLoginInfo {
  char BrokerID[11];
  char UserID[13];
  std::int32_t KeyID;
  char Password[24];
};
static_assert(sizeof(CfmmcLoginInfo) == 52);
static_assert(offsetof(CfmmcLoginInfo, UserID) == 11);
static_assert(offsetof(CfmmcLoginInfo, KeyID) == 24);
static_assert(offsetof(CfmmcLoginInfo, Password) == 28);

// The login record (event 9): two flag digits, then the notice file's name.
struct TradeLoginRecord {
  char Flags[2];
  char Reserved2[30];
  char NoticeFile[260];
};
static_assert(offsetof(TradeLoginRecord, NoticeFile) == 32);

// The maximum-volume record (event 15).
struct MaxOrderVolumeRecord {
  char InstrumentID[9];
  char OffsetFlag;
  char HedgeFlag;
  char Reserved11;
  std::int32_t Volume;
};
static_assert(sizeof(MaxOrderVolumeRecord) == 16);
static_assert(offsetof(MaxOrderVolumeRecord, OffsetFlag) == 9);
static_assert(offsetof(MaxOrderVolumeRecord, Volume) == 12);

// The bank balance record (event 24).
struct BankBalanceRecord {
  char Reserved0[16];
  double Balance;
};
static_assert(sizeof(BankBalanceRecord) == 24);
static_assert(offsetof(BankBalanceRecord, Balance) == 16);

// The cancel error record (event 7): the order reference, then the error text.
inline constexpr std::size_t kCancelErrorTextOffset = 13;

#pragma pack(pop)

// The engine's trade record: an element of the trade book (96 bytes, natural
// alignment: the price sits at 80).
struct Trade_Lite {
  char InstrumentID[8];
  char Direction;
  char OffsetFlag;
  char HedgeFlag;
  char OrderRef[13];
  char OrderSysID[21];
  char TradeID[21];
  char TradeTime[9];
  double Price;
  std::int32_t Volume;
};
static_assert(sizeof(Trade_Lite) == 96);
static_assert(offsetof(Trade_Lite, OrderRef) == 11);
static_assert(offsetof(Trade_Lite, OrderSysID) == 24);
static_assert(offsetof(Trade_Lite, TradeID) == 45);
static_assert(offsetof(Trade_Lite, TradeTime) == 66);
static_assert(offsetof(Trade_Lite, Price) == 80);
static_assert(offsetof(Trade_Lite, Volume) == 88);
