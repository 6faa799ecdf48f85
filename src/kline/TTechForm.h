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

 private:
  void LoadAndRender(bool resetPosition);
  void CopyToWindow();
  void PaintTitle(HDC dc);
  void PaintTimeAxis(HDC dc);
  void PaintProgress(HDC dc);
  void ReleasePicture();

  std::unique_ptr<KLineModel> model_;
  EDibBitmap picture_;
  HDC pictureDc_ = nullptr;
  HBITMAP pictureBitmap_ = nullptr;
  HGDIOBJ oldBitmap_ = nullptr;
  int renders_ = 0;
  int loadPercent_ = 100;
  bool attached_ = false;
};
