// The trend view's painters: the minute chart of one or several days, the
// tick chart, the info line and the loading bar. Every coordinate comes from
// the models' last layout; the painters only choose what is drawn, in which
// order and colour. Plain pen lines throughout: a day of 1450 points per
// curve is a run of segments on one memory DC.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "charts/ChartInstrument.h"
#include "charts/TRendForm.h"
#include "core/PackedTime.h"
#include "formulaui/IndexPainter.h"
#include "market/ReferZoneTable.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "platform/painting/Dc.h"
#include "platform/painting/GdiExtended.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"

namespace {

// Colour keys count from 1 while the settings array counts from 0, so key 1 reads element 0. A key
// of 0 would read before the array; the painters pass fixed keys, or 6 plus an overlay's index.
COLORREF Colour(int key) { return Settings().colors[key - 1]; }

// A pen of the chart's scheme, deleted with the painter.
class Pen {
 public:
  Pen(int style, int width, COLORREF c) : pen_(CreatePen(style, width, c)) {}
  // GDI does not delete a pen that is still selected into a DC. Whoever selects one of these pens
  // must therefore select another before the Pen goes out of scope, which is why the painters go
  // back to `grid` at the end of a block.
  ~Pen() { DeleteObject(pen_); }
  // A copy would hold the same handle and delete it a second time.
  Pen(const Pen&) = delete;
  Pen& operator=(const Pen&) = delete;
  HPEN get() const { return pen_; }

 private:
  HPEN pen_;
};

// Strings are kept in UTF-8 and turned into GBK just before drawing. The length passed on is the
// GBK byte count: a Chinese character that takes three bytes in UTF-8 takes two here. Font, colour
// and background mode are whatever the caller has set on the DC.
void Text(HDC dc, int x, int y, const std::string& utf8) {
  const std::string gbk = platform::GBK(utf8);
  TextOutA(dc, x, y, gbk.c_str(), static_cast<int>(gbk.size()));
}

// Measures the same GBK bytes that Text draws, in the font selected at the time. Measure after
// selecting the font that will draw the text, or right-aligned labels and running x positions will
// be off.
int Width(HDC dc, const std::string& utf8) {
  const std::string gbk = platform::GBK(utf8);
  SIZE s{};
  GetTextExtentPoint32A(dc, gbk.c_str(), static_cast<int>(gbk.size()), &s);
  return s.cx;
}

// FillRect leaves out the right column and the bottom row of the rectangle, so rectangles that
// share an edge do not overlap.
void Fill(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// LineTo does not paint its end pixel. Callers that need the last pixel pass x2 + 1, and a line
// whose two ends are equal paints nothing.
void Line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

// The format must hold exactly one floating-point conversion. Callers often build it at run time
// to set the decimals. Output longer than 63 characters is cut off, not overrun.
std::string Format(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// Whether the minute after `a` is not `b`'s minute: with overlays shown, a gap
// in the minutes is drawn as a step at the old price. 23:59 moves to the next
// day, so it always differs from a minute of the same trading date; a time
// out of range is compared as it stands.
bool GapAfter(const CurvePoint& a, const CurvePoint& b) {
  // Works out the minute that should follow `a` and compares it with `b`. After 9:59 comes 10:00,
  // so 9:59 to 10:00 is no gap, while 11:30 to 13:01 is one because 11:31 was expected.
  int h = a.hour, m = a.minute;
  if (h >= 0 && h < 24 && m >= 0 && m < 60) {
    if (m < 59) {
      ++m;
    } else if (h < 23) {
      ++h;
      m = 0;
    } else {
      return true;
    }
  }
  return h != b.hour || m != b.minute;
}

// The curve's polyline: a single point is one pixel, and a flat last
// segment ends one pixel further right so that its last pixel is painted.
// With `times` (the points' minutes at the same index) a gap in the minutes
// is drawn as a horizontal step before the jump.
void Polyline(HDC dc, const CurvePoint* p, int n, COLORREF c, bool singlePixel, const CurvePoint* times = nullptr) {
  if (p == nullptr || n <= 0) return;
  // One point makes no segment, so it would be invisible as a line. Price curves ask for the
  // pixel, so that the first minute of a day shows; the minute chart's average line does not.
  if (n == 1) {
    if (singlePixel) SetPixel(dc, p[0].x, p[0].y, c);
    return;
  }
  Pen pen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(dc, pen.get());
  // One stroke for the whole run: a day is some 1,450 segments.
  thread_local std::vector<POINT> points;
  // The buffer lives as long as the thread and clear() keeps its capacity, so repeated paints do
  // not allocate again. Old points must go first, or the previous curve would be drawn along with
  // this one.
  points.clear();
  // A gap adds one extra corner before its point, so with `times` there can be up to two entries
  // for each point.
  points.reserve(static_cast<std::size_t>(times != nullptr ? 2 * n : n));
  points.push_back(POINT{p[0].x, p[0].y});
  for (int i = 1; i < n; ++i) {
    // GDI leaves out the end pixel of a polyline, which would cut the newest point off a flat end.
    // This test comes before the gap test; nothing is lost, since a step between two equal heights
    // lies on the line itself.
    if (i == n - 1 && p[i - 1].y == p[i].y) {
      points.push_back(POINT{p[i].x + 1, p[i].y});
      break;
    }
    // The corner has the new x and the old y. From (100, 50) to (140, 70) across a gap the line
    // runs level to (140, 50) and then drops straight to (140, 70), instead of sloping through
    // minutes that have no data.
    if (times != nullptr && GapAfter(times[i - 1], times[i])) points.push_back(POINT{p[i].x, p[i - 1].y});
    points.push_back(POINT{p[i].x, p[i].y});
  }
  ::Polyline(dc, points.data(), static_cast<int>(points.size()));
  SelectObject(dc, old);
}

// Vertical bars of one pen from `base` up to each point (a point at or
// below the base draws nothing), as one call.
void Bars(HDC dc, const CurvePoint* p, int n, int base, HPEN pen) {
  thread_local std::vector<POINT> points;
  thread_local std::vector<DWORD> counts;
  points.clear();
  for (int i = 0; i < n; ++i) {
    // Screen y grows downwards, so a point at or beyond the base has no height. Skipping it here
    // also keeps it out of the count of bars below.
    if (p[i].y >= base) continue;
    points.push_back(POINT{p[i].x, base});
    points.push_back(POINT{p[i].x, p[i].y});
  }
  if (points.empty()) return;
  // PolyPolyline needs the number of vertices of each separate line. Every bar has two, so six
  // collected points give the counts 2, 2, 2.
  counts.assign(points.size() / 2, 2);
  HGDIOBJ old = SelectObject(dc, pen);
  PolyPolyline(dc, points.data(), counts.data(), static_cast<DWORD>(counts.size()));
  SelectObject(dc, old);
}

// A boxed label of the trade marks, kept clear of the newest prices.
void LabelBox(HDC dc, const RECT& pane, int leftMargin, int rightMargin, bool lastRight, int y, int w, COLORREF border,
              COLORREF back) {
  // With the newest price in the right half the box goes to the left margin, otherwise against the
  // right one. The box is w + 8 wide: the text starts 4 pixels in, which leaves as much at its
  // end. LabelX must use the same formula, or text and box drift apart.
  const int x = lastRight ? pane.left + leftMargin : pane.right - w - rightMargin - 7;
  Pen pen(PS_SOLID, 1, border);
  HBRUSH brush = CreateSolidBrush(back);
  HGDIOBJ oldPen = SelectObject(dc, pen.get());
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  // Normally the box sits on top of its line. Less than 34 pixels below the pane's top there is no
  // room for that, so it hangs below instead. For a pane at 0, a line at y 30 gives a box from 30
  // to 46, and a line at y 100 gives one from 84 to 101.
  if (y - pane.top - 18 < 16) {
    Rectangle(dc, x, y, x + w + 8, y + 16);
  } else {
    Rectangle(dc, x, y - 16, x + w + 8, y + 1);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
}

// Left edge of the box drawn by LabelBox for the same arguments; callers add the 4 pixels of
// padding themselves.
int LabelX(const RECT& pane, int leftMargin, int rightMargin, bool lastRight, int w) {
  return lastRight ? pane.left + leftMargin : pane.right - w - rightMargin - 7;
}

// Uses LabelBox's own test, so the text follows the box when it flips below the line. The two
// thresholds have to be changed together.
int LabelTextY(const RECT& pane, int y) { return y - pane.top - 18 < 16 ? y : y - 15; }

}  // namespace

// Trade-mark prices are in thousandths of the currency unit: the scale is in
// the instrument's raw units (price x divisor).
std::int64_t MarkToRaw(std::int32_t thousandths, std::uint32_t divisor) {
  // Rounds to the nearest raw unit, halves away from zero. A mark of 12345 (12.345) with divisor
  // 100 gives 1234.5 and so 1235; with divisor 1000 it stays 12345.
  return std::llround(static_cast<double>(thousandths) * divisor / 1000.0);
}

// Paints the days from left to right in numbered steps, each over the ones before, so backgrounds
// and grids end up under the curves and the labels on top. The first day also carries the
// left-hand labels and the title row, the last day the right-hand labels and the trade marks. The
// models must have been laid out beforehand, as nothing is measured here apart from text.
void TRendForm::PaintTrendChart(HDC dc) {
  const ChartViewAttr attr{m_Attr.instrument, m_Attr.Property};
  // The price unit is used as a divisor further down, so it must be at least 1.
  const int u = std::max(1, GetPriceUnit(attr));
  Fill(dc, ChartRect, Colour(1));
  // Reset on each paint because PaintInfoLine may return without setting it; PaintOverlayButton
  // would then work with the width of an earlier info line.
  InfoLineSpace = 0;
  // Text is drawn over grid lines and curves without a box behind it. The mode also keeps the gaps
  // of the dotted pens see-through.
  SetBkMode(dc, TRANSPARENT);
  Pen grid(PS_SOLID, 1, Colour(12)), border(PS_SOLID, 1, Colour(14)), border2(PS_SOLID, 2, Colour(14));
  HGDIOBJ oldPen = SelectObject(dc, grid.get());
  HFONT font16 = CreateSchemeFont(16, 0, false), font06 = CreateSchemeFont(6, 0, false),
        font07 = CreateSchemeFont(7, 0, false);
  HGDIOBJ oldFont = SelectObject(dc, font16);
  SetTextColor(dc, Colour(21));
  const double f = CurrencyConversion ? PriceMultiplier : 1.0;
  const int days = MultiTrend.GetDayCount();
  const int market = m_Attr.instrument.market;
  const int type = charts::MarketTypeOf(m_Attr.instrument);
  const bool index = charts::IsIndexClass(m_Attr.instrument);
  const STKNAME* name = charts::NameOf(m_Attr.instrument);
  const STKREAL* quote = charts::QuoteOf(m_Attr.instrument);
  const std::uint32_t divisor = charts::DivisorOf(m_Attr.instrument);
  const int decimals = name != nullptr ? name->decimals : 2;
  const bool volumePane = MultiTrend.GetPaneRatio() <= 0.9f;
  const std::vector<RECT>& dayRects = MultiTrend.GetDayRects();

  for (int d = 0; d < days; ++d) {
    _TickData& day = *MultiTrend.GetDay(d);
    const bool first = d == 0, last = d == days - 1;
    // If there are fewer rectangles than days, the day's own bounds stand in, so a short list is
    // not read past its end.
    RECT dr = d < static_cast<int>(dayRects.size()) ? dayRects[d] : day.Bounds;
    int volTop = 0, volBottom = 0;
    day.GetVolumePlotSpan(&volTop, &volBottom);
    // 1. a past day's background
    if (day.IsHistoryDay) {
      RECT r = dr;
      // Margins are taken off at the outer ends of the row of days alone, so the shading of
      // neighbouring past days meets without a stripe between them.
      if (first) r.left += MultiTrend.LeftMargin;
      if (last) r.right -= MultiTrend.RightMargin;
      r.top += 2 * MultiTrend.TitleHeight;
      r.bottom = day.PricePane.bottom;
      Fill(dc, r, Colour(61));
      if (volumePane) {
        r.top = day.VolumePane.top + MultiTrend.TitleHeight;
        r.bottom = day.VolumePane.bottom - MultiTrend.AxisHeight;
        Fill(dc, r, Colour(61));
      }
    }
    // 2. the price grid; the reference line is two pixels thick
    SelectObject(dc, font06);
    char format[16];
    // The doubled percent sign survives this pass, so two decimals give the format "%6.2f".
    // Converted prices have their own number of decimals.
    std::snprintf(format, sizeof format, "%%6.%df", CurrencyConversion ? ConvertedDecimals : day.Decimals);
    const int pdiv = std::max(1, day.PriceDivisor);
    for (int k = 0; k < day.GetPriceGridCount(); ++k) {
      const PriceGridLine& g = day.GetPriceGrid()[k];
      Line(dc, g.x1, g.y1, g.x2 + 1, g.y2);
      const int key = g.kind == 1 ? 21 : g.kind == 2 ? 20 : 19;
      // The second line, one pixel higher, makes the reference line two pixels thick without
      // another pen.
      if (g.kind == 2) Line(dc, g.x1, g.y1 - 1, g.x2 + 1, g.y2 - 1);
      // The last grid line is the pane's bottom edge and gets no label. The skip comes after the
      // line is drawn, so lines without labels are still there.
      if (k == day.GetPriceGridCount() - 1 || !g.visible) continue;
      SetTextColor(dc, Colour(key));
      if (first) {
        // Grid values count price units: times the unit they are raw prices, over the divisor they
        // are currency. A value of 1234 with unit 10 and divisor 1000 reads 12.34, before any
        // conversion factor.
        const std::string t = Format(format, g.value * f * u / pdiv);
        Text(dc, g.x1 - Width(dc, t) - 2, g.y1 - 5, t);
      }
      if (last) Text(dc, g.x2 + 3, g.y1 - 5, Format("%+-.2f%%", g.percent));
    }
    SelectObject(dc, font16);
    // 3. pane borders
    SelectObject(dc, border.get());
    Line(dc, day.TopLine[0], day.TopLine[1], day.TopLine[2], day.TopLine[3]);
    SelectObject(dc, border2.get());
    Line(dc, day.SeparatorLine[0], day.SeparatorLine[1], day.SeparatorLine[2], day.SeparatorLine[3]);
    SelectObject(dc, grid.get());
    // 4. the time grid: solid and dotted lines alternate
    {
      // Sets the style of the first line in the alternation. The edges are solid in any case but
      // still flip the flag: starting with true the lines run solid, dotted, solid; starting with
      // false the first is solid as an edge and the second is solid too, so dotting begins at the
      // third.
      bool solid = !(market == 3 && charts::ClassOf(m_Attr.instrument) == 3);
      Pen dotted(PS_DOT, 1, Colour(12));
      const int n = day.GetTimeGridCount();
      for (int i = 0; i < n; ++i) {
        const TimeGridLine& t = day.GetTimeGrid()[i];
        // A hidden line is skipped before the flag flips, so the lines that do show keep
        // alternating.
        if (!t.shown) continue;
        const bool edge = i == 0 || i == n - 1;
        SelectObject(dc, solid || edge ? grid.get() : dotted.get());
        solid = !solid;
        Line(dc, t.x1, t.y1, t.x1, t.y2 - 1);
        if (volumePane) Line(dc, t.x1, volTop, t.x1, volBottom);
        // Position 1 gets both outer borders, 2 the left one and 3 the right one. Other positions
        // get none, so days in the middle are parted by plain grid lines.
        const bool dayStart = i == 0 && (day.DayPosition == 1 || day.DayPosition == 2);
        const bool dayEnd = i == n - 1 && (day.DayPosition == 1 || day.DayPosition == 3);
        if (dayStart || dayEnd) {
          SelectObject(dc, border.get());
          // Redraws the grid line in the border colour and in one stroke through both panes, which
          // also covers the gap between them.
          Line(dc, t.x1, t.y1, t.x1, volumePane ? volBottom : t.y2);
          if (dayEnd && PanelShown()) {
            if (m_Attr.Property & kPropertyPanelLeft) {
              Line(dc, ChartRect.left, ChartRect.top, ChartRect.left, ChartRect.bottom);
            } else {
              Line(dc, ChartRect.right - 1, ChartRect.top, ChartRect.right - 1, ChartRect.bottom - 2);
            }
          }
        }
      }
      // `dotted` is deleted at the end of this block and must not be selected by then.
      SelectObject(dc, grid.get());
    }
    // 5. the average line
    const int n = day.RecordCount;
    // With overlays shown, gaps in the minutes are steps (the price curve's minutes).
    const CurvePoint* minutes = OverlaysShown() ? day.GetPriceCurve() : nullptr;
    // Drawn before the price line, so that the price stays on top where the two cross.
    Polyline(dc, day.GetAverageCurve(), n, Colour(45), false, minutes);
    // 6. the estimated delivery price of the index futures, from an unrounded settlement
    const bool indexFutures = market == 3 && charts::ClassOf(m_Attr.instrument) == 3;
    if (day.GetAverageCurve() != nullptr && last && !day.IsHistoryDay && indexFutures && name != nullptr &&
        std::strncmp(name->code, "0401", 4) == 0 && quote != nullptr && quote->settle % 100 != 0) {
      const std::uint32_t settle = quote->settle;
      // Rounds the raw settlement to the nearest price unit in integers by adding half a unit
      // first. With unit 20 a settlement of 38413 gives (10 + 38413) / 20 = 1921, the nearest to
      // 1920.65. The text below shows the price without this rounding.
      const int y = day.PriceToY(static_cast<double>((u * 5 / 10 + static_cast<std::int64_t>(settle)) / u));
      Pen dotted(PS_DOT, 1, Colour(45)), box(PS_SOLID, 1, Colour(45));
      SelectObject(dc, dotted.get());
      Line(dc, MultiTrend.Bounds.left + MultiTrend.LeftMargin + 1, y, MultiTrend.Bounds.right - MultiTrend.RightMargin,
           y);
      HFONT tahoma = CreateFontA(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
      SelectObject(dc, tahoma);
      const std::string text = Format("%.2f", settle / static_cast<double>(divisor ? divisor : 1));
      SIZE s{};
      GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
      HBRUSH back = CreateSolidBrush(Colour(1));
      SelectObject(dc, box.get());
      HGDIOBJ oldBrush = SelectObject(dc, back);
      const int left = MultiTrend.Bounds.right - MultiTrend.RightMargin;
      // The box fills the right margin and holds two rows, the caption above the line and the
      // price below it. Its filled background covers percentage labels already drawn there.
      Rectangle(dc, left, y - 3 - s.cy, MultiTrend.Bounds.right, y + s.cy + 4);
      SelectObject(dc, oldBrush);
      DeleteObject(back);
      SetTextColor(dc, Colour(45));
      Text(dc, left + 4, y, text);
      Text(dc, left + 4, y - 1 - s.cy, "交割(估)");
      // The font must leave the DC before it can be deleted, and the later steps expect font16.
      SelectObject(dc, font16);
      DeleteObject(tahoma);
      SelectObject(dc, grid.get());
    }
    // 7. rising and falling constituents of an index, as bars from the first minute's level
    if (const CurvePoint* breadth = day.GetBreadthCurve()) {
      // The curve may belong to an overlaid index instead of the chart's own instrument. Its
      // length is then the overlay's point count, which can differ from the day's record count.
      const int overlay = day.FindIndexOverlay(attr);
      const bool mainIndex = name != nullptr && TDataIO::IsMainIndexCode(market, name->code) != 0;
      const int count = overlay >= 0 ? day.GetOverlayCount(overlay) : n;
      if ((mainIndex || overlay >= 0) && count >= 2) {
        Pen up(PS_SOLID, 1, Colour(21)), down(PS_SOLID, 1, Colour(19));
        for (int i = 0; i + 1 < count; ++i) {
          // A larger y is lower on the screen, so a point below the first minute's level gets the
          // falling colour. A point exactly on that level gives a line of no length and leaves no
          // mark.
          SelectObject(dc, breadth[i + 1].y > breadth[0].y ? down.get() : up.get());
          Line(dc, breadth[i + 1].x, breadth[0].y, breadth[i + 1].x, breadth[i + 1].y);
        }
        SelectObject(dc, grid.get());
      }
    }
    // 8. the price line
    Polyline(dc, day.GetPriceCurve(), n, Colour(44), true, minutes);
    // 9. the overlaid instruments, one colour each
    for (int slot = 0; day.HasOverlays && slot < kOverlaySlots; ++slot)
      Polyline(dc, day.GetOverlayCurve(slot), day.GetOverlayCount(slot), Colour(6 + slot), true,
               minutes != nullptr ? day.GetOverlayCurve(slot) : nullptr);
    // 10. and 11. the trader's orders and positions on a live last day
    if (!(m_Attr.Property & kPropertyNoTradeMarks) && day.GetPriceCurve() != nullptr && last && !day.IsHistoryDay) {
      const RECT& p0 = PaneRects[0];
      // Looks at the newest price point: right of the pane's middle, the labels move to the left
      // side. A day without points keeps them on the right.
      const bool lastRight = n > 0 && day.GetPriceCurve()[n - 1].x > (p0.left + p0.right) / 2;
      const int x1 = MultiTrend.Bounds.left + MultiTrend.LeftMargin + 1;
      const int x2 = MultiTrend.Bounds.right - MultiTrend.RightMargin;
      HFONT tahoma = CreateFontA(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
      SelectObject(dc, tahoma);
      // Takes a mark from thousandths to raw price, then to the nearest whole price unit, then to
      // y. With divisor 1000 and unit 10 a price of 12345 becomes (5 + 12345) / 10 = 1235 units,
      // so the line falls on a price step.
      auto place = [&](std::int32_t thousandths) {
        const std::int64_t raw = MarkToRaw(thousandths, divisor);
        return day.PriceToY(static_cast<double>((static_cast<std::int64_t>(u) * 5 / 10 + raw) / u));
      };
      char fmt[32];
      for (const OrderMark& o : OrderMarks) {
        // An entry without volume ends the list, so marks have to be filled from the front.
        // Anything behind an empty entry is not drawn.
        if (o.Volume <= 0) break;
        const int y = place(o.Price);
        Pen dot(PS_DOT, 1, Colour(44));
        SelectObject(dc, dot.get());
        Line(dc, x1, y, x2, y);
        // The lots still working, as the K-line's order lines show them.
        const std::string text = platform::GbkToUtf8(OrderCaption(o, decimals));
        const int w = Width(dc, text);
        // The box is filled, so it has to come after its line and before its text.
        LabelBox(dc, p0, MultiTrend.LeftMargin, MultiTrend.RightMargin, lastRight, y, w, Colour(44), Colour(1));
        SetTextColor(dc, Colour(44));
        Text(dc, LabelX(p0, MultiTrend.LeftMargin, MultiTrend.RightMargin, lastRight, w) + 4, LabelTextY(p0, y), text);
        // `dot` is deleted at the end of each turn, so another pen has to be selected first.
        SelectObject(dc, grid.get());
      }
      const std::uint32_t lastRaw = quote != nullptr ? std::uint32_t{quote->last} : 0;
      for (const PositionMark& m : PositionMarks) {
        if (m.Volume <= 0) break;
        const int y = place(m.Price);
        Pen solid2(PS_SOLID, 2, Colour(45));
        SelectObject(dc, solid2.get());
        Line(dc, x1, y, x2, y);
        SelectObject(dc, grid.get());
        // A sold position gains when the price falls, so its difference is turned round. Two lots
        // bought at 3500.0 with multiplier 300 and a last price of 3510.0 show 300 x 2 x 10 = 6000
        // as profit; sold, they show the same amount as a loss. Before the first trade the result
        // is 0.
        const double s = m.Direction == '0' ? 1.0 : -1.0;
        // Both prices in currency units: the last from its divisor, the mark from thousandths.
        const double profit = lastRaw == 0 ? 0.0
                                           : static_cast<double>(m.Multiplier) * m.Volume * s *
                                                 (static_cast<double>(lastRaw) / divisor - m.Price / 1000.0);
        char money[32];
        // The word in front says profit or loss, so the amount is printed without a sign. Zero
        // counts as profit, in the word and in the colour.
        std::snprintf(money, sizeof money, "%s%.0f", profit >= 0 ? "盈" : "亏", std::fabs(profit));
        // First of two passes: the decimals and the side go in now, price and volume in the next
        // call. One decimal and a buy give "%.1f 买%i手", which then prints as "3500.0 买2手".
        std::snprintf(fmt, sizeof fmt, "%%.%if %s%%i手", decimals, m.Direction == '0' ? "买" : "卖");
        char text[64];
        std::snprintf(text, sizeof text, fmt, m.Price / 1000.0, m.Volume);
        const int lw = Width(dc, text), pw = Width(dc, money);
        LabelBox(dc, p0, MultiTrend.LeftMargin, MultiTrend.RightMargin, lastRight, y, lw + pw, Colour(45), Colour(1));
        const int x = LabelX(p0, MultiTrend.LeftMargin, MultiTrend.RightMargin, lastRight, lw + pw);
        SetTextColor(dc, Colour(45));
        Text(dc, x + 4, LabelTextY(p0, y), text);
        SetTextColor(dc, Colour(profit >= 0 ? 3 : 2));
        // Starts where the first text ends. The box was sized for both widths together, so the two
        // colours read as one label.
        Text(dc, x + lw + 4, LabelTextY(p0, y), money);
      }
      SelectObject(dc, font16);
      DeleteObject(tahoma);
    }
    // 12. the volume grid
    if (volumePane) {
      SelectObject(dc, font06);
      SetTextColor(dc, Colour(33));
      const int count = day.GetVolumeGridCount();
      for (int i = 0; i < count; ++i) {
        const VolumeGridLine& g = day.GetVolumeGrid()[i];
        // The last line closes the pane: border colour, a pixel longer at the left end, and no
        // label.
        if (i == count - 1) {
          SelectObject(dc, border.get());
          Line(dc, g.x1 - 1, g.y1, g.x2 + 1, g.y2);
          SelectObject(dc, grid.get());
          continue;
        }
        Line(dc, g.x1, g.y1, g.x2 + 1, g.y2);
        if (!g.visible) continue;
        if (first) {
          // For these types and for indices the volume is shown in hundreds, so 25000 is labelled
          // 250.
          const double v = (type == 1 || type == 4 || index) ? g.value * 0.01 : g.value;
          const std::string t = Format("%-.0f", v);
          Text(dc, g.x1 - Width(dc, t) - 2, g.y1 - 5, t);
        }
        if (last && type != 2 && type != 8) {
          char t[32];
          std::snprintf(t, sizeof t, "%+-d%%", static_cast<int>(g.percent));
          Text(dc, g.x2 + 3, g.y1 - 5, t);
        }
        // Open interest takes the place of the percentage for types 2 and 8. Unless it has the
        // full pane, labels stop at the middle line: of 9 lines, those with index 0 to 4 are
        // labelled.
        if (last && (type == 2 || type == 8) && ((m_Attr.Property & kPropertyInterestFullPane) || i <= count / 2)) {
          SetTextColor(dc, Colour(51));
          Text(dc, g.x2 + 2, g.y1 - 5, Format("%-.0f", g.openInterest));
          SetTextColor(dc, Colour(33));
        }
      }
      // 13. the volume bars, red and green by the price's direction when asked
      const CurvePoint* bars = day.GetVolumeCurve();
      const CurvePoint* prices = day.GetPriceCurve();
      if (bars != nullptr) {
        const bool redGreen = (m_Attr.Property & kPropertyVolumeRedGreen) != 0;
        Pen plain(PS_SOLID, 1, Colour(33)), up(PS_SOLID, 1, Colour(21)), down(PS_SOLID, 1, Colour(19));
        const int b = volBottom;
        // One colour: all bars in one call. Coloured bars of one pixel column overlap, the last one wins.
        const bool oneColour = !redGreen || prices == nullptr;
        // Bars start two pixels above the pane's bottom so that they do not cover the border. The
        // loop below uses the same base and the same test for bars without height, so both ways
        // draw the same shapes.
        if (oneColour) Bars(dc, bars, n, b - 2, plain.get());
        for (int i = 0; !oneColour && i < n; ++i) {
          if (bars[i].y >= b - 2) continue;
          HPEN pen = plain.get();
          if (redGreen && prices != nullptr) {
            if (i > 0) {
              // An unchanged price takes the falling colour.
              pen = prices[i].price <= prices[i - 1].price ? down.get() : up.get();
            } else if (!day.IsHistoryDay) {
              const std::uint32_t settle = quote != nullptr ? std::uint32_t{quote->prevSettle} : 0;
              // Printing and reading back rounds the reference to the decimals on show. A previous
              // settlement of 12.346 at two decimals becomes 12.35, so a first price of 12.35
              // counts as unchanged and not as a rise.
              const double ref = std::atof(
                  Format(("%." + std::to_string(decimals) + "f").c_str(), static_cast<double>(settle) / divisor)
                      .c_str());
              pen = static_cast<double>(prices[0].price) / divisor <= ref ? down.get() : up.get();
            } else if (d > 0) {
              // A past day opens against the last price of the day drawn before it. The earliest
              // day has no such neighbour, so when it is a past day its first bar keeps the plain
              // colour.
              const _TickData& before = *MultiTrend.GetDay(d - 1);
              const CurvePoint* bp = before.GetPriceCurve();
              const bool rose =
                  bp != nullptr && before.RecordCount > 0 && bp[before.RecordCount - 1].price < prices[0].price;
              pen = rose ? up.get() : down.get();
            }
          }
          SelectObject(dc, pen);
          Line(dc, bars[i].x, b - 2, bars[i].x, bars[i].y);
        }
        SelectObject(dc, grid.get());
      }
    }
    // 14. time labels, or each day's date
    SelectObject(dc, font07);
    SetTextColor(dc, Colour(30));
    // A single day gets its time labels. With several days there is no room for them, so each
    // shows its date once, placed from its first time label.
    if (days == 1) {
      for (int i = 0; i < day.GetTimeLabelCount(); ++i) {
        const TimeLabel& l = day.GetTimeLabels()[i];
        if (l.visible) Text(dc, l.x, l.y, l.text);
      }
    } else if (day.GetTimeLabelCount() > 0) {
      const TimeLabel& l = day.GetTimeLabels()[0];
      Text(dc, l.x + MultiTrend.LabelWidth / 2, l.y, day.DateText);
    }
    SelectObject(dc, font16);
    // 15. open interest
    if (volumePane) Polyline(dc, day.GetOpenInterestCurve(), n, Colour(51), true, minutes);
    // 16. the title row
    if (first) {
      const TextAnchor* a = day.GetTextAnchors();
      std::string title;
      // Smallest x at which the info line may start, raised for the longer titles, so that a short
      // name does not pull the line to the left.
      int least = 106;
      // The name is a fixed-size GBK field. strnlen stops at nine bytes even if no terminator
      // comes before that; the code field below is read the same way.
      const std::string nm =
          name != nullptr ? platform::GbkToUtf8(std::string(name->name, strnlen(name->name, 9))) : "";
      const std::string cd = name != nullptr ? std::string(name->code, strnlen(name->code, 7)) : "";
      char buf[96];
      if (days == 1 && day.IsHistoryDay) {
        const std::uint32_t t = day.TradingDate;  // packed
        std::snprintf(buf, sizeof buf, "%s(%s) %u年%u月%u日", nm.c_str(), cd.c_str(), PackedYear(t), PackedMonth(t),
                      PackedDay(t));
        least = 195;
      } else if (days > 1) {
        std::snprintf(buf, sizeof buf, "%s(%s) 最近%u日", nm.c_str(), cd.c_str(), static_cast<unsigned>(days));
        least = 160;
      } else {
        std::snprintf(buf, sizeof buf, "%s(%s)", nm.c_str(), cd.c_str());
      }
      title = buf;
      SetTextColor(dc, Colour(30));
      Text(dc, a[0].x, a[0].y + 1, title);
      int x = a[0].x + Width(dc, title) + 6;
      // The basis of an index future against the broad index.
      const STKPTR broad = BroadIndexInstrument();
      if (market == 3 && charts::ClassOf(m_Attr.instrument) == 3 && !broad.IsNone() && quote != nullptr) {
        const STKREAL* iq = charts::QuoteOf(broad);
        const double fut = quote->last / static_cast<double>(divisor ? divisor : 1);
        const double idiv = std::max<std::uint32_t>(1, charts::DivisorOf(broad));
        double idx = iq != nullptr ? iq->last / idiv : 0;
        // Before the index has its first value the previous close stands in, provided the future
        // already has a price.
        if (idx == 0 && fut != 0 && iq != nullptr) idx = iq->prevClose / idiv;
        // Index minus future: an index at 3512.0 and a future at 3500.0 give 12, shown in the
        // rising colour. Zero and negative values get the falling colour.
        const double basis = idx - fut;
        SetTextColor(dc, Colour(30));
        Text(dc, x, a[0].y + 1, "基差: ");
        x += Width(dc, "基差: ") + 1;
        char f[16];
        // The clamp keeps the format short enough for its buffer and free of a negative precision.
        std::snprintf(f, sizeof f, "%%.%df", std::clamp(decimals, 0, 10));
        const std::string value = idx == 0 && fut == 0 ? "---" : Format(f, basis);
        SetTextColor(dc, Colour(basis > 0 ? 21 : 19));
        Text(dc, x, a[0].y + 1, value);
        x += Width(dc, value) + 6;
      }
      InfoLineX = std::max(x, least);
      InfoLineY = a[0].y;
      // Width of one full character, used to set legends side by side: the second starts 5
      // characters in, after a caption of four and a gap of one. In the volume pane it is 4, after
      // a caption of three.
      const int c = Width(dc, "分");
      SetTextColor(dc, Colour(44));
      Text(dc, a[4].x, a[4].y, "分时走势");
      // A main index draws its leading-index line there, not an average.
      if (!charts::IsMainIndex(m_Attr.instrument)) {
        SetTextColor(dc, Colour(45));
        Text(dc, a[4].x + 5 * c, a[4].y, "均线");
      }
      if (volumePane) {
        SetTextColor(dc, Colour(33));
        Text(dc, a[8].x, a[8].y, "成交量");
        if (type == 2 || type == 8) {
          SetTextColor(dc, Colour(51));
          Text(dc, a[8].x + 4 * c, a[8].y, type == 2 ? "持仓量" : "订货量");
        }
      }
      // With the panel shown PaintInfoLine returns at once and would not reach the legend, so it
      // is drawn here. Without the panel the legend follows the quote and is drawn from there.
      if (PanelShown()) PaintOverlayLegend(dc, InfoLineX, InfoLineY);
      PaintInfoLine(InfoLineX, dc);
      // Comes last because it needs InfoLineSpace, which PaintInfoLine has just set, to tell
      // whether there is still room.
      PaintOverlayButton(dc);
    }
  }
  // The DC gets its own font and pen back before ours are deleted. The Pen objects go at the end
  // of the function, after this.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  DeleteObject(font16);
  DeleteObject(font06);
  DeleteObject(font07);
}

// Writes label and value pairs from left to right, moving its own copy of `x` along, and hands the
// final position to the overlay legend. It clears its strip first, so it can be drawn again over
// old text.
void TRendForm::PaintInfoLine(int x, HDC dc) {
  // While data is loading this strip belongs to the loading bar.
  if (LoadPercent != 100 || PanelShown() || dc == nullptr) return;
  const STKREAL* q = charts::QuoteOf(m_Attr.instrument);
  const STKNAME* name = charts::NameOf(m_Attr.instrument);
  if (q == nullptr || name == nullptr) return;
  RECT client{};
  GetClientRect(Handle(), &client);
  Fill(dc, RECT{x, 0, client.right - 1, 18}, Colour(1));
  HFONT font = CreateSchemeFont(16, 0, false);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  const double divisor = charts::DivisorOf(m_Attr.instrument);
  const int decimals = name->decimals;
  const bool futures = charts::MarketTypeOf(m_Attr.instrument) == 2;
  // Type 2 is measured against the previous settlement, other types against the previous close.
  // The same value decides the colours and the percentage, and is itself the last item of the
  // line.
  const std::uint32_t ref = futures ? std::uint32_t{q->prevSettle} : std::uint32_t{q->prevClose};
  auto colour = [&](std::uint32_t v) { return Colour(v < ref ? 19 : v == ref ? 20 : 21); };
  auto price = [&](std::uint32_t v) {
    // Zero stands for a price not there yet, such as the open before the first trade.
    if (v == 0) return std::string("---");
    char f[16];
    std::snprintf(f, sizeof f, "%%.%df", decimals);
    return Format(f, v / divisor);
  };
  auto item = [&](const std::string& label, const std::string& value, COLORREF c) {
    SetTextColor(dc, Colour(30));
    Text(dc, x, 3, label);
    x += Width(dc, label);
    SetTextColor(dc, c);
    Text(dc, x, 3, value);
    x += Width(dc, value) + 8;
  };
  // The low 17 bits reach 131071, enough for the 86400 seconds of a day; the higher bits are
  // masked off. A value of 34215 reads 09:30:15.
  const std::uint32_t time = q->changeTime & 0x1FFFFu;  // seconds of the day
  char head[48];
  int hour = static_cast<int>(time / 3600 % 24);
  // The time zone shift changes the hour alone; minutes and seconds are printed as they came.
  ShiftHourToReferZone(&ReferZones(), m_Attr.instrument.market, charts::ClassOf(m_Attr.instrument), &hour);
  std::snprintf(head, sizeof head, "[%02d:%02u:%02u] 最新:", hour, time / 60 % 60, time % 60);
  std::string last = "---";
  const std::uint32_t lastRaw = q->last;
  if (lastRaw != 0 && ref != 0) {
    char f[32];
    // With two decimals this builds "%.2f %+.2f%%", so 10.50 against a reference of 10.00 prints
    // "10.50 +5.00%".
    std::snprintf(f, sizeof f, "%%.%df %%+.2f%%%%", decimals);
    char buf[64];
    // The last price becomes a double before the subtraction. Both values are unsigned, and a fall
    // would otherwise wrap round to a huge number.
    std::snprintf(buf, sizeof buf, f, lastRaw / divisor, (double(lastRaw) - ref) * 100.0 / ref);
    last = buf;
  }
  item(head, last, colour(lastRaw));
  item("今开:", price(q->open), colour(q->open));
  item("最高:", price(q->high), colour(q->high));
  item("最低:", price(q->low), colour(q->low));
  item(futures ? "昨结:" : "昨收:", price(ref), Colour(20));
  // Stored less 143 pixels, which PaintOverlayButton adds again. A line ending 600 pixels from the
  // chart's left edge is kept as 457, and the button then needs to start at 600 or later.
  InfoLineSpace = x - ChartRect.left - 143;
  SelectObject(dc, old);
  DeleteObject(font);
  PaintOverlayLegend(dc, x, 0);
}

// Lists each overlay with its spread to the chart's instrument, in the colour of its curve, for as
// long as there is room. Under the crosshair the spread is that of the minute pointed at,
// otherwise that of the latest quotes.
void TRendForm::PaintOverlayLegend(HDC dc, int x, int y) {
  if (!OverlaysShown() || dc == nullptr) return;
  RECT client{};
  GetClientRect(Handle(), &client);
  const int clipRight = client.right - (PanelShown() ? client.right - RectWidth(ChartRect) : 0) - 1;
  // Stops at the overlay button when it has a rectangle, otherwise at the clip edge. In the minute
  // chart the button is painted after the legend, so this is its place from the paint before.
  const int right = OverlayButtonRect.right > OverlayButtonRect.left ? int(OverlayButtonRect.left) : clipRight;
  if (right <= x) return;
  Fill(dc, RECT{x, 0, right, 18}, Colour(1));
  HFONT font = CreateSchemeFont(16, 0, false);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  IntersectClipRect(dc, x, y + 1, clipRight, 18);
  SetTextColor(dc, Colour(30));
  Text(dc, x, y + 1, "叠加");
  x += Width(dc, "叠加") + 6;
  const STKNAME* own = charts::NameOf(m_Attr.instrument);
  // Spreads are printed with the decimals of the chart's own instrument, whatever the overlay
  // uses.
  const int decimals = own != nullptr ? std::clamp<int>(own->decimals, 0, 10) : 2;
  // A price in currency units: the last, or the previous close before the first trade.
  const auto price = [](const STKPTR& s) {
    const STKREAL* q = charts::QuoteOf(s);
    // Without a quote the price is 0, which the test for a known spread further down counts as
    // missing.
    if (q == nullptr) return 0.0;
    return (q->last != 0 ? q->last : q->prevClose) /
           static_cast<double>(std::max<std::uint32_t>(1, charts::DivisorOf(s)));
  };
  bool past = false;
  const CurvePoint* ownPoint = CrossHairOn ? MultiTrend.GetPointAtX(LastMouseX, &past) : nullptr;
  for (int k = 0; k < static_cast<int>(Overlays.size()); ++k) {
    const TrendOverlay& o = Overlays[static_cast<std::size_t>(k)];
    const STKNAME* n = charts::NameOf(o.instrument);
    const std::string name = n != nullptr ? platform::GbkToUtf8(std::string(n->name, strnlen(n->name, 9))) : "";
    // Room is checked for a whole entry with a six-character spread before any of it is drawn. The
    // first one that does not fit ends the list, even if a shorter name comes after it.
    if (x + Width(dc, "[" + name + " 价差:------]") > right) break;
    // The same key as the overlay's curve in PaintTrendChart; the two must stay in step for the
    // legend to match the lines.
    const COLORREF colour = Colour(6 + k);
    const std::string caption = "[" + name + " 价差:";
    SetTextColor(dc, colour);
    Text(dc, x, y + 1, caption);
    x += Width(dc, caption) + 1;
    bool known = true;
    double spread = 0;
    if (CrossHairOn) {
      const CurvePoint* other = MultiTrend.GetOverlayPointAtX(LastMouseX, k, &past);
      // The points must lie in the same pixel column, meaning the same place in the day. Otherwise
      // the spread would mix two times, and "---" is shown.
      known = ownPoint != nullptr && other != nullptr && ownPoint->x == other->x;
      if (known)
        spread =
            ownPoint->price / static_cast<double>(std::max<std::uint32_t>(1, charts::DivisorOf(m_Attr.instrument))) -
            other->price / static_cast<double>(std::max<std::uint32_t>(1, charts::DivisorOf(o.instrument)));
    } else {
      // Each price is divided by its own divisor first, so instruments with different scales can
      // be compared. Own price 12.50 and overlay 12.30 give 0.20.
      const double a = price(m_Attr.instrument), b = price(o.instrument);
      known = a != 0 || b != 0;
      spread = a - b;
    }
    char f[16];
    std::snprintf(f, sizeof f, "%%.%df", decimals);
    const std::string value = known ? Format(f, spread) : "---";
    // Zero, negative and unknown spreads share the falling colour.
    SetTextColor(dc, Colour(spread > 0 ? 21 : 19));
    Text(dc, x, y + 1, value);
    x += Width(dc, value);
    SetTextColor(dc, colour);
    Text(dc, x, y + 1, "]");
    x += Width(dc, "]") + 6;
  }
  // Takes the clip off altogether, so that later painting is not cut to the legend's strip. A clip
  // region set by the caller does not survive this.
  SelectClipRgn(dc, nullptr);
  SelectObject(dc, old);
  DeleteObject(font);
}

// Draws an underlined caption like a link near the chart's right edge and records its rectangle,
// which the legend uses as its right limit and the next paint as its hover area.
void TRendForm::PaintOverlayButton(HDC dc) {
  const int x = ChartRect.right - ((!PanelShown() || (m_Attr.Property & 0x0004)) ? 140 : 120);
  // Gives way when the info line would reach under it. With no info line InfoLineSpace is 0 and
  // 143 pixels are still kept free.
  if (TickShown() || dc == nullptr || x < ChartRect.left + InfoLineSpace + 143) {
    // An empty rectangle lets the legend run to the edge and cannot match the mouse position, so
    // no hover is left over from an earlier paint.
    OverlayButtonRect = RECT{};
    return;
  }
  HFONT font = CreateSchemeFont(16, 0, false);
  LOGFONTA face{};
  // Copies the scheme font's description so that the underline can be added. The new font is made
  // from this copy, which is why the first one may be deleted straight away.
  GetObjectA(font, sizeof face, &face);
  face.lfUnderline = 1;
  HFONT underlined = CreateFontIndirectA(&face);
  DeleteObject(font);
  HGDIOBJ old = SelectObject(dc, underlined);
  SetBkMode(dc, TRANSPARENT);
  const RECT& was = OverlayButtonRect;
  // Tests the mouse against the place of the paint before, since the new rectangle is known only
  // after measuring. It has to be read before OverlayButtonRect is written again.
  const bool hover =
      LastMouseX >= was.left && LastMouseX < was.right && LastMouseY >= was.top && LastMouseY < was.bottom;
  const COLORREF back = Colour(1);
  // Weighted brightness of the background, in thousandths. The weights add up to 1000, so the
  // limit lies just above a grey level of 127: darker backgrounds get the light blue, brighter
  // ones the deep blue.
  const bool dark = 299 * (back & 0xFF) + 587 * ((back >> 8) & 0xFF) + 114 * ((back >> 16) & 0xFF) < 127001;
  SetTextColor(dc, hover ? RGB(255, 150, 63) : dark ? RGB(127, 191, 255) : RGB(11, 95, 135));
  const std::string caption = "商品叠加";
  Text(dc, x, 3, caption);
  SIZE size{};
  const std::string gbk = platform::GBK(caption);
  GetTextExtentPoint32A(dc, gbk.c_str(), static_cast<int>(gbk.size()), &size);
  OverlayButtonRect = RECT{x, 3, x + size.cx, size.cy + 3};
  SelectObject(dc, old);
  DeleteObject(underlined);
}

void TRendForm::PaintLoadProgress(HDC dc) {
  // At 100 nothing is drawn and the strip is left to the info line. The two tests on LoadPercent
  // are opposites, so bar and info line do not appear together.
  if (LoadPercent == 100 || RectWidth(ChartRect) < 4 || dc == nullptr) return;
  // The bar grows with the percentage: a chart 800 pixels wide at 25 percent gets 200. Multiplying
  // before dividing keeps the integer division from giving 0.
  Fill(dc,
       RECT{ChartRect.left, ChartRect.top, ChartRect.left + RectWidth(ChartRect) * LoadPercent / 100,
            ChartRect.top + 18},
       Colour(33));
  HFONT font = CreateSchemeFont(16, 0, false);
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  // The text takes the chart's background colour, as it stands on the filled bar.
  SetTextColor(dc, Colour(1));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%u%%", static_cast<unsigned>(LoadPercent));
  Text(dc, ChartRect.left + 2, ChartRect.top + 3, buf);
  SelectObject(dc, old);
  DeleteObject(font);
}

// Works like the minute chart but with one model and its visible window of ticks. It has no past
// days, overlaid curves, trade marks or overlay button. Grids come first, then curves, volume, and
// the title row.
void TRendForm::PaintTickChart(HDC dc) {
  Fill(dc, ChartRect, Colour(1));
  InfoLineSpace = 0;
  SetBkMode(dc, TRANSPARENT);
  Pen grid(PS_SOLID, 1, Colour(12)), border(PS_SOLID, 1, Colour(14)), border2(PS_SOLID, 2, Colour(14));
  HGDIOBJ oldPen = SelectObject(dc, grid.get());
  HFONT font16 = CreateSchemeFont(16, 0, false), font06 = CreateSchemeFont(6, 0, false),
        font07 = CreateSchemeFont(7, 0, false);
  HGDIOBJ oldFont = SelectObject(dc, font06);
  const ChartViewAttr attr{m_Attr.instrument, m_Attr.Property};
  const double f = CurrencyConversion ? PriceMultiplier : 1.0;
  const int u = std::max(1, GetPriceUnit(attr));
  const int type = charts::MarketTypeOf(m_Attr.instrument);
  const bool volumePane = Tick.PaneRatio <= 0.9f;
  // The price grid: the bottom line closes the pane across the chart.
  char format[16];
  std::snprintf(format, sizeof format, "%%6.%df",
                std::clamp(CurrencyConversion ? ConvertedDecimals : Tick.Decimals, 0, 10));
  const int priceLines = Tick.GetPriceGridCount();
  for (int k = 0; k < priceLines; ++k) {
    const PriceGridLine& g = Tick.GetPriceGrid()[k];
    // The last line parts the price and volume panes, so it spans the whole chart instead of the
    // plot, in the thick pen and without a label.
    if (k == priceLines - 1) {
      SelectObject(dc, border2.get());
      Line(dc, ChartRect.left, g.y1, ChartRect.right, g.y1);
      SelectObject(dc, grid.get());
      continue;
    }
    Line(dc, g.x1, g.y1, g.x2, g.y1);
    if (g.kind == 2) Line(dc, g.x1, g.y1 - 1, g.x2, g.y1 - 1);
    // A divisor of 0 would make the label's division meaningless, so the line stays and its labels
    // are left out.
    if (!g.visible || Tick.PriceDivisor == 0) continue;
    SetTextColor(dc, Colour(g.kind == 1 ? 21 : g.kind == 2 ? 20 : 19));
    const std::string label = Format(format, g.value * f * u / Tick.PriceDivisor);
    Text(dc, g.x1 - Width(dc, label) - 1, g.y1 - 5, label);
    Text(dc, g.x2 + 2, g.y1 - 5, Format("%+-.2f%%", g.percent));
  }
  // The frame, the side panel's border, the top line and the reference line.
  SelectObject(dc, border.get());
  int left = 0, right = 0, top = 0, bottom = 0;
  Tick.GetPlotBounds(&left, &right, &top, &bottom);
  Line(dc, left, top, left, bottom);
  Line(dc, right, top, right, bottom);
  if (PanelShown()) {
    if (m_Attr.Property & kPropertyPanelLeft) {
      Line(dc, ChartRect.left, ChartRect.top, ChartRect.left, ChartRect.bottom);
    } else {
      Line(dc, ChartRect.right - 1, ChartRect.top, ChartRect.right - 1, ChartRect.bottom - 2);
    }
  }
  Line(dc, Tick.TopLine[0], Tick.TopLine[1], Tick.TopLine[2], Tick.TopLine[3]);
  SelectObject(dc, border2.get());
  Line(dc, Tick.ReferenceLine[0], Tick.ReferenceLine[1], Tick.ReferenceLine[2], Tick.ReferenceLine[3]);
  SelectObject(dc, grid.get());
  // The average and price lines, with a time label every ten minutes along the axis.
  const int n = Tick.GetVisibleCount();
  // The average can be switched off in the tick chart. Its legend further down hangs on the same
  // flag.
  if (Tick.ShowAverage) Polyline(dc, Tick.GetAverageCurve(), n, Colour(45), true);
  const CurvePoint* price = Tick.GetPriceCurve();
  Polyline(dc, price, n, Colour(44), true);
  if (price != nullptr && n > 1) {
    SelectObject(dc, font07);
    SetTextColor(dc, Colour(30));
    RECT volume{};
    Tick.GetVolumeRect(&volume);
    const int w = Width(dc, "00:00");
    // Start values that match no real minute, and lie left of the chart, so that they do not hold
    // back the first label for being a repeat.
    int lastX = -10, lastMinute = -1;
    const int first = Tick.GetWindowFirst();
    for (int i = 1; i < n; ++i) {
      // Curve points count from the start of the visible window, ticks from the start of the list.
      // With a window starting at 500, point 3 belongs to tick 503.
      const int deal = first + i;
      if (deal >= Tick.GetTickCount()) break;
      // A copy, because the conversion below changes the time in place and the stored tick must
      // keep its own.
      std::uint32_t t = Tick.GetTicks()[deal].time;
      ToReferZoneTime(&ReferZones(), m_Attr.instrument.market, charts::ClassOf(m_Attr.instrument), &t);
      const int minute = static_cast<int>(PackedMinute(t));
      // Many ticks fall into one minute, so the last labelled minute is remembered to avoid
      // repeats. Distance counts as well: with a label 30 pixels wide at x 200, the next one has
      // to lie beyond 230.
      if (minute % 10 != 0 || std::abs(price[i].x - lastX) <= w || minute == lastMinute) continue;
      char label[8];
      std::snprintf(label, sizeof label, "%02u:%02d", PackedHour(t), minute);
      Text(dc, price[i].x, volume.bottom + 1, label);
      lastX = price[i].x;
      lastMinute = minute;
    }
  }
  // The volume pane: its grid and labels, the bars and the open interest.
  if (volumePane) {
    SelectObject(dc, font06);
    const int lines = Tick.GetVolumeGridCount();
    const bool hundreds = type == 1 || type == 4 || charts::IsIndexClass(m_Attr.instrument);
    const bool interest = type == 2 || type == 8;
    for (int k = 0; k < lines; ++k) {
      const VolumeGridLine& g = Tick.GetVolumeGrid()[k];
      if (k == lines - 1) {
        SelectObject(dc, border.get());
        Line(dc, g.x1, g.y1, g.x2, g.y2);
        SelectObject(dc, grid.get());
        continue;
      }
      Line(dc, g.x1, g.y1, g.x2 + 1, g.y2);
      if (!g.visible) continue;
      SetTextColor(dc, Colour(33));
      const std::string label = Format("%-.0f", hundreds ? g.value * 0.01 : g.value);
      Text(dc, g.x1 - Width(dc, label) - 1, g.y1 - 5, label);
      // Interest labels reach the middle line, or all the way down when the interest curve has the
      // full pane. In the first case the lower half stays without right-hand labels.
      const bool upTo = (m_Attr.Property & kPropertyInterestFullPane) ? true : k <= lines / 2;
      if (interest && upTo) {
        SetTextColor(dc, Colour(51));
        Text(dc, g.x2 + 2, g.y1 - 5, Format("%-.0f", g.openInterest));
      } else if (!interest) {
        char pct[16];
        std::snprintf(pct, sizeof pct, "%+-d%%", static_cast<int>(g.percent));
        Text(dc, g.x2 + 2, g.y1 - 5, pct);
      }
    }
    if (const CurvePoint* bars = Tick.GetVolumeCurve()) {
      int spanTop = 0, spanBottom = 0;
      Tick.GetVolumePlotSpan(&spanTop, &spanBottom);
      const bool coloured = (m_Attr.Property & kPropertyVolumeRedGreen) != 0;
      Pen up(PS_SOLID, 1, Colour(21)), down(PS_SOLID, 1, Colour(19)), plain(PS_SOLID, 1, Colour(33));
      // In one colour all bars go out in one call. The coloured ones are drawn one by one, as the
      // pen can change from bar to bar, and later bars cover earlier ones in the same column.
      if (!coloured) Bars(dc, bars, n, spanBottom - 2, plain.get());
      for (int i = 0; coloured && i < n; ++i) {
        if (bars[i].y >= spanBottom - 2) continue;
        // In this curve the `price` field of a volume point serves as a direction mark: 0 takes
        // the rising pen, any other value the falling one.
        SelectObject(dc, !coloured ? plain.get() : bars[i].price == 0 ? up.get() : down.get());
        Line(dc, bars[i].x, spanBottom - 2, bars[i].x, bars[i].y);
      }
      SelectObject(dc, grid.get());  // the bar pens are deleted here, never while selected
    }
    Polyline(dc, Tick.GetOpenInterestCurve(), n, Colour(51), true);
  }
  // The title row: name(code), the legends and the one-line quote summary.
  SelectObject(dc, font16);
  if (const STKNAME* name = charts::NameOf(m_Attr.instrument)) {
    const std::string nm = platform::GbkToUtf8(std::string(name->name, strnlen(name->name, 9)));
    const std::string cd(name->code, strnlen(name->code, 7));
    SetTextColor(dc, Colour(30));
    Text(dc, Tick.TitleAnchor.x, Tick.TitleAnchor.y, nm + "(" + cd + ")");
  }
  const int c = Width(dc, "分");
  SetTextColor(dc, Colour(44));
  Text(dc, Tick.PriceLegendAnchor.x, Tick.PriceLegendAnchor.y, "闪电走势");
  if (Tick.ShowAverage) {
    SetTextColor(dc, Colour(45));
    Text(dc, Tick.PriceLegendAnchor.x + 5 * c, Tick.PriceLegendAnchor.y, "均线");
  }
  if (volumePane) {
    SetTextColor(dc, Colour(33));
    Text(dc, Tick.VolumeLegendAnchor.x, Tick.VolumeLegendAnchor.y, "成交量");
    if (type == 2 || type == 8) {
      SetTextColor(dc, Colour(51));
      Text(dc, Tick.VolumeLegendAnchor.x + 4 * c, Tick.VolumeLegendAnchor.y, type == 2 ? "持仓量" : "订货量");
    }
  }
  // A fixed start replaces the measured one of the minute chart, because the title here is just
  // name and code. PaintInfoLine clears from this x to the right and then draws the overlay legend
  // as well.
  PaintInfoLine(103, dc);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  DeleteObject(font16);
  DeleteObject(font06);
  DeleteObject(font07);
}
