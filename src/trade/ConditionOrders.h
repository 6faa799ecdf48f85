// The active condition orders: kept locally until their condition holds (a
// price confirmed over consecutive quotes, the opening of the contract's
// exchange, a time of day, or the trader's own hand), then placed through an
// order task. Saved in the account's DEALLIST.SET after every change; every
// fired order is added to the history Dealed.dat. GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "market/MarketRecords.h"
#include "trade/AutoOrderServices.h"
#include "trade/ConditionOrderFile.h"
#include "trade/OrderTasks.h"
#include "trade/TradeLog.h"
#include "trade/TradeSession.h"

// Which price a position's stop watches (the account's StopTriggerMethodL and
// StopTriggerMethodP): 0 last price, 1 bid for a long position, ask for a short.
struct StopWatchOptions {
  int stopLossMethod = 0;
  int takeProfitMethod = 1;
};

// Orders of one condition lost on their way in a row before it is no
// longer brought back: with the broker unreachable each firing would be lost again.
inline constexpr int kConditionLossLimit = 3;

class ConditionOrders final : public ConditionTaskOutcome {
 public:
  ConditionOrders(TradeSessionModel& model, const TradeEventLog& log, const AutoOrderQuotes& quotes,
                  AutoOrderPanel& panel, OrderTasks& tasks, std::string dataPrefix);

  void SetStopWatchOptions(const StopWatchOptions& o) { stopWatch_ = o; }

  std::vector<ConditionOrder>& Orders() { return orders_; }
  const std::vector<ConditionOrder>& Orders() const { return orders_; }
  // Empties the array (logout, shutdown).
  void RemoveAll() {
    orders_.clear();
    onTheirWay_.clear();
    losses_.clear();
  }

  // Reads DEALLIST.SET for the trade date (yyyymmdd): day orders of earlier
  // dates and orders of contracts no longer tradable are dropped; a file of an
  // older version is rewritten in the current one.
  void LoadConditionOrders(int tradeDate);
  // The trade date moved on to tradeDate while logged in: the day orders of
  // earlier dates end as the next load would drop them, and the list is saved
  // when any went. Fired orders whose order the old day accepted are settled:
  // the new day's order lists cannot show them, so they never come back.
  void EndDayOrders(int tradeDate);
  // Writes DEALLIST.SET (nothing while the contract table is empty), then the snapshot 3007.
  void SaveConditionOrders();
  // Fires order `index`; a null contract entry means by hand. False only when
  // a hand-fired order is refused because its stops would fire at once.
  bool FireConditionOrder(int index, const CContractInfo* contract);

  // The price conditions of one instrument on a full live quote (the engine's
  // ninth step). True when any order fired.
  bool CheckPriceConditions(std::uint32_t item, const STKREAL& quote);
  // The same with the instrument's recent-quote history and price divisor
  // the caller has already looked up.
  bool CheckPriceConditions(std::uint32_t item, const STKREAL& quote, const STKSNAP& history, std::uint32_t divisor);
  // The trade library reported the exchange open.
  void FireOpenConditionOrders(std::string_view exchange);
  // Once a second: orders whose time of day came within the last minute.
  void FireTimedConditionOrders();

  // Fired orders on their way (ConditionTaskOutcome): an order pushed, or
  // refused, settles its condition (used up, as fired); one that an order
  // list asked for after its acceptance does not show never reached the
  // exchange, and its condition comes back.
  void ConditionOrderAccepted(std::uint32_t ticket, const std::string& ref, std::uint32_t queries) override;
  void ConditionOrderSettled(std::uint32_t ticket) override;
  void OrderPushed(std::string_view ref);
  void OrderRefused(std::string_view ref);
  void SettleFromOrders();
  std::size_t OrdersOnTheirWay() const { return onTheirWay_.size(); }

  // Any order neither parked nor paused.
  bool HasActiveOrders() const;
  // 3007: the orders from the last to the first, then an empty text.
  void LogSnapshot() const;

  std::string ListPath() const;
  std::string HistoryPath() const;

 private:
  // The keys of the orders now. A firing's save may show a box whose loop
  // lets other quotes fire (and move) orders: loops walk these keys and look
  // each order up again, never an index taken before.
  std::vector<std::uint64_t> keysNow() const;
  bool automationAllowed() const;
  bool refusedByStops(const ConditionOrder& o) const;
  void queueTask(const ConditionOrder& o, const CContractInfo& contract);
  std::string taskText(const ConditionOrder& o) const;
  void afterAutomaticFiring(bool anyFired, bool tasksWereEmpty);
  // A fired order whose order never reached the exchange.
  struct OnItsWay {
    std::uint32_t ticket = 0;
    std::string ref;  // blanks removed, upper case; empty until accepted
    std::uint32_t queries = 0;
    ConditionOrder order{};
  };
  void bringBack(const OnItsWay& lost);

  TradeSessionModel& model_;
  const TradeEventLog& log_;
  const AutoOrderQuotes& quotes_;
  AutoOrderPanel& panel_;
  OrderTasks& tasks_;
  std::string dataPrefix_;
  StopWatchOptions stopWatch_;
  std::vector<ConditionOrder> orders_;
  ConditionHistoryFile history_;  // Dealed.dat
  std::vector<OnItsWay> onTheirWay_;
  std::uint32_t nextTicket_ = 1;
  std::map<std::uint64_t, int> losses_;  // lost orders in a row, by the condition's key
};

// The 3007 text of one order.
std::string ConditionSnapshotText(const ConditionOrder_Save_14& o);
