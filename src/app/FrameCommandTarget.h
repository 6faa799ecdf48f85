// What the commands and the key filter reach, answered in one place: the
// main window's own part (its window, page cycling, exit, connect, the
// trading-panel button, the trade library test, the chart preferences, the
// wheel time stamp, the user-block chooser, the keyboard wizard), the page
// and its views (each view answered by its own class through the view
// interface, TMultiViewChild), and the trading panel. A ViewId is the pane's
// view object; an id the page does not hold (a pane closed since) answers as
// no view. GUI thread only.
#pragma once

#include <vector>

#include "app/commands/CommandTarget.h"

class TMultiViewChild;

namespace app {

class TMFrame;
class FramePages;

class FrameCommandTarget final : public CommandTarget {
 public:
  explicit FrameCommandTarget(TMFrame& frame) : frame_(frame) {}

  // ---- the main window
  HWND MainWindow() const override;
  HWND PageWindow() const override;
  void RunFrameHandler(FrameHandler handler) override;
  void RunOutsideOrderProgram(int tag) override;
  bool TradeLibraryLoaded() const override;
  bool TickChartPreferred() const override;
  bool FullScreen() const override;
  void RebuildUserBlockMenu() override;
  int ChooseUserBlock() override;
  void SetWheelStamp(DWORD tick) override;
  void SetHotkeyCaption(const char* format, const std::string& caption) override;
  void ApplyViewHotkeyCaptions() override;

  // ---- the trading panel
  bool TradingPanelChecked() const override;
  int OrderEntryMode() const override;
  bool TradingPanelExpanded() const override;
  bool FocusInTradingPanel() const override;
  void FocusKeyboardOrderButtons() override;

  // ---- dialogs (TMFrameWizard.cpp holds the wizard's)
  bool InstrumentChooserOpen() const override;
  bool WizardVisible() const override;
  void CloseWizard() override;
  SIZE WizardSize() const override;
  bool RunWizard(unsigned character, POINT topLeft, int activeKind) override;

  // ---- the page
  ViewId ActiveView() const override;
  std::vector<ViewId> PageViews() const override;
  ViewId MaximisedView() const override;
  void InitViewAttributes(VIEW_ATTR_13* attr, int kind) override;
  ViewId FindView(int kind, bool any) const override;
  int ShowInLinkedViews(const ViewRequest& request, bool maximise) override;
  ViewId SwitchPaneView(const ViewRequest& request) override;

  // ---- one view
  int Kind(ViewId view) const override;
  HWND Window(ViewId view) const override;
  STKPTR Instrument(ViewId view) const override;
  std::uint32_t Board(ViewId view) const override;
  void ViewCommand(ViewId view, int code, const STKPTR& instrument, std::uint32_t arg,
                   const ViewRequest* request) override;
  void Activate(ViewId view) override;
  void RunViewHandler(ViewId view, ViewHandler handler) override;
  bool NewestHistory(ViewId view, int kind, VIEW_ATTR_13* out) const override;
  void ClearNewestHistoryFlags(ViewId view, int kind) override;
  HWND CaptionStrip(ViewId view) const override;
  void AddToBlock(ViewId view, int blockId) override;

  // ---- charts and F10 views
  bool InTickMode(ViewId trend) const override;
  int Period(ViewId kline) const override;
  void SetPeriod(ViewId kline, int period) override;
  void ShowSubPage(ViewId chart, int code) override;
  int SubPage(ViewId chart) const override;
  bool SideDealListExpanded(ViewId chart) const override;
  ExRights Adjustment(ViewId kline) const override;
  void SetAdjustment(ViewId kline, ExRights adjustment) override;
  InstrumentList OwnList(ViewId chartOrF10) const override;

  // ---- quote lists and rankings
  std::vector<STKPTR> Rows(ViewId list) const override;
  int CurrentGridRow(ViewId list) const override;
  std::vector<std::uint16_t> Tabs(ViewId list) const override;
  void SetTabs(ViewId list, const std::vector<std::uint16_t>& tabs) override;
  void SetCurrentBoard(ViewId list, int board) override;
  void ShowBlockTab(ViewId list, int board) override;
  std::uint32_t ListFlags(ViewId list) const override;
  HWND Grid(ViewId list) const override;
  void SetWheelScrolling(ViewId list) override;
  bool RankingSelection(ViewId ranking, STKPTR* out) const override;

 private:
  // The frame's page container (null before it exists or when a test put
  // another page window in its place).
  FramePages* Pages() const;
  // The view an id names when the page holds it, else null.
  TMultiViewChild* View(ViewId id) const;

  TMFrame& frame_;
};

}  // namespace app
