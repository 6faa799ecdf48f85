// Holds an ECriticalSection for the lifetime of a scope. Leaves it on the same
// thread that took it, and only when it was actually taken.
#pragma once

#include "core/ECriticalSection.h"

class EAutoLock {
 public:
  // A null section takes nothing and leaves nothing.
  explicit EAutoLock(ECriticalSection* section) : held_(section != nullptr ? section->Lock() : 0), section_(section) {}
  ~EAutoLock() {
    if (held_ != 0) section_->Unlock();
  }

  EAutoLock(const EAutoLock&) = delete;
  EAutoLock& operator=(const EAutoLock&) = delete;

  bool IsHeld() const { return held_ != 0; }

 private:
  int held_;
  ECriticalSection* section_;
};
