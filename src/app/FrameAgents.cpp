/*
 * Hands the main window's requests on to CDataAgent's static functions, unwrapping each instrument
 * to its plain value on the way.
 */
#include "app/FrameAgents.h"

#include "market/CDataAgent.h"

namespace app {

std::vector<STKMS> FrameAgents::AgentInstruments() {
  std::vector<STKMS> out;
  const int count = CDataAgent::Agents().GetCount();
  for (int i = 0; i < count; ++i) {
    const CDataAgent* a = CDataAgent::At(i);
    // Empty slots are skipped as well as inactive agents. Repeats are kept, so two agents on one
    // instrument list it twice.
    if (a != nullptr && a->IsActive()) out.push_back(STKMS{a->instrument.market, a->instrument.index});
  }
  return out;
}

// 255 in both places stands for every market and every class.
void FrameAgents::ReloadAll() { CDataAgent::ReloadMarket(255, 255); }

void FrameAgents::DispatchQuote(const STKPTR& instrument, const STKREAL& quote, std::uint32_t flags) {
  CDataAgent::DispatchQuote(instrument.Value(), quote, flags);
}

void FrameAgents::DispatchDownload(const STKPTR& instrument, int kind, int cycle, int percent) {
  CDataAgent::DispatchDownload(instrument.Value(), kind, cycle, static_cast<WPARAM>(percent));
}

void FrameAgents::ReloadMarket(int market, int cls) { CDataAgent::ReloadMarket(market, cls); }

}  // namespace app
