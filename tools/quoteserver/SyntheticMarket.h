// A deterministic market made from a seed and the service's clock: markets
// with their classes and sessions, instruments with realistic names and codes,
// day bars of earlier days and every tick of the last few trading days. Bars of
// all periods are aggregated from the ticks, so they agree with one another and
// with the live quote, which is the last tick at or before the server clock.
//
// The trading day of each market follows the clock: night sessions belong to
// the next trading day from the evening on, weekends and holidays do not
// trade, and a new day is generated (and the oldest minute day folded into a
// day bar) when the clock reaches it. An instrument's data is made on first
// use, from its own generator, so a large market costs only what is asked for.
//
// The service's event loop never makes data itself: it asks whether what a
// request needs is ready and, if not, has builder threads make it while it
// serves other connections. Besides what clients watch and what requests wait
// for, made data is kept within a memory budget: what was used least recently
// is dropped and made again, the same, when asked.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quoteserver/MarketTypes.h"
#include "quoteserver/Quote.h"
#include "quoteserver/ServerClock.h"
#include "quoteserver/SplitMix.h"

namespace quoteserver {

class SyntheticMarket {
 public:
  static constexpr int kMinuteDays = 3;
  static constexpr int kOlderDays = 40;

  // `futuresInstruments` above the small default set fills every futures
  // market up to that many instruments.
  SyntheticMarket(std::uint64_t seed, const ServerClock& clock, int ticksPerMinute = 4, int futuresInstruments = 0);
  ~SyntheticMarket();
  SyntheticMarket(const SyntheticMarket&) = delete;
  SyntheticMarket& operator=(const SyntheticMarket&) = delete;

  const std::vector<MarketDef>& markets() const { return markets_; }
  // Instruments of a market in code-index order; their day data may not be made yet (see prepare).
  std::vector<const Instrument*> instrumentsOf(int market) const;
  std::size_t countOf(int market) const;
  // Whether the market lists the code, without making its data.
  bool lists(int market, std::string_view code) const;
  // These return the instrument with its data made up to the current day.
  const Instrument* find(int market, std::string_view code) const;
  const Instrument* at(int market, int index) const;
  const Instrument& prepare(const Instrument& inst) const;
  // The listed instrument, its data not made (names, codes and units only).
  const Instrument* listing(int market, std::string_view code) const;
  const Instrument* listingAt(int market, int index) const;

  // Whether every one has its data made up to its market's current day; each counts as used.
  bool ready(const std::vector<const Instrument*>& insts) const;
  // Has the builder threads make the data of those not ready; `onBuilt` is called after each.
  void build(const std::vector<const Instrument*>& insts);
  // Pinned data is never dropped for the budget (what clients watch, what a request waits for).
  void pin(const std::vector<const Instrument*>& insts, int by) const;
  // Takes in what the builders made and drops the least recently used data
  // above the budget. Call it where no reference into instrument data is held.
  void installBuilt();
  void setBudget(std::size_t bytes);
  // Called on a builder thread when data is made; before each is made, `beforeBuild` (for tests).
  void onBuilt(std::function<void()> callback);
  void beforeBuild(std::function<void(const Instrument&)> hook);
  // Bytes of instrument data held now.
  std::size_t dataBytes() const;

  // The current trading day of a market (packed date) at the clock's time, and of market 0.
  std::uint32_t today(int market) const;
  std::uint32_t today() const { return today(0); }
  bool isTradingDay(std::uint32_t date) const;
  std::uint32_t previousTradingDay(std::uint32_t date) const;
  std::uint32_t nextTradingDay(std::uint32_t date) const;
  // Whether the instrument's class trades at the market minute `packed` (in
  // one of its sessions of the trading day that minute belongs to; weekends
  // and holidays never trade).
  bool inSession(const Instrument& inst, std::uint32_t packed) const;
  // The same at the clock's time now.
  bool inSessionNow(const Instrument& inst) const {
    return inSession(inst, clock_.marketPacked(markets_[inst.market].hourOffset));
  }
  // The exchange holidays the market keeps (yyyymmdd), also served in the holiday file.
  const std::vector<std::uint32_t>& holidays() const { return holidays_; }
  std::uint64_t seed() const { return seed_; }

  // Key of a moment for comparing with ticks: packed minute and second.
  static std::uint64_t momentKey(std::uint32_t packed, int second) {
    return static_cast<std::uint64_t>(packed) << 8 | static_cast<std::uint64_t>(second);
  }
  // Ticks visible at the moment (a prefix of the instrument's ticks).
  std::size_t visibleTicks(const Instrument& inst, std::uint64_t moment) const;
  // Ticks of the current trading day that are visible, as [first, end) indices.
  std::pair<std::size_t, std::size_t> todayTicks(const Instrument& inst, std::uint64_t moment) const;
  // Ticks of one trading day among the first `end`, as [first, end) indices.
  std::pair<std::size_t, std::size_t> dayTicks(const Instrument& inst, std::uint32_t day, std::size_t end) const;
  Quote quoteAt(const Instrument& inst, std::uint64_t moment) const;

  // Bars of a bar file type (1 one minute, 4 five minutes, 7 sixty minutes,
  // 8 day) built from the visible ticks; minute bars carry their end minute.
  // Futures bars carry the day's settlement price so far (volume-weighted).
  std::vector<Bar> bars(const Instrument& inst, int fileType, std::uint64_t moment) const;

  bool isIndex(const Instrument& inst) const { return markets_[inst.market].classes[inst.cls].index; }
  // The instruments whose trend records take the index layouts: class 0 of the
  // two stock exchanges only, whatever other markets flag as index classes.
  static bool isIndexClass(const Instrument& inst) { return inst.market <= 1 && inst.cls == 0; }
  bool isFutures(int market) const { return markets_[market].type == 2 || markets_[market].type == 7; }

 private:
  void buildMarkets();
  void addInstrument(std::uint8_t market, std::uint8_t cls, const char* code, const char* shortCode, const char* name,
                     std::uint32_t divisor, std::uint32_t unit, std::uint32_t price);
  void addFuturesInstruments(int perMarket);
  std::uint32_t dayAt(int market, std::uint32_t packed) const;
  void ensure(Instrument& inst) const;
  void ensureCounted(std::size_t at) const;
  void builderLoop();
  void trimLocked();
  std::size_t slotOf(const Instrument& inst) const { return byMarket_[inst.market][inst.index]; }
  void start(Instrument& inst) const;
  void appendDay(Instrument& inst, SplitMix& rng, std::uint32_t day) const;
  void foldOldestDay(Instrument& inst) const;
  std::vector<std::uint32_t> tradingMinutes(const ClassDef& cls, std::uint32_t day, std::uint32_t prevDay) const;

  std::uint64_t seed_;
  const ServerClock& clock_;
  int ticksPerMinute_;
  std::vector<MarketDef> markets_;
  mutable std::vector<Instrument> instruments_;
  std::vector<std::vector<std::size_t>> byMarket_;
  std::vector<std::unordered_map<std::string, std::size_t>> byCode_;
  std::vector<std::uint32_t> anchor_;  // each market's trading day when the service started
  std::vector<std::uint32_t> holidays_;
  mutable std::mutex mutex_;  // guards making and growing instrument data, and what follows

  // Bookkeeping of each instrument's data, by its place in instruments_.
  struct Slot {
    Instrument::Walk fresh;  // the walk before any data was made
    std::size_t bytes = 0;
    std::uint64_t lastUse = 0;
    int pins = 0;
    bool queued = false;
  };
  mutable std::vector<Slot> slots_;
  mutable std::size_t bytes_ = 0;
  mutable std::uint64_t uses_ = 0;
  std::size_t budget_ = std::numeric_limits<std::size_t>::max();
  std::size_t stuckAt_ = 0;  // what was held when the last trim could not get under the budget
  std::deque<std::size_t> queue_;
  std::vector<std::pair<std::size_t, Instrument>> built_;
  std::condition_variable queued_;
  bool stopping_ = false;
  std::vector<std::thread> builders_;
  std::function<void()> onBuilt_;
  std::function<void(const Instrument&)> beforeBuild_;
};

}  // namespace quoteserver
