/*
 * Turns plot width, zoom level and scroll position into a range of bars, and pane ratios into
 * rectangles and back. Both bar functions share one pitch, the bar width plus its gap, so the
 * first position and the count agree. Ratios are shares of the height left after the title strip
 * and the time axis, and the last pane takes the remainder in each direction that starts from
 * ratios.
 */
#include "kline/KLineGeometry.h"

#include <algorithm>
#include <cmath>

const double kZoomBarWidth[kZoomLevels] = {
    0.5,         0.533333333, 0.571428571, 0.61538461,  0.666666667, 0.727272727, 0.8, 0.888888889, 1.0, 1.142857,
    1.333333333, 1.5,         1.5,         2.166666667, 2.4,         3,           5,   5.5,         6,   7,
    9,           11,          13,          15,          17,          19,          21,  23,          25};
const double kZoomBarGap[kZoomLevels] = {0, 0, 0,   0, 0, 0, 0, 0, 0, 0, 0, 0.1, 0.5, 0.5, 0.8,
                                         1, 1, 1.5, 2, 2, 2, 2, 2, 2, 3, 3, 3,   3,   3};

int ClampZoomLevel(long level) { return static_cast<int>(std::clamp<long>(level, 0, kZoomLevels - 1)); }

int ClampPaneCount(std::uint32_t count) {
  return static_cast<int>(std::clamp<std::uint32_t>(count, 1, static_cast<std::uint32_t>(kMaxPanes)));
}

namespace {

double Pitch(int zoomLevel) {
  const int z = ClampZoomLevel(zoomLevel);
  return kZoomBarWidth[z] + kZoomBarGap[z];
}

std::uint32_t BarsIn(double width, int zoomLevel) {
  const double m = std::floor(width / Pitch(zoomLevel));
  // A plot narrower than one pitch, or of negative width, holds no bars; converting a negative
  // double to unsigned would be undefined.
  return m > 0 ? static_cast<std::uint32_t>(m) : 0;
}

}  // namespace

std::uint32_t FirstVisibleBar(int plotWidth, int zoomLevel, std::uint32_t axisCount, std::int32_t scrollStart) {
  if (scrollStart != -1) return static_cast<std::uint32_t>(scrollStart);
  const std::uint32_t m = BarsIn(plotWidth * kNewestBarsFill, zoomLevel);
  return m < axisCount ? axisCount - m : 0;
}

// At level 16 the pitch is 5 + 1 = 6 pixels. A plot of 610 pixels fits 101 bars, but unscrolled
// only 94 fill its 93 %. With 500 positions the first is 406, and since 406 + 101 passes the end,
// 94 are returned.
std::uint32_t VisibleBarCount(int plotWidth, int zoomLevel, std::uint32_t axisCount, std::int32_t scrollStart) {
  const std::uint32_t first = FirstVisibleBar(plotWidth, zoomLevel, axisCount, scrollStart);
  const std::uint32_t n = BarsIn(plotWidth, zoomLevel);
  // Must precede the subtraction below, which would wrap when the first position lies beyond the
  // axis.
  if (first >= axisCount) return 0;
  return first + n > axisCount ? axisCount - first : n;
}

void DefaultPaneRatios(int count, double ratios[kMaxPanes]) {
  static const double kDefaults[kMaxPanes + 1][kMaxPanes - 1] = {
      {}, {}, {0.7}, {0.6, 0.16}, {0.52, 0.16, 0.16}, {0.44, 0.14, 0.14, 0.14}, {0.4, 0.12, 0.12, 0.12, 0.12}};
  if (count < 2 || count > kMaxPanes) count = 1;
  double rest = 1.0;
  std::fill(ratios, ratios + kMaxPanes, 0.0);
  // The row is picked by pane count: four panes take 0.52, 0.16 and 0.16, leaving 0.16 for the
  // last. Entries past count stay 0.
  for (int i = 0; i < count - 1; ++i) rest -= ratios[i] = kDefaults[count][i];
  ratios[count - 1] = rest;
}

void PaneRatiosFromStored(int count, const float stored[kMaxPanes - 1], double ratios[kMaxPanes]) {
  // The defaults go in first, so each early return below leaves a complete set, never a mix with
  // stored values.
  DefaultPaneRatios(count, ratios);
  if (count < 2 || count > kMaxPanes || stored[0] == 0.0f) return;
  // The heights come from a file: each must be a share and together they
  // must leave the last pane some height, or the defaults stand.
  double rest = 1.0;
  for (int i = 0; i < count - 1; ++i) {
    if (!std::isfinite(stored[i]) || stored[i] <= 0.0f) return;
    rest -= stored[i];
  }
  if (!(rest > 0.0)) return;
  for (int i = 0; i < count - 1; ++i) ratios[i] = stored[i];
  ratios[count - 1] = rest;
}

// Each edge is truncated once and shared by both neighbours, so no gap opens. For a chart from 0
// to 335 with ratios 0.7 and 0.3, the height is 301, the first pane spans 18 to 228 and the last
// takes the rest down to 319.
void LayoutPanes(const RECT& chart, int count, const double ratios[kMaxPanes], RECT rects[kMaxPanes]) {
  count = std::clamp(count, 1, kMaxPanes);
  const double height = chart.bottom - chart.top - kTitleStripHeight - kTimeAxisHeight;
  int y = chart.top + kTitleStripHeight;
  for (int i = 0; i < count - 1; ++i) {
    const int next = static_cast<int>(height * ratios[i] + y);
    rects[i] = RECT{chart.left, y, chart.right, next};
    y = next;
  }
  rects[count - 1] = RECT{chart.left, y, chart.right, chart.bottom - kTimeAxisHeight};
}

void PaneRatiosFromRects(int count, const RECT rects[kMaxPanes], double ratios[kMaxPanes]) {
  count = std::clamp(count, 1, kMaxPanes);
  double sum = 0;
  for (int i = 0; i < count; ++i) sum += rects[i].bottom - rects[i].top;
  // Truncation is not undone: heights 210 and 91 give about 0.698, not 0.7. Without any height the
  // panes share equally.
  for (int i = 0; i < count; ++i) ratios[i] = sum > 0 ? (rects[i].bottom - rects[i].top) / sum : 1.0 / count;
}
