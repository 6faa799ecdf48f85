// TTechForm: the K-line chart view (kind 4098). One instrument's bars in the
// view's period with the indicator panes of its pane record, the value axis
// beside the plot and the time axis below it, following the bar agent live.
// The numbers are KLineModel's; this window lays the panes out, renders them
// into an off-screen picture that painting only copies, and answers the page.
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "charts/ChartTypes.h"
#include "charts/TDrawView.h"
#include "core/EDibBitmap.h"
#include "kline/KLineHost.h"
#include "kline/KLineModel.h"
#include "kline/LineRecords.h"
#include "kline/TTechMouse.h"

class TTechForm : public TDrawView, public IKLineHost {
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
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- IKLineHost
  void RenderAndRefresh() override;
  void PostResubscribe() override;

  // Renders the whole chart into the off-screen picture (no copy).
  void RenderChart();
  void SetLoadPercent(int percent);
  void FormClose();

  // ---- state (tests and the page)
  KLineModel& Model() { return *model_; }
  const EDibBitmap& Picture() const { return picture_; }
  int Renders() const { return renders_; }
  int LoadPercent() const { return loadPercent_; }
  // The plot part of pane i (the pane less the value axis).
  RECT PlotRect(int pane) const;
  RECT AxisRect(int pane) const;
  // The value range of every pane at the last render (low, high).
  double PaneRanges[kMaxPanes][2] = {};

  // ---- the mouse and drawn objects (TTechMouse.cpp)
  void FormMouseDown(int button, int x, int y);  // button 1 left, 2 right
  void FormMouseMove(int x, int y, bool fromMouse = true);
  void FormMouseUp(int button, int x, int y);
  void OnDoubleClick(WPARAM keys, POINT p);
  void FormContextPopup(int x, int y);
  void DelLineClick();
  void A1Click();
  void N35Click();
  // The palette's chosen tool (a kind, 18 delete, -1 none) and its answers.
  void SetDrawTool(int kind);
  int DrawTool() const { return mouse_.drawTool; }
  KLineDrawHooks& DrawHooks() { return drawHooks_; }
  void ReloadLines();
  bool SaveLines();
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
  void LoadAndRender(bool resetPosition);
  void CopyToWindow();
  void PaintTitle(HDC dc);
  void PaintTimeAxis(HDC dc);
  void PaintProgress(HDC dc);
  void ReleasePicture();

  // mouse helpers (TTechMouse.cpp)
  int LeftMargin() const;
  RECT LinePlot(int pane) const;
  RECT ActiveFrame(int pane) const;
  int PaneAt(int x, int y) const;
  int BarAt(int x) const;
  bool OnTimeAxis(int x, int y) const;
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

  std::unique_ptr<KLineModel> model_;
  std::vector<std::unique_ptr<TLine>> lines_;
  KLineMouseState mouse_;
  KLineDrawHooks drawHooks_;
  EDibBitmap picture_;
  HDC pictureDc_ = nullptr;
  HBITMAP pictureBitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  int renders_ = 0;
  int loadPercent_ = 100;
  bool attached_ = false;
};
