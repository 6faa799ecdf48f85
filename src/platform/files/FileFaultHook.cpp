/*
 * Holds one armed fault in process-wide atomics: arming clears the counts, stores target and mode,
 * and raises the flag last; each file operation then counts itself and fails when it reaches the
 * target.
 */
#include "platform/files/FileFaultHook.h"

#include <atomic>
#include <cerrno>

namespace platform {
namespace {

// One slot per FileFaultOp value; index() does not check its result, so a new kind needs a larger
// count.
constexpr int kOps = 4;

std::atomic<bool> gArmed{false};
std::atomic<int> gTarget[kOps];
std::atomic<int> gSeen[kOps];
std::atomic<int> gMode{0};
std::atomic<bool> gCrashed{false};

int index(FileFaultOp op) { return static_cast<int>(op); }

void resetCounts() {
  for (int i = 0; i < kOps; ++i) {
    gTarget[i].store(0);
    gSeen[i].store(0);
  }
  gCrashed.store(false);
}

int errorFor(FileFaultOp op) { return op == FileFaultOp::kWrite ? ENOSPC : EIO; }

}  // namespace

void ArmFileFault(FileFaultOp op, int nth, FileFaultMode mode) {
  resetCounts();
  gTarget[index(op)].store(nth);
  gMode.store(static_cast<int>(mode));
  gArmed.store(true);
}

void DisarmFileFaults() {
  gArmed.store(false);
  resetCounts();
}

int FileFaultOpsSeen(FileFaultOp op) { return gSeen[index(op)].load(); }

bool FileFaultCrashed() { return gCrashed.load(); }

bool FileFaultShouldFail(FileFaultOp op) {
  if (!gArmed.load(std::memory_order_relaxed)) return false;
  // A dead process does nothing more; what a later one reads is on disk.
  if (gCrashed.load() && op != FileFaultOp::kRead) {
    errno = errorFor(op);
    return true;
  }
  const int seen = gSeen[index(op)].fetch_add(1) + 1;
  // Only an exact hit fails: with nth 3 in kFail mode, the first two pass, the third fails and the
  // fourth passes. Counts start at 1, so a target of 0 never fires.
  if (seen != gTarget[index(op)].load()) return false;
  if (gMode.load() == static_cast<int>(FileFaultMode::kCrash)) gCrashed.store(true);
  errno = errorFor(op);
  return true;
}

}  // namespace platform
