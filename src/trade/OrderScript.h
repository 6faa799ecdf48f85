// One automatic order task: an order the terminal places, follows and, when
// it is not filled in time, cancels and places again for the trader. Tasks
// come from the panel's quick actions, from fired stops and from fired
// condition orders, and wait in one queue (OrderTasks). In memory only.
#pragma once

#include <cstdint>

// How a task prices its order from the contract's live quote.
enum class TaskPriceMode : std::uint8_t {
  kOppositeTicks = 0,   // buy: ask 1 + n ticks, sell: bid 1 - n ticks (n from the options)
  kOppositeOffset = 1,  // buy: ask 1 + price, sell: bid 1 - price
  kFixed = 2,           // price
  kOwnSide = 3,         // buy: bid 1 - price, sell: ask 1 + price
  kLastOffset = 4,      // buy: last + price, sell: last - price
  kLimitUp = 5,
  kLimitDown = 6,
};

// Which trading options apply (see TaskPriceOffset and friends).
enum class TaskKind : std::uint8_t { kPanel = 0, kStop = 1, kCondition = 2 };

struct OrderScript {
  char Contract[8];
  char Description[256];  // GBK; shown in the task page and the log
  char Direction;         // '0' buy, '1' sell
  char OffsetFlag;        // '0' open, '1' close, '3' close today
  char HedgeFlag;
  std::uint8_t CancelSent;         // 1 once the automatic cancel of the task's order went out
  char OrderRef[16];               // empty while the task has not been placed
  std::uint8_t DependsOnPrevious;  // placed only as the first task; dropped when the one before fails
  std::uint8_t PriceMode;          // TaskPriceMode
  std::uint8_t Kind;               // TaskKind
  std::uint8_t ReEnter;            // condition tasks: place the rest again after an automatic cancel
  std::int32_t Volume;             // units still to trade
  std::uint32_t StartTick;         // tick of the order's sending; never 0 once sent
  std::int32_t TimeOut;            // seconds: < 0 ends at acceptance, 0 the option, > 0 its own
  double Price;                    // kFixed: the price; kOppositeOffset, kOwnSide, kLastOffset: an offset
  double StopLoss;                 // opening tasks: stops for the new position (0 none)
  double TakeProfit;
  double TrailStep;
  // The placed-order handle. The order book's records move when it grows or
  // is sorted, so the task keeps no pointer: once a status reply of its order
  // has arrived, the record is found again by OrderRef whenever it is needed.
  bool HasPlacedOrder;
  // The library accepted the task's order: it is never sent again, whether or
  // not a reference came back (cleared only when the task places its rest anew).
  bool Sent;
  // A stop task: the position book's ticket of the fired stop it closes for
  // (0 none), so that a refused order gives the stop back.
  std::uint32_t StopTicket;
  // A condition task: the condition orders' ticket of the fired order it
  // places (0 none), so that an order lost on its way brings the condition back.
  std::uint32_t ConditionTicket;
  // How many order lists had been asked for when the library accepted the
  // order: a later list without it shows it never reached the exchange.
  std::uint32_t QueriesAtAcceptance;
  // A reply that may have been lost: the tick from which the task waits for
  // the order list it asked for again (0: none asked), and how often it asked.
  std::uint32_t SettleTick;
  std::uint8_t Requeries;
};
