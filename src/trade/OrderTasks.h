// The queue of automatic order tasks and its runner. The runner prices each
// task's order from the live quote and the trading options, sends it, follows
// its status replies, cancels it when it is not filled in time and places the
// rest again, turns an order of a stop or condition task that the exchange
// refused because it is not open into an opening-trigger order, and drops the
// tasks that depend on one that failed. Every step is a time-stamped line of
// the task page and an event 3015 of the trade log. GUI thread only; each
// entry may remove tasks, so the queue is walked by index.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "trade/AutoOrderServices.h"
#include "trade/OpeningOrders.h"
#include "trade/OrderScript.h"
#include "trade/TradeContracts.h"
#include "trade/TradeLog.h"
#include "trade/TradeSession.h"

// Where a stop task's order went: the position book keeps the fired stop's
// units ordered until the order is pushed, and gives the stop back when the
// order is refused.
class StopTaskOutcome {
 public:
  virtual ~StopTaskOutcome() = default;
  // The library accepted the order under this reference (blanks removed).
  virtual void StopOrderAccepted(std::uint32_t ticket, const std::string& ref) = 0;
  // No order is working for the stop: refused, or the task failed before sending.
  virtual void StopOrderRefused(std::uint32_t ticket, const std::string& reason) = 0;
  // The task could not price its order (the side it needs is not quoted):
  // nothing was sent, so nothing was refused; the stop comes back uncounted.
  virtual void StopOrderNotSent(std::uint32_t ticket, const std::string& reason) = 0;
  // Nothing more will be heard of the ticket (kept for the next open, or aborted).
  virtual void StopOrderSettled(std::uint32_t ticket) = 0;
};

// Where a condition task's order went: the condition orders keep the fired
// order until its order shows up, and bring it back when the order never
// reached the exchange.
class ConditionTaskOutcome {
 public:
  virtual ~ConditionTaskOutcome() = default;
  // The library accepted the order under this reference (blanks removed)
  // while `queries` order lists had been asked for.
  virtual void ConditionOrderAccepted(std::uint32_t ticket, const std::string& ref, std::uint32_t queries) = 0;
  // No order went out (refused, failed, kept for the open, aborted): the
  // condition stays used up, as a fired one.
  virtual void ConditionOrderSettled(std::uint32_t ticket) = 0;
};

class OrderTasks {
 public:
  OrderTasks(TradeSessionModel& model, const TradeEventLog& log, const AutoOrderQuotes& quotes, OrderTaskPage& page,
             OpeningOrders& openingOrders, std::string dataPrefix);

  // The account's options the runner reads (per kind, see TradeContracts.h).
  void SetOptions(const OrderTaskOptions& options) { options_ = options; }
  void SetStopOutcome(StopTaskOutcome* outcome) { stopOutcome_ = outcome; }
  void SetConditionOutcome(ConditionTaskOutcome* outcome) { conditionOutcome_ = outcome; }
  const OrderTaskOptions& Options() const { return options_; }

  // The queue. Add appends (index, or -1 when memory runs out).
  int Add(const OrderScript& task);
  bool IsEmpty() const { return tasks_.empty(); }
  int GetCount() const { return static_cast<int>(tasks_.size()); }
  const OrderScript* GetData() const { return tasks_.data(); }
  // Empties the queue; stop tasks not yet sent give their tickets up.
  void RemoveAll();

  // Starts a run: clears the page's lines and the failure count, shows the
  // task page (unless trading is locked) and runs the queue. Nothing at all
  // when the queue is empty.
  void StartOrderTasks();
  // Places every task that can be placed now; shows the summary when the
  // queue has become empty.
  void RunOrderTasks();
  // Starts the queue when it was empty before the caller added its tasks,
  // else advances it; nothing when it is empty.
  void StartOrAdvance(bool wasEmpty);

  // A status push of an order of the book (event 21).
  void OnTaskOrderStatus(const CKaloOrderField& record);
  // A refused cancel (event 7): 13-byte order reference, then the text. True
  // when a task owned the order.
  bool OnTaskCancelError(const char* payload);
  // An accepted order refused afterwards (event 6, GBK text): the task that
  // placed it fails with the refusal. True when a task of this session placed
  // the order (also one that ended at acceptance), so no box is shown.
  bool OnOrderRefused(const std::string& ref, const std::string& text);
  // Once a second: cancels the orders not filled in time, and fails the tasks
  // whose order never showed up in the book. A task whose cancel got no reply,
  // or whose order is gone or no longer cancellable, first asks for the order
  // list again: a lost push must not fail or hold it.
  void CheckTaskTimeouts();
  // The order list was asked for again and has arrived whole: each task's
  // order in it counts as that order's status push; a task whose accepted
  // order the list should hold and does not fails (it never was placed).
  void SettleFromOrders();
  // The trading day moved on while logged in: the new day's order lists
  // cannot show an order the old day accepted, so the tasks waiting on one
  // end (as a new login finds none), with the tasks that depend on them.
  // Nothing counts as refused: a stop's close taken by the old day is done.
  void EndOldDayTasks();
  // The task page's button: aborts a run after asking, or closes the page.
  void OnTaskButton();
  // Automatic work that went wrong outside a running task (GBK line): on the
  // task page, which is shown with its 确认 button when no run shows it.
  void Tell(const std::string& gbk);

  int Failures() const { return failures_; }
  // Whether the task's order could be priced on this quote: the side or the
  // limit its price mode takes is quoted (with the kind's ActionOnLimit, the
  // one side quoted does). A fixed price always can.
  bool CanPrice(const OrderScript& task, const STKREAL& quote) const;

 private:
  struct Stamp;
  void takeTime();
  void line(const std::string& gbk);
  void logTask(const OrderScript& task, int level, const std::string& gbk) const;
  void logRun(int level, const std::string& gbk) const;
  int find(const char* ref, bool placedOnly) const;
  // Asks the library for the order list (not while a refresh runs, which
  // brings it anyway); the task waits for it from now.
  void requery(OrderScript& task);
  const CKaloOrderField* placedOrder(const OrderScript& task) const;
  // The task at i fails: counted, removed with every task that depends on it.
  void fail(int i, const std::string& reason = {});
  // The task at i ended well: removed; a dependant in its place is released.
  // True when the queue must run (a dependant was released or it is empty).
  bool complete(int i);
  bool placeTask(int i, bool* openingOrderAdded);
  bool convertToOpeningOrder(int i, const CContractInfo& contract, double price, const std::string& text);
  void writeStopNote(const OrderScript& task) const;
  void showSummary();
  void returnFromTaskPage();
  bool reEnters(const OrderScript& task) const;
  // Erases the task at i; a stop task's unsent ticket is refused (the stop
  // comes back) or settled.
  void erase(int i, bool refused, const std::string& reason = {});
  // The task at i could not be priced: it fails, and a stop it closes for
  // comes back without counting as refused.
  void failUnpriced(int i, const std::string& reason);
  int timeOutOption(const OrderScript& task) const;

  TradeSessionModel& model_;
  const TradeEventLog& log_;
  const AutoOrderQuotes& quotes_;
  OrderTaskPage& page_;
  OpeningOrders& openingOrders_;
  std::string dataPrefix_;
  OrderTaskOptions options_;
  std::vector<OrderScript> tasks_;
  StopTaskOutcome* stopOutcome_ = nullptr;
  ConditionTaskOutcome* conditionOutcome_ = nullptr;
  // References of every order the tasks placed, and of those they sent an
  // automatic cancel for: late answers about them are the tasks' own.
  std::unordered_set<std::string> placedRefs_;
  std::unordered_set<std::string> cancelledRefs_;
  int failures_ = 0;
  int rememberedPage_ = tradepage::kLoggedIn;
  std::string stamp_;
};

// The task page's prefix of a line: "<yyyy-mm-dd hh:mm:ss.mmm> ".
std::string TaskLineStamp(const SYSTEMTIME& st);
