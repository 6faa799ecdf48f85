// The position book: the terminal's copy of the account's open positions,
// built from the position query, kept up to date from trades and order
// returns and corrected by single-position queries. On exchanges that tell
// closing today's units from older ones, a position is held as a yesterday
// part and a today part that share one stop list. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "market/MarketRecords.h"
#include "trade/StopOrder.h"
#include "trade/TradeRecords.h"
#include "trade/TradeSession.h"

class TradeEventLog;
class PositionStops;

// The quote item of a contract the market tables do not know: market 255, class 255, index 0xFFFF.
inline constexpr std::uint32_t kNoQuoteItem = 0xFFFFFFFFu;

// Kinds of a book entry.
namespace positionkind {
inline constexpr std::uint8_t kUndivided = 0;
inline constexpr std::uint8_t kYesterday = 1;
inline constexpr std::uint8_t kToday = 2;
}  // namespace positionkind

// One entry of the book.
struct InvestorPosition_Lite {
  char contract[8] = {};
  char direction = 0;  // '2' long, '3' short
  char hedge = 0;
  std::uint8_t kind = positionkind::kUndivided;
  std::uint8_t refreshFlag = 0;  // the averages are inexact: ask for a single-position query
  std::int32_t volume = 0;
  std::int32_t frozenVolume = 0;       // tied up by live close orders
  std::int32_t stopOrderedVolume = 0;  // ordered to close by fired stops whose orders are not yet in the book
  double avgOpenPrice = 0;
  double avgHoldPrice = 0;
  double baseOpenPrice = 0;  // averages of the units held before today's opening trades
  double baseHoldPrice = 0;
  StopOrderPointer* stops = nullptr;  // shared by the entries of one position; counted
  std::uint32_t item = kNoQuoteItem;  // STKPTR value of the quote item

  InvestorPosition_Lite() = default;
  // From a position reply: prices as given (first to the open, second to the holding averages).
  InvestorPosition_Lite(const PositionReplyRecord& r, std::uint32_t quoteItem);
};

// What the book asks of the main window. The view hooks do nothing by default.
class PositionHost {
 public:
  virtual ~PositionHost() = default;
  virtual bool ExchangeUsesCloseToday(const std::string& exchange) = 0;
  // The quote item in effect now for a contract code; kNoQuoteItem when none.
  virtual std::uint32_t FindQuoteItem(const std::string& contract) = 0;
  // The live quote and the recent-quote history of an instrument; null when unknown.
  virtual const STKREAL* LiveQuote(std::uint32_t item) = 0;
  virtual const STKSNAP* QuoteHistory(std::uint32_t item) = 0;
  // The divisor that turns the instrument's raw prices into contract prices (never 0).
  virtual std::uint32_t PriceDivisor(std::uint32_t item) = 0;
  // The trade library's trade date, yyyymmdd; 0 when unknown.
  virtual std::int32_t TradeDate() = 0;
  // Now, as the CTime32 value of market local time.
  virtual std::uint32_t Now();

  // Row i of the positions list shows entry i: cells first..last of row
  // `index` are to be rewritten; -1 refills the whole list.
  virtual void PositionCellsChanged(int index, int firstCell, int lastCell) {}
  virtual void PositionListRefilled() {}
  virtual void RebuildPushList() {}
  virtual void UpdatePositionStopColumns(int index) {}
  virtual void ShowCloseableVolumes() {}
  // A fill changed a position (the entry as it is now, or as it was when it
  // closed out); `added` is the stop an opening fill attached (volume 0: none).
  // The stop dialog follows the position through it.
  virtual void PositionFilled(const InvestorPosition_Lite& entry, const StopOrder& added) {}
};

// Where the book finds the session's tables and the account's options.
struct PositionContext {
  TradeSessionModel& model;  // contracts, orders, trades, investor id
  TradeEventLog& log;
  PositionHost& host;
  std::string dataPrefix;      // "<user data folder>/" before the investor id
  bool stopRight = false;      // ServiceRights bit 2
  int stopExpiredDefault = 1;  // [Script] StopExpiredDefault: 1 day stops, 0 permanent
};

// A fired stop whose close order is on its way. Its units count as ordered
// (stopOrderedVolume of the entry) until the order's first push, when the
// frozen volume takes them over; a refused order gives the stop back, and so
// does the exchange's own cancel of what the order left untraded.
struct PendingStopOrder {
  std::uint32_t ticket = 0;
  std::string ref;  // blanks removed; empty until the library accepted the order
  std::uint32_t queriesAtAcceptance = 0;  // order lists asked for when it was accepted
  // The order is in the book, working: its units are frozen there, no longer
  // counted as stop-ordered. It stays here until the order ends.
  bool working = false;
  std::string contract;
  char direction = 0;
  char hedge = 0;
  std::uint8_t kind = 0;
  StopOrder node{};  // the fired node; volume: the units ordered
};

// Close orders of a position's stops refused in a row (or lost on their way)
// before the stop last refused is given up: at a limit price or with the
// connection down every firing would be refused again, one order per quote.
// A close that could not be priced was never sent and does not count.
inline constexpr int kStopRefusalLimit = 3;

// Which position the stop dialog edits: the engine leaves that position alone.
struct OpenStopDialog {
  bool open = false;
  std::uint32_t item = kNoQuoteItem;
  char direction = 0;
  char hedge = 0;
};

// Volume and average price of today's opening trades still held.
struct TodayTrades {
  std::int32_t volume = 0;
  double averagePrice = 0;
};

// The floating profits of a positions-list row (cells 6 and 7), by the open
// and by the holding average, at the last price (the previous close before the
// day's first trade). A profit that is not shown leaves its cell empty: no
// volume, no quote price, or (by holding) no holding price.
struct FloatingProfits {
  bool byOpenShown = false;
  double byOpen = 0;
  bool byHoldShown = false;
  double byHold = 0;
};
FloatingProfits PositionProfits(const InvestorPosition_Lite& entry, std::int32_t multiplier, const STKREAL& real,
                                std::uint32_t divisor);

// Comparison of the book's order: code (case-insensitive), direction, kind.
bool ComparePositions(const InvestorPosition_Lite& a, const InvestorPosition_Lite& b);

class PositionBook {
 public:
  explicit PositionBook(PositionContext& context);
  ~PositionBook();
  PositionBook(const PositionBook&) = delete;
  PositionBook& operator=(const PositionBook&) = delete;

  // A position query was accepted: until its list ends, trades wait (the
  // list may or may not hold them). The book stays what it is until the
  // list's first record.
  void PositionListAsked();
  // The list's first record (or the end of an empty list): every stop list
  // released, the book emptied; the records rebuild it.
  void StartPositionList();
  // Event 11: one record (false when it could not be kept), then the end of
  // the list. False when trades came while the list was on its way: the
  // broker may have taken the list before or after them, so the positions
  // must be asked for again; so must they when the list lacked a position
  // whose stop file still holds live stops.
  bool AddPosition(const PositionReplyRecord& record);
  bool ClosePositionList();
  // The list was refused or failed: its window ends. A book it had begun to
  // rebuild is no book until the next list; an untouched one takes the
  // trades that waited.
  void PositionListFailed();
  // Every stop list released, the book emptied (logout, panel reset).
  void ReleaseAllStops();
  // Logout: no list is awaited and no book is known until the next list.
  void ForgetPositionList();
  // Event 16: refreshes the averages of one position.
  void OnPositionRecord(const PositionReplyRecord& record);
  // Event 22: applies one trade.
  void ApplyTradeToPositions(const Trade_Lite& trade);
  void RecalcFrozenVolumes();
  // Event 21: recomputes the entries of one order's contract and side.
  void RecalcFrozenVolume(const CKaloOrderField& order);

  // Fired stops on their way (see PendingStopOrder). The engine notes the
  // units ordered for entry `index` and gets a ticket for the order task.
  std::uint32_t NoteStopOrdered(int index, const StopOrder& node, std::int32_t units);
  void StopOrderAccepted(std::uint32_t ticket, const std::string& ref);
  void StopOrderRefused(std::uint32_t ticket, const std::string& reason);
  // Nothing was sent (no quote to price the close by): the stop comes back uncounted.
  void StopOrderNotSent(std::uint32_t ticket, const std::string& reason);
  void StopOrderSettled(std::uint32_t ticket);
  // Where the trader is told that a position's stops were given up (GBK text).
  void SetStopNotice(std::function<void(const std::string&)> notice) { stopNotice_ = std::move(notice); }
  // The order list arrived whole: each fired stop's order in it counts as
  // that order's first push (a lost push leaves no units reserved); one the
  // list should hold and does not never reached the exchange, and its stop
  // comes back as from a refusal.
  void SettlePendingStopsFromOrders();
  // The trading day moved on while logged in: a close the old day accepted
  // shows in no list of the new day; it is taken as done, never as lost.
  void SettleOldDayStopOrders();
  // An accepted order refused afterwards (event 6): true when it closed for a stop.
  bool StopOrderRefusedByRef(const std::string& ref, const std::string& reason);
  // Every entry's stopOrderedVolume from the stops still on their way.
  void SyncStopOrderedVolumes();
  const std::vector<PendingStopOrder>& PendingStops() const { return pendingStops_; }
  void ClearPendingStops() {
    pendingStops_.clear();
    stopRefusals_.clear();
  }

  TodayTrades SumTodayTrades(const std::string& contract, char direction, char hedge, bool todayOnly,
                             std::int32_t entryVolume) const;
  // Copies the exchange order id of the order with that reference into `out`
  // (left alone when none matches) and returns `out`.
  char* FindOrderText(const char* orderRef, char* out, std::size_t size) const;

  std::vector<InvestorPosition_Lite>& Entries() { return entries_; }
  const std::vector<InvestorPosition_Lite>& Entries() const { return entries_; }
  PositionStops& Stops() { return *stops_; }
  PositionContext& Context() { return ctx_; }
  OpenStopDialog stopDialog;

  const CContractInfo* ContractOf(const InvestorPosition_Lite& entry) const;
  void Sort();

 private:
  bool IsSplit(const InvestorPosition_Lite& entry, const CContractInfo* info);
  void ConvertReplyPrices(const PositionReplyRecord& r, const CContractInfo* info, double* open, double* hold) const;
  int FindTradeEntry(const Trade_Lite& trade) const;
  void OpenOnEntry(int index, const Trade_Lite& trade);
  void CloseOnEntry(int index, const Trade_Lite& trade);
  void CloseOutEntry(int index);
  void OpenNewEntry(const Trade_Lite& trade, const CContractInfo& info, bool closeToday);
  void AddFrozen(const CKaloOrderField& order, bool missingContractIsClose, bool onlySide, char side);
  // The order's first push settles a stop on its way; a rejection gives it back.
  void SettlePendingStop(const CKaloOrderField& order);
  // The stop on its way under that ticket comes back (refused: as
  // StopOrderRefused, else as StopOrderNotSent).
  void TakeBackStop(std::uint32_t ticket, const std::string& reason, bool refused);
  // counted: a refusal of the broker (toward the bound), not a close never sent.
  void RestoreStop(const PendingStopOrder& pending, const std::string& reason, bool counted);
  // The refusal count reached its limit: the refused stop is not restored,
  // the position's other stops stay, the trader is told.
  void GiveUpStops(const PendingStopOrder& pending, const std::string& reason);

  // Trades that arrive while no book is known (or it is being rebuilt) wait
  // for the next list; the stops an opening fill attaches are owed until a
  // list that surely holds the fill has ended.
  void TradeWaits(const Trade_Lite& trade);
  void AttachOwedStops();
  // The list's entries appended since the last tag came from the record `key`.
  void tagListEntries(const std::string& key);

  PositionContext& ctx_;
  std::vector<InvestorPosition_Lite> entries_;
  bool listArriving_ = false;  // a position list was asked for and has not ended yet
  bool rebuilding_ = false;    // its records have begun to replace the book
  bool bookKnown_ = true;      // the entries are a list plus the trades since
  bool tradesInWindow_ = false;
  // While a list rebuilds the book: the record (contract, direction, hedge
  // flag, date kind) each entry came from, entry by entry.
  std::vector<std::string> listKeys_;
  std::vector<Trade_Lite> waiting_;    // trades of the open list's window, in order
  std::vector<Trade_Lite> owedStops_;  // opening fills whose stops are not attached yet
  std::unique_ptr<PositionStops> stops_;
  std::vector<PendingStopOrder> pendingStops_;
  std::uint32_t nextTicket_ = 1;
  // Refusals in a row by position (contract|direction|hedge); an order that
  // goes through clears its position's count.
  std::map<std::string, int> stopRefusals_;
  std::function<void(const std::string&)> stopNotice_;
};
