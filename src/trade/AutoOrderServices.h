// What the automatic orders (order tasks, condition orders, opening-trigger
// orders) ask of the parts around them, as small interfaces the trading
// session implements and the tests answer with their own doubles. GUI thread
// only.
#pragma once

#include <cstdint>
#include <string>

#include "market/MarketRecords.h"

// The live quotes of the market tables, by instrument handle (STKPTR value).
class AutoOrderQuotes {
 public:
  virtual ~AutoOrderQuotes() = default;
  // The instrument's live quote record and its recent-quote history; null when unknown.
  virtual const STKREAL* Quote(std::uint32_t item) const = 0;
  virtual const STKSNAP* RecentQuotes(std::uint32_t item) const = 0;
  // The divisor that turns a raw quote price into a contract price (1 when unknown),
  // and the decimals prices of the instrument are shown with.
  virtual std::uint32_t PriceDivisor(std::uint32_t item) const = 0;
  virtual int PriceDecimals(std::uint32_t item) const { return 2; }
};

// The trading panel's task page: its time-stamped lines, its one button and
// the page switching around a run.
class OrderTaskPage {
 public:
  virtual ~OrderTaskPage() = default;
  virtual void ClearLines() = 0;
  virtual void AddLine(const std::string& utf8) = 0;
  virtual void SetButtonCaption(const std::string& utf8) = 0;
  virtual bool TradingLocked() const { return false; }
  virtual int CurrentPage() const = 0;
  // Shows the page and lays the panel out.
  virtual void ShowPage(int page) = 0;
};

// The rest of the trading side the automatic orders notify or ask.
class AutoOrderPanel {
 public:
  virtual ~AutoOrderPanel() = default;
  // The orders list must be refilled (the order book changed as a whole).
  virtual void OrdersChanged() {}
  // Condition orders fired, were added or removed: the condition-order page
  // refreshes itself when it shows its first tab.
  virtual void ConditionOrdersChanged() {}
  // The trade marks of the charts changed (message 2565 with wParam 0).
  virtual void TradeMarksChanged() {}
  // Whether any position of the position book holds a stop node.
  virtual bool AnyPositionStop() const { return false; }
  // The condition-order right: bit 3 of the first byte of the user's rights.
  virtual bool ConditionRight() const { return true; }
};

// Page numbers of the trading panel used by the task runner.
inline constexpr int kTaskPage = 20;
