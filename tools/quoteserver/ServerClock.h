// The service's clock: the real clock, or a simulated one that tests set and
// move forward. Milliseconds of UTC since the epoch; safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace quoteserver {

class ServerClock {
 public:
  // Real time.
  ServerClock();
  // Simulated, starting at `utcMs`.
  explicit ServerClock(std::int64_t utcMs);
  // Real time shifted by offsetMs: another process's simulated clock that
  // runs at real speed, followed from outside.
  static constexpr struct Shifted {
  } kShifted{};
  ServerClock(Shifted, std::int64_t offsetMs);

  std::int64_t nowMs() const;
  bool simulated() const { return simulated_; }
  void advance(std::int64_t ms) {
    simMs_ += ms;
    if (onChange_) onChange_();
  }
  void set(std::int64_t utcMs) {
    simMs_ = utcMs;
    if (onChange_) onChange_();
  }
  // Called after every move of the simulated clock (from the thread that moved
  // it), so the service serves the new time at once. Set before serving starts.
  void onChange(std::function<void()> fn) { onChange_ = std::move(fn); }

  // Market time (UTC plus the hour offset) as a packed minute and its second.
  std::uint32_t marketPacked(int hourOffset = 8) const { return marketPackedAt(nowMs(), hourOffset); }
  int marketSecond() const { return marketSecondAt(nowMs()); }
  // Minute of the UTC day.
  int utcMinuteOfDay() const { return utcMinuteOfDayAt(nowMs()); }
  // The same of one reading of the clock: what belongs together is read once,
  // or a move from another thread in between tears it (a new minute with the old second).
  static std::uint32_t marketPackedAt(std::int64_t utcMs, int hourOffset = 8);
  static int marketSecondAt(std::int64_t utcMs);
  static int utcMinuteOfDayAt(std::int64_t utcMs);

 private:
  bool simulated_;
  std::atomic<std::int64_t> simMs_{0};
  std::int64_t offsetMs_ = 0;  // of a shifted real clock
  std::function<void()> onChange_;
};

}  // namespace quoteserver
