/*
 * Answers time queries from one replaceable source: an atomic pointer names the installed clock,
 * and null stands for the real one. Calendar fields are computed from UTC milliseconds by integer
 * arithmetic alone, with the offset added before the split and taken off again on the way back, so
 * the machine's time zone plays no part.
 */
#include "platform/clock/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

class RealClock final : public ClockSource {
 public:
  std::uint64_t monotonicMs() const override {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  std::int64_t utcMs() const override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }
};

RealClock& realClock() {
  static RealClock clock;
  return clock;
}

std::atomic<ClockSource*> gSource{nullptr};

// Days since 1970-01-01 to a civil date (proleptic Gregorian), and back.
void civilFromDays(std::int64_t z, int& y, unsigned& m, unsigned& d) {
  // Counts from 0000-03-01 instead, so that a leap day ends its year and eras of 146097 days (400
  // years) line up. Day 0 becomes 719468: era 4, day 135080 of it.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days before dividing by 365; 135080 gives year 369 of the era, day 306
  // counted from 1 March.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0: day 306 gives 10, which is January, so the year goes up by one,
  // to 1970.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

std::int64_t daysFromCivil(int y, unsigned m, unsigned d) {
  // January and February belong to the year that began the March before, as in civilFromDays.
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Division rounds toward zero, so inexact negatives need one less: -1 ms is day -1, which leaves
// 86399999 ms, or 23:59:59.999 on 1969-12-31.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

void ClockSource::sleepMs(std::uint64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

FakeClock::FakeClock(std::int64_t utcMs) : monotonicMs_(0), utcMs_(utcMs) {}
std::uint64_t FakeClock::monotonicMs() const { return monotonicMs_; }
std::int64_t FakeClock::utcMs() const { return utcMs_; }
void FakeClock::advance(std::uint64_t ms) {
  monotonicMs_ += ms;
  utcMs_ += static_cast<std::int64_t>(ms);
}
void FakeClock::setUtcMs(std::int64_t utcMs) { utcMs_ = utcMs; }
void FakeClock::setMonotonicMs(std::uint64_t ms) { monotonicMs_ = ms; }

void SetClockSource(ClockSource* source) { gSource.store(source); }

const ClockSource& CurrentClock() {
  ClockSource* s = gSource.load();
  return s ? *s : realClock();
}

std::uint64_t MonotonicMs() { return CurrentClock().monotonicMs(); }
std::int64_t UtcNowMs() { return CurrentClock().utcMs(); }

SYSTEMTIME SystemTimeFromUtcMs(std::int64_t utcMs, int offsetHours) {
  const std::int64_t ms = utcMs + static_cast<std::int64_t>(offsetHours) * 3'600'000;
  const std::int64_t days = floorDiv(ms, 86'400'000);
  const std::int64_t msOfDay = ms - days * 86'400'000;
  int y;
  unsigned m, d;
  civilFromDays(days, y, m, d);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  // Adding 11 keeps the sum positive for days before 1970: day 0 gives 4 and day -1 gives 3, with
  // Sunday as 0.
  st.wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  st.wHour = static_cast<WORD>(msOfDay / 3'600'000);
  st.wMinute = static_cast<WORD>(msOfDay / 60'000 % 60);
  st.wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
  st.wMilliseconds = static_cast<WORD>(msOfDay % 1000);
  return st;
}

std::int64_t UtcMsFromSystemTime(const SYSTEMTIME& st, int offsetHours) {
  const std::int64_t days = daysFromCivil(st.wYear, st.wMonth, st.wDay);
  const std::int64_t ms =
      days * 86'400'000 + st.wHour * 3'600'000LL + st.wMinute * 60'000LL + st.wSecond * 1000LL + st.wMilliseconds;
  return ms - static_cast<std::int64_t>(offsetHours) * 3'600'000;
}

}  // namespace platform

// The cast keeps the low 32 bits, so compare ticks by unsigned subtraction.
DWORD GetTickCount() { return static_cast<DWORD>(platform::MonotonicMs()); }

void GetSystemTime(SYSTEMTIME* st) { *st = platform::SystemTimeFromUtcMs(platform::UtcNowMs()); }

void GetLocalTime(SYSTEMTIME* st) {
  *st = platform::SystemTimeFromUtcMs(platform::UtcNowMs(), platform::kMarketUtcOffsetHours);
}

void Sleep(DWORD ms) {
  // Reads the pointer itself, since sleepMs is not const and CurrentClock hands out a const
  // source.
  platform::ClockSource* source = platform::gSource.load();
  if (source) {
    source->sleepMs(ms);
  } else {
    platform::realClock().sleepMs(ms);
  }
}
