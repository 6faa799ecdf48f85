#include "market/LiveQuotes.h"

#include <cstring>

#include "market/CacheMerge.h"
#include "market/PackedDate.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "platform/clock/Clock.h"

namespace {

std::uint32_t U32(const BYTE* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
float F32(const BYTE* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

void StampTime(STKREAL& q, std::uint32_t stamp) { q.changeTime = (q.changeTime & ~0x1FFFFu) | (stamp & 0x1FFFFu); }

// The three histories move one place; the newest entry is the quote before the trade.
void PushHistory(STKSNAP& s, const STKREAL& q) {
  const std::uint32_t last = q.last;
  const std::uint32_t bid = q.bids[0].price ? q.bids[0].price : last;
  const std::uint32_t ask = q.asks[0].price ? q.asks[0].price : last;
  std::memmove(&s.lastPrices[1], &s.lastPrices[0], 4 * sizeof(std::uint32_t));
  std::memmove(&s.bid1Prices[1], &s.bid1Prices[0], 4 * sizeof(std::uint32_t));
  std::memmove(&s.ask1Prices[1], &s.ask1Prices[0], 4 * sizeof(std::uint32_t));
  s.lastPrices[0] = last;
  s.bid1Prices[0] = bid;
  s.ask1Prices[0] = ask;
}

// The three volume fields: current volume, last price, day volume.
std::uint32_t TradeFieldFlags(const STKREAL& q, std::uint32_t last, float volume, float currentVolume) {
  std::uint32_t flags = 0;
  if (q.currentVolume != 0.0f && VolumeDiffers(currentVolume, q.currentVolume)) flags |= kChangedCurrentVolume;
  if (last != q.last) flags |= kChangedLast;
  if (q.volume != 0.0f && VolumeDiffers(volume, q.volume)) flags |= kChangedVolume;
  return flags;
}

std::uint32_t BookFlags(const STKREAL& q, const BYTE* book) {
  std::uint32_t flags = 0;
  for (int side = 0; side < 2; ++side) {
    const PriceLevel* old = side == 0 ? q.bids : q.asks;
    const BYTE* fresh = book + side * 40;
    for (int level = 0; level < 5; ++level) {
      const std::uint32_t price = U32(fresh + level * 8);
      const float volume = F32(fresh + level * 8 + 4);
      const bool priceMoved = price != old[level].price;
      const bool volumeMoved = old[level].volume != 0.0f && VolumeDiffers(volume, old[level].volume);
      if (level == 0) {
        if (priceMoved) flags |= side == 0 ? kChangedBid1 : kChangedAsk1;
        if (volumeMoved) flags |= side == 0 ? kChangedBid1Volume : kChangedAsk1Volume;
      } else {
        if (priceMoved) flags |= side == 0 ? kChangedBidDepth : kChangedAskDepth;
        if (volumeMoved) flags |= side == 0 ? kChangedBidDepthVolume : kChangedAskDepthVolume;
      }
    }
  }
  return flags;
}

}  // namespace

RealEvent* RealEventRing::Add(const STKPTR& instrument, std::uint32_t flags) {
  RealEvent* e = &slots_[next_];
  e->instrument = instrument;
  e->flags = flags;
  next_ = (next_ + 1) % kSlots;
  return e;
}

RealEventRing& RealEvents() {
  static RealEventRing ring;
  return ring;
}

std::uint32_t TradeSide(std::uint32_t oldBid1, std::uint32_t oldAsk1, std::uint32_t freshBid1, std::uint32_t freshAsk1,
                        std::uint32_t newLast) {
  // With no book before the trade the pushed book decides.
  const bool noOldBook = oldAsk1 == 0 && oldBid1 == 0;
  const std::uint32_t ask = noOldBook ? freshAsk1 : oldAsk1;
  const std::uint32_t bid = noOldBook ? freshBid1 : oldBid1;
  if (ask != 0 && newLast >= ask) return kTradeOuter;
  if (bid != 0 && newLast <= bid) return kTradeInner;
  return 0;
}

bool IsTrade(const STKREAL& q, std::uint32_t newLast, float newVolume, int marketType, bool indexClass) {
  if (WholeVolume(newVolume) > WholeVolume(q.volume)) return true;
  if (newLast == q.last) return false;
  // Markets without a traded volume count a new price as a trade.
  return marketType == kMarketForex || marketType == kMarketForeignFutures || marketType == kMarketGlobalIndex ||
         (marketType == kMarketHongKong && indexClass);
}

std::uint32_t ApplyFullQuote(STKREAL& q, STKSNAP& s, const BYTE* record, const QuoteTraits& traits) {
  const BYTE* fields = record + 4;  // high, low, last, volume, amount, current volume
  const BYTE* book = record + 28;   // five bids then five asks
  if (std::memcmp(fields, &q.high, 24) != 0 || std::memcmp(book, q.bids, 80) != 0) StampTime(q, traits.changeTime);

  const std::uint32_t last = U32(record + 12);
  const float volume = F32(record + 16);
  std::uint32_t flags = TradeFieldFlags(q, last, volume, F32(record + 24));
  if (!traits.indexClass) flags |= BookFlags(q, book);

  if (IsTrade(q, last, volume, traits.marketType, traits.indexClass)) {
    PushHistory(s, q);
    flags |= kTraded | TradeSide(q.bids[0].price, q.asks[0].price, U32(book), U32(book + 40), last);
  }

  std::memcpy(&q.high, fields, 24);
  std::memcpy(q.bids, book, 80);
  q.tail = U32(record + 116);
  if (traits.hideDepth) {
    std::memset(&q.bids[1], 0, 4 * sizeof(PriceLevel));
    std::memset(&q.asks[1], 0, 4 * sizeof(PriceLevel));
  }
  return flags;
}

std::uint32_t ApplyPartialUpdate(STKREAL& q, STKSNAP& s, const BYTE* record, const QuoteTraits& traits) {
  const BYTE* fields = record + 6;
  if (std::memcmp(fields, &q.high, 12) != 0) StampTime(q, traits.changeTime);
  const std::uint32_t last = U32(record + 14);
  const float volume = F32(record + 18);
  std::uint32_t flags = TradeFieldFlags(q, last, volume, F32(record + 26));
  if (IsTrade(q, last, volume, traits.marketType, traits.indexClass)) {
    PushHistory(s, q);
    flags |= kTraded;
  }
  std::memcpy(&q.high, fields, 24);
  std::memcpy(q.partial, record + 36, 6);
  return flags;
}

void ApplyQuotePatch(STKREAL& q, const BYTE* record) {
  std::memcpy(&q, record + 4, 32);
  if (q.prevSettle == 0) q.prevSettle = q.prevClose;
}

ServerClockState& ServerClock() {
  static ServerClockState state;
  return state;
}

bool ApplyServerMinute(unsigned v, DWORD now, bool firstAfterConnect) {
  ServerClockState& clock = ServerClock();
  std::uint32_t& current = Settings().currentTime;
  // The midnight rule below needs a record between 23:00 and 24:00; after a
  // silence of half an hour one may have been missed, connection kept or not.
  // The gap is read as signed: a tick a hair behind the last record's (a tick
  // of 0 is kept as 1) is no gap, not 49 days.
  constexpr std::int32_t kLongClockGapMs = 30 * 60 * 1000;
  const bool longGap =
      clock.lastTick != 0 && static_cast<std::int32_t>(now - clock.lastTick) >= kLongClockGapMs;
  if (firstAfterConnect || longGap) {
    // Days may have passed while no clock came: the last known time moves on
    // by the monotonic time since its record, and the server's minute is
    // taken on the day that puts it nearest to that.
    // With no valid time known yet (no login stamped one) the system clock
    // stands in: a date built from 0 would be year 4095, and every cache file
    // stamped with it would read as stale and be deleted.
    const std::int64_t elapsed = clock.lastTick != 0 ? static_cast<std::int64_t>(now - clock.lastTick) : 0;
    const std::uint32_t expected = mkt::IsValidPackedDate(current)
                                       ? mkt::PackedFromUtcMs(UtcMsOfPacked(current) + elapsed)
                                       : mkt::PackedFromUtcMs(platform::UtcNowMs());
    std::uint32_t date = mkt::PackedDate(expected);
    const int drift =
        static_cast<int>(v) - static_cast<int>(mkt::PackedHour(expected) * 60 + mkt::PackedMinute(expected));
    if (drift > 720) {
      mkt::PrevDay(&date);
    } else if (drift < -720) {
      mkt::NextDay(&date);
    }
    current = date;
    clock.lateEvening = v > 1380;
  } else {
    if (clock.lastTick != 0 && v == mkt::PackedHour(current) * 60 + mkt::PackedMinute(current)) return false;
    if (!clock.lateEvening && v > 1380) {
      clock.lateEvening = true;
    } else if (clock.lateEvening && v < 60) {
      mkt::NextDay(&current);  // the server clock passed midnight
      clock.lateEvening = false;
    }
  }
  clock.lastTick = now ? now : 1;
  current = mkt::WithMinuteOfDay(current, v % 1440);
  const int hour = static_cast<int>(mkt::PackedHour(current));
  for (int m = 0; m < TDataIO::MarketCount(); ++m) {
    TMarketData* market = TDataIO::Market(m);
    if (!market) continue;
    std::uint32_t local = current;
    int h = hour + market->Info().hourOffset;
    if (h >= 24) {
      mkt::NextDay(&local);
      h -= 24;
    } else if (h < 0) {
      mkt::PrevDay(&local);
      h += 24;
    }
    market->SetMarketTime(mkt::WithHour(local, static_cast<std::uint32_t>(h)));
    market->RefreshMinuteIndexes();
  }
  return true;
}

std::uint32_t QuoteStamp(const TMarketData& market, DWORD now) {
  unsigned minute = mkt::PackedMinute(market.MarketTime());
  unsigned hour = mkt::PackedHour(market.MarketTime());
  unsigned second = 0;
  const ServerClockState& clock = ServerClock();
  if (clock.lastTick != 0) {
    const DWORD e = (now - clock.lastTick) / 1000;
    second = e % 60;
    if (e >= 60 && ++minute == 60) {
      minute = 0;
      if (++hour == 24) hour = 0;
    }
  }
  return second | (minute << 6) | (hour << 12);
}
