// Bars of every chart period: which file feeds a period, and the gathering of
// minute and day bars into longer ones. Targets are never written past their
// capacity, whatever the source files hold; when the bars do not all fit, the
// newest are kept.
#include <algorithm>
#include <cstring>

#include "market/IInfoRequests.h"
#include "market/PackedDate.h"
#include "market/TDataIO.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"

namespace {

// Turns stored bars and intraday trend records into the bars of a chart period. LoadCycleBars
// picks a base cycle, has the market read its bars into a scratch buffer and passes them to
// AggregateBars, which copies or groups them into the caller's buffer. AggregateMinuteBars groups
// a source of one-minute bars, and TrendToMinuteBars makes such bars from one day's trend records.
// Sources must be in time order, because grouping compares a bar only with the group just before
// it.
enum BaseCycle { kBase1, kBase5, kBase60 };

// The longest base that divides n: 120 gives 60, 45 gives 5 and 7 gives 1. The test for 60 comes
// first because its multiples also divide by 5, and 0 is excluded because it divides by
// everything.
BaseCycle BaseOf(int n) {
  if (n != 0 && n % 60 == 0) return kBase60;
  if (n != 0 && n % 5 == 0) return kBase5;
  return kBase1;
}

// The open stays that of the group's first bar, while the time becomes that of the last.
void MergeInto(KLineBar& group, const KLineBar& bar, int marketType) {
  group.time = bar.time;
  group.close = bar.close;
  group.high = std::max(group.high, bar.high);
  group.low = std::min(group.low, bar.low);
  group.volume += bar.volume;
  // Stock amounts add up; in other markets the amount is a level, so the latest stands. Amounts 10
  // and 12 give 22 or 12.
  group.amount = IsStockMarket(marketType) ? group.amount + bar.amount : bar.amount;
  group.settle = bar.settle;
}

KLineBar StartGroup(const KLineBar& first, int marketType) {
  KLineBar g = first;
  // Cleared because MergeInto adds the first bar again; otherwise its volume would count twice.
  g.volume = 0;
  g.amount = 0;
  MergeInto(g, first, marketType);
  return g;
}

// The target of an aggregation: when more bars come than it holds, the
// oldest give way, since a chart shows the newest bars. Bars go into a ring
// and finish() puts them back in time order.
class NewestBars {
 public:
  NewestBars(KLineBar* target, int capacity, int* count) : target_(target), capacity_(capacity), count_(count) {
    *count_ = 0;
  }
  // Needs a capacity of at least 1. With room for 3, bars 1 to 5 end up as 4, 5, 3 with next_ at
  // 2, the oldest bar.
  void push(const KLineBar& bar) {
    target_[next_] = bar;
    next_ = next_ + 1 == capacity_ ? 0 : next_ + 1;
    if (*count_ < capacity_)
      ++*count_;
    else
      wrapped_ = true;
  }
  // To be called once after the last push; until then a wrapped target is out of time order. In
  // the example above it turns 4, 5, 3 into 3, 4, 5.
  void finish() {
    if (wrapped_) std::rotate(target_, target_ + next_, target_ + capacity_);
  }

 private:
  KLineBar* target_;
  int capacity_;
  int* count_;
  int next_ = 0;
  bool wrapped_ = false;
};

// The newest bars of the source that fit.
void CopyBars(const KLineBar* source, int sourceCount, KLineBar* target, int capacity, int* outCount) {
  int n = std::min(sourceCount, capacity);
  if (n > 0) std::memcpy(target, source + (sourceCount - n), static_cast<std::size_t>(n) * sizeof(KLineBar));
  *outCount = n;
}

// Needs at least one source bar. The test is called exactly once for each bar after the first,
// which GroupByCount relies on for its counting. The last group is pushed even when it is
// incomplete.
template <class SameGroup>
void GroupBy(const KLineBar* source, int sourceCount, KLineBar* target, int capacity, int* outCount, int marketType,
             SameGroup same) {
  NewestBars out(target, capacity, outCount);
  KLineBar group = StartGroup(source[0], marketType);
  for (int i = 1; i < sourceCount; ++i) {
    if (same(group, source[i])) {
      MergeInto(group, source[i], marketType);
    } else {
      out.push(group);
      group = StartGroup(source[i], marketType);
    }
  }
  out.push(group);
  out.finish();
}

// Groups of at most `size` bars that never cross a day.
void GroupByCount(const KLineBar* source, int sourceCount, KLineBar* target, int capacity, int* outCount,
                  int marketType, int size) {
  int inGroup = 0;
  GroupBy(source, sourceCount, target, capacity, outCount, marketType, [&](const KLineBar& g, const KLineBar& b) {
    // The count goes up before the day is compared, and a refused bar starts the next group at 0.
    // With size 3, two more bars join the first and the fourth is refused.
    if (++inGroup < size && mkt::SameDay(g.time, b.time)) return true;
    inGroup = 0;
    return false;
  });
}

}  // namespace

void TDataIO::AggregateBars(int period, int n, const KLineBar* source, int sourceCount, KLineBar* target,
                            int targetCapacity, int* outCount, int marketType, int* lastComplete) {
  *outCount = 0;
  if (lastComplete) *lastComplete = 1;
  if (!source || !target || sourceCount <= 0 || targetCapacity <= 0) return;
  // For these periods the source bars already have the right length.
  bool copy = period == 0 || period == 1 || period == 4 || period == 7 || period == 8 || (period == 12 && n == 1) ||
              (period == 3 && (n == 1 || n == 5 || n == 60));
  if (copy) return CopyBars(source, sourceCount, target, targetCapacity, outCount);
  if (period == 9) {
    return GroupBy(source, sourceCount, target, targetCapacity, outCount, marketType,
                   [](const KLineBar& g, const KLineBar& b) { return mkt::SameWeek(g.time, b.time); });
  }
  if (period == 10) {
    return GroupBy(source, sourceCount, target, targetCapacity, outCount, marketType,
                   [](const KLineBar& g, const KLineBar& b) { return mkt::SameMonth(g.time, b.time); });
  }
  if (period == 11) {
    return GroupBy(source, sourceCount, target, targetCapacity, outCount, marketType,
                   [](const KLineBar& g, const KLineBar& b) { return mkt::SameQuarter(g.time, b.time); });
  }
  if (period == 2 || period == 3 || period == 5 || period == 6 || period == 13 || period == 14) {
    int minutes = period == 13 ? 120 : period == 14 ? 240 : n;
    int size;
    // Both take three source bars: period 2 from one-minute bars, period 5 from five-minute bars.
    if (period == 2 || period == 5) {
      size = 3;
    } else if (period == 6) {
      size = 6;
    } else {
      BaseCycle b = BaseOf(minutes);
      // Minutes become a number of base bars: 120 is 2 bars of 60, 45 is 9 bars of 5, and 7 is 7
      // bars of 1.
      size = b == kBase60 ? minutes / 60 : b == kBase5 ? minutes / 5 : minutes;
    }
    return GroupByCount(source, sourceCount, target, targetCapacity, outCount, marketType, std::max(size, 1));
  }
  // N days: groups of N bars counted by bars, the first bar copied as it is.
  int size = std::max(n, 1);
  NewestBars out(target, targetCapacity, outCount);
  // Groups are counted from the oldest bar, so their borders shift when the source starts
  // elsewhere. With n at 5, 12 bars give groups of 5, 5 and 2, and lastComplete becomes 0.
  for (int i = 0; i < sourceCount; i += size) {
    KLineBar group = source[i];
    for (int j = i + 1; j < std::min(i + size, sourceCount); ++j) MergeInto(group, source[j], marketType);
    out.push(group);
  }
  out.finish();
  if (lastComplete && sourceCount % size != 0) *lastComplete = 0;
}

// The sizes here are in minutes because the source is one-minute bars: period 6 takes 30 bars here
// but 6 in AggregateBars. Periods without a case pass through bar by bar.
void TDataIO::AggregateMinuteBars(int period, int n, const KLineBar* source, int sourceCount, KLineBar* target,
                                  int targetCapacity, int* outCount, int marketType) {
  *outCount = 0;
  if (!source || !target || sourceCount <= 0 || targetCapacity <= 0) return;
  if (period == 1 || (period == 3 && n == 1)) return CopyBars(source, sourceCount, target, targetCapacity, outCount);
  int size;
  switch (period) {
    case 2:
      size = 3;
      break;
    case 3:
      size = n;
      break;
    case 4:
      size = 5;
      break;
    case 5:
      size = 15;
      break;
    case 6:
      size = 30;
      break;
    case 7:
      size = 60;
      break;
    case 13:
      size = 120;
      break;
    case 14:
      size = 240;
      break;
    default:
      size = 1;
      break;
  }
  GroupByCount(source, sourceCount, target, targetCapacity, outCount, marketType, std::max(size, 1));
}

int TDataIO::LoadCycleBars(std::vector<KLineBar>& buffer, int market, const char* code, int* count, int period, int n,
                           int wanted, int requestFlag, std::uint32_t tag, int* lastComplete) {
  *count = 0;
  if (lastComplete) *lastComplete = 1;
  TMarketData* m = Market(market);
  if (!code || !*code || !m) return 0;
  auto* scratch = static_cast<KLineBar*>(GetBarBuffer());
  if (!scratch) return 0;
  int scratchCapacity = static_cast<int>(BarBufferBytes() / sizeof(KLineBar));
  int longest = m->LongestDay();
  BaseCycle b = BaseOf(n);
  int cycle = 0, capacity = 0;
  // The figure handed to the read is wanted less about one longest day of bars in that cycle. With
  // wanted 1000 and a longest day of 240, cycle 4 gets 951, cycle 7 gets 995 and cycle 1 gets 760.
  if (period >= 8 && period <= 12) {
    cycle = 8, capacity = wanted - 1;
  } else if (period == 4 || period == 5 || period == 6 || (period == 3 && b == kBase5)) {
    cycle = 4, capacity = wanted - longest / 5 - 1;
  } else if (period == 7 || period == 13 || period == 14 || (period == 3 && b == kBase60)) {
    cycle = 7, capacity = wanted - longest / 60 - 1;
  } else if (period == 1 || period == 2 || period == 3) {
    cycle = 1, capacity = wanted - longest;
  }
  int read = 0;
  if (cycle != 0) m->LoadBarsInto(scratch, scratchCapacity, code, &read, cycle, capacity);
  if (read > 0) {
    // The extra 16 keeps the buffer non-empty even when the setting is 0 or negative.
    if (buffer.empty()) buffer.resize(static_cast<std::size_t>(std::max(Settings().maxDataRecords, 0)) + 16);
    AggregateBars(period, n, scratch, read, buffer.data(), static_cast<int>(buffer.size()), count, m->Info().type,
                  lastComplete);
  }
  // Sent whether or not the read found bars; the return value speaks only for what was read.
  if (tag && InfoClient()) {
    InfoClient()->RequestBars(market, m->FindCodeIndex(code), period, n, requestFlag, tag);
  }
  return read > 0 ? 1 : 0;
}

int TDataIO::TrendToMinuteBars(std::uint32_t handle, const TrendMinuteRecord* records, int count, KLineBar* target,
                               int targetCapacity) {
  TMarketData* m = Market(static_cast<int>(handle & 0xFF));
  if (count <= 0 || !records || !target || !m) return 0;
  int cls = STKPTR::FromValue(handle).cls;
  if (cls >= m->Info().classCount) cls = m->Info().classCount > 0 ? m->Info().classCount - 1 : 0;
  const MKCLASS& c = m->Info().classes[cls];
  std::uint32_t marketDate = mkt::PackedDate(m->MarketTime());
  // The market number, never the table position, decides the holidays.
  std::uint32_t number = m->Info().number;
  int bars = c.totalMinutes;
  // While the class trades today, the day ends at the current minute: index 29 means 30 bars.
  // Otherwise the whole session is built.
  if (!IsNonTradingDay(marketDate, number) && m->TradingDate(cls) == marketDate) bars = c.curMinuteIndex + 1;
  bars = std::min(bars, targetCapacity);
  if (bars <= 0) return 0;
  // Also gives 0 to fields not filled below, such as settle.
  std::memset(target, 0, static_cast<std::size_t>(bars) * sizeof(KLineBar));

  const TrendMinuteRecord& r0 = records[0];
  // The first two records share bar 0, so record k goes to bar k - 1. A lone record stands in for
  // both.
  const TrendMinuteRecord& r1 = count > 1 ? records[1] : records[0];
  target[0].close = r1.price;
  target[0].open = r0.open;
  target[0].high = std::max(r0.high, r1.high);
  target[0].low = std::min(r0.low, r1.low);
  target[0].volume = r1.volume;
  target[0].amount = r1.amount;
  for (int k = 2; k < count && k - 1 < bars; ++k) {
    KLineBar& bar = target[k - 1];
    bar.close = records[k].price;
    bar.open = records[k].open;
    bar.high = records[k].high;
    bar.low = records[k].low;
    bar.volume = records[k].volume;
    bar.amount = records[k].amount;
  }
  // Minutes without a record become flat bars at the last close. They carry the running volume on,
  // so the subtraction at the end leaves them with 0.
  for (int k = std::max(count - 1, 1); k < bars; ++k) {
    KLineBar& bar = target[k];
    bar.open = bar.high = bar.low = bar.close = target[k - 1].close;
    bar.volume = target[k - 1].volume;
    bar.amount = target[k - 1].amount;
  }
  std::uint32_t date = marketDate;
  if (date != m->TradingDate(cls)) mkt::PrevDay(&date);
  // Steps back over closed days; the guard ends the loop even if the calendar has no trading day
  // within a year.
  for (int guard = 0; guard < 366 && IsNonTradingDay(date, number); ++guard) mkt::PrevDay(&date);
  for (int k = 0; k < bars; ++k) {
    // Bars are stamped with the end of their minute, so 570 becomes 571. A result of 1440 or more
    // belongs to the next day: 1500 becomes minute 60 there.
    int minute = m->MinuteOfSessionIndex(k, cls) + 1;
    std::uint32_t t = date;
    if (minute >= 1440) {
      mkt::NextDay(&t);
      minute -= 1440;
    }
    target[k].time = mkt::WithMinuteOfDay(t, static_cast<std::uint32_t>(minute));
  }
  bool stock = IsStockMarket(m->Info().type);
  // Turns running totals into per-minute figures, from the end so that the bar before still holds
  // its total: 100, 250, 400 become 100, 150, 150. Going forwards would make the last one 250.
  for (int k = bars - 1; k >= 1; --k) {
    target[k].volume -= target[k - 1].volume;
    if (stock) target[k].amount -= target[k - 1].amount;
  }
  return bars;
}
