// The engine that reacts to prices: on every full live quote of an
// instrument it forwards the quote to the trade link, moves trailing stops,
// fires stop-loss and take-profit stops of the positions (each firing becomes
// an automatic close order task), refreshes the profit cells, fires the price
// condition orders and starts or advances the order-task queue. It places no
// order itself and keeps no state between calls. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "market/MarketRecords.h"
#include "trade/PositionBook.h"

// The account's [Script] options the engine reads (Consign.ini).
struct StopSettings {
  int stopTrigger = 2;         // consecutive quotes that confirm a stop-loss
  int stopTriggerP = 1;        // ... a take-profit
  int stopTriggerMethodL = 0;  // 0 last price, 1 bid (long) or ask (short)
  int stopTriggerMethodP = 1;
  int stopLPrice = 0;  // close order price: 0 opponent +/- ticks, 1 queue, 2 limit, 3 the stop price
  int stopPPrice = 0;
  int priceOffsetS = 0;      // ticks when a stop buys
  int priceOffsetSSell = 0;  // ticks when a stop sells
};
StopSettings LoadStopSettings(const std::string& consignIni);

// The close order task of a fired stop (an order task of kind 1).
struct StopTask {
  std::string contract;
  std::string text;  // GBK
  char direction = 0;
  char offset = 0;
  char hedge = 0;
  std::int32_t volume = 0;
  int priceMode = 0;  // 1 opponent adjusted, 2 fixed, 3 queue, 5 limit-up, 6 limit-down
  double priceField = 0;
  int timeOut = 0;           // 0 the account's setting, -1 none
  std::uint32_t ticket = 0;  // the position book's note of the fired stop
};

// What the engine hands on: to the trade link, the order-task queue and the
// condition orders.
class StopEngineHooks {
 public:
  virtual ~StopEngineHooks() = default;
  // A domestic futures market or one of the extra code list's markets.
  virtual bool IsAutomationMarket(std::uint32_t item) = 0;
  virtual void SendLinkQuote(std::uint32_t item, const STKREAL& real) {}
  virtual bool TaskQueueEmpty() = 0;
  virtual void QueueStopTask(const StopTask& task) = 0;
  // Whether the task could price its order on this quote (the side it sells
  // to or buys from is quoted, or the limit it goes at): a stop whose close
  // cannot be priced waits instead of firing.
  virtual bool StopTaskPriceable(const StopTask& task, const STKREAL& real) { return true; }
  virtual void StartOrderTasks() = 0;
  virtual void RunOrderTasks() = 0;
  // Fires the price condition orders of the instrument; true when any fired.
  virtual bool FirePriceConditions(std::uint32_t item, const STKREAL& real, const STKSNAP& history,
                                   std::uint32_t divisor) {
    return false;
  }
  // Refreshes the condition-order page when it shows its first tab.
  virtual void RefreshConditionPage() {}
  // Whether the positions list shows positions (its profit cells are live).
  virtual bool PositionsShown() { return true; }
};

// The confirmation rule of a trigger: `price` compared with `level` (at or
// above, else at or below) holds, and so does each of the N - 1 newest
// history prices (raw, divided by `divisor`; a 0 entry fails). N counts at
// most 6 and at least 1.
bool PriceTriggerHolds(double price, double level, bool atOrAbove, const std::uint32_t (&history)[5],
                       std::uint32_t divisor, int confirmations);

class StopEngine {
 public:
  StopEngine(PositionBook& book, StopEngineHooks& hooks) : book_(book), hooks_(hooks) {}

  void CheckStopsOnTick(std::uint32_t item, const STKREAL& real);

  StopSettings settings;
  bool stopRight = false;       // ServiceRights bit 2
  bool conditionRight = false;  // ServiceRights bit 3

 private:
  struct Tick;
  void RunStops(Tick& tick);
  void HandleEntry(Tick& tick, int index);
  struct Trigger {
    bool fires = false;
    bool stopLoss = false;  // else a take-profit
    double level = 0;
  };
  Trigger TestNode(const Tick& tick, const StopOrder& s, bool isLong) const;
  enum class FireResult { kUntouched, kReduced, kRemoved };
  FireResult FireNode(Tick& tick, int index, std::size_t nodeIndex, bool stopLoss, double level);
  StopTask MakeTask(int index, const StopOrder& node, bool stopLoss, double level, std::int32_t volume) const;

  PositionBook& book_;
  StopEngineHooks& hooks_;
};
