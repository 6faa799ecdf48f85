// The clock service: every reading of time in the program goes through here, so
// tests can replace the real clock with a fake one that they set and advance.
// Thread-safe: any thread may read the clock; only tests install a fake.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/windows/WinTypes.h"

namespace platform {

// Where the time comes from. The real source reads the system clocks; the fake
// one (FakeClock) is moved by tests.
class ClockSource {
 public:
  virtual ~ClockSource() = default;
  // Milliseconds on a clock that never goes back (not tied to the calendar).
  virtual std::uint64_t monotonicMs() const = 0;
  // Milliseconds since 1970-01-01 00:00 UTC.
  virtual std::int64_t utcMs() const = 0;
  // Lets ms pass: the real clock blocks the calling thread, a fake one just
  // moves forward, so code that pauses never makes a test wait.
  virtual void sleepMs(std::uint64_t ms);
};

// A clock tests set and advance by hand. Starts at monotonic 0 and the given
// UTC time. Worker threads may read it while the test moves it.
class FakeClock final : public ClockSource {
 public:
  explicit FakeClock(std::int64_t utcMs = 1'700'000'000'000);
  std::uint64_t monotonicMs() const override;
  std::int64_t utcMs() const override;
  void advance(std::uint64_t ms);         // moves both clocks forward
  void setUtcMs(std::int64_t utcMs);      // moves the calendar only (a clock correction)
  void setMonotonicMs(std::uint64_t ms);  // e.g. just before the 32-bit tick wrap
  void sleepMs(std::uint64_t ms) override { advance(ms); }

 private:
  std::atomic<std::uint64_t> monotonicMs_;
  std::atomic<std::int64_t> utcMs_;
};

// Installs a clock source (null restores the real clock). The caller keeps
// ownership and keeps the source alive while it is installed.
void SetClockSource(ClockSource* source);
const ClockSource& CurrentClock();

// For tests: a fake clock installed for the scope, the real one restored after.
class ScopedFakeClock {
 public:
  explicit ScopedFakeClock(std::int64_t utcMs = 1'700'000'000'000) : clock_(utcMs) { SetClockSource(&clock_); }
  ~ScopedFakeClock() { SetClockSource(nullptr); }
  ScopedFakeClock(const ScopedFakeClock&) = delete;
  ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;
  FakeClock& clock() { return clock_; }

 private:
  FakeClock clock_;
};

std::uint64_t MonotonicMs();
std::int64_t UtcNowMs();

// Market local time is UTC plus a fixed offset, computed: never the machine's zone.
inline constexpr int kMarketUtcOffsetHours = 8;
// Broken-down time of a UTC instant shifted by offsetHours.
SYSTEMTIME SystemTimeFromUtcMs(std::int64_t utcMs, int offsetHours = 0);
std::int64_t UtcMsFromSystemTime(const SYSTEMTIME& st, int offsetHours = 0);

}  // namespace platform

// Milliseconds since the clock started, as a 32-bit counter that wraps every ~49.7 days.
DWORD GetTickCount();
// Current UTC time.
void GetSystemTime(SYSTEMTIME* st);
// Pauses the calling thread for ms on the clock service (at once under a fake clock).
void Sleep(DWORD ms);
// Current market local time (UTC+8).
void GetLocalTime(SYSTEMTIME* st);
