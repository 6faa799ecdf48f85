// Arithmetic the chart grids share: how many intervals a pane gets, whether
// its labels fit, and the value at a height.
#pragma once

#include <cstdint>

#include "charts/ChartTypes.h"
#include "core/CheckedConversion.h"

namespace charts {

// Two intervals per 60 pixels, at least 2; never more than the grid arrays
// hold, however tall the pane (a maximised chart on a large screen).
inline int GridIntervals(int height) {
  int n = 2 * (height / 60);
  if (n < 2) n = 2;
  return n > kMaxGridIntervals ? kMaxGridIntervals : n;
}

// Labels of a grid are drawn only when neighbouring lines are 18 pixels apart.
template <class Line>
void SetGridVisibility(Line* lines, int count) {
  const bool visible = count < 2 || lines[1].y1 - lines[0].y1 >= 18;
  for (int i = 0; i < count; ++i) lines[i].visible = visible ? 1 : 0;
}

// The value at y between the lines (top first); -1 outside. The step inside a
// segment is taken in whole units of the values, as the scale labels show them.
template <class Line, class ValueOf>
float ValueAtY(const Line* lines, int count, int y, ValueOf valueOf) {
  for (int k = 0; k + 1 < count; ++k) {
    const int y0 = lines[k].y1, y1 = lines[k + 1].y1;
    if (y0 <= y && y <= y1) {
      const double lower = valueOf(lines[k + 1]);
      if (y1 == y0 || y == y1) return static_cast<float>(lower);
      const auto span = static_cast<std::int64_t>(valueOf(lines[k]) - lower);
      return static_cast<float>(lower + static_cast<double>((y1 - y) * span / (y1 - y0)));
    }
  }
  return -1;
}

// Truncation toward zero that cannot overflow: values beyond the range (and
// NaN, as 0) are clamped instead of being undefined.
inline std::int64_t Trunc64(double v) { return core::TruncateClamped<std::int64_t>(v); }
inline int TruncInt(double v) { return core::TruncateClamped<int>(v); }

}  // namespace charts
