/*
 * Presents a page pane to the frame as a PageView. Simple state is read straight from the pane's
 * record and flags, and the rest is passed on to the pane's methods. The constructor is private,
 * so adapters come from Of().
 */
#include "app/PaneAdapter.h"

#include "pages/TMultiViewChild.h"

namespace app {

PaneAdapter::PaneAdapter(TMultiViewChild& pane) : QObject(&pane), pane_(pane) { setObjectName("PaneAdapter"); }

PaneAdapter* PaneAdapter::Of(TMultiViewChild* pane) {
  // The pane's Qt child list serves as the lookup, so no separate map has to be kept in step with
  // closing panes.
  for (QObject* child : pane->children()) {
    if (auto* adapter = dynamic_cast<PaneAdapter*>(child)) return adapter;
  }
  // The constructor passes the pane as parent, which enters the adapter in that child list: the
  // next call finds it, and the pane deletes it.
  return new PaneAdapter(*pane);
}

int PaneAdapter::Kind() const { return pane_.m_Attr.kind; }
STKPTR PaneAdapter::Instrument() const { return pane_.m_Attr.instrument; }
bool PaneAdapter::Shown() const { return pane_.m_bAttached != 0 && pane_.m_Attr.kind != 0; }
bool PaneAdapter::Linked() const { return pane_.m_bLinked != 0; }
std::int32_t PaneAdapter::CurrentBlock() const { return static_cast<std::int32_t>(pane_.m_Attr.currentBlock); }
void PaneAdapter::SetCurrentBlock(std::int32_t id) { pane_.m_Attr.currentBlock = static_cast<std::uint32_t>(id); }

// The casts treat the arguments differently: 0xFFFFFFFF becomes -1 as arg1, but stays 4294967295
// as arg2 where intptr_t has 64 bits.
void PaneAdapter::HandleCommand(int code, const STKPTR& instrument, std::uint32_t arg1, std::uint32_t arg2) {
  pane_.HandleCommand(code, instrument, static_cast<int>(arg1), static_cast<std::intptr_t>(arg2));
}

void PaneAdapter::Attach() { pane_.Attach(); }
void PaneAdapter::ApplyDisplaySettings() { pane_.ApplyDisplaySettings(); }
void PaneAdapter::Call(ViewCall call, std::int64_t arg) { pane_.Call(call, arg); }
bool PaneAdapter::InTickMode() const { return pane_.TickMode(); }
std::uint32_t PaneAdapter::NewsFilter() const { return pane_.NewsFilter(); }
std::string PaneAdapter::ArticleFile() const { return pane_.ArticleFile(); }
void PaneAdapter::InsertHeadline(const std::string& line, std::uint32_t id) { pane_.InsertHeadline(line, id); }
std::uint32_t PaneAdapter::ExchangeNumber() const { return pane_.ExchangeNumber(); }
HWND PaneAdapter::Window() const { return pane_.Handle(); }

}  // namespace app
