/*
 * Replays queued plans against a drag session, one plan per drag in first-in, first-out order, and
 * records what the targets answered.
 */
#include "platform/dragdrop/ScriptedDrags.h"

namespace platform {

void ScriptedDrags::Script(std::vector<POINT> path, bool drop, DWORD keys) {
  plans_.push_back(Plan{std::move(path), drop, keys});
}

DWORD ScriptedDrags::RunDrag(DragSession& session) {
  // Copies the data, because the session only refers to the caller's, which may be gone after the
  // drag.
  drags_.push_back(Record{session.Data(), {}, DROPEFFECT_NONE});
  if (plans_.empty()) {
    session.Cancel();
    return DROPEFFECT_NONE;
  }
  const Plan plan = std::move(plans_.front());
  plans_.pop_front();
  for (POINT p : plan.path) drags_.back().effects.push_back(session.MoveTo(p, plan.keys));
  if (!plan.drop) {
    session.Cancel();
    return DROPEFFECT_NONE;
  }
  drags_.back().result = session.Drop(plan.keys);
  return drags_.back().result;
}

}  // namespace platform
