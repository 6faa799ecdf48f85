// The K-line view's keys: the cursor bar, scrolling and zoom, browsing the
// instruments of the list the view was opened from, and Esc's cascade.
#include <algorithm>

#include "charts/ChartInstrument.h"
#include "charts/TRendForm.h"
#include "core/FindBarByTime.h"
#include "kline/TTechForm.h"
#include "market/TMarketData.h"
#include "pages/PaneMessages.h"
#include "pages/TMultiViewMain.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"
#include "quotes/QuoteViewHost.h"

namespace {

constexpr int kShift = 1, kCtrl = 4;

// Day, week, month, quarter and N days: a bar stands for whole trading days.
bool DayBased(int period) { return period >= 8 && period <= 12; }

}  // namespace

POINT TTechForm::CursorPoint(std::int32_t c) const {
  const KLineModel& m = *model_;
  const std::int32_t first = static_cast<std::int32_t>(m.FirstVisibleBar());
  POINT p{SlotCentre(c - first), lastMouse_.y};
  const RECT& pane = m.PaneRects[0];
  if (c < 0 || static_cast<std::uint32_t>(c) >= m.Axis.Count()) return p;
  const std::int32_t b = FindBarByTime(m.Bars, m.BarCount, m.Axis.Data()[c]);
  const double low = PaneRanges[0][0], high = PaneRanges[0][1];
  if (b >= 0 && high > low) {
    const double v = m.Bars[b].close / double(charts::DivisorOf(m_Attr.instrument));
    p.y = static_cast<int>(pane.bottom - 3 - (v - low) * (pane.bottom - 3 - pane.top - 17) / (high - low));
  }
  if (p.y < 0) p.y = (pane.top + pane.bottom) / 2;
  return p;
}

void TTechForm::FormKeyDown(int key, int shift) {
  KLineModel& m = *model_;
  const std::uint32_t n = m.Axis.Count();
  const std::int32_t count = static_cast<std::int32_t>(n);
  const std::int32_t first = static_cast<std::int32_t>(m.FirstVisibleBar());
  const std::int32_t page = static_cast<std::int32_t>(
      kZoomBarWidth[m.ZoomLevel] + kZoomBarGap[m.ZoomLevel] > 0 ? m.PlotWidth() / Pitch() : 0);
  const std::int32_t newest = static_cast<std::int32_t>(::FirstVisibleBar(m.PlotWidth(), m.ZoomLevel, n, -1));
  if (HistoryTableShown()) {
    // The table's keys are its own; Esc brings the chart back.
    if (key == VK_ESCAPE) {
      HideHistoryTable();
    } else {
      drawGrid1_->MoveByKey(key);
    }
    return;
  }
  switch (key) {
    case VK_RETURN:
      if (crossHair_ && !Dragging() && n > 0 && DayBased(m.View().period)) {
        // The cursor's day opens as that day's minute trend in this pane: the
        // bar the cursor shows, which the keys may have set where several
        // bars share the pointer's pixel.
        const std::int32_t bar = m.CursorBar >= 0 && m.CursorBar < count ? m.CursorBar : BarAt(lastMouse_.x);
        if (bar >= 0 && bar < count) {
          PostMessage(PageHandle(), UM_PANE_SHOW_TREND, static_cast<WPARAM>(m.Axis.Data()[bar]),
                      reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
          return;
        }
      }
      if (m_Attr.Property & kPropertyEnterCrossHair) {
        if (n == 0) return;
        SetCursorMode(!crossHair_);
        if (crossHair_)
          MoveCursor(lastMouse_.x >= 0 ? lastMouse_.x : CursorPoint(count - 1).x,
                     lastMouse_.y >= 0 ? lastMouse_.y : CursorPoint(count - 1).y);
      } else {
        PostMessage(PageHandle(), UM_PANE_SHOW_REPORT, 0,
                    reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
      }
      return;
    case VK_ESCAPE:
      if (crossHair_) {
        SetCursorMode(false);
      } else if (m.Overlays) {
        if (m.ShowsArbitrage()) {
          m.ClearArbitrage();
        } else {
          m.ClearOverlays();
        }
        RenderAndRefresh();
        PostResubscribe();
      } else {
        PostMessage(PageHandle(), UM_PANE_BACK, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
      }
      return;
    case VK_PRIOR:
    case VK_NEXT: {
      // The chart follows when the key is released; only the instrument steps here.
      const STKPTR next = SteppedInstrument(key == VK_PRIOR ? -1 : 1);
      if (next.IsNone()) return;  // an empty market: nothing to step to
      m_Attr.instrument = next;
      stepping_ = true;
      if (m_bActive) QuoteHost().SelectOrderContract(next);
      PaintQuoteBoard();
      setFocus();
      return;
    }
    case VK_HOME:
    case VK_END:
      if (!crossHair_ || n == 0 || Dragging()) return;
      if (shift & (kShift | kCtrl)) {
        m.ScrollStart = key == VK_HOME ? 0 : -1;
        RenderAndRefresh();
        return;
      }
      {
        const std::int32_t c = key == VK_HOME ? first : std::min(first + page, count) - 1;
        const POINT p = CursorPoint(c);
        MoveCursor(p.x, p.y);
      }
      return;
    case VK_LEFT:
    case VK_RIGHT: {
      if (n == 0 || Dragging()) return;
      const bool left = key == VK_LEFT;
      if (shift & (kShift | kCtrl)) {
        std::int32_t s = m.ScrollStart == -1 ? newest : m.ScrollStart;
        std::int32_t step = (shift & kCtrl) ? (page <= 6 ? 1 : page - 5) : (page <= 2 ? 1 : page / 2);
        if (left) {
          std::int32_t bars = count;
          if (step > s) {
            // Past the oldest loaded bar: older bars are asked for, and shown when they come.
            m.LoadBars(false, false, kHistoryMore);
            m.RecomputeIndicators(nullptr, false);
            bars = static_cast<std::int32_t>(m.Axis.Count());
          }
          s = s >= bars ? -1 : std::max(0, s - step);
        } else {
          s += step;
          if (s >= newest) s = -1;
        }
        m.ScrollStart = s;
        RenderAndRefresh();
        return;
      }
      std::int32_t c = m.CursorBar;
      if (left && c == 0) return;
      if (!left && c == count - 1) {
        if (m.ScrollStart != -1) {
          m.ScrollStart = -1;
          RenderAndRefresh();
          m.CursorBar = c;  // the newest page shows, the cursor stays on the newest bar
        }
        return;
      }
      bool scrolled = false;
      if (c < 0 || c < first || c >= first + page) {
        c = std::min(first + page - 1, count - 1);
      } else {
        c += left ? -1 : 1;
        if (c < first) {
          m.ScrollStart = c;
          scrolled = true;
        } else if (c >= first + page) {
          m.ScrollStart = c - page + 1;
          scrolled = true;
        }
      }
      if (scrolled) RenderAndRefresh();
      if (!crossHair_) SetCursorMode(true);
      const POINT p = CursorPoint(c);
      MoveCursor(p.x, p.y);
      if (m.CursorBar != c && InPlotArea(p)) {
        // Two positions can share a pixel at the small zoom levels.
        m.CursorBar = c;
        PaintPaneTitles(pictureDc_);
        RefreshChart();
        UpdateDataWindow();
      }
      return;
    }
    case VK_UP:
      if (DealListBrowsed()) return StepDealGridRow(key);
      if (n == 0 || m.ZoomLevel >= kZoomLevels - 1) return;
      m.SetZoomLevel(m.ZoomLevel + 1);
      RenderAndRefresh();
      return;
    case VK_DOWN: {
      if (DealListBrowsed()) return StepDealGridRow(key);
      if (n == 0 || m.ZoomLevel <= 0) return;
      m.SetZoomLevel(m.ZoomLevel - 1);
      const std::int32_t fill = static_cast<std::int32_t>(m.PlotWidth() * kNewestBarsFill / Pitch());
      if (fill > count) {
        // The page holds more than the loaded bars: ask for older ones.
        m.LoadBars(false, false, kHistoryMore);
        m.RecomputeIndicators(nullptr, false);
      }
      const std::int32_t last =
          static_cast<std::int32_t>(::FirstVisibleBar(m.PlotWidth(), m.ZoomLevel, m.Axis.Count(), -1));
      if (m.ScrollStart != -1 && m.ScrollStart >= last) m.ScrollStart = -1;
      RenderAndRefresh();
      return;
    }
    case VK_DELETE:
      // A line under the pointer first, then the selected indicator's cascade.
      if (mouse_.cursorIndex == 3 || mouse_.cursorIndex == 6) {
        for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
          if (lines_[i]->HitTest(mouse_.lastMouse.x, mouse_.lastMouse.y) == -1) continue;
          DeleteLine(i);
          SaveLines();
          mouse_.hotLine = 0;
          SetCursorIndex(0);
          RenderAndRefresh();
          return;
        }
      }
      if (DeleteGrabbedLine()) return;
      DeleteSelectedIndicator();
      return;
    default:
      return;
  }
}

void TTechForm::FormKeyUp(int key) {
  if ((key != VK_PRIOR && key != VK_NEXT) || !stepping_ || HistoryTableShown()) return;
  stepping_ = false;
  const STKPTR shown = m_Attr.instrument;
  m_Attr.instrument = STKPTR::FromValue(model_->View().instrument);
  BrowseStepped = 1;
  HandleCommand(1, shown, static_cast<int>(m_Attr.currentBlock), 0);
  setFocus();
}
