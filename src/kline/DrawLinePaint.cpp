// How each kind of drawn object paints: lines and dotted lines in XOR, level
// labels with their prices, traced curves (sine, arc), cycles, texts and arrows.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kline/DrawLine.h"
#include "kline/DrawLineShapes.h"
#include "market/UtilSettings.h"
#include "platform/painting/GdiExtended.h"

using drawline::ArcPoints;
using drawline::ArrowOf;
using drawline::ArrowShape;
using drawline::CycleLine;
using drawline::CycleLines;
using drawline::Pt;
using drawline::SineOffset;

namespace {

constexpr DWORD kSwissFamily = 0x20;
// Each table is indexed by level. The null entries stand at the solid levels, which PaintLevels
// draws without any text.
const char* const kGoldenLabels[7] = {nullptr, nullptr, "38.2% ", "50%   ", "61.8% ", "161.8%", "261.8%"};
const char* const kPercentLabels[5] = {nullptr, "25%", "50%", "75%", nullptr};
const char* const kComplexLabels[11] = {nullptr, "12.5%", "25%  ", "37.5%", "50%  ", "62.5%",
                                        "75%  ", "87.5%", nullptr, "33.3%", "66.7%"};

// A pen of the chosen style in the line's XOR colour for one scope.
class ScopedPen {
 public:
  ScopedPen(HDC dc, int style, COLORREF colour)
      : dc_(dc), pen_(CreatePen(style, 1, colour)), old_(SelectObject(dc, pen_)) {}
  // The old pen goes back first, because GDI does not delete an object that is still selected into
  // a device context.
  ~ScopedPen() {
    SelectObject(dc_, old_);
    DeleteObject(pen_);
  }
  // A copy would delete the same pen a second time.
  ScopedPen(const ScopedPen&) = delete;
  ScopedPen& operator=(const ScopedPen&) = delete;

 private:
  // Members are initialised in this order: pen_ must exist before the initialiser of old_ selects
  // it.
  HDC dc_;
  HPEN pen_;
  HGDIOBJ old_;
};

class ScopedLabelFont {
 public:
  ScopedLabelFont(HDC dc, COLORREF colour) : dc_(dc) {
    font_ = CreateFontA(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, kSwissFamily, "Tahoma");
    old_ = SelectObject(dc, font_);
    oldMode_ = SetBkMode(dc, TRANSPARENT);
    oldColour_ = SetTextColor(dc, colour);
  }
  // Undoes the constructor's changes in reverse, leaving the caller's font, background mode and
  // text colour as they were.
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

// Measures in whatever font the dc has selected, so the label font must already be in place.
int TextWidth(HDC dc, const char* s) {
  SIZE size{};
  GetTextExtentPoint32A(dc, s, static_cast<int>(std::strlen(s)), &size);
  return size.cx;
}

// A traced curve in one XOR pen: runs of steps whose ends both lie within
// the rows [top, bottom] are drawn as polylines, other steps are left out.
template <class Point>
void XorTrace(const TLine& line, const std::vector<Point>& pts, HDC dc) {
  const RECT& r = line.context.plot;
  ScopedPen pen(dc, PS_SOLID, line.PenColour(true));
  const int oldRop = SetROP2(dc, R2_XORPEN);
  std::vector<POINT> run;
  // Ends the current run. An empty run is normal here, for example after several steps in a row
  // outside the plot, and draws nothing.
  auto flush = [&] {
    if (run.size() >= 2) Polyline(dc, run.data(), static_cast<int>(run.size()));
    run.clear();
  };
  auto inRows = [&r](const Point& p) { return p.y >= r.top && p.y <= r.bottom; };
  for (std::size_t i = 1; i < pts.size(); ++i) {
    if (!inRows(pts[i - 1]) || !inRows(pts[i])) {
      flush();
      continue;
    }
    // A new run needs the step's starting point too, since the previous run may have ended before
    // it.
    if (run.empty()) run.push_back(POINT{pts[i - 1].x, pts[i - 1].y});
    const POINT p{pts[i].x, pts[i].y};
    // Unit steps on in one direction (flat, upright or 45 degrees) make one
    // segment of exactly those pixels: the walk has fewer, longer segments.
    const std::size_t n = run.size();
    if (n >= 2) {
      const int dx = p.x - run[n - 1].x, dy = p.y - run[n - 1].y;
      const int lx = run[n - 1].x - run[n - 2].x, ly = run[n - 1].y - run[n - 2].y;
      const auto sign = [](int v) { return (v > 0) - (v < 0); };
      // For (0, 0), (1, 1), (2, 2) the third point replaces the second, leaving one segment. The
      // last segment must itself be flat, upright or 45 degrees: after one of (3, 1) a step of (1,
      // 1) has the same signs but would change its pixels.
      if (std::abs(dx) <= 1 && std::abs(dy) <= 1 && dx == sign(lx) && dy == sign(ly) &&
          (lx == 0 || ly == 0 || std::abs(lx) == std::abs(ly))) {
        run[n - 1] = p;  // the last segment is such a run: it goes on to p
        continue;
      }
    }
    run.push_back(p);
  }
  flush();
  SetROP2(dc, oldRop);
}

}  // namespace

// Kinds with derived points rely on Layout having run for the current anchors and context; the
// others are painted from the anchors.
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
      // The levels through the two anchors, which are drawn solid and without labels.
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
      // The fan layouts write no points in this case, so derived would hold leftovers.
      if (anchors[1].x < anchors[0].x) break;
      const int rays = kind == kLineGannFan ? 9 : 3;
      // The main ray is the one through the second anchor: index 4 uses the full time span of the
      // Gann fan, index 2 the full height of the speed lines. It is solid and the others are
      // dotted.
      const int main = kind == kLineGannFan ? 4 : 2;
      // All four edges count as inside, because the layouts end their rays exactly on r.right,
      // r.top or r.bottom.
      auto inside = [&r](const LinePoint& p) {
        return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
      };
      for (int k = 0; k < rays; ++k) {
        const LinePoint& a = derived[2 * k];
        const LinePoint& b = derived[2 * k + 1];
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
      // LayoutRegression also gives up without bar times or when the first slot is not before the
      // second, so there would be no fresh points to draw.
      const int s0 = SlotAtX(context, anchors[0].x), s1 = SlotAtX(context, anchors[1].x);
      if (context.barTimeCount <= 0 || !(s0 < s1)) break;
      if (kind == kLineRegressionZone) {
        DrawSegment(derived[4], derived[5], dc, false);
        DrawDottedSegment(derived[0], derived[1], dc, false);
        DrawDottedSegment(derived[2], derived[3], dc, false);
      } else {
        DrawSegment(derived[0], derived[1], dc, false);
        DrawSegment(derived[2], derived[3], dc, false);
        DrawSegment(derived[4], derived[5], dc, false);
        // Each dotted extension starts at the right end of its solid line: 1 to 6, 5 to 7 and 3 to
        // 8.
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
      // Equal steps in x and y keep the ray at 45 degrees, so the nearer edge decides its length.
      // Going up from (80, 30) with top 0 and right 100, d = min(30, 20) = 20 and the ray ends at
      // (100, 10).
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
  // Limiting the decimals to one digit keeps the built format within its buffer. Two decimals give
  // "%-7.2f", which pads 12.5 on the right to "12.50  ".
  const int decimals = std::clamp(context.decimals, 0, 9);
  char format[16];
  std::snprintf(format, sizeof format, "%%-7.%df", decimals);
  for (int k = 0; k < levels && k < kLevelLabels; ++k) {
    const LinePoint& a = derived[2 * k];
    const LinePoint& b = derived[2 * k + 1];
    // Inclusive levels may lie on the top or bottom row itself; the others must lie strictly
    // between them.
    const bool shown = inclusive ? (a.y >= r.top && a.y <= r.bottom) : (a.y > r.top && a.y < r.bottom);
    if (!shown) continue;
    if (std::find(solid, solid + solidCount, k) != solid + solidCount) {
      DrawSegment(a, b, dc, false);
      continue;
    }
    DrawDottedSegment(a, b, dc, false);
    if (labels[k] != nullptr) Text(dc, a.x + 4, a.y, labels[k]);
    // Formatted and measured again only when the level's price (to the bit) or the decimals changed.
    PriceLabel& price = priceLabels_[k];
    // Comparing bits lets a NaN price match itself, where == would format it again on each paint.
    // The remembered width holds only while the label font stays the same, so changing that font
    // means measuring again.
    if (price.decimals != decimals ||
        std::bit_cast<std::uint32_t>(price.price) != std::bit_cast<std::uint32_t>(a.price)) {
      price.decimals = decimals;
      price.price = a.price;
      std::snprintf(price.text, sizeof price.text, format, static_cast<double>(a.price));
      price.width = TextWidth(dc, price.text);
    }
    // The measured width places the price so that its text ends at the plot's right edge.
    Text(dc, r.right - price.width, a.y, price.text);
  }
}

// Entry k holds the offset k columns from the anchor. With 0 to 100 stored, a reach of 150
// computes 50 more; a smaller reach computes none. New spans start the list over. The pointer
// holds only until the next call, which may move the storage.
const int* SineCurve::Offsets(int d, int s, int reach) {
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
  // Without a horizontal span there is no wave to draw, so an upright line shows the height on
  // both sides of the anchor.
  if (a.x == anchors[1].x) {
    DrawSegment(Pt(a.x, a.y + std::abs(s)), Pt(a.x, a.y - std::abs(s)), dc, false);
    return;
  }
  // The rows depend only on the anchors' spans, which a scroll keeps: the
  // offsets are remembered and only columns not met before are computed.
  const int reach = std::max({a.x - r.left, r.right - 1 - a.x, 0});
  const int* offset = sine_.Offsets(anchors[1].x - a.x, s, reach);
  std::vector<POINT> pts;
  // Each half is traced outward from the anchor as its own curve. A side with no columns in the
  // plot leaves just the anchor point, for which XorTrace draws nothing.
  for (int dir : {-1, 1}) {
    pts.clear();
    pts.push_back(POINT{a.x, a.y});
    for (int x = a.x + dir; dir < 0 ? x >= r.left : x <= r.right - 1; x += dir) {
      const int k = x - a.x;
      pts.push_back(POINT{x, a.y + (k < 0 ? -offset[-k] : offset[k])});
    }
    XorTrace(*this, pts, dc);
  }
}

void TLine::PaintArc(HDC dc) { XorTrace(*this, ArcPoints(*this), dc); }

void TLine::PaintCycles(HDC dc, bool fibonacci) {
  const RECT& r = context.plot;
  const std::vector<CycleLine> lines = CycleLines(*this, fibonacci);
  ScopedLabelFont font(dc, PenColour(false));
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const LinePoint top = Pt(lines[n].x, r.top), bottom = Pt(lines[n].x, r.bottom);
    // The first line is solid to mark where the cycle starts, and the repeats are dotted.
    if (n == 0) {
      DrawSegment(top, bottom, dc, false);
    } else {
      DrawDottedSegment(top, bottom, dc, false);
    }
    if (fibonacci) {
      char label[16];
      std::snprintf(label, sizeof label, "%d", lines[n].offset);
      Text(dc, lines[n].x + 2, r.top, label);
    }
  }
}

void TLine::MeasureText() {
  // A memory device context allows measuring outside a paint. If none can be made, textExtent
  // keeps its previous value.
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return;
  HFONT font = CreateFontA(fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, kSwissFamily, fontName);
  HGDIOBJ old = SelectObject(dc, font);
  textExtent = SIZE{};
  // The length is bounded by the buffer, so a text that fills it without a terminator is not read
  // past its end.
  GetTextExtentPoint32A(dc, text, static_cast<int>(strnlen(text, sizeof text)), &textExtent);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

void TLine::PaintText(HDC dc) {
  const RECT& r = context.plot;
  const LinePoint& a = anchors[0];
  // The style bits are 1 bold, 2 italic, 4 underline and 8 strikeout; a style of 5 gives bold
  // underlined text.
  HFONT font = CreateFontA(fontHeight, 0, 0, 0, (style & 1) ? FW_BOLD : FW_NORMAL, (style & 2) ? 1 : 0,
                           (style & 4) ? 1 : 0, (style & 8) ? 1 : 0, DEFAULT_CHARSET, 0, 0, 0, kSwissFamily, fontName);
  HGDIOBJ old = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, PenColour(false));
  // The text never paints outside the plot.
  IntersectClipRect(dc, std::max<int>(a.x, r.left), std::max<int>(a.y, r.top), r.right, r.bottom);
  TextOutA(dc, a.x, a.y, text, static_cast<int>(strnlen(text, sizeof text)));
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
  // An arrow is drawn whole or not at all: its bounds, relative to the anchor, must all lie in the
  // plot, with the right and bottom edges excluded.
  if (a.x + shape->left < r.left || a.x + shape->right >= r.right || a.y + shape->top < r.top ||
      a.y + shape->bottom >= r.bottom)
    return;
  POINT outline[8];
  for (int i = 0; i < 7; ++i) outline[i] = POINT{a.x + shape->vertices[i].x, a.y + shape->vertices[i].y};
  // Polyline does not close a figure, so the first of the seven vertices is repeated as the eighth
  // point.
  outline[7] = outline[0];
  // Arrows are painted in their plain colour, so unlike the XOR curves a second painting does not
  // erase them.
  const int oldRop = SetROP2(dc, R2_COPYPEN);
  // The colour key counts from 1, while the colours are indexed from 0.
  ScopedPen pen(dc, PS_SOLID, Settings().colors[shape->colourKey - 1]);
  Polyline(dc, outline, 8);
  SetROP2(dc, oldRop);
}
