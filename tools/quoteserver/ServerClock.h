// The service's clock: the real clock, or a simulated one that tests set and
// move forward. Milliseconds of UTC since the epoch; safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace quoteserver {

class ServerClock {
 public:
  // Real time.
  ServerClock();
  // Simulated, starting at `utcMs`.
  explicit ServerClock(std::int64_t utcMs);

  std::int64_t nowMs() const;
  bool simulated() const { return simulated_; }
  void advance(std::int64_t ms) { simMs_ += ms; }
  void set(std::int64_t utcMs) { simMs_ = utcMs; }

  // Market time (UTC plus the hour offset) as a packed minute and its second.
  std::uint32_t marketPacked(int hourOffset = 8) const;
  int marketSecond() const;
  // Minute of the UTC day.
  int utcMinuteOfDay() const;

 private:
  bool simulated_;
  std::atomic<std::int64_t> simMs_{0};
};

}  // namespace quoteserver
