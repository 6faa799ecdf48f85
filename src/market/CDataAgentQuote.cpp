// Pushed quotes applied to the tick and trend agents of their instrument.
#include <algorithm>
#include <cmath>

#include "market/CDataAgent.h"
#include "market/CDataAgentInternal.h"
#include "market/IInfoRequests.h"

using namespace agent_detail;

namespace {

constexpr int kReloadMargin = 64;

// Markets whose volume may stand still while trades go on.
bool AppendsWithoutVolume(int marketType, bool indexClass) {
  return marketType == kMarketForex || marketType == kMarketGlobalIndex || marketType == kMarketForeignFutures ||
         (marketType == kMarketHongKong && indexClass);
}

void AddToTotals(CDataAgent& a, float volume, std::uint32_t flags) {
  // Outer is tested first and wins if both flags are set. A volume of 7 with neither flag adds 3.5
  // to each side.
  if (flags & kAgentOuter) {
    a.totals[0] += volume;
  } else if (flags & kAgentInner) {
    a.totals[1] += volume;
  } else {
    a.totals[0] += volume / 2;
    a.totals[1] += volume / 2;
  }
}

// Returns true when the agent's windows are to hear of the quote.
bool ApplyToTicks(CDataAgent& a, const TMarketData& m, const STKREAL& q, std::uint32_t flags, bool indexClass) {
  // Nothing is added for a quote without a trade or when the buffer is full, yet the result is
  // still true.
  if (!(flags & kAgentTraded) || a.count >= a.capacity || !a.data) return true;
  auto* ticks = static_cast<STKTICK*>(a.data);
  const int type = m.Info().type;
  if (a.count > 0 && !(ticks[a.count - 1].volume < q.volume) && !AppendsWithoutVolume(type, indexClass)) return true;
  STKTICK t{};
  t.time = m.MarketTime();
  t.price = q.last;
  t.volume = q.currentVolume;
  t.amount = q.amount;
  // The same codes FinishTicks reads when it rebuilds the totals: 0 outer, 1 inner, 2 neither.
  t.direction = flags & kAgentOuter ? 0 : flags & kAgentInner ? 1 : 2;
  if (type == kMarketFutures && a.count > 0) {
    // One trade cannot move the amount by more than its own volume. If it goes from 5000 to 5040
    // on a current volume of 10, the tick is given 40 and the missing ticks are requested under
    // the agent's sequence.
    const float jump = std::fabs(q.amount - ticks[a.count - 1].amount);
    if (jump > q.currentVolume) {
      // Ticks were missed: count the change as this tick's volume and fetch the gap.
      t.volume = jump;
      if (IInfoRequests* client = InfoClient()) {
        if (a.kind == kAgentTicks) {
          client->RequestTicks(a.instrument.market, a.instrument.index, a.sequence);
        } else {
          client->RequestRecentTicks(a.instrument.market, a.instrument.index, kRecentTicksShown, a.sequence);
        }
      }
    }
  }
  // Recent-tick agents keep their totals at zero, as their loader does.
  if (a.kind == kAgentTicks) AddToTotals(a, t.volume, flags);
  ticks[a.count++] = t;
  // KeptLiveTicks relies on this count to find the live ticks at the end of the buffer.
  ++a.cycle;
  // Reloads before the buffer is full; with a capacity of 566 this comes at 501 ticks. It stays
  // the last step, because the load may replace the buffer `ticks` points to.
  if (a.count + 1 >= a.capacity - kReloadMargin) {
    if (a.kind == kAgentTicks) {
      a.LoadTicks(true);
    } else {
      a.LoadRecentTicks(true);
    }
  }
  return true;
}

void StartMinute(TrendMinuteRecord& r, const TrendMinuteRecord* prev, const STKREAL& q) {
  r = TrendMinuteRecord{};
  r.price = r.open = r.high = r.low = q.last;
  r.volume = q.volume;
  r.amount = q.amount;
  const double before = prev ? prev->priceVolumeSum : 0;
  const float prevVolume = prev ? prev->volume : 0;
  // Only the volume since the previous minute is priced at the last price: from 1000 to 1030 at 50
  // adds 1500. Without a previous minute the whole volume so far counts.
  r.priceVolumeSum = before + static_cast<double>(q.volume - prevVolume) * q.last;
}

void ApplyToTrend(CDataAgent& a, const TMarketData& m, int cls, const STKREAL& q, std::uint32_t flags,
                  bool indexClass) {
  if (!(flags & kAgentTraded) || !a.data || a.capacity <= 0) return;
  auto* recs = static_cast<TrendMinuteRecord*>(a.data);
  const int type = m.Info().type;
  // Trend records hold the day's running volume, so a quote that does not raise it brings no new
  // trade, except in the markets named above.
  if (a.count > 0 && !(recs[a.count - 1].volume < q.volume) && !AppendsWithoutVolume(type, indexClass)) return;
  const int slot = std::min(TrendSlot(m, cls), a.capacity - 1);
  if (a.count > slot + 1) return;  // the clock went back; the next reload puts it right
  // Taken before the records change, for the missed-trade check at the end. With no records it
  // equals the quote's amount, so that check finds no difference.
  const float amountBefore = a.count > 0 ? recs[a.count - 1].amount : q.amount;
  // The current minute already has its record, which is updated in place; otherwise the minutes up
  // to it are filled in first.
  if (a.count == slot + 1) {
    TrendMinuteRecord& r = recs[slot];
    const float before = r.volume;
    r.price = q.last;
    if (q.volume > before) r.priceVolumeSum += static_cast<double>(q.volume - before) * q.last;
    r.volume = q.volume;
    r.amount = q.amount;
    if (r.high == 0 || q.last > r.high) r.high = q.last;
    if (r.low == 0 || q.last < r.low) r.low = q.last;
    if (r.open == 0) r.open = q.last;
  } else {
    // Minutes without trades become flat records at the previous price with unchanged sums. With
    // count 5 and slot 8, records 5 to 7 are filled, 8 is started and the count becomes 9. Before
    // the first record there is only the quote's open, or its last price, to go by.
    for (int k = a.count; k < slot; ++k) {
      TrendMinuteRecord& r = recs[k];
      if (k == 0) {
        r = TrendMinuteRecord{};
        r.price = r.open = r.high = r.low = q.open ? q.open : q.last;
        continue;
      }
      const TrendMinuteRecord& p = recs[k - 1];
      r = TrendMinuteRecord{};
      r.price = r.open = r.high = r.low = p.price;
      r.volume = p.volume;
      r.amount = p.amount;
      r.priceVolumeSum = p.priceVolumeSum;
    }
    StartMinute(recs[slot], slot > 0 ? &recs[slot - 1] : nullptr, q);
    a.count = slot + 1;
  }
  TrendMinuteRecord& cur = recs[slot];
  cur.value1 = q.partial[0];
  cur.value2 = q.partial[1];
  // The quote carries the leading-index change in 16 bits: a fall is negative.
  cur.value3 = static_cast<std::uint32_t>(std::int32_t{static_cast<std::int16_t>(q.partial[2])});
  // Keeps the running volume from falling between minutes. With 1000 and 1100 in the two minutes
  // before and a quote of 1050, the 1100 is lowered to 1000 and this minute adds 50 at the last
  // price. If the quote is below both, this minute repeats the previous sums instead.
  if (slot > 0 && q.volume < recs[slot - 1].volume) {
    TrendMinuteRecord& prev = recs[slot - 1];
    if (slot > 1 && !(q.volume < recs[slot - 2].volume)) {
      // The previous minute ran ahead of the exchange's volume: lower it to the minute before it.
      prev.volume = recs[slot - 2].volume;
      prev.priceVolumeSum = recs[slot - 2].priceVolumeSum;
      cur.volume = q.volume;
      cur.priceVolumeSum = prev.priceVolumeSum + static_cast<double>(q.volume - prev.volume) * q.last;
    } else {
      cur.volume = prev.volume;
      cur.priceVolumeSum = prev.priceVolumeSum;
    }
  }
  // As with ticks, an amount that moved by more than the traded volume means trades were missed,
  // so the minute records are requested again.
  if (type == kMarketFutures && std::fabs(q.amount - amountBefore) > q.currentVolume) {
    if (IInfoRequests* client = InfoClient()) {
      client->RequestTickDetail(a.instrument.market, a.instrument.index, a.sequence);
    }
  }
  AddToTotals(a, q.currentVolume, flags);
  // Last, because LoadTrend clears the totals and rewrites the records used above.
  if (a.count + 1 >= a.capacity - kReloadMargin) a.LoadTrend(true);
}

}  // namespace

void CDataAgent::DispatchQuote(std::uint32_t handle, const STKREAL& quote, std::uint32_t flags) {
  const STKPTR p = STKPTR::FromValue(handle);
  const int count = Agents().GetCount();
  // Several agents of different kinds may hold the same instrument, so the search does not stop at
  // the first match.
  for (int i = 0; i < count; ++i) {
    CDataAgent* a = At(i);
    if (!a || !a->IsActive() || a->instrument.market != p.market || a->instrument.index != p.index) continue;
    if (a->kind != kAgentTicks && a->kind != kAgentRecentTicks && a->kind != kAgentTrend) continue;
    TMarketData* m = MarketOf(*a);
    if (!m) continue;
    const int cls = ClassOf(*a, *m);
    const bool indexClass = m->Info().classes[cls].isIndex != 0;
    // Tick agents ignore quotes outside this window altogether, notification included.
    const bool inWindow = m->IsInTickWindow(cls);
    if (a->kind == kAgentTrend) {
      if (inWindow) ApplyToTrend(*a, *m, cls, quote, flags, indexClass);
      // The trend's own windows always hear of it; its bars only inside the tick window.
      NotifyAgent(i, 0, inWindow);
    } else if (inWindow) {
      ApplyToTicks(*a, *m, quote, flags, indexClass);
      NotifyAgent(i, 0);
    }
  }
}
