// The loaders of tick, recent-tick and trend agents: the cache file, gaps
// filled from the neighbours, live ticks kept across a reload, the totals.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/MemAlloc.h"
#include "market/CDataAgent.h"
#include "market/CDataAgentInternal.h"
#include "market/TDataIO.h"

namespace agent_detail {

TMarketData* MarketOf(const CDataAgent& a) {
  TMarketData* m = TDataIO::Market(a.instrument.market);
  // An index at or past Count() has no name record, so the callers below can treat a null market
  // as "nothing to work on" and need no bound check of their own.
  if (!m || !m->Names() || a.instrument.index >= m->Count()) return nullptr;
  return m;
}

STKREAL* QuoteOf(const CDataAgent& a) {
  TMarketData* m = MarketOf(a);
  // The quotes are a separate array bounded by Capacity(), so the index is checked against that
  // too. The pointer leads into the shared table: writing through it changes the quote for
  // everyone.
  return m && m->Quotes() && a.instrument.index < m->Capacity() ? &m->Quotes()[a.instrument.index] : nullptr;
}

int ClassOf(const CDataAgent& a, const TMarketData& m) {
  const int cls = m.GetClass(a.instrument.index);
  // A class number past the end falls back on the last class; with no classes at all the result is
  // 0.
  return cls < m.Info().classCount ? cls : std::max(m.Info().classCount - 1, 0);
}

bool TradesOnClassDate(const TMarketData& m, int cls) {
  const std::uint32_t date = mkt::PackedDate(m.MarketTime());
  if (IsNonTradingDay(date, m.Info().number)) return false;
  const std::uint32_t trading = m.TradingDate(cls);
  if (trading == date) return true;
  // A day that begins the evening before keeps the evening's trading date
  // until its end the next day: without this, its bars and trend stopped
  // following the market from midnight through the whole day session.
  const MKCLASS& c = m.Info().classes[cls];
  // Only a class whose day wraps past midnight gets further, and only before its end. With
  // dayStart 1260 and dayEnd 900, minute 600 goes on to the check below, while minute 1300 returns
  // false.
  if (c.dayStart <= c.dayEnd || m.MinuteOfDay() >= c.dayEnd) return false;
  std::uint32_t before = date;
  mkt::PrevDay(&before);
  // Closed days are stepped over, so on a Monday morning the Friday evening's trading date still
  // matches. The guard ends the loop if the calendar reports nothing but closed days.
  for (int guard = 0; guard < 366 && IsNonTradingDay(before, m.Info().number); ++guard) mkt::PrevDay(&before);
  return trading == before;
}

int TrendSlot(const TMarketData& m, int cls) {
  const MKCLASS& c = m.Info().classes[cls];
  const int total = c.totalMinutes;
  if (!TradesOnClassDate(m, cls) || c.sessionCount == 0) return total;
  const int sessions = std::min<int>(c.sessionCount, 4);
  const int first = c.sessionStart[0];
  int end = c.sessionEnd[sessions - 1];
  // A session from 1260 to 150 gets the end 1590; minute 60 then becomes 1500 below and compares
  // correctly with both ends.
  if (end < first) end += 1440;  // a session that ends after midnight
  int minute = m.MinuteOfDay();
  // After midnight, a class whose day began the evening before is still in that day.
  if (end > 1440 && minute < c.dayStart) minute += 1440;
  if (minute < first) return 0;
  if (minute >= end) return total;
  // The shifted minute serves only the comparisons above; MinutesSinceOpen gets the plain clock
  // minute. The + 1 leaves slot 0 to the time before the open.
  return std::min(m.MinutesSinceOpen(m.MinuteOfDay(), cls) + 1, total);
}

bool Reserve(CDataAgent& a, int records) {
  if (a.data && a.capacity >= records) return true;
  // The old contents are not carried over, so whatever must survive has to be copied out first,
  // and recordSize must be set before the call. A buffer that is already large enough is kept with
  // its count.
  void* fresh = MemAlloc(static_cast<std::size_t>(records) * a.recordSize);
  MemFree(a.data);
  a.data = fresh;
  a.capacity = fresh ? records : 0;
  a.count = 0;
  return fresh != nullptr;
}

}  // namespace agent_detail

using namespace agent_detail;

namespace {

constexpr int kTickHeadroom = 516;
constexpr int kMinTickCapacity = 12800;
constexpr int kRecentCapacity = 566;

// The shared steps of both tick loaders after the file is read into the
// buffer: gaps, kept live ticks, per-tick volumes and (optionally) totals.
void FinishTicks(CDataAgent& a, const std::vector<STKTICK>& kept, bool totals) {
  auto* ticks = static_cast<STKTICK*>(a.data);
  TMarketData* m = MarketOf(a);
  STKREAL* q = QuoteOf(a);
  const int type = m ? m->Info().type : 0;
  const bool stock = IsStockMarket(type);
  for (int i = 0; i < a.count; ++i) {
    STKTICK& t = ticks[i];
    if (t.price == 0) {
      // The first tick falls back on the previous close; without one it stays
      // without a price until a real one comes.
      t.price = i > 0 ? ticks[i - 1].price : (q ? q->prevClose : 0);
    } else if (q) {
      // A real price outside the quote's range widens the shared quote itself; a high or low of 0
      // means not yet set and is left alone.
      if (q->high && t.price > q->high) q->high = t.price;
      if (q->low && t.price < q->low) q->low = t.price;
    }
    if (i > 0) {
      // Volumes are still running totals here and may not fall: 100 followed by 90 becomes 100.
      // Amounts are held to this only in stock markets, as elsewhere they may be open interest,
      // which can drop.
      if (t.volume < ticks[i - 1].volume) t.volume = ticks[i - 1].volume;
      if (stock && t.amount < ticks[i - 1].amount) t.amount = ticks[i - 1].amount;
    }
  }
  float fileVolume = a.count > 0 ? ticks[a.count - 1].volume : 0.0f;
  if (q && q->last && fileVolume < q->volume && !kept.empty()) {
    // Kept ticks carry their own volume, the file a running total. Going back from the newest,
    // ticks are taken while they fit under the quote's volume. With the file at 1000, the quote at
    // 1050 and kept volumes 30, 20, 25, the last two fit (1045) and the 30 is left out as already
    // in the file.
    std::size_t from = kept.size();
    float sum = fileVolume;
    while (from > 0 && sum + kept[from - 1].volume <= q->volume) sum += kept[--from].volume;
    for (std::size_t k = from; k < kept.size() && a.count < a.capacity; ++k) {
      STKTICK t = kept[k];
      fileVolume += t.volume;
      // Back to a running total, because the pass below takes differences over the whole buffer,
      // these ticks included.
      t.volume = fileVolume;
      ticks[a.count++] = t;
      // Counted as live again, so that the next reload keeps them too.
      ++a.cycle;
    }
  }
  float neutral = 0;
  // Running totals become per-tick volumes: 100, 150, 180 turns into 100, 50, 30. It must go from
  // the end, since each step needs the tick before it still unconverted.
  for (int i = a.count - 1; i >= 0; --i) {
    STKTICK& t = ticks[i];
    if (i > 0) t.volume = std::max(t.volume - ticks[i - 1].volume, 0.0f);
    if (!totals) continue;
    if (t.direction == 0) {
      a.totals[0] += t.volume;
    } else if (t.direction == 1) {
      a.totals[1] += t.volume;
    } else {
      neutral += t.volume;
    }
    if (!stock && q && q->volume != 0) {
      // Price times volume and volume are summed side by side; their quotient is the
      // volume-weighted average price.
      a.totals[2] += static_cast<float>(t.price) * t.volume;
      a.totals[3] += t.volume;
    }
  }
  // Volume with neither direction is shared equally between the two sides.
  a.totals[0] += neutral / 2;
  a.totals[1] += neutral / 2;
}

// Copies out the newest `cycle` ticks, the ones added live since the last load, and resets the
// count, the live counter and the totals. It has to run before Reserve, which may free the buffer
// they sit in.
std::vector<STKTICK> KeptLiveTicks(CDataAgent& a) {
  std::vector<STKTICK> kept;
  const int n = std::min<int>(static_cast<int>(a.cycle), a.count);
  if (a.data && n > 0) {
    const auto* ticks = static_cast<const STKTICK*>(a.data);
    kept.assign(ticks + (a.count - n), ticks + a.count);
  }
  a.count = 0;
  a.cycle = 0;
  std::memset(a.totals, 0, sizeof a.totals);
  return kept;
}

bool LoadTickKind(CDataAgent& a, bool request, bool recent) {
  const std::vector<STKTICK> kept = KeptLiveTicks(a);
  const std::uint32_t handle = a.instrument.Value();
  // Room for live ticks beyond those counted: 20000 ticks give 20516 records, 1000 give the
  // minimum of 12800.
  const int capacity =
      recent ? kRecentCapacity : std::max(TDataIO::CountTicksOf(handle) + kTickHeadroom, kMinTickCapacity);
  a.recordSize = sizeof(STKTICK);
  if (!Reserve(a, capacity)) return false;
  std::vector<STKTICK> file;
  int read = 0;
  const std::uint32_t tag = request ? a.sequence : 0;
  if (recent) {
    TDataIO::ReadRecentTicks(file, handle, &read, tag);
  } else {
    TDataIO::ReadTickFile(file, handle, &read, tag);
  }
  // The count read is held to both the buffer and the vector, so the copy cannot run past either.
  read = std::clamp(read, 0, std::min(a.capacity, static_cast<int>(file.size())));
  if (read > 0) std::memcpy(a.data, file.data(), static_cast<std::size_t>(read) * sizeof(STKTICK));
  a.count = read;
  FinishTicks(a, kept, !recent);
  if (recent) std::memset(a.totals, 0, sizeof a.totals);
  return true;
}

}  // namespace

bool CDataAgent::LoadTicks(bool request) { return LoadTickKind(*this, request, false); }

bool CDataAgent::LoadRecentTicks(bool request) { return LoadTickKind(*this, request, true); }

bool CDataAgent::LoadTrend(bool request) {
  std::memset(totals, 0, sizeof totals);
  recordSize = sizeof(TrendMinuteRecord);
  if (!Reserve(*this, kTrendRecords)) return false;
  count = 0;
  // The whole buffer is cleared, so records past the count hold zeros and nothing of the previous
  // load.
  std::memset(data, 0, static_cast<std::size_t>(capacity) * recordSize);
  std::vector<TrendMinuteRecord> file;
  std::uint32_t header[4] = {};
  int read = 0;
  TDataIO::ReadTickDetail(file, instrument.Value(), &read, header, request ? sequence : 0);
  // The first two header words hold the bits of floats, so they are copied as bytes; an assignment
  // would convert the integer value instead.
  std::memcpy(&totals[0], &header[0], sizeof(float));
  std::memcpy(&totals[1], &header[1], sizeof(float));
  TMarketData* m = MarketOf(*this);
  if (!m) return true;
  const STKREAL* q = QuoteOf(*this);
  const int cls = ClassOf(*this, *m);
  read = std::clamp(read, 0, std::min(capacity, static_cast<int>(file.size())));
  // Records later than the current minute are dropped: at slot 0 one record may stay, at slot 30
  // thirty-one.
  read = std::min(read, TrendSlot(*m, cls) + 1);
  auto* recs = static_cast<TrendMinuteRecord*>(data);
  if (read > 0) std::memcpy(recs, file.data(), static_cast<std::size_t>(read) * sizeof(TrendMinuteRecord));
  count = read;
  const bool stock = IsStockMarket(m->Info().type);
  for (int k = 0; k < count; ++k) {
    TrendMinuteRecord& r = recs[k];
    // A minute without a price repeats the one before it. Going forward, a whole run of such
    // minutes fills from the last real one.
    if (r.price == 0) {
      if (k == 0) {
        r.price = q && q->open ? q->open : header[2];
      } else {
        const TrendMinuteRecord& p = recs[k - 1];
        r.price = p.price;
        r.open = p.open;
        r.high = p.high;
        r.low = p.low;
        r.volume = p.volume;
        r.priceVolumeSum = p.priceVolumeSum;
      }
    }
    if (r.open == 0) r.open = r.price;
    if (r.high == 0) r.high = r.price;
    if (r.low == 0) r.low = r.price;
    if (k > 0) {
      const TrendMinuteRecord& p = recs[k - 1];
      if (r.volume < p.volume) r.volume = p.volume;
      if (stock && r.amount < p.amount) r.amount = p.amount;
      // The finite test is needed on its own: a NaN compares false with everything and would slip
      // through the second test into all later minutes.
      if (!std::isfinite(r.priceVolumeSum) || r.priceVolumeSum < p.priceVolumeSum) r.priceVolumeSum = p.priceVolumeSum;
    } else if (!std::isfinite(r.priceVolumeSum)) {
      r.priceVolumeSum = 0;
    }
  }
  if (!stock && q && q->volume != 0 && count > 0) {
    // Both fields are running sums, so the last record already holds the day's values that the
    // tick loader has to add up.
    totals[2] = static_cast<float>(recs[count - 1].priceVolumeSum);
    totals[3] = recs[count - 1].volume;
  }
  return true;
}
