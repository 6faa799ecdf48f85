// The trading side's automatic work as one object the main window holds: the
// position book with its stops, the stop engine, the automatic orders
// (opening-trigger orders, order tasks, condition orders) and the way to the
// loopback trade link, wired to each other. The stop engine's hooks are
// answered by the real parts: its quotes go to the link, its fired stops
// become order tasks of the real queue, its price conditions are the
// condition orders. The trade event handler's position and automation hooks
// (TradeFrame) are forwarded one to one. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "trade/AutoOrderServices.h"
#include "trade/PositionBook.h"
#include "trade/StopEngine.h"
#include "trade/TradeAutomation.h"
#include "trade/TradeLinkRecords.h"

class TradeLink;

// Whether the automation watches the instrument's market: a domestic futures
// market or one of the extra code list's markets (the market tables' view).
bool IsAutomationMarketItem(std::uint32_t item);

// What the desk is built from: the trade event handler's model and log, the
// main window's answers and views, the trade link, the user data folder.
struct TradeDeskServices {
  TradeSessionModel& model;
  TradeEventLog& log;
  PositionHost& positions;
  AutoOrderQuotes& quotes;
  OrderTaskPage& taskPage;
  AutoOrderPanel& panel;
  TradeLink& link;         // ProcessTradeLink() in the program
  std::string dataPrefix;  // "<user data folder>/" before the investor id
  std::function<bool(std::uint32_t item)> isAutomationMarket = IsAutomationMarketItem;
};

// Charts' marks of one contract: how many records were filled.
struct ChartMarkCounts {
  int positions = 0;
  int orders = 0;
};

class TradeDesk final : private StopEngineHooks, private AutoOrderPanel, private StopTaskOutcome {
 public:
  explicit TradeDesk(const TradeDeskServices& services);
  TradeDesk(const TradeDesk&) = delete;
  TradeDesk& operator=(const TradeDesk&) = delete;

  // Login: the user's rights (first byte of ServiceRights: bit 2 stops, bit 3
  // condition orders), then the account's options from its Consign.ini
  // ([Script] stop keys and StopExpiredDefault) and the task options.
  void SetServiceRights(std::uint8_t firstByte);
  void ApplyAccountOptions(const std::string& consignIni, const OrderTaskOptions& taskOptions);

  // Every full live quote of an instrument, after it was stored.
  void CheckStopsOnTick(std::uint32_t item, const STKREAL& real) { engine_.CheckStopsOnTick(item, real); }
  // The main timer's trading part, once a second.
  void PeriodicWork() { automation_.PeriodicWork(); }
  // Logout and shutdown: the condition orders leave memory, the task queue
  // empties, every stop list is released and the book emptied.
  void Clear();

  // TradeFrame: the automatic orders.
  void LoadOpeningOrders() { automation_.LoadOpeningOrders(); }
  void LoadConditionOrders(const std::string& tradingDay) { automation_.LoadConditionOrders(tradingDay); }
  void TradingDayMoved(const std::string& tradingDay) {
    automation_.TradingDayMoved(tradingDay);
    book_.SettleOldDayStopOrders();
  }
  bool HasAutoOrders() const { return automation_.HasAutoOrders(); }
  void SendOpeningOrders(const std::string& exchange) { automation_.SendOpeningOrders(exchange); }
  void FireOpenConditionOrders(const std::string& exchange) { automation_.FireOpenConditionOrders(exchange); }
  bool OnTaskCancelError(const char* record) { return automation_.OnTaskCancelError(record); }
  void OnTaskOrderStatus(const CKaloOrderField* entry) { automation_.OnTaskOrderStatus(entry); }
  void OrderListRefreshed() {
    automation_.Tasks().SettleFromOrders();
    book_.SettlePendingStopsFromOrders();
    automation_.Conditions().SettleFromOrders();
  }
  // An accepted order refused afterwards: the task that placed it fails and a
  // stop it closed for comes back. True when automatic work owned the order.
  bool OnOrderRefused(const std::string& ref, const std::string& text);
  // The stops (3006), condition orders (3007) and opening-trigger orders
  // (3005), in this order; the trading options (3004) are the panel's and
  // come before.
  void LogAutomationSnapshots();

  // TradeFrame: the position book.
  void PositionListAsked() { book_.PositionListAsked(); }
  void StartPositionList() { book_.StartPositionList(); }
  bool AddPosition(const PositionReplyRecord& r) { return book_.AddPosition(r); }
  bool ClosePositionList() { return book_.ClosePositionList(); }
  void PositionListFailed() { book_.PositionListFailed(); }
  void ReleaseAllStops() { book_.ReleaseAllStops(); }
  void OnPositionRecord(const PositionReplyRecord& r) { book_.OnPositionRecord(r); }
  void ApplyTradeToPositions(const Trade_Lite& t) { book_.ApplyTradeToPositions(t); }
  void RecalcFrozenVolumes() { book_.RecalcFrozenVolumes(); }
  void RecalcFrozenVolume(const CKaloOrderField& o) { book_.RecalcFrozenVolume(o); }

  // The marks the charts draw for a contract (code or, when not empty, the
  // second code, letter case ignored): on the login page the outside trading
  // program's, through the link; logged in, the book's positions whose
  // contract is in the table and the orders that can still be cancelled.
  // Records beyond the ones filled are left as they were.
  ChartMarkCounts GetChartTradeMarks(const char* code, const char* secondCode, PositionMark* positions,
                                     int positionRoom, OrderMark* orders, int orderRoom);

  // Instruments the live-quote subscription must include.
  std::vector<std::uint32_t> PositionItems() const;
  std::vector<std::uint32_t> ConditionOrderItems() const;

  PositionBook& Book() { return book_; }
  StopEngine& Engine() { return engine_; }
  TradeAutomation& Automation() { return automation_; }

 private:
  // StopEngineHooks.
  bool IsAutomationMarket(std::uint32_t item) override;
  void SendLinkQuote(std::uint32_t item, const STKREAL& real) override;
  bool TaskQueueEmpty() override;
  void QueueStopTask(const StopTask& task) override;
  bool StopTaskPriceable(const StopTask& task, const STKREAL& real) override;
  void StartOrderTasks() override;
  void RunOrderTasks() override;
  bool FirePriceConditions(std::uint32_t item, const STKREAL& real, const STKSNAP& history,
                           std::uint32_t divisor) override;

  // AutoOrderPanel: the main window's panel, except what the desk knows itself.
  void OrdersChanged() override { services_.panel.OrdersChanged(); }
  void ConditionOrdersChanged() override { services_.panel.ConditionOrdersChanged(); }
  void TradeMarksChanged() override { services_.panel.TradeMarksChanged(); }
  bool AnyPositionStop() const override;
  bool ConditionRight() const override { return engine_.conditionRight; }

  // StopTaskOutcome: the stop tasks' orders, told to the position book.
  void StopOrderAccepted(std::uint32_t ticket, const std::string& ref) override {
    book_.StopOrderAccepted(ticket, ref);
  }
  void StopOrderRefused(std::uint32_t ticket, const std::string& reason) override {
    book_.StopOrderRefused(ticket, reason);
  }
  void StopOrderNotSent(std::uint32_t ticket, const std::string& reason) override {
    book_.StopOrderNotSent(ticket, reason);
  }
  void StopOrderSettled(std::uint32_t ticket) override { book_.StopOrderSettled(ticket); }

  TradeDeskServices services_;
  PositionContext context_;
  PositionBook book_;
  StopEngine engine_;
  TradeAutomation automation_;
};
