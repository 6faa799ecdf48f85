#pragma once
// The main window's side of the data agents: the instruments the agents hold
// (for the real-time subscription), their reloads, and the pushed quotes and
// finished downloads handed to them, over the process's agent array. GUI
// thread only.

#include <vector>

#include "app/FrameNeighbours.h"

namespace app {

class FrameAgents : public DataAgentSide {
 public:
  // The instrument of every agent in use, in array order; a released slot
  // names no data any view shows, so it adds nothing.
  std::vector<STKMS> AgentInstruments() override;
  // Every agent in use reloads from the cache and asks again for what it lacks.
  void ReloadAll() override;
  void DispatchQuote(const STKPTR& instrument, const STKREAL& quote, std::uint32_t flags) override;
  // `percent` 100 ends a download; below it the views hear of progress.
  void DispatchDownload(const STKPTR& instrument, int kind, int cycle, int percent) override;
  void ReloadMarket(int market, int cls) override;
};

}  // namespace app
