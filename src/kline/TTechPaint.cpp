// The K-line view's rendering: frame, title and period label, time-axis
// labels, every pane on its range with its value axis and indicators, the
// pane titles with the values of the bar shown, and the load progress.
// Everything goes into the off-screen picture; the window only gets copies.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/FindBarByTime.h"
#include "formulaui/IndexPainter.h"
#include "kline/TTechForm.h"
#include "kline/TTechText.h"
#include "market/UtilSettings.h"
#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/text/GbkCodec.h"

namespace {

COLORREF Colour(int key) { return Settings().colors[key - 1]; }

void TextGbk(HDC dc, int x, int y, const std::string& gbk) {
  TextOutA(dc, x, y, gbk.c_str(), static_cast<int>(gbk.size()));
}

SIZE ExtentGbk(HDC dc, const std::string& gbk) {
  SIZE s{};
  GetTextExtentPoint32A(dc, gbk.c_str(), static_cast<int>(gbk.size()), &s);
  return s;
}

void Line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

void Fill(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// A scheme font selected into a DC for one scope.
class ScopedFont {
 public:
  ScopedFont(HDC dc, int key) : dc_(dc), font_(CreateSchemeFont(key, 0, false)), old_(SelectObject(dc, font_)) {}
  ~ScopedFont() {
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }
  ScopedFont(const ScopedFont&) = delete;
  ScopedFont& operator=(const ScopedFont&) = delete;

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

}  // namespace

void TTechForm::RenderChart() {
  KLineModel& m = *model_;
  HDC dc = pictureDc_;
  const RECT chart = m.ChartRect;
  Fill(dc, chart, Colour(1));
  ++renders_;
  m.CursorBar = -1;
  if (m.Instrument == nullptr) return;  // no name record: the chart stays empty

  const std::uint32_t property = m_Attr.Property;
  const bool noAxis = (property & kPropertyNoValueAxis) != 0;
  const bool axisRight = (property & kPropertyAxisRight) != 0;
  const int axis = noAxis ? 0 : m.AxisWidth;
  SetBkMode(dc, TRANSPARENT);
  {
    HPEN pen = CreatePen(PS_SOLID, 1, Colour(14));
    HGDIOBJ oldPen = SelectObject(dc, pen);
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
    for (int i = 0; i + 1 < m.PaneCount; ++i) Line(dc, chart.left, m.PaneRects[i].bottom, chart.right, m.PaneRects[i].bottom);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }

  // Title and the period label in the axis corner.
  const std::string period = platform::GBK(PeriodLabel(m.View().period, m.View().cycleN));
  {
    ScopedFont font(dc, 16);
    SetTextColor(dc, Colour(30));
    TextGbk(dc, chart.left + 2, 3, ChartTitle(*m.Instrument, period, m.Adjust));
  }
  ScopedFont font07(dc, 7);
  SetTextColor(dc, Colour(30));
  {
    const SIZE s = ExtentGbk(dc, period);
    const int x = axisRight || noAxis ? chart.right - axis + 4 : chart.left + axis - s.cx - 4;
    TextGbk(dc, x, chart.bottom - kTimeAxisHeight + 2, period);
  }

  const std::uint32_t count = m.Axis.Count();
  const std::uint32_t first = m.FirstVisibleBar();
  const std::uint32_t visible = m.VisibleBarCount();
  const double width = kZoomBarWidth[m.ZoomLevel];
  const double gap = kZoomBarGap[m.ZoomLevel];
  const int plotLeft = chart.left + (axisRight ? 0 : axis);
  const int plotRight = chart.right - (axisRight ? axis : 0);
  if (count != 0) {
    const std::vector<AxisLabel> labels =
        TimeAxisLabels(m.Axis.Data(), count, first, visible, m.IsDayPeriod(), plotLeft, plotRight, width, gap,
                       [dc](const std::string& text) { return static_cast<int>(ExtentGbk(dc, text).cx); });
    for (const AxisLabel& label : labels) TextGbk(dc, label.left, chart.bottom - kTimeAxisHeight + 2, label.text);
  }

  PaneWindow window;
  window.firstIndex = static_cast<std::int32_t>(first);
  window.visibleCount = static_cast<std::int32_t>(visible);
  window.times = m.Axis.Data();
  window.timesCount = count;
  window.bars = m.Bars;
  window.barCount = m.BarCount;
  for (int i = 0; i < m.PaneCount; ++i) {
    PaneRanges[i][0] = 0;
    PaneRanges[i][1] = kEmptyRangeHigh;
    CVxIndex* indicator = m.PaneIndex[i].get();
    if (indicator == nullptr || count == 0) continue;
    const RECT plot = PlotRect(i);
    const RECT labels = AxisRect(i);
    double low = 0, high = 0;
    const bool found = indicator->barsComputed != 0 && GetIndexValueRange(indicator, plot, window, low, high, false, true);
    if (i == 0) {
      if (found) {
        ApplyPaneMargins(plot.bottom - plot.top, false, low, high);
      } else {
        low = 0;
        high = kEmptyRangeHigh;
      }
    } else if (!found) {
      continue;
    }
    PaneRanges[i][0] = low;
    PaneRanges[i][1] = high;
    DrawIndexScale(indicator, picture_, &plot, &labels, low, high, 0, 0, !axisRight, false, 1.0);
    DrawIndex(indicator, picture_, &plot, window, width, gap, low, high, false, 1.0, true, true);
  }

  // Pane titles with the values of the newest bar.
  ScopedFont font10(dc, 10);
  const std::int32_t shown = count == 0 ? -1 : static_cast<std::int32_t>(count - 1);
  const std::int32_t bar = shown < 0 ? -1 : FindBarByTime(m.Bars, m.BarCount, m.Axis.Data()[shown]);
  for (int i = 0; i < m.PaneCount; ++i) {
    const RECT plot = PlotRect(i);
    const RECT strip{plot.left + 2, m.PaneRects[i].top + 3, plot.right - 1, m.PaneRects[i].top + 17};
    Fill(dc, strip, Colour(1));
    int x = strip.left;
    for (CVxIndex* ind = m.PaneIndex[i].get(); ind != nullptr; ind = ind->next.get()) {
      if (x >= strip.right) break;
      for (const TitlePiece& piece : PaneTitlePieces(*ind, bar)) {
        if (x >= strip.right) break;
        SetTextColor(dc, piece.colour);
        TextGbk(dc, x, strip.top, piece.text);
        x += static_cast<int>(ExtentGbk(dc, piece.text).cx) + piece.gapAfter;
      }
      x += 4;
    }
  }
  PaintInteractive(dc);
}

void TTechForm::PaintProgress(HDC dc) {
  const RECT& chart = model_->ChartRect;
  if (loadPercent_ == 100 || RectWidth(chart) < 4) return;
  const RECT bar{chart.left, chart.top, chart.left + RectWidth(chart) * loadPercent_ / 100,
                 chart.top + kTitleStripHeight};
  Fill(dc, bar, Colour(33));
  ScopedFont font(dc, 16);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Colour(1));
  char text[16];
  std::snprintf(text, sizeof text, "%u%%", static_cast<unsigned>(loadPercent_));
  TextGbk(dc, chart.left + 2, chart.top + 3, text);
}
