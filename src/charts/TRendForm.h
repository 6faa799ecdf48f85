// TRendForm: the intraday trend view (kind 4097). Today's minute chart of
// one instrument, live, with its average line, volume and open interest, or
// its tick chart; the trade marks of the trading desk over the price pane.
// Data come from the data agents (kinds 3, 2 and 1); arrivals only mark the
// chart, and a 250 ms timer renders it, so a burst of quotes is drawn at most
// four times a second. The chart is rendered into an off-screen image that
// painting only copies. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "charts/ChartViewHost.h"
#include "charts/DistributePrice.h"
#include "charts/MultiTrend.h"
#include "charts/TDrawView.h"
#include "charts/TickChart.h"

// Flags word of the trend view's record.
inline constexpr std::uint32_t kTrendDetailPage = 0x02;
inline constexpr std::uint32_t kTrendPricePage = 0x04;
inline constexpr std::uint32_t kTrendTickOnAttach = 0x10;

// Display options the trend view reads (the others are in ChartTypes.h).
inline constexpr std::uint32_t kPropertyEnterCrossHair = 0x0200;
inline constexpr std::uint32_t kPropertyVolumeRedGreen = 0x1000;
inline constexpr std::uint32_t kPropertyNoTradeMarks = 0x4000;

// A trade mark's price (thousandths of the currency unit) in the
// instrument's raw units, the units of the chart's scale.
std::int64_t MarkToRaw(std::int32_t thousandths, std::uint32_t divisor);

struct TradeDetailMetrics;
struct TrendOptions;

// The broad index "000300" of market 0 (none when the market lacks it): the
// index of the all-day class's futures, for their basis and overlay menu.
STKPTR BroadIndexInstrument();

// The caption of a quote-board item in the options dialog (UTF-8).
const char* BoardItemCaption(int code, int marketType);

inline constexpr UINT kRenderTimer = 1;
inline constexpr UINT kRenderInterval = 250;

class TRendForm : public TDrawView {
 public:
  explicit TRendForm(const ViewBuildArgs& args);
  ~TRendForm() override;

  // ---- the view interface
  void Attach() override;
  int HandleCommand(int code, STKPTR instrument, int value, std::intptr_t extra) override;
  using TDrawView::HandleCommand;
  void AddWatchedStocks(EArray<STKMS>* list) override;
  void ApplyDisplaySettings() override;
  // 商品叠加 with the hot key of its main-window command, then the base's captions.
  void ApplyHotkeyCaptions() override;
  void ShowSubPage(int code) override;
  int SubPage() const override;
  void UpdateFrameTools() override;
  void ToggleTrendMode() override;
  // The page's step messages: Shift+Left/Right in the tick chart, Up/Down in the minute trend.
  void StepKey(int vk) override { FormKeyDown(vk, TickShown() ? kKeyShift : 0); }
  void RebuildData() override;
  void RefreshData() override;
  void PaintChart() override;
  void FormResize() override;
  void LayoutChanged() override { FormResize(); }
  void CollectLiveState(MVCDATA_12* data) override;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The main window's calls and commands on this view.
  void Call(ViewCall call, std::int64_t arg) override;
  void RunHandler(ViewHandler handler) override;

  // ---- handlers
  void SubscribeViewData(int mode);
  void RebuildAndRender(bool reload);
  void Timer1Timer();
  void SetLoadPercent(int percent);
  static constexpr int kKeyShift = 1, kKeyCtrl = 2;
  void FormKeyDown(int key, int shift = 0);
  void FormKeyUp(int key);
  void FormMouseDown(int x, int y);
  void FormMouseMoveTrend(int x, int y, bool buttonDown);
  void FormMouseUp(int x, int y);
  void N16Click();
  void FormClose();

  // ---- past days, panes and tick zoom (TRendHistory.cpp)
  // Tags 0-9: the last tag + 1 days; 10: a date from the date picker.
  void HistoryRecall(int tag);
  void ShowHistoryDate(std::uint32_t date) override;
  // Up in the minute trend: one chosen past day steps back a trading day,
  // several days lose the oldest.
  void StepBackDay();
  // Down in the minute trend: one chosen past day steps forward (back to
  // today at the latest trading date), otherwise one more past day before the
  // oldest, up to ten days.
  void StepForwardDay();
  void AddPastDay();
  // A downloaded past day is in the cache (command 18).
  // A past day of `instrument` (the view's or an overlay's) came from the service.
  void HistoryDayArrived(std::uint32_t date, const STKPTR& instrument);
  // After an instrument change or a refresh: the past days read again.
  void ReloadPastDays(bool instrumentChanged);
  void SetTickZoom(unsigned level);
  void N7Click(int panes);
  void PopupMenu1Popup() override;
  void RunMenuCommand(UINT_PTR id) override;

  // ---- overlaid instruments (TRendOverlays.cpp)
  struct TrendOverlay {
    STKPTR instrument;
    char code[9] = {};
    int agent = -1;  // its minute-trend agent
  };
  // Refused without a word: the own instrument, one overlaid already, an eighth.
  void AddTrendOverlay(const STKPTR& instrument, bool notify);
  void RemoveOverlay(const STKPTR& instrument);
  bool OverlaysShown() const;
  bool IsOverlaid(const STKPTR& instrument) const;
  void N13Click();
  void N15Click();
  // The 商品叠加 button's menu, and what its entries are.
  void OverlayMenu();
  std::vector<STKPTR> OverlayMenuInstruments() const;
  void RunOverlayMenuCommand(UINT_PTR chosen, const std::vector<STKPTR>& entries);
  std::vector<TrendOverlay> Overlays;
  std::uint8_t OverlayActive = 0;

  // ---- cross-hair, data window and moving axis labels (TRendCursor.cpp)
  // One value of the data window (GBK text) and its colour key.
  struct WatchValue {
    std::string text;
    int colour = 31;
  };
  enum WatchRow {
    kWatchDate,
    kWatchTime,
    kWatchPrice,
    kWatchChange,
    kWatchPercent,
    kWatchVolume,
    kWatchAverage,
    kWatchLast,
    kWatchRows
  };
  struct WatchContent {
    bool changeRows = true;
    bool amountCaption = false;  // "金额" on stock markets, else "持仓"
    WatchValue values[kWatchRows];
  };
  // The data window for a minute point or a deal; neither: "------" everywhere.
  void FillDataWindow(int x, const CurvePoint* minute, const STKTICK* tick, bool hideChange);
  RECT WatchRect() const;
  void TrackCrossHairTrend(int x, int y);
  void TrackCrossHairTick(int x, int y, const STKTICK* tick, bool keyboard);
  // Puts the picture back under the cross-hair, its labels and the data window.
  void EraseCrossHair();
  void SetCrossHair(bool on);
  // The cross at (x, y) XOR-drawn into the picture (the old one XORed away)
  // and the two axis labels copied from their label pictures; the window gets
  // only the strips around the lines and the labels' old and new places.
  void MoveCrossHair(int x, int y, const std::string& price, const std::string& time, int rightEdge, int labelRow);
  // The same for the labels alone (cross-hair off).
  void MoveAxisLabels(int x, int y, const std::string& price, const std::string& time, int rightEdge, int labelRow);
  void TickPageBack();
  void TickPageForward();
  void TickHalfPageBack();
  void TickHalfPageForward();
  WatchContent Watch;
  bool WatchShown = false;
  std::string AxisValueText, AxisTimeText;  // the two moving labels as last drawn
  // The price and time labels' pictures (80 x 30, made on first use).
  HBITMAP LabelBitmaps[2] = {nullptr, nullptr};
  // y and x where the cross or the labels were last drawn; (0, 0): nothing
  // drawn since the picture was rendered.
  int LabelState[2] = {0, 0};
  RECT LabelPlaces[2] = {};  // where they were copied on the window (empty: not drawn)

  // ---- display options (TRendOptions.cpp)
  void NPropertyClick();
  TrendOptions CurrentOptions();
  void ApplyOptions(const TrendOptions& options);

  // ---- the trade-detail and price-volume pages (TRendPages.cpp)
  void PaintDetailPage(HDC dc);
  void PaintPricePage(HDC dc);
  // PageUp, PageDown, Home and End on the trade-detail page.
  void DetailPageKey(int key);
  // The page's title: instrument and keys, or the loading percentage (GBK).
  std::string PageTitle(bool detail) const;
  RECT DetailPanelRect() const;
  int DetailFirst = -1;  // the first deal shown; -1 follows the newest
  // The price-volume page's upper table scrolls through its prices: the first
  // price row shown, -1 as the page opens (the last rows on futures and spot
  // markets, which then stay in view as prices are added; else the first).
  int PriceFirst = -1;
  struct PriceTableView {
    int first = 0, visible = 1, rows = 0;
    RECT bar{}, thumb{};  // the scroll bar and its thumb (empty when all rows fit)
  };
  PriceTableView PriceTable;  // as last painted
  // Up, Down, PageUp, PageDown, Home and End on the price-volume page.
  void PricePageKey(int key);
  void PricePageWheel(int delta);
  // A left button on the table's scroll bar: arrows step a row, the track
  // pages, the thumb is dragged. False when the point is not on the bar.
  bool PricePageMouseDown(int x, int y);

  // ---- painting (TRendPaint.cpp)
  void PaintTrendChart(HDC dc);
  void PaintInfoLine(int x, HDC dc);
  // "叠加" and each overlay's name with its spread, from x to the 商品叠加 button.
  void PaintOverlayLegend(HDC dc, int x, int y);
  // The 商品叠加 link at the title row's right end; sets OverlayButtonRect.
  void PaintOverlayButton(HDC dc);
  void PaintLoadProgress(HDC dc);

  // ---- state (the painters, the page and tests)
  std::uint32_t Flags() const { return m_Attr.flags; }
  int PaneCount() const { return paneCount_; }
  double PaneRatio(int i) const { return PaneRatios[i]; }
  const RECT& Chart() const { return ChartRect; }
  int Renders() const { return renders_; }
  bool TickShown() const { return (m_Attr.flags & kTrendTickFlag) != 0; }

  char InstrumentCode[32] = {};
  int CursorIndex = 0;
  RECT ChartRect{};
  RECT PaneRects[2]{};
  double PaneRatios[2] = {0.7, 0.3};
  std::uint8_t DividerMoved = 0;
  std::uint8_t CrossHairOn = 0;
  int LastMouseX = -1, LastMouseY = -1;
  int InfoLineX = 0, InfoLineY = 0;
  int LoadPercent = 100;
  bool RenderPending = false;
  RECT OverlayButtonRect{};
  int InfoLineSpace = 0;
  int DividerDragY = 0;
  HBITMAP OffscreenBitmap = nullptr;
  std::uint8_t SkipNextMouseMove = 0;
  // Mouse-leave tracking is armed (the first move after the mouse entered arms it).
  std::uint8_t MouseTracked = 0;
  CMultiTrend MultiTrend;
  _Tick Tick;
  CDistributePrice DistributePrice;

 private:
  void LayoutMultiTrend();
  void FollowPriceAxis();
  void LoadTodayFromAgent();
  void AddHistoryMenuItems();
  void LoadOverlaysFromAgents();
  void ReleaseOverlays();
  void MakeToday(_TickData& day);
  // Reads a past day and its overlays from the cache (requester 0: no download).
  void LoadPastDay(_TickData& day, std::uint32_t requester);
  std::uint32_t RequesterId() const;
  void PaintTickChart(HDC dc);
  void CopyToWindow();
  // Lays out and paints the chart, and shows it.
  void Render();
  // The picture made equal to the chart in the window after a render that
  // painted the window in place: before anything is drawn over the chart
  // that the picture must take off again.
  void SyncPicture();
  // The chart's area copied from the picture to the window, or back; false without a window DC.
  bool CopyChartArea(bool toWindow);
  bool pictureStale_ = false;  // the last render went to the window, not the picture
  void StepInstrument(int step);
  void SetPaneRatio(double ratio);
  // The cross-hair follows x (and y) over the minute or tick chart.
  void CursorTo(int x, int y);
  void ArrowKey(int key, int shift);
  void FollowCursor();
  void TrendCursorKey(int key);
  void TickCursorKey(int key);
  void ScrollTicks(int delta);
  void DrawAxisLabels(bool cross, int x, int y, const std::string& price, const std::string& time, int rightEdge,
                      int labelRow);
  // With the mouse over the plot, the cross (when on) and the labels at (x, y).
  void ShowAxisLabels(bool inside, int x, int y, int labelRow);
  // The cross's area: the tick chart's or the minute chart's plot.
  RECT CrossHairArea() const;
  // Turning the cross-hair on: labels drawn without it leave the window first.
  void StartCrossHair();
  void PaintWatch(HDC window);
  // The data window again over what lies under it (the cursor off the plot).
  void RepaintWatch();
  // The time label's text of a packed time, in the reference zone.
  std::string AxisTime(std::uint32_t t) const;
  // The divider being dragged, as an XOR line moved from oldY to newY (0: none).
  void XorDivider(int oldY, int newY, int leftMargin, int rightMargin);
  TradeDetailMetrics DetailMetrics(HDC dc) const;
  int DetailDeals(const STKTICK** deals) const;
  void PaintTitleRow(HDC dc, bool detail);
  // The 商品叠加 link takes its hover colour under the mouse, and loses it.
  void HoverOverlayButton();
  bool overlayHover_ = false;
  void ScrollPriceTable(int first);
  void PaintPriceScrollBar(HDC dc, const RECT& upper);
  void PricePageThumbTo(int y);
  int priceThumbGrab_ = -1;      // where the scroll bar's thumb was taken, -1 none
  bool crossInPicture_ = false;  // the XOR cross is in the picture at LabelState
  void SwitchToKLine();

  int paneCount_ = 2;
  int historyMenu_ = -1;
  int overlaySeparator_ = -1;
  int renders_ = 0;
  bool stepping_ = false;  // PageUp/PageDown held: one resubscription on release
  bool dragging_ = false;
  bool attached_ = false;
  int priceAxisWidth_ = 0, percentAxisWidth_ = 0;
};
