// Shape geometry the drawn objects' painting and hit tests share.
#include "kline/DrawLineShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace drawline {

namespace {

// Vertex offsets are pixels from the anchor with y growing downward, so the up arrow's tip at (0,
// -9) lies above it. After the seven vertices come left, right, top, bottom and the colour key, in
// the order of the ArrowShape fields.
constexpr ArrowShape kArrows[] = {
    {kLineUpArrow, {{0, -9}, {-4, -5}, {-2, -5}, {-2, 3}, {2, 3}, {2, -5}, {4, -5}}, -4, 4, -9, 3, 3},
    {kLineDownArrow, {{0, 9}, {-4, 5}, {-2, 5}, {-2, -3}, {2, -3}, {2, 5}, {4, 5}}, -4, 4, -3, 9, 2},
    {kLineArrowDownRight, {{4, 4}, {4, -3}, {2, -1}, {-5, -8}, {-8, -5}, {-1, 2}, {-3, 4}}, -6, 4, -6, 4, 2},
    {kLineArrowDownLeft, {{-4, 4}, {-4, -3}, {-2, -1}, {5, -8}, {8, -5}, {1, 2}, {3, 4}}, -4, 6, -6, 4, 2},
    {kLineArrowUpRight, {{4, -4}, {4, 3}, {2, 1}, {-5, 8}, {-8, 5}, {-1, -2}, {-3, -4}}, -6, 4, -4, 6, 3},
    {kLineArrowUpLeft, {{-4, -4}, {-4, 3}, {-2, 1}, {5, 8}, {8, 5}, {1, -2}, {3, -4}}, -4, 6, -4, 6, 3},
};

// Half-width of an ellipse i pixels in from one end of the axis with radius r, where other is the
// radius across it. With r = 10, i = 2 and other = 5 the root is taken of (100 - 64) * 25 / 100 =
// 9, giving 3. It is 0 at i = 0 and i = 2r; callers rule out r = 0 before dividing by it.
int HalfChord(int r, int i, int other) {
  const double v = (static_cast<double>(r) * r - static_cast<double>(r - i) * (r - i)) * other * other /
                   (static_cast<double>(r) * r);
  return Trunc(std::sqrt(std::max(v, 0.0)));
}
}  // namespace

const ArrowShape* ArrowOf(int kind) {
  for (const ArrowShape& a : kArrows)
    if (a.kind == kind) return &a;
  return nullptr;
}

LinePoint Pt(int x, int y) {
  LinePoint p;
  p.x = x;
  p.y = y;
  return p;
}

std::vector<int> FibonacciOffsets(int limit) {
  std::vector<int> out{0};
  // Seeding with 1 and 2 keeps the second 1 of the series out. A limit of 6 gives 0, 1, 2, 3, 5,
  // and a limit below 1 still gives 0.
  int a = 1, b = 2;
  if (limit >= 1) out.push_back(1);
  while (b <= limit) {
    out.push_back(b);
    const int c = a + b;
    a = b;
    b = c;
  }
  return out;
}

// The run d is a quarter wave: with d = 10 and s = 40, k = 5 gives 40 * sin(45 degrees), truncated
// to 28, and k = 20 is back at 0. A negative s mirrors the curve upward on screen.
int SineOffset(int k, int d, int s) { return Trunc(s * std::sin(k * 3.14159 / (2.0 * d))); }

int SineY(const TLine& l, int x) {
  return l.anchors[0].y +
         SineOffset(x - l.anchors[0].x, l.anchors[1].x - l.anchors[0].x, l.anchors[1].y - l.anchors[0].y);
}

// Anchor 0 is one end of the half ellipse and anchor 1 the middle of its curve. Anchors (10, 10)
// and (30, 25) give variant 1 with centre (30, 10) and radii 20 and 15. Equal columns count as not
// right and equal rows as not below.
ArcShape ArcOf(const TLine& l) {
  const LinePoint& a = l.anchors[0];
  const LinePoint& b = l.anchors[1];
  ArcShape s;
  s.rx = std::abs(b.x - a.x);
  s.ry = std::abs(b.y - a.y);
  const bool right = b.x > a.x, below = b.y > a.y;
  if (right && below) {
    s = {1, b.x, a.y, s.rx, s.ry};
  } else if (right) {
    s = {2, a.x, b.y, s.rx, s.ry};
  } else if (below) {
    s = {3, a.x, b.y, s.rx, s.ry};
  } else {
    s = {4, b.x, a.y, s.rx, s.ry};
  }
  return s;
}

std::vector<LinePoint> ArcPoints(const TLine& l) {
  const RECT& r = l.context.plot;
  const LinePoint& a = l.anchors[0];
  const ArcShape s = ArcOf(l);
  std::vector<LinePoint> pts{Pt(a.x, a.y)};
  switch (s.variant) {
    case 1:
      // A zero radius along the stepped axis leaves just the anchor and keeps HalfChord from
      // dividing by zero.
      if (s.rx == 0) break;
      for (int i = 1; i <= 2 * s.rx; ++i) {
        const int x = a.x + i;
        if (x > r.right) break;
        pts.push_back(Pt(x, a.y + HalfChord(s.rx, i, s.ry)));
      }
      break;
    case 2:
    case 3:
      if (s.ry == 0) break;
      for (int i = 1; i <= 2 * s.ry; ++i) {
        const int y = s.variant == 2 ? a.y - i : a.y + i;
        if (s.variant == 2 ? y < r.top : y > r.bottom) break;
        const int dx = HalfChord(s.ry, i, s.rx);
        pts.push_back(Pt(s.variant == 2 ? a.x + dx : a.x - dx, y));
      }
      break;
    default: {
      if (s.rx == 0) break;
      // The upper half is traced left to right and reaches anchor 0 last, so the point stored up
      // front must go. If the plot's left edge lies beyond the anchor, the result is empty.
      pts.clear();
      int i = 0;
      if (s.cx - s.rx < r.left) i = r.left - (s.cx - s.rx);
      for (; i <= 2 * s.rx; ++i) {
        const int x = s.cx - s.rx + i;
        if (x > a.x) break;
        pts.push_back(Pt(x, a.y - HalfChord(s.rx, i, s.ry)));
      }
      break;
    }
  }
  return pts;
}

std::vector<CycleLine> CycleLines(const TLine& l, bool fibonacci) {
  const CLineContext& c = l.context;
  const RECT& r = c.plot;
  std::vector<CycleLine> lines;
  const int s0 = SlotAtX(c, l.anchors[0].x);
  if (s0 < 0 || s0 >= c.visibleCount) return lines;
  auto add = [&](int offset) {
    const int x = SlotX(c, c.firstVisible + s0 + offset);
    if (x < r.left || x >= r.right) return false;
    lines.push_back({x, offset});
    return true;
  };
  if (fibonacci) {
    for (int offset : FibonacciOffsets(c.visibleCount))
      if (!add(offset)) break;
    return lines;
  }
  const int s1 = SlotAtX(c, l.anchors[1].x);
  if (s1 < 0 || s1 >= c.visibleCount) return lines;
  const int p = s1 - s0;
  // A zero period would add the same column forever in the loop below. Otherwise slots 5 and 8
  // give 5, 8, 11 and so on, and a negative period runs leftward until add leaves the plot.
  if (p == 0) {
    add(0);
    return lines;
  }
  for (int n = 0; add(n * p); ++n) {
  }
  return lines;
}

}  // namespace drawline
