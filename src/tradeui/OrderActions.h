// The quick actions of the trading panel as order tasks: close, reverse
// (close, then a dependent open the other way), lock (open the other way)
// and close all, built from selected positions or from selected filled
// opening orders; the messages of the cancel walk; the decision of an order
// placed from a chart. Pure functions; the session runs them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "trade/OrderScript.h"
#include "trade/PositionBook.h"
#include "trade/TradeRecords.h"

namespace tradeui {

enum class QuickAction { kClose, kReverse, kLock, kCloseAll };

struct QuickTasks {
  std::vector<OrderScript> tasks;
  int frozen = 0;  // units tied up by working close orders, summed for close and reverse
};

// Tasks for the book entries at `selected` (indexes outside the book skipped).
QuickTasks PositionTasks(QuickAction action, const std::vector<InvestorPosition_Lite>& book,
                         const std::vector<int>& selected);
// Tasks for the selected orders that opened and traded (filled, or cancelled
// after a part traded); `closeToday` tells whether the order's exchange
// closes today's units apart.
std::vector<OrderScript> OrderTasksFor(QuickAction action, const std::vector<CKaloOrderField>& orders,
                                       const std::vector<int>& selected,
                                       const std::function<bool(const CKaloOrderField&)>& closeToday);

// "请先选中需要平仓的合约。…" and its kin (UTF-8), by action.
const char* NoPositionSelectedText(QuickAction action);
const char* NoOrderSelectedText(QuickAction action);
inline constexpr const char* kFrozenText = "现有的平仓委托还未成交，持仓被冻结，不可平仓。";

// The end of a cancel walk of the selection: the box text (empty: none).
std::string CancelOutcomeText(int notCancellable, int cancelledOrMarked);

// What a double-click on a chart does with the standard panel: its open or
// close choice (0 "1.开仓" .. 4 "5.卖开") and which order buttons are enabled.
enum class ChartOrder { kNone, kBuy, kSell };
ChartOrder OrderFromChartChoice(int offsetChoice, bool buyEnabled, bool sellEnabled);

}  // namespace tradeui
