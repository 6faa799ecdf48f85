// Where each kind of drawn object lays out its derived points (extended
// lines, level sets, fans, regression lines) from its anchors and the pane.
#include <algorithm>
#include <cstdlib>

#include "core/FindBarByTime.h"
#include "kline/DrawLine.h"
#include "kline/DrawLineShapes.h"

using drawline::Pt;
using drawline::Trunc;

namespace {

// Entries 0 and 1 are the anchors' own rows, so LayoutGoldenLines can read the anchors back from
// levels 0 and 1. The order must match the label table and the solid levels used when painting.
constexpr float kGoldenRatios[7] = {0.0f, 1.0f, 0.382f, 0.5f, 0.618f, 1.618f, 2.618f};

// The line through a and b from the plot's left edge to its right edge, each
// end pulled onto the top or bottom edge when it would lie beyond it.
void ExtendedLine(const RECT& r, LinePoint a, LinePoint b, LinePoint* d0, LinePoint* d1) {
  // The flat and upright cases leave first because atEdge divides by both differences. Two
  // coinciding anchors count as flat.
  if (a.y == b.y) {
    *d0 = Pt(r.left, a.y);
    *d1 = Pt(r.right, a.y);
    return;
  }
  if (a.x == b.x) {
    *d0 = Pt(a.x, r.top);
    *d1 = Pt(a.x, r.bottom);
    return;
  }
  // With a = (10, 20), b = (30, 60) and left edge 0, y is 60 - 40 * 30 / 20 = 0. If the top is 10,
  // the end is pulled to row 10 and x becomes 30 - 20 * 50 / 40 = 5. A line that passes wholly
  // above or below the plot gets both ends on one and the same point.
  auto atEdge = [&](int edgeX) {
    LinePoint p;
    p.y = Trunc(b.y - static_cast<double>(b.y - a.y) * (b.x - edgeX) / (b.x - a.x));
    if (p.y < r.top || p.y > r.bottom) {
      p.y = p.y > r.bottom ? r.bottom : r.top;
      p.x = Trunc(b.x - static_cast<double>(b.x - a.x) * (b.y - p.y) / (b.y - a.y));
    } else {
      p.x = edgeX;
    }
    return p;
  };
  *d0 = atEdge(r.left);
  *d1 = atEdge(r.right);
}

// Moves the end of a line through `other` to x (y along the line).
void AlongToX(LinePoint& end, const LinePoint& other, int x) {
  // The new y is worked out from the old end.x, so x must be stored last. With end (20, 40), other
  // (10, 20) and x = 15, y becomes 20 + 20 * 5 / 10 = 30.
  if (end.x != other.x)
    end.y = Trunc(other.y + static_cast<double>(end.y - other.y) * (x - other.x) / (end.x - other.x));
  end.x = x;
}

void AlongToY(LinePoint& end, const LinePoint& other, int y) {
  if (end.y != other.y)
    end.x = Trunc(other.x + static_cast<double>(end.x - other.x) * (y - other.y) / (end.y - other.y));
  end.y = y;
}

// Regression lines stay between the top and the row above the bottom.
void LimitRows(LinePoint& a, LinePoint& b, const RECT& r) {
  // The second end is limited against the first one as already moved. That point still lies on the
  // line, so the slope holds apart from truncation.
  for (LinePoint* end : {&a, &b}) {
    LinePoint& other = end == &a ? b : a;
    if (end->y < r.top) {
      AlongToY(*end, other, r.top);
    } else if (end->y >= r.bottom) {
      AlongToY(*end, other, r.bottom - 1);
    }
  }
}

}  // namespace

// False comes only from ClipSegmentEnds. Every other kind returns true, even when its layout left
// early and kept the old derived points, so PaintKind repeats such tests before it draws.
bool TLine::Layout(bool clipSegment) {
  switch (kind) {
    case kLineExtended:
      LayoutExtendedLine();
      break;
    case kLineSegment:
      // Clipping works on the copies in derived, so the anchors keep the segment's real ends.
      derived[0] = anchors[0];
      derived[1] = anchors[1];
      if (clipSegment) return ClipSegmentEnds();
      break;
    case kLineParallel:
      LayoutParallelLines();
      break;
    case kLineGolden:
      LayoutGoldenLines();
      break;
    case kLinePercent:
      LayoutPercentLines();
      break;
    case kLineComplexPercent:
      LayoutComplexPercentLines();
      break;
    case kLineRectangle:
      LayoutRectangle();
      break;
    case kLineGannFan:
      LayoutGannFan();
      break;
    case kLineSpeedResistance:
      LayoutSpeedResistance();
      break;
    case kLineRegressionZone:
      LayoutRegressionZone();
      break;
    case kLineRegressionChannel:
      LayoutRegressionChannel();
      break;
    default:
      break;
  }
  return true;
}

void TLine::LayoutExtendedLine() { ExtendedLine(context.plot, anchors[0], anchors[1], &derived[0], &derived[1]); }

bool TLine::ClipSegmentEnds() {
  const RECT& r = context.plot;
  for (int i = 0; i < 2; ++i) {
    LinePoint& end = derived[i];
    // Taken afresh each turn, so the second end is clipped against the first one's new position.
    // In a plot from 0 to 100, the segment (-50, 50) to (50, 100) gets its first end at (0, 75).
    // After a false result derived may be partly clipped.
    const LinePoint other = derived[1 - i];
    if (end.x < r.left || end.x > r.right) {
      if (end.x == other.x) return false;  // vertical, beside the plot
      AlongToX(end, other, end.x < r.left ? r.left : r.right);
    }
    if (end.y < r.top || end.y > r.bottom) {
      if (end.y == other.y) return false;  // horizontal, above or below the plot
      AlongToY(end, other, end.y < r.top ? r.top : r.bottom);
    }
  }
  return true;
}

void TLine::LayoutParallelLines() {
  const RECT& r = context.plot;
  const LinePoint& a = anchors[0];
  const LinePoint& b = anchors[1];
  // The shift equals the anchors' height difference: the line moved by -dy meets a's row at b.x,
  // and the one moved by +dy meets b's row at a.x.
  const int dy = b.y - a.y;
  ExtendedLine(r, a, b, &derived[4], &derived[5]);
  // A flat line has no shift, and an upright one would only slide along itself, so all three pairs
  // become the same line.
  if (a.y == b.y || a.x == b.x) {
    for (int i = 0; i < 4; ++i) derived[i] = derived[4 + i % 2];
    return;
  }
  ExtendedLine(r, Pt(a.x, a.y - dy), Pt(b.x, b.y - dy), &derived[0], &derived[1]);
  ExtendedLine(r, Pt(a.x, a.y + dy), Pt(b.x, b.y + dy), &derived[2], &derived[3]);
}

namespace {
// One horizontal level across the plot with its price.
void Level(const CLineContext& c, LinePoint* d, int k, int y) {
  // The price runs linearly from scaleHigh at the top to scaleLow at the bottom. With a scale of
  // 20 to 10 over rows 0 to 200, row 50 gives 20 - 50 * 10 / 200 = 17.5. A plot without height
  // gets price 0 instead of a division by zero.
  const RECT& r = c.plot;
  const float price =
      r.bottom != r.top
          ? static_cast<float>(c.scaleHigh - (y - r.top) * (c.scaleHigh - c.scaleLow) / (r.bottom - r.top))
          : 0.0f;
  d[2 * k] = Pt(r.left, y);
  d[2 * k + 1] = Pt(r.right, y);
  d[2 * k].price = d[2 * k + 1].price = price;
}
}  // namespace

void TLine::LayoutGoldenLines() {
  const int y0 = anchors[0].y, y1 = anchors[1].y;
  for (int k = 0; k < 7; ++k) {
    const float y = static_cast<float>(y0 + (y1 - y0) * kGoldenRatios[k]);
    Level(context, derived, k, Trunc(y));
  }
  anchors[0].y = derived[0].y;
  anchors[1].y = derived[2].y;
}

void TLine::LayoutPercentLines() {
  const int y0 = anchors[0].y, y1 = anchors[1].y;
  // Multiplying before the integer division makes the last level land exactly on y1. From 10 to
  // 21, level 1 is 10 + 11 / 4 = 12 and level 4 is 21.
  for (int k = 0; k <= 4; ++k) Level(context, derived, k, y0 + (y1 - y0) * k / 4);
  anchors[0].y = derived[0].y;
  anchors[1].y = derived[8].y;
}

void TLine::LayoutComplexPercentLines() {
  const int y0 = anchors[0].y, y1 = anchors[1].y;
  for (int k = 0; k <= 8; ++k) Level(context, derived, k, y0 + (y1 - y0) * k / 8);
  // Slots 9 and 10 hold the thirds, after the eighths in 0 to 8. The second anchor's row is
  // therefore level 8, stored in derived[16].
  for (int k = 9; k <= 10; ++k) Level(context, derived, k, y0 + (k - 8) * (y1 - y0) / 3);
  anchors[0].y = derived[0].y;
  anchors[1].y = derived[16].y;
}

void TLine::LayoutRectangle() {
  const LinePoint& a = anchors[0];
  const LinePoint& b = anchors[1];
  derived[0] = Pt(a.x, a.y);
  derived[1] = Pt(b.x, a.y);
  derived[2] = Pt(b.x, b.y);
  derived[3] = Pt(a.x, b.y);
}

void TLine::LayoutGannFan() {
  const RECT& r = context.plot;
  const int x0 = anchors[0].x, y0 = anchors[0].y, x1 = anchors[1].x, y1 = anchors[1].y;
  // A second anchor to the left leaves the derived points untouched; PaintKind skips the fan on
  // the same condition.
  if (x1 < x0) return;
  const int e = (x1 - x0) / 5, f = (y1 - y0) / 5;
  for (int k = 0; k < 9; ++k) derived[2 * k] = Pt(x0, y0);
  const bool rises = y1 < y0;
  const int edge = rises ? r.top : r.bottom;
  const int sign = rises ? -1 : 1;
  const int rise = std::abs(y1 - y0);
  const int toEdge = std::abs(edge - y0);
  // A flat pair would make rise zero, the divisor used for the first five rays.
  if (!rises && y0 == y1) {
    for (int k = 0; k < 9; ++k) derived[2 * k + 1] = Pt(r.right, y0);
    return;
  }
  // Five rays through fifths of the time span at the second anchor's price.
  for (int k = 0; k < 5; ++k) {
    // The fifth ray takes the full span because e is cut to an integer: for a span of 23, e * 5 is
    // only 20 and the ray would miss the second anchor.
    const int o = k == 4 ? x1 - x0 : e * (k + 1);
    // The ray is run to the top or bottom row first, then cut at the right edge if it goes too
    // far. From (100, 200) through (200, 100), with top 0 and right 250, it reaches row 0 at x =
    // 300, so it ends at (250, 50) instead.
    LinePoint p = Pt(Trunc(x0 + static_cast<double>(o) / rise * toEdge), edge);
    if (p.x > r.right && o != 0) p = Pt(r.right, Trunc(y0 + sign * (static_cast<double>(rise) / o * (r.right - x0))));
    derived[2 * k + 1] = p;
  }
  // Four rays through fifths of the price span at the second anchor's time.
  for (int k = 0; k < 4; ++k) {
    const int o = std::abs(f) * (k + 1);
    LinePoint p;
    if (x0 == x1) {
      p = Pt(x0, edge);
    } else {
      p = Pt(r.right, Trunc(y0 + sign * (static_cast<double>(o) / (x1 - x0) * (r.right - x0))));
      if ((rises && p.y < r.top) || (!rises && p.y > r.bottom))
        p = Pt(Trunc(x0 + static_cast<double>(x1 - x0) / o * toEdge), edge);
    }
    derived[10 + 2 * k + 1] = p;
  }
}

void TLine::LayoutSpeedResistance() {
  const RECT& r = context.plot;
  const int x0 = anchors[0].x, y0 = anchors[0].y, x1 = anchors[1].x, y1 = anchors[1].y;
  if (x1 < x0) return;
  const int dx = x1 - x0;
  const bool rises = y1 < y0;
  const int edge = rises ? r.top : r.bottom;
  const int sign = rises ? -1 : 1;
  const int h = std::abs(y1 - y0);
  const int toEdge = std::abs(edge - y0);
  for (int k = 0; k < 3; ++k) {
    derived[2 * k] = Pt(x0, y0);
    if (h == 0) {
      derived[2 * k + 1] = Pt(r.right, y0);
      continue;
    }
    // The rays pass at one third, two thirds and the full height at the second anchor's time; a
    // height of 30 gives 10, 20 and 30.
    const float o = k == 2 ? static_cast<float>(h) : static_cast<float>(h) * (k + 1) / 3.0f;
    LinePoint p = Pt(Trunc(x0 + static_cast<double>(dx) / o * toEdge), edge);
    if (p.x > r.right && dx != 0) p = Pt(r.right, Trunc(y0 + sign * (static_cast<double>(o) / dx * (r.right - x0))));
    derived[2 * k + 1] = p;
  }
}

// Fits a least-squares line to the closes in slots s0 + 1 to s1 and lays parallels through the
// highest high and the lowest low. The channel form adds only the extensions in derived[6] to
// derived[8].
void TLine::LayoutRegression(bool channel) {
  const CLineContext& c = context;
  if (c.barTimeCount <= 0) return;
  const RECT& r = c.plot;
  const double pitch = c.barWidth + c.gap;
  if (pitch <= 0) return;
  const int s0 = Trunc((anchors[0].x - r.left) / pitch + c.firstVisible);
  int s1 = Trunc((anchors[1].x - r.left) / pitch + c.firstVisible);
  if (!(s0 < s1)) return;
  s1 = std::min({s1, c.firstVisible + c.visibleCount - 1, c.barTimeCount - 1});
  // Tested again because the limit on s1 can empty the span. An s0 of -1 is allowed since the sums
  // begin one slot later, at 0.
  if (!(s0 < s1) || s0 < -1) return;
  const double range = c.scaleHigh - c.scaleLow;
  const double scale = range != 0 ? (r.bottom - r.top) / range : 0;
  const double divisor = c.priceDivisor > 0 ? c.priceDivisor : 1;
  // Heights are pixels above r.bottom and grow upwards, which is why the finished lines are
  // subtracted from r.bottom.
  auto height = [&](std::uint32_t raw) { return (raw / divisor - c.scaleLow) * scale; };
  double st = 0, st2 = 0, sv = 0;
  long long stv = 0;
  double hv = 0, lv = 0;
  int ih = -1, il = -1;
  for (int i = s0 + 1; i <= s1; ++i) {
    const double t = i - s0;
    st += t;
    st2 += t * t;
    if (i < 0) continue;
    const int bar = FindBarByTime(c.bars, c.barCount, c.barTimes[i]);
    if (bar < 0) continue;  // a slot without its bar adds no height
    const KLineBar& b = c.bars[bar];
    const double v = height(b.close);
    sv += Trunc(v);
    stv = static_cast<long long>(stv + t * v);
    const double hi = height(b.high), lo = height(b.low);
    if (ih < 0 || hi > hv) {
      hv = hi;
      ih = i;
    }
    if (il < 0 || lo < lv) {
      lv = lo;
      il = i;
    }
  }
  const double n = s1 - s0;
  const double denominator = n * st2 - st * st;
  // A span of one slot has denominator 1 * 1 - 1 * 1 = 0, so it gets no line; neither does a span
  // in which no bar was found.
  if (denominator == 0 || ih < 0) return;
  // Heights 2, 4 and 6 give st = 6, st2 = 14, sv = 12 and stv = 28, so m = (84 - 72) / 6 = 2 and
  // b0 = 0.
  const double m = (n * stv - st * sv) / denominator;
  const double b0 = (sv - st * m) / n;
  const double cu = hv - (ih - s0) * m;
  const double cl = lv - (il - s0) * m;
  const int xs0 = SlotX(c, s0), xs1 = SlotX(c, s1);
  auto line = [&](double intercept, LinePoint* a, LinePoint* b) {
    *a = Pt(xs0, r.bottom - Trunc(intercept));
    *b = Pt(xs1, r.bottom - Trunc(n * m + intercept));
    LimitRows(*a, *b, r);
  };
  line(b0, &derived[4], &derived[5]);
  line(cu, &derived[0], &derived[1]);
  line(cl, &derived[2], &derived[3]);
  // The anchors' rows snap to the fitted line, while their x positions stay.
  anchors[0].y = derived[4].y;
  anchors[1].y = derived[5].y;
  if (!channel) return;
  auto extend = [&](const LinePoint& a, const LinePoint& b, LinePoint* out) {
    LinePoint e = b;
    AlongToX(e, a, r.right);
    if (e.y < r.top) {
      AlongToY(e, a, r.top);
    } else if (e.y > r.bottom) {
      AlongToY(e, a, r.bottom);
    }
    *out = e;
  };
  extend(derived[0], derived[1], &derived[6]);
  extend(derived[4], derived[5], &derived[7]);
  extend(derived[2], derived[3], &derived[8]);
}
