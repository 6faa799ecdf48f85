#include "app/FrameAgents.h"

#include "market/CDataAgent.h"

namespace app {

std::vector<STKMS> FrameAgents::AgentInstruments() {
  std::vector<STKMS> out;
  const int count = CDataAgent::Agents().GetCount();
  for (int i = 0; i < count; ++i) {
    const CDataAgent* a = CDataAgent::At(i);
    if (a != nullptr && a->IsActive()) out.push_back(STKMS{a->instrument.market, a->instrument.index});
  }
  return out;
}

void FrameAgents::ReloadAll() {
  // Every market and class: each agent in use, in array order. A reload
  // never adds agents, but the count is read each time all the same.
  for (int i = 0; i < CDataAgent::Agents().GetCount(); ++i) {
    const CDataAgent* a = CDataAgent::At(i);
    if (a != nullptr && a->IsActive()) CDataAgent::Reload(i);
  }
}

void FrameAgents::DispatchQuote(const STKPTR& instrument, const STKREAL& quote, std::uint32_t flags) {
  CDataAgent::DispatchQuote(instrument.Value(), quote, flags);
}

void FrameAgents::DispatchDownload(const STKPTR& instrument, int kind, int cycle, int percent) {
  CDataAgent::DispatchDownload(instrument.Value(), kind, cycle, static_cast<WPARAM>(percent));
}

void FrameAgents::ReloadMarket(int market, int cls) { CDataAgent::ReloadMarket(market, cls); }

}  // namespace app
