#include "charts/HistoryDay.h"

#include <cstring>
#include <new>
#include <vector>

#include "charts/ChartInstrument.h"
#include "market/PackedDate.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TradingCalendar.h"

namespace {

// Reads the cache records into `target` (one day's buffer); -1 missing, -2 no memory.
int ReadDay(const STKPTR& instrument, std::uint32_t date, std::uint32_t requester, MinuteRecord* target,
            std::uint32_t* reference) {
  std::vector<TrendDayRecord> buffer;
  int count = 0;
  std::uint32_t extra = 0;
  int found = 0;
  try {
    buffer.reserve(kDayRecords);
    found = TDataIO::ReadTrendHistoryDay(instrument.Value(), date, buffer, &count, &extra, requester);
  } catch (const std::bad_alloc&) {
    charts::ShowChartNotice("内存不足，无法显示更多历史回忆。  ");
    return kHistoryNoMemory;
  }
  std::memset(static_cast<void*>(target), 0, sizeof(MinuteRecord) * kDayRecords);
  if (!found) return kHistoryMissing;
  if (reference) *reference = extra;
  // The cache's record count comes from the file: never more than the day holds.
  if (count > kDayRecords) count = kDayRecords;
  if (count > static_cast<int>(buffer.size())) count = static_cast<int>(buffer.size());
  for (int i = 0; i < count; ++i) {
    const TrendDayRecord& r = buffer[i];
    MinuteRecord& m = target[i];
    m.price = r.price;
    m.volume = r.volume;
    m.amount = r.amount;
    m.value3 = static_cast<std::uint32_t>(r.value);
    m.value1 = r.extra[0];
    m.value2 = r.extra[1];
  }
  return count;
}

}  // namespace

int LoadHistoryDay(_TickData& day, std::uint32_t requester) {
  if (!day.HasRecordBuffer() && !day.EnsureRecordBuffer()) return kHistoryNoMemory;
  std::uint32_t reference = 0;
  const int n = ReadDay(day.Instrument, day.TradingDate, requester, day.GetRecords(), &reference);
  if (n == kHistoryNoMemory) return n;
  day.SetCount(n);
  day.HistoryReference = reference;
  return n;
}

int LoadHistoryOverlay(_TickData& day, std::uint32_t requester, const STKPTR& instrument, int slot) {
  if (slot < 0 || slot >= kOverlaySlots) return kHistoryMissing;
  if (!day.HasOverlayBuffer(slot) && !day.EnsureOverlayBuffer(slot)) return kHistoryNoMemory;
  const int n = ReadDay(instrument, day.TradingDate, requester, day.GetOverlayRecords(slot), nullptr);
  if (n == kHistoryNoMemory) return n;
  day.SetOverlayCount(slot, n);
  return n;
}

namespace {
// A guard against a calendar that marks every day non-trading.
constexpr int kMaxCalendarSteps = 366;

// Classes whose trading day starts at or after noon open it the evening before.
constexpr int kEveningFrom = 720;

// The minute at which a class with a night session moves on to its next
// trading day (its evening day start); -1 for a class without one.
int EveningStart(const MKINFO& info, int cls) {
  if (cls < 0 || cls >= info.classCount || cls >= kMaxClasses) return -1;
  const int start = info.classes[cls].dayStart;
  return start >= kEveningFrom && start < 1440 ? start : -1;
}

std::uint32_t MarketNumberOf(const STKPTR& s, bool* known) {
  TMarketData* market = charts::MarketOf(s);
  *known = market != nullptr;
  return market ? market->Info().number : 0;
}
}  // namespace

std::uint32_t LatestTradingDate(const STKPTR& instrument) {
  TMarketData* market = charts::MarketOf(instrument);
  if (!market) return 0;
  std::uint32_t date = market->MarketTime();
  const int cls = charts::ClassOf(instrument);
  const std::uint32_t number = market->Info().number;
  const int evening = EveningStart(market->Info(), cls);
  if (evening >= 0) {
    // A night session opens the next trading day, as the quote service dates
    // it: Friday evening and the weekend belong to Monday.
    date = mkt::PackedDate(date);
    if (market->MinuteOfDay() < evening && !IsNonTradingDay(date, number)) return date;
    return NextTradingDate(date, number);
  }
  if (IsNonTradingDay(mkt::PackedDate(date), number) ||
      (cls < kMaxClasses && mkt::PackedDate(date) != mkt::PackedDate(market->TradingDate(cls)))) {
    mkt::PrevDay(&date);
    for (int guard = 0; guard < kMaxCalendarSteps && IsNonTradingDay(mkt::PackedDate(date), number); ++guard)
      mkt::PrevDay(&date);
  }
  return mkt::PackedDate(date);
}

std::uint32_t NextTradingDate(std::uint32_t date, std::uint32_t marketNumber) {
  date = mkt::PackedDate(date);
  mkt::NextDay(&date);
  for (int guard = 0; guard < kMaxCalendarSteps && IsNonTradingDay(mkt::PackedDate(date), marketNumber); ++guard)
    mkt::NextDay(&date);
  return mkt::PackedDate(date);
}

std::uint32_t PreviousTradingDate(std::uint32_t date, std::uint32_t marketNumber, const STKPTR* also, int alsoCount) {
  const auto closed = [&](std::uint32_t d) {
    if (IsNonTradingDay(d, marketNumber)) return true;
    for (int i = 0; i < alsoCount; ++i) {
      bool known = false;
      const std::uint32_t number = MarketNumberOf(also[i], &known);
      if (known && IsNonTradingDay(d, number)) return true;
    }
    return false;
  };
  date = mkt::PackedDate(date);
  mkt::PrevDay(&date);
  for (int guard = 0; guard < kMaxCalendarSteps && closed(mkt::PackedDate(date)); ++guard) mkt::PrevDay(&date);
  return mkt::PackedDate(date);
}

std::uint32_t CalendarDateOfMinute(const STKPTR& instrument, std::uint32_t tradingDate, int minuteOfDay) {
  constexpr int kLastMinute = 1439;
  tradingDate = mkt::PackedDate(tradingDate);
  TMarketData* market = charts::MarketOf(instrument);
  if (market == nullptr) return tradingDate;
  const int cls = charts::ClassOf(instrument);
  const int minutes = charts::SessionMinutesOf(instrument);
  // The night is the run of session minutes from an evening start up to the
  // first break; it may run on past midnight.
  const auto night = [&](bool afterMidnight) {
    std::uint32_t date = PreviousTradingDate(tradingDate, market->Info().number);
    if (afterMidnight) mkt::NextDay(&date);
    return mkt::PackedDate(date);
  };
  int previous = -1;
  bool pastMidnight = false;
  for (int k = 0; k < minutes; ++k) {
    const int m = market->MinuteOfSessionIndex(k, cls);
    if (k == 0 && m < kEveningFrom) return tradingDate;
    if (previous >= 0) {
      if (previous == kLastMinute && m == 0) {
        pastMidnight = true;
      } else if (m != previous + 1) {
        break;
      }
    }
    if (m == minuteOfDay) return night(pastMidnight);
    previous = m;
  }
  // The night's closing minute (a chart labels its last point with it).
  if (previous >= 0 && minuteOfDay == (previous + 1) % (kLastMinute + 1))
    return night(pastMidnight || previous == kLastMinute);
  return tradingDate;
}
