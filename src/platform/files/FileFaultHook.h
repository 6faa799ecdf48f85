// Test hook of the file layer: makes the Nth write, sync or rename fail, or
// "crash" there (or the Nth whole-buffer read fail, for readers that must not
// take a failed read for an empty file), so tests can loop over N and show that every writer of user
// files leaves the old or the new content and never a mix. Production code
// never arms it; when it is disarmed each check is one relaxed atomic load.
// Arm and disarm from the test thread only, while no file work runs elsewhere.
#pragma once

namespace platform {

enum class FileFaultOp { kWrite, kSync, kRename, kRead };

enum class FileFaultMode {
  kFail,   // the operation fails with an error (a write stores half its bytes, then reports no space)
  kCrash,  // as kFail, and the save transaction then leaves everything as a killed process would
};

// Counts operations of every kind from zero and makes the nth (1-based)
// operation of kind op fail. nth 0 disarms.
void ArmFileFault(FileFaultOp op, int nth, FileFaultMode mode = FileFaultMode::kFail);
void DisarmFileFaults();
// Operations of that kind seen since the last ArmFileFault/DisarmFileFaults.
int FileFaultOpsSeen(FileFaultOp op);
// True once an armed fault of mode kCrash has fired (cleared by arming or disarming).
bool FileFaultCrashed();

// The layer's own entry: counts one operation and says whether it must fail
// (errno is set for the caller). Used by the file layer, not by callers.
bool FileFaultShouldFail(FileFaultOp op);

// RAII for tests: arms on construction, disarms when it goes.
class ScopedFileFault {
 public:
  ScopedFileFault(FileFaultOp op, int nth, FileFaultMode mode = FileFaultMode::kFail) { ArmFileFault(op, nth, mode); }
  ~ScopedFileFault() { DisarmFileFaults(); }
  ScopedFileFault(const ScopedFileFault&) = delete;
  ScopedFileFault& operator=(const ScopedFileFault&) = delete;
};

}  // namespace platform
