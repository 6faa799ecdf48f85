// The main window's side of the commands and the key filter: what belongs
// to the frame itself (its window, its page-cycling, exit and trading-panel
// handlers, the trade library test, the tick-chart preference, the wheel time
// stamp) is answered here; the page, its views, the trading panel and the
// dialogs of later parts are passed on to their implementation: the page's
// own (PageCommandTarget.h) unless the frame's parts name another, with the
// trading panel and the dialogs idle stand-ins until those parts exist.
// GUI thread only.
#pragma once

#include <vector>

#include "app/commands/CommandTarget.h"

namespace app {

class TMFrame;

// The stand-in of the later parts: no page, no views, no panel, no dialogs.
class IdleCommandTarget : public CommandTarget {
 public:
  HWND MainWindow() const override { return 0; }
  HWND PageWindow() const override { return 0; }
  void RunFrameHandler(FrameHandler) override {}
  void RunOutsideOrderProgram(int) override {}
  bool TradeLibraryLoaded() const override { return false; }
  bool TickChartPreferred() const override { return false; }
  bool FullScreen() const override { return false; }
  void RebuildUserBlockMenu() override {}
  int ChooseUserBlock() override { return 0; }
  void SetWheelStamp(DWORD) override {}
  void SetHotkeyCaption(const char*, const std::string&) override {}
  void ApplyViewHotkeyCaptions() override {}
  HWND TradingPanel() const override { return 0; }
  bool TradingPanelChecked() const override { return false; }
  int OrderEntryMode() const override { return 0; }
  bool TradingPanelExpanded() const override { return false; }
  void FocusKeyboardOrderButtons() override {}
  bool TradingPanelAutoHides() const override { return false; }
  bool TradingPanelTakesKey(const MSG&, HWND) override { return false; }
  bool StepPriceAtFocus(HWND, int) override { return false; }
  bool InstrumentChooserOpen() const override { return false; }
  bool WizardVisible() const override { return false; }
  void CloseWizard() override {}
  SIZE WizardSize() const override { return SIZE{}; }
  bool RunWizard(unsigned, POINT, int) override { return true; }
  ViewId ActiveView() const override { return kNoView; }
  std::vector<ViewId> PageViews() const override { return {}; }
  ViewId MaximisedView() const override { return kNoView; }
  void InitViewAttributes(VIEW_ATTR_13*, int) override {}
  ViewId FindView(int, bool) const override { return kNoView; }
  int ShowInLinkedViews(const ViewRequest&, bool) override { return 0; }
  ViewId SwitchPaneView(const ViewRequest&) override { return kNoView; }
  int Kind(ViewId) const override { return 0; }
  HWND Window(ViewId) const override { return 0; }
  STKPTR Instrument(ViewId) const override { return STKPTR{}; }
  std::uint32_t Board(ViewId) const override { return 0; }
  void ViewCommand(ViewId, int, const STKPTR&, std::uint32_t, const ViewRequest*) override {}
  void Activate(ViewId) override {}
  void RunViewHandler(ViewId, ViewHandler) override {}
  bool NewestHistory(ViewId, int, VIEW_ATTR_13*) const override { return false; }
  void ClearNewestHistoryFlags(ViewId, int) override {}
  HWND CaptionStrip(ViewId) const override { return 0; }
  void AddToBlock(ViewId, int) override {}
  bool InTickMode(ViewId) const override { return false; }
  int Period(ViewId) const override { return 0; }
  void SetPeriod(ViewId, int) override {}
  void ShowSubPage(ViewId, int) override {}
  int SubPage(ViewId) const override { return 0; }
  bool SideDealListExpanded(ViewId) const override { return false; }
  ExRights Adjustment(ViewId) const override { return ExRights::kNone; }
  void SetAdjustment(ViewId, ExRights) override {}
  InstrumentList OwnList(ViewId) const override { return {}; }
  std::vector<STKPTR> Rows(ViewId) const override { return {}; }
  int CurrentGridRow(ViewId) const override { return 0; }
  std::vector<std::uint16_t> Tabs(ViewId) const override { return {}; }
  void SetTabs(ViewId, const std::vector<std::uint16_t>&) override {}
  void SetCurrentBoard(ViewId, int) override {}
  void ShowBlockTab(ViewId, int) override {}
  std::uint32_t ListFlags(ViewId) const override { return 0; }
  HWND Grid(ViewId) const override { return 0; }
  void SetWheelScrolling(ViewId) override {}
  bool RankingSelection(ViewId, STKPTR*) const override { return false; }
};

class FrameCommandTarget final : public CommandTarget {
 public:
  FrameCommandTarget(TMFrame& frame, CommandTarget& later) : frame_(frame), later_(later) {}

  HWND MainWindow() const override;
  void RunFrameHandler(FrameHandler handler) override;
  bool TradeLibraryLoaded() const override;
  bool TickChartPreferred() const override;
  void SetWheelStamp(DWORD tick) override;

  HWND PageWindow() const override;
  void RunOutsideOrderProgram(int tag) override;
  bool FullScreen() const override;
  void RebuildUserBlockMenu() override;
  int ChooseUserBlock() override;
  void SetHotkeyCaption(const char* format, const std::string& caption) override;
  void ApplyViewHotkeyCaptions() override;
  HWND TradingPanel() const override;
  bool TradingPanelChecked() const override;
  int OrderEntryMode() const override;
  bool TradingPanelExpanded() const override;
  void FocusKeyboardOrderButtons() override;
  bool TradingPanelAutoHides() const override;
  bool TradingPanelTakesKey(const MSG& msg, HWND focus) override;
  bool StepPriceAtFocus(HWND focus, int step) override;
  bool InstrumentChooserOpen() const override;
  bool WizardVisible() const override;
  void CloseWizard() override;
  SIZE WizardSize() const override;
  bool RunWizard(unsigned character, POINT topLeft, int activeKind) override;
  ViewId ActiveView() const override;
  std::vector<ViewId> PageViews() const override;
  ViewId MaximisedView() const override;
  void InitViewAttributes(VIEW_ATTR_13* attr, int kind) override;
  ViewId FindView(int kind, bool any) const override;
  int ShowInLinkedViews(const ViewRequest& request, bool maximise) override;
  ViewId SwitchPaneView(const ViewRequest& request) override;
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
  bool InTickMode(ViewId trend) const override;
  int Period(ViewId kline) const override;
  void SetPeriod(ViewId kline, int period) override;
  void ShowSubPage(ViewId chart, int code) override;
  int SubPage(ViewId chart) const override;
  bool SideDealListExpanded(ViewId chart) const override;
  ExRights Adjustment(ViewId kline) const override;
  void SetAdjustment(ViewId kline, ExRights adjustment) override;
  InstrumentList OwnList(ViewId chartOrF10) const override;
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
  TMFrame& frame_;
  CommandTarget& later_;
};

}  // namespace app
