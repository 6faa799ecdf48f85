// A deterministic market made from a seed and a start date: markets with their
// classes and sessions, instruments with realistic names and codes, day bars of
// earlier days and every tick of the last few trading days. Bars of all periods
// are aggregated from the ticks, so they agree with one another and with the
// live quote, which is the last tick at or before the server clock.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "quoteserver/MarketTypes.h"
#include "quoteserver/Quote.h"
#include "quoteserver/SplitMix.h"

namespace quoteserver {

class SyntheticMarket {
 public:
  static constexpr int kMinuteDays = 3;
  static constexpr int kOlderDays = 40;

  // `startMarketTime` is a packed market-time value: its date (stepped back to
  // a weekday) is the last trading day generated.
  SyntheticMarket(std::uint64_t seed, std::uint32_t startMarketTime, int ticksPerMinute = 4);

  const std::vector<MarketDef>& markets() const { return markets_; }
  const std::vector<Instrument>& instruments() const { return instruments_; }
  std::vector<const Instrument*> instrumentsOf(int market) const;
  const Instrument* find(int market, std::string_view code) const;
  const Instrument* at(int market, int index) const;
  std::uint32_t today() const { return tradingDays_.back(); }
  const std::vector<std::uint32_t>& tradingDays() const { return tradingDays_; }
  std::uint64_t seed() const { return seed_; }

  // Key of a moment for comparing with ticks: packed minute and second.
  static std::uint64_t momentKey(std::uint32_t packed, int second) {
    return static_cast<std::uint64_t>(packed) << 8 | static_cast<std::uint64_t>(second);
  }
  // Ticks visible at the moment (a prefix of the instrument's ticks).
  std::size_t visibleTicks(const Instrument& inst, std::uint64_t moment) const;
  // Ticks of today that are visible, as [first, end) indices.
  std::pair<std::size_t, std::size_t> todayTicks(const Instrument& inst, std::uint64_t moment) const;
  // Ticks of one trading day among the first `end`, as [first, end) indices.
  std::pair<std::size_t, std::size_t> dayTicks(const Instrument& inst, std::uint32_t day, std::size_t end) const;
  Quote quoteAt(const Instrument& inst, std::uint64_t moment) const;

  // Bars of a bar file type (1 one minute, 4 five minutes, 7 sixty minutes,
  // 8 day) built from the visible ticks; minute bars carry their end minute.
  std::vector<Bar> bars(const Instrument& inst, int fileType, std::uint64_t moment) const;

  bool isIndex(const Instrument& inst) const { return markets_[inst.market].classes[inst.cls].index; }
  // The instruments whose trend records take the index layouts: class 0 of the
  // two stock exchanges only, whatever other markets flag as index classes.
  static bool isIndexClass(const Instrument& inst) { return inst.market <= 1 && inst.cls == 0; }

 private:
  void buildMarkets();
  void buildTradingDays(std::uint32_t startMarketTime);
  void addInstrument(std::uint8_t market, std::uint8_t cls, const char* code, const char* shortCode, const char* name,
                     std::uint32_t divisor, std::uint32_t unit, std::uint32_t price);
  void generate(Instrument& inst, SplitMix& rng, std::uint32_t basePrice);
  std::vector<std::uint32_t> tradingMinutes(const ClassDef& cls, std::uint32_t day, std::uint32_t prevDay) const;

  std::uint64_t seed_;
  int ticksPerMinute_;
  std::vector<MarketDef> markets_;
  std::vector<Instrument> instruments_;
  std::vector<std::vector<std::size_t>> byMarket_;
  std::vector<std::uint32_t> tradingDays_;  // the minute days, oldest first; back() is today
};

}  // namespace quoteserver
