// Shape geometry of the drawn objects that painting and hit tests share:
// pixel helpers, the arrows' outlines, the sine curve's rows, the arcs'
// traced points and the cycle lines' columns. Plain functions of an object's
// anchors and pane geometry; they draw nothing. GUI thread only.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "kline/DrawLine.h"

namespace drawline {

// Toward zero, saturated: a far anchor at a small zoom puts a line's edge
// crossing billions of pixels away, which must stay on its side of the plot.
inline int Trunc(double v) {
  constexpr double kFar = 1 << 24;
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -kFar, kFar));
}

LinePoint Pt(int x, int y);

// Outline of an arrow around its anchor and the box it must keep inside the plot.
struct ArrowShape {
  int kind;
  POINT vertices[7];
  int left, right, top, bottom;  // box offsets
  int colourKey;
};

// The outline of an arrow kind; null for any other kind.
const ArrowShape* ArrowOf(int kind);

// The Fibonacci offsets 0, 1, 2, 3, 5, 8, ... (1 once) up to a limit.
std::vector<int> FibonacciOffsets(int limit);

// The curve's row offset k columns from the first anchor, over a run d
// columns wide and s rows high (d != 0).
int SineOffset(int k, int d, int s);
// The sine curve's row at column x.
int SineY(const TLine& l, int x);

// An arc (half ellipse) from anchor 0, and its centre and radii.
struct ArcShape {
  int variant = 0;  // 1 lower, 2 right, 3 left, 4 upper half
  int cx = 0, cy = 0, rx = 0, ry = 0;
};

ArcShape ArcOf(const TLine& l);
// The arc's traced points.
std::vector<LinePoint> ArcPoints(const TLine& l);

// The cycle lines while they stay in [L, R): column and bar offset of each.
struct CycleLine {
  int x;
  int offset;
};

std::vector<CycleLine> CycleLines(const TLine& l, bool fibonacci);

}  // namespace drawline
