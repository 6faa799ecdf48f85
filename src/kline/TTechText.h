// The texts and the rules of the K-line chart that need no window: period
// labels, the title, the time-axis label run, the margins of a price pane and
// the pieces of a pane's title line. The view draws what these compute; tests
// check them with fixed font metrics. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "charts/CursorLabel.h"  // IsDarkBackground
#include "kline/KLineModel.h"
#include "platform/windows/WinTypes.h"

class CVxIndex;
struct STKNAME;

// The top of the range of a pane with nothing to show (low 0).
inline constexpr double kEmptyRangeHigh = 0.0001;

// The period's label (UTF-8); codes 3 and 12 show the view's count N.
std::string PeriodLabel(int period, int cycleN);

// "name(code)<period>" with the adjustment after the period when one is on;
// GBK. The name and code fields are read as far as their fields go.
std::string ChartTitle(const STKNAME& instrument, const std::string& periodGbk, ExRightsMode adjust);

// Widens (low, high) by the price pane's margins for a plot h pixels high:
// at least 7 px above the high and 14 below the low (swapped when reversed);
// none when they would fill the pane.
void ApplyPaneMargins(int h, bool reversed, double& low, double& high);

// One time-axis label: its left edge and its text (ASCII).
struct AxisLabel {
  int left;
  std::string text;
};
// The labels of the visible positions: a new month (day-based periods) or a
// new day (others) starts one when it is more than max(70, last width + 10)
// pixels right of the last label and fits left of plotRight.
std::vector<AxisLabel> TimeAxisLabels(const std::uint32_t* times, std::uint32_t count, std::uint32_t first,
                                      std::uint32_t visible, bool dayBased, int plotLeft, int plotRight, double width,
                                      double gap, const std::function<int(const std::string&)>& measure);

// One piece of a pane's title line: text (GBK), colour and the space after.
struct TitlePiece {
  std::string text;
  COLORREF colour;
  int gapAfter;
};
// The indicator's name with its parameters (unless an output's name carries a
// parameter), then every shown output with its value at `bar` (0 when the
// indicator has no value there).
std::vector<TitlePiece> PaneTitlePieces(const CVxIndex& indicator, std::int32_t bar);

// The arbitrage pair's title line: "name(item) A-B" ("A/B" for the ratio),
// the spread at the pair's bar, and with spread and ratio together "A/B" with
// the ratio mapped back from the spread's scale. Without a value at the bar
// the values are 0.
struct ArbitrageTitleInput {
  const CVxIndex* main = nullptr;  // the spread indicator
  const STKNAME* first = nullptr;
  const STKNAME* second = nullptr;
  int dataItem = 3;       // 0 open, 1 high, 2 low, 3 close
  int mode = 0;           // kSpreadRatio, kSpreadDifference, kSpreadBoth
  std::int32_t bar = -1;  // the pair's bar of the shown time, -1 none
  double spreadMin = 0, spreadMax = 0, ratioMin = 0, ratioMax = 0;
};
std::vector<TitlePiece> ArbitrageTitlePieces(const ArbitrageTitleInput& in);

// ---- the data window

// One value of the data window: GBK text and its colour (COLORnn number).
struct DataWindowValue {
  std::string text;
  int colour = 33;
};
// Value order of the data window.
enum DataWindowRow {
  kDwDate,
  kDwOpen,
  kDwHigh,
  kDwLow,
  kDwClose,
  kDwVolume,
  kDwAmount,
  kDwChange,
  kDwPercent,
  kDwSettle
};
inline constexpr int kDataWindowRows = 10;
struct DataWindowContent {
  std::string amountCaption;    // GBK: "成交金额", "持    仓" or "订 货 量"
  bool settlementRows = false;  // the 结算 rows are shown
  DataWindowValue values[kDataWindowRows];
};
struct DataWindowInput {
  const KLineBar* bars = nullptr;
  std::uint32_t barCount = 0;
  std::int32_t bar = -1;  // the cursor's bar, -1 none
  int period = 8;
  int marketType = 0;
  double divisor = 1;
  int decimals = 2;
  double factor = 1;               // currency conversion
  std::uint32_t labelTime = 0;     // the bar's time as shown (reference zone on minute periods)
  const STKREAL* quote = nullptr;  // the live quote, for today's bar on the day chart
  std::uint32_t tradingDate = 0;   // the market's last trading date (packed), 0 unknown
};
// Captions, values and colours for the bar; every value "------" without one.
DataWindowContent FillDataWindow(const DataWindowInput& in);
// An amount with its unit: 万亿, 亿, 万 or "%8.2f" (GBK).
std::string AmountText(double amount);

// ---- the history table (one row per bar under a header row)

inline constexpr int kHistoryColumns = 7;
// The header of a column (GBK): 时间 开 高 低 收 成交量, then 成交额, 持仓量
// (market type 2) or 订货量 (type 8).
std::string HistoryHeader(int column, int marketType);
// One cell: GBK text, its colour (COLORnn number) and alignment (1 left, 2 right).
struct HistoryCell {
  std::string text;
  int colour = 31;
  int align = 2;
};
struct HistoryTableInput {
  const KLineBar* bars = nullptr;
  std::uint32_t barCount = 0;
  int period = 8;
  int marketType = 0;
  double divisor = 1;
  int decimals = 2;
  std::uint32_t volumeUnit = 1;
  // A bar's time as shown on minute periods (the reference zone).
  std::function<std::uint32_t(std::uint32_t)> shownTime;
};
// Data row `row` (1 = the oldest bar) of the table; an empty text outside the bars.
HistoryCell HistoryCellAt(const HistoryTableInput& in, int column, int row);

// ---- the cursor labels
// The date label of a position: "%02u-%02u %02u:%02u" on minute periods
// (time already in the reference zone), else "%u-%02u-%02u(weekday)" (GBK).
std::string CursorDateLabel(std::uint32_t packed, bool minutePeriod);
// The value at y of a pane whose plot spans (top + 17 .. bottom).
double ValueAtY(int y, int top, int bottom, double low, double high, bool reversed);

// ---- title strip
// The status line's pieces for a live quote: "[hh:mm:ss] 最新:" with the last
// price and its change, then 今开, 最高, 最低 and 昨结 (type 2) or 昨收, "---"
// for a zero price; `hour` is the quote's hour in the reference zone.
std::vector<TitlePiece> StatusLinePieces(const STKREAL& quote, const STKNAME& instrument, int marketType, int hour);
// The main indicator's name with its parameters, then "  叠加 " (GBK).
std::string OverlayHeading(const CVxIndex& main);
