// What the drawing tools ask of a K-line chart and of the main window. The
// palette, the main window's line menu and the charts talk only through
// these: the K-line view implements DrawToolTarget, the main window
// LineToolHost. GUI thread only.
#pragma once

#include <functional>

// Tool codes: the palette button tags. 1-17 and 20-29 (but 28) draw the
// object kind of the same number; the rest act at once.
inline constexpr int kNoDrawTool = -1;
inline constexpr int kDeleteLineTool = 18;
inline constexpr int kDeleteAllLinesTool = 19;
inline constexpr int kTimeProjectionTool = 28;
inline constexpr int kLineToolCount = 29;

class DrawToolTarget {
 public:
  virtual ~DrawToolTarget() = default;
  // The tool the next clicks use (kNoDrawTool: none).
  virtual void SetDrawTool(int tool) = 0;
  // Deletes every drawn object of the chart and rewrites its records in the
  // drawn-line file.
  virtual void DeleteAllLines() = 0;
  // Shows or hides the time-projection table, and repaints.
  virtual void SetTimeProjection(bool on) = 0;
  // The check mark of the chart's own 画线工具 menu item.
  virtual void SetLineToolsChecked(bool on) {}
};

class LineToolHost {
 public:
  virtual ~LineToolHost() = default;
  // The tool chosen for the charts (kNoDrawTool: none). A chart sets it back
  // when a drawing is finished, cancelled or an object deleted.
  virtual int ChosenTool() const = 0;
  virtual void SetChosenTool(int tool) = 0;
  // The page's active view when it is a K-line chart; null otherwise.
  virtual DrawToolTarget* ActiveChart() = 0;
  // Every K-line chart of the page.
  virtual void ForEachChart(const std::function<void(DrawToolTarget&)>& visit) = 0;
  // The palette was closed: the main window raises its 画线工具 button.
  virtual void PaletteClosed() = 0;
  // The 画线工具 command (tool button, menu item, Alt+F12): shows or hides
  // the palette.
  virtual void LineBtnClick() = 0;
  // New objects snap to bar highs and lows: while the palette's 自动吸附 box
  // is checked, or the palette is not shown.
  virtual bool SnapToBars() const = 0;
};

// The main window's side, installed while it lives (null before and after).
LineToolHost* CurrentLineToolHost();
void SetLineToolHost(LineToolHost* host);
