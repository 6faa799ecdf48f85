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
#include <vector>

#include "trade/AutoOrderServices.h"
#include "trade/OpeningOrders.h"
#include "trade/OrderScript.h"
#include "trade/TradeContracts.h"
#include "trade/TradeLog.h"
#include "trade/TradeSession.h"

class OrderTasks {
 public:
  OrderTasks(TradeSessionModel& model, const TradeEventLog& log, const AutoOrderQuotes& quotes, OrderTaskPage& page,
             OpeningOrders& openingOrders, std::string dataPrefix);

  // The account's options the runner reads (per kind, see TradeContracts.h).
  void SetOptions(const OrderTaskOptions& options) { options_ = options; }
  const OrderTaskOptions& Options() const { return options_; }

  // The queue. Add appends (index, or -1 when memory runs out).
  int Add(const OrderScript& task);
  bool IsEmpty() const { return tasks_.empty(); }
  int GetCount() const { return static_cast<int>(tasks_.size()); }
  const OrderScript* GetData() const { return tasks_.data(); }
  void RemoveAll() { tasks_.clear(); }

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
  // Once a second: cancels the orders not filled in time.
  void CheckTaskTimeouts();
  // The task page's button: aborts a run after asking, or closes the page.
  void OnTaskButton();

  int Failures() const { return failures_; }

 private:
  struct Stamp;
  void takeTime();
  void line(const std::string& gbk);
  void logTask(const OrderScript& task, int level, const std::string& gbk) const;
  void logRun(int level, const std::string& gbk) const;
  int find(const char* ref, bool placedOnly) const;
  const CKaloOrderField* placedOrder(const OrderScript& task) const;
  // The task at i fails: counted, removed with every task that depends on it.
  void fail(int i);
  // The task at i ended well: removed; a dependant in its place is released.
  // True when the queue must run (a dependant was released or it is empty).
  bool complete(int i);
  bool placeTask(int i, bool* openingOrderAdded);
  bool convertToOpeningOrder(int i, const CContractInfo& contract, double price, const std::string& text);
  void writeStopNote(const OrderScript& task) const;
  void showSummary();
  void returnFromTaskPage();
  bool reEnters(const OrderScript& task) const;
  int timeOutOption(const OrderScript& task) const;

  TradeSessionModel& model_;
  const TradeEventLog& log_;
  const AutoOrderQuotes& quotes_;
  OrderTaskPage& page_;
  OpeningOrders& openingOrders_;
  std::string dataPrefix_;
  OrderTaskOptions options_;
  std::vector<OrderScript> tasks_;
  int failures_ = 0;
  int rememberedPage_ = tradepage::kLoggedIn;
  std::string stamp_;
};

// The task page's prefix of a line: "<yyyy-mm-dd hh:mm:ss.mmm> ".
std::string TaskLineStamp(const SYSTEMTIME& st);
