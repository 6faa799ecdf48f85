/*
 * Reads the service's time, either a stored simulated value or the system clock plus an offset,
 * and turns a given millisecond reading into packed market minutes, seconds or minutes of the UTC
 * day.
 */
#include "quoteserver/ServerClock.h"

#include <chrono>

#include "quoteserver/PackedDate.h"

namespace quoteserver {

ServerClock::ServerClock() : simulated_(false) {}

ServerClock::ServerClock(std::int64_t utcMs) : simulated_(true), simMs_(utcMs) {}

ServerClock::ServerClock(Shifted, std::int64_t offsetMs) : simulated_(false), offsetMs_(offsetMs) {}

std::int64_t ServerClock::nowMs() const {
  if (simulated_) return simMs_.load();
  return offsetMs_ +
         std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
             .count();
}

std::uint32_t ServerClock::marketPackedAt(std::int64_t utcMs, int hourOffset) {
  return PackedDate::fromUnix(utcMs / 1000, hourOffset);
}

int ServerClock::marketSecondAt(std::int64_t utcMs) { return static_cast<int>((utcMs / 1000) % 60); }

int ServerClock::utcMinuteOfDayAt(std::int64_t utcMs) {
  const std::int64_t s = utcMs / 1000;
  // At 09:31:20 UTC s % 86400 is 34280, and dividing by 60 drops the seconds to give minute 571.
  return static_cast<int>((s % 86400) / 60);
}

}  // namespace quoteserver
