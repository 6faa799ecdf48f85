// Owns one window timer: armed on construction, killed on destruction, so a
// timer can never outlive the object that handles it. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/clock/TimerTable.h"

namespace platform {

class ScopedTimer {
 public:
  ScopedTimer() = default;
  ScopedTimer(HWND hwnd, std::uintptr_t id, UINT intervalMs) { Start(hwnd, id, intervalMs); }
  ~ScopedTimer() { Stop(); }
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;

  // (Re)arms the timer; false when the window does not exist.
  bool Start(HWND hwnd, std::uintptr_t id, UINT intervalMs) {
    Stop();
    if (SetTimer(hwnd, id, intervalMs, nullptr) == 0) return false;
    hwnd_ = hwnd;
    id_ = id;
    return true;
  }
  void Stop() {
    if (hwnd_ != 0) KillTimer(hwnd_, id_);
    hwnd_ = 0;
  }
  bool Running() const { return hwnd_ != 0; }

 private:
  HWND hwnd_ = 0;
  std::uintptr_t id_ = 0;
};

}  // namespace platform
