// What each kind of drawn object lays out, paints and answers to hit tests.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/ChartUtilities.h"
#include "core/FindBarByTime.h"
#include "kline/DrawLine.h"
#include "market/UtilSettings.h"
#include "platform/painting/GdiExtended.h"

namespace {

// Pitch-and-family argument for CreateFontA: a sans-serif face is preferred if the named one is
// not installed.
constexpr DWORD kSwissFamily = 0x20;
// Ratios 0 and 1 come first because they are the anchors themselves: LayoutGoldenLines reads the
// second anchor's row back from level 1, and PaintKind draws levels 0 and 1 solid. The order is
// shared with kGoldenLabels.
constexpr float kGoldenRatios[7] = {0.0f, 1.0f, 0.382f, 0.5f, 0.618f, 1.618f, 2.618f};
// Null stands at the solid levels, which PaintLevels leaves without a label.
const char* const kGoldenLabels[7] = {nullptr, nullptr, "38.2% ", "50%   ", "61.8% ", "161.8%", "261.8%"};
const char* const kPercentLabels[5] = {nullptr, "25%", "50%", "75%", nullptr};
// Entries 0 to 8 are eighths of the span and 9 and 10 are thirds, the order in which
// LayoutComplexPercentLines fills the levels.
const char* const kComplexLabels[11] = {nullptr, "12.5%", "25%  ", "37.5%", "50%  ", "62.5%",
                                        "75%  ", "87.5%", nullptr, "33.3%", "66.7%"};

// Outline of an arrow around its anchor and the box it must keep inside the plot.
struct ArrowShape {
  int kind;
  // Offsets from the anchor with the tip first; PaintArrow repeats the first vertex to close the
  // outline.
  POINT vertices[7];
  int left, right, top, bottom;  // box offsets
  // One-based index into the colours of Settings(); PaintArrow subtracts 1.
  int colourKey;
};
constexpr ArrowShape kArrows[] = {
    {kLineUpArrow, {{0, -9}, {-4, -5}, {-2, -5}, {-2, 3}, {2, 3}, {2, -5}, {4, -5}}, -4, 4, -9, 3, 3},
    {kLineDownArrow, {{0, 9}, {-4, 5}, {-2, 5}, {-2, -3}, {2, -3}, {2, 5}, {4, 5}}, -4, 4, -3, 9, 2},
    {kLineArrowDownRight, {{4, 4}, {4, -3}, {2, -1}, {-5, -8}, {-8, -5}, {-1, 2}, {-3, 4}}, -6, 4, -6, 4, 2},
    {kLineArrowDownLeft, {{-4, 4}, {-4, -3}, {-2, -1}, {5, -8}, {8, -5}, {1, 2}, {3, 4}}, -4, 6, -6, 4, 2},
    {kLineArrowUpRight, {{4, -4}, {4, 3}, {2, 1}, {-5, 8}, {-8, 5}, {-1, -2}, {-3, -4}}, -6, 4, -4, 6, 3},
    {kLineArrowUpLeft, {{-4, -4}, {-4, 3}, {-2, 1}, {5, 8}, {8, 5}, {1, -2}, {3, -4}}, -4, 6, -4, 6, 3},
};

// Null for a kind that is not an arrow, which both PaintArrow and HitBox check before using the
// shape.
const ArrowShape* ArrowOf(int kind) {
  for (const ArrowShape& a : kArrows)
    if (a.kind == kind) return &a;
  return nullptr;
}

// Toward zero, saturated: a far anchor at a small zoom puts a line's edge
// crossing billions of pixels away, which must stay on its side of the plot.
int Trunc(double v) {
  // About 16.7 million: far outside any plot, yet small enough that adding ordinary pixel offsets
  // to the result cannot overflow an int.
  constexpr double kFar = 1 << 24;
  // std::clamp would pass a NaN through, and converting that to int is undefined.
  if (std::isnan(v)) return 0;
  return static_cast<int>(std::clamp(v, -kFar, kFar));
}

// Time, price and state stay at their defaults, so assigning a Pt to a derived point also wipes
// the price it carried.
LinePoint Pt(int x, int y) {
  LinePoint p;
  p.x = x;
  p.y = y;
  return p;
}

// Compares pixels only; the tolerance is the one built into IsPointNearSegment.
bool Near(int px, int py, const LinePoint& a, const LinePoint& b) {
  return IsPointNearSegment(POINT{px, py}, POINT{a.x, a.y}, POINT{b.x, b.y});
}

// The line through a and b from the plot's left edge to its right edge, each
// end pulled onto the top or bottom edge when it would lie beyond it.
void ExtendedLine(const RECT& r, LinePoint a, LinePoint b, LinePoint* d0, LinePoint* d1) {
  // Equal rows and equal columns are settled first because the general case divides by both
  // differences. Two coincident anchors end up here and give a horizontal line. The row is not
  // checked against the plot.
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
  // Takes the row at a side edge and, if that is above or below the plot, the column where the
  // line meets the top or bottom instead. With a (20,10), b (40,30) and a plot of 100 by 50 from
  // the origin, the right edge gives row 90, so the end becomes (60,50). For a sloped line that
  // misses the plot both ends come out as the same point beside it.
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
  // The row has to be worked out before x is overwritten, since the slope is taken from the old
  // end. An end straight above or below the other has no slope and keeps its row.
  if (end.x != other.x)
    end.y = Trunc(other.y + static_cast<double>(end.y - other.y) * (x - other.x) / (end.x - other.x));
  end.x = x;
}
// The same step with the axes exchanged: the column is found from the old row first, and an end
// level with the other keeps its column.
void AlongToY(LinePoint& end, const LinePoint& other, int y) {
  if (end.y != other.y)
    end.x = Trunc(other.x + static_cast<double>(end.x - other.x) * (y - other.y) / (end.y - other.y));
  end.y = y;
}

// Regression lines stay between the top and the row above the bottom.
void LimitRows(LinePoint& a, LinePoint& b, const RECT& r) {
  // b is handled after a and measured against a's already moved position, which still lies on the
  // same line apart from truncation.
  for (LinePoint* end : {&a, &b}) {
    LinePoint& other = end == &a ? b : a;
    if (end->y < r.top) {
      AlongToY(*end, other, r.top);
    } else if (end->y >= r.bottom) {
      AlongToY(*end, other, r.bottom - 1);
    }
  }
}

// A pen of the chosen style in the line's XOR colour for one scope.
class ScopedPen {
 public:
  // The members are initialised in the order they are declared, so dc_ and pen_ must stay ahead of
  // old_, whose initialiser selects the pen.
  ScopedPen(HDC dc, int style, COLORREF colour)
      : dc_(dc), pen_(CreatePen(style, 1, colour)), old_(SelectObject(dc, pen_)) {}
  ~ScopedPen() {
    // The former pen goes back first: GDI does not delete an object properly while it is selected
    // into a device context.
    SelectObject(dc_, old_);
    DeleteObject(pen_);
  }
  // A copy would restore and delete the same pen twice.
  ScopedPen(const ScopedPen&) = delete;
  ScopedPen& operator=(const ScopedPen&) = delete;

 private:
  HDC dc_;
  HPEN pen_;
  HGDIOBJ old_;
};

class ScopedLabelFont {
 public:
  ScopedLabelFont(HDC dc, COLORREF colour) : dc_(dc) {
    // PaintLevels remembers text widths measured in this font without keying them on it, so a font
    // that varies between drawings would need to join that check.
    font_ = CreateFontA(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, kSwissFamily, "Tahoma");
    old_ = SelectObject(dc, font_);
    oldMode_ = SetBkMode(dc, TRANSPARENT);
    oldColour_ = SetTextColor(dc, colour);
  }
  // Puts back colour, background mode and font so that the caller's device context is unchanged,
  // then deletes the font once it is no longer selected.
  ~ScopedLabelFont() {
    SetTextColor(dc_, oldColour_);
    SetBkMode(dc_, oldMode_);
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }
  ScopedLabelFont(const ScopedLabelFont&) = delete;
  ScopedLabelFont& operator=(const ScopedLabelFont&) = delete;

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
  int oldMode_;
  COLORREF oldColour_;
};

void Text(HDC dc, int x, int y, const char* s) { TextOutA(dc, x, y, s, static_cast<int>(std::strlen(s))); }

// Measures in whatever font the device context holds, so the label font must be selected before
// the call.
int TextWidth(HDC dc, const char* s) {
  SIZE size{};
  GetTextExtentPoint32A(dc, s, static_cast<int>(std::strlen(s)), &size);
  return size.cx;
}

// The Fibonacci offsets 0, 1, 2, 3, 5, 8, ... (1 once) up to a limit.
std::vector<int> FibonacciOffsets(int limit) {
  std::vector<int> out{0};
  // Starting from the pair 1, 2 leaves out the second 1 of the series. A limit of 10 gives 0, 1,
  // 2, 3, 5, 8 and a limit of 0 gives just 0.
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

// A traced curve in one XOR pen: runs of steps whose ends both lie within
// the rows [top, bottom] are drawn as polylines, other steps are left out.
template <class Point>
void XorTrace(const TLine& line, const std::vector<Point>& pts, HDC dc) {
  const RECT& r = line.context.plot;
  ScopedPen pen(dc, PS_SOLID, line.PenColour(true));
  // In XOR mode a second identical trace removes the first, so the pixels must follow from nothing
  // but the points, the plot and the colour.
  const int oldRop = SetROP2(dc, R2_XORPEN);
  std::vector<POINT> run;
  auto flush = [&] {
    // A run of one point has no segment to draw. Clearing the vector keeps its memory for the next
    // run.
    if (run.size() >= 2) Polyline(dc, run.data(), static_cast<int>(run.size()));
    run.clear();
  };
  auto inRows = [&r](const Point& p) { return p.y >= r.top && p.y <= r.bottom; };
  for (std::size_t i = 1; i < pts.size(); ++i) {
    // A step that crosses the top or bottom is dropped, not cut, so a steep curve may stop short
    // of the edge by up to one step.
    if (!inRows(pts[i - 1]) || !inRows(pts[i])) {
      flush();
      continue;
    }
    // After a gap the run has to begin with the step's first point, or the first visible step
    // would be lost.
    if (run.empty()) run.push_back(POINT{pts[i - 1].x, pts[i - 1].y});
    const POINT p{pts[i].x, pts[i].y};
    // Unit steps on in one direction (flat, upright or 45 degrees) make one
    // segment of exactly those pixels: the walk has fewer, longer segments.
    const std::size_t n = run.size();
    // The points (0,0), (1,1), (2,2), (3,3) shrink to the single segment (0,0) to (3,3); a next
    // point (4,3) changes direction and starts a new one.
    if (n >= 2) {
      const int dx = p.x - run[n - 1].x, dy = p.y - run[n - 1].y;
      const int lx = run[n - 1].x - run[n - 2].x, ly = run[n - 1].y - run[n - 2].y;
      const auto sign = [](int v) { return (v > 0) - (v < 0); };
      // The last condition checks that the earlier segment really is flat, upright or at 45
      // degrees. A step of (1,5) has the same signs as (1,1), and lengthening it would shift
      // pixels already decided.
      if (std::abs(dx) <= 1 && std::abs(dy) <= 1 && dx == sign(lx) && dy == sign(ly) &&
          (lx == 0 || ly == 0 || std::abs(lx) == std::abs(ly))) {
        run[n - 1] = p;  // the last segment is such a run: it goes on to p
        continue;
      }
    }
    run.push_back(p);
  }
  // Draws the run still open when the points end inside the rows.
  flush();
  SetROP2(dc, oldRop);
}

}  // namespace

// ---------------------------------------------------------------- layout

bool TLine::Layout(bool clipSegment) {
  switch (kind) {
    case kLineExtended:
      LayoutExtendedLine();
      break;
    case kLineSegment:
      derived[0] = anchors[0];
      derived[1] = anchors[1];
      // The one place a false result comes from. The derived points may already be partly changed
      // by then, so they should not be drawn.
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

// Cuts each end first to the side edges and then to the top or bottom. With a left edge of 0, the
// segment (-20,10) to (20,50) has its first end moved to (0,30).
bool TLine::ClipSegmentEnds() {
  const RECT& r = context.plot;
  for (int i = 0; i < 2; ++i) {
    LinePoint& end = derived[i];
    // A copy, and for the second end it is the first end as already clipped.
    const LinePoint other = derived[1 - i];
    if (end.x < r.left || end.x > r.right) {
      if (end.x == other.x) return false;  // vertical, beside the plot
      AlongToX(end, other, end.x < r.left ? r.left : r.right);
    }
    // Tested after the columns because moving an end to a side edge gives it a new row, which may
    // itself lie outside.
    if (end.y < r.top || end.y > r.bottom) {
      if (end.y == other.y) return false;  // horizontal, above or below the plot
      AlongToY(end, other, end.y < r.top ? r.top : r.bottom);
    }
  }
  return true;
}

// The middle line passes through both anchors; the outer two are the same line shifted by the
// anchors' row difference. For a (10,40) and b (50,20) dy is -20: one passes (10,60) and (50,40),
// the other (10,20) and (50,0). So they meet b's column at a's row and a's column at b's row.
void TLine::LayoutParallelLines() {
  const RECT& r = context.plot;
  const LinePoint& a = anchors[0];
  const LinePoint& b = anchors[1];
  const int dy = b.y - a.y;
  // The middle line goes to slots 4 and 5, where painting and hit tests expect it.
  ExtendedLine(r, a, b, &derived[4], &derived[5]);
  // Shifting by rows moves neither a flat pair, where dy is 0, nor an upright one, so the three
  // lines coincide. They are then painted three times over, and the odd number of XOR passes
  // leaves the line visible.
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
  const RECT& r = c.plot;
  // The price is read back from the row, so it labels the pixel row actually drawn. On a scale of
  // 10 to 20 over rows 0 to 100, row 25 gives 17.5. A plot without height would divide by zero and
  // gets 0.
  const float price =
      r.bottom != r.top
          ? static_cast<float>(c.scaleHigh - (y - r.top) * (c.scaleHigh - c.scaleLow) / (r.bottom - r.top))
          : 0.0f;
  d[2 * k] = Pt(r.left, y);
  d[2 * k + 1] = Pt(r.right, y);
  // Must follow the two Pt assignments, which reset the price to 0.
  d[2 * k].price = d[2 * k + 1].price = price;
}
}  // namespace

void TLine::LayoutGoldenLines() {
  const int y0 = anchors[0].y, y1 = anchors[1].y;
  for (int k = 0; k < 7; ++k) {
    // Rows 100 and 200 put the 38.2% level at row 138 and the 161.8% level at row 261; the ratios
    // above 1 lie beyond the second anchor.
    const float y = static_cast<float>(y0 + (y1 - y0) * kGoldenRatios[k]);
    Level(context, derived, k, Trunc(y));
  }
  // Levels 0 and 1 are the anchors' own rows, so ordinary rows come back unchanged and just
  // absurdly distant ones are brought within Trunc's bounds.
  anchors[0].y = derived[0].y;
  anchors[1].y = derived[2].y;
}

void TLine::LayoutPercentLines() {
  const int y0 = anchors[0].y, y1 = anchors[1].y;
  // Multiplying before dividing keeps the last level exactly on the second anchor: a span of 10
  // gives 0, 2, 5, 7, 10. Dividing first would end at 8, and the assignment below would then move
  // the anchor at each layout.
  for (int k = 0; k <= 4; ++k) Level(context, derived, k, y0 + (y1 - y0) * k / 4);
  anchors[0].y = derived[0].y;
  anchors[1].y = derived[8].y;
}

void TLine::LayoutComplexPercentLines() {
  const int y0 = anchors[0].y, y1 = anchors[1].y;
  for (int k = 0; k <= 8; ++k) Level(context, derived, k, y0 + (y1 - y0) * k / 8);
  // Levels 9 and 10 are one and two thirds of the span: 30 and 60 rows for a span of 90.
  for (int k = 9; k <= 10; ++k) Level(context, derived, k, y0 + (k - 8) * (y1 - y0) / 3);
  anchors[0].y = derived[0].y;
  // Slot 16 is the start of level 8, the full span; the thirds behind it do not touch the anchors.
  anchors[1].y = derived[16].y;
}

void TLine::LayoutRectangle() {
  const LinePoint& a = anchors[0];
  const LinePoint& b = anchors[1];
  // The corners go round the outline, first anchor at 0 and second at 2, so neighbouring slots
  // form the sides. Left and right are not sorted.
  derived[0] = Pt(a.x, a.y);
  derived[1] = Pt(b.x, a.y);
  derived[2] = Pt(b.x, b.y);
  derived[3] = Pt(a.x, b.y);
}

void TLine::LayoutGannFan() {
  const RECT& r = context.plot;
  const int x0 = anchors[0].x, y0 = anchors[0].y, x1 = anchors[1].x, y1 = anchors[1].y;
  // A fan opens to the right only. The derived points keep their former values here, and PaintKind
  // skips the drawing under the same condition.
  if (x1 < x0) return;
  const int e = (x1 - x0) / 5, f = (y1 - y0) / 5;
  // Even slots repeat the apex, so ray k is the pair 2k, 2k + 1 just like a level.
  for (int k = 0; k < 9; ++k) derived[2 * k] = Pt(x0, y0);
  // Rows grow downwards, so a smaller row at the second anchor is a rising fan, which runs to the
  // top edge.
  const bool rises = y1 < y0;
  const int edge = rises ? r.top : r.bottom;
  const int sign = rises ? -1 : 1;
  const int rise = std::abs(y1 - y0);
  const int toEdge = std::abs(edge - y0);
  // Without a price span every ray is flat; this also keeps the zero rise out of the divisions
  // below.
  if (!rises && y0 == y1) {
    for (int k = 0; k < 9; ++k) derived[2 * k + 1] = Pt(r.right, y0);
    return;
  }
  // Five rays through fifths of the time span at the second anchor's price.
  for (int k = 0; k < 5; ++k) {
    // The fifth ray takes the whole span instead of five integer fifths so that it passes through
    // the second anchor: a span of 103 has fifths of 20, which add up to just 100.
    const int o = k == 4 ? x1 - x0 : e * (k + 1);
    // Follows the ray to the top or bottom first. From (10,100) to (60,50) with the top at 0, the
    // first ray has o = 10 and lands at column 10 + 10 / 50 * 100 = 30.
    LinePoint p = Pt(Trunc(x0 + static_cast<double>(o) / rise * toEdge), edge);
    // A ray that would leave through the right side ends there instead. A span under 5 columns
    // makes o zero for the first four rays; they are upright, and the check avoids dividing by o.
    if (p.x > r.right && o != 0) p = Pt(r.right, Trunc(y0 + sign * (static_cast<double>(rise) / o * (r.right - x0))));
    derived[2 * k + 1] = p;
  }
  // Four rays through fifths of the price span at the second anchor's time.
  for (int k = 0; k < 4; ++k) {
    const int o = std::abs(f) * (k + 1);
    LinePoint p;
    // With both anchors in one column these rays are upright, and the slope below would divide by
    // zero.
    if (x0 == x1) {
      p = Pt(x0, edge);
    } else {
      // These rays are flatter, so the right edge is tried first and the top or bottom is used if
      // the row there falls outside.
      p = Pt(r.right, Trunc(y0 + sign * (static_cast<double>(o) / (x1 - x0) * (r.right - x0))));
      if ((rises && p.y < r.top) || (!rises && p.y > r.bottom))
        p = Pt(Trunc(x0 + static_cast<double>(x1 - x0) / o * toEdge), edge);
    }
    // Slots 11, 13, 15 and 17, behind the five rays above.
    derived[10 + 2 * k + 1] = p;
  }
}

// Three rays from the first anchor that pass the second anchor's column at one third, two thirds
// and the whole of the price span.
void TLine::LayoutSpeedResistance() {
  const RECT& r = context.plot;
  const int x0 = anchors[0].x, y0 = anchors[0].y, x1 = anchors[1].x, y1 = anchors[1].y;
  // As in the Gann fan, nothing is laid out to the left, and painting tests the same condition.
  if (x1 < x0) return;
  const int dx = x1 - x0;
  const bool rises = y1 < y0;
  const int edge = rises ? r.top : r.bottom;
  const int sign = rises ? -1 : 1;
  const int h = std::abs(y1 - y0);
  const int toEdge = std::abs(edge - y0);
  for (int k = 0; k < 3; ++k) {
    derived[2 * k] = Pt(x0, y0);
    // Equal prices make the three rays one flat line; h would otherwise be a zero divisor.
    if (h == 0) {
      derived[2 * k + 1] = Pt(r.right, y0);
      continue;
    }
    // The last ray takes h itself, not h * 3 / 3, so rounding cannot pull it off the second
    // anchor.
    const float o = k == 2 ? static_cast<float>(h) : static_cast<float>(h) * (k + 1) / 3.0f;
    // From (0,90) to (30,0) with the top at 0, the first ray has o = 30 and reaches the top at
    // column 30 / 30 * 90 = 90. If that lies past the right edge, the next line ends the ray
    // there.
    LinePoint p = Pt(Trunc(x0 + static_cast<double>(dx) / o * toEdge), edge);
    if (p.x > r.right && dx != 0) p = Pt(r.right, Trunc(y0 + sign * (static_cast<double>(o) / dx * (r.right - x0))));
    derived[2 * k + 1] = p;
  }
}

// Fits a least-squares line through the closes between the anchors and lays a parallel through the
// highest high and another through the lowest low. The arithmetic runs in pixels above the plot's
// bottom, so the result depends on the current scale. An early return leaves the derived points as
// they were.
void TLine::LayoutRegression(bool channel) {
  const CLineContext& c = context;
  if (c.barTimeCount <= 0) return;
  const RECT& r = c.plot;
  const double pitch = c.barWidth + c.gap;
  if (pitch <= 0) return;
  // Absolute slot numbers: the column gives a slot within the view, and firstVisible shifts it to
  // the whole series.
  const int s0 = Trunc((anchors[0].x - r.left) / pitch + c.firstVisible);
  int s1 = Trunc((anchors[1].x - r.left) / pitch + c.firstVisible);
  if (!(s0 < s1)) return;
  // Ends the fit at the last visible slot and the last bar time, which also keeps the index into
  // barTimes in range. The order must be tested again, as the limit can bring s1 down to s0.
  s1 = std::min({s1, c.firstVisible + c.visibleCount - 1, c.barTimeCount - 1});
  // Slot -1 is allowed because LineToScreen puts a time before the first bar there; the loop then
  // starts at slot 0.
  if (!(s0 < s1) || s0 < -1) return;
  const double range = c.scaleHigh - c.scaleLow;
  const double scale = range != 0 ? (r.bottom - r.top) / range : 0;
  const double divisor = c.priceDivisor > 0 ? c.priceDivisor : 1;
  // Bars hold raw integer prices; the divisor brings them to the display units of the scale before
  // they become pixels.
  auto height = [&](std::uint32_t raw) { return (raw / divisor - c.scaleLow) * scale; };
  double st = 0, st2 = 0, sv = 0;
  long long stv = 0;
  double hv = 0, lv = 0;
  int ih = -1, il = -1;
  // The slot of the first anchor itself is the origin t = 0 and is not sampled, so t runs from 1
  // to n.
  for (int i = s0 + 1; i <= s1; ++i) {
    const double t = i - s0;
    // Summed before the bar is looked up, so a slot without a bar still counts here, as it does in
    // n below.
    st += t;
    st2 += t * t;
    if (i < 0) continue;
    const int bar = FindBarByTime(c.bars, c.barCount, c.barTimes[i]);
    if (bar < 0) continue;  // a slot without its bar adds no height
    const KLineBar& b = c.bars[bar];
    const double v = height(b.close);
    // Closes go in as whole pixels, and stv drops its fraction after each addition. Changing
    // either rounding can move the lines by a pixel.
    sv += Trunc(v);
    stv = static_cast<long long>(stv + t * v);
    const double hi = height(b.high), lo = height(b.low);
    // ih and il stay at -1 until the first bar is found, so the first high and low are taken
    // whatever their sign.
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
  // A single slot gives 1 * 1 - 1 * 1 = 0, as one point has no slope. ih below 0 means that no
  // slot had a bar.
  if (denominator == 0 || ih < 0) return;
  // Heights 10, 12, 14 at t = 1, 2, 3 give sums 6, 14, 36 and 76, so m = (3 * 76 - 6 * 36) / 6 = 2
  // and b0 = (36 - 6 * 2) / 3 = 8.
  const double m = (n * stv - st * sv) / denominator;
  const double b0 = (sv - st * m) / n;
  // The intercept of the parallel through the highest high: with m = 2, a high of 20 at t = 3
  // gives 14. Another bar may still stick out beyond it, because the height is compared and not
  // the distance from the fitted line.
  const double cu = hv - (ih - s0) * m;
  const double cl = lv - (il - s0) * m;
  const int xs0 = SlotX(c, s0), xs1 = SlotX(c, s1);
  // Heights count upwards and rows downwards, hence the subtraction from the bottom. The ends lie
  // at t = 0 and t = n.
  auto line = [&](double intercept, LinePoint* a, LinePoint* b) {
    *a = Pt(xs0, r.bottom - Trunc(intercept));
    *b = Pt(xs1, r.bottom - Trunc(n * m + intercept));
    LimitRows(*a, *b, r);
  };
  line(b0, &derived[4], &derived[5]);
  line(cu, &derived[0], &derived[1]);
  line(cl, &derived[2], &derived[3]);
  // The anchors are moved onto the middle line, so the rows the user picked are replaced and just
  // the columns shape the object.
  anchors[0].y = derived[4].y;
  anchors[1].y = derived[5].y;
  if (!channel) return;
  // Carries a line on from its fitted part to the right edge, then pulls the end back along the
  // same line if that row lies outside the plot.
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

// ---------------------------------------------------------------- painting

void TLine::PaintKind(HDC dc) {
  const RECT& r = context.plot;
  switch (kind) {
    case kLineExtended:
    case kLineSegment:
      DrawSegment(derived[0], derived[1], dc, false);
      break;
    case kLineParallel:
      DrawSegment(derived[4], derived[5], dc, false);
      DrawSegment(derived[0], derived[1], dc, false);
      DrawSegment(derived[2], derived[3], dc, false);
      break;
    case kLineSine:
      PaintSine(dc);
      break;
    case kLineGolden: {
      static const int solid[] = {0, 1};
      PaintLevels(dc, 7, solid, 2, kGoldenLabels, true);
      break;
    }
    case kLinePercent: {
      static const int solid[] = {0, 4};
      PaintLevels(dc, 5, solid, 2, kPercentLabels, false);
      break;
    }
    case kLineComplexPercent: {
      static const int solid[] = {0, 8};
      PaintLevels(dc, 11, solid, 2, kComplexLabels, false);
      break;
    }
    case kLineArc:
      PaintArc(dc);
      break;
    case kLineRectangle:
      if (derived[0].x >= r.left && derived[1].x < r.right && derived[0].y >= r.top && derived[1].y < r.bottom) {
        DrawSegment(derived[0], derived[1], dc, false);
        DrawSegment(derived[1], derived[2], dc, false);
        DrawSegment(derived[2], derived[3], dc, false);
        DrawSegment(derived[0], derived[3], dc, false);
      }
      break;
    case kLineGannFan:
    case kLineSpeedResistance: {
      // The layouts return early in this case, so the derived points may belong to earlier
      // anchors.
      if (anchors[1].x < anchors[0].x) break;
      const int rays = kind == kLineGannFan ? 9 : 3;
      // The ray through the second anchor, drawn solid: index 4 is the Gann fan's full span and 2
      // the whole price span of the speed lines.
      const int main = kind == kLineGannFan ? 4 : 2;
      auto inside = [&r](const LinePoint& p) {
        return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
      };
      for (int k = 0; k < rays; ++k) {
        const LinePoint& a = derived[2 * k];
        const LinePoint& b = derived[2 * k + 1];
        // The layouts put the ends on the plot's edges, so an outside end mostly comes from an
        // apex scrolled out of view; the ray is then left out, not cut.
        if (!inside(a) || !inside(b)) continue;
        if (k == main) {
          DrawSegment(a, b, dc, false);
        } else {
          DrawDottedSegment(a, b, dc, false);
        }
      }
      break;
    }
    case kLineFibonacciCycle:
      PaintCycles(dc, true);
      break;
    case kLineCycle:
      PaintCycles(dc, false);
      break;
    case kLineRegressionZone:
    case kLineRegressionChannel: {
      const int s0 = SlotAtX(context, anchors[0].x), s1 = SlotAtX(context, anchors[1].x);
      // LayoutRegression leaves the derived points alone in these cases, and drawing them would
      // show an earlier position.
      if (context.barTimeCount <= 0 || !(s0 < s1)) break;
      if (kind == kLineRegressionZone) {
        DrawSegment(derived[4], derived[5], dc, false);
        DrawDottedSegment(derived[0], derived[1], dc, false);
        DrawDottedSegment(derived[2], derived[3], dc, false);
      } else {
        DrawSegment(derived[0], derived[1], dc, false);
        DrawSegment(derived[2], derived[3], dc, false);
        DrawSegment(derived[4], derived[5], dc, false);
        // Slots 1, 5 and 3 are the right ends of the fitted lines and 6, 7 and 8 their
        // continuations, so the dotted part starts where the solid one stops.
        DrawDottedSegment(derived[1], derived[6], dc, false);
        DrawDottedSegment(derived[5], derived[7], dc, false);
        DrawDottedSegment(derived[3], derived[8], dc, false);
      }
      break;
    }
    case kLineText:
      PaintText(dc);
      break;
    case kLineUpArrow:
    case kLineDownArrow:
    case kLineArrowDownRight:
    case kLineArrowDownLeft:
    case kLineArrowUpRight:
    case kLineArrowUpLeft:
      PaintArrow(dc);
      break;
    case kLineHorizontal: {
      const LinePoint& a = anchors[0];
      if (a.y >= r.top && a.y < r.bottom) DrawSegment(Pt(r.left, a.y), Pt(r.right, a.y), dc, false);
      break;
    }
    case kLineVertical: {
      const LinePoint& a = anchors[0];
      if (a.x >= r.left && a.x < r.right) DrawSegment(Pt(a.x, r.top), Pt(a.x, r.bottom), dc, false);
      break;
    }
    case kLineRayUp45:
    case kLineRayDown45: {
      const LinePoint& a = anchors[0];
      if (a.x < r.left || a.x >= r.right || a.y < r.top || a.y >= r.bottom) break;
      const bool up = kind == kLineRayUp45;
      // The nearer of the two edges sets the length for both directions, which keeps the ray at 45
      // degrees: 30 rows below the top and 100 columns from the right edge give 30.
      const int d = std::min(up ? a.y - r.top : r.bottom - a.y, r.right - a.x);
      DrawSegment(a, Pt(a.x + d, up ? a.y - d : a.y + d), dc, false);
      break;
    }
    default:
      break;
  }
}

void TLine::PaintLevels(HDC dc, int levels, const int* solid, int solidCount, const char* const* labels,
                        bool inclusive) {
  const RECT& r = context.plot;
  ScopedLabelFont font(dc, PenColour(false));
  // Bounds the precision so that the format string and the price text keep a modest length
  // whatever the instrument reports.
  const int decimals = std::clamp(context.decimals, 0, 9);
  char format[16];
  // Two decimals give %-7.2f, which pads to seven characters on the right; the measured width
  // includes that padding.
  std::snprintf(format, sizeof format, "%%-7.%df", decimals);
  for (int k = 0; k < levels && k < kLevelLabels; ++k) {
    const LinePoint& a = derived[2 * k];
    const LinePoint& b = derived[2 * k + 1];
    // The golden levels may lie on the top or bottom edge itself; the percent kinds leave those
    // rows out.
    const bool shown = inclusive ? (a.y >= r.top && a.y <= r.bottom) : (a.y > r.top && a.y < r.bottom);
    if (!shown) continue;
    // Solid levels are the anchors' own and get neither a ratio nor a price.
    if (std::find(solid, solid + solidCount, k) != solid + solidCount) {
      DrawSegment(a, b, dc, false);
      continue;
    }
    DrawDottedSegment(a, b, dc, false);
    if (labels[k] != nullptr) Text(dc, a.x + 4, a.y, labels[k]);
    // Formatted and measured again only when the level's price (to the bit) or the decimals changed.
    PriceLabel& price = priceLabels_[k];
    // Comparing bits lets a NaN price match itself; with a plain comparison it would be formatted
    // again at each drawing. The initial decimals of -1 lies outside the clamped range and forces
    // the first formatting.
    if (price.decimals != decimals ||
        std::bit_cast<std::uint32_t>(price.price) != std::bit_cast<std::uint32_t>(a.price)) {
      price.decimals = decimals;
      price.price = a.price;
      std::snprintf(price.text, sizeof price.text, format, static_cast<double>(a.price));
      price.width = TextWidth(dc, price.text);
    }
    // Right-aligned by the remembered width.
    Text(dc, r.right - price.width, a.y, price.text);
  }
}

namespace {
// The curve's row offset k columns from the first anchor, over a run d
// columns wide and s rows high (d != 0).
int SineOffset(int k, int d, int s) { return Trunc(s * std::sin(k * 3.14159 / (2.0 * d))); }

int SineY(const TLine& l, int x) {
  return l.anchors[0].y +
         SineOffset(x - l.anchors[0].x, l.anchors[1].x - l.anchors[0].x, l.anchors[1].y - l.anchors[0].y);
}
}  // namespace

const int* SineCurve::Offsets(int d, int s, int reach) {
  // Offsets depend on nothing but d and s, so a change of either discards them. The initial d_ of
  // 0 cannot match a valid call.
  if (d != d_ || s != s_) {
    offsets_.clear();
    d_ = d;
    s_ = s;
  }
  // The offset is odd in k (sine and the product are), so k >= 0 serves both sides.
  for (int k = static_cast<int>(offsets_.size()); k <= reach; ++k) offsets_.push_back(SineOffset(k, d, s));
  return offsets_.data();
}

void TLine::PaintSine(HDC dc) {
  const RECT& r = context.plot;
  const LinePoint& a = anchors[0];
  const int s = anchors[1].y - a.y;
  // SineOffset divides by the column span, so anchors in one column are drawn as an upright line
  // instead.
  if (a.x == anchors[1].x) {
    DrawSegment(Pt(a.x, a.y + std::abs(s)), Pt(a.x, a.y - std::abs(s)), dc, false);
    return;
  }
  // The rows depend only on the anchors' spans, which a scroll keeps: the
  // offsets are remembered and only columns not met before are computed.
  const int reach = std::max({a.x - r.left, r.right - 1 - a.x, 0});
  const int* offset = sine_.Offsets(anchors[1].x - a.x, s, reach);
  std::vector<POINT> pts;
  // Traces from the first anchor outwards, first to the left and then to the right, and ends
  // before the exclusive right column.
  for (int dir : {-1, 1}) {
    pts.clear();
    pts.push_back(POINT{a.x, a.y});
    for (int x = a.x + dir; dir < 0 ? x >= r.left : x <= r.right - 1; x += dir) {
      const int k = x - a.x;
      // The table holds k >= 0 only; the left side takes the mirrored entry with its sign changed.
      pts.push_back(POINT{x, a.y + (k < 0 ? -offset[-k] : offset[k])});
    }
    XorTrace(*this, pts, dc);
  }
}

namespace {
// The traced points of an arc (half ellipse) from anchor 0, and its centre and radii.
struct ArcShape {
  int variant = 0;  // 1 lower, 2 right, 3 left, 4 upper half
  int cx = 0, cy = 0, rx = 0, ry = 0;
};

// The first anchor is one end of the half ellipse and the second its outermost point. Anchors
// (10,10) and (40,30) give the lower half with centre (40,10) and radii 30 and 20, from column 10
// to 70 with its lowest point at (40,30). Equal rows or columns count as not below and not right.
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

// Half the ellipse's width at i steps from one end of the axis with radius r, which must not be 0.
// With r = 5, i = 2 and other = 10 it is the root of (25 - 9) * 100 / 25 = 64, so 8.
int HalfChord(int r, int i, int other) {
  const double v = (static_cast<double>(r) * r - static_cast<double>(r - i) * (r - i)) * other * other /
                   (static_cast<double>(r) * r);
  return Trunc(std::sqrt(std::max(v, 0.0)));
}

std::vector<LinePoint> ArcPoints(const TLine& l) {
  const RECT& r = l.context.plot;
  const LinePoint& a = l.anchors[0];
  const ArcShape s = ArcOf(l);
  std::vector<LinePoint> pts{Pt(a.x, a.y)};
  switch (s.variant) {
    case 1:
      // Leaves just the starting point, for which XorTrace draws nothing.
      if (s.rx == 0) break;
      for (int i = 1; i <= 2 * s.rx; ++i) {
        const int x = a.x + i;
        // XorTrace filters rows but not columns, so the right edge has to be respected here.
        if (x > r.right) break;
        pts.push_back(Pt(x, a.y + HalfChord(s.rx, i, s.ry)));
      }
      break;
    case 2:
    case 3:
      if (s.ry == 0) break;
      for (int i = 1; i <= 2 * s.ry; ++i) {
        // The right half climbs from the first anchor and the left half descends from it, so the
        // walk ends at the top edge or the bottom edge respectively.
        const int y = s.variant == 2 ? a.y - i : a.y + i;
        if (s.variant == 2 ? y < r.top : y > r.bottom) break;
        const int dx = HalfChord(s.ry, i, s.rx);
        pts.push_back(Pt(s.variant == 2 ? a.x + dx : a.x - dx, y));
      }
      break;
    default: {
      if (s.rx == 0) break;
      // The upper half is walked from its left end towards the first anchor, so the point put in
      // at the start would be out of order.
      pts.clear();
      int i = 0;
      // Skips the columns before the plot: with left at 0 and the half starting at -15, the walk
      // begins at i = 15.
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
}  // namespace

void TLine::PaintArc(HDC dc) { XorTrace(*this, ArcPoints(*this), dc); }

namespace {
// The cycle lines while they stay in [L, R): column and bar offset of each.
struct CycleLine {
  int x;
  int offset;
};

// Shared by painting and hit testing, so a line can be grabbed exactly where it is drawn.
std::vector<CycleLine> CycleLines(const TLine& l, bool fibonacci) {
  const CLineContext& c = l.context;
  const RECT& r = c.plot;
  std::vector<CycleLine> lines;
  const int s0 = SlotAtX(c, l.anchors[0].x);
  // Slots here count from the first visible one. Once the first anchor is scrolled out of view the
  // object has no lines at all.
  if (s0 < 0 || s0 >= c.visibleCount) return lines;
  // A false result means that the column has left the plot and tells the callers to stop, as later
  // offsets lie farther out in the same direction.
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
  // Negative when the second anchor is to the left, and the lines then repeat leftwards. Slots 5
  // and 9 give p = 4 and the offsets 0, 4, 8 and so on.
  const int p = s1 - s0;
  // Without this case the loop below would add the same column without end.
  if (p == 0) {
    add(0);
    return lines;
  }
  // The work is done in the condition: add stores a line and ends the loop at the first column
  // outside the plot.
  for (int n = 0; add(n * p); ++n) {
  }
  return lines;
}
}  // namespace

void TLine::PaintCycles(HDC dc, bool fibonacci) {
  const RECT& r = context.plot;
  const std::vector<CycleLine> lines = CycleLines(*this, fibonacci);
  ScopedLabelFont font(dc, PenColour(false));
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const LinePoint top = Pt(lines[n].x, r.top), bottom = Pt(lines[n].x, r.bottom);
    // The first entry has offset 0, the anchor's own bar, and is drawn solid.
    if (n == 0) {
      DrawSegment(top, bottom, dc, false);
    } else {
      DrawDottedSegment(top, bottom, dc, false);
    }
    if (fibonacci) {
      char label[16];
      // The label is the distance in bars from the anchor, not the number of the line.
      std::snprintf(label, sizeof label, "%d", lines[n].offset);
      Text(dc, lines[n].x + 2, r.top, label);
    }
  }
}

void TLine::MeasureText() {
  HDC dc = CreateCompatibleDC(nullptr);
  // Without a device context the former extent is kept.
  if (dc == nullptr) return;
  HFONT font = CreateFontA(fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, kSwissFamily, fontName);
  HGDIOBJ old = SelectObject(dc, font);
  // Cleared first so that a failed measurement leaves an empty box, which HitBox cannot hit.
  textExtent = SIZE{};
  // strnlen stops at the end of the buffer, so a text that fills it without a terminating zero is
  // still measured within bounds.
  GetTextExtentPoint32A(dc, text, static_cast<int>(strnlen(text, sizeof text)), &textExtent);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

void TLine::PaintText(HDC dc) {
  const RECT& r = context.plot;
  const LinePoint& a = anchors[0];
  HFONT font = CreateFontA(fontHeight, 0, 0, 0, (style & 1) ? FW_BOLD : FW_NORMAL, (style & 2) ? 1 : 0,
                           (style & 4) ? 1 : 0, (style & 8) ? 1 : 0, DEFAULT_CHARSET, 0, 0, 0, kSwissFamily, fontName);
  HGDIOBJ old = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  // The raster mode set by SetROP2 does not apply to text output, so the plain colour is used and
  // not the XOR one.
  const COLORREF oldColour = SetTextColor(dc, PenColour(false));
  // The text never paints outside the plot.
  IntersectClipRect(dc, std::max<int>(a.x, r.left), std::max<int>(a.y, r.top), r.right, r.bottom);
  TextOutA(dc, a.x, a.y, text, static_cast<int>(strnlen(text, sizeof text)));
  // Removes the clip region entirely, including one set before the call, so a caller that clips
  // has to set its region again.
  SelectClipRgn(dc, nullptr);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, old);
  DeleteObject(font);
}

void TLine::PaintArrow(HDC dc) {
  const ArrowShape* shape = ArrowOf(kind);
  if (shape == nullptr) return;
  const RECT& r = context.plot;
  const LinePoint& a = anchors[0];
  // An arrow is shown whole or not at all, judged by its box offsets.
  if (a.x + shape->left < r.left || a.x + shape->right >= r.right || a.y + shape->top < r.top ||
      a.y + shape->bottom >= r.bottom)
    return;
  POINT outline[8];
  for (int i = 0; i < 7; ++i) outline[i] = POINT{a.x + shape->vertices[i].x, a.y + shape->vertices[i].y};
  // Polyline does not close a figure, so the first vertex is repeated as the eighth point.
  outline[7] = outline[0];
  // Arrows are painted in copy mode: drawing one again does not erase it, so the background must
  // be repainted to remove it.
  const int oldRop = SetROP2(dc, R2_COPYPEN);
  ScopedPen pen(dc, PS_SOLID, Settings().colors[shape->colourKey - 1]);
  Polyline(dc, outline, 8);
  SetROP2(dc, oldRop);
}

// ---------------------------------------------------------------- hit areas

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
  // No margin is added beyond the crest: with anchors 40 rows apart, a pointer 41 rows from the
  // first anchor misses.
  if (std::abs(py - a.y) > std::abs(s)) return false;
  if (a.x == anchors[1].x) return Near(px, py, Pt(a.x, a.y + std::abs(s)), Pt(a.x, a.y - std::abs(s)));
  auto q = [this](int x) { return Pt(x, SineY(*this, x)); };
  // Samples the curve at px and one column to either side, so the test follows its slope around
  // the pointer and not a single row.
  return Near(px, py, q(px + 1), q(px - 1)) || IsNearPoint(POINT{px, py}, POINT{px, q(px).y}) ||
         Near(px, py, q(px), q(px + 1)) || Near(px, py, q(px), q(px - 1));
}

bool TLine::HitArc(int px, int py) const {
  const ArcShape s = ArcOf(*this);
  if ((s.variant == 2 || s.variant == 3) ? s.ry == 0 : s.rx == 0) return false;
  // Also keeps the coordinates passed to across within the radii, apart from which the root would
  // be of a negative number.
  if (std::abs(px - s.cx) > s.rx || std::abs(py - s.cy) > s.ry) return false;
  // The ellipse's offset from the centre across one axis at a coordinate along the other.
  auto across = [](int radius, int other, int along) {
    if (radius == 0) return 0;
    const double v =
        (1.0 - static_cast<double>(along) * along / (static_cast<double>(radius) * radius)) * other * other;
    return Trunc(std::sqrt(std::max(v, 0.0)));
  };
  // Measures by row and then by column, since one of the two distances misleads wherever the curve
  // runs steeply along that axis. Three pixels are allowed in both.
  if (s.variant == 1 || s.variant == 4) {
    const int dy = across(s.rx, s.ry, px - s.cx);
    const int y = s.variant == 1 ? s.cy + dy : s.cy - dy;
    if (std::abs(y - py) <= 3) return true;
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
  // The list is worked out from the anchors at each test, so it needs no earlier Layout.
  for (const CycleLine& line : CycleLines(*this, fibonacci))
    if (Near(px, py, Pt(line.x, r.top), Pt(line.x, r.bottom))) return true;
  return false;
}

// Slot numbers here must stay in step with the layouts above. The level, fan and regression kinds
// answer for whatever derived holds, including levels that PaintLevels left out as outside the
// plot.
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
      // The same counts that PaintKind passes to PaintLevels.
      const int levels = kind == kLineGolden ? 7 : kind == kLinePercent ? 5 : 11;
      for (int k = 0; k < levels; ++k)
        if (Near(px, py, d[2 * k], d[2 * k + 1])) return true;
      return false;
    }
    case kLineGannFan:
    case kLineSpeedResistance: {
      const int points = kind == kLineGannFan ? 18 : 6;
      for (int i = 1; i < points; ++i)
        if (Near(px, py, d[0], d[i])) return true;
      return false;
    }
    case kLineRegressionZone:
      return Near(px, py, d[4], d[5]) || Near(px, py, d[0], d[1]) || Near(px, py, d[2], d[3]);
    case kLineRegressionChannel:
      // Pairs the left end of each line with its end at the right edge, which covers the solid and
      // the dotted part in one segment.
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
      return Near(px, py, anchors[0], Pt(anchors[0].x + 10000, anchors[0].y - 10000));
    case kLineRayDown45:
      return Near(px, py, anchors[0], Pt(anchors[0].x + 10000, anchors[0].y + 10000));
    default:
      return false;
  }
}
