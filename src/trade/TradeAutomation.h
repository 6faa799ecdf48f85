// The automatic orders of one trade session, held by the main window: the
// opening-trigger orders, the order-task queue and the condition orders,
// wired to each other, with the entries the trade event handler (through
// TradeFrame), the main timer and the stop engine call. GUI thread only.
#pragma once

#include <string>

#include "trade/ConditionOrders.h"
#include "trade/OpeningOrders.h"
#include "trade/OrderTasks.h"

class TradeAutomation {
 public:
  // model and log are the trade event handler's; the rest is the main window's.
  TradeAutomation(TradeSessionModel& model, const TradeEventLog& log, const AutoOrderQuotes& quotes,
                  OrderTaskPage& page, AutoOrderPanel& panel, const std::string& dataPrefix);

  OpeningOrders& Opening() { return opening_; }
  OrderTasks& Tasks() { return tasks_; }
  ConditionOrders& Conditions() { return conditions_; }
  const ConditionOrders& Conditions() const { return conditions_; }

  // TradeFrame hooks.
  void LoadOpeningOrders() { opening_.LoadOpeningOrders(); }
  void LoadConditionOrders(const std::string& tradingDay);
  // The trading day moved on while logged in: the tasks on the old day's
  // orders and the old day's condition orders end.
  void TradingDayMoved(const std::string& tradingDay);
  bool HasAutoOrders() const;
  void SendOpeningOrders(const std::string& exchange) { opening_.SendOpeningOrders(exchange); }
  void FireOpenConditionOrders(const std::string& exchange) { conditions_.FireOpenConditionOrders(exchange); }
  bool OnTaskCancelError(const char* record) { return tasks_.OnTaskCancelError(record); }
  bool OnOrderRefused(const std::string& ref, const std::string& text) { return tasks_.OnOrderRefused(ref, text); }
  void OnTaskOrderStatus(const CKaloOrderField* entry);

  // The main timer's trading part, once a second.
  void PeriodicWork();
  // Logout and shutdown: the condition orders leave memory, the queue empties.
  void Clear();

 private:
  AutoOrderPanel& panel_;
  OpeningOrders opening_;
  OrderTasks tasks_;
  ConditionOrders conditions_;
};
