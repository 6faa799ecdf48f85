/*
 * Works out which values a pane must show, where they fall in pixels, which axis labels fit and
 * whether a point touches an indicator. Visible slots are matched to the indicator's bars by time,
 * and a negative bar index means the slot has no bar. GetIndexValueRange comes first: its low and
 * high are what the scale and the hit test turn into pixelsPerUnit, which must be set before
 * PaneGeometry is asked for a row. Result arrays can be shorter than the bar list, so their
 * allocated size is checked before a bar is read. The matching relies on slot times and bar times
 * both being in ascending order.
 */
#include "formulaui/IndexPane.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/ChartUtilities.h"
#include "core/EDibBitmap.h"
#include "formula/FormulaMemory.h"
#include "formula/VxIndex.h"
#include "formulaui/IndexPaintHost.h"
#include "market/MarketRecords.h"
#include "platform/text/GbkCodec.h"

namespace {

// Offsets beyond this are far outside any pane: clamping keeps coordinates
// well inside 32 bits for the drawing calls.
constexpr double kMaxOffset = 1.0e6;

// Such an overlay does not share the scale of its chain: its range ignores the chain, ChainTarget
// steps over it, and the hit test recomputes its low and high.
bool OwnScaleOverlay(const CVxIndex* ind) {
  return ind->PaneKind() == kIndexPaneOverlay && (ind->flags & kIndexRelativeOverlay);
}

// The found flag tells an empty range from one that really sits at 0. The first finite value sets
// both ends, so low <= high holds from then on; NaN and infinity leave the range untouched.
struct Range {
  double low = 0, high = 0;
  bool found = false;
  void Add(double v) {
    if (!std::isfinite(v)) return;
    if (!found) {
      low = high = v;
      found = true;
    } else {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
};

// Kinds 0 to 2 lie wholly in the up pair and 4 and 5 wholly in the down pair. Kinds 3 and 6 use
// both, taking the top from the up pair and the bottom from the down pair. A kind above 6 adds
// nothing. The members of a pair may be in either order, hence the max and min.
void AddTower(Range& r, const TowerRecord& t, double divisor) {
  const auto kind = t.kind;
  double top = 0, bottom = 0;
  bool hasTop = true, hasBottom = true;
  if (kind <= 3 || kind == 6) {
    top = std::max(t.upUpper, t.upLower);
  } else if (kind <= 5) {
    top = std::max(t.downLower, t.downUpper);
  } else {
    hasTop = false;
  }
  if (kind <= 2) {
    bottom = std::min(t.upUpper, t.upLower);
  } else if (kind <= 6) {
    bottom = std::min(t.downLower, t.downUpper);
  } else {
    hasBottom = false;
  }
  if (hasTop) r.Add(top / divisor);
  if (hasBottom) r.Add(bottom / divisor);
}

// Steps 3 to 5 of the range: the indicator's own outputs and drawing
// statements over the visible bars.
Range OwnRange(const CVxIndex* ind, const PaneWindow& w) {
  Range r;
  const std::uint32_t computed = std::min(ind->barsComputed, w.barCount);
  // This also protects the reads of w.times further down: once it passes, End() is greater than
  // firstIndex, so end - 1 is a valid slot.
  if (!w.Overlaps(computed)) return r;
  const double divisor = IndexPriceDivisor(ind);
  const std::int32_t end = w.End();
  const VisibleBars barAt(w, computed);
  for (const CVxIndexVariable* v = ind->variables.get(); v; v = v->next.get()) {
    if (!(v->flags & kVarOutput) || !v->results) continue;
    // Element size depends on the style (K-line record, tower record or double), so the same block
    // holds a different number of bars for each style.
    const std::size_t have = FormulaMemSize(v->results) / CVxIndexVariable::ResultElementSize(v->style);
    for (std::int32_t s = w.firstIndex; s < end; ++s) {
      const std::int32_t b = barAt(s);
      if (b < 0 || static_cast<std::size_t>(b) >= have) continue;
      switch (v->style) {
        case kStyleKStick:
        case kStyleBarStick: {
          const KLineBar& k = static_cast<const KLineBar*>(v->results)[b];
          // K-line and tower records hold undivided prices, while plain double outputs are added
          // as they are. With a divisor of 100, a high of 1234 enters the range as 12.34.
          r.Add(k.high / divisor);
          r.Add(k.low / divisor);
          break;
        }
        case kStyleTowerStick:
          AddTower(r, static_cast<const TowerRecord*>(v->results)[b], divisor);
          break;
        case kStylePointFigure:
          break;
        case kStyleColorStick:
        case kStyleVolStick:
        case kStyleStick: {
          const double value = static_cast<const double*>(v->results)[b];
          // Sticks bring their zero line into the range, but only together with a finite value;
          // otherwise a pane with no data would report a range at 0.
          if (std::isfinite(value)) {
            r.Add(value);
            r.Add(0.0);
          }
          break;
        }
        default:
          // A line of thickness 0 does not stretch the scale.
          if (v->thickness != 0) r.Add(static_cast<const double*>(v->results)[b]);
          break;
      }
    }
  }
  for (const CVxIndexDraw* d = ind->draws.get(); d; d = d->next.get()) {
    double value = 0;
    switch (d->kind) {
      case kDrawText:
      case kDrawIcon:
      case kDrawBmp:
      case kDrawNumber:
      case kPartLine:
      case kPolyLine:
      case kDrawSl:
      case kFillRgn:
      case kStickLine:
        for (std::int32_t s = w.firstIndex; s < end; ++s) {
          const std::int32_t b = barAt(s);
          if (b < 0 || !DrawBit(d, b)) continue;
          if (DrawValue(d, 0, b, value)) r.Add(value);
          // These two kinds have a second value in argument 1, the other edge of the region or
          // stick. It is tested separately, so one missing value does not drop the other.
          if ((d->kind == kFillRgn || d->kind == kStickLine) && DrawValue(d, 1, b, value)) r.Add(value);
        }
        break;
      case kDrawKLine:
      case kDrawBarLine:
        for (std::int32_t s = w.firstIndex; s < end; ++s) {
          const std::int32_t b = barAt(s);
          if (b < 0) continue;
          if (DrawValue(d, 0, b, value)) r.Add(value);
          if (DrawValue(d, 2, b, value)) r.Add(value);
        }
        break;
      // Flagged bars alternate between the start of a line (argument 0) and its end (argument 2).
      // The walk therefore begins at bar 0 and flips on hidden bars too. With bars 3, 8 and 12
      // flagged and bar 8 the first visible one, 8 is an end and 12 a start; starting at 8 would
      // swap the roles and read the wrong values.
      case kDrawLine: {
        const std::uint32_t first = w.times[w.firstIndex], last = w.times[end - 1];
        bool start = true;
        for (std::uint32_t b = 0; b < computed; ++b) {
          if (!DrawBit(d, static_cast<std::int32_t>(b))) continue;
          const std::uint32_t t = w.bars[b].time;
          const bool visible =
              t >= first && t <= last &&
              FindSortedValue(w.times + w.firstIndex, static_cast<std::uint32_t>(end - w.firstIndex), t) >= 0;
          if (visible && DrawValue(d, start ? 0 : 2, static_cast<std::int32_t>(b), value)) r.Add(value);
          start = !start;
        }
        break;
      }
      default:
        break;
    }
  }
  return r;
}

// Finds the next indicator whose scale counts, passing over relative overlays; null when none is
// left.
const CVxIndex* ChainTarget(const CVxIndex* ind) {
  const CVxIndex* c = ind->next.get();
  while (c && (c->flags & kIndexRelativeOverlay)) c = c->next.get();
  return c;
}

// Only widens a range that already exists, so reference lines alone never make a pane count as
// having values.
void WidenByRefLines(const CVxIndex* ind, double& low, double& high) {
  for (std::int32_t i = 0; i < std::min(ind->refLineCount, kMaxIndexRefLines); ++i) {
    const double v = ind->refLines[i].value;
    if (!std::isfinite(v)) continue;
    low = std::min(low, v);
    high = std::max(high, v);
  }
}

// The unit follows CountDecimalPlaces: -8 or lower divides by 1e8, -4 to -7 by 1e4, and anything
// higher is printed as it is. The decimals apply to the divided number. The unit strings are GBK
// because the text is drawn with the ANSI GDI calls.
std::string FormatAxisValue(double value, int decimals) {
  static const std::string wan = platform::GBK("万"), yi = platform::GBK("亿");
  const int places = CountDecimalPlaces(value);
  const char* unit = "";
  if (places < -7) {
    value /= 1e8;
    unit = yi.c_str();
  } else if (places < -3) {
    value /= 1e4;
    unit = wan.c_str();
  }
  char text[96];
  std::snprintf(text, sizeof text, "%.*f%s", std::clamp(decimals, 0, 9), value, unit);
  return text;
}

}  // namespace

// Exclusive end of the visible slots. The sum is made in 64 bits so that a large visibleCount
// cannot overflow before it is cut to timesCount.
std::int32_t PaneWindow::End() const {
  const std::int64_t end = std::int64_t{firstIndex} + visibleCount;
  return static_cast<std::int32_t>(std::min<std::int64_t>(end, timesCount));
}

// Runs a separate search for each slot; MapBars suits a run of slots better.
std::int32_t PaneWindow::BarAt(std::int32_t slot, std::uint32_t computed) const {
  if (slot < 0 || static_cast<std::uint32_t>(slot) >= timesCount || !times) return -1;
  const int b = FindBarByTime(bars, static_cast<int>(std::min(barCount, computed)), times[slot]);
  return b;
}

// Sets out[s - from] to the bar of slot s, or -1. The vector gets its full size before any early
// return and before the end is clipped, so callers can index the whole requested span. Bars at
// times 10, 20, 40 and slots at 20, 30, 40 give 1, -1, 2.
void PaneWindow::MapBars(std::int32_t from, std::int32_t to, std::uint32_t computed,
                         std::vector<std::int32_t>& out) const {
  out.assign(static_cast<std::size_t>(std::max(to - from, 0)), -1);
  computed = std::min(computed, barCount);
  if (!times || !bars || computed == 0 || from < 0 || to <= from) return;
  to = static_cast<std::int32_t>(std::min<std::int64_t>(to, timesCount));
  // The first bar not before the first slot's time, then both lists in step.
  std::uint32_t j = 0, hi = computed;
  while (j < hi) {
    const std::uint32_t mid = j + (hi - j) / 2;
    if (bars[mid].time < times[from]) {
      j = mid + 1;
    } else {
      hi = mid;
    }
  }
  // j stays on a bar after a match, so slots with equal times get the same bar. Once the bars run
  // out, the remaining slots keep -1.
  for (std::int32_t s = from; s < to && j < computed; ++s) {
    while (j < computed && bars[j].time < times[s]) ++j;
    if (j < computed && bars[j].time == times[s])
      out[static_cast<std::size_t>(s - from)] = static_cast<std::int32_t>(j);
  }
}

// Compares only the two time spans, so true does not promise that any slot has a bar; callers
// still check each one.
bool PaneWindow::Overlaps(std::uint32_t computed) const {
  computed = std::min(computed, barCount);
  if (computed == 0 || !bars || !times || timesCount == 0 || firstIndex < 0 || visibleCount <= 0) return false;
  if (static_cast<std::uint32_t>(firstIndex) >= timesCount) return false;
  return times[firstIndex] <= bars[computed - 1].time && bars[0].time <= times[End() - 1];
}

// The gap comes before each bar. With a width of 6 and a gap of 2, the slot three after firstIndex
// starts at 8 * 3 + 2 = 26 pixels from the pane's left edge.
int PaneGeometry::SlotLeft(std::int32_t slot) const {
  return pane.left + static_cast<int>((barWidth + gap) * (slot - firstIndex) + gap);
}

int PaneGeometry::SlotCentre(std::int32_t slot) const { return CentreAt(slot - firstIndex); }

// k counts slots from firstIndex and may be fractional. With a width of 6 and a gap of 2, k = 3
// gives 24 + 2 + 3 = 29 pixels.
int PaneGeometry::CentreAt(double k) const {
  const double x = (barWidth + gap) * k + gap + barWidth / 2;
  return pane.left + static_cast<int>(std::clamp(x, -kMaxOffset, kMaxOffset));
}

// Returns false and leaves y untouched when the offset is not finite. A value far outside the
// range still succeeds with a clamped row, so true does not mean the row is inside the pane.
bool PaneGeometry::Y(double v, int& y) const {
  const double offset = (v - low) * pixelsPerUnit;
  if (!std::isfinite(offset)) return false;
  y = PaneY(reversed, pane, static_cast<int>(std::clamp(offset, -kMaxOffset, kMaxOffset)));
  return true;
}

namespace {

// Corners in any order; upside down, the same rows as the top-down case.
RECT Normalized(const RECT& rect) {
  RECT r{std::min(rect.left, rect.right), rect.top, std::max(rect.left, rect.right), rect.bottom};
  // In an upward rectangle the top row is included and the bottom row is not. Top 100 and bottom
  // 90 cover rows 91 to 100, so the result is top 91, bottom 101; a plain swap would be one row
  // off.
  if (rect.bottom < rect.top) {
    r.top = rect.bottom + 1;
    r.bottom = rect.top + 1;
  }
  return r;
}

}  // namespace

void FillRectNormalized(HDC dc, const RECT& rect, HBRUSH brush) {
  const RECT r = Normalized(rect);
  FillRect(dc, &r, brush);
}

void FrameRectNormalized(HDC dc, const RECT& rect, HBRUSH brush) {
  const RECT r = Normalized(rect);
  FrameRect(dc, &r, brush);
}

void DrawDottedRow(EDibBitmap& bitmap, int x1, int x2, int y, COLORREF colour) {
  const RECT box = bitmap.WriteBox();
  if (!bitmap.GetBits() || y < box.top || y >= box.bottom) return;
  // Odd columns of the picture, whatever part of the row the box leaves.
  const int from = std::max<int>(x1, static_cast<int>(box.left)) | 1;
  const int to = std::min<int>(x2, static_cast<int>(box.right));
  for (int x = from; x < to; x += 2) {
    BYTE* p = bitmap.PixelAt(x, y);
    // The pixel stores blue, green, red, whereas a COLORREF has red in its lowest byte, hence the
    // reversed shifts.
    p[0] = static_cast<BYTE>(colour >> 16);
    p[1] = static_cast<BYTE>(colour >> 8);
    p[2] = static_cast<BYTE>(colour);
  }
}

// Falls back to 1 for a missing instrument or a zero divisor, so callers can divide without a
// check.
double IndexPriceDivisor(const CVxIndex* indicator) {
  if (!indicator || !indicator->instrument || indicator->instrument->priceDivisor == 0) return 1.0;
  return indicator->instrument->priceDivisor;
}

// With the slot flag set, the number is an index into the colour scheme, not a colour. Otherwise
// the top byte is masked off, leaving plain RGB.
COLORREF OutputColour(std::uint32_t flags, COLORREF colour) {
  if (flags & kVarColourIsSlot) return GetIndexPaintHost().SchemeColour(static_cast<int>(colour));
  return colour & 0xFFFFFF;
}

// An output is hidden by giving it scheme slot 1 as its colour. The comparison needs the slot
// flag, so a literal colour with the same number is still shown.
bool OutputShown(std::uint32_t flags, COLORREF colour, std::uint8_t style) {
  if (!(flags & kVarOutput) || style == kStylePointFigure) return false;
  return !((flags & kVarColourIsSlot) && static_cast<int>(colour) == SchemeSlot(1));
}

// False covers a missing array, a bar beyond its end and a non-finite entry. In the last case
// value has already been overwritten, so use it only after true.
bool DrawValue(const CVxIndexDraw* draw, int k, std::int32_t bar, double& value) {
  const double* values = draw->argValues[k];
  if (!values || bar < 0 || FormulaMemSize(values) / sizeof(double) <= static_cast<std::size_t>(bar)) return false;
  value = values[bar];
  return std::isfinite(value);
}

// Conditions are packed eight bars to a byte, lowest bit first: bar 10 is bit 2 of byte 1. Bars
// past the end of the block count as not set.
bool DrawBit(const CVxIndexDraw* draw, std::int32_t bar) {
  const BYTE* bits = draw->conditionBits;
  if (!bits || bar < 0 || FormulaMemSize(bits) <= static_cast<std::size_t>(bar >> 3)) return false;
  return (bits[bar >> 3] >> (bar & 7)) & 1;
}

// The order matters: own values, overlay margins, reference lines, widening of a flat range, then
// the chain's range, which the recursive call has already finished in the same way. With no values
// at all it returns false and leaves low and high at 0.
bool GetIndexValueRange(CVxIndex* indicator, const RECT& pane, const PaneWindow& window, double& low, double& high,
                        bool reversed, bool withChain) {
  low = high = 0.0;
  if (!indicator) return false;
  Range chain;
  if (!OwnScaleOverlay(indicator) && withChain) {
    if (const CVxIndex* target = ChainTarget(indicator)) {
      chain.found =
          GetIndexValueRange(const_cast<CVxIndex*>(target), pane, window, chain.low, chain.high, reversed, true);
    }
  }
  Range own = OwnRange(indicator, window);
  if (own.found) {
    if (OwnScaleOverlay(indicator)) {
      // Margins are fractions of the final span, with a minimum in pixels. In an upright pane 200
      // pixels high, 7 and 14 pixels win, giving 0.035 and 0.07. Values 10 to 20 then get a span
      // of 10 / 0.895 = 11.17 and become about 9.22 to 20.39. Upside down, the two margins change
      // places.
      double top = reversed ? 0.03 : 0.02, bottom = reversed ? 0.02 : 0.03;
      const int height = pane.bottom - pane.top;
      if (height > 0) {
        const double topPixels = reversed ? 14 : 7, bottomPixels = reversed ? 7 : 14;
        if (height * top < topPixels) top = topPixels / height;
        if (height * bottom < bottomPixels) bottom = bottomPixels / height;
      }
      // At about 21 pixels or less the minimum margins would fill the whole pane and the divisor
      // below would reach zero or turn negative, so they are dropped.
      if (top + bottom >= 1) top = bottom = 0;
      const double span = (own.high - own.low) / (1 - top - bottom);
      own.high += top * span;
      own.low -= bottom * span;
    }
    WidenByRefLines(indicator, own.low, own.high);
    // A constant output would give a zero-height range, which the labels and the hit test reject.
    // The high end is raised by a power of ten taken from CountDecimalPlaces: -2 adds 100, a
    // positive count adds 1. Overlays without the relative flag are left flat here.
    if (!(indicator->PaneKind() == kIndexPaneOverlay && !(indicator->flags & kIndexRelativeOverlay)) &&
        own.high < own.low + 0.0001) {
      const int places = CountDecimalPlaces(own.low);
      const int zeros = places <= 0 ? std::min(-places, 8) : -1;
      own.high = own.low + (zeros >= 0 ? std::pow(10.0, zeros) : 1.0);
    }
    if (chain.found) {
      own.low = std::min(own.low, chain.low);
      own.high = std::max(own.high, chain.high);
    }
    low = own.low;
    high = own.high;
    return true;
  }
  // With no values of its own, the indicator takes over the chain's range, still widened by its
  // own reference lines.
  if (chain.found) {
    WidenByRefLines(indicator, chain.low, chain.high);
    low = chain.low;
    high = chain.high;
    return true;
  }
  return false;
}

// Mode 0 labels values and mode 1 percentages of base. The factor is applied to low, high and the
// reference lines but not to base, so base must already be in the multiplied units. The returned
// values are in those units too, even where the text is a percentage. A flat range or a pane with
// no room below the title gives no labels.
std::vector<ScaleLabel> IndexScaleLabels(const CVxIndex* indicator, const RECT& pane, double low, double high,
                                         double base, int axisMode, bool reversed, double factor) {
  std::vector<ScaleLabel> out;
  low *= factor;
  high *= factor;
  const int plot = pane.bottom - pane.top - PaneTitleHeight;
  if (!(high > low + 9.999e-05) || plot < 1 || !std::isfinite(high - low)) return out;
  PaneGeometry g;
  g.pane = pane;
  g.low = low;
  g.high = high;
  g.reversed = reversed;
  g.pixelsPerUnit = plot / (high - low);
  const double ppu = g.pixelsPerUnit;
  // The 20-pixel rule: a row is kept only clear of the edge the labels move toward.
  const auto clearGoingUp = [&](int y) { return reversed ? y < pane.bottom - 20 : y > pane.top + 20; };
  const auto clearGoingDown = [&](int y) { return reversed ? y > pane.top + 20 : y < pane.bottom - 20; };
  // Used for reference lines, zero and the percent base, which skip the edge and pane checks that
  // ordinary grid rows go through.
  const auto add = [&](double v, const std::string& text, bool strong) {
    int y;
    if (g.Y(v, y)) out.push_back({v, y, text, strong});
  };
  // Grid rows of values the pane does not show (rounding far from zero, a
  // percent base far below the range) are left out.
  const auto inPane = [&](int y) {
    return y >= std::min(pane.top, pane.bottom) && y <= std::max(pane.top, pane.bottom);
  };
  const auto addIf = [&](double v, int decimals, bool up) {
    int y;
    if (!g.Y(v, y) || !inPane(y) || !(up ? clearGoingUp(y) : clearGoingDown(y))) return;
    out.push_back({v, y, FormatAxisValue(v, decimals), false});
  };
  // Reference lines replace the regular grid altogether.
  if (axisMode == 0 && indicator && indicator->refLineCount > 0) {
    for (std::int32_t i = 0; i < std::min(indicator->refLineCount, kMaxIndexRefLines); ++i) {
      const double v = indicator->refLines[i].value * factor;
      add(v, FormatAxisValue(v, indicator->refLines[i].decimals), true);
    }
    return out;
  }
  if (axisMode == 0) {
    double step = 1;
    int decimals = 0;
    // When the range does not cross zero, rows start at the multiple of step nearest the end
    // farther from zero and move toward zero. For 12 to 47 and a step of 10 they are 40, 30, 20;
    // for -47 to -12 they are -40, -30, -20.
    if (low >= 0 || high <= 0) {
      ChooseAxisStep(high - low, step, decimals);
      // The original step is kept as the increment, so widening goes 5, 10, 15 rather than
      // doubling. At 3 pixels per unit it stops at 15, where rows are 45 pixels apart, provided
      // the plot is that high.
      const double unit = step;
      while (step * ppu < 40 && (step + unit) * ppu <= plot) step += unit;
      // Each row is counted from the start rather than stepped from the last
      // one: far from zero a small step can vanish in the value's rounding
      // (v - step == v). No pane has more rows than pixels.
      if (low >= 0) {
        const double first = std::trunc(high / step) * step;
        for (int n = 0; n <= plot && first - n * step >= low; ++n) addIf(first - n * step, decimals, false);
      } else {
        const double first = std::trunc(low / step) * step;
        for (int n = 0; n <= plot && first + n * step <= high; ++n) addIf(first + n * step, decimals, true);
      }
      return out;
    }
    add(0.0, "0", true);
    double s1, s2;
    int d1, d2;
    // Each side of zero suggests a step and the larger one serves both, so the grid is even across
    // zero. The floor keeps a side that barely leaves zero from asking for a tiny step.
    ChooseAxisStep(std::max(-low, 0.0001), s1, d1);
    ChooseAxisStep(std::max(high, 0.0001), s2, d2);
    step = s1 >= s2 ? s1 : s2;
    decimals = s1 >= s2 ? d1 : d2;
    // Thins a crowded grid: -30 to 80 with a step of 10 makes 11 intervals, so the step becomes
    // 20. The loop after it then guarantees at least 40 pixels between rows.
    if (high / step + -low / step >= 10 && high / (2 * step) + -low / (2 * step) >= 5) step *= 2;
    while (step * ppu < 40) step *= 2;
    for (int n = 1; n <= plot && n * step <= high; ++n) addIf(n * step, decimals, true);
    for (int n = 1; n <= plot && -n * step >= low; ++n) addIf(-n * step, decimals, false);
    return out;
  }
  // Percentages need a positive base; without one this mode yields no labels.
  if (axisMode == 1 && base > 0 && std::isfinite(base)) {
    add(base, "0%", true);
    double s1, s2;
    int d1, d2;
    ChooseAxisStep(std::max((high - base) / base, 0.0001), s1, d1);
    ChooseAxisStep(std::max((base - low) / base, 0.0001), s2, d2);
    double step = s1 >= s2 ? s1 : s2;
    // The step is a fraction but the text is multiplied by 100, which uses up two decimals: a step
    // of 0.005 with 3 decimals is printed as 0.5%.
    int decimals = (s1 >= s2 ? d1 : d2) - 2;
    if (decimals < 0) decimals = 0;
    const double up = (high - base) / base, down = (base - low) / base;
    if (up / step + down / step >= 10 && up / (2 * step) + down / (2 * step) >= 5) step *= 2;
    while (step * base * ppu < 40) step *= 2;
    char text[64];
    // Rows are spaced by step * base in value units: a base of 50 and a step of 0.02 give 51, 52
    // and so on.
    for (int n = 1; n <= plot && base + n * step * base <= high; ++n) {
      int y;
      if (!g.Y(base + n * step * base, y) || !inPane(y) || !clearGoingUp(y)) continue;
      std::snprintf(text, sizeof text, "%.*f%%", decimals, n * step * 100);
      out.push_back({base + n * step * base, y, text, false});
    }
    for (int n = 1; n <= plot && base - n * step * base >= low; ++n) {
      int y;
      if (!g.Y(base - n * step * base, y) || !inPane(y) || !clearGoingDown(y)) continue;
      std::snprintf(text, sizeof text, "%.*f%%", decimals, -n * step * 100);
      out.push_back({base - n * step * base, y, text, false});
    }
  }
  return out;
}

// Label rows are computed from pane but used directly inside labelRect, so both rectangles must
// share the same vertical coordinates.
void DrawIndexScale(const CVxIndex* indicator, EDibBitmap& bitmap, const RECT* pane, const RECT* labelRect, double low,
                    double high, double base, int axisMode, bool labelsOnRight, bool reversed, double factor) {
  HDC dc = bitmap.GetDC();
  if (!dc || !pane || !labelRect) return;
  const std::vector<ScaleLabel> labels =
      IndexScaleLabels(indicator, *pane, low, high, base, axisMode, reversed, factor);
  if (labels.empty()) return;
  IndexPaintHost& host = GetIndexPaintHost();
  const LOGFONTA description = host.SchemeFont(6);
  HFONT font = CreateFontIndirectA(&description);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const COLORREF oldText = SetTextColor(dc, host.SchemeColour(SchemeSlot(13)));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF grid = host.SchemeColour(SchemeSlot(12)), strong = host.SchemeColour(SchemeSlot(29));
  for (const ScaleLabel& label : labels) {
    DrawDottedRow(bitmap, pane->left + 1, pane->right, label.y, label.strong ? strong : grid);
    SIZE size{};
    const int length = static_cast<int>(label.text.size());
    GetTextExtentPoint32A(dc, label.text.c_str(), length, &size);
    int top = label.y - size.cy / 2;
    // A label that would reach the bottom of the strip is moved up to end one pixel above it; its
    // dotted row stays at the true position.
    if (top + size.cy >= labelRect->bottom) top = labelRect->bottom - size.cy - 1;
    const int x = labelsOnRight ? labelRect->right - size.cx - 4 : labelRect->left + 4;
    TextOutA(dc, x, top, label.text.c_str(), length);
  }
  SetBkMode(dc, oldMode);
  SetTextColor(dc, oldText);
  // The old font must be selected back first, because GDI does not delete a font that is still
  // selected into a device context.
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

bool HitTestIndex(CVxIndex* indicator, POINT p, const RECT& pane, const PaneWindow& w, double barWidth, double gap,
                  double low, double high, bool reversed) {
  if (!indicator) return false;
  // A relative overlay is drawn on its own scale, so the range passed in is replaced. Both ends
  // are by-value parameters, and the caller's copies do not change.
  if (OwnScaleOverlay(indicator) && !GetIndexValueRange(indicator, pane, w, low, high, reversed, false)) return false;
  const std::uint32_t computed = std::min(indicator->barsComputed, w.barCount);
  PaneGeometry g;
  g.pane = pane;
  g.firstIndex = w.firstIndex;
  g.barWidth = barWidth;
  g.gap = gap;
  g.low = low;
  g.high = high;
  g.reversed = reversed;
  if (!w.Overlaps(computed) || g.PlotHeight() < 1 || !(high > low) || !std::isfinite(high - low)) return false;
  g.pixelsPerUnit = g.PlotHeight() / (high - low);
  const double divisor = IndexPriceDivisor(indicator);
  const std::int32_t end = w.End();
  // The rows are sorted because an inverted pane swaps them, and one pixel of slack on each side
  // keeps flat or very thin bars reachable.
  const auto inBox = [&](std::int32_t s, double a, double b) {
    int ya, yb;
    if (!g.Y(a, ya) || !g.Y(b, yb)) return false;
    return p.x >= g.SlotLeft(s) - 1 && p.x <= g.SlotRight(s) + 1 && p.y >= std::min(ya, yb) - 1 &&
           p.y <= std::max(ya, yb) + 1;
  };
  // Sticks grow from the value nearest zero that the pane shows: 5 for a range of 5 to 20, -5 for
  // -20 to -5, and 0 when the range spans zero.
  const double stickBase = low > 0 ? low : (high < 0 ? high : 0.0);
  // Only slots within reach of the point can be hit: a few either side of
  // the one under it, so a mouse move costs the same for any number of bars.
  const double pitch = barWidth + gap;
  const double under = (p.x - pane.left - gap) / pitch;
  // Four pixels of tolerance converted to slots, plus two so that the neighbouring points of a
  // line segment are included. A pitch of 8 gives 2.5 slots, a pitch of 0.5 gives 10.
  const double reach = 4 / pitch + 2;
  // Clamping is done in double, before the conversion, so a point far outside the pane cannot
  // overflow the integer. The limits also keep from <= to <= end.
  const std::int32_t from = static_cast<std::int32_t>(std::clamp(
      std::floor(under - reach) + w.firstIndex, static_cast<double>(w.firstIndex), static_cast<double>(end)));
  const std::int32_t to = static_cast<std::int32_t>(
      std::clamp(std::ceil(under + reach) + w.firstIndex + 1, static_cast<double>(from), static_cast<double>(end)));
  std::vector<std::int32_t> near;
  w.MapBars(from, to, computed, near);
  const auto barAt = [&](std::int32_t s) { return near[static_cast<std::size_t>(s - from)]; };
  for (const CVxIndexVariable* v = indicator->variables.get(); v; v = v->next.get()) {
    if (!OutputShown(v->flags, v->colour, v->style) || !v->results) continue;
    const std::size_t have = FormulaMemSize(v->results) / CVxIndexVariable::ResultElementSize(v->style);
    // Tells whether the previous slot left a point in last. A missing bar or a non-finite value
    // clears it, so no segment is tested across a break in the line.
    bool running = false;
    POINT last{};
    for (std::int32_t s = from; s < to; ++s) {
      const std::int32_t b = barAt(s);
      if (b < 0 || static_cast<std::size_t>(b) >= have) {
        running = false;
        continue;
      }
      switch (v->style) {
        case kStyleKStick:
        case kStyleBarStick: {
          const KLineBar& k = static_cast<const KLineBar*>(v->results)[b];
          if (inBox(s, k.high / divisor, k.low / divisor)) return true;
          break;
        }
        case kStyleTowerStick: {
          const TowerRecord& t = static_cast<const TowerRecord*>(v->results)[b];
          // Kinds 3 and 6 have both an up part and a down part, so each is tested as its own box.
          if ((t.kind <= 3 || t.kind == 6) && inBox(s, t.upUpper / divisor, t.upLower / divisor)) return true;
          if (t.kind >= 3 && t.kind <= 6 && inBox(s, t.downLower / divisor, t.downUpper / divisor)) return true;
          break;
        }
        default: {
          const double value = static_cast<const double*>(v->results)[b];
          int y;
          if (!g.Y(value, y)) {
            running = false;
            break;
          }
          const int c = g.SlotCentre(s);
          if (v->style == kStyleColorStick || v->style == kStyleStick || v->style == kStyleVolStick) {
            const bool inX =
                v->style == kStyleVolStick ? p.x >= g.SlotLeft(s) && p.x <= g.SlotRight(s) : std::abs(p.x - c) <= 1;
            int yb;
            // The result can be ignored: stickBase lies between low and high, both finite here, so
            // the offset is finite and yb is set.
            g.Y(stickBase, yb);
            if (inX && p.y >= std::min(y, yb) - 1 && p.y <= std::max(y, yb) + 1) return true;
          } else if (v->style == kStyleCircleDot || v->style == kStylePointDot || v->style == kStyleCrossDot) {
            if (std::abs(p.x - c) < 4 && std::abs(p.y - y) < 4) return true;
          } else if ((v->style == kStyleLine || v->style == kStyleSslInternal) && v->thickness != 0) {
            const POINT q{c, y};
            // The first point of a run has no segment yet and is tested by distance alone, which
            // also makes a single isolated value hittable. Later points test the segment from
            // last, unless both fall on the same pixel.
            if (!running) {
              if (std::abs(p.x - c) <= 3 && std::abs(p.y - y) <= 3) return true;
              running = true;
            } else if ((q.x != last.x || q.y != last.y) && IsPointNearSegment(p, last, q)) {
              return true;
            }
            last = q;
          }
          break;
        }
      }
    }
  }
  return false;
}
