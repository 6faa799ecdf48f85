/*
 * Answers what commands and keys ask of the main window by passing each question to the frame, its
 * page or one view on that page. A view id is the address of the view object, and View() checks it
 * against the page on each call, so an id whose pane has closed makes a method do nothing or
 * return a zero, empty or "none" value. A missing page container or page is treated the same way.
 * The frame builds this target and the command executor first and installs the key filter in a
 * later step.
 */
#include "app/FrameCommandTarget.h"

#include <algorithm>
#include <cstring>

#include "app/FramePages.h"
#include "app/TMFrame.h"
#include "app/bars/ToolBar.h"
#include "app/commands/CommandExecutor.h"
#include "app/keys/HotKeyTable.h"
#include "app/keys/HotkeyCaptions.h"
#include "app/keys/KeyFilter.h"
#include "app/menus/FrameMenus.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewChild.h"
#include "pages/TMultiViewMain.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"
#include "quotes/BlockDialogs.h"
#include "quotes/InstrumentChooser.h"

namespace app {

void TMFrame::CreateCommandSide() {
  // Made first, because the executor and the captions below, and later the key filter, are all
  // given this object by reference.
  commandTarget_ = std::make_shared<FrameCommandTarget>(*this);
  // The executor works before the block tables exist; FormCreate gives it them.
  executor_ = std::make_shared<CommandExecutor>(*commandTarget_, nullptr);
  UpdateHotkeyCaptions(*commandTarget_, HotKeys());
}

// CreateCommandSide must have run before this, since both the target and the executor are
// dereferenced here.
void TMFrame::InstallKeyFilter() {
  // The same executor: the menus built before this hold it by reference.
  executor_->SetBlocks(Blocks_.get());
  keyFilter_ = std::make_shared<KeyFilter>(*commandTarget_, *executor_);
  keyFilter_->Install();
}

// The pointer is null until CreateCommandSide has run, so this must not be called earlier.
CommandTarget& TMFrame::CommandSide() { return *commandTarget_; }

HWND FrameCommandTarget::MainWindow() const { return frame_.Handle(); }

// Actions whose state lives in a menu item go through the menu command, so that a key press and a
// click on the item take the same path. The others call the frame directly.
void FrameCommandTarget::RunFrameHandler(FrameHandler handler) {
  switch (handler) {
    case FrameHandler::kPageCycling:
      // The menu item's handler: it asks for the period and keeps the check
      // mark in step (a frame without menus has no such item).
      if (FrameMenus* menus = frame_.Menus()) {
        // A frame can have menu handlers but no menu bar; the handler is then given a null item.
        menus->Run(MenuCommand::kPageCycling, frame_.Menu() != nullptr ? frame_.Menu()->Find("N55") : nullptr);
      }
      return;
    case FrameHandler::kExit:
      // Posted, not sent: the close waits in the message queue until the key or command being
      // handled has returned, so the window is not closed underneath it.
      PostMessage(frame_.Handle(), WM_CLOSE, 0, 0);
      return;
    case FrameHandler::kTradingPanel:
      // F12 is the trade button.
      return frame_.PressTradeButton();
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
    case FrameHandler::kFullScreen:
      // The menu item keeps the state: its check mark is what full screen is.
      frame_.RunMenuCommand(MenuCommand::kFullScreen);
      return;
    case FrameHandler::kNextPage:
    case FrameHandler::kPreviousPage:
      // Both directions share this call; true means the previous page, false the next.
      frame_.StepUserPage(handler == FrameHandler::kPreviousPage);
      return;
    case FrameHandler::kRefresh:
      frame_.RunMenuCommand(MenuCommand::kRefresh);
      return;
  }
}

bool FrameCommandTarget::TradeLibraryLoaded() const { return frame_.TradeLibraryBound(); }
bool FrameCommandTarget::TickChartPreferred() const { return frame_.TickChartPreferred(); }
void FrameCommandTarget::SetWheelStamp(DWORD tick) { frame_.SetWheelStamp(tick); }

HWND FrameCommandTarget::PageWindow() const {
  FramePages* pages = Pages();
  // The container can exist before it has a page, so both are tested; 0 means there is no page
  // window.
  return pages != nullptr && pages->Page() != nullptr ? pages->Page()->Handle() : 0;
}

// The same programs as the trade menu's items.
void FrameCommandTarget::RunOutsideOrderProgram(int tag) {
  if (FrameMenus* menus = frame_.Menus()) menus->RunOrderProgram(tag);
}
bool FrameCommandTarget::FullScreen() const { return frame_.FullScreen(); }
void FrameCommandTarget::RebuildUserBlockMenu() { frame_.RebuildUserBlockMenu(); }
int FrameCommandTarget::ChooseUserBlock() {
  // Without block tables the chooser is not opened and the answer is 0.
  if (frame_.BlockTables() == nullptr) return 0;
  return quotes::ChooseBlockInList(frame_.Handle(), *frame_.BlockTables(), "加入自选板块", kBlockUser, kBlockUser);
}
// The frame's menu and tool-button hints take their captions from the hot-key
// table's own listeners (app/keys); the views re-label their own
// (ApplyViewHotkeyCaptions).
void FrameCommandTarget::SetHotkeyCaption(const char*, const std::string&) {}

// The trading panel routes its own keys, wheel, focus and the presses that
// put its floating panel away (its session's router over the whole
// application). What F12 asks of it goes to its side.
bool FrameCommandTarget::TradingPanelChecked() const { return frame_.Trade().PanelShown(); }
int FrameCommandTarget::OrderEntryMode() const { return frame_.Trade().OrderEntryStyle(); }
bool FrameCommandTarget::TradingPanelExpanded() const { return frame_.Trade().PanelExpanded(); }
bool FrameCommandTarget::FocusInTradingPanel() const { return frame_.Trade().HoldsFocus(); }
void FrameCommandTarget::FocusKeyboardOrderButtons() { frame_.Trade().FocusKeyboardOrderButtons(); }

// The chooser's global pointer is the whole test: it is open as long as the pointer is not null.
bool FrameCommandTarget::InstrumentChooserOpen() const { return quotes::SelStockDlg != nullptr; }

// ---------------------------------------------------------------- the page and its views

FramePages* FrameCommandTarget::Pages() const { return dynamic_cast<FramePages*>(frame_.Pages()); }

namespace {

// The address serves as the id, so no table of ids is needed. View() does the reverse and must be
// used before the object is touched.
ViewId IdOf(const TMultiViewChild* view) { return reinterpret_cast<ViewId>(view); }

}  // namespace

// The id is turned back into a pointer, but nothing here reads through it; it is only handed to
// HasView for the check. Look the view up again for each call and do not keep the pointer, since a
// command may close panes in between.
TMultiViewChild* FrameCommandTarget::View(ViewId id) const {
  FramePages* pages = Pages();
  TMultiViewMain* page = pages != nullptr ? pages->Page() : nullptr;
  auto* view = reinterpret_cast<TMultiViewChild*>(id);
  return page != nullptr && page->HasView(view) ? view : nullptr;
}

void FrameCommandTarget::ApplyViewHotkeyCaptions() {
  FramePages* pages = Pages();
  if (pages == nullptr || pages->Page() == nullptr) return;
  for (TMultiViewChild* v : pages->Page()->Views()) v->ApplyHotkeyCaptions();
}

ViewId FrameCommandTarget::ActiveView() const {
  FramePages* pages = Pages();
  return pages != nullptr && pages->Page() != nullptr ? IdOf(pages->Page()->ActiveView()) : kNoView;
}

// The ids are a snapshot in the page's own order. A caller can run commands that close panes while
// walking the list, because each id is checked again when it is used.
std::vector<ViewId> FrameCommandTarget::PageViews() const {
  std::vector<ViewId> ids;
  FramePages* pages = Pages();
  if (pages == nullptr || pages->Page() == nullptr) return ids;
  for (TMultiViewChild* v : pages->Page()->Views()) ids.push_back(IdOf(v));
  return ids;
}

ViewId FrameCommandTarget::MaximisedView() const {
  FramePages* pages = Pages();
  return pages != nullptr && pages->Page() != nullptr ? IdOf(pages->Page()->MaximisedView()) : kNoView;
}

void FrameCommandTarget::InitViewAttributes(VIEW_ATTR_13* attr, int kind) {
  FramePages* pages = Pages();
  // Without a page container the record is left untouched, so the caller must not count on it
  // having been filled.
  if (pages == nullptr) return;
  ::InitViewAttributes(static_cast<int16_t>(kind), attr, pages->Resolver());
}

ViewId FrameCommandTarget::FindView(int kind, bool any) const {
  FramePages* pages = Pages();
  if (pages == nullptr || pages->Page() == nullptr) return kNoView;
  // View kinds are 16-bit in the page's interface, here as in the attribute and history calls, so
  // a larger value would be cut down.
  return IdOf(pages->Page()->FindView(static_cast<int16_t>(kind), any));
}

int FrameCommandTarget::ShowInLinkedViews(const ViewRequest& request, bool maximise) {
  FramePages* pages = Pages();
  // 0 also stands for a missing page container.
  return pages != nullptr ? pages->ShowInLinkedViews(request, maximise) : 0;
}

ViewId FrameCommandTarget::SwitchPaneView(const ViewRequest& request) {
  FramePages* pages = Pages();
  PageView* made = pages != nullptr ? pages->SwitchPaneView(request) : nullptr;
  // The id belongs to the view the switch produced. Callers should go on with it, as the id of the
  // view shown before may no longer be on the page.
  return made != nullptr ? made->Id() : kNoView;
}

int FrameCommandTarget::Kind(ViewId id) const {
  const TMultiViewChild* v = View(id);
  // 0 is the answer for a missing view, so callers can compare kinds without first testing whether
  // the pane still exists.
  return v != nullptr ? v->m_Attr.kind : 0;
}

HWND FrameCommandTarget::Window(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->Handle() : 0;
}

STKPTR FrameCommandTarget::Instrument(ViewId id) const {
  const TMultiViewChild* v = View(id);
  // A missing view gives a default-made instrument.
  return v != nullptr ? v->m_Attr.instrument : STKPTR{};
}

std::uint32_t FrameCommandTarget::Board(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->m_Attr.currentBlock : 0;
}

void FrameCommandTarget::ViewCommand(ViewId id, int code, const STKPTR& instrument, std::uint32_t arg,
                                     const ViewRequest* request) {
  // A command for a closed pane is dropped silently; the caller is not told.
  if (TMultiViewChild* v = View(id)) v->HandleCommand(code, instrument, arg, request);
}

void FrameCommandTarget::Activate(ViewId id) {
  if (TMultiViewChild* v = View(id)) v->Activate();
}

void FrameCommandTarget::RunViewHandler(ViewId id, ViewHandler handler) {
  if (TMultiViewChild* v = View(id)) v->RunHandler(handler);
}

// False, with the output untouched, when the view is gone, keeps no history or has no entry of
// this kind. FindNewest reports the last case with a negative index.
bool FrameCommandTarget::NewestHistory(ViewId id, int kind, VIEW_ATTR_13* out) const {
  const TMultiViewChild* v = View(id);
  if (v == nullptr || v->m_pHistory == nullptr) return false;
  const int newest = v->m_pHistory->FindNewest(static_cast<int16_t>(kind));
  if (newest < 0) return false;
  // The whole record is copied byte for byte, so the caller's copy stays as it is when the history
  // changes later. This holds only while VIEW_ATTR_13 can be copied as plain bytes; a member that
  // owns memory would break it.
  std::memcpy(static_cast<void*>(out), &v->m_pHistory->At(newest), sizeof(VIEW_ATTR_13));
  return true;
}

void FrameCommandTarget::ClearNewestHistoryFlags(ViewId id, int kind) {
  TMultiViewChild* v = View(id);
  if (v == nullptr || v->m_pHistory == nullptr) return;
  const int newest = v->m_pHistory->FindNewest(static_cast<int16_t>(kind));
  // Edits the stored entry in place, where NewestHistory gives out a copy. Both find the entry by
  // the same search, so they mean the same one as long as the history has not changed between the
  // two calls.
  if (newest >= 0) v->m_pHistory->Edit(newest).flags = 0;
}

HWND FrameCommandTarget::CaptionStrip(ViewId id) const {
  const TMultiViewChild* v = View(id);
  // Some views have no command box, so 0 can mean that as well as a missing view.
  return v != nullptr && v->m_pCmdBox != nullptr ? v->m_pCmdBox->m_hWnd : 0;
}

void FrameCommandTarget::AddToBlock(ViewId id, int blockId) {
  if (TMultiViewChild* v = View(id)) v->AddToBlock(blockId);
}

bool FrameCommandTarget::InTickMode(ViewId id) const {
  const TMultiViewChild* v = View(id);
  // False covers both a missing view and a chart outside tick mode.
  return v != nullptr && v->TickMode();
}

int FrameCommandTarget::Period(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->Period() : 0;
}

void FrameCommandTarget::SetPeriod(ViewId id, int period) {
  if (TMultiViewChild* v = View(id)) v->SetPeriod(period);
}

void FrameCommandTarget::ShowSubPage(ViewId id, int code) {
  if (TMultiViewChild* v = View(id)) v->ShowSubPage(code);
}

int FrameCommandTarget::SubPage(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->SubPage() : 0;
}

bool FrameCommandTarget::SideDealListExpanded(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr && v->SideDealListExpanded();
}

ExRights FrameCommandTarget::Adjustment(ViewId id) const {
  const TMultiViewChild* v = View(id);
  // A missing view reads as unadjusted.
  return v != nullptr ? v->Adjustment() : ExRights::kNone;
}

void FrameCommandTarget::SetAdjustment(ViewId id, ExRights adjustment) {
  if (TMultiViewChild* v = View(id)) v->SetAdjustment(adjustment);
}

InstrumentList FrameCommandTarget::OwnList(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->HandOver() : InstrumentList{};
}

std::vector<STKPTR> FrameCommandTarget::Rows(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->Rows() : std::vector<STKPTR>{};
}

int FrameCommandTarget::CurrentGridRow(ViewId id) const {
  const TMultiViewChild* v = View(id);
  // A missing view gives 0, so this number alone does not prove that the list exists.
  return v != nullptr ? v->CurrentGridRow() : 0;
}

std::vector<std::uint16_t> FrameCommandTarget::Tabs(ViewId id) const {
  const TMultiViewChild* v = View(id);
  if (v == nullptr) return {};
  // The stored count is held within the array before it is used as a length: -1 gives no tabs, and
  // a count above kViewBlockSlots gives kViewBlockSlots tabs.
  const int count = std::clamp(v->m_Attr.blockCount, 0, kViewBlockSlots);
  return std::vector<std::uint16_t>(v->m_Attr.blocks, v->m_Attr.blocks + count);
}

void FrameCommandTarget::SetTabs(ViewId id, const std::vector<std::uint16_t>& tabs) {
  TMultiViewChild* v = View(id);
  if (v == nullptr) return;
  // Tabs beyond the array's size are dropped from the end of the list.
  const size_t count = std::min<size_t>(tabs.size(), kViewBlockSlots);
  // Every slot is cleared first so that no old tab stays behind the new ones: two tabs written
  // over five leave slots 2 to 4 at zero.
  std::memset(v->m_Attr.blocks, 0, sizeof(v->m_Attr.blocks));
  std::copy_n(tabs.begin(), count, v->m_Attr.blocks);
  // The count is the number copied, not the number asked for, so Tabs() reads back just what was
  // stored. Only the attributes change here; no view method is called to show the new tabs.
  v->m_Attr.blockCount = static_cast<int32_t>(count);
}

void FrameCommandTarget::SetCurrentBoard(ViewId id, int board) {
  // Goes through the view, although Board() reads the stored block number directly.
  if (TMultiViewChild* v = View(id)) v->SetCurrentBoard(board);
}

void FrameCommandTarget::ShowBlockTab(ViewId id, int board) {
  if (TMultiViewChild* v = View(id)) v->ShowBlockTab(board);
}

std::uint32_t FrameCommandTarget::ListFlags(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->ListFlags() : 0;
}

HWND FrameCommandTarget::Grid(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->Grid() : 0;
}

void FrameCommandTarget::SetWheelScrolling(ViewId id) {
  if (TMultiViewChild* v = View(id)) v->SetWheelScrolling();
}

bool FrameCommandTarget::RankingSelection(ViewId id, STKPTR* out) const {
  const TMultiViewChild* v = View(id);
  // The view is asked only if it exists, so for a closed pane the output keeps its old value and
  // the result must be tested before it is used.
  return v != nullptr && v->RankingSelection(out);
}

}  // namespace app
