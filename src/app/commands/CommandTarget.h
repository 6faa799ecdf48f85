// What the command executor and the keyboard filter need of the main window,
// its page and the views on it. FrameCommandTarget answers for the frame;
// the command and key tests record the calls with their own. Views are named by an opaque ViewId that the
// implementation chooses (the pane's view object); it also travels as lParam of the pane messages posted to the page.
// GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "market/STKPTR.h"
#include "pages/PageRecords.h"
#include "pages/ViewRequest.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinTypes.h"

using ViewId = std::uintptr_t;  // 0: no view
inline constexpr ViewId kNoView = 0;

// Main-window handlers the commands run with their own menu item or button.
enum class FrameHandler {
  kTradingPanel,      // 交易 menu item: show or hide the trading panel
  kPageCycling,       // 循环报价
  kFullScreen,        // 全屏显示
  kNextPage,          // next-page tool button
  kPreviousPage,      // the same button with Shift held: one page back
  kRefresh,           // data-refresh tool button
  kExit,              // 退出系统
  kAlarmSettings,     // 预警设置
  kCycleOrderDialog,  // the cycle-order dialog
  kConnect,           // 连接主站 / 断开连接: connect to the quote service again, or disconnect
  kLineTools,         // 画线工具 (Alt+F12): show or hide the drawing-tool palette
};

class CommandTarget {
 public:
  virtual ~CommandTarget() = default;

  // ---- the main window
  virtual HWND MainWindow() const = 0;
  virtual HWND PageWindow() const = 0;
  virtual void RunFrameHandler(FrameHandler handler) = 0;
  // The outside order program of TRADING.INI [CONSIGN] "Exe<tag - 1>".
  virtual void RunOutsideOrderProgram(int tag) = 0;
  virtual bool TradeLibraryLoaded() const = 0;
  virtual bool TickChartPreferred() const = 0;  // menu item 闪电图优先
  virtual bool FullScreen() const = 0;          // menu item 全屏显示 checked
  virtual void RebuildUserBlockMenu() = 0;
  // The user-block chooser (listing user blocks, caption 加入自选板块), shown
  // modally; the chosen block id or -1.
  virtual int ChooseUserBlock() = 0;
  // Sets the main window's wheel time stamp (the deferred resubscription).
  virtual void SetWheelStamp(DWORD tick) = 0;
  // A menu caption or tool-button hint, named by its format, gets its text
  // (UTF-8, the hot key already put in).
  virtual void SetHotkeyCaption(const char* format, const std::string& caption) = 0;
  // Every view of the page re-labels its own menus.
  virtual void ApplyViewHotkeyCaptions() = 0;

  // ---- the trading panel
  virtual bool TradingPanelChecked() const = 0;   // menu item 交易 checked
  virtual int OrderEntryMode() const = 0;         // 0 standard, 1 keyboard order, 2 fast order
  virtual bool TradingPanelExpanded() const = 0;  // collapse button "<" with Tag 0
  // The focus is on a control of the trading panel or its quick-deal bar:
  // the panel's own key handling has its keys.
  virtual bool FocusInTradingPanel() const = 0;
  virtual void FocusKeyboardOrderButtons() = 0;

  // ---- dialogs of other parts
  virtual bool InstrumentChooserOpen() const = 0;
  virtual bool WizardVisible() const = 0;
  virtual void CloseWizard() = 0;
  virtual SIZE WizardSize() const = 0;
  // Shows the keyboard wizard at the screen point with the character already
  // typed, for the given active view kind, and carries out its choice. False
  // when the typed character must go on to the window it was meant for.
  virtual bool RunWizard(unsigned character, POINT topLeft, int activeKind) = 0;

  // ---- the page
  virtual ViewId ActiveView() const = 0;
  virtual std::vector<ViewId> PageViews() const = 0;  // page order
  virtual ViewId MaximisedView() const = 0;           // the view of the maximised pane, or 0
  virtual void InitViewAttributes(VIEW_ATTR_13* attr, int kind) = 0;
  // A view of the kind: the active one when it qualifies, else the first in
  // page order; linked views only unless any is set.
  virtual ViewId FindView(int kind, bool any) const = 0;
  // Shows the request in the linked chart and F10 views (0 when none served).
  virtual int ShowInLinkedViews(const ViewRequest& request, bool maximise) = 0;
  // Replaces the active pane's view by one built from the request; the new view.
  virtual ViewId SwitchPaneView(const ViewRequest& request) = 0;

  // ---- one view
  virtual int Kind(ViewId view) const = 0;
  virtual HWND Window(ViewId view) const = 0;
  virtual STKPTR Instrument(ViewId view) const = 0;
  virtual std::uint32_t Board(ViewId view) const = 0;
  // View command (1 show instrument, 19 information mine, ...).
  virtual void ViewCommand(ViewId view, int code, const STKPTR& instrument, std::uint32_t arg,
                           const ViewRequest* request) = 0;
  virtual void Activate(ViewId view) = 0;
  virtual void RunViewHandler(ViewId view, ViewHandler handler) = 0;
  // The newest history record of the kind; false when there is none.
  virtual bool NewestHistory(ViewId view, int kind, VIEW_ATTR_13* out) const = 0;
  virtual void ClearNewestHistoryFlags(ViewId view, int kind) = 0;
  // The pane's caption-button strip, 0 when the pane has none.
  virtual HWND CaptionStrip(ViewId view) const = 0;
  virtual void AddToBlock(ViewId view, int blockId) = 0;

  // ---- charts (trend 4097, K-line 4098) and F10 views
  virtual bool InTickMode(ViewId trend) const = 0;
  virtual int Period(ViewId kline) const = 0;
  virtual void SetPeriod(ViewId kline, int period) = 0;
  virtual void ShowSubPage(ViewId chart, int code) = 0;
  // The sub-page shown: 0 none, 28 trade detail, 30 price-volume.
  virtual int SubPage(ViewId chart) const = 0;
  virtual bool SideDealListExpanded(ViewId chart) const = 0;
  virtual ExRights Adjustment(ViewId kline) const = 0;
  virtual void SetAdjustment(ViewId kline, ExRights adjustment) = 0;
  virtual InstrumentList OwnList(ViewId chartOrF10) const = 0;

  // ---- quote lists (8193) and rankings (8192)
  virtual std::vector<STKPTR> Rows(ViewId list) const = 0;  // row order
  virtual int CurrentGridRow(ViewId list) const = 0;        // 1 is the first row under the header
  // The quote list's block tabs, at most kViewBlockSlots.
  virtual std::vector<std::uint16_t> Tabs(ViewId list) const = 0;
  virtual void SetTabs(ViewId list, const std::vector<std::uint16_t>& tabs) = 0;
  virtual void SetCurrentBoard(ViewId list, int board) = 0;
  virtual void ShowBlockTab(ViewId list, int board) = 0;
  virtual std::uint32_t ListFlags(ViewId list) const = 0;
  virtual HWND Grid(ViewId list) const = 0;
  virtual void SetWheelScrolling(ViewId list) = 0;
  // The instrument of the selected row of the ranking's current sub-list.
  virtual bool RankingSelection(ViewId ranking, STKPTR* out) const = 0;
};
