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
  virtual void Connect() {}
  virtual void SetToolBarVisible(bool) {}
  virtual void SetStatusBarVisible(bool) {}
  virtual void SetFullScreen(bool) {}
  virtual void SetQuoteBoard(bool) {}
  virtual void SetLinkage(bool) {}
  virtual void SetReportGrid(bool) {}
  // 走势图优先 and 闪电图优先: what the window opens and saves at its close.
  virtual void SetTrendFirst(bool) {}
  virtual void SetTickFirst(bool) {}
  virtual void CloseMainWindow() {}
  virtual void SetPageCycling(bool on) {}
  virtual void ToggleTradingPanel() {}
  virtual void RefreshActiveChart() {}
  // The check mark of 预警开关(&O): live quotes reach the alarm engine.
  virtual void SetAlarmSwitch(bool on) {}
  // The start page of the user's LP3.DAT (or the install's first page).
  virtual void StartPage() {}
  virtual HWND Owner() const { return 0; }
  // Both quote clients exist; the key text of a command ("F7").
  virtual bool Connected() const { return false; }
  virtual std::string KeyText(int command) const { return {}; }
  virtual int ColourScheme() const { return 0; }
  // ---- parts built elsewhere: dialogs and windows by their command, chart
  // operations by command and tag, the page menus of the page bar.
  virtual void Dialog(MenuCommand) {}
  virtual void ChartOperation(ViewId, MenuCommand, int tag) {}
  virtual void PageMenu(MenuCommand) {}
  virtual std::vector<IndicatorGroup> IndicatorGroups() { return {}; }
  // The active K-line view's axis reversal (its own) and the reversal of
  // the sub-charts (of every K-line view), for 坐标反转's check marks.
  virtual bool AxisReversed(ViewId) const { return false; }
  virtual bool SubChartsReversed() const { return false; }
  // The active K-line view's overlays, for 叠加坐标 and 百分比坐标.
  virtual ChartOverlays Overlays(ViewId) const { return {}; }
  virtual void SelectIndicator(ViewId, const std::string& name) {}
  // Lets pending messages run for the milliseconds (the view switch settles).
  virtual void Settle(int ms) {}
  virtual void ApplyScheme(int scheme) {}
  virtual void SelectReferZone(int zone) {}
  // ---- the drawing-tool palette (画线工具)
  // Shows or hides the palette as its tool button does.
  virtual void ToggleLinePalette() {}
  virtual bool LinePaletteExists() const { return false; }
  virtual bool LinePaletteButtonDown(int tag) const { return false; }
  virtual void SetLinePaletteButton(int tag, bool down) {}
  // ---- asking and telling the user (text and caption UTF-8)
  virtual bool AskYesNo(const char* text, const char* caption) { return false; }
  virtual void ShowMessage(const char* text, const char* caption) {}
  // The page-cycling input: false when cancelled; `text` holds the edit.
  virtual bool AskPageTime(int current, std::string* text) { return false; }
};

}  // namespace app
