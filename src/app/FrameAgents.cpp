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

}  // namespace app
