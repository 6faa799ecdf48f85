/*
 * Runs the K-line chart window from construction to closing. Messages and commands update the
 * model, RenderAndRefresh draws the chart into an off-screen picture, and RefreshChart copies that
 * picture to the window and lays the pointer pieces over it. Attach loads the data and allows
 * drawing, FormResize creates the picture, and until both have happened the render calls return
 * without effect. Live updates take a shorter path that copies only the changed boxes. FormClose
 * saves unsaved lines, drops the subscriptions and frees the drawing objects, and runs once
 * however often it is called.
 */
#include "kline/TTechForm.h"

#include "kline/LineDialogs.h"

#include <algorithm>
#include <cstring>

#include "charts/ChartInstrument.h"
#include "controls/EToolTip.h"
#include "formulaui/TIndexManagerDlg.h"
#include "info/InfoMine.h"
#include "market/CDataAgent.h"
#include "market/ReferZoneTable.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"
#include "net/InfoRequestService.h"
#include "net/LoginState.h"
#include "pages/PageHost.h"
#include "pages/TMultiViewMain.h"
#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"
#include "quotes/QuoteViewHost.h"

namespace {

// The main window's indicator-parameter notice and the statistics dialog's
// interval (the two times as values).
constexpr UINT kIndicatorParamsChanged = 2126;
constexpr UINT kSetChartCursor = 2555;
// Deferred indicator work runs once a second.
constexpr UINT kSecondTimer = 1;
constexpr UINT kSecondInterval = 1000;

bool Same(STKPTR a, STKPTR b) { return a.Value() == b.Value(); }

}  // namespace

// Builds the model from the saved view and pane state and wires the callbacks, but loads no market
// data; that waits for Attach.
TTechForm::TTechForm(const ViewBuildArgs& a) : TDrawView(a) {
  setObjectName("TechForm");
  model_ = std::make_unique<KLineModel>(ReadKLineViewState(m_Attr), ReadKLinePaneState(*m_pData), Handle(), this);
  // A finished, cancelled or deleting drawing gives the palette's tool back.
  drawHooks_.toolReleased = [] {
    // The host is looked up at each call, and nothing happens when there is none.
    if (LineToolHost* host = CurrentLineToolHost()) host->SetChosenTool(kNoDrawTool);
  };
  // 画线属性: the properties dialog edits the object's anchors and colour.
  drawHooks_.editProperties = [this](DrawnLineValues& values) {
    // The dialog works on this local copy, so the drawn object keeps its values until the edit is
    // accepted.
    struct Edit : LinePropertyTarget {
      LineProperties shown, typed;
      bool applied = false;
      LineProperties CurrentLineProperties() const override { return shown; }
      void ApplyLineProperties(const LineProperties& t) override {
        typed = t;
        applied = true;
      }
    } edit;
    // The time and price arrays have two slots, so a count of 0 is shown as 1 and a count of 3 as
    // 2.
    edit.shown.anchors = std::clamp(values.anchorCount, 1, 2);
    edit.shown.colour = values.colour;
    for (int i = 0; i < 2; ++i) {
      edit.shown.time[i] = values.time[i];
      edit.shown.price[i] = values.price[i];
    }
    const STKNAME* name = TDataIO::GetNameRecord(m_Attr.instrument.Value());
    // Both conditions are needed: the dialog must report success and must have handed values over.
    // Otherwise false is returned with the object's values unchanged. Decimals of -1 tell the
    // dialog that no name record was found.
    if (!RunLinePropertyDialog(Handle(), edit, name != nullptr ? name->decimals : -1) || !edit.applied) return false;
    values.colour = edit.typed.colour;
    for (int i = 0; i < 2; ++i) {
      values.time[i] = edit.typed.time[i];
      values.price[i] = static_cast<float>(edit.typed.price[i]);
    }
    return true;
  };
  // 区间统计 of a dragged range.
  drawHooks_.rangeStatistics = [this](std::uint32_t start, std::uint32_t end) { ShowZoneStatistics(start, end); };
  // 选择商品 of the quick-overlay menu is the overlay command with its chooser.
  drawHooks_.chooseOverlay = [this] { N29Click(); };
  drawGrid1_ = std::make_unique<HistoryGrid>(this);
  drawGrid1_->hide();
  drawGrid1_->OnDrawCell = [this](HDC dc, int c, int r, const RECT& rect, bool selected) {
    DrawGrid1DrawCell(dc, c, r, rect, selected);
  };
  drawGrid1_->OnMouseDown = [this](int button, int x, int y) { DrawGrid1MouseDown(button, x, y); };
  // Escape pressed in the grid is passed to the form's own key handling, because the grid holds
  // the focus while it is shown.
  drawGrid1_->OnEscape = [this] { FormKeyDown(VK_ESCAPE, 0); };
  // A page saved with the table open opens with it.
  if (m_Attr.flags & kViewFlagHistoryTable) {
    drawGrid1_->show();
    drawGrid1_->setFocus();
  }
  ApplyDisplaySettings();
}

// Repeats the close for a form destroyed without WM_CLOSE; after a WM_CLOSE the call returns at
// once.
TTechForm::~TTechForm() { FormClose(); }

void TTechForm::ApplyDisplaySettings() {
  TDrawView::ApplyDisplaySettings();
  // The model keeps its own copy of the property bits, so it is brought in line with m_Attr
  // whenever the settings are applied.
  if (model_) model_->View().property = m_Attr.Property;
  if (drawGrid1_) drawGrid1_->Color = Settings().colors[0];
  if (attached_) FormResize();
}

void TTechForm::Attach() {
  TDrawView::Attach();
  // Set before the loading starts, because FormResize and RenderAndRefresh give up while it is
  // false.
  attached_ = true;
  // Weights, then bars, then indicators: the later steps work on what the earlier ones loaded.
  // Commands 1 and 17 keep the same order.
  model_->LoadWeightFile();
  model_->SubscribeChartData(0, true);
  model_->LoadBars(true, true, kHistoryMore);
  LoadInfoMineIndex(true);
  model_->RecomputeIndicators(nullptr, false);
  model_->ChartRect = RECT{};  // the first layout always runs
  ReloadLines();
  FormResize();
  // Drives the WM_TIMER branch of WndProc, where deferred indicator work is picked up. FormClose
  // stops it.
  SetTimer(Handle(), kSecondTimer, kSecondInterval, nullptr);
}

// Commands that carry news of one instrument are dropped when it is not the shown one. The result
// is 0 in every case.
int TTechForm::HandleCommand(int code, STKPTR instrument, int value, std::intptr_t extra) {
  switch (code) {
    case 0:
      if (Same(instrument, m_Attr.instrument)) TDrawView::HandleCommand(code, instrument, value, extra);
      break;
    case 1: {
      if (Same(instrument, m_Attr.instrument)) break;
      TakeShownInstrument(instrument, value, extra);
      // The model holds its own instrument, which has to change before the loads below, or they
      // would fetch data for the previous one.
      model_->View().instrument = instrument.Value();
      // The old scroll position counted the previous instrument's bars and means nothing for the
      // new one.
      model_->ScrollStart = -1;
      model_->LoadWeightFile();
      model_->SubscribeChartData(0, true);
      model_->LoadBars(true, true, kHistoryOverlaysLater);
      LoadInfoMineIndex(true);
      model_->RecomputeIndicators(nullptr, false);
      RenderAndRefresh();
      // The side panel follows at once: its deal list back to the newest
      // deal, its board naming the new instrument.
      ScrollDealGridToLatest();
      PaintQuoteBoard();
      UpdateDataWindow();
      NotifyLinkedCharts();
      PostResubscribe();
      break;
    }
    // Value 0 becomes a Page Down key press. Value 3 does the same deferred work as the second
    // timer, but renders the whole chart instead of the changed parts. Other values do nothing.
    case 8:
      if (value == 0) {
        PostKeyPress(VK_NEXT);
      } else if (value == 3 && model_->OnSecondTick()) {
        RenderAndRefresh();
      }
      break;
    case 15:
      PostKeyPress(value == 1 ? VK_UP : VK_DOWN);
      break;
    case 14:
      if (!Same(instrument, m_Attr.instrument)) break;
      // Reads the cached file again without asking the server, unlike Attach and command 1.
      LoadInfoMineIndex(false);
      RenderAndRefresh();
      break;
    case 16:
      if (Same(instrument, m_Attr.instrument)) RenderAndRefresh();
      break;
    // New weights change the bars, so bars and indicators are built again, and the data window is
    // refilled from them.
    case 17:
      if (!Same(instrument, m_Attr.instrument)) break;
      model_->LoadWeightFile();
      model_->LoadBars(false, false, kHistoryNone);
      model_->RecomputeIndicators(nullptr, false);
      RenderAndRefresh();
      UpdateDataWindow();
      break;
    case 19:
      info::ShowInfoMine(window(), 2, 0xFFFFFFFFu, m_Attr.instrument);
      break;
    default:
      break;
  }
  return 0;
}

void TTechForm::SetSubPanes(int count, const char* const* names) {
  model_->SetSubPanes(count, names);
  RenderAndRefresh();
}

// Adds the shown instrument and then each overlay, walking the linked list. Empty instruments are
// skipped, and the class falls back to the instrument's own when it has no name record.
void TTechForm::AddWatchedStocks(EArray<STKMS>* list) {
  if (list == nullptr) return;
  auto add = [list](STKPTR s) {
    if (s.IsNone()) return;
    const STKNAME* name = TDataIO::GetNameRecord(s.Value());
    AddWatchedInstrument(list, s, name != nullptr ? name->cls : s.cls);
  };
  add(m_Attr.instrument);
  for (const COverlappedStock* node = model_->Overlays.get(); node != nullptr; node = node->Next.get())
    add(node->Stock);
}

// Writes back what the constructor reads: pane names and cycle into m_Attr, the pane state into
// the page data. A reopened page then shows the same chart.
void TTechForm::CollectLiveState(MVCDATA_12* data) {
  TDrawView::CollectLiveState(data);
  WriteKLinePanes(model_->PaneCount, model_->PaneNames, &m_Attr);
  WriteKLineCycle(model_->View().cycleN, &m_Attr);
  WriteKLinePaneState(model_->PaneState(), data);
}

// For a pane from 0 to 800 and an axis of 60, the plot runs from 60 to 800 with the axis on the
// left, from 0 to 740 with it on the right, and over the full width without an axis.
RECT TTechForm::PlotRect(int pane) const {
  const RECT& p = model_->PaneRects[pane];
  const std::uint32_t property = m_Attr.Property;
  const int axis = (property & kPropertyNoValueAxis) ? 0 : model_->AxisWidth;
  const bool right = (property & kPropertyAxisRight) != 0;
  return RECT{p.left + (right ? 0 : axis), p.top, p.right - (right ? axis : 0), p.bottom - 3};
}

RECT TTechForm::AxisRect(int pane) const {
  const RECT& p = model_->PaneRects[pane];
  const std::uint32_t property = m_Attr.Property;
  // Without an axis the rectangle has no width, so no point lies inside it.
  if (property & kPropertyNoValueAxis) return RECT{p.right, p.top, p.right, p.bottom - 3};
  if (property & kPropertyAxisRight) return RECT{p.right - model_->AxisWidth, p.top, p.right, p.bottom - 3};
  return RECT{p.left, p.top, p.left + model_->AxisWidth, p.bottom - 3};
}

// The order matters to GDI: the bitmap must leave the context before it is deleted, and the
// context goes last. The null values make a second call harmless.
void TTechForm::ReleasePicture() {
  if (pictureDc_ != nullptr) {
    SelectObject(pictureDc_, oldBitmap_);
    DeleteObject(pictureBitmap_);
    DeleteDC(pictureDc_);
  }
  pictureDc_ = nullptr;
  pictureBitmap_ = nullptr;
  oldBitmap_ = nullptr;
}

void TTechForm::FormResize() {
  TDrawView::FormResize();
  if (!attached_) return;
  RECT client{};
  GetClientRect(Handle(), &client);
  const bool panel = PanelShown();
  const int panelWidth = panel ? PanelWidth() : 0;
  const bool left = panel && (m_Attr.Property & kPropertyPanelLeft) != 0;
  // With a client width of 1000 and a panel of 200, the chart spans 200 to 1000 when the panel is
  // on the left and 0 to 800 when it is on the right.
  const RECT chart{left ? panelWidth : 0, 0, client.right + (left ? panelWidth : 0) - panelWidth, client.bottom};
  // This is a reference into the model, so the comparison has to come before ChartRect is
  // assigned.
  const RECT& old = model_->ChartRect;
  if (RectWidth(chart) != RectWidth(old) || RectHeight(chart) != RectHeight(old) || chart.left != old.left ||
      pictureDc_ == nullptr) {
    model_->ChartRect = chart;
    model_->LayoutPanes();
  }
  // The picture keeps its device context while its size stays (a new context
  // over the same bits would leave the picture naming the deleted one).
  const int width = std::max<int>(1, chart.right), height = std::max<int>(1, chart.bottom);
  if (pictureDc_ == nullptr || picture_.GetWidth() != width || picture_.GetHeight() != height) {
    ReleasePicture();
    pictureDc_ = CreateCompatibleDC(nullptr);
    picture_.SetSize(pictureDc_, width, height);
    // Without memory for the picture the context is dropped as well. The drawing methods then see
    // a null pictureDc_ and return, and the next resize tries again.
    if (picture_.GetBits() == nullptr) {
      DeleteDC(pictureDc_);
      pictureDc_ = nullptr;
      return;
    }
    // The bitmap is laid over the memory of picture_, so it has to be released before picture_
    // changes its size.
    pictureBitmap_ = CreateBitmapOverTopDownBits(picture_.GetBits(), picture_.GetWidth(), picture_.GetHeight(),
                                                 picture_.GetStride());
    oldBitmap_ = SelectObject(pictureDc_, pictureBitmap_);
  }
  if (HistoryTableShown()) {
    PlaceHistoryTable();
    ShowCmdBoxes(false);
  }
  RenderAndRefresh();
}

void TTechForm::RenderAndRefresh() {
  if (!attached_ || pictureDc_ == nullptr) return;
  RenderChart();
  RefreshChart();
}

void TTechForm::RefreshLiveBars() {
  if (!attached_ || pictureDc_ == nullptr) return;
  // RenderChanges fills this list and stands first in the condition, so the picture is brought up
  // to date even when another test forces the whole copy.
  std::vector<RECT> boxes;
  // The cross-hair is drawn inverting: the whole copy takes it off and puts it back.
  if (!RenderChanges(&boxes) || crossHair_ || HistoryTableShown() || loadPercent_ != 100) {
    RefreshChart();
    return;
  }
  // Only the parts rendered again go to the window, with the pieces drawn over them.
  HDC window = GetDC(Handle());
  if (window == nullptr) return;
  for (const RECT& r : boxes)
    BitBlt(window, r.left, r.top, RectWidth(r), RectHeight(r), pictureDc_, r.left, r.top, SRCCOPY);
  ComposeTransient(window);
  ReleaseDC(Handle(), window);
  CrossHairShown = 0;
  ChartDrawn = 1;
  // Only the changed boxes are marked for repainting, not the whole window.
  for (const RECT& r : boxes) update(QRect(r.left, r.top, RectWidth(r), RectHeight(r)));
}

void TTechForm::PostResubscribe() { PostMessage(QuoteHost().MainWindow(), UM_RESUBSCRIBE, 0, 0); }

// Shows the finished picture without rendering it again. While the history table is open it covers
// the chart, so only the grid is repainted.
void TTechForm::RefreshChart() {
  if (HistoryTableShown()) {
    drawGrid1_->Repaint();
    return;
  }
  if (pictureDc_ == nullptr) return;
  HDC window = GetDC(Handle());
  if (window == nullptr) return;
  const RECT& chart = model_->ChartRect;
  BitBlt(window, chart.left, chart.top, RectWidth(chart), RectHeight(chart), pictureDc_, chart.left, chart.top,
         SRCCOPY);
  // The whole copy has already removed the old labels and lines. Their records are cleared so that
  // ComposeTransient starts fresh and the next erase restores only what is drawn now.
  cursorLabelRects_[0] = cursorLabelRects_[1] = RECT{};
  crossHairDrawn_ = false;
  ComposeTransient(window);
  if (loadPercent_ != 100) PaintProgress(window);
  ReleaseDC(Handle(), window);
  CrossHairShown = 0;
  ChartDrawn = 1;
  update();
}

// Until FormResize has made a picture, the base class paints the window.
void TTechForm::PaintChart() {
  if (pictureDc_ == nullptr) {
    TDrawView::PaintChart();
    return;
  }
  RefreshChart();
}

void TTechForm::SetLoadPercent(int percent) {
  if (percent == loadPercent_) return;
  loadPercent_ = percent;
  // At 100 there is nothing to draw: the progress display goes with the next whole copy, where
  // RefreshChart skips it.
  if (percent == 100) return;
  HDC window = GetDC(Handle());
  if (window == nullptr) return;
  PaintProgress(window);
  ReleaseDC(Handle(), window);
  update();
}

void TTechForm::FormClose() {
  // Once: a second run would find the list emptied and save that over the chart's lines.
  if (closed_) return;
  closed_ = true;
  KillTimer(Handle(), kSecondTimer);
  HideTip();
  // Saving has to come before the lists are cleared, or the unsaved lines would be lost.
  if (mouse_.linesUnsaved && model_) SaveLines();  // a failed save gets its last chance
  lines_.clear();
  unsavedLines_.clear();
  TDrawView::FormClose();
  // The model's agents go with the window: nothing may keep posting to it.
  if (model_) {
    if (model_->Overlays) {
      // The overlays give up their data under this window's handle while the list still exists;
      // only then is it destroyed.
      model_->Overlays->ReleaseData(Handle());
      model_->Overlays.reset();
    }
    // An agent of -1 means no subscription. The value is set back to -1 afterwards, so the same
    // agent is not released twice.
    if (model_->BarAgent != -1)
      CDataAgent::Unsubscribe(model_->BarAgent, static_cast<std::intptr_t>(Handle()), kSubscriberWindow);
    model_->BarAgent = -1;
  }
  ReleasePicture();
  if (gridFont_ != nullptr) DeleteObject(gridFont_);
  gridFont_ = nullptr;
  // Messages that still arrive after this find the form detached, and the branches that test the
  // flag skip their work.
  attached_ = false;
}

// Branches that return keep the message to themselves; those that break also pass it on to the
// base class.
LRESULT TTechForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case UM_AGENT_DATA: {
      const int w = static_cast<int>(wParam);
      // The message carries either a loading percentage or an agent's data in wParam. Any message
      // that is not progress ends the progress display.
      if (IsLoadProgress(w)) {
        SetLoadPercent(w);
        return 0;
      }
      loadPercent_ = 100;
      const int agent = static_cast<int>(lParam);
      // The side panel's agents are tried first, and what they do not claim goes to the model. The
      // sign test keeps a negative number from matching one of them.
      if (agent >= 0 && IsDealListAgent(agent)) {
        FillDealGrid(w == 100);
        // The status line shows the last deal's figures when the panel is hidden.
        if (attached_ && pictureDc_ != nullptr && !PanelShown() && !HistoryTableShown()) {
          // The line is painted into the picture first and then only the title strip is copied, so
          // later restores from the picture show the same text.
          PaintStatusLine(pictureDc_);
          if (HDC window = GetDC(Handle())) {
            RECT client{};
            GetClientRect(Handle(), &client);
            BitBlt(window, 0, 0, client.right, kTitleStripHeight, pictureDc_, 0, 0, SRCCOPY);
            ReleaseDC(Handle(), window);
          }
        }
        return 0;
      }
      if (agent >= 0 && agent == TrendAgent()) {
        PaintQuoteBoard();
        return 0;
      }
      if (attached_) {
        model_->OnBarData(static_cast<int>(lParam), wParam);
        // Only the chart's own bars feed the data window; data for other agents leaves it as it
        // is.
        if (static_cast<int>(lParam) == model_->BarAgent) UpdateDataWindow();
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (attached_) {
        FormKeyDown(static_cast<int>(wParam), HeldModifiers(1, 4));
      }
      return 0;
    case WM_KEYUP:
      if (attached_) FormKeyUp(static_cast<int>(wParam));
      return 0;
    case WM_MOUSEHOVER:
      // The halves are read as signed: a point left of the window arrives as 0xFFFE and must
      // become -2, not 65534.
      OnHover(static_cast<std::int16_t>(LOWORD(lParam)), static_cast<std::int16_t>(HIWORD(lParam)));
      return 0;
    case WM_MOUSELEAVE:
      LeaveCursor();
      return 0;
    case formulaui::UM_INDICATOR_CHANGED:
      if (attached_) {
        // wParam is a pointer, so the sender has to keep the text alive until this message has
        // been handled.
        model_->ReloadChangedIndicator(reinterpret_cast<const char*>(wParam));
        RenderAndRefresh();
      }
      return 0;
    case kIndicatorParamsChanged:
      if (attached_) {
        model_->OnIndicatorParamsChanged(lParam);
        RenderAndRefresh();
      }
      return 0;
    case UM_TOGGLE_INFO_PANEL:
      N5Click();
      break;
    case UM_SHOW_PERIOD_MENU:
      if (attached_) ShowPeriodMenu(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case kSetChartCursor:
      SetMarkedInterval(static_cast<std::uint32_t>(wParam), static_cast<std::uint32_t>(lParam));
      break;
    case WM_TIMER:
      // Only this form's own timer is used up here; other timer numbers go on to the base class.
      if (wParam == kSecondTimer) {
        // The deferred computations move the newest values of the chain and
        // the sub panes: rendered as a live update of the bars.
        if (attached_ && model_->OnSecondTick()) RefreshLiveBars();
        return 0;
      }
      break;
    case WM_CLOSE:
      // Closing releases the resources and goes no further: the base class does not see the
      // message.
      FormClose();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      FormMouseDown(msg == WM_LBUTTONDOWN ? 1 : 2, static_cast<short>(LOWORD(lParam)),
                    static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_LBUTTONUP:
      FormMouseUp(1, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_MOUSEMOVE:
      // Drags and drawing first, then the cursor's cross-hair and labels.
      FormMouseMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      MoveCursor(static_cast<std::int16_t>(LOWORD(lParam)), static_cast<std::int16_t>(HIWORD(lParam)));
      break;
    case WM_LBUTTONDBLCLK:
      OnDoubleClick(wParam, POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
      return 0;
    case WM_RBUTTONUP:
      // Before the form is attached there is no chart menu to show, and the base class handles the
      // click.
      if (attached_) {
        FormContextPopup(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 0;
      }
      break;
    default:
      break;
  }
  return TDrawView::WndProc(msg, wParam, lParam);
}

// Mode 1 loads the side panel's agents again. Other modes only renew the subscriptions and refill
// the deal list from what is there.
void TTechForm::RefreshSidePanelAgents(int mode) {
  if (mode == 1) {
    ReloadSideAgents();
    return;
  }
  ResubscribeSideAgents(false);
  FillDealGrid(true);
}
