// TTechForm: the K-line chart view (kind 4098). One instrument's bars in the
// view's period with the indicator panes of its pane record, the value axis
// beside the plot and the time axis below it, following the bar agent live.
// The numbers are KLineModel's; this window lays the panes out, renders them
// into an off-screen picture that painting only copies, and answers the page.
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "charts/ChartTypes.h"
#include "charts/TDrawView.h"
#include "core/EDibBitmap.h"
#include "formulaui/IndexPane.h"
#include "kline/DrawToolTarget.h"
#include "kline/HistoryGrid.h"
#include "kline/KLineHost.h"
#include "kline/KLineMarks.h"
#include "kline/KLineModel.h"
#include "kline/LineRecords.h"
#include "kline/TTechMouse.h"
#include "kline/TTechText.h"

class TTechForm : public TDrawView, public IKLineHost, public DrawToolTarget {
 public:
  explicit TTechForm(const ViewBuildArgs& args);
  ~TTechForm() override;

  // ---- the view interface
  void Attach() override;
  int HandleCommand(int code, STKPTR instrument, int value, std::intptr_t extra) override;
  using TDrawView::HandleCommand;
  void AddWatchedStocks(EArray<STKMS>* list) override;
  void ApplyDisplaySettings() override;
  void PaintChart() override;
  void FormResize() override;
  void LayoutChanged() override { FormResize(); }
  void CollectLiveState(MVCDATA_12* data) override;
  int Period() const override { return model_->View().period; }
  // Shows the view's instrument in another period (codes 1-14; the N of
  // periods 3 and 12 is the view's): subscribes, loads and renders again.
  void SetPeriod(int period) override;
  // The sub-panes and their indicators (see KLineModel::SetSubPanes).
  void SetSubPanes(int count, const char* const* names);
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- IKLineHost
  void RenderAndRefresh() override;
  // A live update of the bars: renders again only the parts of the picture
  // the update changed (the last bars' columns, the pane titles, the status
  // line, the last-price line's rows) when those can be told exactly, else
  // the whole chart; either way the picture is what a whole render makes.
  void RefreshLiveBars() override;
  void PostResubscribe() override;
  // The side panel's deal and trend agents: subscribed anew (mode 0) or
  // reloaded (mode 1) with the chart's own data.
  void RefreshSidePanelAgents(int mode) override;

  // Renders the whole chart into the off-screen picture (no copy).
  void RenderChart();
  // Renders into the picture what the bars' live update changed (no copy):
  // false when it rendered the whole chart instead; boxes gets the parts.
  bool RenderChanges(std::vector<RECT>* boxes = nullptr);
  // The live updates rendered in parts (tests and benchmarks).
  int PartialRenders() const { return partialRenders_; }
  void SetLoadPercent(int percent);
  void FormClose();

  // ---- cursor mode: cross-hair, cursor labels, data window
  void SetCursorMode(bool on);
  bool CursorMode() const { return crossHair_; }
  // The pointer moved to (x, y) (client coordinates): the pane titles show
  // the bar under it and, in cursor mode, the cross-hair, the two cursor
  // labels and the data window follow. Nothing is rendered again.
  void MoveCursor(int x, int y);
  // The pointer left the window: the cursor pieces go.
  void LeaveCursor();
  // The cross-hair's point, (-1, -1) for none.
  POINT CrossPoint() const { return crossPoint_; }
  const RECT* CursorLabelRects() const { return cursorLabelRects_; }
  // What the data window shows now (empty texts while it is hidden).
  const DataWindowContent& DataWindow() const { return dataWindow_; }
  void UpdateDataWindow();
  // Where the data window floats (60 x its height, over the value axis).
  RECT DataWindowRect() const;

  // ---- keyboard (shift: 1 Shift, 4 Ctrl)
  void FormKeyDown(int key, int shift);
  void FormKeyUp(int key);
  // The point of the cursor on bar position c: its slot centre and its close.
  POINT CursorPoint(std::int32_t c) const;

  // ---- marked interval (times of the statistics dialog, kept as values)
  void SetMarkedInterval(std::uint32_t start, std::uint32_t end);
  bool HasMarkedInterval() const { return rangeStart_ != 0 && rangeEnd_ != 0; }

  // ---- information mine and tips
  void LoadInfoMineIndex(bool request);
  // The hover tip at (x, y): ex-rights events in the strip at the bottom of
  // the main pane, information-mine titles in the strip under its title line.
  std::string TipTextAt(int x, int y) const;
  // WM_MOUSEHOVER: shows or hides the main window's tooltip.
  void OnHover(int x, int y);
  // Where the tip shown now was shown, (-1, -1) for none.
  POINT TipPoint() const { return tipPoint_; }

  // The x of slot k's centre and the position under an x (-1 outside).
  int SlotCentre(std::int32_t k) const;
  std::int32_t PositionAt(int x) const;
  int PlotLeft() const;
  // The visible slots over the model's time axis and bars, as the panes paint
  // and hit-test them.
  PaneWindow ShownWindow() const;
  int PlotRight() const;
  bool InPlotArea(POINT p) const;
  double Pitch() const;

  // ---- state (tests and the page)
  KLineModel& Model() { return *model_; }
  const EDibBitmap& Picture() const { return picture_; }
  int Renders() const { return renders_; }
  // The bars' download in percent; 100 when complete.
  int LoadProgress() const { return loadPercent_; }
  // The plot part of pane i (the pane less the value axis).
  RECT PlotRect(int pane) const;
  RECT AxisRect(int pane) const;
  // The value range of every pane at the last render (low, high).
  double PaneRanges[kMaxPanes][2] = {};
  // The value-axis modes of the main pane (the context menu's items).
  bool ReversedAxis = false;
  bool PercentAxis = false;

  // ---- indicator and period commands, properties (TTechCommands.cpp)
  // Puts the named indicator into the chart (main pane, over it, or the
  // active sub pane by the definition's kind); compute: calculate and render.
  void SelectIndicator(const char* name, bool compute);
  void UpdateFrameTools() override;
  // 数据刷新: the cached files of the instrument go and the bars come afresh.
  void RefreshData() override;
  void RebuildData() override;
  void ReloadAll();
  void SetZoomLevel(int level);
  void Call(ViewCall call, std::int64_t arg) override;
  void RunHandler(ViewHandler handler) override;
  ExRights Adjustment() const override;
  void SetAdjustment(ExRights adjustment) override;
  void ShowSubPage(int code) override;
  // 28 while the history table shows (the wheel is then the table's).
  int SubPage() const override { return HistoryTableShown() ? 28 : 0; }
  void PrevSubIndicator();
  void NextSubIndicator();
  void N3Click();  // 指标参数
  void R3Click();  // 参考线
  void F1Click();  // 修改公式
  void NPropertyClick();
  // The main pane indicator's reference lines from and to RefLine.dat.
  void LoadRefLines();
  bool SaveRefLines();
  // The Delete key's cascade after the drawn objects: overlays, spread,
  // indicators over the main pane, sub-pane indicators and sub panes.
  void DeleteSelectedIndicator();
  // 区间统计 over the bars from start to end (packed market times).
  void ShowZoneStatistics(std::uint32_t start, std::uint32_t end);

  // ---- the history table (TTechHistory.cpp): the bars as a grid in the chart's place
  bool HistoryTableShown() const;
  HistoryGrid* DrawGrid1() const { return drawGrid1_.get(); }
  // What a cell of the table shows (row 0 the header, row r the bar r - 1).
  HistoryCell HistoryCellOf(int column, int row) const;
  void DrawGrid1DrawCell(HDC dc, int column, int row, const RECT& rect, bool selected);
  void DrawGrid1MouseDown(int button, int x, int y);

  // ---- the context menus (TTechMenus.cpp)
  void PopupMenu1Popup() override;
  // The period items alone at a screen point (the pane strip's period button).
  void ShowPeriodMenu(int x, int y);
  void PopupMenuAt(int x, int y) override;
  void RunMenuCommand(UINT_PTR id) override;
  void ApplyHotkeyCaptions() override;
  void N7Click(int panes);
  void EraseIdxClick();
  void N25Click(int tag);
  void N29Click();
  void N20Click();
  void R1Click(int tag);
  void V1Click(int tag);
  void N37Click();
  void N39Click();
  void N30Click();
  void NZoneStatClick();
  void NLineClick();
  // An indicator item of the 技术分析 groups: the name is its caption's first 16 characters.
  void RefreshIndex(const std::string& captionGbk);
  void SetLineToolsChecked(bool on) override { lineToolsChecked_ = on; }

  // ---- the mouse and drawn objects (TTechMouse.cpp)
  void FormMouseDown(int button, int x, int y);  // button 1 left, 2 right
  void FormMouseMove(int x, int y, bool fromMouse = true);
  void FormMouseUp(int button, int x, int y);
  void OnDoubleClick(WPARAM keys, POINT p);
  void FormContextPopup(int x, int y);
  // The menu under the 商品叠加 button (TTechOverlayMenu.cpp).
  void QuickOverlayMenu();
  RECT OverlayLinkRect() const { return overlayLinkRect_; }
  void DelLineClick();
  void A1Click();
  void N35Click();
  // The palette's chosen tool (a kind, 18 delete, -1 none) and its answers.
  void SetDrawTool(int kind) override;
  int DrawTool() const { return mouse_.drawTool; }
  // The palette's delete-all (it asked already) and the projection table switch.
  void DeleteAllLines() override;
  void SetTimeProjection(bool on) override;
  KLineDrawHooks& DrawHooks() { return drawHooks_; }
  void ReloadLines() override;
  bool SaveLines();
  // Writes the objects earlier saves left behind; true when none is left.
  bool SaveUnsavedLines();
  // Before another indicator takes the pane: its lines are saved under the
  // indicator they were drawn on and leave the list (true when saved).
  bool SetAsidePaneLines(int pane);
  // After a pane took another indicator: the list is the file's again (with
  // what failed saves hold back), each object in the first pane that shows
  // its indicator.
  void LoadFiledLines();
  // Adds the filed objects of panes fromPane .. toPane - 1, which the list
  // holds none of (panes that have just been given their indicators).
  void AddFiledLines(int fromPane, int toPane);
  // Every drawn object over the rendered chart.
  void DrawLines(HDC dc);
  // The active sub pane's frame and the drawn objects, last in a render.
  void PaintInteractive(HDC dc);
  // The Delete key on a grabbed object; false when none is grabbed.
  bool DeleteGrabbedLine();
  const std::vector<std::unique_ptr<TLine>>& Lines() const { return lines_; }
  const KLineMouseState& Mouse() const { return mouse_; }
  LineChart LineChartKey() const;

 private:
  // What the picture shows of the data, taken after each render: the layout
  // it depends on, the panes' ranges, the last-price row, the extremes'
  // labels and, per visible slot, the bar and every painted value there.
  struct PaintedState {
    std::vector<std::int64_t> layout;
    std::vector<double> ranges;
    int lastPriceRow = -1;
    std::vector<std::pair<std::int32_t, std::uint32_t>> labels;
    std::vector<std::uint8_t> slotData;  // the slots' records one after another
    std::vector<std::uint32_t> slotEnds;
    int widestLine = 1;  // the thickest line output's width
    bool partial = false;  // false: nothing of the picture may be rendered in parts
  };
  // The parts to render again: a box and the first slot painted inside it
  // (-1 all); titlesOnly: the box is a pane's title strip.
  struct RenderPart {
    RECT box;
    std::int32_t paintFrom;
    bool titlesOnly = false;
  };
  PaintedState TakePainted() const;
  // The parts that make the picture of `now` from the one of painted_;
  // false when only a whole render does.
  bool PartsToRender(const PaintedState& now, std::vector<RenderPart>* parts) const;
  // The rendering itself: the whole chart, or (box) only what falls in the
  // box, with the outputs painted from slot paintFrom.
  void RenderPass(const RECT* box, std::int32_t paintFrom, bool titlesOnly = false);
  // Where pane i's titles go: the strip a render fills before it writes them.
  RECT TitleStrip(int pane) const;
  // Whether r is in the rendered part (everything in a whole render).
  bool InPass(const RECT& r) const;

  // PopupMenu1's K-line items, added once.
  void BuildKLineMenu();
  void ShowHistoryTable();
  void HideHistoryTable();
  // Rendering while the table shows: its rows follow the bars (a grown table selects its last row).
  void UpdateHistoryTable();
  void PlaceHistoryTable();
  // The pane's and the chart's command boxes (hidden over the table).
  void ShowCmdBoxes(bool shown);
  HistoryTableInput HistoryInput() const;
  // Copies the rendered picture to the window and draws the transient pieces on top.
  void RefreshChart();
  void PaintProgress(HDC dc);
  void ReleasePicture();
  void PaintMarks(HDC dc, std::uint32_t first, std::uint32_t visible);
  void PaintMarkedInterval(HDC dc, std::uint32_t first);
  // The pane titles with the values at the cursor bar; `whole`: the strips'
  // whole background (a render), else only where titles were.
  void PaintPaneTitles(HDC dc, bool whole = true);
  void FillTitleStrip(HDC dc, const RECT& strip, int pane, bool whole);
  // The projection table when it is switched on; the box drawn (empty if not).
  RECT PaintProjectionTable(HDC dc);
  void PaintStatusLine(HDC dc);
  void PaintOverlayLink(HDC dc);
  void PaintOverlayTitles(HDC dc, std::int32_t shown, bool whole);
  void PaintMainPane(const PaneWindow& window, double width, double gap);
  // The transient pieces over the window: active-pane frame, data window,
  // cursor labels and cross-hair.
  void ComposeTransient(HDC window);
  void EraseCursorPieces(HDC window);
  void DrawCursorPieces(HDC window);
  void PaintDataWindow(HDC window);
  void RestoreFromPicture(HDC window, const RECT& r);
  bool Reversed(int pane) const;
  int StatusLineHour(const STKREAL& q) const;
  void ShowTip(int x, int y, const std::string& text);
  void HideTip();

  // mouse helpers (TTechMouse.cpp)
  int LeftMargin() const;
  RECT LinePlot(int pane) const;
  RECT ActiveFrame(int pane) const;
  int PaneAt(int x, int y) const;
  // The file's records as the saves still owed would leave them.
  std::vector<LKEEPER> FiledRecords() const;
  int BarAt(int x) const;
  bool OnTimeAxis(int x, int y) const;
  // The pane-split or the time-axis drag is on: the cursor keys wait.
  bool Dragging() const { return mouse_.dragKind != 0 || mouse_.dragging; }
  int SplitAt(int pane, int x, int y) const;
  void CopyLineGeometry(TLine& line);
  void DeleteLine(int index);
  void ReleaseDrawTool();
  void SetCursorIndex(int index);
  bool PressOnLines(int x, int y);
  void PlaceLine(int pane, int kind, int x, int y);
  void BeginSplitDrag(int split, int x, int y);
  void DrawSplitLine();
  void DrawMarkRect();
  void SelectAndMark(int pane, int x, int y);
  void MoveActiveLine(int x, int y);
  void PanBy(int x);
  void ZoomToRange(int leftX, double span);
  void ToggleCursorMode(bool on);
  void FollowSnapSetting();
  // The times of the bars within 3 px of position c (the marks' reach).
  bool MarkRangeAt(std::int32_t c, std::uint32_t* from, std::uint32_t* to) const;
  bool InInfoMineStrip(int y) const;

  std::unique_ptr<KLineModel> model_;
  std::unique_ptr<HistoryGrid> drawGrid1_;
  HFONT gridFont_ = nullptr;
  std::vector<std::unique_ptr<TLine>> lines_;
  // The chart the list was loaded for (instrument and period).
  LineChart linesOwner_;
  // Objects no save has taken yet, with the chart they belong to: written
  // (before the list) by every later save and at the close.
  struct UnsavedLines {
    LineChart chart;
    std::vector<std::unique_ptr<TLine>> lines;
  };
  std::vector<UnsavedLines> unsavedLines_;
  bool closed_ = false;
  KLineMouseState mouse_;
  KLineDrawHooks drawHooks_;
  bool timeProjection_ = false;
  // 32-bit rows top-down: the picture's DC keeps one painter for all its texts.
  EDibBitmap picture_{EDibBitmap::Layout::kTopDown32};
  HDC pictureDc_ = nullptr;
  HBITMAP pictureBitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  int renders_ = 0;
  int partialRenders_ = 0;
  PaintedState painted_;
  const RECT* passBox_ = nullptr;  // the part being rendered, null for the whole chart
  int loadPercent_ = 100;
  bool attached_ = false;
  bool crossHair_ = false;
  bool stepping_ = false;
  bool crossHairDrawn_ = false;
  POINT crossPoint_{-1, -1};
  POINT lastMouse_{-1, -1};
  POINT tipPoint_{-1, -1};
  RECT cursorLabelRects_[2] = {};
  RECT overlayLinkRect_{};
  int titleExtent_ = 0;
  int titleRight_[kMaxPanes] = {};  // where each pane's titles ended
  std::uint32_t rangeStart_ = 0, rangeEnd_ = 0;
  std::vector<InfoMineRecord> infoMine_;
  DataWindowContent dataWindow_;
  std::vector<std::string> indicatorItems_;
  bool menuBuilt_ = false;
  bool lineToolsChecked_ = false;
};
