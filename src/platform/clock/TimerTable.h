// Window timers on the clock service. A timer belongs to (window, id); setting
// it again re-arms it. Due timers are fired by the loop after the queue is
// empty, in order of due time (then of arming); a timer fires at most once per
// round and is re-armed from the time it fired, so a slow handler never
// causes a burst. A killed timer, or one of a destroyed window, never fires.
// GUI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/windows/WinTypes.h"

using TIMERPROC = void (*)(HWND, UINT, std::uintptr_t, DWORD);

namespace platform {

class TimerTable {
 public:
  struct Timer {
    HWND hwnd;
    std::uintptr_t id;
    UINT intervalMs;
    TIMERPROC proc;
    std::uint64_t dueMs;
    std::uint64_t order;  // arming sequence, breaks ties
  };

  static TimerTable& Instance();

  std::uintptr_t Set(HWND hwnd, std::uintptr_t id, UINT intervalMs, TIMERPROC proc);
  bool Kill(HWND hwnd, std::uintptr_t id);
  void KillAllOf(HWND hwnd);
  void Clear();
  std::optional<std::uint64_t> NextDueMs() const;
  // The earliest timer due at nowMs that has not fired in this round (order above).
  std::optional<Timer> TakeDue(std::uint64_t nowMs, std::uint64_t round);
  std::size_t Count() const { return timers_.size(); }
  // Whether the window's timer `id` is armed.
  bool Armed(HWND hwnd, std::uintptr_t id) const;

 private:
  struct Entry {
    Timer timer;
    std::uint64_t firedRound = 0;
  };
  TimerTable() = default;
  std::vector<Entry> timers_;
  std::uint64_t nextOrder_ = 1;
  std::uintptr_t nextAnonymousId_ = 0x7FFF0000;
};

}  // namespace platform

// Arms a timer: WM_TIMER (wParam id) to the window, or proc called, every
// intervalMs (at least 10). Returns the id (a fresh one for a null window), 0 on failure.
std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, UINT intervalMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, std::uintptr_t id);
