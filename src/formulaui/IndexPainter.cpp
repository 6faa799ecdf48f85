/*
 * Paints an indicator's outputs, drawing statements and trade marks into a bitmap. DrawIndex
 * collects the shared inputs in a PanePaint, finds the extremes to label, and paints from back to
 * front: last price line, pictures, outputs, other statements, chained indicators, then orders and
 * positions. The output painters walk slots, map each to a bar index and its values to pixel rows,
 * and pass over slots where a step fails. HighLowLabels reports the labelled extremes without
 * drawing, and DrawIndexGraphics handles the two background statements in a separate call.
 */
#include "formulaui/IndexPainter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "controls/SmoothLine.h"
#include "core/EDibBitmap.h"
#include "formula/FormulaMemory.h"
#include "formula/VxIndex.h"
#include "formulaui/DrawStatementPainter.h"
#include "formulaui/IndexPaintHost.h"
#include "formulaui/PaintTools.h"
#include "market/MarketRecords.h"
#include "platform/text/GbkCodec.h"
#include "trade/TradeLinkRecords.h"

using namespace formulaui;

namespace {

// Both the pane kind and the flag are needed. DrawIndex then obtains the range from
// GetIndexValueRange before it checks or uses low and high.
bool OwnScaleOverlay(const CVxIndex* ind) {
  return ind->PaneKind() == kIndexPaneOverlay && (ind->flags & kIndexRelativeOverlay);
}

// Everything one DrawIndex pass shares.
struct PanePaint {
  // DrawIndex initialises these fields by position, so their order must match its list. Bitmap,
  // window and host are references and have to outlive the pass.
  CVxIndex* ind;
  EDibBitmap& bitmap;
  HDC dc;
  const PaneWindow& w;
  PaneGeometry g;
  // Bars with results, capped at the window's bar count.
  std::uint32_t computed;
  // Prices in bar and tower records are divided by this to reach the units of g.low and g.high.
  double divisor;
  IndexPaintHost& host;
  int kLineMode;
  // Needs both the caller's wish and the host's AntiAlias setting, and affects lines of thickness
  // 1 only.
  bool smoothLines;
  // Scales the number printed in a high or low label, not the place where the label stands.
  double labelFactor;
  VisibleBars bar;

  // Takes the one-based colour number: Scheme(13) reads slot 12.
  COLORREF Scheme(int n) const { return host.SchemeColour(SchemeSlot(n)); }
  // The value in the range that is nearest to zero: a range of 5 to 10 gives 5, -10 to -2 gives
  // -2, and -3 to 4 gives 0.
  double StickBase() const { return g.low > 0 ? g.low : (g.high < 0 ? g.high : 0.0); }
};

// Selection markers of one output: a 5 x 5 square inverted in place, at most
// one every 70 pixels.
struct Markers {
  bool on;
  // INT_MIN means that no marker has been set yet, so the first point gets one.
  int lastX = INT_MIN;
  // Expects x to grow from call to call, as it does when slots are walked from left to right.
  // After a marker at 100 the next can stand at 170 or later.
  void At(EDibBitmap& b, int x, int y) {
    if (!on || (lastX != INT_MIN && x <= lastX + 69)) return;
    lastX = x;
    if (!b.GetBits()) return;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        // Leaves out the inner 3 x 3, so only the outline of 16 pixels is inverted.
        if (std::abs(dx) != 2 && std::abs(dy) != 2) continue;
        const int px = x + dx, py = y + dy;
        if (!b.Writable(px, py)) continue;
        BYTE* p = b.PixelAt(px, py);
        // Inverting keeps the marker apart from what lies under it, but a second pass over the
        // same pixel would restore it.
        p[0] ^= 0xFF;
        p[1] ^= 0xFF;
        p[2] ^= 0xFF;
      }
  }
};

// Rising, falling and equal colours of the bar-shaped styles.
struct BarColours {
  COLORREF rising, falling, equal;
  // A colour given in the formula replaces all three, so direction no longer shows in the colour.
  // Otherwise equal bars take the complement of scheme colour 1, which PaintMarkBox uses as its
  // fill.
  BarColours(const PanePaint& p, bool given, COLORREF colour)
      : rising(given ? colour : p.Scheme(3)),
        falling(given ? colour : p.Scheme(2)),
        equal(given ? colour : Complement(p.Scheme(1))) {}
  // 0 rising, 1 falling, 2 equal.
  static int Kind(double open, double close) { return open > close ? 1 : (open < close ? 0 : 2); }
  COLORREF Colour(int kind) const { return kind == 0 ? rising : (kind == 1 ? falling : equal); }
};

// Draws an arrow whose tip is one pixel from the bar's centre: columns of 1, 3 and 5 pixels, then
// a tail up to offset 11, with the text from offset 13. `side` mirrors the whole figure.
void PaintHighLowLabel(const PanePaint& p, int centre, int y, double value, bool atLow) {
  HDC dc = p.dc;
  const COLORREF ink = p.Scheme(13);
  char text[64];
  const int decimals = p.ind->instrument ? std::min<int>(p.ind->instrument->decimals, 9) : 2;
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  SIZE size{};
  const int length = static_cast<int>(std::strlen(text));
  GetTextExtentPoint32A(dc, text, length, &size);
  int side = -1;  // the label stands left of the bar unless that reaches the pane's edge
  // With the pane's left edge at 0 and a text 40 wide, a bar at 60 would start the text at 7, less
  // than 15, so the label goes right; a bar at 70 gives 17 and it stays left.
  if (centre - 13 - size.cx < p.g.pane.left + 15) side = 1;
  PutPixel(p.bitmap, centre + side, y, ink);
  for (int d = -1; d <= 1; ++d) PutPixel(p.bitmap, centre + 2 * side, y + d, ink);
  for (int d = -2; d <= 2; ++d) PutPixel(p.bitmap, centre + 3 * side, y + d, ink);
  for (int x = 4; x <= 11; ++x) PutPixel(p.bitmap, centre + x * side, y, ink);
  int top = y - size.cy / 2;
  // The text is centred on the row, then held in place: a low label may end at most 4 pixels below
  // the pane's bottom, and a high label starts no higher than the plot.
  if (atLow) {
    top = std::min(top, static_cast<int>(p.g.pane.bottom) + 4 - size.cy);
  } else {
    top = std::max(top, p.g.PlotTop());
  }
  const int x = side < 0 ? centre - 13 - size.cx : centre + 13;
  const COLORREF old = SetTextColor(dc, ink);
  TextOutA(dc, x, top, text, length);
  SetTextColor(dc, old);
}

// Paints candles or open-high-low-close bars. `hiLo` may be null, and then no labels are placed.
void PaintBars(const PanePaint& p, const CVxIndexVariable& v, Markers& markers, const KLineBar* hiLo) {
  const bool given = v.flags & kVarColourGiven;
  const BarColours colours(p, given, OutputColour(v.flags, v.colour));
  // The number of records the result block holds. A bar index can lie beyond it, so the index is
  // checked against it before a record is read.
  const std::size_t have = FormulaMemSize(v.results) / sizeof(KLineBar);
  const auto* records = static_cast<const KLineBar*>(v.results);
  // Starting as done switches the labels off, both without extremes and for an output with its own
  // colour.
  bool highDone = given || !hiLo, lowDone = given || !hiLo;
  const std::int32_t end = p.w.End();
  const std::int32_t start = p.w.PaintStart();
  // Slot s's bar and its four prices' y, or null where it has none or one is off the plot.
  auto place = [&](std::int32_t s, int& yo, int& yc, int& yh, int& yl) -> const KLineBar* {
    const std::int32_t b = p.bar(s);
    if (b < 0 || static_cast<std::size_t>(b) >= have) return nullptr;
    const KLineBar& k = records[b];
    if (!p.g.Y(k.open / p.divisor, yo) || !p.g.Y(k.close / p.divisor, yc) || !p.g.Y(k.high / p.divisor, yh) ||
        !p.g.Y(k.low / p.divisor, yl)) {
      return nullptr;
    }
    return &k;
  };
  // Slots before the painted ones draw nothing, but the extremes' labels are
  // placed at the first bar that holds them and may reach into painted slots.
  for (std::int32_t s = p.w.firstIndex; s < start && !(highDone && lowDone); ++s) {
    int yo, yc, yh, yl;
    const KLineBar* placed = place(s, yo, yc, yh, yl);
    if (placed == nullptr) continue;
    const KLineBar& k = *placed;
    // Exact comparison works because hiLo holds copies of undivided record prices. When several
    // bars share the extreme, the first one placed gets the label.
    if (!highDone && k.high == hiLo->high) {
      highDone = true;
      PaintHighLowLabel(p, p.g.SlotCentre(s), yh, k.high / p.divisor * p.labelFactor, false);
    }
    if (!lowDone && k.low == hiLo->low) {
      lowDone = true;
      PaintHighLowLabel(p, p.g.SlotCentre(s), yl, k.low / p.divisor * p.labelFactor, true);
    }
  }
  for (std::int32_t s = start; s < end; ++s) {
    int yo, yc, yh, yl;
    const KLineBar* placed = place(s, yo, yc, yh, yl);
    if (placed == nullptr) continue;
    const KLineBar& k = *placed;
    const int kind = BarColours::Kind(k.open, k.close);
    const COLORREF ink = colours.Colour(kind);
    const int left = p.g.SlotLeft(s), right = p.g.SlotRight(s), middle = (left + right) / 2;
    if (v.style == kStyleKStick) {
      // Falling candles are filled in either mode; rising and equal ones only in mode 0.
      const bool filled = kind == 1 || p.kLineMode == 0;
      PaintCandleShape(p.bitmap, {left, right, yo, yc, yh, yl, colours.Colour(kind), colours.Colour(kind), filled});
    } else if (yh == yl) {
      // The fill's right edge is exclusive, so a slot without width would show nothing; it gets a
      // single pixel instead.
      if (left == right) {
        PutPixel(p.bitmap, left, yh, ink);
      } else {
        FillBits(p.bitmap, left, yh, right, yh + 1, ink);
      }
    } else if (left == right) {
      // On a reversed scale the high lies below the low, so the two rows are put in order first.
      FillBits(p.bitmap, left, std::min(yh, yl), left + 1, std::max(yh, yl) + 1, ink);
    } else {
      // The opening tick covers three fifths of the left half. With left 10 and right 20 the
      // middle is 15 and t is 3: the open takes columns 12 to 14, the close 15 to 19.
      const int t = (middle - left) * 3 / 5;
      FillBits(p.bitmap, middle, std::min(yh, yl), middle + 1, std::max(yh, yl) + 1, ink);
      FillBits(p.bitmap, middle - t, yo, middle, yo + 1, ink);
      FillBits(p.bitmap, middle, yc, right, yc + 1, ink);
    }
    markers.At(p.bitmap, middle, yc);
    // Checked after the bar is drawn, so the label lies over its own bar, while bars further right
    // are painted over it where they meet.
    if (!highDone && k.high == hiLo->high) {
      highDone = true;
      PaintHighLowLabel(p, p.g.SlotCentre(s), yh, k.high / p.divisor * p.labelFactor, false);
    }
    if (!lowDone && k.low == hiLo->low) {
      lowDone = true;
      PaintHighLowLabel(p, p.g.SlotCentre(s), yl, k.low / p.divisor * p.labelFactor, true);
    }
  }
}

// A record can hold a rising block, a falling block or both, and its kind decides which are
// painted.
void PaintTowers(const PanePaint& p, const CVxIndexVariable& v) {
  const bool given = v.flags & kVarColourGiven;
  const BarColours colours(p, given, OutputColour(v.flags, v.colour));
  const std::size_t have = FormulaMemSize(v.results) / sizeof(TowerRecord);
  const auto* records = static_cast<const TowerRecord*>(v.results);
  const std::int32_t end = p.w.End();
  for (std::int32_t s = p.w.PaintStart(); s < end; ++s) {
    const std::int32_t b = p.bar(s);
    if (b < 0 || static_cast<std::size_t>(b) >= have) continue;
    const TowerRecord& t = records[b];
    const int left = p.g.SlotLeft(s), right = p.g.SlotRight(s);
    const auto block = [&](std::uint32_t a, std::uint32_t c, int kind, bool filled) {
      int ya, yc;
      if (!p.g.Y(a / p.divisor, ya) || !p.g.Y(c / p.divisor, yc)) return;
      // The same two rows serve as open and close and as high and low, so the shape has no wick
      // outside its body.
      PaintCandleShape(p.bitmap, {left, right, ya, yc, ya, yc, colours.Colour(kind), colours.Colour(kind), filled});
    };
    // Kinds 3 and 6 pass both tests and paint two blocks. Kinds 4 and 5 paint the falling block
    // alone.
    if (t.kind <= 3 || t.kind == 6) block(t.upUpper, t.upLower, 0, p.kLineMode == 0);
    if (t.kind >= 3 && t.kind <= 6) block(t.downLower, t.downUpper, 1, true);
  }
}

// VOLSTICK, COLORSTICK and STICK stand on the range's base.
void PaintSticks(const PanePaint& p, const CVxIndexVariable& v, Markers& markers) {
  const bool given = v.flags & kVarColourGiven;
  const COLORREF own = OutputColour(v.flags, v.colour);
  // STICK counts as having a given colour, so it uses its own whatever the value. COLORSTICK
  // without a given colour takes the falling one for values below zero.
  const BarColours colours(p, given || v.style == kStyleStick, own);
  const auto* values = static_cast<const double*>(v.results);
  const std::size_t have = FormulaMemSize(v.results) / sizeof(double);
  int yb;
  // Without a row for the base no stick can be measured, so the whole output is left out.
  if (!p.g.Y(p.StickBase(), yb)) return;
  const std::int32_t end = p.w.End();
  for (std::int32_t s = p.w.PaintStart(); s < end; ++s) {
    const std::int32_t b = p.bar(s);
    if (b < 0 || static_cast<std::size_t>(b) >= have) continue;
    int y;
    if (!p.g.Y(values[b], y)) continue;
    const int centre = p.g.SlotCentre(s);
    if (v.style == kStyleVolStick) {
      const KLineBar& bar = p.w.bars[b];
      // Direction comes from the window's own bars, not from the output's values, and a close
      // equal to the open counts as rising, unlike in BarColours::Kind.
      const int kind = bar.close >= bar.open ? 0 : 1;
      const COLORREF ink = colours.Colour(kind);
      const int left = p.g.SlotLeft(s), right = p.g.SlotRight(s);
      const int top = std::max(std::min(y, yb), p.g.PlotTop());
      // The bottom is exclusive, hence the extra row. With the value at 40 and the base at 50,
      // rows 40 to 49 are covered; if both are 50, the branch for flat sticks draws row 49.
      const int bottom = std::min(std::max(y, yb), static_cast<int>(p.g.pane.bottom) + 1);
      if (left == right) {
        FillBits(p.bitmap, left, top, left + 1, bottom, ink);
      } else if (bottom - top <= 1) {
        FillBits(p.bitmap, left, bottom - 1, right, bottom, ink);
      } else if (kind == 1 || p.kLineMode == 0) {
        FillBits(p.bitmap, left, top, right, bottom, ink);
      } else {
        FrameBits(p.bitmap, left, top, right, bottom, ink);
      }
    } else {
      // A line from the base to the value, the value's own row excluded.
      const COLORREF ink = colours.Colour(v.style == kStyleColorStick && values[b] < 0 ? 1 : 0);
      if (y == yb) {
        PutPixel(p.bitmap, centre, y, ink);
      } else if (y < yb) {
        // With y 40 and base 50 this fills rows 41 to 50. Below the base, with y 60, the other
        // branch fills rows 50 to 59.
        FillBits(p.bitmap, centre, y + 1, centre + 1, yb + 1, ink);
      } else {
        FillBits(p.bitmap, centre, yb, centre + 1, y, ink);
      }
    }
    markers.At(p.bitmap, centre, y);
  }
}

void PaintDots(const PanePaint& p, const CVxIndexVariable& v, Markers& markers) {
  const COLORREF colour = OutputColour(v.flags, v.colour);
  const auto* values = static_cast<const double*>(v.results);
  const std::size_t have = FormulaMemSize(v.results) / sizeof(double);
  // Created for POINTDOT alone. With thickness 0 there is no brush and no dot, yet the selection
  // marker is still set.
  HBRUSH brush = v.style == kStylePointDot && v.thickness != 0 ? CreateSolidBrush(colour) : nullptr;
  const int t = static_cast<int>(v.thickness);
  const std::int32_t end = p.w.End();
  for (std::int32_t s = p.w.PaintStart(); s < end; ++s) {
    const std::int32_t b = p.bar(s);
    int y;
    if (b < 0 || static_cast<std::size_t>(b) >= have || !p.g.Y(values[b], y)) continue;
    const int c = p.g.SlotCentre(s);
    if (v.style == kStyleCircleDot) {
      // Four sides of three pixels at distance 2, with the corners left open, give a ring of 12
      // pixels.
      for (int d = -1; d <= 1; ++d) {
        PutPixel(p.bitmap, c + d, y - 2, colour);
        PutPixel(p.bitmap, c + d, y + 2, colour);
        PutPixel(p.bitmap, c - 2, y + d, colour);
        PutPixel(p.bitmap, c + 2, y + d, colour);
      }
    } else if (v.style == kStyleCrossDot) {
      for (int d = -2; d <= 2; ++d) {
        PutPixel(p.bitmap, c + d, y + d, colour);
        PutPixel(p.bitmap, c + d, y - d, colour);
      }
    } else if (brush) {
      // A square of t by t pixels around the point. FillRect excludes the right and bottom edges,
      // so t 3 at centre 10 covers 9 to 11.
      const RECT r{c - t / 2, y - t / 2, c - t / 2 + t, y - t / 2 + t};
      FillRect(p.dc, &r, brush);
    }
    markers.At(p.bitmap, c, y);
  }
  // FillRect takes the brush directly, so it was never selected into the device context and can be
  // deleted as it is.
  if (brush) DeleteObject(brush);
}

// The price-level volume histogram of the internal line style, blended over
// the chart at a constant opacity.
void PaintVolumeAtPrice(const PanePaint& p, const CVxIndexVariable& v) {
  const int plot = p.g.PlotHeight();
  // One level for each 15 pixels of plot height, within the size of `sums`: a plot of 300 gives 20
  // levels.
  const int n = std::clamp(plot / 15, 1, 128);
  const double span = (p.g.high - p.g.low) / n;
  // Written as a negation so that a span that is not a number is turned away too.
  if (!(span > 0)) return;
  double sums[128] = {};
  const auto* values = static_cast<const double*>(v.results);
  const std::size_t have = FormulaMemSize(v.results) / sizeof(double);
  const std::int32_t end = p.w.End();
  // Starts at the first visible slot, not at PaintStart: the sums need the whole window even when
  // only part of it is repainted.
  for (std::int32_t s = p.w.firstIndex; s < end; ++s) {
    const std::int32_t b = p.bar(s);
    if (b < 0 || static_cast<std::size_t>(b) >= have || !std::isfinite(values[b])) continue;
    const double i = std::floor((values[b] - p.g.low) / span);
    // The test is made on the double, because converting one outside int's range is undefined. A
    // value equal to the top of the range gives i = n and is not counted.
    if (i >= 0 && i < n) sums[static_cast<int>(i)] += p.w.bars[b].volume;
  }
  const double largest = *std::max_element(sums, sums + n);
  // Keeps the division by `largest` below from meeting a window without volume.
  if (!(largest > 0.01)) return;
  const COLORREF ink = p.Scheme(5);
  if (!p.bitmap.GetBits()) return;
  const int width = p.g.pane.right - p.g.pane.left - 2;
  for (int i = 0; i < n; ++i) {
    // The level with the most volume spans the pane's width less 2, and the others are in
    // proportion. Bars grow leftward from the right edge.
    const int length = static_cast<int>(width * sums[i] / largest);
    // Level 0 is the lowest price and so gets the lowest row. With 20 levels and the plot top at
    // 0, level 19 starts at row 6 and level 0 at 291.
    int top = p.g.PlotTop() + 6 + (n - 1 - i) * 15;
    // Mirrors the row inside the plot; the 10 is the bar's own height.
    if (p.g.reversed) top = p.g.pane.bottom - (top - p.g.PlotTop()) - 10;
    const int right = p.g.pane.right - 1;
    // Clipping both loops to the writable box makes a check for each pixel unnecessary.
    const RECT box = p.bitmap.WriteBox();
    for (int y = std::max<int>(top, box.top); y < std::min<int>(top + 10, box.bottom); ++y) {
      for (int x = std::max<int>(right - length, box.left); x < std::min<int>(right, box.right); ++x) {
        BYTE* px = p.bitmap.PixelAt(x, y);
        // COLORREF keeps red in its low byte while the bitmap's pixel starts with blue, so the
        // channels are listed from the high byte down.
        const int src[3] = {static_cast<int>((ink >> 16) & 0xFF), static_cast<int>((ink >> 8) & 0xFF),
                            static_cast<int>(ink & 0xFF)};
        // Ink weighs 72 of 255 and the existing pixel 183: ink 255 over 0 gives 72, and over 255
        // it stays 255.
        for (int c = 0; c < 3; ++c) px[c] = static_cast<BYTE>((src[c] * 72 + px[c] * (255 - 72)) / 255);
      }
    }
  }
}

// A line through the bar centres: one polyline per run of bars; a slot
// without a bar or a value that is not finite ends a run.
void PaintLine(const PanePaint& p, const CVxIndexVariable& v, Markers& markers) {
  // Thickness 0 hides the line, and its selection markers with it.
  if (v.thickness == 0) return;
  const COLORREF colour = OutputColour(v.flags, v.colour);
  const auto* values = static_cast<const double*>(v.results);
  const std::size_t have = FormulaMemSize(v.results) / sizeof(double);
  const bool smooth = v.thickness == 1 && p.smoothLines;
  std::vector<POINT> run;
  run.reserve(static_cast<std::size_t>(std::max(p.w.visibleCount, 0)) + 1);
  // Smoothed lines are written straight into the bitmap and need no pen, so `pen` and `old` stay
  // null for them.
  HPEN pen = smooth ? nullptr : CreatePen(PS_SOLID, static_cast<int>(v.thickness), colour);
  HGDIOBJ old = pen ? SelectObject(p.dc, pen) : nullptr;
  const auto flush = [&] {
    if (run.empty()) return;
    if (smooth) {
      // Lets a run of one bar show as a single pixel, since the loop below needs two points.
      PutPixel(p.bitmap, run[0].x, run[0].y, colour);
      for (std::size_t i = 1; i < run.size(); ++i)
        controls::DrawSmoothLineOnDib(p.bitmap, run[i - 1].x, run[i - 1].y, run[i].x, run[i].y, colour);
    } else if (run.size() == 1) {
      // Polyline needs at least two points, so a lone point is drawn as a line to the next column.
      Line(p.dc, run[0].x, run[0].y, run[0].x + 1, run[0].y);
    } else {
      Polyline(p.dc, run.data(), static_cast<int>(run.size()));
    }
    run.clear();
  };
  const std::int32_t end = p.w.End();
  for (std::int32_t s = p.w.PaintStart(); s < end; ++s) {
    const std::int32_t b = p.bar(s);
    int y;
    if (b < 0 || static_cast<std::size_t>(b) >= have || !p.g.Y(values[b], y)) {
      flush();
      continue;
    }
    const POINT q{p.g.SlotCentre(s), y};
    // Neighbouring bars can share a pixel when slots are narrow; repeating the point would add
    // nothing to the line.
    if (!run.empty() && run.back().x == q.x && run.back().y == q.y) continue;
    run.push_back(q);
    markers.At(p.bitmap, q.x, q.y);
  }
  // The last run has no gap after it to end it, and it must be drawn while the pen is still
  // selected.
  flush();
  if (pen) {
    // A pen must leave the device context before it is deleted.
    SelectObject(p.dc, old);
    DeleteObject(pen);
  }
}

void PaintOutput(const PanePaint& p, const CVxIndexVariable& v, const KLineBar* hiLo) {
  // Fresh for each output, so the 70-pixel spacing starts anew with every line.
  Markers markers{p.ind->selected != 0};
  switch (v.style) {
    case kStyleKStick:
    case kStyleBarStick:
      PaintBars(p, v, markers, hiLo);
      break;
    case kStyleTowerStick:
      PaintTowers(p, v);
      break;
    case kStylePointFigure:
      break;
    case kStyleVolStick:
    case kStyleColorStick:
    case kStyleStick:
      PaintSticks(p, v, markers);
      break;
    case kStyleCircleDot:
    case kStyleCrossDot:
    case kStylePointDot:
      PaintDots(p, v, markers);
      break;
    case kStyleSslInternal:
      // The histogram goes first so that the line lies over it.
      if (v.thickness != 0) PaintVolumeAtPrice(p, v);
      PaintLine(p, v, markers);
      break;
    default:
      PaintLine(p, v, markers);
      break;
  }
}

// The extremes of the first drawn bar-shaped output over the visible bars.
bool HighLowReference(const PanePaint& p, KLineBar& out) {
  for (const CVxIndexVariable* v = p.ind->variables.get(); v; v = v->next.get()) {
    if (!OutputShown(v->flags, v->colour, v->style) || !v->results) continue;
    if (v->style != kStyleKStick && v->style != kStyleBarStick) continue;
    const std::size_t have = FormulaMemSize(v->results) / sizeof(KLineBar);
    const auto* records = static_cast<const KLineBar*>(v->results);
    bool found = false;
    for (std::int32_t s = p.w.firstIndex; s < p.w.End(); ++s) {
      const std::int32_t b = p.bar(s);
      if (b < 0 || static_cast<std::size_t>(b) >= have) continue;
      if (!found || records[b].high > out.high) out.high = records[b].high;
      if (!found || records[b].low < out.low) out.low = records[b].low;
      found = true;
    }
    return found;
  }
  return false;
}

// Called twice by DrawIndex: DRAWBMP statements go under the outputs and the other kinds over
// them. The two background kinds are passed over here and belong to DrawIndexGraphics.
void PaintStatements(const PanePaint& p, bool picturesOnly) {
  const PaneGeometry& g = p.g;
  const std::int32_t end = p.w.End();
  const auto paint = [&](CVxIndexDraw* d, std::int32_t s, std::int32_t prevSlot, std::int32_t b, std::int32_t pb) {
    PaintDrawStatement(d, p.bitmap, g.gap, g.barWidth, s, prevSlot, g.firstIndex, p.w.visibleCount, b, pb,
                       g.pixelsPerUnit, g.low, g.high, g.pane, g.reversed);
  };
  for (CVxIndexDraw* d = p.ind->draws.get(); d; d = d->next.get()) {
    if ((d->kind == kDrawBmp) != picturesOnly) continue;
    // Reset before each statement's walk, so values left from an earlier pass do not carry over.
    d->painterValues[0] = d->painterValues[1] = INT_MAX;
    switch (d->kind) {
      case kDrawBkBmp:
      case kDrawGbk:
        break;
      case kFillRgn:
      case kPartLine:
        // Each piece joins a slot to the one before it, so the walk starts at the second visible
        // slot. Both slots need a bar, but the condition is tested at the later one only.
        for (std::int32_t s = p.w.firstIndex + 1; s < end; ++s) {
          const std::int32_t b = p.bar(s), pb = p.bar(s - 1);
          if (b >= 0 && pb >= 0 && DrawBit(d, b)) paint(d, s, s - 1, b, pb);
        }
        break;
      case kPolyLine: {
        // From the nearest earlier slot whose bar holds the condition, so the
        // line enters the pane from the left.
        std::int32_t from = p.w.firstIndex;
        // The first visible slot is tested as well. If no slot qualifies, `from` stays at the
        // start of the window.
        for (std::int32_t s = p.w.firstIndex; s >= 0; --s) {
          const std::int32_t b = p.w.BarAt(s, p.computed);
          if (b >= 0 && DrawBit(d, b)) {
            from = s;
            break;
          }
        }
        for (std::int32_t s = from; s < end; ++s) {
          const std::int32_t b = s < p.w.firstIndex ? p.w.BarAt(s, p.computed) : p.bar(s);
          if (b >= 0 && DrawBit(d, b)) paint(d, s, -1, b, -1);
        }
        break;
      }
      case kDrawLine:
        if (!d->conditionBits || !d->argValues[0] || !d->argValues[2]) break;
        // Starts at slot 0, because a line begun left of the window can end or run on inside it.
        for (std::int32_t s = 0; s < end; ++s) {
          const std::int32_t b = s < p.w.firstIndex ? p.w.BarAt(s, p.computed) : p.bar(s);
          if (b >= 0 && DrawBit(d, b)) paint(d, s, -1, b, -1);
        }
        break;
      case kDrawKLine:
      case kDrawBarLine:
        for (std::int32_t s = p.w.firstIndex; s < end; ++s) {
          const std::int32_t b = p.bar(s);
          // These two statements have no condition argument, so a slot needs nothing more than a
          // bar.
          if (b >= 0) paint(d, s, -1, b, -1);
        }
        break;
      default:
        for (std::int32_t s = p.w.firstIndex; s < end; ++s) {
          const std::int32_t b = p.bar(s);
          if (b >= 0 && DrawBit(d, b)) paint(d, s, s - 1, b, -1);
        }
        break;
    }
  }
}

// The cache compares pointers, not text, so pass string literals, whose address and content stay
// fixed. A deque keeps earlier elements in place when it grows at the end, which lets OrderCaption
// hold two references across further calls. The cache has no lock and needs a single thread.
const std::string& Gbk(const char* utf8) {
  // The few captions of the marks, converted once.
  static std::deque<std::pair<const char*, std::string>> cache;
  for (const auto& [key, value] : cache)
    if (key == utf8) return value;
  cache.emplace_back(utf8, platform::GBK(utf8));
  return cache.back().second;
}

int PriceDecimals(const CVxIndex* ind) { return ind->instrument ? std::min<int>(ind->instrument->decimals, 9) : 2; }

// The box stands above the line when 16 pixels are free under the pane title, otherwise below it.
// The extra width of 8 leaves 4 pixels on either side of the text, which the callers start at left
// + 4.
void PaintMarkBox(const PanePaint& p, int y, int width, COLORREF frame, int& textTop) {
  const int left = p.g.pane.left;
  RECT r;
  if (y - p.g.pane.top - PaneTitleHeight < 16) {
    r = {left, y, left + width + 8, y + 16};
    textTop = y;
  } else {
    r = {left, y - 16, left + width + 8, y + 1};
    textTop = y - 15;
  }
  const Selected pen(p.dc, CreatePen(PS_SOLID, 1, frame));
  const Selected brush(p.dc, CreateSolidBrush(p.Scheme(1)));
  Rectangle(p.dc, r.left, r.top, r.right, r.bottom);
}

// The row of a mark's price, held inside the range, with its line across the pane.
int MarkLine(const PanePaint& p, double price, int style, int width, COLORREF colour) {
  int y = p.g.pane.bottom;
  // A price outside the range is thus marked at the nearer edge instead of being dropped.
  p.g.Y(std::clamp(price, p.g.low, p.g.high), y);
  const Selected pen(p.dc, CreatePen(style, width, colour));
  Line(p.dc, p.g.pane.left, y, p.g.pane.right, y);
  return y;
}

void PaintOrders(const PanePaint& p, const TradeMarks& m, COLORREF callerText) {
  // The first entry without volume ends the list, even if orderCount is larger, so entries must be
  // packed from the front.
  if (!m.orders || m.orderCount <= 0 || m.orders[0].Volume <= 0) return;
  const COLORREF colour = p.Scheme(44);
  for (int i = 0; i < m.orderCount && m.orders[i].Volume > 0; ++i) {
    const OrderMark& o = m.orders[i];
    // Mark prices are in thousandths: 3500000 stands for 3500.
    const int y = MarkLine(p, o.Price * 0.001, PS_DOT, 1, colour);
    const std::string text = OrderCaption(o, PriceDecimals(p.ind));
    SIZE size{};
    GetTextExtentPoint32A(p.dc, text.c_str(), static_cast<int>(text.size()), &size);
    int top;
    PaintMarkBox(p, y, size.cx, colour, top);
    // `callerText` is the colour the device context had when DrawIndex was entered, not a scheme
    // colour.
    const COLORREF old = SetTextColor(p.dc, callerText);
    TextOutA(p.dc, p.g.pane.left + 4, top, text.c_str(), static_cast<int>(text.size()));
    SetTextColor(p.dc, old);
  }
}

// Lists end as in PaintOrders. Caption and outcome share one box, the outcome starting where the
// caption's measured width ends.
void PaintPositions(const PanePaint& p, const TradeMarks& m) {
  if (!m.positions || m.positionCount <= 0 || m.positions[0].Volume <= 0) return;
  const COLORREF colour = p.Scheme(45);
  for (int i = 0; i < m.positionCount && m.positions[i].Volume > 0; ++i) {
    const PositionMark& pos = m.positions[i];
    const int y = MarkLine(p, pos.Price * 0.001, PS_SOLID, 2, colour);
    double result = 0;
    const std::string caption = PositionCaption(pos, PriceDecimals(p.ind));
    const std::string outcome = PositionResultText(pos, m.lastPrice, &result);
    SIZE a{}, b{};
    GetTextExtentPoint32A(p.dc, caption.c_str(), static_cast<int>(caption.size()), &a);
    GetTextExtentPoint32A(p.dc, outcome.c_str(), static_cast<int>(outcome.size()), &b);
    int top;
    PaintMarkBox(p, y, a.cx + b.cx, colour, top);
    const COLORREF old = SetTextColor(p.dc, colour);
    TextOutA(p.dc, p.g.pane.left + 4, top, caption.c_str(), static_cast<int>(caption.size()));
    // Zero counts as a gain, in step with the word PositionResultText chooses.
    SetTextColor(p.dc, p.Scheme(result >= 0 ? 3 : 2));
    TextOutA(p.dc, p.g.pane.left + a.cx + 4, top, outcome.c_str(), static_cast<int>(outcome.size()));
    SetTextColor(p.dc, old);
  }
}

}  // namespace

// The lots the order still has working (a partly filled order shows what is left).
std::string OrderCaption(const OrderMark& o, int decimals) {
  // Direction '0' is a buy and any other value a sell; offset '1' closes, '3' closes today's lots,
  // and others open. With price 3500000, no decimals, '0', '1', volume 5 and 2 traded, the caption
  // is "3500 买平3手" in GBK.
  const std::string& side = Gbk(o.Direction == '0' ? "买" : "卖");
  const std::string& offset = Gbk(o.Offset == '1' ? "平" : (o.Offset == '3' ? "平今" : "开"));
  char text[160];
  // The decimals are held at 0 or more because printf ignores a negative precision and would print
  // six. The two max calls keep the lots from exceeding the volume or falling below 0.
  std::snprintf(text, sizeof text, "%.*f %s%s%i%s", std::clamp(decimals, 0, 9), o.Price * 0.001, side.c_str(),
                offset.c_str(), std::max(0, o.Volume - std::max(0, o.Traded)), Gbk("手").c_str());
  return text;
}

std::string PositionCaption(const PositionMark& pos, int decimals) {
  char text[160];
  std::snprintf(text, sizeof text, "%.*f %s%i%s", std::clamp(decimals, 0, 9), pos.Price * 0.001,
                Gbk(pos.Direction == '0' ? "买" : "卖").c_str(), pos.Volume, Gbk("手").c_str());
  return text;
}

// Multiplier 10, 2 lots bought at 3500000 and a last price of 3510 give 10 * 2 * 10 = 200, shown
// as "盈200"; the same position sold gives -200 and "亏200". `result` may be null.
std::string PositionResultText(const PositionMark& pos, double lastPrice, double* result) {
  double r = 0;
  // Without a usable last price the result stays 0 and reads as a gain of 0.
  if (lastPrice != 0 && std::isfinite(lastPrice)) {
    r = static_cast<double>(pos.Multiplier) * pos.Volume * (pos.Direction == '0' ? 1 : -1) *
        (lastPrice - pos.Price * 0.001);
  }
  if (result) *result = r;
  char text[96];
  // The word carries the sign, so the number is printed without one. The cap keeps the digits
  // within `text`, as a large double could need over 300.
  std::snprintf(text, sizeof text, "%s%.0f", Gbk(r >= 0 ? "盈" : "亏").c_str(), std::min(std::fabs(r), 1e30));
  return text;
}

void DrawIndex(CVxIndex* indicator, EDibBitmap& bitmap, const RECT* pane, const PaneWindow& window, double barWidth,
               double gap, double low, double high, bool reversed, double labelFactor, bool withChain, bool smooth,
               const TradeMarks& marks) {
  if (!indicator || !pane) return;
  if (OwnScaleOverlay(indicator) && !GetIndexValueRange(indicator, *pane, window, low, high, reversed, false)) return;
  HDC dc = bitmap.GetDC();
  const std::uint32_t computed = std::min(indicator->barsComputed, window.barCount);
  // The negated comparisons also turn away values that are not numbers, and the least range keeps
  // pixelsPerUnit finite. A return here leaves out the chained indicators and the marks as well.
  if (!dc || window.firstIndex == -1 || window.visibleCount == 0 || !(barWidth > 0) || !(gap >= 0) ||
      !std::isfinite(barWidth + gap) || !(high > low + 9.999e-05) || !std::isfinite(high - low) ||
      !window.Overlaps(computed) || pane->bottom - pane->top - PaneTitleHeight < 1) {
    return;
  }
  IndexPaintHost& host = GetIndexPaintHost();
  PanePaint p{indicator,
              bitmap,
              dc,
              window,
              {},
              computed,
              IndexPriceDivisor(indicator),
              host,
              host.KLineMode(),
              smooth && host.AntiAlias() != 0,
              labelFactor,
              VisibleBars(window, computed)};
  p.g.pane = *pane;
  p.g.firstIndex = window.firstIndex;
  p.g.barWidth = barWidth;
  p.g.gap = gap;
  p.g.low = low;
  p.g.high = high;
  p.g.reversed = reversed;
  // Set last, because PlotHeight works from the geometry above. A plot of 300 pixels for 10 to 25
  // gives 20 pixels per unit.
  p.g.pixelsPerUnit = p.g.PlotHeight() / (high - low);

  KLineBar hiLo{};
  // Found before painting, since the bar-shaped outputs share these extremes.
  const bool haveHiLo = HighLowReference(p, hiLo);
  const LOGFONTA description = host.SchemeFont(6);
  HFONT font = CreateFontIndirectA(&description);
  HGDIOBJ oldFont = SelectObject(dc, font);
  // The previous colour is kept both to restore it and to write the order captions.
  const COLORREF callerText = SetTextColor(dc, p.Scheme(13));
  const int oldMode = SetBkMode(dc, TRANSPARENT);

  int y;
  // Drawn first, so everything else lies over it. Unlike the marks, a last price outside the range
  // gets no line.
  if (marks.showLastPrice && marks.lastPrice >= low && marks.lastPrice <= high && p.g.Y(marks.lastPrice, y)) {
    const Selected pen(dc, CreatePen(PS_SOLID, 1, p.Scheme(38)));
    Line(dc, pane->left + 1, y, pane->right - 1, y);
  }
  PaintStatements(p, true);
  for (const CVxIndexVariable* v = indicator->variables.get(); v; v = v->next.get())
    if (OutputShown(v->flags, v->colour, v->style) && v->results) PaintOutput(p, *v, haveHiLo ? &hiLo : nullptr);
  PaintStatements(p, false);

  SetBkMode(dc, oldMode);
  SetTextColor(dc, callerText);
  // The font has to be deselected before it can be deleted.
  SelectObject(dc, oldFont);
  DeleteObject(font);
  // Runs after the device context is restored, so the next pass finds the caller's colours and
  // font. It passes no marks, which leaves orders and positions to this call, and resets the label
  // factor to 1.
  if (withChain && indicator->next)
    DrawIndex(indicator->next.get(), bitmap, pane, window, barWidth, gap, low, high, reversed, 1.0, true, smooth);

  // Painted after the chain so that the marks lie on top, but placed by this indicator's own
  // range.
  if (marks.orders || marks.positions) {
    HFONT tahoma = CreateFontA(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    HGDIOBJ previous = SelectObject(dc, tahoma);
    const int mode = SetBkMode(dc, TRANSPARENT);
    PaintOrders(p, marks, callerText);
    PaintPositions(p, marks);
    SetBkMode(dc, mode);
    SelectObject(dc, previous);
    DeleteObject(tahoma);
  }
}

// Appends two entries, high then low, for each shown bar-shaped output without a colour of its
// own. An entry holds the slot and the undivided price; the slot is -1 when that output has no bar
// with the extreme. Existing content of `out` is kept.
void HighLowLabels(CVxIndex* indicator, const PaneWindow& window, bool withChain,
                   std::vector<std::pair<std::int32_t, std::uint32_t>>* out) {
  for (CVxIndex* ind = indicator; ind != nullptr; ind = withChain ? ind->next.get() : nullptr) {
    const std::uint32_t computed = std::min(ind->barsComputed, window.barCount);
    // Passes over this indicator alone; the loop still moves on along the chain.
    if (window.firstIndex == -1 || window.visibleCount == 0 || !window.Overlaps(computed)) continue;
    const VisibleBars bar(window, computed);
    // The extremes of the first drawn bar-shaped output, as HighLowReference takes them.
    const CVxIndexVariable* reference = nullptr;
    for (const CVxIndexVariable* v = ind->variables.get(); v && !reference; v = v->next.get())
      if (OutputShown(v->flags, v->colour, v->style) && v->results &&
          (v->style == kStyleKStick || v->style == kStyleBarStick))
        reference = v;
    if (!reference) continue;
    KLineBar hiLo{};
    bool found = false;
    {
      const std::size_t have = FormulaMemSize(reference->results) / sizeof(KLineBar);
      const auto* records = static_cast<const KLineBar*>(reference->results);
      for (std::int32_t s = window.firstIndex; s < window.End(); ++s) {
        const std::int32_t b = bar(s);
        if (b < 0 || static_cast<std::size_t>(b) >= have) continue;
        if (!found || records[b].high > hiLo.high) hiLo.high = records[b].high;
        if (!found || records[b].low < hiLo.low) hiLo.low = records[b].low;
        found = true;
      }
    }
    if (!found) continue;
    for (const CVxIndexVariable* v = ind->variables.get(); v; v = v->next.get()) {
      if (!OutputShown(v->flags, v->colour, v->style) || !v->results) continue;
      if (v->style != kStyleKStick && v->style != kStyleBarStick) continue;
      // The same rule by which PaintBars leaves out the labels.
      if (v->flags & kVarColourGiven) continue;
      const std::size_t have = FormulaMemSize(v->results) / sizeof(KLineBar);
      const auto* records = static_cast<const KLineBar*>(v->results);
      std::int32_t high = -1, low = -1;
      // Stops once both are found, so the leftmost slot wins among equal extremes. No pixel rows
      // are consulted here.
      for (std::int32_t s = window.firstIndex; s < window.End() && (high < 0 || low < 0); ++s) {
        const std::int32_t b = bar(s);
        if (b < 0 || static_cast<std::size_t>(b) >= have) continue;
        if (high < 0 && records[b].high == hiLo.high) high = s;
        if (low < 0 && records[b].low == hiLo.low) low = s;
      }
      out->emplace_back(high, hiLo.high);
      out->emplace_back(low, hiLo.low);
    }
  }
}

void DrawIndexGraphics(CVxIndex* indicator, HDC dc, const char* code, std::uint8_t dataKind, std::int32_t unitCount,
                       const STKNAME* instrument, const RECT* pane, const PaneWindow& window, bool reversed,
                       bool withChain) {
  if (!indicator || !pane || !dc) return;
  // An indicator without bars in the window paints no background, but the chain below is still
  // followed.
  if (window.Overlaps(indicator->barsComputed)) {
    // A missing instrument or a divisor of 0 becomes 1, which leaves prices as they are.
    const auto divisor =
        static_cast<std::int32_t>(instrument && instrument->priceDivisor ? instrument->priceDivisor : 1);
    for (CVxIndexDraw* d = indicator->draws.get(); d; d = d->next.get()) {
      if (d->kind != kDrawBkBmp && d->kind != kDrawGbk) continue;
      PaintBackgroundStatement(d, dc, *pane, indicator, code, dataKind, unitCount, instrument, window.firstIndex,
                               window.visibleCount, window.times, window.timesCount, window.bars, window.barCount,
                               divisor);
    }
  }
  if (withChain && indicator->next)
    DrawIndexGraphics(indicator->next.get(), dc, code, dataKind, unitCount, instrument, pane, window, reversed, true);
}
