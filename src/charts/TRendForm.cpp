/*
 * Draws one instrument's intraday chart as a minute trend, a tick chart, a trade-detail page or a
 * price table, with flag bits in m_Attr.flags choosing which. Agents post data messages to the
 * window; most only mark a render as pending, and a timer then reloads the data and paints once.
 * Painting goes straight into the window's pixels where possible, otherwise into an offscreen
 * bitmap, and pictureStale_ records that the bitmap has fallen behind. Attach must run before
 * resizing, keys or mouse input have any effect, and FormClose ends that state again. A divider
 * drag suspends rendering until the button is released.
 */
#include "charts/TRendForm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "charts/ChartInstrument.h"
#include "charts/HistoryDay.h"
#include "market/CDataAgent.h"
#include "market/IInfoRequests.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "pages/PageHost.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewMain.h"
#include "platform/clock/Clock.h"
#include "platform/clock/TimerTable.h"
#include "platform/files/FileApi.h"
#include "platform/painting/Dc.h"
#include "platform/painting/GdiExtended.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"
#include "quotes/QuoteViewHost.h"

namespace {

// Posted to the view itself: the overlay axis notice is shown after a
// render, never from inside one.
constexpr UINT kReportAxisMessage = 0x0400 + 731;

// Heights are in pixels. The divider reach is compared with a strict less-than, so a click up to 4
// pixels above or below the line still grabs it.
constexpr int kInfoRowHeight = 18;
constexpr int kTimeAxisHeight = 16;
constexpr int kDividerReach = 5;

constexpr int VK_ENTER = 13, VK_ESC = 27, VK_PGUP = 33, VK_PGDN = 34, VK_END_KEY = 35, VK_HOME_KEY = 36,
              VK_LEFT_KEY = 37, VK_UP_KEY = 38, VK_RIGHT_KEY = 39, VK_DOWN_KEY = 40;

bool IsIndex(const STKPTR& s) { return charts::IsIndexClass(s); }

}  // namespace

// Settles the pane count, flags and display settings from the stored page, but neither subscribes
// nor paints; that waits for Attach.
TRendForm::TRendForm(const ViewBuildArgs& a) : TDrawView(a) {
  setObjectName("RendForm");
  std::memset(InstrumentCode, 0, sizeof InstrumentCode);
  // Stored pages may hold 3 or 4 panes; the view lays out at most two.
  int panes = static_cast<int>(m_pData->trendPanes);
  // Worked values: a stored 0 gives 2 panes, 1 stays 1, 3 passes here and is cut to 2 by the min
  // below, and 7 gives 1. The result is written back so the stored page agrees with the view.
  if (panes == 0) panes = 2;
  if (panes > 4) panes = 1;
  paneCount_ = std::min(panes, 2);
  m_pData->trendPanes = static_cast<std::uint32_t>(paneCount_);
  // A single pane takes the whole plot height, so the ratios must be 1 and 0 before they are
  // handed to the trend and tick charts below.
  if (paneCount_ == 1) {
    PaneRatios[0] = 1.0;
    PaneRatios[1] = 0.0;
  }
  if (DrawViewMenuItem* one = MenuItem(kMenuN7)) one->checked = paneCount_ == 1;
  if (DrawViewMenuItem* two = MenuItem(kMenuN8)) two->checked = paneCount_ == 2;
  AddHistoryMenuItems();
  MultiTrend.SetPaneRatio(static_cast<float>(PaneRatios[0]));
  Tick.PaneRatio = static_cast<float>(PaneRatios[0]);
  // Index classes have no tick chart and no pages.
  if (IsIndex(m_Attr.instrument)) m_Attr.flags = 0;
  // A stored tick mode is turned into a request. The view starts as a minute trend, and Attach
  // asks the page to switch once the window is running.
  if (m_Attr.flags & kTrendTickFlag) m_Attr.flags = (m_Attr.flags & ~kTrendTickFlag) | kTrendTickOnAttach;
  Tick.ShowAverage = (m_Attr.Property & kPropertyNoTickAverage) ? 0 : 1;
  ApplyDisplaySettings();
  ApplyHotkeyCaptions();
}

// FormClose may already have run for WM_CLOSE. It nulls each bitmap handle after deleting it, so
// this second pass does not delete one twice.
TRendForm::~TRendForm() { FormClose(); }

// The constructor calls this too; the attached_ test keeps the layout from running before Attach.
void TRendForm::ApplyDisplaySettings() {
  TDrawView::ApplyDisplaySettings();
  if (attached_) FormResize();
}

// Order matters here: attached_ must be set before FormResize, which otherwise stops before it
// creates the bitmap and renders. The first layout works on an empty rectangle, and the render
// inside FormResize repeats it with the real one.
void TRendForm::Attach() {
  TDrawView::Attach();
  SubscribeViewData(0);
  attached_ = true;
  ChartRect = RECT{};  // the first layout always runs
  LayoutMultiTrend();
  FormResize();
  PaintQuoteBoard();
  PriceVolumePaint();
  // This timer drives Timer1Timer, which turns pending data into a render. FormClose stops it.
  SetTimer(Handle(), kRenderTimer, kRenderInterval, nullptr);
  if (m_Attr.flags & kTrendTickOnAttach) {
    // Cleared before posting, so the request to the page is made only once.
    m_Attr.flags &= ~kTrendTickOnAttach;
    PostMessage(m_pPage->Handle(), UM_PANE_SHOW_TICK, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
  }
}

// Mode 1 only reloads the side agents. Other modes renew all subscriptions for the current
// instrument and send the ticks, the detail page and the price table back to their starting
// positions.
void TRendForm::SubscribeViewData(int mode) {
  if (mode == 1) {
    ReloadSideAgents();
    return;
  }
  LoadProductSettings();
  if (const STKNAME* name = charts::NameOf(m_Attr.instrument)) {
    const auto* bytes = reinterpret_cast<const char*>(name);
    // The copy takes everything from the code field to the end of STKNAME, so InstrumentCode must
    // have room for that whole tail. RebuildData later uses the code to find the instrument again.
    std::memset(InstrumentCode, 0, sizeof InstrumentCode);
    std::memcpy(InstrumentCode, bytes + offsetof(STKNAME, code), sizeof(STKNAME) - offsetof(STKNAME, code));
  }
  ResubscribeSideAgents((m_Attr.flags & (kTrendDetailPage | kTrendPricePage | kTrendTickFlag)) != 0);
  for (TrendOverlay& o : Overlays) {
    // The old subscription is released with the same window handle and subscriber kind it was made
    // with, before its agent number is overwritten.
    if (o.agent >= 0) CDataAgent::Unsubscribe(o.agent, static_cast<std::intptr_t>(Handle()), kSubscriberWindow);
    o.agent = CDataAgent::Subscribe(o.instrument.Value(), kAgentTrend, 0, static_cast<std::intptr_t>(Handle()),
                                    kSubscriberWindow);
  }
  // -1 means no fixed first tick. FormResize sets the same value when the chart stands at the
  // newest tick.
  Tick.FirstVisible = -1;
  DetailFirst = -1;  // the trade-detail page follows the newest trades
  PriceFirst = -1;   // the price table starts over
  FillDealGrid(true);
  PriceVolumePaint();
}

void TRendForm::AddWatchedStocks(EArray<STKMS>* list) {
  if (list == nullptr) return;
  AddWatchedInstrument(list, m_Attr.instrument, charts::ClassOf(m_Attr.instrument));
}

// Runs a command sent to the view by number; unknown codes are ignored and the result is 0 in
// every case. Code 1 changes the shown instrument, and does nothing if it is already the one
// shown.
int TRendForm::HandleCommand(int code, STKPTR instrument, int value, std::intptr_t extra) {
  switch (code) {
    case 0:
      if (charts::SameInstrument(instrument, m_Attr.instrument))
        TDrawView::HandleCommand(code, instrument, value, extra);
      break;
    case 1: {
      if (charts::SameInstrument(instrument, m_Attr.instrument)) break;
      // An index has no tick chart or pages, so the flags are cleared before SubscribeViewData
      // reads them to choose the side agents.
      if (IsIndex(instrument) && m_Attr.flags != 0) m_Attr.flags = 0;
      TakeShownInstrument(instrument, value, extra);
      SubscribeViewData(0);
      ReloadPastDays(true);
      Tick.FirstVisible = -1;
      // The render below already loads the latest data, so a pending one would only repeat it on
      // the next timer tick.
      RenderPending = false;
      RebuildAndRender(true);
      ScrollDealGridToLatest();
      PaintQuoteBoard();
      PriceVolumePaint();
      NotifyLinkedCharts();
      // While Page Up or Page Down is held, stepping_ puts this message off until FormKeyUp.
      // Stepping through ten instruments thus posts one resubscribe instead of ten.
      if (!stepping_) PostMessage(QuoteHost().MainWindow(), UM_RESUBSCRIBE, 0, 0);
      break;
    }
    case 8:
      if (value == 0) PostKeyPress(VK_PGDN);
      break;
    case 18:
      HistoryDayArrived(static_cast<std::uint32_t>(value), instrument);
      break;
    case 15:
      // The step is posted as a key press, so it goes through FormKeyDown and obeys the same page
      // and zoom rules as the keyboard.
      if (value == 1) PostMessage(Handle(), WM_KEYDOWN, VK_UP_KEY, 0);
      if (value == -1) PostMessage(Handle(), WM_KEYDOWN, VK_DOWN_KEY, 0);
      break;
    default:
      break;
  }
  return 0;
}

// Fills the charts from the agents' records. With no agent, or when GetData fails, the count is
// forced to 0, so the charts are loaded with an empty day instead of keeping the old one. Ticks
// are fetched only while the tick chart is shown.
void TRendForm::LoadTodayFromAgent() {
  const ChartViewAttr attr{m_Attr.instrument, m_Attr.Property};
  const void* records = nullptr;
  int count = 0;
  if (TrendAgent() < 0 || !CDataAgent::GetData(TrendAgent(), &records, &count)) count = 0;
  MultiTrend.LoadToday(static_cast<const MinuteRecord*>(records), count, attr);
  LoadOverlaysFromAgents();
  if (TickShown()) {
    const void* ticks = nullptr;
    int n = 0;
    if (TickAgent() < 0 || !CDataAgent::GetData(TickAgent(), &ticks, &n)) n = 0;
    Tick.LoadTicks(static_cast<const STKTICK*>(ticks), n, attr);
  }
}

// Sets the axis margins from the measured width of sample texts, then gives both charts the same
// rectangle and margins so the axes stay in place when the mode changes.
void TRendForm::LayoutMultiTrend() {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT price = CreateSchemeFont(6, 0, false);
  HFONT time = CreateSchemeFont(7, 0, false);
  SIZE digits{}, percent{}, label{};
  HGDIOBJ old = SelectObject(dc, price);
  GetTextExtentPoint32A(dc, "88888.88", 8, &digits);
  GetTextExtentPoint32A(dc, "-100.00%", 8, &percent);
  SelectObject(dc, time);
  GetTextExtentPoint32A(dc, "88:88", 5, &label);
  // The original font goes back first, because a font still selected into a device context must
  // not be deleted.
  SelectObject(dc, old);
  DeleteObject(price);
  DeleteObject(time);
  DeleteDC(dc);
  priceAxisWidth_ = digits.cx;
  percentAxisWidth_ = percent.cx;
  // When both axes would leave 10 pixels or less for the plot, the percent axis shrinks to 2. With
  // widths 50 and 55, a chart 115 wide loses it (105 >= 105), while one 116 wide keeps it.
  if (digits.cx + percent.cx >= RectWidth(ChartRect) - 10) percentAxisWidth_ = 2;
  const ChartViewAttr attr{m_Attr.instrument, m_Attr.Property};
  MultiTrend.SetRect(ChartRect);
  MultiTrend.Layout(attr, priceAxisWidth_, percentAxisWidth_, kInfoRowHeight, label.cx, kTimeAxisHeight);
  Tick.SetLayout(ChartRect, priceAxisWidth_, percentAxisWidth_, kInfoRowHeight, kTimeAxisHeight);
}

// Computes the chart area beside the side panel, rebuilds the bitmap when that area has changed,
// and renders from the data already loaded.
void TRendForm::FormResize() {
  TDrawView::FormResize();
  if (!attached_) return;
  if (m_Attr.flags & (kTrendDetailPage | kTrendPricePage)) {
    if (const TMVCmdBox* box = ChartCmdBox()) ShowWindow(box->m_hWnd, SW_HIDE);
  }
  RECT client{};
  GetClientRect(Handle(), &client);
  const bool panel = PanelShown();
  const int panelWidth = panel ? PanelWidth() : 0;
  const bool left = panel && (m_Attr.Property & kPropertyPanelLeft) != 0;
  // With a client width of 800 and a panel of 200, a panel on the right gives a chart from 0 to
  // 600, and one on the left gives 200 to 800.
  const RECT chart{left ? panelWidth : 0, 0, client.right + (left ? panelWidth : 0) - panelWidth, client.bottom};
  if (RectWidth(chart) != RectWidth(ChartRect) || RectHeight(chart) != RectHeight(ChartRect) ||
      chart.left != ChartRect.left || OffscreenBitmap == nullptr) {
    ChartRect = chart;
    // A chart 434 high leaves 400 for the plots. With a ratio of 0.75 the first pane runs from 18
    // to 318 and the second from 318 to 418. The last pane takes its bottom from the chart, so
    // rounding leaves no gap.
    const int plot = RectHeight(chart) - kInfoRowHeight - kTimeAxisHeight;
    int top = chart.top + kInfoRowHeight;
    for (int i = 0; i < 2; ++i) {
      const int bottom =
          i + 1 < paneCount_ ? top + static_cast<int>(PaneRatios[i] * plot) : chart.bottom - kTimeAxisHeight;
      PaneRects[i] = i < paneCount_ ? RECT{chart.left, top, chart.right, bottom} : RECT{};
      top = bottom;
    }
    if (OffscreenBitmap != nullptr) DeleteObject(OffscreenBitmap);
    HDC screen = GetDC(Handle());
    // The bitmap reaches to chart.right, not just the chart's width, so its coordinates equal the
    // window's even with a panel on the left. The minimum of 1 covers a window with no area. A
    // screen DC is used because a fresh memory DC would give a monochrome bitmap.
    OffscreenBitmap = CreateCompatibleBitmap(screen, std::max<int>(1, chart.right), std::max<int>(1, chart.bottom));
    ReleaseDC(Handle(), screen);
    LabelState[0] = LabelState[1] = 0;
    crossInPicture_ = false;
  }
  // A different width shows a different number of ticks, so a chart standing at the newest tick is
  // anchored there again.
  if (Tick.AtNewest) Tick.FirstVisible = -1;
  RebuildAndRender(false);
}

// Renders when the view is ready and then restores what depends on the picture. Pass true to read
// the agents' data first, or false when only the size or the page has changed.
void TRendForm::RebuildAndRender(bool reload) {
  // While the divider is dragged its XOR line stays; the release renders.
  if (!attached_ || OffscreenBitmap == nullptr || DividerMoved) return;
  if (reload) LoadTodayFromAgent();
  Render();
  ++renders_;
  // The cross-hair and the data window follow the new data.
  FollowCursor();
  // A notice about the overlays waits until the render is over.
  for (const auto& day : MultiTrend.Days)
    if (day->AxisTooLong()) {
      PostMessage(Handle(), kReportAxisMessage, 0, 0);
      break;
    }
}

// Lays out and paints one picture. The detail flag wins over the price flag, and both win over the
// tick chart; the minute trend is what remains.
void TRendForm::Render() {
  LayoutMultiTrend();
  FollowPriceAxis();
  if (TickShown()) Tick.Layout(ChartViewAttr{m_Attr.instrument, m_Attr.Property});
  // A chart at the window's left edge is painted straight into the window's
  // pixels (the picture's coordinates are the window's): no full-size copy.
  // The picture takes that copy only when something must later be taken off
  // the chart again (SyncPicture).
  HDC window = ChartRect.left == 0 && ChartRect.top == 0 ? GetDC(Handle()) : nullptr;
  // The offscreen bitmap is used instead when a panel holds the window's left edge or when no
  // bitmap can be laid over the window's pixels.
  HBITMAP direct = window != nullptr ? CreateBitmapOverDcPixels(window, ChartRect.right, ChartRect.bottom) : nullptr;
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, direct != nullptr ? direct : OffscreenBitmap);
  if (m_Attr.flags & kTrendDetailPage) {
    PaintDetailPage(memory);
  } else if (m_Attr.flags & kTrendPricePage) {
    PaintPricePage(memory);
  } else if (TickShown()) {
    PaintTickChart(memory);
  } else {
    PaintTrendChart(memory);
  }
  // Painted last so that it lies on top of whichever chart or page was drawn.
  PaintLoadProgress(memory);
  SelectObject(memory, old);
  DeleteDC(memory);
  // The bitmap lies over the window DC's pixels, so it is deleted before that DC is released.
  if (direct != nullptr) DeleteObject(direct);
  if (window != nullptr) ReleaseDC(Handle(), window);
  // A new picture holds no cross.
  LabelState[0] = LabelState[1] = 0;
  crossInPicture_ = false;
  pictureStale_ = direct != nullptr;
  if (pictureStale_) {
    CrossHairShown = 0;
    ChartDrawn = 1;
    update();
  } else {
    CopyToWindow();
  }
}

// Brings the offscreen bitmap up to date from the window. Call it before drawing on the bitmap or
// copying from it, or an older picture would come back to the screen.
void TRendForm::SyncPicture() {
  if (!pictureStale_ || OffscreenBitmap == nullptr) return;
  pictureStale_ = false;
  CopyChartArea(false);
}

// Copies the chart rectangle between bitmap and window, in the direction the flag gives. One set
// of coordinates serves both sides because the bitmap uses the window's. Returns false when the
// window yields no DC.
bool TRendForm::CopyChartArea(bool toWindow) {
  HDC window = GetDC(Handle());
  if (window == nullptr) return false;
  HDC memory = CreateCompatibleDC(window);
  HGDIOBJ old = SelectObject(memory, OffscreenBitmap);
  BitBlt(toWindow ? window : memory, ChartRect.left, ChartRect.top, RectWidth(ChartRect), RectHeight(ChartRect),
         toWindow ? memory : window, ChartRect.left, ChartRect.top, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(Handle(), window);
  return true;
}

void TRendForm::FollowPriceAxis() {
  // The side panel's price-volume bars stand at the heights of the chart's prices.
  const float ratio = paneCount_ == 1 ? 1.0f : static_cast<float>(PaneRatios[0]);
  const std::uint32_t high = MultiTrend.GetMaxPrice(), low = MultiTrend.GetMinPrice();
  // Runs on every render, so the side panel is touched only when the price range or the pane split
  // has changed.
  if (high == PriceAxisHigh && low == PriceAxisLow && ratio == PricePaneRatio) return;
  PriceAxisHigh = high;
  PriceAxisLow = low;
  SetPriceVolumePaneRatio(ratio);
}

void TRendForm::CopyToWindow() {
  if (OffscreenBitmap == nullptr || !CopyChartArea(true)) return;
  // The copy has just replaced all the chart's pixels in the window, so no cross can count as
  // drawn there.
  CrossHairShown = 0;
  ChartDrawn = 1;
  update();
}

// Until the first layout has made a bitmap, painting is left to the base class.
void TRendForm::PaintChart() {
  if (OffscreenBitmap == nullptr) {
    TDrawView::PaintChart();
    return;
  }
  // The window's pixels were the picture, but may have been painted over
  // since: the chart is painted again rather than copied back from them.
  if (pictureStale_) {
    if (attached_ && !DividerMoved) Render();
  } else {
    CopyToWindow();
  }
  FollowCursor();  // a repaint keeps the cross-hair and the data window
}

// Puts the cross-hair back at the last mouse position after a repaint. A negative LastMouseX
// counts as no position.
void TRendForm::FollowCursor() {
  if (!CrossHairOn || LastMouseX < 0) return;
  if (TickShown()) {
    TrackCrossHairTick(LastMouseX, LastMouseY, Tick.SetCursorAtX(LastMouseX), false);
  } else {
    MultiTrend.SetCursorAtX(LastMouseX);
    TrackCrossHairTrend(LastMouseX, LastMouseY);
  }
}

// Gathers bursts of data: fifty messages between two timer ticks lead to a single reload and
// render.
void TRendForm::Timer1Timer() {
  if (!RenderPending) return;
  RenderPending = false;
  RebuildAndRender(true);
}

// Paints load progress onto the existing picture without reloading data. At 100 the value is
// stored but nothing is drawn.
void TRendForm::SetLoadPercent(int percent) {
  if (percent == LoadPercent) return;
  LoadPercent = percent;
  if (percent == 100 || OffscreenBitmap == nullptr) return;
  // CopyToWindow below sends the whole chart area from the bitmap, so the bitmap must first hold
  // what the window shows.
  SyncPicture();
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(memory, OffscreenBitmap);
  PaintLoadProgress(memory);
  SelectObject(memory, old);
  DeleteDC(memory);
  CopyToWindow();
}

// Codes 28 and 29 open the detail page, 30 and 31 the price table; other codes and index
// instruments are ignored. Setting one page flag clears the other, so the two pages are not open
// together.
void TRendForm::ShowSubPage(int code) {
  if (IsIndex(m_Attr.instrument)) return;
  const bool detail = code == 28 || code == 29;
  if (!detail && code != 30 && code != 31) return;
  // Both pages can be opened from the minute trend, where the tick agent may not have been
  // subscribed yet.
  if (TickAgent() == -1) SubscribeAgent(kAgentTicks);
  m_Attr.flags = detail ? ((m_Attr.flags & ~kTrendPricePage) | kTrendDetailPage)
                        : ((m_Attr.flags & ~kTrendDetailPage) | kTrendPricePage);
  if (detail) DetailFirst = -1;
  if (!detail) PriceFirst = -1;
  SetCrossHair(false);
  RebuildAndRender(false);
}

// Reports one code per page: a page opened with 29 is given back as 28, and one opened with 31 as
// 30.
int TRendForm::SubPage() const {
  if (m_Attr.flags & kTrendDetailPage) return 28;
  if (m_Attr.flags & kTrendPricePage) return 30;
  return 0;
}

void TRendForm::UpdateFrameTools() {
  TMultiViewChild::UpdateFrameTools();  // the period buttons and items released
  QuoteHost().PressTrendTool(TickShown());
}

void TRendForm::ToggleTrendMode() { N16Click(); }

// Switches between minute trend and tick chart. Overlays are dropped either way, and the mode flag
// is flipped before TickShown() is asked, so the steps after it act on the new mode.
void TRendForm::N16Click() {
  if (IsIndex(m_Attr.instrument)) return;
  MultiTrend.KeepLastDay();
  OverlayActive = 0;
  ReleaseOverlays();
  m_Attr.flags ^= kTrendTickFlag;
  if (!TickShown() && MultiTrend.GetDayCount() > 0) {
    _TickData& day = *MultiTrend.GetDay(0);
    // Back in the minute trend, the one day that was kept must count as the current day again,
    // whatever date it showed before.
    day.TradingDate = LatestTradingDate(m_Attr.instrument);
    day.IsHistoryDay = 0;
  }
  if (TickShown() && TickAgent() == -1) SubscribeAgent(kAgentTicks);
  Tick.FirstVisible = -1;
  RebuildAndRender(true);
  if (m_bActive) UpdateFrameTools();  // 走势图 or 闪电图 follows the mode
}

// Finds the instrument again by its code, since its index in the market's table may have changed.
// This has to come before SubscribeViewData, which overwrites InstrumentCode from the index. A
// code that is not found leaves the index as it was.
void TRendForm::RebuildData() {
  if (TMarketData* market = charts::MarketOf(m_Attr.instrument)) {
    char code[8] = {};
    // Copying 7 of 8 zeroed bytes keeps the last one as terminator.
    std::memcpy(code, InstrumentCode, 7);
    const int found = market->FindCodeIndex(code);
    if (found >= 0) m_Attr.instrument.index = static_cast<std::uint16_t>(found);
  }
  Tick.FirstVisible = -1;
  SubscribeViewData(0);
  MultiTrend.KeepLastDay();
  if (MultiTrend.GetDayCount() > 0) MultiTrend.GetDay(0)->IsHistoryDay = 0;
  RebuildAndRender(true);
}

// Deletes the instrument's cached files and loads its data anew. Without an info client it returns
// before deleting, so the cached data stays.
void TRendForm::RefreshData() {
  // One refresh per instrument within two seconds, for every trend view of the process.
  static STKPTR lastInstrument(255, 255, 0xFFFF);
  static DWORD lastTick = 0;
  const DWORD now = GetTickCount();
  // The unsigned difference survives the wrap of GetTickCount: from 0xFFFFFF00 to 0x00000100 it
  // gives 512 ms, still within the two seconds.
  if (charts::SameInstrument(lastInstrument, m_Attr.instrument) && now - lastTick < 2000) return;
  lastInstrument = m_Attr.instrument;
  lastTick = now;
  if (InfoClient() == nullptr) return;
  TMarketData* market = charts::MarketOf(m_Attr.instrument);
  const STKNAME* name = charts::NameOf(m_Attr.instrument);
  if (market != nullptr && name != nullptr) {
    // The length is bounded by the field, because a code that fills it has no terminator.
    const std::string code(name->code, strnlen(name->code, sizeof name->code));
    // The market's cache paths refuse folder and code names that would leave the data folder.
    const std::pair<const char*, const char*> files[] = {
        {"tick", ".tik"}, {"trend", ".ot3"}, {"tick", ".tr3"}, {"tick", ".nnt"}};
    for (const auto& [sub, suffix] : files) {
      const std::string path = market->CachePath(sub, code, suffix);
      if (!path.empty()) platform::DeleteFilePath(path);
    }
  }
  Tick.FirstVisible = -1;
  SubscribeViewData(1);
  ReloadPastDays(false);
  RebuildAndRender(true);
}

void TRendForm::CollectLiveState(MVCDATA_12* data) {
  TDrawView::CollectLiveState(data);
  data->trendPanes = static_cast<std::uint32_t>(paneCount_);
}

void TRendForm::SetPaneRatio(double ratio) {
  if (!(ratio >= 0.1)) ratio = 0.1;  // also NaN
  if (ratio > 0.9) ratio = 0.9;
  PaneRatios[0] = ratio;
  PaneRatios[1] = 1.0 - ratio;
  MultiTrend.SetPaneRatio(static_cast<float>(ratio));
}

void TRendForm::StepInstrument(int step) {
  Tick.FirstVisible = -1;
  // Set before HandleCommand, which then leaves out its resubscribe message. It stays set until
  // the key is released, even if no further instrument is found.
  stepping_ = true;
  const STKPTR next = SteppedInstrument(step);
  if (next.IsNone()) return;
  HandleCommand(1, next, static_cast<int>(m_Attr.currentBlock), 0);
  setFocus();
}

// Posted, so the page acts only after the current key handler has returned. The pointer is cast to
// TMultiViewChild first, and the receiver must read it back as that type.
void TRendForm::SwitchToKLine() {
  PostMessage(m_pPage->Handle(), UM_PANE_SHOW_KLINE, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
}

void TRendForm::CursorTo(int x, int y) {
  LastMouseX = x;
  LastMouseY = y;
  if (TickShown()) {
    TrackCrossHairTick(x, y, Tick.SetCursorAtX(x), true);
  } else {
    MultiTrend.SetCursorAtX(x);
    TrackCrossHairTrend(x, y);
  }
}

// Keys act by mode: the detail page and price table block most of them, the tick chart uses Up and
// Down for zoom, and the minute trend uses them to add or remove past days.
void TRendForm::FormKeyDown(int key, int shift) {
  const bool page = (m_Attr.flags & (kTrendDetailPage | kTrendPricePage)) != 0;
  switch (key) {
    case VK_ENTER:
      if (page) return;
      if (m_Attr.Property & kPropertyEnterCrossHair) {
        if (CrossHairOn) {
          SetCrossHair(false);
        } else {
          SetCrossHair(true);
          // The cross-hair is placed by key here, so the next mouse move is swallowed; otherwise
          // it would pull the cross to the mouse.
          SkipNextMouseMove = 1;
          const int x = LastMouseX >= 0 ? LastMouseX : (ChartRect.left + ChartRect.right) / 2;
          const int y = LastMouseY >= 0 ? LastMouseY : (ChartRect.top + ChartRect.bottom) / 2;
          CursorTo(x, y);
        }
      } else {
        SwitchToKLine();
      }
      return;
    case VK_ESC:
      if (page) {
        m_Attr.flags &= TickShown() ? ~(1u | kTrendDetailPage | kTrendPricePage)
                                    : ~(1u | kTrendDetailPage | kTrendPricePage | kTrendTickFlag);
        if (TickShown()) {
          Tick.FirstVisible = -1;
        } else {
          // Back to the minute trend without the overlays.
          ReleaseOverlays();
          OverlayActive = 0;
        }
        RebuildAndRender(true);
        // FormResize hides the command box while a page is open, so leaving the page has to show
        // it again.
        if (const TMVCmdBox* box = ChartCmdBox()) ShowWindow(box->m_hWnd, SW_SHOW);
      } else if (CrossHairOn) {
        SetCrossHair(false);
      } else {
        PostMessage(m_pPage->Handle(), UM_PANE_BACK, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
      }
      return;
    case VK_UP_KEY:
    case VK_DOWN_KEY:
      if (DealListBrowsed() || page) return;
      if (TickShown()) {
        // Up takes the zoom through 0.25, 0.5, 1, 2, 3, 4 and 5 and stops there; Down goes back
        // the same way. Zooming in also returns to the newest ticks, while zooming out keeps the
        // first visible one.
        float& z = Tick.Zoom;
        if (key == VK_UP_KEY) {
          if (z >= 5.0f) return;
          z = z < 1.0f ? std::min(1.0f, z * 2) : z + 1.0f;
          Tick.FirstVisible = -1;
        } else if (z > 1.0f) {
          z -= 1.0f;
        } else {
          // Once every tick is visible, halving again would show nothing more, so this check ends
          // the zooming out.
          if (Tick.FirstVisible == 0 && Tick.EndVisible == Tick.GetTickCount()) return;
          z /= 2;
        }
        RebuildAndRender(true);
      } else if (key == VK_UP_KEY) {
        StepBackDay();
      } else {
        StepForwardDay();
      }
      return;
    case VK_PGUP:
    case VK_PGDN:
      if (m_Attr.flags & kTrendDetailPage) {
        DetailPageKey(key);
        return;
      }
      if (page || DealGridPaused) return;
      StepInstrument(key == VK_PGUP ? -1 : 1);
      return;
    case VK_HOME_KEY:
    case VK_END_KEY: {
      if (m_Attr.flags & kTrendDetailPage) {
        DetailPageKey(key);
        return;
      }
      if (page || DealGridPaused) return;
      if (TickShown()) {
        const int n = Tick.GetVisibleCount();
        if (n <= 0 || Tick.GetPriceCurve() == nullptr) return;
        // j counts within the visible window and the tick index is offset by the window's start.
        // With 50 visible ticks starting at 200, End gives j = 49 and tick 249.
        const int j = key == VK_HOME_KEY ? 0 : n - 1;
        const CurvePoint& p = Tick.GetPriceCurve()[j];
        SetCrossHair(true);
        Tick.CursorTick = Tick.GetWindowFirst() + j;
        LastMouseX = p.x;
        LastMouseY = p.y;
        SkipNextMouseMove = 1;
        TrackCrossHairTick(p.x, p.y, &Tick.GetTicks()[Tick.CursorTick], true);
        return;
      }
      const _TickData* day = MultiTrend.GetDay(MultiTrend.CursorDay);
      if (day == nullptr || day->RecordCount <= 0 || day->GetPriceCurve() == nullptr) return;
      const CurvePoint& p = day->GetPriceCurve()[key == VK_HOME_KEY ? 0 : day->RecordCount - 1];
      SetCrossHair(true);
      CursorTo(p.x, p.y);
      return;
    }
    case VK_LEFT_KEY:
    case VK_RIGHT_KEY:
      ArrowKey(key, shift);
      return;
    default:
      return;
  }
}

// Ends a run of Page Up or Page Down steps and posts the one resubscribe that HandleCommand held
// back.
void TRendForm::FormKeyUp(int key) {
  if (key != VK_PGUP && key != VK_PGDN) return;
  if (!stepping_) return;
  stepping_ = false;
  PostMessage(QuoteHost().MainWindow(), UM_RESUBSCRIBE, 0, 0);
}

// Offers the click to the price table, then to the overlay button, then to the chart. An empty
// button rectangle means no button is shown. Drags only start here; FormMouseUp applies and ends
// them.
void TRendForm::FormMouseDown(int x, int y) {
  Activate();
  if ((m_Attr.flags & kTrendPricePage) && PricePageMouseDown(x, y)) return;
  const RECT& b = OverlayButtonRect;
  if (b.right > b.left && x >= b.left && x < b.right && y >= b.top && y < b.bottom) {
    OverlayMenu();
    return;
  }
  if (TickShown()) {
    RECT axis{};
    Tick.GetAxisRect(&axis);
    // The separator is tested before the plot area, so a press close to the line moves the line
    // and does not scroll the ticks.
    if (std::abs(y - Tick.SeparatorY) < kDividerReach) {
      Tick.DraggingSeparator = 1;
    } else if (x > axis.left && x < axis.right && y > axis.top && y < axis.bottom) {
      Tick.DraggingTicks = 1;
      Tick.DragStartX = x;
    }
    return;
  }
  const int divider = MultiTrend.GetSeparatorY();
  if (std::abs(y - divider) < kDividerReach) {
    MultiTrend.SetSeparatorDrag(true);
    dragging_ = true;
  }
}

// Moves the cross-hair with the mouse and draws the divider line during a drag. On the two pages
// only the price table's scroll thumb can react.
void TRendForm::FormMouseMoveTrend(int x, int y, bool /*buttonDown*/) {
  if (SkipNextMouseMove) {
    SkipNextMouseMove = 0;
    return;
  }
  if (m_Attr.flags & kTrendPricePage) PricePageThumbTo(y);
  if (m_Attr.flags & (kTrendDetailPage | kTrendPricePage)) return;
  LastMouseX = x;
  LastMouseY = y;
  if (TickShown()) {
    TrackCrossHairTick(x, y, Tick.SetCursorAtX(x), false);
    return;
  }
  MultiTrend.SetCursorAtX(x);
  TrackCrossHairTrend(x, y);
  HoverOverlayButton();
  const bool nearDivider = !TickShown() && std::abs(y - MultiTrend.GetSeparatorY()) < kDividerReach;
  CursorIndex = nearDivider || MultiTrend.IsSeparatorDrag() ? 1 : 0;
  if (MultiTrend.IsSeparatorDrag()) {
    // Drawing an XOR line twice restores the pixels beneath it, so the old position is passed
    // along with the new one. DividerMoved then blocks renders, which would replace those pixels
    // and leave a stray line at the next move.
    XorDivider(DividerDragY, y, MultiTrend.LeftMargin, MultiTrend.RightMargin);
    DividerMoved = 1;
    DividerDragY = y;
  }
  LastMouseX = x;
  LastMouseY = y;
}

void TRendForm::HoverOverlayButton() {
  const RECT b = OverlayButtonRect;
  const bool hover =
      b.right > b.left && LastMouseX >= b.left && LastMouseX < b.right && LastMouseY >= b.top && LastMouseY < b.bottom;
  // Mouse moves come in quick succession, so the link is redrawn only when the mouse enters or
  // leaves it.
  if (hover == overlayHover_ || OffscreenBitmap == nullptr) return;
  overlayHover_ = hover;
  // The background under the link is taken from the bitmap, which must therefore match the window
  // first.
  SyncPicture();
  HDC window = GetDC(Handle());
  if (window == nullptr) return;
  // The link again over the picture, in the colour the mouse gives it.
  HDC memory = CreateCompatibleDC(window);
  HGDIOBJ old = SelectObject(memory, OffscreenBitmap);
  BitBlt(window, b.left, b.top, RectWidth(b), RectHeight(b), memory, b.left, b.top, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  PaintOverlayButton(window);
  ReleaseDC(Handle(), window);
  update();
}

// Applies a finished divider drag to the chart that is shown, then ends every drag whatever the
// mode.
void TRendForm::FormMouseUp(int /*x*/, int y) {
  if (MultiTrend.IsSeparatorDrag() && !TickShown() && !(m_Attr.flags & (kTrendDetailPage | kTrendPricePage))) {
    RECT plot{};
    MultiTrend.GetPlotRect(&plot);
    const double span = RectHeight(plot);
    // With the plot's top at 18 and a height of 400, a release at y = 318 gives 0.75. A plot with
    // no height falls back to 0.1.
    SetPaneRatio(span > 0 ? (y - plot.top) / span : 0.1);
    MultiTrend.SetSeparatorDrag(false);
    // Must be cleared before the render, because RebuildAndRender returns at once while it is set.
    DividerMoved = 0;
    RebuildAndRender(true);
    DividerDragY = 0;
  }
  const bool page = (m_Attr.flags & (kTrendDetailPage | kTrendPricePage)) != 0;
  if (Tick.DraggingSeparator && TickShown() && !page) {
    RECT plot{};
    Tick.GetPlotRect(&plot);
    const double span = RectHeight(plot);
    double ratio = span > 0 ? (y - plot.top) / span : 0.1;
    if (!(ratio >= 0.1)) ratio = 0.1;
    if (ratio > 0.9) ratio = 0.9;
    Tick.PaneRatio = static_cast<float>(ratio);
    Tick.DraggingSeparator = 0;
    DividerMoved = 0;
    RebuildAndRender(true);
    DividerDragY = 0;
  }
  MultiTrend.SetSeparatorDrag(false);
  priceThumbGrab_ = -1;
  Tick.DraggingSeparator = 0;
  Tick.DraggingTicks = 0;
  Tick.DragStartX = 0;
  dragging_ = false;
}

// Stops the timer, drops overlays and bitmaps, and clears attached_, after which keys and clicks
// no longer reach the view's handlers. Both WM_CLOSE and the destructor come here.
void TRendForm::FormClose() {
  KillTimer(Handle(), kRenderTimer);
  OverlayActive = 0;
  ReleaseOverlays();
  TDrawView::FormClose();
  if (OffscreenBitmap != nullptr) DeleteObject(OffscreenBitmap);
  OffscreenBitmap = nullptr;
  for (HBITMAP& label : LabelBitmaps) {
    if (label != nullptr) DeleteObject(label);
    label = nullptr;
  }
  LabelState[0] = LabelState[1] = 0;
  crossInPicture_ = false;
  attached_ = false;
}

// Cases that return have fully handled their message; those that break pass it on to the base
// class as well, so button and move events reach both.
LRESULT TRendForm::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case UM_AGENT_DATA: {
      const int w = static_cast<int>(wParam);
      // wParam carries either a progress value, which only updates the display, or a data notice.
      // A notice of 100 also sends the tick chart back to the newest ticks.
      if (IsLoadProgress(w)) {
        SetLoadPercent(w);
        return 0;
      }
      LoadPercent = 100;
      const int agent = static_cast<int>(lParam);
      if (IsDealListAgent(agent)) {
        FillDealGrid(w == 100);
        PriceVolumePaint();
      }
      if (w == 100) Tick.FirstVisible = -1;
      if (agent == TrendAgent()) {
        PaintQuoteBoard();
        PriceVolumePaint();
      }
      // The detail page is rendered at once, while the other pictures wait for the timer.
      if (m_Attr.flags & kTrendDetailPage) {
        RebuildAndRender(true);
      } else {
        RenderPending = true;
      }
      return 0;
    }
    case WM_TIMER:
      if (wParam == kRenderTimer) {
        Timer1Timer();
        return 0;
      }
      break;
    case kReportAxisMessage:
      MultiTrend.ReportOverlayAxis();
      return 0;
    case WM_KEYDOWN:
      // On the price-volume page the keys the view leaves alone scroll its table.
      if (attached_ && (m_Attr.flags & kTrendPricePage) && !(m_Attr.flags & kTrendDetailPage))
        PricePageKey(int(wParam));
      if (attached_) FormKeyDown(static_cast<int>(wParam), HeldModifiers(kKeyShift, kKeyCtrl));
      return 0;
    case WM_KEYUP:
      if (attached_) FormKeyUp(static_cast<int>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
      // Coordinates are signed 16-bit values, since the mouse can be left of or above the client
      // area while captured: 0xFFFB has to be read as -5, not 65531.
      if (attached_) FormMouseDown(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      break;
    case WM_LBUTTONUP:
      if (attached_) FormMouseUp(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      break;
    case WM_MOUSEMOVE:
      // A tracking request ends once WM_MOUSELEAVE has been sent, so that message clears the flag
      // and the next move asks again.
      if (!MouseTracked) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_HOVER, Handle(), HOVER_DEFAULT};
        MouseTracked = TrackMouseEvent(&track) ? 1 : 0;
      }
      if (attached_)
        FormMouseMoveTrend(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)),
                           (wParam & MK_LBUTTON) != 0);
      break;
    case WM_MOUSEWHEEL:
      if (attached_ && (m_Attr.flags & kTrendPricePage) && !(m_Attr.flags & kTrendDetailPage)) {
        PricePageWheel(static_cast<short>(HIWORD(wParam)));
        return 0;
      }
      break;
    case WM_SETCURSOR:
      // wParam names the window under the mouse, so child windows keep their own cursor. The clamp
      // keeps CursorIndex inside the table, where 1 is the up-down arrow shown near the divider.
      if (reinterpret_cast<HWND>(wParam) == Handle()) {
        static const char* const shapes[] = {IDC_ARROW, IDC_SIZENS, IDC_SIZEWE, IDC_HAND};
        SetCursor(LoadCursorA(nullptr, shapes[std::clamp(CursorIndex, 0, 3)]));
        return 1;
      }
      break;
    case WM_LBUTTONDBLCLK:
      if (!(m_Attr.flags & (kTrendDetailPage | kTrendPricePage))) SetCrossHair(!CrossHairOn);
      break;
    case WM_MOUSELEAVE:
      MouseTracked = 0;
      // The cross-hair stays on; the cross, its labels and the data window's values go.
      if (CrossHairOn) {
        EraseCrossHair();
        FillDataWindow(0, nullptr, nullptr, false);
        RepaintWatch();
      }
      break;
    case WM_CLOSE:
      FormClose();
      return 0;
    default:
      break;
  }
  return TDrawView::WndProc(msg, wParam, lParam);
}
