#pragma once
// The main window's side of the data agents: the instruments the agents hold
// (for the real-time subscription) and their reload after a reconnection,
// over the process's agent array. GUI thread only.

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
};

}  // namespace app
