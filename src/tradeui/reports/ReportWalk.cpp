/*
 * Works out report ranges and steps through their days. Day texts are turned into UTC milliseconds
 * and back, so month and year ends need no special steps. The walk counts back from the range's
 * end with a day counter and does not read the start text, so end and dayCount must fit together.
 * Call Start first, then NextReportDay until it returns false; that resets the counter, and a
 * further call would begin the range again.
 */
#include "tradeui/reports/ReportWalk.h"

#include <cstdio>

#include "core/PackedTime.h"
#include "platform/clock/Clock.h"

namespace tradeui {
namespace {

constexpr std::int64_t kDayMs = 86400000;

bool ParseDay(const std::string& day, SYSTEMTIME* st) {
  unsigned y = 0, m = 0, d = 0;
  if (day.size() != 8 || std::sscanf(day.c_str(), "%4u%2u%2u", &y, &m, &d) != 3) return false;
  if (y < 1900 || y > 4000 || m < 1 || m > 12 || d < 1 || d > MonthLength(y, m)) return false;
  *st = SYSTEMTIME{};
  st->wYear = static_cast<WORD>(y);
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(d);
  // The same second for each parsed day, so two days differ by a whole multiple of kDayMs.
  st->wSecond = 1;
  return true;
}

std::string DayText(const SYSTEMTIME& st) {
  char text[16];
  std::snprintf(text, sizeof text, "%04u%02u%02u", unsigned{st.wYear}, unsigned{st.wMonth}, unsigned{st.wDay});
  return text;
}

// The market's local date of a UTC instant, as text.
std::string LocalDay(std::int64_t utcMs) {
  return DayText(platform::SystemTimeFromUtcMs(utcMs, platform::kMarketUtcOffsetHours));
}

ReportRange Backwards(std::int64_t utcNowMs, int days) {
  // Ends with yesterday: on 15 March, 7 days run from the 8th to the 14th.
  return {LocalDay(utcNowMs - days * kDayMs), LocalDay(utcNowMs - kDayMs), days};
}

}  // namespace

ReportRange LastWeekRange(std::int64_t utcNowMs) { return Backwards(utcNowMs, 7); }
ReportRange LastMonthRange(std::int64_t utcNowMs) { return Backwards(utcNowMs, 30); }

bool PickedRange(const std::string& first, const std::string& last, ReportRange* range) {
  SYSTEMTIME a, b;
  if (!ParseDay(first, &a) || !ParseDay(last, &b)) return false;
  // Both ends count: 20240228 and 20240301 lie 2 days apart and give a dayCount of 3.
  const std::int64_t from = platform::UtcMsFromSystemTime(a), to = platform::UtcMsFromSystemTime(b);
  if (to < from) return false;
  *range = {first, last, static_cast<int>((to - from) / kDayMs) + 1};
  return true;
}

std::uint32_t PackedDayOf(const std::string& day) {
  SYSTEMTIME st;
  if (!ParseDay(day, &st)) return 0;
  return MakePackedTime(st.wYear, st.wMonth, st.wDay);
}

void ReportWalk::Start(const ReportRange& range, std::uint32_t dateLimit, NonTradingDay nonTrading) {
  range_ = range;
  limit_ = dateLimit;
  nonTrading_ = std::move(nonTrading);
  Stop();
}

void ReportWalk::Stop() {
  current_.clear();
  k_ = 0;
}

bool ReportWalk::NextReportDay() {
  SYSTEMTIME end;
  if (!ParseDay(range_.end, &end)) return Stop(), false;
  const std::int64_t endMs = platform::UtcMsFromSystemTime(end);
  for (;;) {
    // The range has dayCount days: no more steps than that, whatever the texts hold.
    if (current_ == range_.end || k_ >= range_.dayCount) return Stop(), false;
    // With 7 days ending on the 14th, the first step goes back 6 days, to the 8th.
    const std::int64_t dayMs = endMs - std::int64_t{range_.dayCount - (k_ + 1)} * kDayMs;
    ++k_;
    const SYSTEMTIME day = platform::SystemTimeFromUtcMs(dayMs);
    current_ = DayText(day);
    const std::uint32_t packed = MakePackedTime(day.wYear, day.wMonth, day.wDay);
    if (packed >= limit_) return Stop(), false;
    // Without a callback, each day before the limit counts as a trading day.
    if (!nonTrading_ || !nonTrading_(packed)) return true;
  }
}

}  // namespace tradeui
