// The binding of the broker trade library: one process-wide table of its 37
// entries. Either every required entry (0 to 27) is set and the library said
// version 26, or the whole table is null; optional entries (28 to 36) are
// tested for null before each use. GUI thread only.
#pragma once

#include <string>

#include "platform/windows/WinTypes.h"
#include "trade/TradeBridgeApi.h"

struct TraderDllTable {
  PFN_GetTraderDllVersion GetTraderDllVersion;
  PFN_GetNameOfTradeSystem GetNameOfTradeSystem;
  PFN_GetShortNameOfTradeSystem GetShortNameOfTradeSystem;
  PFN_GetServerCount GetServerCount;
  PFN_GetServerName GetServerName;
  PFN_TradeInitialize TradeInitialize;
  PFN_TradeFinalize TradeFinalize;
  PFN_TraderDllFree TraderDllFree;
  PFN_GetTradeDate GetTradeDate;
  PFN_GetInvestor GetInvestor;
  PFN_QueryRange QueryMoneyHistory;
  PFN_QuerySettlementInfo QuerySettlementInfo;
  PFN_NoArgs SettlementInfoConfirm;
  PFN_NoArgs QueryContract;
  PFN_QueryMaxOrderVolume QueryMaxOrderVolume;
  PFN_OrderInsert OrderInsert;
  PFN_OrderAction OrderAction;
  PFN_QueryRange QueryTradeStatistics;
  PFN_QueryTradingAccount QueryTradingAccount;
  PFN_QueryFlag QueryInvestorPosition;
  PFN_QuerySinglePosition QuerySinglePosition;
  PFN_QueryTrade QueryTrade;
  PFN_QueryFlag QueryOrder;
  PFN_QuerySingleOrder QuerySingleOrder;
  PFN_ChangePassword ChangePassword;
  PFN_ProcessCloseToday ProcessCloseToday;
  PFN_NoArgs QueryInvestorPositionDetail;
  PFN_NoArgs QueryBrokerNotice;
  // Optional.
  PFN_GetExchangeID GetExchangeID;
  PFN_NoArgs QueryBank;
  PFN_QueryBankAccount QueryBankAccount;
  PFN_QueryBankBalance QueryBankBalance;
  PFN_QueryBankTransferDetail QueryBankTransferDetail;
  PFN_QueryFutureToBankLimit QueryFutureToBankLimit;
  PFN_Transfer TransferBankToFuture;
  PFN_Transfer TransferFutureToBank;
  PFN_NoArgs QueryCFMMC;
};
inline constexpr int kTraderEntryCount = 37;
inline constexpr int kRequiredTraderEntries = 28;
static_assert(sizeof(TraderDllTable) == kTraderEntryCount * sizeof(void*));

// The table (all null until a binding succeeded).
TraderDllTable& TraderDll();
// The exported name of entry i and its older name (null when it has none).
const char* TraderEntryName(int index);
const char* TraderEntryOldName(int index);
bool TraderDllBound();

// The window that owns the binding's message boxes (the main window).
void SetTradeMessageOwner(HWND owner);
HWND TradeMessageOwner();

// Loads WzKernel.dll, then TradeBridge.dll from the program folder (each
// found among the loaded modules first) and binds the table. 1 when bound;
// 0 otherwise: silently when a file cannot be loaded (the table is left as it
// was), with an error box and a null table when an entry or the version is wrong.
int LoadTraderDll();
// The same with other library names or paths (Windows-style, as LoadLibraryA takes them).
int LoadTraderDllFrom(const std::string& companion, const std::string& bridge);
// Clears the table and lets both libraries go (at shutdown, and between tests).
void UnloadTraderDll();
// Ends the library's session (TradeFinalize, when bound). The library takes
// back every event buffer not given back by then, so the trade events still
// queued for `eventWindow` (the window the session posted to; 0 when it is
// gone) go unread: a fence is posted behind them, and until it comes back
// TradeEventIsStale says so of every trade event. GUI thread only.
void FinalizeTrader(HWND eventWindow);
// Whether a trade event (message 2566's wParam) belongs to a session already
// ended: true for the fence itself, which it takes off, and for every event
// queued before it. Its lParam must not be read or given back.
bool TradeEventIsStale(WPARAM wParam);

// The two texts of the binding (UTF-8; both end in two blanks).
extern const char* const kTraderInitFailedText;
extern const char* const kTraderMismatchText;
