// The broker trade library's interface on Linux, decided once for both sides:
// the engine (src/trade) and every library that takes its place (the
// stand-in in tools/tradebridge includes this header too).
//
// Calling convention and types
// - Every entry is extern "C" with the platform's C calling convention.
// - Integers are exact (int32_t); prices and amounts are doubles; texts are
//   GBK, NUL-terminated. A window handle is the platform's pointer-sized
//   unsigned HWND; lParam is pointer-sized and signed.
// - Every output buffer comes with its size in bytes. The library writes at
//   most size - 1 bytes and always a terminator; a size below 1 writes nothing.
// - Requests return 0 when accepted, else an error code; the answer follows
//   as trade events.
//
// Trade events
// - The library posts message `msg` (2566, given to TradeInitialize) to the
//   window handle it was given, through the platform's thread-safe
//   PostMessage. It links against the platform library the terminal has
//   already loaded, so the post lands in the terminal's own queue.
// - wParam: event code (TradeEventCode) in the low word, error flag in the
//   high word. lParam: a buffer allocated by the library, a number, or 0.
// - Every buffer is given back exactly once with TraderDllFree. When a post
//   fails (the window is gone) the library frees the buffer itself.
// - Events of one session arrive in the order the library produced them.
//
// Answers not fixed elsewhere, decided here:
// - QueryMoneyHistory, QueryTradeStatistics, QueryInvestorPositionDetail and a
//   QueryTrade with a date range answer with one teSettlementInfo (4): the
//   name of a temporary text file with the report, which the engine loads
//   into the query page and deletes. A refusal is event 4 with the error flag.
// - QuerySettlementInfo outside the login answers with event 4 too; a day with
//   no statement fails with a text containing "未发布" (daily) or "未生成"
//   (monthly).
//
// Order life as the library reports it (events 21/22, 6, 7):
// - OrderInsert accepted: 21 with status '3' sub-status '0' (queueing, no trade).
// - Each fill: a fill notification (21 with volume 0) or a trade push (22), or
//   both, as the library is set up; then 21 with the order's new state:
//   '1' partly traded and queueing, '0' fully traded.
// - OrderAction accepted: 21 with status '5'; refused: 7 with the error flag,
//   the reference at +0 and the text at +13.
// - An accepted OrderInsert refused afterwards: 6 with the error flag, the
//   order's reference (as OrderInsert gave it) at +0 and the text at
//   +kOrderRefusalTextOffset, the layout of a refused cancel. A refusal
//   that names no order has an empty reference.
#pragma once

#include <cstddef>
#include <cstdint>

#include "trade/TradeRecords.h"

inline constexpr std::int32_t kTraderDllVersion = 26;
inline constexpr unsigned kUmTradeEvent = 2566;      // UM_TRADE_EVENT
inline constexpr unsigned kUmTradeContracts = 2565;  // UM_TRADE_CONTRACTS

// Sizes of the output buffers the engine passes.
inline constexpr std::int32_t kTradeNameSize = 256;
inline constexpr std::int32_t kTradeDateSize = 9;
inline constexpr std::int32_t kInvestorTextSize = 32;
// The login passes a password of up to 47 characters; a copy of it needs this room.
inline constexpr std::int32_t kLoginPasswordSize = 48;
inline constexpr std::int32_t kOrderRefSize = 13;
inline constexpr std::int32_t kOrderTextSize = 1024;
inline constexpr std::int32_t kExchangeIdSize = 9;
// Where the text of an order refusal (event 6) begins, behind its reference.
inline constexpr std::size_t kOrderRefusalTextOffset = kOrderRefSize;

enum TradeEventCode : std::uint16_t {
  teConnectState = 2,
  teServerIndex = 3,
  teSettlementInfo = 4,
  teSettlementConfirm = 5,
  teOrderInsertError = 6,
  teOrderActionError = 7,
  teContract = 8,
  teLoginInfo = 9,
  teTradingAccount = 10,
  teInvestorPosition = 11,
  teTrade = 12,
  teOrder = 13,
  teChangePassword = 14,
  teMaxOrderVolume = 15,
  teSinglePosition = 16,
  teOrderReturn = 21,
  teTradeReturn = 22,
  teBank = 23,
  teBankBalance = 24,
  teBankTransferDetail = 25,
  teBankToFuture = 26,
  teFutureToBank = 27,
  teBrokerNotice = 28,
  teSystemMessage = 29,
  teExchangeStatus = 30,
  teCfmmc = 35,
  teFutureToBankLimit = 36,
  teBankAccount = 37,
  teBankAccountUpdate = 38,
};
inline constexpr int kLastTradeEventCode = 38;

constexpr std::uintptr_t MakeTradeEventWParam(int event, bool error) {
  return static_cast<std::uintptr_t>(event & 0xFFFF) | (error ? std::uintptr_t(1) << 16 : 0);
}

extern "C" {
using TradeHwnd = std::uintptr_t;
using TradeBank = CKaloTransferBankField;

using PFN_GetTraderDllVersion = std::int32_t (*)();
using PFN_GetNameOfTradeSystem = std::int32_t (*)(char* buffer, std::int32_t size);
// Returns the back-end kind (0, 1 or 2); buffer may be null.
using PFN_GetShortNameOfTradeSystem = std::int32_t (*)(char* buffer, std::int32_t size);
using PFN_GetServerCount = std::int32_t (*)();
using PFN_GetServerName = std::int32_t (*)(std::int32_t index, char* buffer, std::int32_t size);
using PFN_TradeInitialize = std::int32_t (*)(TradeHwnd window, std::uint32_t message, std::int32_t server,
                                             const char* account, const char* password, const char* code,
                                             const char* consignPath);
using PFN_TradeFinalize = std::int32_t (*)();
using PFN_TraderDllFree = void (*)(void* buffer);
using PFN_GetTradeDate = std::int32_t (*)(char* buffer, std::int32_t size);
// Any buffer may be null to skip it.
using PFN_GetInvestor = std::int32_t (*)(char* name, std::int32_t nameSize, char* id, std::int32_t idSize,
                                         char* password, std::int32_t passwordSize);
using PFN_QueryRange = std::int32_t (*)(const char* from, const char* to);  // money history, statistics
using PFN_QuerySettlementInfo = std::int32_t (*)(const char* date, std::int32_t kind, std::int32_t atLogin);
using PFN_NoArgs = std::int32_t (*)();
using PFN_QueryMaxOrderVolume = std::int32_t (*)(const char* contract, const char* exchange, double price,
                                                 char priceKind, char offset, char hedge);
// text: in the note ("手工下单" when manual), out the error text; ref: out the order reference.
using PFN_OrderInsert = std::int32_t (*)(const char* contract, const char* exchange, double price, std::int32_t volume,
                                         char direction, char offset, char hedge, char* ref, std::int32_t refSize,
                                         char* text, std::int32_t textSize);
using PFN_OrderAction = std::int32_t (*)(const CKaloOrderField* order, const char* note);
using PFN_QueryTradingAccount = std::int32_t (*)(const char* tradingDay, std::int32_t flag);
using PFN_QueryFlag = std::int32_t (*)(std::int32_t atLogin);  // positions, orders
using PFN_QueryTrade = std::int32_t (*)(const char* from, const char* to, std::int32_t flag);
using PFN_QuerySinglePosition = std::int32_t (*)(const char* contract, char direction, char hedge, std::int32_t flag);
using PFN_QuerySingleOrder = std::int32_t (*)(const char* orderRef);
using PFN_ChangePassword = std::int32_t (*)(std::int32_t fund, const char* oldPassword, const char* newPassword);
using PFN_ProcessCloseToday = std::int32_t (*)(const char* exchange);
using PFN_GetExchangeID = std::int32_t (*)(std::int32_t index, char* buffer, std::int32_t size);
using PFN_QueryBankAccount = std::int32_t (*)(const TradeBank* bank);
// The fund password comes before the bank password in every bank call.
using PFN_QueryBankBalance = std::int32_t (*)(const TradeBank* bank, const char* account, const char* fundPassword,
                                              const char* bankPassword);
using PFN_QueryBankTransferDetail = std::int32_t (*)(const TradeBank* bank, const char* account);
using PFN_QueryFutureToBankLimit = std::int32_t (*)(const TradeBank* bank, const char* secondId);
using PFN_Transfer = std::int32_t (*)(const TradeBank* bank, const char* account, const char* fundPassword,
                                      const char* bankPassword, double amount);
}
