#include "app/FrameCommandTarget.h"

#include "app/bars/ToolBar.h"

#include "quotes/BlockDialogs.h"

#include "app/FramePages.h"
#include "app/PageCommandTarget.h"
#include "app/TMFrame.h"
#include "app/commands/CommandExecutor.h"
#include "app/keys/HotKeyTable.h"
#include "app/keys/HotkeyCaptions.h"
#include "app/keys/KeyFilter.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"
#include "quotes/InstrumentChooser.h"

namespace app {

void TMFrame::CreateCommandSide() {
  // Without parts of its own the commands act on the frame's page.
  pageCommands_ = std::make_shared<PageCommandTarget>([this] { return dynamic_cast<FramePages*>(PageWindow_.get()); });
  commandTarget_ = std::make_shared<FrameCommandTarget>(*this, parts_.commands ? *parts_.commands : *pageCommands_);
  // The executor works before the block tables exist; FormCreate gives it them.
  executor_ = std::make_shared<CommandExecutor>(*commandTarget_, nullptr);
  UpdateHotkeyCaptions(*commandTarget_, HotKeys());
}

void TMFrame::InstallKeyFilter() {
  // The same executor: the menus built before this hold it by reference.
  executor_->SetBlocks(Blocks_.get());
  keyFilter_ = std::make_shared<KeyFilter>(*commandTarget_, *executor_);
  keyFilter_->Install();
}

CommandTarget& TMFrame::CommandSide() { return *commandTarget_; }

HWND FrameCommandTarget::MainWindow() const { return frame_.Handle(); }

void FrameCommandTarget::RunFrameHandler(FrameHandler handler) {
  switch (handler) {
    case FrameHandler::kPageCycling:
      frame_.SetPageCycling(!frame_.PageCycling());
      return;
    case FrameHandler::kExit:
      PostMessage(frame_.Handle(), WM_CLOSE, 0, 0);
      return;
    case FrameHandler::kTradingPanel:
      // F12 is the trade button: the panel, the 交易 menu item's check and
      // the button change together (without menus or a library there is
      // only the panel).
      if (frame_.Menu() == nullptr || !frame_.TradeLibraryBound()) return frame_.ToggleTradingPanel();
      for (std::size_t i = 0; i < ToolButtons().size(); ++i)
        if (ToolButtons()[i].action == ToolAction::kTrade) frame_.ToolButtonClick(static_cast<int>(i), false);
      return;
    case FrameHandler::kConnect:
      frame_.C1Click();
      return;
    case FrameHandler::kCycleOrderDialog:
      frame_.ShowDialog(MenuCommand::kCycleOrder);
      return;
    case FrameHandler::kLineTools:
      frame_.LineBtnClick();
      return;
    case FrameHandler::kAlarmSettings:
      frame_.RunMenuCommand(MenuCommand::kAlarmSettings);
      return;
    default:
      later_.RunFrameHandler(handler);
  }
}

bool FrameCommandTarget::TradeLibraryLoaded() const { return frame_.TradeLibraryBound(); }
bool FrameCommandTarget::TickChartPreferred() const { return frame_.TickChartPreferred(); }
void FrameCommandTarget::SetWheelStamp(DWORD tick) { frame_.SetWheelStamp(tick); }

HWND FrameCommandTarget::PageWindow() const { return later_.PageWindow(); }
void FrameCommandTarget::RunOutsideOrderProgram(int tag) { later_.RunOutsideOrderProgram(tag); }
bool FrameCommandTarget::FullScreen() const { return later_.FullScreen(); }
void FrameCommandTarget::RebuildUserBlockMenu() {
  frame_.RebuildUserBlockMenu();
  later_.RebuildUserBlockMenu();
}
int FrameCommandTarget::ChooseUserBlock() {
  if (frame_.BlockTables() == nullptr) return later_.ChooseUserBlock();
  return quotes::ChooseBlockInList(frame_.Handle(), *frame_.BlockTables(), "加入自选板块", kBlockUser, kBlockUser);
}
void FrameCommandTarget::SetHotkeyCaption(const char* format, const std::string& caption) {
  later_.SetHotkeyCaption(format, caption);
}
void FrameCommandTarget::ApplyViewHotkeyCaptions() { later_.ApplyViewHotkeyCaptions(); }
HWND FrameCommandTarget::TradingPanel() const { return later_.TradingPanel(); }
bool FrameCommandTarget::TradingPanelChecked() const { return later_.TradingPanelChecked(); }
int FrameCommandTarget::OrderEntryMode() const { return later_.OrderEntryMode(); }
bool FrameCommandTarget::TradingPanelExpanded() const { return later_.TradingPanelExpanded(); }
void FrameCommandTarget::FocusKeyboardOrderButtons() { later_.FocusKeyboardOrderButtons(); }
bool FrameCommandTarget::TradingPanelAutoHides() const { return later_.TradingPanelAutoHides(); }
bool FrameCommandTarget::TradingPanelTakesKey(const MSG& msg, HWND focus) {
  return later_.TradingPanelTakesKey(msg, focus);
}
bool FrameCommandTarget::StepPriceAtFocus(HWND focus, int step) { return later_.StepPriceAtFocus(focus, step); }
bool FrameCommandTarget::InstrumentChooserOpen() const { return quotes::SelStockDlg != nullptr; }
ViewId FrameCommandTarget::ActiveView() const { return later_.ActiveView(); }
std::vector<ViewId> FrameCommandTarget::PageViews() const { return later_.PageViews(); }
ViewId FrameCommandTarget::MaximisedView() const { return later_.MaximisedView(); }
void FrameCommandTarget::InitViewAttributes(VIEW_ATTR_13* attr, int kind) { later_.InitViewAttributes(attr, kind); }
ViewId FrameCommandTarget::FindView(int kind, bool any) const { return later_.FindView(kind, any); }
int FrameCommandTarget::ShowInLinkedViews(const ViewRequest& request, bool maximise) {
  return later_.ShowInLinkedViews(request, maximise);
}
ViewId FrameCommandTarget::SwitchPaneView(const ViewRequest& request) { return later_.SwitchPaneView(request); }
int FrameCommandTarget::Kind(ViewId view) const { return later_.Kind(view); }
HWND FrameCommandTarget::Window(ViewId view) const { return later_.Window(view); }
STKPTR FrameCommandTarget::Instrument(ViewId view) const { return later_.Instrument(view); }
std::uint32_t FrameCommandTarget::Board(ViewId view) const { return later_.Board(view); }
void FrameCommandTarget::ViewCommand(ViewId view, int code, const STKPTR& instrument, std::uint32_t arg,
                                     const ViewRequest* request) {
  later_.ViewCommand(view, code, instrument, arg, request);
}
void FrameCommandTarget::Activate(ViewId view) { later_.Activate(view); }
void FrameCommandTarget::RunViewHandler(ViewId view, ViewHandler handler) { later_.RunViewHandler(view, handler); }
bool FrameCommandTarget::NewestHistory(ViewId view, int kind, VIEW_ATTR_13* out) const {
  return later_.NewestHistory(view, kind, out);
}
void FrameCommandTarget::ClearNewestHistoryFlags(ViewId view, int kind) { later_.ClearNewestHistoryFlags(view, kind); }
HWND FrameCommandTarget::CaptionStrip(ViewId view) const { return later_.CaptionStrip(view); }
void FrameCommandTarget::AddToBlock(ViewId view, int blockId) { later_.AddToBlock(view, blockId); }
bool FrameCommandTarget::InTickMode(ViewId trend) const { return later_.InTickMode(trend); }
int FrameCommandTarget::Period(ViewId kline) const { return later_.Period(kline); }
void FrameCommandTarget::SetPeriod(ViewId kline, int period) { later_.SetPeriod(kline, period); }
void FrameCommandTarget::ShowSubPage(ViewId chart, int code) { later_.ShowSubPage(chart, code); }
int FrameCommandTarget::SubPage(ViewId chart) const { return later_.SubPage(chart); }
bool FrameCommandTarget::SideDealListExpanded(ViewId chart) const { return later_.SideDealListExpanded(chart); }
ExRights FrameCommandTarget::Adjustment(ViewId kline) const { return later_.Adjustment(kline); }
void FrameCommandTarget::SetAdjustment(ViewId kline, ExRights adjustment) { later_.SetAdjustment(kline, adjustment); }
InstrumentList FrameCommandTarget::OwnList(ViewId chartOrF10) const { return later_.OwnList(chartOrF10); }
std::vector<STKPTR> FrameCommandTarget::Rows(ViewId list) const { return later_.Rows(list); }
int FrameCommandTarget::CurrentGridRow(ViewId list) const { return later_.CurrentGridRow(list); }
std::vector<std::uint16_t> FrameCommandTarget::Tabs(ViewId list) const { return later_.Tabs(list); }
void FrameCommandTarget::SetTabs(ViewId list, const std::vector<std::uint16_t>& tabs) { later_.SetTabs(list, tabs); }
void FrameCommandTarget::SetCurrentBoard(ViewId list, int board) { later_.SetCurrentBoard(list, board); }
void FrameCommandTarget::ShowBlockTab(ViewId list, int board) { later_.ShowBlockTab(list, board); }
std::uint32_t FrameCommandTarget::ListFlags(ViewId list) const { return later_.ListFlags(list); }
HWND FrameCommandTarget::Grid(ViewId list) const { return later_.Grid(list); }
void FrameCommandTarget::SetWheelScrolling(ViewId list) { later_.SetWheelScrolling(list); }
bool FrameCommandTarget::RankingSelection(ViewId ranking, STKPTR* out) const {
  return later_.RankingSelection(ranking, out);
}

}  // namespace app
