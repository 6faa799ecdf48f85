// Building the account report from its tables once the statement walk is
// over: the close details in date order, the close statistics per contract,
// the mark-to-market summary and the equity chart picture. GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "tradeui/reports/ReportTables.h"

class QImage;

namespace tradeui {

// Close details by close date (letter case ignored; equal dates keep their order).
void SortClosesByDate(ReportTables& tables);
// Back-end kind 2 counts the close details; the others count the closing
// trades, after giving trades without their own profit the profit of their
// close details.
void BuildCloseStatistics(ReportTables& tables, int backendKind);
// Closing equity + fees - opening equity - deposits - close profit and loss.
void ComputeMarkToMarketSummary(ReportTables& tables);

// The value axis of the equity chart.
struct ChartScale {
  double low = 0;
  double high = 0;
};
ChartScale EquityChartScale(const std::vector<double>& values);
// The five axis labels, bottom to top ("%.2f" of ten thousands).
std::vector<std::string> EquityAxisLabels(const ChartScale& scale);

// The chart's template picture (380 x 220): the plot area in a pale fill
// with its two axes and a tick at each label row. The build writes it into
// the install tree as images\Sample.bmp; the chart falls back to it when
// that file cannot be read.
QImage EquityChartTemplate();
// Draws the equity curve of PriceBegin onto the template picture and saves
// it as BMP. False when the picture cannot be saved.
bool DrawEquityChart(const ReportTables& tables, const std::string& templateFile, const std::string& pictureFile);
// The same drawing into an image (for the file and for tests).
void DrawEquityCurve(const std::vector<EquityPoint>& points, QImage& image);
// Pixel position of point i of n with value v (the chart's geometry).
int EquityX(int i, int n);
int EquityY(double v, const ChartScale& scale);

}  // namespace tradeui
