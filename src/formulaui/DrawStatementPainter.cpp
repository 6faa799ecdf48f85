/*
 * Paints the drawing statements of a formula onto an indicator pane. PaintDrawStatement handles
 * one statement at one bar: it checks that the needed value arrays exist, gathers the pane
 * geometry and default colour in a StatementPaint, and hands over to the painter for the
 * statement's kind. Most painters need just the current bar or the one before it, but the polyline
 * and draw-line painters carry a point from call to call in the statement's painterValues, so bars
 * must come in order. PaintBackgroundStatement works apart from this and evaluates its statement
 * at a single bar for the whole pane.
 */
#include "formulaui/DrawStatementPainter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formula/CalculateIndex.h"
#include "formula/Evaluator.h"
#include "formula/VxIndex.h"
#include "formulaui/IndexPaintHost.h"
#include "formulaui/IndexPane.h"
#include "formulaui/PaintTools.h"
#include "market/MarketRecords.h"
#include "platform/painting/GdiExtended.h"

using namespace formulaui;

namespace {

// Everything the painters share during one call. `slot` is a place on the time axis and `bar` an
// index into the value arrays; the two need not be equal, so positions come from the slot and
// prices from the bar.
struct StatementPaint {
  CVxIndexDraw* d;
  EDibBitmap& canvas;
  HDC dc;
  PaneGeometry g;
  std::int32_t visibleCount;
  COLORREF colour;  // the default colour

  // All four edges count as inside.
  bool Inside(int x, int y) const {
    return x >= g.pane.left && x <= g.pane.right && y >= g.pane.top && y <= g.pane.bottom;
  }
  bool Value(int k, std::int32_t bar, double& v) const { return DrawValue(d, k, bar, v); }
  // Turns argument k at a bar into a pixel. It fails when there is no value or the value has no
  // row, and p is then left unset.
  bool PointAt(std::int32_t slot, int k, std::int32_t bar, POINT& p) const {
    double v;
    int y;
    if (!Value(k, bar, v) || !g.Y(v, y)) return false;
    p = {g.SlotCentre(slot), y};
    return true;
  }
  // FillRect leaves out the right and bottom edges, so this is a 3 by 3 mark centred on p.
  void Square(POINT p) const {
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT r{p.x - 1, p.y - 1, p.x + 2, p.y + 2};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  HPEN LinePen() const { return CreatePen(d->dotStyle == 3 ? PS_DOT : PS_SOLID, d->thickness, colour); }
};

void PaintObject(const StatementPaint& s, std::int32_t slot, std::int32_t bar) {
  CVxIndexDraw* d = s.d;
  POINT anchor;
  // Argument 0 is the price the object hangs on; without it there is nothing to place.
  if (!s.PointAt(slot, 0, bar, anchor)) return;
  const bool isText = d->kind == kDrawText || d->kind == kDrawNumber;
  HDC dc = s.dc;
  HFONT font = nullptr;
  HGDIOBJ oldFont = nullptr;
  SIZE size{};
  const char* text = d->text;
  HBITMAP picture = nullptr;
  if (d->kind == kDrawNumber) {
    double value, decimals;
    if (!s.Value(1, bar, value) || !s.Value(2, bar, decimals)) return;
    // The precision comes from the formula: bounded, and the text bounded by
    // the record's buffer.
    const int places = static_cast<int>(std::clamp(std::trunc(decimals), 0.0, 10.0));
    // This overwrites the record's own text, which `text` already points to, so the measuring and
    // drawing below see the new number. A value of 3.14159 with decimals 2.7 becomes "3.14".
    std::snprintf(d->text, sizeof d->text, "%.*f", places, value);
  }
  if (isText) {
    // A size of 0 keeps the font already selected in the DC.
    if (d->fontSize != 0) {
      LOGFONTA description = GetIndexPaintHost().SchemeFont(6);
      // Points become pixels: 9 points at 96 dpi give 96 * 9 / 72 = 12, negated to mean character
      // height.
      description.lfHeight = -(GetDeviceCaps(dc, LOGPIXELSY) * d->fontSize / 72);
      font = CreateFontIndirectA(&description);
      oldFont = SelectObject(dc, font);
    }
    // The font must be selected before this, because the extent depends on it.
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
  } else {
    // The picture is loaded on first use and kept with the statement. A failed load keeps nothing,
    // so the next call tries again.
    picture = d->gdiObject;
    if (!picture) {
      picture = d->kind == kDrawIcon ? LoadStatementIcon(d->IconNumber()) : LoadStatementPicture(d->text);
      if (!picture) return;
      KeepStatementObject(d, picture);
    }
    GetBitmapSize(picture, &size);
  }
  // Text stands off from its anchor by 3 pixels to the right or below and 2 to the left or above;
  // pictures touch it. A text 20 wide anchored at x 100 starts at 103, 90 or 78 for align 0, 1 and
  // 2.
  const int m = isText ? 3 : 0, n = isText ? 2 : 0;
  const int w = size.cx, h = size.cy;
  int left, top;
  switch (d->align) {
    case 1:
      left = anchor.x - (w >> 1);
      break;
    case 2:
      left = anchor.x - w - n;
      break;
    default:
      left = anchor.x + m;
      break;
  }
  const RECT& pane = s.g.pane;
  switch (d->valign) {
    case 1:
      top = anchor.y - h / 2;
      break;
    case 2:
      top = anchor.y - h - n;
      break;
    case 3:
      // Centres the object between the anchor and whichever end of the plot is farther away. With
      // the title ending at row 20, the bottom at 220 and the anchor at 180, there are 160 rows
      // above and 40 below, so the centre is row 100. Equal room goes below.
      top = pane.bottom - anchor.y < anchor.y - pane.top - PaneTitleHeight
                ? ((anchor.y + pane.top + PaneTitleHeight) >> 1) - (h >> 1)
                : ((anchor.y + pane.bottom) >> 1) - (h >> 1);
      break;
    default:
      top = anchor.y + m;
      break;
  }
  const RECT clip{std::max(left, static_cast<int>(pane.left)), std::max(top, static_cast<int>(pane.top)),
                  std::min(left + w, static_cast<int>(pane.right)), std::min(top + h, static_cast<int>(pane.bottom))};
  // An object wholly outside the pane is skipped, but the font cleanup and the anchor mark below
  // still run.
  if (clip.left < clip.right && clip.top < clip.bottom) {
    if (isText) {
      IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
      const COLORREF oldColour = SetTextColor(dc, s.colour);
      const int oldMode = SetBkMode(dc, TRANSPARENT);
      TextOutA(dc, left, top, text, static_cast<int>(std::strlen(text)));
      SetBkMode(dc, oldMode);
      SetTextColor(dc, oldColour);
      // This drops the DC's whole clip region, not just the rectangle added above, so the painters
      // after this one start unclipped.
      SelectClipRgn(dc, nullptr);
    } else {
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, picture);
      const int cw = clip.right - clip.left, ch = clip.bottom - clip.top;
      if (d->kind == kDrawIcon) {
        // Magenta pixels of an icon stay transparent. The source offset skips what the pane cuts
        // off: an icon starting 5 pixels left of the pane is read from its column 5.
        TransparentBlt(dc, clip.left, clip.top, cw, ch, memory, clip.left - left, clip.top - top, cw, ch, 0xFF00FF);
      } else {
        BitBlt(dc, clip.left, clip.top, cw, ch, memory, clip.left - left, clip.top - top, SRCCOPY);
      }
      // The picture outlives this call, so it must leave the memory DC before that DC is deleted.
      SelectObject(memory, old);
      DeleteDC(memory);
    }
  }
  if (font) {
    // A font cannot be deleted properly while it is selected, so the old one goes back first.
    SelectObject(dc, oldFont);
    DeleteObject(font);
  }
  // Only DRAWTEXT-style objects, not numbers, icons or pictures, also get a mark on the anchor.
  if (d->kind == kDrawText) s.Square(anchor);
}

// Smallest and largest y of each column an edge walks through.
void WalkEdge(POINT a, POINT b, int firstX, std::vector<int>& lows, std::vector<int>& highs) {
  // Steps pixel by pixel along the longer axis with an integer error term, so a steep edge visits
  // several rows of one column. From (0,0) to (1,3) column 0 gets rows 0 to 1 and column 1 rows 2
  // to 3.
  const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
  const int sx = b.x >= a.x ? 1 : -1, sy = b.y >= a.y ? 1 : -1;
  int x = a.x, y = a.y;
  const auto mark = [&] {
    const int i = x - firstX;
    // Columns outside the span are walked but not recorded.
    if (i < 0 || i >= static_cast<int>(lows.size())) return;
    // -1 stands for a column that no edge has reached yet. Calls for further edges widen the same
    // entries, so the caller must not reset them in between.
    if (lows[i] == -1 || y < lows[i]) lows[i] = y;
    if (highs[i] == -1 || y > highs[i]) highs[i] = y;
  };
  if (dx >= dy) {
    int error = 2 * dy - dx;
    for (int i = 0; i <= dx; ++i, x += sx) {
      mark();
      if (error > 0) {
        y += sy;
        error -= 2 * dx;
      }
      error += 2 * dy;
    }
  } else {
    int error = 2 * dx - dy;
    for (int i = 0; i <= dy; ++i, y += sy) {
      mark();
      if (error > 0) {
        x += sx;
        error -= 2 * dy;
      }
      error += 2 * dx;
    }
  }
}

void PaintFillRgn(const StatementPaint& s, std::int32_t slot, std::int32_t prevSlot, std::int32_t bar,
                  std::int32_t prevBar) {
  // The region lies between two neighbouring bars, so the first bar of a pass, which has no
  // previous one, paints nothing.
  if (prevSlot < 0 || prevBar < 0) return;
  POINT a, b, c, d;
  if (!s.PointAt(prevSlot, 0, prevBar, a) || !s.PointAt(slot, 0, bar, b) || !s.PointAt(prevSlot, 1, prevBar, c) ||
      !s.PointAt(slot, 1, bar, d)) {
    return;
  }
  // One entry per column of the span, however wide the slot is.
  const int firstX = std::min(a.x, b.x);
  const int span = std::abs(b.x - a.x) + 1;
  // The two vectors grow with the span, so an extreme zoom is given up beyond 65536 columns rather
  // than allocated.
  if (span > 1 << 16) return;
  std::vector<int> lows(span, -1), highs(span, -1);
  // Both edges share the same columns, since x depends on the slot alone. Taking the extremes of
  // the two means the fill also works where the lines cross and swap places.
  WalkEdge(a, b, firstX, lows, highs);
  WalkEdge(c, d, firstX, lows, highs);
  const Selected pen(s.dc, CreatePen(PS_SOLID, 1, s.colour));
  for (int i = 0; i < span; ++i)
    if (lows[i] != -1 || highs[i] != -1) Line(s.dc, firstX + i, lows[i], firstX + i, highs[i] + 1);
}

void PaintStickLine(const StatementPaint& s, std::int32_t slot, std::int32_t bar) {
  double p1, p2, width, hollow;
  int y1, y2;
  if (!s.Value(0, bar, p1) || !s.Value(1, bar, p2) || !s.Value(2, bar, width) || !s.Value(3, bar, hollow) ||
      !s.g.Y(p1, y1) || !s.g.Y(p2, y2)) {
    return;
  }
  const PaneGeometry& g = s.g;
  const double k = slot - g.firstIndex;
  // The clamps here and below keep huge formula values within what the casts to int can hold.
  width = std::clamp(width, -1.0e4, 1.0e4);
  // A width of 4 covers the full bar and smaller ones are centred in it. With barWidth 8, gap 2
  // and k 3, width 2 gives left 10 * 3 + 2 + 2 = 34 and right 38, both counted from the pane's
  // left; width 0 puts both at 36.
  const int left = g.pane.left + static_cast<int>(std::clamp(
                                     (g.barWidth + g.gap) * k + g.gap + g.barWidth * (1 - width / 4) / 2, -1e6, 1e6));
  const int right = left + static_cast<int>(std::clamp(g.barWidth * width / 4, -1e6, 1e6));
  // `bottom` is one past the lower row, so a difference of 1 means that both prices fall on the
  // same row.
  const int top = std::min(y1, y2), bottom = std::max(y1, y2) + 1;
  // Flat and zero-width sticks would be empty rectangles or too thin to frame, so they are drawn
  // as a pixel or a line.
  if (bottom - top == 1) {
    if (right == left) {
      PutPixel(s.canvas, left, top, s.colour);
    } else {
      const Selected pen(s.dc, CreatePen(PS_SOLID, 1, s.colour));
      Line(s.dc, left, top, right, top);
    }
    return;
  }
  if (right == left) {
    const Selected pen(s.dc, CreatePen(PS_SOLID, 1, s.colour));
    Line(s.dc, left, top, left, bottom);
    return;
  }
  HBRUSH brush = CreateSolidBrush(s.colour);
  const RECT r{left, top, right, bottom};
  // Any value other than 0 draws just the frame. A negative width puts `right` before `left`,
  // which is why the normalizing helpers are used.
  if (hollow == 0) {
    FillRectNormalized(s.dc, r, brush);
  } else {
    FrameRectNormalized(s.dc, r, brush);
  }
  DeleteObject(brush);
}

void PaintCandleOrBar(const StatementPaint& s, std::int32_t slot, std::int32_t bar) {
  // The arguments come in the order high, open, low, close.
  double high, open, low, close;
  int yh, yo, yl, yc;
  if (!s.Value(0, bar, high) || !s.Value(1, bar, open) || !s.Value(2, bar, low) || !s.Value(3, bar, close) ||
      !s.g.Y(high, yh) || !s.g.Y(open, yo) || !s.g.Y(low, yl) || !s.g.Y(close, yc)) {
    return;
  }
  IndexPaintHost& host = GetIndexPaintHost();
  COLORREF colour;
  // -1 means that the formula gave no colour; the direction of the bar then picks one from the
  // scheme, and an unchanged bar takes the complement of slot 1.
  if (s.d->colour != -1) {
    colour = static_cast<COLORREF>(s.d->colour) & 0xFFFFFF;
  } else if (open < close) {
    colour = host.SchemeColour(SchemeSlot(3));
  } else if (open > close) {
    colour = host.SchemeColour(SchemeSlot(2));
  } else {
    colour = Complement(host.SchemeColour(SchemeSlot(1)));
  }
  const int left = s.g.SlotLeft(slot), right = s.g.SlotRight(slot), middle = (left + right) / 2;
  const int top = std::min(yo, yc), bottom = std::max(yo, yc) + 1;
  HDC dc = s.dc;
  if (s.d->kind == kDrawBarLine) {
    const Selected pen(dc, CreatePen(PS_SOLID, 1, colour));
    // The open tick is shorter than the close tick. With left 10 and right 20 the middle is 15 and
    // t is 3, so open runs from 12 to 15 and close from 15 to 20.
    const int t = (middle - left) * 3 / 5;
    // When open and close share a row, or the bar is one column wide, the two ticks would merge,
    // so a simpler shape replaces them. The high-low line below is drawn in each case.
    if (bottom - top == 1 && right == left) {
      PutPixel(s.canvas, left, top, colour);
    } else if (bottom - top == 1) {
      Line(dc, middle - t, top, right, top);
    } else if (right == left) {
      Line(dc, left, top, left, bottom);
    } else {
      Line(dc, middle - t, yo, middle, yo);
      Line(dc, middle, yc, right, yc);
    }
    Line(dc, middle, std::min(yh, yl), middle, std::max(yh, yl) + 1);
    return;
  }
  COLORREF dot = colour;
  // An unchanged bar differs here from its main colour: it takes slot 3, like a rising one.
  if (s.d->colour == -1) dot = host.SchemeColour(SchemeSlot(close < open ? 2 : 3));
  PaintCandleShape(s.canvas, {left, right, yo, yc, yh, yl, colour, dot, open > close || host.KLineMode() == 0});
}

void PaintPartLine(const StatementPaint& s, std::int32_t slot, std::int32_t prevSlot, std::int32_t bar,
                   std::int32_t prevBar) {
  POINT p;
  if (!s.PointAt(slot, 0, bar, p)) return;
  HDC dc = s.dc;
  const int x = p.x, y = p.y;
  // The three dot styles mark just the current bar and return before the previous point is looked
  // up, so they also work on the first bar.
  switch (s.d->dotStyle) {
    // Four short strokes form a hollow ring 5 pixels across with open corners.
    case 3: {
      const Selected pen(dc, CreatePen(PS_SOLID, 1, s.colour));
      Line(dc, x - 1, y - 2, x + 2, y - 2);
      Line(dc, x - 1, y + 2, x + 2, y + 2);
      Line(dc, x - 2, y - 1, x - 2, y + 2);
      Line(dc, x + 2, y - 1, x + 2, y + 2);
      return;
    }
    case 10: {
      const Selected pen(dc, CreatePen(PS_SOLID, 1, s.colour));
      Line(dc, x - 2, y - 2, x + 3, y + 3);
      Line(dc, x - 2, y + 2, x + 3, y - 3);
      return;
    }
    case 9: {
      const int t = s.d->thickness;
      // Thickness 0 hides the dots.
      if (t == 0) return;
      HBRUSH brush = CreateSolidBrush(s.colour);
      // The square has exactly t pixels a side. An odd t is centred on the point; an even one
      // reaches one pixel farther left and up, so 4 covers x - 2 to x + 1.
      const RECT r{x - t / 2, y - t / 2, x - t / 2 + t, y - t / 2 + t};
      FillRect(dc, &r, brush);
      DeleteObject(brush);
      return;
    }
    default:
      break;
  }
  POINT q;
  // A missing value at either end leaves a gap in the line.
  if (prevSlot < 0 || prevBar < 0 || !s.PointAt(prevSlot, 0, prevBar, q)) return;
  const Selected pen(dc, CreatePen(PS_SOLID, s.d->thickness, s.colour));
  Line(dc, q.x, q.y, x, y);
}

// Moves a point left of the pane along the line to its left edge, within the
// rows [top, bottom].
POINT ToLeftEdge(POINT from, POINT to, int left, int top, int bottom) {
  // The two points must differ in x, or the slope divides by zero; both callers test this first.
  const double slope = static_cast<double>(to.y - from.y) / (to.x - from.x);
  POINT p{left, static_cast<int>(std::clamp(to.y - (to.x - left) * slope, -1e6, 1e6))};
  // If the line meets the left edge outside the rows, it is cut at the row limit instead. From
  // (-10,50) to (10,150) with left 0 the slope is 5 and the edge is met at y 100; with top 120 the
  // result moves to (4,120).
  if ((p.y < top || p.y > bottom) && slope != 0) {
    p.y = p.y < top ? top : bottom;
    p.x = static_cast<int>(std::clamp(to.x - (to.y - p.y) / slope, -1e6, 1e6));
  }
  return p;
}

void PaintPolyLine(const StatementPaint& s, std::int32_t slot, std::int32_t bar) {
  // These two slots hold the last point's x and y between calls, with INT_MAX in the first for
  // none. They must start a pass that way, or the first segment would run from an old point.
  std::int32_t* held = s.d->painterValues;
  POINT p;
  if (!s.PointAt(slot, 0, bar, p)) {
    // A bar without a point breaks the line, and the next point starts a new one.
    held[0] = held[1] = INT_MAX;
    return;
  }
  if (held[0] != INT_MAX && s.Inside(p.x, p.y)) {
    POINT prev{held[0], held[1]};
    // The test for equal x protects the division in ToLeftEdge.
    if (prev.x < s.g.pane.left && prev.x != p.x)
      prev = ToLeftEdge(prev, p, s.g.pane.left, s.g.PlotTop(), s.g.pane.bottom);
    const Selected pen(s.dc, s.LinePen());
    Line(s.dc, prev.x, prev.y, p.x, p.y);
  }
  // The point is kept even when it lies outside the pane and nothing was drawn, so the line can
  // enter from there at a later bar.
  held[0] = p.x;
  held[1] = p.y;
}

void PaintDrawLine(const StatementPaint& s, std::int32_t slot, std::int32_t bar) {
  std::int32_t* held = s.d->painterValues;
  // The statement alternates between two states: waiting for a start, read from argument 0, and
  // holding one while it looks for an end in argument 2. Bars that lack the wanted value leave the
  // state as it is.
  const bool pending = held[0] != INT_MAX;
  POINT q;
  if (!s.PointAt(slot, pending ? 2 : 0, bar, q)) return;
  if (!pending) {
    held[0] = q.x;
    held[1] = q.y;
    return;
  }
  POINT start{held[0], held[1]};
  // Cleared before the checks below, so an end that cannot be drawn still uses up its start.
  held[0] = held[1] = INT_MAX;
  double extendValue = 0;
  s.Value(3, bar, extendValue);
  if (!s.Inside(q.x, q.y) || q.x == start.x) return;
  const PaneGeometry& g = s.g;
  const double slope = static_cast<double>(q.y - start.y) / (q.x - start.x);
  // Follows the line through both points to the right edge, then cuts it at the plot's top or
  // bottom if it leaves the rows earlier. This point is used only when argument 3 asks for the
  // extension.
  POINT end{g.pane.right, static_cast<int>(std::clamp(q.y - (q.x - g.pane.right) * slope, -1e6, 1e6))};
  if ((end.y < g.PlotTop() || end.y > g.pane.bottom) && slope != 0) {
    end.y = end.y < g.PlotTop() ? g.PlotTop() : g.pane.bottom;
    end.x = static_cast<int>(std::clamp(q.x - (q.y - end.y) / slope, -1e6, 1e6));
  }
  bool moved = false;
  if (start.x < g.pane.left) {
    start = ToLeftEdge(start, q, g.pane.left, g.pane.top, g.pane.bottom);
    moved = true;
  }
  // A start moved to the pane's edge is not a real end of the line and gets no mark.
  if (!moved) s.Square(start);
  s.Square(q);
  const Selected pen(s.dc, s.LinePen());
  const POINT to = extendValue != 0 ? end : q;
  Line(s.dc, start.x, start.y, to.x, to.y);
}

void PaintDrawSl(const StatementPaint& s, std::int32_t slot, std::int32_t bar) {
  double price, slope, length, direction;
  if (!s.Value(0, bar, price) || !s.Value(1, bar, slope) || !s.Value(2, bar, length) || !s.Value(3, bar, direction)) {
    return;
  }
  POINT p;
  if (!s.PointAt(slot, 0, bar, p) || !s.Inside(p.x, p.y)) return;
  s.Square(p);
  const PaneGeometry& g = s.g;
  const double k = slot - g.firstIndex;
  const Selected pen(s.dc, s.LinePen());
  // Draws one arm of n bars, to the right for sign 1 and to the left for sign -1; the slope is a
  // price change per bar.
  const auto part = [&](double n, double sign) {
    // A length below 1 leaves the arm running to the end of the visible range; 10.5 counts as 10
    // bars.
    if (length >= 1 && length < n) n = std::trunc(length);
    double end = price + sign * slope * n;
    // The arm is shortened in price terms, before any pixels, so its angle stays right. From price
    // 10 with slope 0.5 over 59 bars the end would be 39.5; with `high` at 20, n becomes 20 bars.
    if (slope != 0 && end > g.high) {
      n = sign * (g.high - price) / slope;
    } else if (slope != 0 && end < g.low) {
      n = sign * (g.low - price) / slope;
    }
    end = price + sign * slope * n;
    int y;
    if (!g.Y(end, y)) return;
    Line(s.dc, p.x, p.y, g.CentreAt(k + sign * n), y);
  };
  // Direction 1 draws left only, 2 both ways and any other value right only. With 100 visible bars
  // and k 40 the arms reach 59 bars right and 40 left.
  if (direction != 1) part(s.visibleCount - k - 1, 1);
  if (direction == 1 || direction == 2) part(k, -1);
}

void PaintVertLine(const StatementPaint& s, std::int32_t slot) {
  // No argument is read and no condition is tested here; the line is drawn for whichever slot the
  // caller passes.
  const int x = s.g.SlotCentre(slot);
  if (x < s.g.pane.left || x > s.g.pane.right) return;
  int top;
  if (!s.g.Y(s.g.high, top)) return;
  const Selected pen(s.dc, s.LinePen());
  Line(s.dc, x, top, x, PaneY(s.g.reversed, s.g.pane, 0));
}

bool HasStorage(const CVxIndexDraw* d) {
  // Bit k of the mask stands for argument k, and each mask must cover what the kind's painter
  // reads. DRAWLINE's 0xD is arguments 0, 2 and 3, the ones PaintDrawLine uses.
  const auto values = [d](unsigned mask) {
    for (int k = 0; k < 4; ++k)
      if ((mask & (1u << k)) && !d->argValues[k]) return false;
    return true;
  };
  const bool bits = d->conditionBits != nullptr;
  switch (d->kind) {
    case kDrawText:
    case kDrawIcon:
    case kDrawBmp:
    case kPolyLine:
    case kPartLine:
      return bits && values(0x1);
    case kDrawNumber:
      return bits && values(0x7);
    case kFillRgn:
      return bits && values(0x3);
    case kStickLine:
    case kDrawSl:
      return bits && values(0xF);
    case kDrawKLine:
    case kDrawBarLine:
      // Candles and bars are drawn without a condition, so their bits may be missing.
      return values(0xF);
    case kDrawLine:
      return bits && values(0xD);
    case kVertLine:
      return bits;
    default:
      return false;
  }
}

COLORREF Channel(COLORREF c, int shift) { return (c >> shift) & 0xFF; }

// A formula value turned into a colour or a direction: rounded, and anything
// not finite or out of range is 0.
std::int64_t Rounded(double v) {
  // The limit lies just under 2^53, well inside the 64-bit range, so the cast is always defined.
  if (!std::isfinite(v) || std::fabs(v) > 9.0e15) return 0;
  return static_cast<std::int64_t>(std::trunc(v + 0.5));
}

}  // namespace

void PaintDrawStatement(CVxIndexDraw* draw, EDibBitmap& canvas, double gap, double barWidth, std::int32_t slot,
                        std::int32_t prevSlot, std::int32_t firstIndex, std::int32_t visibleCount, std::int32_t bar,
                        std::int32_t prevBar, double pixelsPerUnit, double low, double high, const RECT& pane,
                        bool reversed) {
  // The two background kinds are painted once per pane by PaintBackgroundStatement, not bar by
  // bar.
  if (!draw || draw->kind == kDrawBkBmp || draw->kind == kDrawGbk || !canvas.GetDC() || !HasStorage(draw)) return;
  if (!std::isfinite(pixelsPerUnit) || !std::isfinite(barWidth) || !std::isfinite(gap)) return;
  StatementPaint s{draw, canvas, canvas.GetDC(), {}, visibleCount, 0};
  s.g.pane = pane;
  s.g.firstIndex = firstIndex;
  s.g.barWidth = barWidth;
  s.g.gap = gap;
  s.g.low = low;
  s.g.high = high;
  s.g.pixelsPerUnit = pixelsPerUnit;
  s.g.reversed = reversed;
  // The mask keeps the three colour bytes. PaintCandleOrBar ignores this default and picks its own
  // colour.
  s.colour = draw->colour != -1 ? static_cast<COLORREF>(draw->colour) & 0xFFFFFF
                                : Complement(GetIndexPaintHost().SchemeColour(SchemeSlot(1)));
  switch (draw->kind) {
    case kDrawText:
    case kDrawNumber:
    case kDrawIcon:
    case kDrawBmp:
      PaintObject(s, slot, bar);
      break;
    case kFillRgn:
      PaintFillRgn(s, slot, prevSlot, bar, prevBar);
      break;
    case kStickLine:
      PaintStickLine(s, slot, bar);
      break;
    case kDrawKLine:
    case kDrawBarLine:
      PaintCandleOrBar(s, slot, bar);
      break;
    case kPartLine:
      PaintPartLine(s, slot, prevSlot, bar, prevBar);
      break;
    case kPolyLine:
      PaintPolyLine(s, slot, bar);
      break;
    case kDrawLine:
      PaintDrawLine(s, slot, bar);
      break;
    case kDrawSl:
      PaintDrawSl(s, slot, bar);
      break;
    case kVertLine:
      PaintVertLine(s, slot);
      break;
    default:
      break;
  }
}

void PaintBackgroundStatement(CVxIndexDraw* draw, HDC dc, const RECT& pane, CVxIndex* indicator, const char* code,
                              std::uint8_t dataKind, std::int32_t unitCount, const STKNAME* instrument,
                              std::int32_t firstIndex, std::int32_t visibleCount, const std::uint32_t* times,
                              std::uint32_t timesCount, const KLineBar* bars, std::uint32_t barCount,
                              std::int32_t priceDivisor) {
  if (!draw || (draw->kind != kDrawBkBmp && draw->kind != kDrawGbk) || !dc || !times || !bars || barCount == 0) return;
  if (firstIndex < 0 || visibleCount <= 0 || static_cast<std::uint32_t>(firstIndex) >= timesCount) return;
  // The sum is made in 64 bits so that it cannot overflow, then held to the last time: first 90
  // and 50 visible of 100 times give 99.
  const std::uint32_t last =
      static_cast<std::uint32_t>(std::min<std::int64_t>(std::int64_t{firstIndex} + visibleCount - 1, timesCount - 1));
  // Nothing is painted when the bars begin at or after the last visible time or end before the
  // first one.
  if (!(bars[0].time < times[last]) || bars[barCount - 1].time < times[firstIndex]) return;
  // The statement is judged at the newest bar not later than the right end of the view, so
  // scrolling can switch the background on or off.
  const int bar = bars[barCount - 1].time <= times[last] ? static_cast<int>(barCount - 1)
                                                         : FindBarAtOrBefore(bars, barCount, times[last]);
  if (bar < 0) return;
  double condition, args[4];
  EvaluateDrawStatementAt(draw, indicator, code, dataKind, unitCount, instrument, bars, barCount,
                          static_cast<std::uint32_t>(bar), priceDivisor, &condition, args);
  if (condition == 0 || !std::isfinite(condition)) return;
  if (draw->kind == kDrawBkBmp) {
    HBITMAP picture = draw->gdiObject;
    if (!picture) {
      picture = LoadStatementPicture(draw->text);
      if (!picture) return;
      KeepStatementObject(draw, picture);
    }
    SIZE size{};
    GetBitmapSize(picture, &size);
    const int x = pane.left + 1, y = pane.top + PaneTitleHeight;
    // The picture keeps its own size and is cropped to the pane, never stretched.
    const int width = std::min<int>(size.cx, pane.right - x) - 1;
    const int height = std::min<int>(size.cy, pane.bottom - y);
    if (width <= 0 || height <= 0) return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, picture);
    BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    return;
  }
  // Arguments 0 and 1 are the two end colours and argument 2 is the direction.
  const auto c1 = static_cast<COLORREF>(Rounded(args[0]) & 0xFFFFFF);
  const auto c2 = static_cast<COLORREF>(Rounded(args[1]) & 0xFFFFFF);
  const std::int64_t direction = Rounded(args[2]);
  const RECT area{pane.left + 1, pane.top + PaneTitleHeight, pane.right, pane.bottom};
  // Directions other than 0 and 1 paint nothing, while a non-finite one has been rounded to 0 and
  // counts as left to right.
  if (area.right <= area.left || area.bottom <= area.top || (direction != 0 && direction != 1)) return;
  // Each channel moves on its own from c1 towards c2: 0 and 200 at t 0.25 give 50. t stays below
  // 1, so the last strip comes close to c2 without having to equal it.
  const auto mix = [&](double t) {
    const auto channel = [&](int shift) {
      const double a = Channel(c1, shift), b = Channel(c2, shift);
      return static_cast<COLORREF>(static_cast<int>(a + (b - a) * t)) << shift;
    };
    return channel(0) | channel(8) | channel(16);
  };
  if (direction == 0) {
    // Direction 0 paints one column at a time and stops at area.right - 2, leaving the last column
    // of the area free.
    for (int x = area.left; x <= area.right - 2; ++x) {
      HBRUSH brush = CreateSolidBrush(mix(static_cast<double>(x - area.left) / (area.right - area.left)));
      const RECT column{x, area.top, x + 1, area.bottom};
      FillRect(dc, &column, brush);
      DeleteObject(brush);
    }
  } else {
    for (int y = area.top; y <= area.bottom - 1; ++y) {
      HBRUSH brush = CreateSolidBrush(mix(static_cast<double>(y - area.top) / (area.bottom - area.top)));
      // The rows end at the same column as the fill in the other direction.
      const RECT row{area.left, y, area.right - 1, y + 1};
      FillRect(dc, &row, brush);
      DeleteObject(brush);
    }
  }
}
