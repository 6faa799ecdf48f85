// What each kind of drawn object answers to a hit test at a pixel: its box
// (texts, arrows), its traced curve (sine, arc), its cycle lines, its body.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/ChartUtilities.h"
#include "kline/DrawLine.h"
#include "kline/DrawLineShapes.h"

using drawline::ArcOf;
using drawline::ArcShape;
using drawline::ArrowOf;
using drawline::ArrowShape;
using drawline::CycleLine;
using drawline::CycleLines;
using drawline::Pt;
using drawline::SineY;
using drawline::Trunc;

namespace {

// Reads just x and y of both ends, so anchors, derived points and bare Pt values can be mixed
// freely.
bool Near(int px, int py, const LinePoint& a, const LinePoint& b) {
  return IsPointNearSegment(POINT{px, py}, POINT{a.x, a.y}, POINT{b.x, b.y});
}

}  // namespace

// The text box relies on textExtent, so MeasureText must have run since the text or font last
// changed. Right and bottom are exclusive: a text at x 100 with a width of 40 answers columns 100
// to 139.
bool TLine::HitBox(int px, int py) const {
  const LinePoint& a = anchors[0];
  int l, rgt, t, b;
  if (kind == kLineText) {
    l = a.x;
    t = a.y;
    rgt = a.x + textExtent.cx;
    b = a.y + textExtent.cy;
  } else {
    const ArrowShape* shape = ArrowOf(kind);
    if (shape == nullptr) return false;
    l = a.x + shape->left;
    rgt = a.x + shape->right;
    t = a.y + shape->top;
    b = a.y + shape->bottom;
  }
  return px >= l && px < rgt && py >= t && py < b;
}

bool TLine::HitSine(int px, int py) const {
  const LinePoint& a = anchors[0];
  const int s = anchors[1].y - a.y;
  // The second anchor's row sets the height of the swing, so rows farther than that from the first
  // anchor are rejected before any sine is worked out.
  if (std::abs(py - a.y) > std::abs(s)) return false;
  // Equal anchor columns leave no span to scale the sine by; the object is then an upright line
  // reaching |s| rows both ways.
  if (a.x == anchors[1].x) return Near(px, py, Pt(a.x, a.y + std::abs(s)), Pt(a.x, a.y - std::abs(s)));
  auto q = [this](int x) { return Pt(x, SineY(*this, x)); };
  // The chords to the neighbouring columns count as well, because on a steep flank the curve's row
  // at px alone can be many rows from the pointer.
  return Near(px, py, q(px + 1), q(px - 1)) || IsNearPoint(POINT{px, py}, POINT{px, q(px).y}) ||
         Near(px, py, q(px), q(px + 1)) || Near(px, py, q(px), q(px - 1));
}

bool TLine::HitArc(int px, int py) const {
  const ArcShape s = ArcOf(*this);
  // Halves 2 and 3 are traced along the rows and the others along the columns; with a zero radius
  // on that axis there is no curve to hit.
  if ((s.variant == 2 || s.variant == 3) ? s.ry == 0 : s.rx == 0) return false;
  if (std::abs(px - s.cx) > s.rx || std::abs(py - s.cy) > s.ry) return false;
  // The ellipse's offset from the centre across one axis at a coordinate along the other.
  auto across = [](int radius, int other, int along) {
    // The other radius may still be zero here, for instance ry of a flat lower half, and would
    // divide by zero below.
    if (radius == 0) return 0;
    // With radius 50, other 30 and along 40 this is (1 - 0.64) * 900 = 324, an offset of about 18.
    const double v =
        (1.0 - static_cast<double>(along) * along / (static_cast<double>(radius) * radius)) * other * other;
    return Trunc(std::sqrt(std::max(v, 0.0)));
  };
  if (s.variant == 1 || s.variant == 4) {
    const int dy = across(s.rx, s.ry, px - s.cx);
    const int y = s.variant == 1 ? s.cy + dy : s.cy - dy;
    if (std::abs(y - py) <= 3) return true;
    // Near the ends of the half the curve is so steep that a row error of many pixels is a column
    // error of few, so the test is repeated with the axes exchanged.
    const int dx = across(s.ry, s.rx, py - s.cy);
    return std::abs(s.cx - dx - px) <= 3 || std::abs(s.cx + dx - px) <= 3;
  }
  const int dx = across(s.ry, s.rx, py - s.cy);
  const int x = s.variant == 2 ? s.cx + dx : s.cx - dx;
  if (std::abs(x - px) <= 3) return true;
  const int dy = across(s.rx, s.ry, px - s.cx);
  return std::abs(s.cy - dy - py) <= 3 || std::abs(s.cy + dy - py) <= 3;
}

bool TLine::HitCycles(int px, int py, bool fibonacci) const {
  const RECT& r = context.plot;
  for (const CycleLine& line : CycleLines(*this, fibonacci))
    if (Near(px, py, Pt(line.x, r.top), Pt(line.x, r.bottom))) return true;
  return false;
}

// The straight kinds are tested on the derived points, so Layout must have run for the present
// anchors; sine, arc, cycles, horizontal, vertical and rays work from the anchors.
bool TLine::HitBody(int px, int py) const {
  const RECT& r = context.plot;
  const LinePoint* d = derived;
  switch (kind) {
    case kLineExtended:
    case kLineSegment:
      return Near(px, py, d[0], d[1]);
    case kLineParallel:
      return Near(px, py, d[4], d[5]) || Near(px, py, d[0], d[1]) || Near(px, py, d[2], d[3]);
    case kLineRectangle:
      return Near(px, py, d[0], d[1]) || Near(px, py, d[1], d[2]) || Near(px, py, d[2], d[3]) ||
             Near(px, py, d[0], d[3]);
    case kLineGolden:
    case kLinePercent:
    case kLineComplexPercent: {
      // Must match the number of levels the kind's layout fills; level k occupies slots 2k and 2k
      // + 1.
      const int levels = kind == kLineGolden ? 7 : kind == kLinePercent ? 5 : 11;
      for (int k = 0; k < levels; ++k)
        if (Near(px, py, d[2 * k], d[2 * k + 1])) return true;
      return false;
    }
    case kLineGannFan:
    case kLineSpeedResistance: {
      const int points = kind == kLineGannFan ? 18 : 6;
      // Odd slots hold the ray ends; even ones repeat the apex and add just a point there.
      for (int i = 1; i < points; ++i)
        if (Near(px, py, d[0], d[i])) return true;
      return false;
    }
    case kLineRegressionZone:
      return Near(px, py, d[4], d[5]) || Near(px, py, d[0], d[1]) || Near(px, py, d[2], d[3]);
    case kLineRegressionChannel:
      // Runs from the start of a line to its extended end, so the dotted continuation can be
      // grabbed too.
      return Near(px, py, d[4], d[7]) || Near(px, py, d[0], d[6]) || Near(px, py, d[2], d[8]);
    case kLineSine:
      return HitSine(px, py);
    case kLineArc:
      return HitArc(px, py);
    case kLineFibonacciCycle:
      return HitCycles(px, py, true);
    case kLineCycle:
      return HitCycles(px, py, false);
    case kLineHorizontal:
      return std::abs(py - anchors[0].y) <= 2 && px >= r.left && px <= r.right;
    case kLineVertical:
      return std::abs(px - anchors[0].x) <= 2 && py >= r.top && py <= r.bottom;
    case kLineRayUp45:
      // Equal steps of 10000 keep the ray at 45 degrees while putting its end far beyond usual
      // plot sizes.
      return Near(px, py, anchors[0], Pt(anchors[0].x + 10000, anchors[0].y - 10000));
    case kLineRayDown45:
      return Near(px, py, anchors[0], Pt(anchors[0].x + 10000, anchors[0].y + 10000));
    default:
      return false;
  }
}
