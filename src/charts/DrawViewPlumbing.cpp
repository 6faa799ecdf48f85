// What the trend view and the K-line view do alike around their charts:
// taking the instrument of a show command, telling linked charts, the side
// panel's agents, the watch list, the agents' progress notices and key
// presses posted to the view itself.
#include "charts/TDrawView.h"

#include "market/CDataAgent.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"
#include "quotes/QuoteViewHost.h"

namespace {

// The main window's message for linked charts (its number is the frame's).
constexpr UINT kLinkViewsMessage = 2551;

}  // namespace

void TDrawView::TakeShownInstrument(const STKPTR& instrument, int block, std::intptr_t request) {
  if (!BrowseStepped) ReleaseBrowseList();
  BrowseStepped = 0;
  if (request != 0) TakeBrowseList(*reinterpret_cast<const ViewRequest*>(request));
  m_Attr.instrument = instrument;
  m_Attr.currentBlock = static_cast<std::uint32_t>(block);
  if (m_bActive) QuoteHost().SelectOrderContract(instrument);
}

void TDrawView::NotifyLinkedCharts() {
  SendMessage(QuoteHost().MainWindow(), kLinkViewsMessage, 0,
              reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
}

void TDrawView::ReloadSideAgents() {
  for (int agent : {TrendAgent(), TickDetailAgent(), TickAgent()})
    if (agent >= 0) CDataAgent::Reload(agent);
}

void TDrawView::ResubscribeSideAgents(bool allDeals) {
  UnsubscribeAgent(kAgentTrend);
  SubscribeAgent(kAgentTrend);
  UnsubscribeAgent(kAgentRecentTicks);
  SubscribeAgent(kAgentRecentTicks);
  UnsubscribeAgent(kAgentTicks);
  if (BigOrderThreshold > 1 || allDeals) SubscribeAgent(kAgentTicks);
}

void TDrawView::AddWatchedInstrument(EArray<STKMS>* list, const STKPTR& instrument, int cls) {
  if (list->GetCount() >= 256) return;
  if (!QuoteHost().HasMarketRight(instrument.market, cls)) return;
  for (int i = list->GetCount() - 1; i >= 0; --i) {
    const STKMS e = list->GetItem(i);
    if (e.market == instrument.market && e.index == instrument.index) return;
  }
  list->Add(STKMS{instrument.market, instrument.index});
}

int TDrawView::HeldModifiers(int shiftBit, int ctrlBit) {
  return ((GetKeyState(VK_SHIFT) & 0x8000) ? shiftBit : 0) | ((GetKeyState(VK_CONTROL) & 0x8000) ? ctrlBit : 0);
}

void TDrawView::PostKeyPress(WPARAM key) {
  PostMessage(Handle(), WM_KEYDOWN, key, 0);
  PostMessage(Handle(), WM_KEYUP, key, 0);
}
