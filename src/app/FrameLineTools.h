#pragma once
// The main window's side of the drawing tools: it owns the palette (made on
// first use, a child of the main window kept at its top right), keeps the
// chosen tool with the line menu, finds the active K-line chart for the
// palette and the menus, and keeps the 画线工具 tool button in step. GUI
// thread only.

#include <QObject>
#include <memory>

#include "kline/DrawToolTarget.h"

class TLineToolBox;

namespace app {

class TMFrame;

class FrameLineTools final : public QObject, public LineToolHost {
 public:
  explicit FrameLineTools(TMFrame& frame);
  ~FrameLineTools() override;

  // ---- LineToolHost
  int ChosenTool() const override;
  void SetChosenTool(int tool) override;
  DrawToolTarget* ActiveChart() override;
  void ForEachChart(const std::function<void(DrawToolTarget&)>& visit) override;
  void PaletteClosed() override;
  void LineBtnClick() override;
  bool SnapToBars() const override;

  // Null until the first LineBtnClick.
  TLineToolBox* Palette() const { return palette_.get(); }
  bool PaletteShown() const;
  // The line menu's and palette's operations on a chart.
  void ChartOperation(DrawToolTarget& chart, int tool);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Place();
  void SetLineButton(bool down);

  TMFrame& frame_;
  std::unique_ptr<TLineToolBox> palette_;
  int chosenTool_ = -1;  // kept here while the frame has no menus
};

}  // namespace app
