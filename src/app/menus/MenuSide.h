#pragma once
// What the menus and the tool bar need beyond the page and its views: the
// frame's own switches, and the dialogs, alarm windows, formula dialogs,
// chart operations beyond the view seam and the trading panel. The frame's
// own implementation is in TMFrameBars.cpp; the menu tests record the calls
// with theirs. GUI thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/menus/MainMenu.h"
#include "platform/windows/WinTypes.h"

namespace app {

using ViewId = std::uintptr_t;  // as the command target names views

// What a K-line view overlays: instruments (with relative or absolute
// coordinates) or the second contract of an arbitrage pair.
struct ChartOverlays {
  bool overlaid = false;
  bool relative = true;
  bool arbitrage = false;
};

class MenuSide {
 public:
  virtual ~MenuSide() = default;
  // ---- the frame's own switches
  virtual void Connect() = 0;
  virtual void SetToolBarVisible(bool) = 0;
  virtual void SetStatusBarVisible(bool) = 0;
  virtual void SetFullScreen(bool) = 0;
  virtual void SetQuoteBoard(bool) = 0;
  virtual void SetLinkage(bool) = 0;
  virtual void SetReportGrid(bool) = 0;
  // 走势图优先 and 闪电图优先: what the window opens and saves at its close.
  virtual void SetTrendFirst(bool) = 0;
  virtual void SetTickFirst(bool) = 0;
  virtual void CloseMainWindow() = 0;
  // Page cycling on or off; the timer turns the pages every `seconds`.
  virtual void SetPageCycling(bool on, int seconds) = 0;
  virtual void ToggleTradingPanel() = 0;
  virtual void RefreshActiveChart() = 0;
  // The check mark of 预警开关(&O): live quotes reach the alarm engine.
  virtual void SetAlarmSwitch(bool on) = 0;
  // The start page of the user's LP3.DAT (or the install's first page).
  virtual void StartPage() = 0;
  virtual HWND Owner() const = 0;
  // Both quote clients exist; the key text of a command ("F7").
  virtual bool Connected() const = 0;
  virtual std::string KeyText(int command) const = 0;
  // ---- parts built elsewhere: dialogs and windows by their command, chart
  // operations by command and tag, the page menus of the page bar.
  virtual void Dialog(MenuCommand) = 0;
  virtual void ChartOperation(ViewId, MenuCommand, int tag) = 0;
  virtual void PageMenu(MenuCommand) = 0;
  virtual std::vector<IndicatorGroup> IndicatorGroups() = 0;
  // The active K-line view's axis reversal (its own) and the reversal of
  // the sub-charts (of every K-line view), for 坐标反转's check marks.
  virtual bool AxisReversed(ViewId) const = 0;
  virtual bool SubChartsReversed() const = 0;
  // The active K-line view's overlays, for 叠加坐标 and 百分比坐标.
  virtual ChartOverlays Overlays(ViewId) const = 0;
  virtual void SelectIndicator(ViewId, const std::string& name) = 0;
  // Lets pending messages run for the milliseconds (the view switch settles).
  virtual void Settle(int ms) = 0;
  virtual void ApplyScheme(int scheme) = 0;
  virtual void SelectReferZone(int zone) = 0;
  // ---- the drawing-tool palette (画线工具)
  // Shows or hides the palette as its tool button does.
  virtual void ToggleLinePalette() = 0;
  virtual bool LinePaletteExists() const = 0;
  virtual bool LinePaletteButtonDown(int tag) const = 0;
  virtual void SetLinePaletteButton(int tag, bool down) = 0;
  // ---- asking and telling the user (text and caption UTF-8)
  virtual bool AskYesNo(const char* text, const char* caption) = 0;
  virtual void ShowMessage(const char* text, const char* caption) = 0;
  // The page-cycling input: false when cancelled; `text` holds the edit.
  virtual bool AskPageTime(int current, std::string* text) = 0;
};

}  // namespace app
