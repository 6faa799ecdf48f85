/*
 * Routes frame commands to the open page and its panes. Page-wide calls ask pages_ for the
 * container anew, so a container or page that appears or goes away between two calls is noticed
 * without any cached pointer. Calls on one pane first pass their ViewId through View(), which
 * turns it back into a pointer only after the page has confirmed it. When the container, page or
 * pane is missing, queries answer with a neutral value such as 0, false, an empty list or kNoView,
 * and commands do nothing.
 */
#include "app/PageCommandTarget.h"

#include <algorithm>
#include <cstring>

#include "app/FramePages.h"
#include "app/PaneAdapter.h"
#include "pages/TMVCmdBox.h"
#include "pages/TMultiViewChild.h"
#include "pages/TMultiViewMain.h"

namespace app {

namespace {

// The id is the pane's address as an integer, and PaneAdapter::Id() forms its value from the same
// address, so ids from either source compare equal. A null view may be passed and is converted
// like any other pointer.
ViewId IdOf(const TMultiViewChild* view) { return reinterpret_cast<ViewId>(view); }

}  // namespace

TMultiViewChild* PageCommandTarget::View(ViewId id) const {
  FramePages* pages = pages_ ? pages_() : nullptr;
  TMultiViewMain* page = pages != nullptr ? pages->Page() : nullptr;
  // The id may be the address of a pane that has since been deleted, so nothing here reads through
  // the pointer. It goes to HasView() first, and callers receive it only when the page still holds
  // that pane.
  auto* view = reinterpret_cast<TMultiViewChild*>(id);
  return page != nullptr && page->HasView(view) ? view : nullptr;
}

HWND PageCommandTarget::PageWindow() const {
  FramePages* pages = pages_ ? pages_() : nullptr;
  return pages != nullptr && pages->Page() != nullptr ? pages->Page()->Handle() : 0;
}

void PageCommandTarget::ApplyViewHotkeyCaptions() {
  FramePages* pages = pages_ ? pages_() : nullptr;
  if (pages == nullptr || pages->Page() == nullptr) return;
  for (TMultiViewChild* v : pages->Page()->Views()) v->ApplyHotkeyCaptions();
}

ViewId PageCommandTarget::ActiveView() const {
  FramePages* pages = pages_ ? pages_() : nullptr;
  return pages != nullptr && pages->Page() != nullptr ? IdOf(pages->Page()->ActiveView()) : kNoView;
}

// The ids are a snapshot in the order of the page's Views(). A caller may keep them while panes
// close, because later calls check the id again in View().
std::vector<ViewId> PageCommandTarget::PageViews() const {
  std::vector<ViewId> ids;
  FramePages* pages = pages_ ? pages_() : nullptr;
  if (pages == nullptr || pages->Page() == nullptr) return ids;
  for (TMultiViewChild* v : pages->Page()->Views()) ids.push_back(IdOf(v));
  return ids;
}

ViewId PageCommandTarget::MaximisedView() const {
  FramePages* pages = pages_ ? pages_() : nullptr;
  return pages != nullptr && pages->Page() != nullptr ? IdOf(pages->Page()->MaximisedView()) : kNoView;
}

// Needs the container for its Resolver() but no open page. Without a container the record is left
// as the caller passed it, so it must not be taken as initialised. The leading :: selects the
// global function; the bare name would find this member instead.
void PageCommandTarget::InitViewAttributes(VIEW_ATTR_13* attr, int kind) {
  FramePages* pages = pages_ ? pages_() : nullptr;
  if (pages == nullptr) return;
  ::InitViewAttributes(static_cast<int16_t>(kind), attr, pages->Resolver());
}

ViewId PageCommandTarget::FindView(int kind, bool any) const {
  FramePages* pages = pages_ ? pages_() : nullptr;
  if (pages == nullptr || pages->Page() == nullptr) return kNoView;
  return IdOf(pages->Page()->FindView(static_cast<int16_t>(kind), any));
}

int PageCommandTarget::ShowInLinkedViews(const ViewRequest& request, bool maximise) {
  FramePages* pages = pages_ ? pages_() : nullptr;
  return pages != nullptr ? pages->ShowInLinkedViews(request, maximise) : 0;
}

// The container returns a PageView rather than the pane itself, so the id comes from Id(); null
// means no pane was switched and becomes kNoView.
ViewId PageCommandTarget::SwitchPaneView(const ViewRequest& request) {
  FramePages* pages = pages_ ? pages_() : nullptr;
  PageView* made = pages != nullptr ? pages->SwitchPaneView(request) : nullptr;
  return made != nullptr ? made->Id() : kNoView;
}

// 0 stands for an unknown id and also for a blank pane: PaneAdapter::Shown() treats kind 0 as
// nothing to show.
int PageCommandTarget::Kind(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->m_Attr.kind : 0;
}

HWND PageCommandTarget::Window(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->Handle() : 0;
}

STKPTR PageCommandTarget::Instrument(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->m_Attr.instrument : STKPTR{};
}

// Reads the pane's record directly, whereas SetCurrentBoard() goes through the view's own method.
std::uint32_t PageCommandTarget::Board(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->m_Attr.currentBlock : 0;
}

// The pointer type of the last argument selects the HandleCommand overload that takes a request;
// PaneAdapter::HandleCommand reaches the one that takes an integer there.
void PageCommandTarget::ViewCommand(ViewId id, int code, const STKPTR& instrument, std::uint32_t arg,
                                    const ViewRequest* request) {
  if (TMultiViewChild* v = View(id)) v->HandleCommand(code, instrument, arg, request);
}

void PageCommandTarget::Activate(ViewId id) {
  if (TMultiViewChild* v = View(id)) v->Activate();
}

void PageCommandTarget::RunViewHandler(ViewId id, ViewHandler handler) {
  if (TMultiViewChild* v = View(id)) v->RunHandler(handler);
}

// Fills *out only when the result is true; on the false paths the caller's record keeps its old
// content.
bool PageCommandTarget::NewestHistory(ViewId id, int kind, VIEW_ATTR_13* out) const {
  const TMultiViewChild* v = View(id);
  if (v == nullptr || v->m_pHistory == nullptr) return false;
  const int newest = v->m_pHistory->FindNewest(static_cast<int16_t>(kind));
  if (newest < 0) return false;
  // Copies the whole record byte by byte, so later changes to *out do not reach the history entry.
  // The destination must have room for a full VIEW_ATTR_13.
  std::memcpy(static_cast<void*>(out), &v->m_pHistory->At(newest), sizeof(VIEW_ATTR_13));
  return true;
}

// Picks the entry the same way as NewestHistory(), so the two calls with the same id and kind meet
// the same entry as long as the history does not change in between. The flags are zeroed in place
// and the entry's other fields stay.
void PageCommandTarget::ClearNewestHistoryFlags(ViewId id, int kind) {
  TMultiViewChild* v = View(id);
  if (v == nullptr || v->m_pHistory == nullptr) return;
  const int newest = v->m_pHistory->FindNewest(static_cast<int16_t>(kind));
  if (newest >= 0) v->m_pHistory->Edit(newest).flags = 0;
}

HWND PageCommandTarget::CaptionStrip(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr && v->m_pCmdBox != nullptr ? v->m_pCmdBox->m_hWnd : 0;
}

void PageCommandTarget::AddToBlock(ViewId id, int blockId) {
  if (TMultiViewChild* v = View(id)) v->AddToBlock(blockId);
}

bool PageCommandTarget::InTickMode(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr && v->TickMode();
}

int PageCommandTarget::Period(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->Period() : 0;
}

void PageCommandTarget::SetPeriod(ViewId id, int period) {
  if (TMultiViewChild* v = View(id)) v->SetPeriod(period);
}

void PageCommandTarget::ShowSubPage(ViewId id, int code) {
  if (TMultiViewChild* v = View(id)) v->ShowSubPage(code);
}

int PageCommandTarget::SubPage(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->SubPage() : 0;
}

bool PageCommandTarget::SideDealListExpanded(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr && v->SideDealListExpanded();
}

ExRights PageCommandTarget::Adjustment(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->Adjustment() : ExRights::kNone;
}

void PageCommandTarget::SetAdjustment(ViewId id, ExRights adjustment) {
  if (TMultiViewChild* v = View(id)) v->SetAdjustment(adjustment);
}

InstrumentList PageCommandTarget::OwnList(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->HandOver() : InstrumentList{};
}

std::vector<STKPTR> PageCommandTarget::Rows(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->Rows() : std::vector<STKPTR>{};
}

int PageCommandTarget::CurrentGridRow(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->CurrentGridRow() : 0;
}

std::vector<std::uint16_t> PageCommandTarget::Tabs(ViewId id) const {
  const TMultiViewChild* v = View(id);
  if (v == nullptr) return {};
  // The count is stored in the record and could lie outside the array, so it is clamped before it
  // is used as a length: -1 gives an empty list, and kViewBlockSlots + 3 gives kViewBlockSlots
  // entries.
  const int count = std::clamp(v->m_Attr.blockCount, 0, kViewBlockSlots);
  return std::vector<std::uint16_t>(v->m_Attr.blocks, v->m_Attr.blocks + count);
}

// Replaces the tab list in the pane's record and calls nothing on the view itself. Tabs beyond
// kViewBlockSlots are dropped from the end.
void PageCommandTarget::SetTabs(ViewId id, const std::vector<std::uint16_t>& tabs) {
  TMultiViewChild* v = View(id);
  if (v == nullptr) return;
  const size_t count = std::min<size_t>(tabs.size(), kViewBlockSlots);
  // Clearing the array first leaves no old ids behind the new ones: going from three tabs to one
  // zeroes slots 1 and 2.
  std::memset(v->m_Attr.blocks, 0, sizeof(v->m_Attr.blocks));
  std::copy_n(tabs.begin(), count, v->m_Attr.blocks);
  // Stores the capped count, not tabs.size(), so that it matches the slots really filled.
  v->m_Attr.blockCount = static_cast<int32_t>(count);
}

void PageCommandTarget::SetCurrentBoard(ViewId id, int board) {
  if (TMultiViewChild* v = View(id)) v->SetCurrentBoard(board);
}

void PageCommandTarget::ShowBlockTab(ViewId id, int board) {
  if (TMultiViewChild* v = View(id)) v->ShowBlockTab(board);
}

std::uint32_t PageCommandTarget::ListFlags(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->ListFlags() : 0;
}

HWND PageCommandTarget::Grid(ViewId id) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr ? v->Grid() : 0;
}

void PageCommandTarget::SetWheelScrolling(ViewId id) {
  if (TMultiViewChild* v = View(id)) v->SetWheelScrolling();
}

// For an unknown id the test stops before the view is asked, so *out is not written.
bool PageCommandTarget::RankingSelection(ViewId id, STKPTR* out) const {
  const TMultiViewChild* v = View(id);
  return v != nullptr && v->RankingSelection(out);
}

}  // namespace app
