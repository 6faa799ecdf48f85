// The market clock: market time, trading dates and the trading-minute index.
#include "market/PackedDate.h"
#include "market/TMarketData.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"
#include "platform/clock/Clock.h"

namespace {
constexpr int kMinutesPerDay = 1440;
}

int TMarketData::SessionCount(int cls) const {
  if (cls < 0 || cls >= info_.classCount) return 0;
  int n = info_.classes[cls].sessionCount;
  return n > 4 ? 4 : n;
}

// A session whose end lies before its start runs past midnight.
TMarketData::Span TMarketData::SessionSpan(int cls, int k) const {
  const MKCLASS& c = info_.classes[cls];
  int start = c.sessionStart[k] % kMinutesPerDay;
  int end = c.sessionEnd[k];
  int length = end >= start ? end - start : end + kMinutesPerDay - start;
  return Span{start, length};
}

int TMarketData::TotalSessionMinutes(int cls) const {
  int total = 0;
  for (int k = 0; k < SessionCount(cls); ++k) total += SessionSpan(cls, k).length;
  return total;
}

// Sessions are walked in trading order. When a class trades across midnight
// (a session starts before the previous one ends on the clock), minutes are
// measured from the first session's start so the hours after midnight count
// after the evening ones instead of before the open.
int TMarketData::MinutesSinceOpen(int m, int cls) const {
  int sessions = SessionCount(cls);
  int total = TotalSessionMinutes(cls);
  if (sessions == 0 || total <= 0) return 0;
  bool wraps = false;
  for (int k = 0; k < sessions; ++k) {
    Span s = SessionSpan(cls, k);
    if (s.start + s.length > kMinutesPerDay) wraps = true;
    if (k > 0 && s.start < SessionSpan(cls, k - 1).start) wraps = true;
  }
  int origin = wraps ? SessionSpan(cls, 0).start : 0;
  auto shifted = [&](int minute) { return wraps ? (minute - origin + 2 * kMinutesPerDay) % kMinutesPerDay : minute; };
  int mm = shifted(m);
  int sum = 0;
  for (int k = 0; k < sessions; ++k) {
    Span s = SessionSpan(cls, k);
    int start = shifted(s.start);
    int end = start + s.length;
    if (mm <= start) break;
    if (mm < end) {
      sum += mm - start;
      break;
    }
    if (k + 1 < sessions) {
      int nextStart = shifted(SessionSpan(cls, k + 1).start);
      if (mm < (end + nextStart) / 2) {  // the first half of a break is the last minute before it
        sum += end - 1 - start;
        break;
      }
    }
    sum += s.length;
  }
  return sum < total ? sum : total - 1;
}

int TMarketData::MinuteOfSessionIndex(int n, int cls) const {
  int total = TotalSessionMinutes(cls);
  int c = n >= total ? total - 1 : n;
  if (c < 0) c = 0;
  int sessions = SessionCount(cls);
  for (int k = 0; k < sessions; ++k) {
    Span s = SessionSpan(cls, k);
    if (c < s.length) return (s.start + c) % kMinutesPerDay;
    c -= s.length;
  }
  return 0;
}

void TMarketData::RefreshMinuteIndexes() {
  for (int c = 0; c < info_.classCount; ++c) {
    info_.classes[c].curMinuteIndex = static_cast<std::uint16_t>(MinutesSinceOpen(minuteOfDay_, c));
  }
}

bool TMarketData::IsAfterDayStart(int cls, int minute) const {
  if (cls < 0 || cls >= info_.classCount) return false;
  return minute >= info_.classes[cls].dayStart + 2;
}

bool TMarketData::IsInSession(int cls) const {
  for (int k = 0; k < SessionCount(cls); ++k) {
    Span s = SessionSpan(cls, k);
    int offset = (minuteOfDay_ - s.start + kMinutesPerDay) % kMinutesPerDay;
    if (offset < s.length) return true;
  }
  return false;
}

bool TMarketData::TradesToday() const { return !IsNonTradingDay(mkt::PackedDate(marketTime_), info_.number); }

bool TMarketData::IsTradingNow() const {
  if (!TradesToday()) return false;
  for (int c = 0; c < info_.classCount; ++c) {
    if (IsInSession(c)) return true;
  }
  return false;
}

bool TMarketData::IsInTickWindow(int cls) const {
  if (cls < 0 || cls >= info_.classCount || !TradesToday()) return false;
  const MKCLASS& c = info_.classes[cls];
  // A day that begins the evening before (a night session) wraps midnight.
  if (c.dayStart > c.dayEnd) return minuteOfDay_ >= c.dayStart || minuteOfDay_ < c.dayEnd;
  return c.dayStart <= minuteOfDay_ && minuteOfDay_ < c.dayEnd;
}

void TMarketData::SetMarketTime(std::uint32_t packed) {
  marketTime_ = packed;
  minuteOfDay_ = static_cast<int>(mkt::PackedHour(packed) * 60 + mkt::PackedMinute(packed));
}

void TMarketData::InitClock() {
  std::uint32_t utc = Settings().currentTime ? Settings().currentTime : mkt::PackedFromUtcMs(platform::UtcNowMs());
  SetMarketTime(mkt::ShiftHours(utc, info_.hourOffset));
  RefreshMinuteIndexes();
  for (int c = 0; c < info_.classCount; ++c) {
    std::uint32_t date = mkt::PackedDate(marketTime_);
    if (!HasTradingDayBegun(c)) mkt::PrevDay(&date);
    // The market number (byte 0 of the record) decides the holidays, as everywhere.
    for (int guard = 0; guard < 366 && IsNonTradingDay(date, info_.number); ++guard) mkt::PrevDay(&date);
    tradingDates_[c] = date;
  }
}
