// The texts and the rules of the K-line chart that need no window: period
// labels, the title, the time-axis label run, the margins of a price pane and
// the pieces of a pane's title line. The view draws what these compute; tests
// check them with fixed font metrics. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
