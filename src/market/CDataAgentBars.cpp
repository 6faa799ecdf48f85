// Bars of a bar agent: the bar files' history followed by today's bars, the
// minutes gathered from the trend agent or the day's bar from the live quote.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/MemAlloc.h"
#include "market/CDataAgent.h"
#include "market/CDataAgentInternal.h"
#include "market/ProfileAccess.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"

using namespace agent_detail;

namespace {

bool IsDayPeriod(int p) { return p >= 8 && p <= 12; }

// Markets whose bar amount counts in volume units (open interest, order volume).
bool AmountInUnits(int marketType) {
  return marketType == kMarketFutures || marketType == kMarketForeignFutures || marketType == kMarketSpot;
}

void DivideByUnit(KLineBar* bars, int n, std::uint32_t unit, bool amounts) {
  if (unit == 1) return;
  const float u = static_cast<float>(unit);
  for (int i = 0; i < n; ++i) {
    bars[i].volume /= u;
    if (amounts) bars[i].amount /= u;
  }
}

void FreeBarBuffers(CDataAgent& a) {
  MemFree(a.data);
  MemFree(a.minuteBars);
  a.data = nullptr;
  a.minuteBars = nullptr;
  a.capacity = 0;
  a.count = 0;
  a.historyCount = 0;
}

// Drops the oldest n file bars.
void DropOldest(CDataAgent& a, KLineBar* bars, int used, int n) {
  n = std::min(n, a.historyCount);
  if (n <= 0) return;
  std::memmove(bars, bars + n, static_cast<std::size_t>(used - n) * sizeof(KLineBar));
  a.historyCount -= n;
}

// Times into order: minute bars past midnight move to the next day, day bars
// lose their time of day, and a bar not later than the one before it goes
// with the following bars up to the first later one. Bars before `from` are
// known to be in order already. Returns the bars left.
int CleanUp(CDataAgent& a, KLineBar* bars, int n, bool dayPeriod, int from) {
  from = std::clamp(from, 0, std::max(n - 1, 0));
  for (int i = from; i < n; ++i) {
    std::uint32_t& t = bars[i].time;
    if (dayPeriod) {
      t = mkt::PackedDate(t);
    } else if (mkt::PackedHour(t) > 23) {
      t = mkt::WithHour(t, mkt::PackedHour(t) - 24);
      mkt::NextDay(&t);
    }
  }
  int out = from + 1;
  const int history = a.historyCount;
  int newHistory = std::min(history, n);
  for (int i = from + 1; i < n;) {
    if (bars[i].time > bars[out - 1].time) {
      bars[out++] = bars[i++];
      continue;
    }
    int j = i;
    while (j < n && bars[j].time <= bars[out - 1].time) ++j;
    // [i, j) goes; count the file bars among it.
    const int fileGone = std::max(0, std::min(j, history) - i);
    newHistory -= fileGone;
    if (n > history && i < history && j >= history) {
      // The stretch reaches today's bars: the bar before it is the newest file bar now.
      a.lastBarFlag = 1;
      a.carriedVolume = bars[out - 1].volume;
      a.carriedAmount = bars[out - 1].amount;
    }
    i = j;
  }
  a.historyCount = n > 0 ? std::max(newHistory, 0) : 0;
  return n > 0 ? out : 0;
}

}  // namespace

bool CDataAgent::BuildBars(bool reload, bool request) {
  count = 0;
  const int cap = std::max(Settings().maxDataRecords, 1);
  recordSize = sizeof(KLineBar);
  if (!data || capacity != cap) {
    MemFree(data);
    data = MemAlloc(static_cast<std::size_t>(cap) * sizeof(KLineBar));
    capacity = data ? cap : 0;
    historyCount = 0;
  }
  if (!minuteBars) minuteBars = static_cast<KLineBar*>(MemAlloc(kMinuteScratchBars * sizeof(KLineBar)));
  if (!data || !minuteBars) {
    FreeBarBuffers(*this);
    return false;
  }
  const int period = AgentKindToPeriod(kind, cycle);
  if (kind == kAgentBarsFirst || kind == kAgentBarsLast || period == 0) return true;
  TMarketData* m = MarketOf(*this);
  const STKNAME* name = TDataIO::GetNameRecord(instrument.Value());
  if (!m || !name) {
    historyCount = 0;
    return true;
  }
  const std::uint32_t unit = name->volumeUnit ? name->volumeUnit : 1;
  const int type = m->Info().type;
  const int cls = ClassOf(*this, *m);
  const bool today = TradesOnClassDate(*m, cls);
  const bool dayPeriod = IsDayPeriod(period);
  auto* bars = static_cast<KLineBar*>(data);

  if (reload) todayMinOnly = mkt::ProfileInt(UserFile("defui.ini"), "UI", "TodayMinOnly", 0);
  const bool shortMinutes =
      period == 1 || period == 2 || period == 4 || period == 5 || period == 6 || (period == 3 && cycle < 60);
  if (shortMinutes && today && todayMinOnly != 0) {
    historyCount = 0;
    lastBarFlag = 1;
    carriedVolume = carriedAmount = 0;
  } else if (reload) {
    std::vector<KLineBar> file;
    int read = 0, lastComplete = 1;
    const std::string code(CodeOf(*name));
    TDataIO::LoadCycleBars(file, instrument.market, code.c_str(), &read, period, static_cast<int>(cycle), cap,
                           request ? 1 : 0, sequence, &lastComplete);
    read = std::clamp(read, 0, std::min(cap, static_cast<int>(file.size())));
    if (read > 0) std::memcpy(bars, file.data(), static_cast<std::size_t>(read) * sizeof(KLineBar));
    historyCount = read;
    lastBarFlag = lastComplete;
    DivideByUnit(bars, read, unit, AmountInUnits(type));
    carriedVolume = read > 0 ? bars[read - 1].volume : 0;
    carriedAmount = read > 0 ? bars[read - 1].amount : 0;
  }
  historyCount = std::clamp(historyCount, 0, cap);

  std::uint32_t day = mkt::PackedDate(m->MarketTime());
  if (!today) {
    if (day != m->TradingDate(cls)) mkt::PrevDay(&day);
    for (int guard = 0; guard < 366 && IsNonTradingDay(day, m->Info().number); ++guard) mkt::PrevDay(&day);
  }
  int used = historyCount;
  const bool afterFile = historyCount == 0 || mkt::PackedDate(bars[historyCount - 1].time) <= day;
  if (today && afterFile) {
    if (!dayPeriod) {
      const CDataAgent* base = At(baseAgent);
      if (base && base->kind == kAgentTrend && base->data && base->count > 0) {
        const int total = m->Info().classes[cls].totalMinutes;
        if (cap < historyCount + total) DropOldest(*this, bars, historyCount, historyCount + total - cap);
        used = historyCount;
        const int minutes =
            TDataIO::TrendToMinuteBars(instrument.Value(), static_cast<const TrendMinuteRecord*>(base->data),
                                       base->count, minuteBars, kMinuteScratchBars);
        int added = 0;
        TDataIO::AggregateMinuteBars(period, static_cast<int>(cycle), minuteBars, minutes, bars + used, cap - used,
                                     &added, type);
        DivideByUnit(bars + used, added, unit, AmountInUnits(type));
        used += added;
      }
    } else if (const STKREAL* q = QuoteOf(*this); q && q->last) {
      const std::uint32_t last = q->last;
      const std::uint32_t open = q->open ? q->open : last;
      const std::uint32_t high = q->high ? q->high : last;
      const std::uint32_t low = q->low ? q->low : last;
      bool fresh = period == 8 || historyCount == 0 || (period == 12 && lastBarFlag);
      if (!fresh && historyCount > 0) {
        const std::uint32_t newest = bars[historyCount - 1].time;
        fresh = (period == 9 && !mkt::SameWeek(newest, day)) || (period == 10 && !mkt::SameMonth(newest, day)) ||
                (period == 11 && !mkt::SameQuarter(newest, day));
      }
      // The service's history may already end with today's day bar, as it
      // stood when it was sent: the live quote takes its place. Appended
      // after it, the live bar was dropped as a repeat of its date and the
      // chart never followed the market.
      const bool replacesToday = period == 8 && historyCount > 0 && mkt::PackedDate(bars[historyCount - 1].time) == day;
      if (replacesToday || fresh) {
        if (!replacesToday && historyCount >= cap) DropOldest(*this, bars, historyCount, 1);
        used = replacesToday ? historyCount - 1 : historyCount;
        KLineBar& b = bars[used++];
        b = KLineBar{};
        b.time = day;
        b.open = open;
        b.high = high;
        b.low = low;
        b.close = last;
        b.settle = q->tail ? q->tail : last;
        b.volume = q->volume;
        b.amount = q->amount;
        DivideByUnit(&b, 1, unit, AmountInUnits(type));
      } else {
        KLineBar& b = bars[historyCount - 1];
        b.time = day;
        b.high = std::max(b.high, high);
        b.low = b.low ? std::min(b.low, low) : low;
        b.close = last;
        b.volume = q->volume / static_cast<float>(unit) + carriedVolume;
        b.amount = AmountInUnits(type) ? q->amount / static_cast<float>(unit) : q->amount + carriedAmount;
      }
    }
  }
  // The file bars were put in order when they were loaded; a live rebuild only
  // changes the newest of them.
  count = CleanUp(*this, bars, used, dayPeriod, reload ? 0 : historyCount - 1);
  return true;
}
