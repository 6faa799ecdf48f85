/*
 * Keeps the armed timers in an unsorted vector and scans it for the next one. Set and TakeDue
 * stamp each arming with a due time and a growing order number. NextDueMs tells a caller when to
 * wake, and TakeDue, called repeatedly with one round number, hands out the due timers one by one.
 * The loop backend hears of timers being set, killed or taken.
 */
#include "platform/clock/TimerTable.h"

#include <algorithm>

#include "platform/clock/Clock.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WindowRegistry.h"

namespace platform {
namespace {
// Windows raises shorter intervals to this floor; it also keeps a 0 interval
// from spinning the loop.
constexpr UINT kMinimumIntervalMs = 10;

void timersChanged() {
  if (LoopBackend* backend = CurrentLoopBackend()) backend->TimersChanged();
}
}  // namespace

TimerTable& TimerTable::Instance() {
  // Never destroyed, so a ScopedTimer that dies during program exit can still reach the table.
  static TimerTable* table = new TimerTable;
  return *table;
}

std::uintptr_t TimerTable::Set(HWND hwnd, std::uintptr_t id, UINT intervalMs, TIMERPROC proc) {
  // Without a window the given id is ignored, so such a timer can't be re-armed, only killed by
  // the id returned.
  if (hwnd == 0) id = nextAnonymousId_++;
  intervalMs = std::max(intervalMs, kMinimumIntervalMs);
  Timer timer{hwnd, id, intervalMs, proc, MonotonicMs() + intervalMs, nextOrder_++};
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const Entry& e) { return e.timer.hwnd == hwnd && e.timer.id == id; });
  // Re-arming also clears firedRound. Rounds passed to TakeDue must not be 0, or a timer that has
  // not fired would look as if it had.
  if (it != timers_.end())
    *it = Entry{timer, 0};
  else
    timers_.push_back(Entry{timer, 0});
  timersChanged();
  return id;
}

bool TimerTable::Kill(HWND hwnd, std::uintptr_t id) {
  auto it = std::find_if(timers_.begin(), timers_.end(),
                         [&](const Entry& e) { return e.timer.hwnd == hwnd && e.timer.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  timersChanged();
  return true;
}

bool TimerTable::Armed(HWND hwnd, std::uintptr_t id) const {
  return std::any_of(timers_.begin(), timers_.end(),
                     [&](const Entry& e) { return e.timer.hwnd == hwnd && e.timer.id == id; });
}

void TimerTable::KillAllOf(HWND hwnd) {
  std::erase_if(timers_, [&](const Entry& e) { return e.timer.hwnd == hwnd; });
  timersChanged();
}

void TimerTable::Clear() { timers_.clear(); }

std::optional<std::uint64_t> TimerTable::NextDueMs() const {
  std::optional<std::uint64_t> next;
  for (const Entry& e : timers_)
    if (!next || e.timer.dueMs < *next) next = e.timer.dueMs;
  return next;
}

std::optional<TimerTable::Timer> TimerTable::TakeDue(std::uint64_t nowMs, std::uint64_t round) {
  Entry* best = nullptr;
  for (Entry& e : timers_) {
    if (e.timer.dueMs > nowMs || e.firedRound == round) continue;
    if (!best || e.timer.dueMs < best->timer.dueMs ||
        (e.timer.dueMs == best->timer.dueMs && e.timer.order < best->timer.order))
      best = &e;
  }
  if (!best) return std::nullopt;
  // The copy keeps the due time that fired; the entry is re-armed before the caller gets the copy,
  // so a handler may then kill or reset it.
  Timer fired = best->timer;
  best->firedRound = round;
  // Counted from now and not from the old due time: 100 ms due at 1000 but taken at 1350 is next
  // due at 1450.
  best->timer.dueMs = nowMs + best->timer.intervalMs;
  best->timer.order = nextOrder_++;
  timersChanged();
  return fired;
}

}  // namespace platform

std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, UINT intervalMs, TIMERPROC proc) {
  platform::AssertGuiThread("SetTimer");
  if (hwnd != 0 && !IsWindow(hwnd)) return 0;
  return platform::TimerTable::Instance().Set(hwnd, id, intervalMs, proc);
}

BOOL KillTimer(HWND hwnd, std::uintptr_t id) {
  platform::AssertGuiThread("KillTimer");
  return platform::TimerTable::Instance().Kill(hwnd, id) ? TRUE : FALSE;
}
