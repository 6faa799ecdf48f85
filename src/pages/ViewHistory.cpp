/*
 * Keeps the list of views a pane has shown and turns a view kind into a view through registered
 * builders. Push takes out a matching entry, makes room and then appends, so the newest record
 * stays last, which FindNewest and DropNewest rely on.
 */
#include "pages/ViewHistory.h"

#include <cstring>

namespace {
bool SameEntry(const VIEW_ATTR_13& a, const VIEW_ATTR_13& b) {
  if (a.kind != b.kind) return false;
  return a.kind != VIEW_TREND || (a.flags & kTrendTickFlag) == (b.flags & kTrendTickFlag);
}
}  // namespace

void ViewHistory::Push(const VIEW_ATTR_13& record) {
  for (int i = Count() - 1; i >= 0; --i) {
    if (SameEntry(At(i), record)) {
      items_.RemoveAt(i, 1);
      break;
    }
  }
  // Tested after the removal above: replacing an entry of a full history leaves 19 and drops
  // nothing, while a new entry cuts 20 to 15 and lands at index 15.
  if (Count() >= kCapacity) items_.RemoveAt(0, kDropWhenFull);
  const int at = Count();
  items_.SetSize(at + 1);
  if (Count() != at + 1) return;  // out of memory: the history just stays as it was
  VIEW_ATTR_13* slot = items_.GetData() + at;
  std::memcpy(static_cast<void*>(slot), &record, sizeof(record));
  std::memset(slot->handOver, 0, sizeof(slot->handOver));
}

int ViewHistory::FindNewest(int16_t kind) const {
  for (int i = Count() - 1; i >= 0; --i)
    if (At(i).kind == kind) return i;
  return -1;
}

void ViewHistory::DropNewest(int n) {
  if (n >= Count())
    items_.RemoveAll();
  else if (n > 0)
    items_.SetSize(Count() - n);
}

PaneView* ViewFactory::Build(int16_t kind, ViewSituation situation, const ViewBuildArgs& args) const {
  auto it = builders_.find(kind);
  // Kind 0 never takes this path, so a switch to it also tries the VIEW_REPORT builder before the
  // blank one.
  if (kind != 0 && it != builders_.end()) return it->second(args);
  if (situation == ViewSituation::kSwitch && kind != VIEW_REPORT) {
    auto report = builders_.find(VIEW_REPORT);
    if (report != builders_.end()) {
      ViewBuildArgs own = args;
      own.request = nullptr;
      return report->second(own);
    }
  }
  auto blank = builders_.find(0);
  if (blank == builders_.end()) return nullptr;
  ViewBuildArgs none = args;
  none.request = nullptr;
  if (situation == ViewSituation::kPageRead) none.data = nullptr;  // the data read is not used
  return blank->second(none);
}
