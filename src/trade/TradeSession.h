// The state of one trade session as the trade event handler keeps it (pages,
// marks, books and lists), what the trading panel's pages receive of it
// (TradeView) and what the handler asks of the main window (TradeFrame).
// GUI thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/windows/WinTypes.h"
#include "trade/TradeRecords.h"

// Pages of the trading panel: 0 to 9 are the steps of the login sequence,
// 12 and above mean logged in.
namespace tradepage {
inline constexpr int kLogin = 0;
inline constexpr int kStatement = 1;
inline constexpr int kLoginNotice = 2;
inline constexpr int kOrders = 3;
inline constexpr int kTrades = 4;
inline constexpr int kPositions = 5;
inline constexpr int kBrokerTerms = 7;
inline constexpr int kSystemNotice = 8;
inline constexpr int kCheckList = 9;
inline constexpr int kLoggedIn = 12;
inline constexpr int kOrdersPage = 13;
inline constexpr int kTradesPage = 14;
inline constexpr int kPositionsPage = 15;
inline constexpr int kQueryPage = 16;
}  // namespace tradepage

// One product of the contract table: contracts first..last share the label.
struct ContractNameList {
  char Label[8];
  std::int32_t First;
  std::int32_t Last;
};

// A trader's short name for a contract.
struct ShortContractName {
  char Name[8];
  char Contract[8];
};

// A fast-order key slot; also the 8-byte record of OptionShortcut.dat.
#pragma pack(push, 1)
struct OptionShortcut {
  std::uint8_t Slot;
  char Key;
  std::uint16_t Reserved;
  std::int32_t Number;
};
#pragma pack(pop)
static_assert(sizeof(OptionShortcut) == 8);

// A row of the trades list: caption is the trade time, cells 0 contract,
// 1 direction, 2 offset, 3 price, 4 volume, 5 hedge, 6 order reference (UTF-8).
struct TradeListRow {
  std::string caption;
  std::string cells[7];
  int tradeIndex = 0;
};

enum class TradeGrouping { kDetail, kByOrder, kByContract };

struct TradeSessionModel {
  int page = tradepage::kLogin;
  int uiMode = 0;  // 0 standard, 1 keyboard, 2 fast order, 3 arbitrage
  bool refreshMark = false;
  // A reconnect came while a refresh ran: one more runs when it ends.
  bool refreshAgain = false;
  std::uint32_t refreshTick = 0;  // when the refresh last asked for a list
  bool positionListOpen = false;  // records of a position list have come, its end not yet
  // Position lists asked for whose end or failure has not come. A record or
  // an end while none is awaited is a push of a list already ended (late or
  // sent twice): it must not start a list of its own.
  int positionListsAwaited = 0;
  // The positions must be asked for again (a list refused, failed or taken
  // while trades came); asked quietly from the periodic work until a list
  // ends whole.
  bool positionsOwed = false;
  std::uint32_t positionsAskTick = 0;
  int positionRetries = 0;
  bool ordersMemoryMark = false;
  bool tradesMemoryMark = false;
  bool positionsMemoryMark = false;
  int withdrawalFloor = 0;
  int connectionState = 0;
  int bannerHeight = 10;
  int loginFlag1 = 0;
  int loginFlag2 = 0;
  bool reloginMark = false;
  bool automationActive = false;
  int server = 0;
  std::uint32_t lastManualQueryTick = 0;

  std::string investorId;    // GBK
  std::string investorName;  // GBK
  std::string tradingDay;    // yyyymmdd

  // Contract list while it arrives, then the sorted table and its lists.
  int contractCount = 0;
  bool contractWriteError = false;
  std::vector<CContractInfo> contracts;
  std::vector<ContractNameList> products;
  std::vector<ShortContractName> shortNames;
  std::vector<OptionShortcut> optionShortcuts;

  // Books and lists.
  std::vector<CKaloOrderField> orders;
  // References of orders the library accepted (OrderInsert returned 0) that
  // neither an order push nor a refusal (event 6, which names its order) has
  // answered yet, oldest first.
  std::deque<std::string> awaitingReply;
  // Order lists asked for (QueryOrder accepted) and answered (the list ended
  // or failed), never more answered than asked. An order the library
  // accepted while N lists had been asked for is in every answer after the
  // N-th, if it reached the exchange at all: one missing there was never placed.
  std::uint32_t orderQueriesSent = 0;
  std::uint32_t orderListsAnswered = 0;
  // References (blanks removed, upper case) of orders this session asked to
  // cancel, by hand or by a task: any other cancel is the exchange's own.
  std::unordered_set<std::string> cancelsAsked;
  std::vector<int> orderRows;  // book index of each orders-list row, top first
  bool cancellableFilter = false;
  std::vector<Trade_Lite> trades;
  std::unordered_set<std::string> tradeIds;  // ids already booked, so no fill is booked twice
  std::vector<TradeListRow> tradeRows;
  TradeGrouping grouping = TradeGrouping::kDetail;

  // Bank-futures transfers: the list and the chooser's items (UTF-8).
  std::vector<CKaloTransferBankField> banks;
  std::vector<std::string> bankItems;
  int bankSelected = -1;
};

// Every caller of OrderInsert notes an accepted order (its reference, blanks
// ignored); the handler takes it off at the order's first push or at its refusal.
void NoteOrderAccepted(TradeSessionModel& model, std::string_view ref);
void TakeOrderReply(TradeSessionModel& model, std::string_view ref);
// The order list's counts (see orderQueriesSent): a query that went out, an
// answer that came, and a connection lost with every answer still owed.
inline void NoteOrderQuerySent(TradeSessionModel& model) { ++model.orderQueriesSent; }
inline void NoteOrderListAnswered(TradeSessionModel& model) {
  if (model.orderListsAnswered < model.orderQueriesSent) ++model.orderListsAnswered;
}
inline void ForgetOrderQueries(TradeSessionModel& model) { model.orderListsAnswered = model.orderQueriesSent; }
// Every caller of OrderAction notes the order it asks to cancel.
void NoteCancelAsked(TradeSessionModel& model, std::string_view ref);
bool CancelAsked(const TradeSessionModel& model, std::string_view ref);
// Whether the order list that has just been answered shows every order the
// library accepted while `queriesAtAcceptance` lists had been asked for.
inline bool OrderListShowsOrdersAcceptedAt(const TradeSessionModel& model, std::uint32_t queriesAtAcceptance) {
  return model.orderListsAnswered > queriesAtAcceptance;
}

// Controls of the trading panel the handler writes or reads.
enum class TradeText {
  kStatusLine,      // login status line
  kNotice,          // notice edit of pages 1, 2, 7, 8
  kQueryNote,       // query page's note line
  kQueryMemo,       // query page's text
  kTradesNote,      // note above the trades list
  kOrderHint,       // standard panel's openable-volume and funds line
  kKeyboardVolume,  // keyboard panel: openable volume
  kKeyboardFunds,   // keyboard panel: funds
  kFastVolume,      // fast-order panel: openable volume
  kFastFunds,       // fast-order panel: funds
  kInvestorName,
  kInvestorId,
  kBankNotice,
  kBankWithdrawable,
  kBankBalance,
  kBankAmount,
  kBankMemo,
  kConfirmButton,
  kExitButton,
};
enum class TextColor { kNormal, kRed, kBlue };

// What the pages of the trading panel show; the panel implements it, tests record it.
class TradeView {
 public:
  virtual ~TradeView() = default;
  virtual void SetText(TradeText control, const std::string& utf8, TextColor color) = 0;
  virtual std::string Text(TradeText control) const = 0;
  // The page number changed or the panel must be laid out again.
  virtual void ShowPage(int page) = 0;
  // A list of the model changed as a whole (refill) or in one row.
  virtual void OrdersChanged() {}
  virtual void TradesChanged() {}
  virtual void BanksChanged() {}
  virtual void ContractsChanged() {}
};

// What the main window's trading side (the trading session) provides to the
// trade engine: instruments and quotes, the panel, and the position book,
// stops, condition, opening-trigger and task orders and the after-login check
// behind it. A hook with a body does nothing by default, so a test frame
// overrides only what it records.
class TradeFrame {
 public:
  virtual ~TradeFrame() = default;
  // The window that receives message 2566; the handler posts its re-posts there.
  virtual HWND Window() const = 0;

  // Instruments and quotes: the instrument handle of a futures contract in
  // effect now (false when none: every handle value, 0 included, is a valid
  // instrument), and its name (GBK, empty without a name record).
  virtual bool FindInstrument(const std::string& code, std::uint32_t* item) = 0;
  virtual std::string InstrumentName(std::uint32_t item) { return {}; }
  virtual bool QuoteConnected() const { return false; }
  virtual std::uint32_t BuildNumber() const { return 0; }
  // Per-product defaults of the account's options (volumes, automatic stops).
  virtual void FillContractDefaults(CContractInfo&) {}
  // The deal sound file when the option is on, else empty.
  virtual std::string DealSoundFile() const { return {}; }

  virtual void SetTitle(const std::string& utf8) {}
  virtual void SetTradePanelState(int state) {}
  virtual bool TradePanelOpen() const { return true; }
  virtual void OpenTradePanel() {}
  virtual void RefocusTradePanel() {}
  virtual void RefocusOrderPanel() {}
  // The library took a login (the trader's or a re-login the server asked
  // for): the panel keeps what unlocks it, never the password itself.
  virtual void KeepUnlockSecret(const std::string& password) {}
  // Whether a maximum-volume reply is for the current order panel's contract,
  // hedge flag and offset choice.
  virtual bool MaxVolumeApplies(const MaxOrderVolumeRecord&) const { return true; }

  // Automatic orders and order tasks.
  virtual void LoadOpeningOrders() {}
  virtual void LoadConditionOrders(const std::string& tradingDay) {}
  // The broker's trading day moved on while logged in: what was valid for
  // the old day only ends, as the next login's load would end it, and what
  // waits on an order the old day accepted is taken as done.
  virtual void TradingDayMoved(const std::string& tradingDay) {}
  virtual bool HasAutoOrders() const { return false; }
  virtual void FillAutoOrderCheckList() {}
  virtual void SendOpeningOrders(const std::string& exchange) {}
  virtual void FireOpenConditionOrders(const std::string& exchange) {}
  virtual void LogAutomationSnapshots() {}
  virtual bool OnTaskCancelError(const char* record) { return false; }
  // An accepted order (reference without blanks) was refused afterwards
  // (event 6, GBK text). True when automatic work owned it: then no box.
  virtual bool OnOrderRefused(const std::string& ref, const std::string& text) { return false; }
  virtual void OnTaskOrderStatus(const CKaloOrderField* entry) {}
  // The order list has arrived whole (a refresh, or a task's ask): what a lost
  // push left open (tasks, fired stops) settles from it.
  virtual void OrderListRefreshed() {}

  // The position book.
  // A position list: asked for, its first record, its records, its end
  // (false: trades came while it was on its way, ask again), or its failure.
  virtual void PositionListAsked() {}
  virtual void StartPositionList() {}
  virtual bool AddPosition(const PositionReplyRecord&) { return true; }
  virtual bool ClosePositionList() { return true; }
  virtual void PositionListFailed() {}
  virtual void OnPositionRecord(const PositionReplyRecord&) {}
  virtual void ApplyTradeToPositions(const Trade_Lite&) {}
  virtual void RecalcFrozenVolumes() {}
  virtual void RecalcFrozenVolume(const CKaloOrderField&) {}

  // The margin-monitoring-centre form (shown modally by the main window).
  virtual void ShowCfmmcForm(const CfmmcLoginInfo&) {}
};

// Folders the session reads and writes: the data folder prefix of the
// account folders, the configuration folder ("../cfg/") and the program folder.
struct TradeSessionPaths {
  std::string dataPrefix;
  std::string cfgFolder = "../cfg/";
  std::string programFolder = "./";
  std::string supportClient = "../svcclient/svcclient";
  std::string supportFolder = "../svcclient/";
};
