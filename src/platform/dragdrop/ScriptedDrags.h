// The test driver's drag host: each drag follows a scripted path of screen
// points, then is dropped (or cancelled); every drag is recorded with the
// effects seen along the way. An unscripted drag is cancelled at once.
// GUI thread only.
#pragma once

#include <deque>
#include <vector>

#include "platform/dragdrop/DragDrop.h"

namespace platform {

class ScriptedDrags final : public DragHost {
 public:
  struct Record {
    DragData data;
    std::vector<DWORD> effects;  // after each point
    DWORD result = DROPEFFECT_NONE;
  };
  // The next drag moves through `path`, then drops (or cancels) there.
  void Script(std::vector<POINT> path, bool drop = true, DWORD keys = 0);
  const std::vector<Record>& Drags() const { return drags_; }

  DWORD RunDrag(DragSession& session) override;

 private:
  struct Plan {
    std::vector<POINT> path;
    bool drop;
    DWORD keys;
  };
  std::deque<Plan> plans_;
  std::vector<Record> drags_;
};

}  // namespace platform
