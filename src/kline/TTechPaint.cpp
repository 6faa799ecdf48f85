// The K-line view's rendering: frame, title and period label, time-axis
// labels, every pane on its range with its value axis and indicators, the
// pane titles with the values of the bar shown, and the load progress.
// Everything goes into the off-screen picture; the window only gets copies.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "charts/ChartInstrument.h"
#include "core/ChartUtilities.h"
#include "core/FindBarByTime.h"
#include "core/PackedTime.h"
#include "formulaui/IndexPaintHost.h"
#include "formulaui/IndexPainter.h"
#include "formulaui/IndexPane.h"
#include "formulaui/PaintTools.h"
#include "kline/KLineProperties.h"
#include "kline/KLineSettings.h"
#include "kline/Luoli.h"
#include "kline/TTechForm.h"
#include "kline/TTechText.h"
#include "market/ReferZoneTable.h"
#include "market/UtilSettings.h"
#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/painting/GdiExtended.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WindowRegistry.h"

namespace {

using formulaui::Line;
using formulaui::Selected;

// A COLORREF holds red in its low byte, then green, then blue, the reverse of the byte order in
// the picture's pixels.
BYTE Red(COLORREF c) { return static_cast<BYTE>(c); }
BYTE Green(COLORREF c) { return static_cast<BYTE>(c >> 8); }
BYTE Blue(COLORREF c) { return static_cast<BYTE>(c >> 16); }

// Keys count from 1, so Colour(1) reads colors[0]. There is no range check: a key must be at least
// 1 and within the table.
COLORREF Colour(int key) { return Settings().colors[key - 1]; }

// The ANSI call takes its length in bytes, so a two-byte GBK character counts as two.
void TextGbk(HDC dc, int x, int y, const std::string& gbk) {
  TextOutA(dc, x, y, gbk.c_str(), static_cast<int>(gbk.size()));
}

SIZE ExtentGbk(HDC dc, const std::string& gbk) {
  SIZE s{};
  GetTextExtentPoint32A(dc, gbk.c_str(), static_cast<int>(gbk.size()), &s);
  return s;
}

void Fill(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// A scheme font selected into a DC for one scope.
// A scheme font selected into a DC for one scope.
class ScopedFont : public formulaui::Selected {
 public:
  ScopedFont(HDC dc, int key) : Selected(dc, CreateSchemeFont(key, 0, false)) {}
};

// The indicator painting asks the chart for its scheme and its candle and
// smoothing settings; installed for the length of one render.
class ChartPaintHost : public IndexPaintHost {
 public:
  // The current host is remembered before this one replaces it. Hosts may therefore nest, as when
  // RenderPass calls PaintProjectionTable, provided they are destroyed in reverse order.
  ChartPaintHost() : previous_(&GetIndexPaintHost()) { SetIndexPaintHost(this); }
  ~ChartPaintHost() override { SetIndexPaintHost(previous_); }
  // A copy would put the previous host back a second time, at the wrong moment, so copying is
  // ruled out.
  ChartPaintHost(const ChartPaintHost&) = delete;
  ChartPaintHost& operator=(const ChartPaintHost&) = delete;

  // Slots count from 0 here, unlike the keys of Colour(). A slot outside the table gives 0, which
  // is black.
  COLORREF SchemeColour(int slot) override { return slot >= 0 && slot < kColorSlots ? Settings().colors[slot] : 0; }
  LOGFONTA SchemeFont(int n) override {
    // Font numbers count from 1, and a number outside the table falls back to the base class's
    // font.
    if (n < 1 || n > static_cast<int>(std::size(Settings().fonts))) return IndexPaintHost::SchemeFont(n);
    const FontRecord& f = Settings().fonts[n - 1];
    LOGFONTA font{};
    // A negative height makes GDI match the character height rather than the cell height, which
    // includes internal leading.
    font.lfHeight = -f.size;
    // The style is a bit set: 1 bold, 2 italic, 4 underline, 8 strike-out. A style of 5 is thus
    // bold and underlined.
    font.lfWeight = (f.style & 1) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (f.style & 2) != 0;
    font.lfUnderline = (f.style & 4) != 0;
    font.lfStrikeOut = (f.style & 8) != 0;
    font.lfCharSet = DEFAULT_CHARSET;
    std::memcpy(font.lfFaceName, f.face, strnlen(f.face, sizeof f.face));
    return font;
  }
  int KLineMode() override { return KLineSettingsRef().klineMode; }
  int AntiAlias() override { return KLineSettingsRef().antiAlias ? 1 : 0; }

 private:
  IndexPaintHost* previous_;
};

}  // namespace

// The main pane follows ReversedAxis alone, while the panes below also need the reverseSub
// setting.
bool TTechForm::Reversed(int pane) const { return ReversedAxis && (pane == 0 || KLineSettingsRef().reverseSub); }

// The distance in pixels from one bar slot to the next at the current zoom. It is fractional if
// the tables are, so callers round after multiplying or dividing.
double TTechForm::Pitch() const { return kZoomBarWidth[model_->ZoomLevel] + kZoomBarGap[model_->ZoomLevel]; }

// Describes the visible slots together with the main instrument's bars. PaintMainPane copies the
// result for an overlay and swaps in that overlay's bars, keeping the shared time axis.
PaneWindow TTechForm::ShownWindow() const {
  const KLineModel& m = *model_;
  PaneWindow window;
  window.firstIndex = static_cast<std::int32_t>(m.FirstVisibleBar());
  window.visibleCount = static_cast<std::int32_t>(m.VisibleBarCount());
  window.times = m.Axis.Data();
  window.timesCount = m.Axis.Count();
  window.bars = m.Bars;
  window.barCount = m.BarCount;
  return window;
}

// The axis takes room on the left when neither property flag is set. A hidden axis reserves
// nothing on either side, even if the right-hand flag is set too.
int TTechForm::PlotLeft() const {
  const std::uint32_t property = m_Attr.Property;
  const bool axisLeft = (property & (kPropertyNoValueAxis | kPropertyAxisRight)) == 0;
  return model_->ChartRect.left + (axisLeft ? model_->AxisWidth : 0);
}

int TTechForm::PlotRight() const {
  const std::uint32_t property = m_Attr.Property;
  const bool axisRight = (property & kPropertyNoValueAxis) == 0 && (property & kPropertyAxisRight) != 0;
  return model_->ChartRect.right - (axisRight ? model_->AxisWidth : 0);
}

// The left and top edges belong to the area, the right and bottom ones do not, matching the
// half-open rectangles of GDI.
bool TTechForm::InPlotArea(POINT p) const {
  const RECT& chart = model_->ChartRect;
  return p.x >= PlotLeft() && p.x < PlotRight() && p.y >= chart.top + kTitleStripHeight &&
         p.y < chart.bottom - kTimeAxisHeight;
}

// Here k counts from the first visible slot, and the gap comes before the bar. With width 6 and
// gap 2, slot 0 is centred 5 pixels into the plot and slot 1 at 13. A negative k lands left of the
// first slot, which PaintMarkedInterval relies on.
int TTechForm::SlotCentre(std::int32_t k) const {
  const double w = kZoomBarWidth[model_->ZoomLevel], g = kZoomBarGap[model_->ZoomLevel];
  return PlotLeft() + static_cast<int>(k * (w + g) + g + w * 0.5);
}

// Turns an x into an absolute axis position: with a pitch of 8 and first bar 100, an x 20 pixels
// into the plot gives 102. An x left of the plot counts as its left edge, and one past the newest
// bar gives -1, as does an empty axis.
std::int32_t TTechForm::PositionAt(int x) const {
  const std::uint32_t count = model_->Axis.Count();
  if (count == 0) return -1;
  const int dx = std::max(0, x - PlotLeft());
  const std::uint32_t p = model_->FirstVisibleBar() + static_cast<std::uint32_t>(dx / Pitch());
  return p < count ? static_cast<std::int32_t>(p) : -1;
}

void TTechForm::RenderChart() {
  // With the history table up no chart is drawn, so the record of what was painted is reset rather
  // than left describing an older picture.
  if (HistoryTableShown()) {
    UpdateHistoryTable();
    painted_ = PaintedState{};
    return;
  }
  ++renders_;
  RenderPass(nullptr, -1);
  painted_ = TakePainted();
  // The parts are rendered on the ranges taken here: only while they are the render's.
  for (int i = 0; i < model_->PaneCount && painted_.partial; ++i)
    if (painted_.ranges.size() > static_cast<std::size_t>(2 * i + 1) &&
        (painted_.ranges[2 * i] != PaneRanges[i][0] || painted_.ranges[2 * i + 1] != PaneRanges[i][1]))
      painted_.partial = false;
}

// Without a box the whole chart is being rendered and everything passes. Rectangles that merely
// share an edge do not overlap, so a neighbouring pane is skipped.
bool TTechForm::InPass(const RECT& r) const {
  if (passBox_ == nullptr) return true;
  const RECT& b = *passBox_;
  return r.left < b.right && b.left < r.right && r.top < b.bottom && b.top < r.bottom;
}

// With a null box this redraws the whole chart. With a box it redraws that part, keeping the value
// ranges of panes without overlays, and paintFrom tells the indicator drawing where to begin.
// titlesOnly repeats just the last drawing steps.
void TTechForm::RenderPass(const RECT* box, std::int32_t paintFrom, bool titlesOnly) {
  const ChartPaintHost host;
  KLineModel& m = *model_;
  HDC dc = pictureDc_;
  const RECT chart = m.ChartRect;
  // A part: everything drawn keeps to its box, the DCs' drawing and the
  // writes straight into the bits alike.
  struct Clip {
    // passBox_ is set even for a full render, where it becomes null and InPass accepts everything.
    // For a part, the write box limits direct pixel writes, which a DC's clip region does not
    // affect.
    Clip(TTechForm& f, HDC a, const RECT* box) : form(f), dc(a), on(box != nullptr) {
      form.passBox_ = box;
      if (!on) return;
      form.picture_.SetWriteBox(box);
      IntersectClipRect(dc, box->left, box->top, box->right, box->bottom);
      // The picture has a DC of its own beside the form's, and both need the clip.
      if (HDC own = form.picture_.GetDC()) IntersectClipRect(own, box->left, box->top, box->right, box->bottom);
    }
    // Runs on each way out of RenderPass, including the early returns. Selecting a null region
    // removes the clip altogether instead of bringing back an earlier one.
    ~Clip() {
      form.passBox_ = nullptr;
      if (!on) return;
      form.picture_.SetWriteBox(nullptr);
      SelectClipRgn(dc, nullptr);
      if (HDC own = form.picture_.GetDC()) SelectClipRgn(own, nullptr);
    }
    TTechForm& form;
    HDC dc;
    bool on;
  } clip(*this, dc, box);
  const RECT topStrip{chart.left, chart.top, chart.right, chart.top + kTitleStripHeight};
  const RECT timeStrip{chart.left, chart.bottom - kTimeAxisHeight, chart.right, chart.bottom};
  if (titlesOnly) {
    // Within a pane's title strip a render ends as the strip's fill, the
    // titles and what is drawn over them: the rest need not run.
    m.CursorBar = -1;
    // The titles read CursorBar to choose the bar whose values they show, so it must be set before
    // they are painted.
    if (crossHair_ && m.Axis.Count() != 0 && InPlotArea(lastMouse_)) m.CursorBar = PositionAt(lastMouse_.x);
    PaintPaneTitles(dc);
    PaintInteractive(dc);
    PaintProjectionTable(dc);
    return;
  }
  Fill(dc, chart, Colour(1));
  // PaintOverlayLink places the link by this extent, and PaintStatusLine measures it anew later in
  // the pass. It is kept when the top strip lies outside the part, as neither of them runs then.
  if (InPass(topStrip)) titleExtent_ = 0;
  m.CursorBar = -1;
  if (m.Instrument == nullptr) return;  // no name record: the chart stays empty

  const std::uint32_t property = m_Attr.Property;
  const bool noAxis = (property & kPropertyNoValueAxis) != 0;
  const bool axisRight = !noAxis && (property & kPropertyAxisRight) != 0;
  const int axis = noAxis ? 0 : m.AxisWidth;
  SetBkMode(dc, TRANSPARENT);
  {
    // The inner block ends the pen's selection before the text and the indicators are drawn.
    const Selected pen(dc, CreatePen(PS_SOLID, 1, Colour(14)));
    const bool panel = PanelShown();
    const bool panelLeft = panel && (property & kPropertyPanelLeft) != 0;
    if (panelLeft) Line(dc, chart.left, chart.top, chart.left, chart.bottom);
    Line(dc, chart.left, chart.top + kTitleStripHeight, chart.right, chart.top + kTitleStripHeight);
    Line(dc, chart.left, chart.bottom - kTimeAxisHeight, chart.right, chart.bottom - kTimeAxisHeight);
    if (!noAxis) {
      const int x = axisRight ? chart.right - axis : chart.left + axis;
      Line(dc, x, chart.top + kTitleStripHeight, x, chart.bottom);
    }
    if (panel && !panelLeft) Line(dc, chart.right - 1, chart.top, chart.right - 1, chart.bottom - 2);
    // Dividers go between panes, so three panes get two lines and the last pane's bottom is left
    // to the time axis line.
    for (int i = 0; i + 1 < m.PaneCount; ++i)
      Line(dc, chart.left, m.PaneRects[i].bottom, chart.right, m.PaneRects[i].bottom);
  }

  // Title, the overlay link and the period label in the axis corner.
  const std::string period = platform::GBK(PeriodLabel(m.View().period, m.View().cycleN));
  if (InPass(topStrip)) {
    ScopedFont font(dc, 16);
    SetTextColor(dc, Colour(30));
    TextGbk(dc, chart.left + 2, 3, ChartTitle(*m.Instrument, period, m.Adjust));
  }
  if (InPass(topStrip)) PaintOverlayLink(dc);
  if (InPass(timeStrip)) {
    ScopedFont font07(dc, 7);
    SetTextColor(dc, Colour(30));
    const SIZE s = ExtentGbk(dc, period);
    // Beside a left axis the label is right-aligned, ending 4 pixels before the axis line.
    // Otherwise it starts 4 pixels past the line's place on the right.
    const int x = axisRight || noAxis ? chart.right - axis + 4 : chart.left + axis - s.cx - 4;
    TextGbk(dc, x, chart.bottom - kTimeAxisHeight + 2, period);
  }

  const std::uint32_t count = m.Axis.Count();
  const std::uint32_t first = m.FirstVisibleBar();
  const std::uint32_t visible = m.VisibleBarCount();
  const double width = kZoomBarWidth[m.ZoomLevel];
  const double gap = kZoomBarGap[m.ZoomLevel];
  const int plotLeft = PlotLeft();
  const int plotRight = PlotRight();
  // A part keeps the ranges: it is rendered only when they stay as they are.
  for (int i = 0; i < m.PaneCount && box == nullptr; ++i) {
    // Panes skipped below, for lack of an indicator, computed bars or a range, keep this default
    // range.
    PaneRanges[i][0] = 0;
    PaneRanges[i][1] = kEmptyRangeHigh;
  }
  if (count != 0) {
    PaneWindow window = ShownWindow();
    window.paintFrom = paintFrom;

    // Background statements first, under everything of their pane.
    int kind = 0;
    std::uint32_t units = 0;
    m.CycleKind(&kind, &units);
    for (int i = 0; i < m.PaneCount; ++i) {
      CVxIndex* ind = m.PaneIndex[i].get();
      // The main pane is left out while it shows a spread. The others need computed bars, but the
      // main pane's background is drawn even when it has none.
      if (ind == nullptr || (i == 0 && m.ShowsArbitrage()) || (i > 0 && ind->barsComputed == 0)) continue;
      // The background reaches down to the pane's own bottom edge, not just to the bottom of the
      // plot.
      RECT full = PlotRect(i);
      full.bottom = m.PaneRects[i].bottom;
      DrawIndexGraphics(ind, dc, m.Code, static_cast<std::uint8_t>(kind), static_cast<std::int32_t>(units),
                        m.Instrument, &full, window, Reversed(i), i > 0 || !m.ShowsOverlays());
    }
    // The tint is blended into the pixels already there, so it must follow the background fill and
    // precede the candles, which would otherwise be coloured too.
    PaintMarkedInterval(dc, first);
    PaintMarks(dc, first, visible);

    if (InPass(timeStrip)) {
      ScopedFont font07(dc, 7);
      SetTextColor(dc, Colour(30));
      // The callback measures with the font selected in the DC, so font07 has to be in place
      // before this call for the widths to fit the drawn text.
      const std::vector<AxisLabel> labels =
          TimeAxisLabels(m.Axis.Data(), count, first, visible, m.IsDayPeriod(), plotLeft, plotRight, width, gap,
                         [dc](const std::string& text) { return static_cast<int>(ExtentGbk(dc, text).cx); });
      for (const AxisLabel& label : labels) TextGbk(dc, label.left, chart.bottom - kTimeAxisHeight + 2, label.text);
    }

    if (InPass(m.PaneRects[0])) PaintMainPane(window, width, gap);
    for (int i = 1; i < m.PaneCount; ++i) {
      CVxIndex* indicator = m.PaneIndex[i].get();
      if (indicator == nullptr || indicator->barsComputed == 0 || !InPass(m.PaneRects[i])) continue;
      const RECT plot = PlotRect(i);
      const RECT labels = AxisRect(i);
      double low = 0, high = 0;
      // Without a range the pane gets neither scale nor curves and keeps the range it had: the
      // default in a full render, the earlier one in a part.
      if (!GetIndexValueRange(indicator, plot, window, low, high, Reversed(i), true)) continue;
      PaneRanges[i][0] = low;
      PaneRanges[i][1] = high;
      DrawIndexScale(indicator, picture_, &plot, &labels, low, high, 0, 0, !axisRight, Reversed(i), 1.0);
      DrawIndex(indicator, picture_, &plot, window, width, gap, low, high, Reversed(i), 1.0, true, true);
    }
  }

  if (crossHair_ && count != 0 && InPlotArea(lastMouse_)) m.CursorBar = PositionAt(lastMouse_.x);
  if (InPass(topStrip)) PaintStatusLine(dc);
  // Titles come after the panes because filling their strips covers whatever the curves drew
  // there.
  PaintPaneTitles(dc);
  PaintInteractive(dc);
  PaintProjectionTable(dc);
}

// The time-projection table (the palette's 螺历) in the main pane's plot
// corner, from the date of the cursor bar or else the newest bar.
RECT TTechForm::PaintProjectionTable(HDC dc) {
  const KLineModel& m = *model_;
  const std::uint32_t count = m.Axis.Count();
  // An empty rectangle tells the caller that nothing was drawn.
  if (!timeProjection_ || count == 0 || m.BarCount == 0) return RECT{};
  const std::int32_t c = m.CursorBar >= 0 && static_cast<std::uint32_t>(m.CursorBar) < count
                             ? m.CursorBar
                             : static_cast<std::int32_t>(count - 1);
  const std::uint32_t t = m.Axis.Data()[c];
  // Builds a decimal year-month-day number: month 3 adds 300 and day 5 adds 5 to the year times
  // 10000.
  const int base = static_cast<int>(PackedYear(t) * 10000 + PackedMonth(t) * 100 + PackedDay(t));
  const ChartPaintHost host;  // the scheme's font and colours also when the cursor redraws it
  return DrawLuoliTable(dc, PlotRect(0).left, m.PaneRects[0].top + kPaneTitleHeight, base);
}

// First settles the value range, then draws the scale, the overlays and last the main indicator. A
// spread takes a separate path that returns early, since it uses the pair's bars throughout.
void TTechForm::PaintMainPane(const PaneWindow& window, double width, double gap) {
  KLineModel& m = *model_;
  CVxIndex* indicator = m.PaneIndex[0].get();
  if (indicator == nullptr) return;
  const bool axisRight = (m_Attr.Property & kPropertyNoValueAxis) == 0 && (m_Attr.Property & kPropertyAxisRight) != 0;
  const RECT plot = PlotRect(0);
  const RECT labels = AxisRect(0);
  const int h = plot.bottom - plot.top;
  const bool reversed = Reversed(0);
  const STKREAL* quote = charts::QuoteOf(m_Attr.instrument);
  const double divisor = charts::DivisorOf(m_Attr.instrument);
  // The value labels follow the side panel's currency conversion.
  const double factor = CurrencyConversion ? PriceMultiplier : 1.0;
  double low = 0, high = 0;

  if (m.ShowsArbitrage()) {
    // The pane shows the spread of the pair, over the pair's bars.
    PaneWindow pair = window;
    const KLineBar* bars = nullptr;
    std::uint32_t n = 0;
    // The spread's values belong to the pair's bars, so the window must point at them, while the
    // slots on the time axis stay the same.
    m.Overlays->GetBars(&bars, &n);
    pair.bars = bars;
    pair.barCount = n;
    const bool found =
        indicator->barsComputed != 0 && GetIndexValueRange(indicator, plot, pair, low, high, reversed, false);
    if (found) {
      // Margins are added to a real range only, and an empty pane gets the default range
      // untouched.
      ApplyPaneMargins(h, reversed, low, high);
    } else {
      low = 0;
      high = kEmptyRangeHigh;
    }
    PaneRanges[0][0] = low;
    PaneRanges[0][1] = high;
    DrawIndexScale(indicator, picture_, &plot, &labels, low, high, 0, 0, !axisRight, reversed, factor);
    DrawIndex(indicator, picture_, &plot, pair, width, gap, low, high, reversed, factor, false, true);
    return;
  }

  const bool overlays = m.ShowsOverlays();
  // A part is rendered on the ranges of the render before (they stay as they are).
  const bool kept = passBox_ != nullptr && !overlays;
  // When the range is kept the scan is skipped altogether. With overlays the range is worked out
  // again even for a part.
  bool found = !kept && indicator->barsComputed != 0 &&
               GetIndexValueRange(indicator, plot, window, low, high, reversed, !overlays);
  const bool absolute = overlays && m.Overlays->Mode == kOverlayAbsolute;
  // First pass over the overlays, for ranges only. In absolute mode they widen the shared range: a
  // main range of 10 to 20 and an overlay of 15 to 30 give 10 to 30. In relative mode each node
  // keeps its own range and fills the pane by itself.
  for (COverlappedStock* node = overlays ? m.Overlays.get() : nullptr; node != nullptr; node = node->Next.get()) {
    PaneWindow own = window;
    const KLineBar* bars = nullptr;
    std::uint32_t n = 0;
    node->GetBars(&bars, &n);
    own.bars = bars;
    own.barCount = n;
    double nl = 0, nh = 0;
    const bool nodeFound = node->Index && node->Index->barsComputed != 0 &&
                           GetIndexValueRange(node->Index.get(), plot, own, nl, nh, reversed, false);
    if (nodeFound && absolute) {
      // Until a range has been found, low and high are still 0. Taking the minimum then would drag
      // the shared range down to zero, so the first one found replaces them.
      low = found ? std::min(low, nl) : nl;
      high = found ? std::max(high, nh) : nh;
      found = true;
    } else if (nodeFound) {
      // A relative overlay gets its margins here. Absolute ones wait until the merged range is
      // complete, so that margins are added once.
      ApplyPaneMargins(h, reversed, nl, nh);
    } else if (!absolute) {
      nl = 0;
      nh = kEmptyRangeHigh;
    }
    // In absolute mode these values are provisional: the drawing loop below replaces them with the
    // merged range.
    node->RangeLow = nl;
    node->RangeHigh = nh;
  }
  if (kept) {
    // Reusing the earlier range keeps the redrawn part in line with the pixels around it.
    low = PaneRanges[0][0];
    high = PaneRanges[0][1];
  } else if (found) {
    ApplyPaneMargins(h, reversed, low, high);
  } else {
    low = 0;
    high = kEmptyRangeHigh;
  }
  PaneRanges[0][0] = low;
  PaneRanges[0][1] = high;
  double base = 0;
  if (PercentAxis) {
    // The percentage base is the open of the first visible slot at which the main instrument has a
    // bar. Overlays can add slots without one, hence the search. If none is found the base stays
    // at the bottom of the range.
    base = low;
    for (std::int32_t p = window.firstIndex; p < window.End(); ++p) {
      const std::int32_t b = FindBarByTime(m.Bars, m.BarCount, window.times[p]);
      if (b >= 0) {
        base = m.Bars[b].open / divisor;
        break;
      }
    }
  }
  DrawIndexScale(indicator, picture_, &plot, &labels, low, high, base, PercentAxis ? 1 : 0, !axisRight, reversed,
                 factor);
  for (COverlappedStock* node = overlays ? m.Overlays.get() : nullptr; node != nullptr; node = node->Next.get()) {
    if (!node->Index || node->Index->barsComputed == 0 || node->Index->name[0] == 0) continue;
    if (absolute) {
      // The merged range with its margins puts absolute overlays on the same scale as the main
      // curve, and it is also stored in the node.
      node->RangeLow = low;
      node->RangeHigh = high;
    }
    PaneWindow own = window;
    const KLineBar* bars = nullptr;
    std::uint32_t n = 0;
    node->GetBars(&bars, &n);
    own.bars = bars;
    own.barCount = n;
    // Overlays get a factor of 1.0, whereas the main indicator and the scale take the currency
    // factor.
    DrawIndex(node->Index.get(), picture_, &plot, own, width, gap, node->RangeLow, node->RangeHigh, reversed, 1.0,
              false, true);
  }
  TradeMarks marks;
  // The positions and working orders of the shown contract (fetched on 2565),
  // unless the properties turned their lines off.
  if ((m_Attr.Property & kPropertyNoOrderLines) == 0) {
    marks.positions = PositionMarks;
    marks.positionCount = 4;
    marks.orders = OrderMarks;
    marks.orderCount = 4;
  }
  // A last price of zero counts as no price, and the price mark stays off.
  if (quote != nullptr && quote->last != 0) {
    marks.lastPrice = quote->last / divisor;
    marks.showLastPrice = true;
  }
  // Drawn after the overlays so that the main curve lies on top of them.
  DrawIndex(indicator, picture_, &plot, window, width, gap, low, high, reversed, factor, !overlays, true, marks);
}

void TTechForm::PaintMarkedInterval(HDC dc, std::uint32_t first) {
  KLineModel& m = *model_;
  const RECT& pane = m.PaneRects[0];
  // The lines start 26 pixels below the pane's top and end 15 above its bottom, so a height of 41
  // or less leaves nothing to draw.
  if (!HasMarkedInterval() || pane.bottom - pane.top <= 41) return;
  // The ends' slots on the time axis: with overlays a bar's index is not its slot.
  if (FindBarByTime(m.Bars, m.BarCount, rangeStart_) < 0 || FindBarByTime(m.Bars, m.BarCount, rangeEnd_) < 0) return;
  // The positions are absolute on the axis and may lie outside the visible slots. Subtracting
  // first below turns them into slot numbers for SlotCentre, negative when scrolled off to the
  // left.
  const std::int32_t a = m.Axis.Find(rangeStart_);
  const std::int32_t b = m.Axis.Find(rangeEnd_);
  if (a < 0 || b < 0) return;
  const int plotLeft = PlotLeft();
  const bool axisLeft = (m_Attr.Property & (kPropertyNoValueAxis | kPropertyAxisRight)) == 0;
  const int limit = axisLeft ? pane.right - 1 : PlotRight();
  const int xa = SlotCentre(a - static_cast<std::int32_t>(first));
  const int xb = SlotCentre(b - static_cast<std::int32_t>(first));
  {
    const Selected pen(dc, CreatePen(PS_DOT, 1, Colour(33)));
    // An end scrolled out of view gets no line, though the tint still runs up to the plot's edge.
    if (xa >= plotLeft) Line(dc, xa, pane.top + 26, xa, pane.bottom - 15);
    if (xb < limit) Line(dc, xb, pane.top + 26, xb, pane.bottom - 15);
  }
  // Starting one pixel further right keeps the tint off the left dotted line, and the loop's
  // exclusive end spares the right one.
  const int x1 = std::max(xa, plotLeft) + 1, x2 = std::min(xb, limit);
  if (x2 - x1 <= 0) return;
  const COLORREF back = Colour(1);
  const bool dark = IsDarkBackground(back);
  const COLORREF tint = dark ? RGB(0, 0, 255) : RGB(255, 255, 0);
  // Pixels are written straight into the bits, past the DC's clipping, so the loops have to limit
  // themselves to the write box. Otherwise a partial render would blend the tint a second time
  // outside its part.
  const RECT box = picture_.WriteBox();
  const int top = std::max<int>(pane.top + 26, box.top), bottom = std::min<int>(pane.bottom - 15, box.bottom);
  for (int y = top; y < bottom; ++y) {
    for (int x = std::max<int>(x1, box.left); x < std::min<int>(x2, box.right); ++x) {
      BYTE* p = picture_.PixelAt(x, y);
      // Mixes one third tint (85/255) with two thirds of the existing pixel (170/255): a tint of
      // 255 over 0 gives 85, and over 255 it stays 255. The bytes lie in the order blue, green,
      // red.
      p[0] = static_cast<BYTE>((Blue(tint) * 85 + p[0] * 170) / 255);
      p[1] = static_cast<BYTE>((Green(tint) * 85 + p[1] * 170) / 255);
      p[2] = static_cast<BYTE>((Red(tint) * 85 + p[2] * 170) / 255);
    }
  }
}

// Draws two kinds of mark per visible slot: ex-rights at the pane's bottom and information records
// near its top. A slot can carry both.
void TTechForm::PaintMarks(HDC dc, std::uint32_t first, std::uint32_t visible) {
  KLineModel& m = *model_;
  if (m.Weights.empty() && infoMine_.empty()) return;
  const RECT& pane = m.PaneRects[0];
  const COLORREF colour = Colour(20);
  const Selected pen(dc, CreatePen(PS_SOLID, 1, colour));
  // Heights of the seven vertical strokes from x - 3 to x + 3, which together form a small
  // symmetric peak around the slot's centre.
  static constexpr int kStroke[7] = {1, 3, 5, 6, 5, 3, 1};
  const std::uint32_t end = std::min(m.Axis.Count(), first + visible);
  for (std::uint32_t p = first; p < end; ++p) {
    std::uint32_t from = 0, to = 0;
    // A slot can stand for more than one moment, so marks are matched against the time range it
    // covers and not against its exact time.
    PositionTimeRange(m.Axis.Data(), p, m.IsDayPeriod(), &from, &to);
    const int x = SlotCentre(static_cast<std::int32_t>(p - first));
    if (HasExRightsInRange(m.Weights, from, to)) {
      for (int i = 0; i < 7; ++i) Line(dc, x - 3 + i, pane.bottom - 3, x - 3 + i, pane.bottom - 3 - kStroke[i]);
    }
    // The range is converted to calendar days for this lookup, and a result of 0 or more is a
    // record found.
    if (FindInfoMineRecord(infoMine_, PackedToYmd(from), PackedToYmd(to)) >= 0) {
      const int top = pane.top + 18;
      for (int y = top; y < top + 5; ++y)
        for (int xx = x - 2; xx < x + 3; ++xx) formulaui::PutPixel(picture_, xx, y, colour);
      // Offsets from the top centre of the 5 by 5 square: the four corners of the 7 by 7 frame
      // around it and the middle of each side, giving a dotted border.
      static constexpr int kRing[8][2] = {{-3, -1}, {3, -1}, {-3, 5}, {3, 5}, {0, -1}, {0, 5}, {-3, 2}, {3, 2}};
      for (const auto& d : kRing) formulaui::PutPixel(picture_, x + d[0], top + d[1], colour);
    }
  }
}

// Called with whole false, it clears just the stretch the former titles covered, for a redraw when
// the cursor bar changes. It also renews the rectangles used for selecting indicators.
void TTechForm::PaintPaneTitles(HDC dc, bool whole) {
  KLineModel& m = *model_;
  ScopedFont font10(dc, 10);
  SetBkMode(dc, TRANSPARENT);
  const std::uint32_t count = m.Axis.Count();
  // Without a valid cursor bar the titles show the newest slot, or -1 on an empty axis.
  std::int32_t shown = m.CursorBar;
  if (shown < 0 || static_cast<std::uint32_t>(shown) >= count)
    shown = count == 0 ? -1 : static_cast<std::int32_t>(count - 1);
  // Slot and bar index may differ once overlays add times of their own, so the bar is looked up by
  // time. It is -1 where the main instrument has no bar.
  const std::int32_t bar = shown < 0 ? -1 : FindBarByTime(m.Bars, m.BarCount, m.Axis.Data()[shown]);
  int from = 0;
  // With overlays the main pane's strip has another layout, so it is painted separately and the
  // loop starts at pane 1.
  if (m.Overlays && m.PaneIndex[0]) {
    PaintOverlayTitles(dc, shown, whole);
    from = 1;
  }
  for (int i = from; i < m.PaneCount; ++i) {
    const RECT strip = TitleStrip(i);
    if (!InPass(strip)) continue;
    FillTitleStrip(dc, strip, i, whole);
    int x = strip.left;
    for (CVxIndex* ind = m.PaneIndex[i].get(); ind != nullptr; ind = ind->next.get()) {
      // The label's rectangle is where a press selects the indicator.
      std::fill(std::begin(ind->legendRect), std::end(ind->legendRect), 0);
      // The loop goes on instead of ending, so that indicators for which no room is left still
      // have their old rectangles cleared and cannot be hit.
      if (x >= strip.right) continue;
      const int left = x;
      for (const TitlePiece& piece : PaneTitlePieces(*ind, bar)) {
        if (x >= strip.right) break;
        SetTextColor(dc, piece.colour);
        TextGbk(dc, x, strip.top, piece.text);
        x += static_cast<int>(ExtentGbk(dc, piece.text).cx) + piece.gapAfter;
      }
      ind->legendRect[0] = left;
      ind->legendRect[1] = strip.top;
      ind->legendRect[2] = std::min<int>(x, strip.right);
      ind->legendRect[3] = strip.bottom;
      x += 4;
    }
    // The next call with whole false clears up to here, so this has to be set after the last title
    // has been measured.
    titleRight_[i] = std::min<int>(x, strip.right);
  }
}

// A strip 14 pixels high, from 3 to 17 below the pane's top, inset by 2 on the left and 1 on the
// right of the plot.
RECT TTechForm::TitleStrip(int pane) const {
  const RECT plot = PlotRect(pane);
  return RECT{plot.left + 2, model_->PaneRects[pane].top + 3, plot.right - 1, model_->PaneRects[pane].top + 17};
}

// The background of a title strip: all of it in a render, only as far as the
// last titles reached when the cursor bar changes (the rest is background).
void TTechForm::FillTitleStrip(HDC dc, const RECT& strip, int pane, bool whole) {
  RECT r = strip;
  // The remembered edge may come from a different layout, so it is held between the strip's own
  // left and right.
  if (!whole) r.right = std::min<int>(r.right, std::max<int>(titleRight_[pane], r.left));
  Fill(dc, r, Colour(1));
}

// Serves both the spread of a pair and ordinary overlays. The spread branch returns early, as its
// pieces and its single hit rectangle are built differently.
void TTechForm::PaintOverlayTitles(HDC dc, std::int32_t shown, bool whole) {
  KLineModel& m = *model_;
  const RECT plot = PlotRect(0);
  const RECT strip{plot.left + 2, m.PaneRects[0].top + 3, plot.right - 1, m.PaneRects[0].top + 17};
  FillTitleStrip(dc, strip, 0, whole);
  titleRight_[0] = strip.right;  // overlay titles: the whole strip
  int x = strip.left;
  // Returns the width drawn so that callers can advance x, and 0 once the strip is full, which
  // leaves x where it was.
  const auto text = [&](const std::string& gbk, COLORREF c) {
    if (x >= strip.right) return 0;
    SetTextColor(dc, c);
    TextGbk(dc, x, strip.top, gbk);
    return static_cast<int>(ExtentGbk(dc, gbk).cx);
  };
  CVxIndex& main = *m.PaneIndex[0];
  if (m.ShowsArbitrage()) {
    COverlappedStock& pair = *m.Overlays;
    std::fill(std::begin(pair.TitleRect), std::end(pair.TitleRect), 0);
    // The spread (and in mode 2 the ratio) at the pair's bar of the shown time.
    ArbitrageTitleInput in;
    in.main = &main;
    in.first = m.Instrument;
    in.second = pair.Instrument;
    in.dataItem = pair.DataItem;
    in.mode = pair.Mode;
    const KLineBar* second = nullptr;
    std::uint32_t secondCount = 0;
    pair.GetBars(&second, &secondCount);
    in.bar = shown >= 0 && second ? FindBarByTime(second, secondCount, m.Axis.Data()[shown]) : std::int32_t{-1};
    // A bar that exists but has no spread is treated like a missing one.
    if (in.bar >= 0 && static_cast<std::size_t>(in.bar) < m.SpreadMissing.size() && m.SpreadMissing[in.bar])
      in.bar = -1;
    in.spreadMin = m.SpreadMin;
    in.spreadMax = m.SpreadMax;
    in.ratioMin = m.RatioMin;
    in.ratioMax = m.RatioMax;
    const std::vector<TitlePiece> pieces = ArbitrageTitlePieces(in);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      if (x >= strip.right) break;
      const int left = x;
      x += text(pieces[k].text, pieces[k].colour);
      // The title and the spread value are where a press selects the spread.
      if (k == 0) {
        // The first piece sets the left, top and bottom. The right edge is set by it and extended
        // by the second piece, so later pieces lie outside the hit rectangle.
        pair.TitleRect[0] = left;
        pair.TitleRect[1] = strip.top;
        pair.TitleRect[3] = strip.bottom;
      }
      if (k <= 1) pair.TitleRect[2] = std::min<int>(x, strip.right);
      x += pieces[k].gapAfter;
    }
    return;
  }
  x += text(OverlayHeading(main), Colour(13));
  const double divisor = charts::DivisorOf(m_Attr.instrument);
  const std::uint32_t count = m.Axis.Count();
  // Without the cross-hair the overlay spreads refer to the newest slot.
  const std::int32_t at = crossHair_ ? shown : (count == 0 ? -1 : static_cast<std::int32_t>(count - 1));
  for (COverlappedStock* node = m.Overlays.get(); node != nullptr; node = node->Next.get()) {
    std::fill(std::begin(node->TitleRect), std::end(node->TitleRect), 0);
    // The rectangle was cleared just before, so a node skipped for lack of room or of a name
    // record cannot be hit.
    if (x >= strip.right || node->Instrument == nullptr) continue;
    const int left = x;
    COLORREF colour = Colour(13);
    // The name takes the colour of the first variable of the overlay's indicator, or the heading's
    // colour when there is none.
    if (node->Index && node->Index->variables)
      colour = OutputColour(node->Index->variables->flags, node->Index->variables->colour);
    x += text(std::string(node->Instrument->name, strnlen(node->Instrument->name, sizeof node->Instrument->name)),
              colour) +
         2;
    x += text(platform::GBK("价差:"), Colour(13)) + 2;
    const KLineBar* bars = nullptr;
    std::uint32_t n = 0;
    node->GetBars(&bars, &n);
    // Both instruments are looked up at the same time, and if either has no bar there the text
    // stays at three dashes.
    const std::uint32_t time = at >= 0 ? m.Axis.Data()[at] : 0;
    const std::int32_t a = at >= 0 ? FindBarByTime(m.Bars, m.BarCount, time) : -1;
    const std::int32_t b = at >= 0 && bars ? FindBarByTime(bars, n, time) : -1;
    std::string value = "---";
    double spread = 0;
    if (a >= 0 && b >= 0) {
      // Each close is scaled by its own instrument's divisor before subtracting: 12345 with 100
      // and 500 with 10 give 123.45 - 50 = 73.45. A divisor of zero counts as 1.
      spread = m.Bars[a].close / divisor -
               bars[b].close / double(node->Instrument->priceDivisor ? node->Instrument->priceDivisor : 1);
      char pattern[16], buf[64];
      // The format is built at run time: 2 decimals give "%.2f". The clamp bounds both the
      // pattern's length and the precision.
      std::snprintf(pattern, sizeof pattern, "%%.%df", std::clamp<int>(m.Instrument->decimals, 0, 10));
      std::snprintf(buf, sizeof buf, pattern, spread);
      value = buf;
    }
    // A zero, negative or missing spread shares one colour, since spread stays 0 when no value is
    // found.
    x += text(value, Colour(spread > 0 ? 21 : 19));
    node->TitleRect[0] = left;
    node->TitleRect[1] = strip.top;
    node->TitleRect[2] = x;
    node->TitleRect[3] = strip.bottom;
    x += 6;
  }
}

void TTechForm::PaintOverlayLink(HDC dc) {
  KLineModel& m = *model_;
  const RECT& chart = m.ChartRect;
  if (m.ShowsArbitrage()) return;
  const bool panelRight = PanelShown() && (m_Attr.Property & kPropertyPanelLeft) == 0;
  const int x = chart.right - (panelRight ? 165 : 185);
  // Keeps the link clear of the title and the status text. With chart.left 0 and a text extent of
  // 300, x must be at least 480. The rectangle is emptied when there is no room, so the hover test
  // cannot match.
  if (x < chart.left + titleExtent_ + 180) {
    overlayLinkRect_ = RECT{};
    return;
  }
  // The temporary host lasts until the end of this statement, after which the previous one is
  // installed again.
  LOGFONTA lf = ChartPaintHost().SchemeFont(16);
  lf.lfUnderline = 1;
  const Selected font(dc, CreateFontIndirectA(&lf));
  const COLORREF back = Colour(1);
  const bool dark = IsDarkBackground(back);
  const RECT& r = overlayLinkRect_;
  // Hovering is tested against the rectangle of the previous paint, because the new one is not
  // known until the text has been measured below.
  const bool hot = lastMouse_.x >= r.left && lastMouse_.x < r.right && lastMouse_.y >= r.top && lastMouse_.y < r.bottom;
  SetBkMode(dc, TRANSPARENT);
  // The literals have blue in the high byte: 0x3F96FF is red FF, green 96, blue 3F.
  SetTextColor(dc, hot ? COLORREF{0x3F96FF} : dark ? COLORREF{0xFFBF7F} : COLORREF{0x875F0B});
  const std::string text = platform::GBK("商品叠加");
  TextGbk(dc, x, 3, text);
  const SIZE s = ExtentGbk(dc, text);
  overlayLinkRect_ = RECT{x, 3, x + static_cast<int>(s.cx), 3 + static_cast<int>(s.cy)};
}

void TTechForm::PaintStatusLine(HDC dc) {
  // When this returns early during a render, titleExtent_ stays at the 0 set there and the link
  // keeps the place it was given before.
  if (loadPercent_ != 100 || PanelShown()) return;
  const STKREAL* q = charts::QuoteOf(m_Attr.instrument);
  const STKNAME* name = model_->Instrument;
  if (q == nullptr || name == nullptr) return;
  const RECT& chart = model_->ChartRect;
  RECT client{};
  GetClientRect(Handle(), &client);
  // This fill also wipes the link RenderPass has just painted, which is why the link is drawn
  // again at the end.
  Fill(dc, RECT{chart.left + 180, 0, client.right - 1, kTitleStripHeight}, Colour(1));
  ScopedFont font(dc, 16);
  SetBkMode(dc, TRANSPARENT);
  int x = chart.left + 180;
  for (const TitlePiece& piece :
       StatusLinePieces(*q, *name, charts::MarketTypeOf(m_Attr.instrument), StatusLineHour(*q))) {
    SetTextColor(dc, piece.colour);
    TextGbk(dc, x, 3, piece.text);
    x += static_cast<int>(ExtentGbk(dc, piece.text).cx) + piece.gapAfter;
  }
  // The extent leaves out the fixed 180 pixels for the title, which PaintOverlayLink adds back
  // itself.
  titleExtent_ = x - chart.left - 180;
  // A link the text would run into is withdrawn. An emptied rectangle has left 0, so a link
  // already withdrawn is not brought back here either.
  if (overlayLinkRect_.left < x) {
    overlayLinkRect_ = RECT{};
  } else {
    PaintOverlayLink(dc);
  }
}

int TTechForm::StatusLineHour(const STKREAL& q) const {
  // The low 17 bits are taken as seconds of the day: 34200 / 3600 is hour 9. They can hold up to
  // 131071, more than a day's 86400, and the remainder by 24 keeps the hour in range.
  int hour = static_cast<int>((q.changeTime & 0x1FFFFu) / 3600 % 24);
  // The hour is shifted in place by the zone table for the instrument's market and class.
  ShiftHourToReferZone(&ReferZones(), m_Attr.instrument.market, charts::ClassOf(m_Attr.instrument), &hour);
  return hour;
}

void TTechForm::PaintProgress(HDC dc) {
  const RECT& chart = model_->ChartRect;
  // Nothing is drawn once loading is complete or when the chart is too narrow for a bar.
  if (loadPercent_ == 100 || RectWidth(chart) < 4) return;
  // Multiplying before dividing keeps the fraction: a chart 800 wide at 25 percent gets a bar of
  // 200 pixels.
  const RECT bar{chart.left, chart.top, chart.left + RectWidth(chart) * loadPercent_ / 100,
                 chart.top + kTitleStripHeight};
  Fill(dc, bar, Colour(33));
  ScopedFont font(dc, 16);
  SetBkMode(dc, TRANSPARENT);
  // The number is written in the background colour, so that it stands out on the filled bar.
  SetTextColor(dc, Colour(1));
  char text[16];
  std::snprintf(text, sizeof text, "%u%%", static_cast<unsigned>(loadPercent_));
  TextGbk(dc, chart.left + 2, chart.top + 3, text);
}
