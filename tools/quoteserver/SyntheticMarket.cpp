/*
 * Generates a market from one seed: the constructor fixes the listings and the first day, and each
 * instrument's day bars and ticks are made later by a seeded walk. The data is made either in
 * place, when a query goes through prepare, or ahead of time: build queues slots, builder threads
 * fill copies, and installBuilt takes the copies in and drops what was used least recently. Quotes
 * and bars are then cut from the ticks visible at a moment. One mutex guards the making, but
 * prepared instruments are read after it is released, so installBuilt must not run beside such a
 * read.
 */
#include "quoteserver/SyntheticMarket.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "quoteserver/PackedDate.h"

namespace quoteserver {
namespace {

// Evening day starts: sessions starting at or after them trade on the
// calendar day before the trading day.
constexpr std::uint16_t kEveningDayStart = 720;

// Bars are stamped with the end of their minute, so 14:59 gives 15:00 and 23:59 gives 00:00 of the
// next calendar date. The packed value cannot simply be incremented: the minute sits in the low
// six bits, and 59 + 1 would read as minute 60.
std::uint32_t nextMinute(std::uint32_t t) {
  int h = PackedDate::hour(t);
  int m = PackedDate::minute(t) + 1;
  if (m == 60) {
    m = 0;
    if (++h == 24) return PackedDate::addDays(PackedDate::dateOf(t), 1);
  }
  return PackedDate::dateOf(t) | static_cast<std::uint32_t>(h) << 6 | static_cast<std::uint32_t>(m);
}

// Replaces the time of day and keeps the date: 570 becomes 9 << 6 | 30, that is 09:30. minuteOfDay
// has to stay below 1440, because an hour of 24 is not carried into the date.
std::uint32_t minuteAt(std::uint32_t date, int minuteOfDay) {
  return PackedDate::dateOf(date) | static_cast<std::uint32_t>(minuteOfDay / 60) << 6 |
         static_cast<std::uint32_t>(minuteOfDay % 60);
}

// Counts capacity, not size, since the budget is about what the vectors hold allocated. The names
// and the struct itself are left out.
std::size_t footprint(const Instrument& inst) {
  return inst.ticks.capacity() * sizeof(Tick) + inst.olderDays.capacity() * sizeof(Bar) +
         (inst.minuteDays.capacity() + inst.weightDates.capacity()) * sizeof(std::uint32_t);
}

// The first tick has to set open, high and low, or the extremes would be compared with whatever
// the bar held before. Volume, amount and settlement are left to the caller, because ticks carry
// running day totals.
void accumulate(Bar& bar, const Tick& t, bool first) {
  if (first) {
    bar.open = bar.high = bar.low = t.price;
  }
  bar.high = std::max(bar.high, t.price);
  bar.low = std::min(bar.low, t.price);
  bar.close = t.price;
}

}  // namespace

// The order of the steps matters: the markets must exist before addInstrument indexes them, the
// holidays before dayAt looks for trading days, and the slots are sized once the last instrument
// is in. No prices are made here. The clamp to 1..30 ticks a minute leaves at least two seconds
// for each tick's slot in appendDay.
SyntheticMarket::SyntheticMarket(std::uint64_t seed, const ServerClock& clock, int ticksPerMinute,
                                 int futuresInstruments)
    : seed_(seed), clock_(clock), ticksPerMinute_(std::clamp(ticksPerMinute, 1, 30)) {
  buildMarkets();
  // Name, code, price divisor, volume unit and a base price in price units.
  addInstrument(0, 0, "000001", "", "上证指数", 100, 100, 310000);
  addInstrument(0, 0, "000300", "", "沪深300", 100, 100, 380000);
  // Prices are whole numbers over the divisor: 780 with divisor 100 is 7.80, and 101500 with
  // divisor 1000 is 101.500.
  addInstrument(0, 1, "600000", "", "浦发银行", 100, 100, 780);
  addInstrument(0, 1, "600036", "", "招商银行", 100, 100, 3250);
  addInstrument(0, 1, "600519", "", "贵州茅台", 100, 100, 172000);
  addInstrument(0, 1, "601318", "", "中国平安", 100, 100, 4560);
  addInstrument(1, 0, "399001", "", "深证成指", 100, 100, 1020000);
  addInstrument(1, 1, "000001", "", "平安银行", 100, 100, 1120);
  addInstrument(1, 1, "000002", "", "万科Ａ", 100, 100, 1380);
  addInstrument(1, 1, "000858", "", "五粮液", 100, 100, 14500);
  addInstrument(1, 1, "002415", "", "海康威视", 100, 100, 3150);
  addInstrument(2, 0, "CU2309", "cu2309", "沪铜2309", 1, 5, 68500);
  addInstrument(2, 0, "AL2309", "al2309", "沪铝2309", 1, 5, 18400);
  addInstrument(2, 1, "RB2310", "rb2310", "螺纹2310", 1, 10, 3720);
  addInstrument(2, 1, "HC2310", "hc2310", "热卷2310", 1, 10, 3850);
  addInstrument(3, 0, "SR2309", "SR309", "白糖309", 1, 10, 6850);
  addInstrument(3, 0, "CF2309", "CF309", "棉花309", 1, 5, 16900);
  addInstrument(3, 1, "WH2309", "WH309", "强麦309", 1, 20, 2750);
  addInstrument(3, 1, "PM2309", "PM309", "普麦309", 1, 20, 2600);
  // Marks the instrument added just above, so the two lines have to stay together.
  instruments_.back().illiquid = true;
  addInstrument(4, 0, "IF2309", "IF2309", "沪深2309", 10, 1, 38000);
  addInstrument(4, 0, "IC2309", "IC2309", "中证2309", 10, 1, 59000);
  addInstrument(4, 1, "T2312", "T2312", "十债2312", 1000, 1, 101500);
  addInstrument(5, 0, "HSI", "", "恒生指数", 100, 1, 1850000);
  addInstrument(5, 1, "00700", "", "腾讯控股", 1000, 100, 325000);
  addInstrument(5, 1, "00005", "", "汇丰控股", 1000, 400, 62000);
  addInstrument(5, 1, "09988", "", "阿里巴巴", 1000, 100, 81000);
  addInstrument(6, 0, "EURUSD", "", "欧元美元", 10000, 1, 10850);
  addInstrument(6, 0, "USDJPY", "", "美元日元", 100, 1, 14520);
  addInstrument(6, 0, "GBPUSD", "", "英镑美元", 10000, 1, 12690);
  addInstrument(7, 0, "CL", "", "纽约原油", 100, 1, 7850);
  addInstrument(7, 0, "GC", "", "纽约黄金", 10, 1, 19450);
  addInstrument(7, 0, "SI", "", "纽约白银", 1000, 1, 23500);
  addFuturesInstruments(futuresInstruments);
  // A large futures set can outgrow the capacity written in buildMarkets: 5000 contracts raise 600
  // to 5000. addFuturesInstruments stops at 40560, which still fits the 16 bits.
  for (MarketDef& m : markets_)
    m.capacity = static_cast<std::uint16_t>(std::max<std::size_t>(m.capacity, byMarket_[m.number].size()));
  // New Year's Day and Labour Day of this year and the next.
  const int year = PackedDate::year(clock_.marketPacked(8));
  // Stored as yyyymmdd, for example 20250101, the form isTradingDay compares with. The list is
  // fixed here, so the trading calendar does not depend on when an instrument's data is made.
  for (int y : {year, year + 1})
    for (int md : {101, 501}) holidays_.push_back(static_cast<std::uint32_t>(y * 10000 + md));
  // Each market's first day is fixed now, not when data is first asked for. start counts back from
  // it and ensure goes forward from it, so an instrument first used three days later gets the same
  // history as one used at once.
  for (const MarketDef& m : markets_) anchor_.push_back(dayAt(m.number, clock_.marketPacked(m.hourOffset)));
  slots_.resize(instruments_.size());
  // Keeps the walk as it is before any data is made: base price, generator seed and no day
  // reached. trimLocked puts it back, which lets dropped data be made again with the same numbers.
  for (std::size_t i = 0; i < instruments_.size(); ++i) slots_[i].fresh = instruments_[i].walk;
}

// The flag is set under the mutex so that a builder about to wait cannot miss it. Queued work is
// abandoned, but a build under way is finished and still calls onBuilt_, so that callback has to
// stay usable until the joins return.
SyntheticMarket::~SyntheticMarket() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& t : builders_) t.join();
}

// Sessions are minutes of the day with the end left out: {570, 690} is 09:30 up to 11:29. A start
// above the end runs over midnight. A market's number must equal its position in markets_, because
// the other methods use the number as an index.
void SyntheticMarket::buildMarkets() {
  const std::vector<Session> stockDay = {{570, 690}, {780, 900}};
  auto cls = [](const char* name, bool index, std::vector<Session> s, std::uint16_t dayStart, std::uint16_t dayEnd) {
    return ClassDef{name, index, std::move(s), dayStart, dayEnd};
  };
  markets_.push_back({0,
                      1,
                      "上海证券",
                      "SH",
                      "sh",
                      8,
                      2000,
                      {cls("指数", true, stockDay, 540, 910), cls("Ａ股", false, stockDay, 540, 910)}});
  markets_.push_back({1,
                      1,
                      "深圳证券",
                      "SZ",
                      "sz",
                      8,
                      2000,
                      {cls("指数", true, stockDay, 540, 910), cls("Ａ股", false, stockDay, 540, 910)}});
  // Night session from 21:00 to 01:00 crossing midnight, then the day sessions.
  markets_.push_back({2,
                      2,
                      "上海期货",
                      "SQ",
                      "sq",
                      8,
                      600,
                      {cls("有色金属", false, {{1260, 60}, {540, 615}, {630, 690}, {810, 900}}, 1200, 910),
                       cls("黑色金属", false, {{1260, 1380}, {540, 615}, {630, 690}, {810, 900}}, 1200, 910)}});
  markets_.push_back({3,
                      2,
                      "郑州商品",
                      "ZZ",
                      "zz",
                      8,
                      600,
                      {cls("软商品", false, {{1260, 1380}, {540, 615}, {630, 690}, {810, 900}}, 1200, 910),
                       cls("谷物", false, {{540, 615}, {630, 690}, {810, 900}}, 520, 910)}});
  markets_.push_back({4,
                      2,
                      "中金所",
                      "ZJ",
                      "zj",
                      8,
                      200,
                      {cls("股指期货", false, {{570, 690}, {780, 900}}, 540, 910),
                       cls("国债期货", false, {{570, 690}, {780, 915}}, 540, 920)}});
  markets_.push_back({5,
                      6,
                      "香港股票",
                      "HK",
                      "hk",
                      8,
                      3000,
                      {cls("指数", true, {{570, 720}, {780, 960}}, 540, 970),
                       cls("主板", false, {{570, 720}, {780, 960}}, 540, 970)}});
  // {420, 300} runs from 07:00 to 05:00 the next morning, 1320 minutes. The day start of 400 lies
  // below kEveningDayStart, so the session begins on the trading day's own date and not on the
  // evening before.
  markets_.push_back({6, 3, "外汇", "WH", "wh", 8, 200, {cls("直盘", false, {{420, 300}}, 400, 310)}});
  markets_.push_back({7, 7, "外盘期货", "WP", "wp", 8, 500, {cls("纽约商品", false, {{360, 300}}, 340, 310)}});
  byMarket_.resize(markets_.size());
  byCode_.resize(markets_.size());
}

// The index is the instrument's position in its market and also goes into its generator seed.
// Putting a new listing in the middle therefore shifts the index and changes the prices of those
// after it in that market; adding at the end leaves them alone.
void SyntheticMarket::addInstrument(std::uint8_t market, std::uint8_t cls, const char* code, const char* shortCode,
                                    const char* name, std::uint32_t divisor, std::uint32_t unit, std::uint32_t price) {
  Instrument inst;
  inst.market = market;
  inst.cls = cls;
  inst.index = static_cast<std::uint16_t>(byMarket_[market].size());
  inst.code = code;
  inst.shortCode = shortCode;
  inst.name = name;
  inst.divisor = divisor;
  inst.volumeUnit = unit;
  // Counts the powers of ten in the divisor: 1000 gives three decimals and 1 gives none.
  for (std::uint32_t d = divisor; d > 1; d /= 10) ++inst.decimals;
  inst.walk.basePrice = price;
  inst.walk.rng = seed_ ^ (static_cast<std::uint64_t>(market) << 56) ^ (static_cast<std::uint64_t>(inst.index) << 24) ^
                  0x5DEECE66Dull;
  byCode_[market][inst.code] = instruments_.size();
  byMarket_[market].push_back(instruments_.size());
  instruments_.push_back(std::move(inst));
}

// perMarket is the size to reach with the standard listings included, so a value at or below their
// number adds nothing. The cap is 676 letter pairs times 12 months times 5 years, which is 40560.
void SyntheticMarket::addFuturesInstruments(int perMarket) {
  // Contracts named by two letters, a year digit and a month: AA2501 .. ZZ2912.
  for (const MarketDef& m : markets_) {
    if (!isFutures(m.number)) continue;
    SplitMix rng(seed_ ^ (0xF0F0ull << 32) ^ m.number);
    for (int k = 0; static_cast<int>(byMarket_[m.number].size()) < std::min(perMarket, 40560); ++k) {
      // The letters turn fastest, then the month, then the year: k = 0 is AA2501, k = 700 is
      // AY2502 and k = 8112 is AA2601.
      const int pair = k % 676, month = (k / 676) % 12 + 1, year = 5 + k / (676 * 12);
      std::string code = {
          static_cast<char>('A' + pair / 26), static_cast<char>('A' + pair % 26),  '2',
          static_cast<char>('0' + year),      static_cast<char>('0' + month / 10), static_cast<char>('0' + month % 10)};
      if (byCode_[m.number].count(code)) continue;
      std::string shortCode;
      if (m.type == 2) {
        shortCode = code;
        for (char& c : shortCode) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      const auto cls = static_cast<std::uint8_t>(k % m.classes.size());
      // One draw per added contract, in order, so a larger set begins with the same contracts and
      // base prices as a smaller one from the same seed.
      const auto price = static_cast<std::uint32_t>(rng.range(2000, 80000));
      addInstrument(m.number, cls, code.c_str(), shortCode.c_str(), code.c_str(), 1, 10, price);
    }
  }
}

bool SyntheticMarket::isTradingDay(std::uint32_t date) const {
  const int wd = PackedDate::weekday(date);
  if (wd == 0 || wd == 6) return false;
  return std::find(holidays_.begin(), holidays_.end(), PackedDate::yyyymmdd(date)) == holidays_.end();
}

// The result is strictly earlier, even when the date is itself a trading day: a Monday gives the
// Friday before it, or an earlier day if that Friday is a holiday.
std::uint32_t SyntheticMarket::previousTradingDay(std::uint32_t date) const {
  std::uint32_t d = PackedDate::dateOf(date);
  do d = PackedDate::addDays(d, -1);
  while (!isTradingDay(d));
  return d;
}

std::uint32_t SyntheticMarket::nextTradingDay(std::uint32_t date) const {
  std::uint32_t d = PackedDate::dateOf(date);
  do d = PackedDate::addDays(d, 1);
  while (!isTradingDay(d));
  return d;
}

// Markets with a night session move to the next trading day at its evening
// start; the others at their day start, keeping the last trading day until then.
std::uint32_t SyntheticMarket::dayAt(int market, std::uint32_t packed) const {
  const MarketDef& m = markets_[market];
  // 1440 lies past the last minute of a day and stands for no such class. One class with an
  // evening start is enough to put the whole market on the evening rule.
  int evening = 1440, dayStart = 1440;
  for (const ClassDef& c : m.classes) {
    if (c.dayStart >= kEveningDayStart)
      evening = std::min<int>(evening, c.dayStart);
    else
      dayStart = std::min<int>(dayStart, c.dayStart);
  }
  const std::uint32_t date = PackedDate::dateOf(packed);
  const int minute = PackedDate::minuteOfDay(packed);
  if (evening < 1440) {
    // With an evening start of 1200, Friday 20:00 already belongs to Monday. Saturday 00:30 does
    // too, because Saturday is no trading day, so a night session keeps one trading day across
    // midnight. Tuesday 00:30 is below 1200 and stays Tuesday, the day Monday evening had moved
    // to.
    if (minute >= evening || !isTradingDay(date)) return nextTradingDay(date);
    return date;
  }
  // A session that runs past midnight stays with the day it began on: with a day start of 400,
  // Tuesday 03:00 is minute 180 and still counts as Monday.
  if (isTradingDay(date) && minute >= dayStart) return date;
  return previousTradingDay(date);
}

// Looks the minute up in the same list the ticks are made from, so the two agree on breaks and
// ends: for a session of {570, 690}, 11:29 is inside and 11:30 is not. An unknown market or class
// is never in session.
bool SyntheticMarket::inSession(const Instrument& inst, std::uint32_t packed) const {
  if (inst.market >= markets_.size() || inst.cls >= markets_[inst.market].classes.size()) return false;
  const std::uint32_t day = dayAt(inst.market, packed);
  if (!isTradingDay(day)) return false;
  const std::vector<std::uint32_t> minutes =
      tradingMinutes(markets_[inst.market].classes[inst.cls], day, previousTradingDay(day));
  const std::uint32_t minute = minuteAt(packed, PackedDate::minuteOfDay(packed));
  return std::find(minutes.begin(), minutes.end(), minute) != minutes.end();
}

// Reads the clock at each call, so two calls can differ once a day start passes. A market out of
// range gives 0.
std::uint32_t SyntheticMarket::today(int market) const {
  if (market < 0 || market >= static_cast<int>(markets_.size())) return 0;
  return dayAt(market, clock_.marketPacked(markets_[market].hourOffset));
}

// The list comes out in time order, which the searches over the ticks rely on. For a Monday,
// {1260, 60} gives 21:00 to 23:59 dated Friday and 00:00 to 00:59 dated Saturday, 240 minutes,
// followed by the day sessions dated Monday.
std::vector<std::uint32_t> SyntheticMarket::tradingMinutes(const ClassDef& cls, std::uint32_t day,
                                                           std::uint32_t prevDay) const {
  std::vector<std::uint32_t> out;
  for (const Session& s : cls.sessions) {
    const bool evening = cls.dayStart >= kEveningDayStart && s.start >= cls.dayStart;
    std::uint32_t date = evening ? prevDay : day;
    if (s.start < s.end) {
      for (int m = s.start; m < s.end; ++m) out.push_back(minuteAt(date, m));
    } else {
      for (int m = s.start; m < 1440; ++m) out.push_back(minuteAt(date, m));
      // The next calendar day, not the next trading day: the hours after a Friday midnight are
      // dated Saturday although they trade for Monday.
      const std::uint32_t after = PackedDate::addDays(PackedDate::dateOf(date), 1);
      for (int m = 0; m < s.end; ++m) out.push_back(minuteAt(after, m));
    }
  }
  return out;
}

// Blocks while missing days are made, then marks the instrument as just used. The reference points
// into instruments_, which does not grow after construction, so it stays valid; the vectors inside
// can still be replaced or emptied by installBuilt.
const Instrument& SyntheticMarket::prepare(const Instrument& inst) const {
  std::lock_guard lock(mutex_);
  const std::size_t at = slotOf(inst);
  ensureCounted(at);
  slots_[at].lastUse = ++uses_;
  return instruments_[at];
}

// Makes data in place; the mutex is held.
void SyntheticMarket::ensureCounted(std::size_t at) const {
  Instrument& own = instruments_[at];
  // A throughDay of 0 means nothing is made yet. One behind today means the market has moved to a
  // new day and only the days since are added.
  if (own.walk.throughDay != 0 && own.walk.throughDay >= today(own.market)) return;
  ensure(own);
  // bytes_ has to remain the sum of the slots' bytes, so the old share is taken out before the new
  // one goes in, and the slot records the same figure.
  bytes_ = bytes_ - slots_[at].bytes + footprint(own);
  slots_[at].bytes = footprint(own);
}

// Goes on after a miss instead of returning early, so that everything on the list counts as just
// used and what is already made is less likely to be dropped while the rest is being built.
bool SyntheticMarket::ready(const std::vector<const Instrument*>& insts) const {
  std::lock_guard lock(mutex_);
  bool all = true;
  for (const Instrument* inst : insts) {
    const std::size_t at = slotOf(*inst);
    const Instrument& own = instruments_[at];
    slots_[at].lastUse = ++uses_;
    if (own.walk.throughDay == 0 || own.walk.throughDay < today(own.market)) all = false;
  }
  return all;
}

// The threads start with the first request for data. Callers learn of finished work through
// onBuilt, and ready turns true only after installBuilt has taken the copies in.
void SyntheticMarket::build(const std::vector<const Instrument*>& insts) {
  std::lock_guard lock(mutex_);
  if (builders_.empty()) {
    // hardware_concurrency may return 0 when the number is unknown; the clamp then gives two
    // threads.
    const unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
    for (unsigned i = 0; i < n; ++i) builders_.emplace_back([this] { builderLoop(); });
  }
  for (const Instrument* inst : insts) {
    const std::size_t at = slotOf(*inst);
    const Instrument& own = instruments_[at];
    // queued stays set from here until installBuilt, also while a finished copy waits in built_,
    // so several connections asking for one instrument cause a single build.
    if (slots_[at].queued || (own.walk.throughDay != 0 && own.walk.throughDay >= today(own.market))) continue;
    slots_[at].queued = true;
    queue_.push_back(at);
  }
  queued_.notify_all();
}

// A builder works on a copy, so the loop may read the instrument meanwhile;
// the loop takes the copy in when it is done.
void SyntheticMarket::builderLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    const std::size_t at = queue_.front();
    queue_.pop_front();
    // Copied under the mutex, since prepare may be changing the same instrument. The hook is
    // copied for the same reason: beforeBuild may replace it.
    Instrument copy = instruments_[at];
    const auto hook = beforeBuild_;
    // ensure can run on the copy without the mutex because the markets, holidays and first days it
    // reads are fixed after construction.
    lock.unlock();
    if (hook) hook(copy);
    ensure(copy);
    lock.lock();
    built_.emplace_back(at, std::move(copy));
    // Called with the mutex held, so the callback must only signal. Calling prepare, ready or
    // installBuilt from it would lock the same mutex again and hang.
    if (onBuilt_) onBuilt_();
  }
}

void SyntheticMarket::onBuilt(std::function<void()> callback) {
  std::lock_guard lock(mutex_);
  onBuilt_ = std::move(callback);
}

void SyntheticMarket::beforeBuild(std::function<void(const Instrument&)> hook) {
  std::lock_guard lock(mutex_);
  beforeBuild_ = std::move(hook);
}

// Pins are counted because several connections can watch one instrument. A caller has to take back
// with -1 exactly the list it added with +1, as RealtimeHandler does around a change of its
// entries; trimLocked passes over a slot whose count is not 0.
void SyntheticMarket::pin(const std::vector<const Instrument*>& insts, int by) const {
  std::lock_guard lock(mutex_);
  for (const Instrument* inst : insts) slots_[slotOf(*inst)].pins += by;
}

void SyntheticMarket::installBuilt() {
  std::lock_guard lock(mutex_);
  for (auto& [at, made] : built_) {
    Slot& slot = slots_[at];
    // Cleared even when the copy is discarded below; otherwise build would skip this instrument
    // from then on.
    slot.queued = false;
    slot.lastUse = ++uses_;
    Instrument& own = instruments_[at];
    // prepare may have made the same days in place while the builder was working. The copy then
    // brings nothing newer, and keeping the present data leaves its byte count right.
    if (made.walk.throughDay <= own.walk.throughDay) continue;
    own = std::move(made);
    bytes_ = bytes_ - slot.bytes + footprint(own);
    slot.bytes = footprint(own);
  }
  built_.clear();
  // Data is dropped here and not in prepare, so an instrument made in place can carry the total
  // over the budget until the next installBuilt.
  trimLocked();
}

// Only stores the limit; it is applied when installBuilt next trims.
void SyntheticMarket::setBudget(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  budget_ = bytes;
}

std::size_t SyntheticMarket::dataBytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

// Drops the least recently used data that is neither pinned nor being made
// until the rest fits the budget; it is made again, the same, when asked.
void SyntheticMarket::trimLocked() {
  // Over the budget with nothing more to drop: wait until the held data changes.
  if (bytes_ <= budget_ || bytes_ == stuckAt_) return;
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].bytes != 0 && slots_[i].pins == 0 && !slots_[i].queued) order.push_back(i);
  std::sort(order.begin(), order.end(),
            [this](std::size_t a, std::size_t b) { return slots_[a].lastUse < slots_[b].lastUse; });
  for (std::size_t i : order) {
    if (bytes_ <= budget_) break;
    Instrument& inst = instruments_[i];
    inst.olderDays = {};
    inst.ticks = {};
    inst.weightDates = {};
    inst.minuteDays = {};
    inst.prevClose = inst.prevSettle = inst.limitUp = inst.limitDown = 0;
    inst.prevInterest = 0;
    // With the first walk back in place throughDay is 0 again, so the next ensure begins at start
    // with the original seed.
    inst.walk = slots_[i].fresh;
    bytes_ -= slots_[i].bytes;
    slots_[i].bytes = 0;
  }
  stuckAt_ = bytes_ > budget_ ? bytes_ : 0;
}

void SyntheticMarket::ensure(Instrument& inst) const {
  if (inst.walk.throughDay == 0) start(inst);
  // Read once, so that a clock moving during the build cannot shift the end of the loop. With data
  // through Monday and a target of Wednesday, Tuesday and Wednesday are appended; a clock set back
  // changes nothing.
  const std::uint32_t target = today(inst.market);
  if (inst.walk.throughDay >= target) return;
  // Goes on from the saved generator state, so days appended one at a time get the same numbers as
  // days appended together. The state has to be saved again after the loop.
  SplitMix rng(inst.walk.rng);
  // The oldest day is folded before the next is made, so the ticks never
  // need room for more than the minute days.
  for (std::uint32_t d = nextTradingDay(inst.walk.throughDay); d <= target; d = nextTradingDay(d)) {
    foldOldestDay(inst);
    appendDay(inst, rng, d);
  }
  inst.walk.rng = rng.state();
}

// Day bars of the earlier days and the minute days up to the service's first
// day; the same for every run with the same seed and start, whenever asked.
void SyntheticMarket::start(Instrument& inst) const {
  const MarketDef& mk = markets_[inst.market];
  // Types 1 and 6 carry money turnover in amount. The others carry open interest there and have a
  // settlement price.
  const bool stocks = mk.type == 1 || mk.type == 6;
  SplitMix rng(inst.walk.rng);
  // The smallest price move, a 2000th of the base price but at least 1: a base of 172000 gives 86,
  // while 780 would give 0 and leave the price standing still.
  const std::uint32_t step = std::max<std::uint32_t>(1, inst.walk.basePrice / 2000);
  std::vector<std::uint32_t> minuteDays = {anchor_[inst.market]};
  while (static_cast<int>(minuteDays.size()) < kMinuteDays)
    minuteDays.insert(minuteDays.begin(), previousTradingDay(minuteDays.front()));
  std::vector<std::uint32_t> older = {previousTradingDay(minuteDays.front())};
  while (static_cast<int>(older.size()) < kOlderDays) older.insert(older.begin(), previousTradingDay(older.front()));

  std::uint32_t close = inst.walk.basePrice;
  float interest = stocks ? 0.0f : static_cast<float>(rng.range(20000, 200000));
  for (std::uint32_t d : older) {
    Bar b;
    b.time = d;
    b.open = static_cast<std::uint32_t>(std::max<std::int64_t>(step, close + rng.range(-3, 3) * step));
    std::int64_t c = static_cast<std::int64_t>(b.open) + rng.range(-20, 20) * step;
    b.close = static_cast<std::uint32_t>(std::max<std::int64_t>(step, c));
    b.high = std::max(b.open, b.close) + static_cast<std::uint32_t>(rng.range(0, 8)) * step;
    // The drop is capped so that low does not fall below one step, which also keeps the unsigned
    // subtraction from wrapping. With the lower of open and close at 5, step 1 and a draw of 8,
    // the drop is min(4, 8) and low is 1.
    b.low = std::min(b.open, b.close) -
            std::min(std::min(b.open, b.close) - step, static_cast<std::uint32_t>(rng.range(0, 8)) * step);
    b.volume = static_cast<float>(rng.range(1000, 50000) * inst.volumeUnit);
    if (stocks) {
      b.amount = b.volume * static_cast<float>(b.close) / static_cast<float>(inst.divisor);
    } else {
      interest += static_cast<float>(rng.range(-500, 500));
      b.amount = interest;
      b.settle = (b.high + b.low + 2 * b.close) / 4;
    }
    inst.olderDays.push_back(b);
    close = b.close;
  }
  inst.walk.close = close;
  // Stock bars have no settlement, so the close stands in for it.
  inst.walk.settle = inst.olderDays.back().settle != 0 ? inst.olderDays.back().settle : close;
  inst.walk.interest = interest;
  // Ex-rights dates for stocks: two earlier days.
  if (mk.type == 1 && !isIndex(inst)) inst.weightDates = {older[5], older[25]};
  // Counts the room for all minute days first, so that the reserve calls in appendDay need not
  // move the ticks. A stock day of 240 minutes at 4 ticks takes 960; an illiquid instrument needs
  // less.
  std::size_t ticks = 0;
  for (std::uint32_t d : minuteDays)
    ticks += tradingMinutes(mk.classes[inst.cls], d, previousTradingDay(d)).size() *
             static_cast<std::size_t>(ticksPerMinute_);
  inst.ticks.reserve(ticks);
  for (std::uint32_t d : minuteDays) appendDay(inst, rng, d);
  inst.walk.rng = rng.state();
}

// Every tick of one trading day: a bounded walk inside the day's limits.
void SyntheticMarket::appendDay(Instrument& inst, SplitMix& rng, std::uint32_t tday) const {
  const MarketDef& mk = markets_[inst.market];
  const ClassDef& cls = mk.classes[inst.cls];
  const bool stocks = mk.type == 1 || mk.type == 6;
  const bool futures = isFutures(inst.market);
  const std::uint32_t step = std::max<std::uint32_t>(1, inst.walk.basePrice / 2000);
  const int limitPct = mk.type == 1 ? 10 : (mk.type == 2 ? 5 : 20);
  const std::uint32_t prevClose = inst.walk.close;
  // The limits are whole price units, with the percentage rounded down: a previous close of 785 at
  // 10 percent moves by 78, giving 863 and 707.
  const std::uint32_t up = prevClose + prevClose * limitPct / 100;
  const std::uint32_t down = prevClose - prevClose * limitPct / 100;
  // These fields describe only the day appended last, and quoteAt reads them as today's. Days must
  // therefore be appended in ascending order.
  inst.prevClose = prevClose;
  inst.prevSettle = futures ? inst.walk.settle : prevClose;
  inst.prevInterest = inst.walk.interest;
  inst.limitUp = up;
  inst.limitDown = down;
  std::int64_t price = std::clamp<std::int64_t>(prevClose + rng.range(-5, 5) * step, down, up);
  float volume = 0, amount = 0, interest = inst.walk.interest;
  double turnover = 0;
  std::uint32_t high = 0, low = 0, last = 0;
  // Each tick of a minute gets its own stretch of seconds: at 4 a minute the slot is 15, and the
  // third tick falls in 30 to 44. Seconds thus rise within the minute, as the search in
  // visibleTicks needs.
  const int slot = 60 / ticksPerMinute_;
  const std::vector<std::uint32_t> minutes = tradingMinutes(cls, tday, previousTradingDay(tday));
  // Room for exactly the day: growth by doubling would leave up to half unused.
  inst.ticks.reserve(inst.ticks.size() + minutes.size() * static_cast<std::size_t>(ticksPerMinute_));
  for (std::size_t at = 0; at < minutes.size(); ++at) {
    const std::uint32_t minute = minutes[at];
    // The day's first minute always trades, so that a quiet one has a price to repeat.
    if (inst.illiquid && at > 0 && rng.range(0, 2) != 0) {
      // A minute without a trade still gets one tick, so a one-minute bar exists for it. It
      // repeats the last price and the running totals, which makes that bar's volume 0.
      Tick t;
      t.time = minute;
      t.tradingDay = tday;
      t.price = last;
      t.volume = volume;
      t.amount = amount;
      t.high = high;
      t.low = low;
      inst.ticks.push_back(t);
      continue;
    }
    for (int k = 0; k < ticksPerMinute_; ++k) {
      Tick t;
      t.time = minute;
      t.tradingDay = tday;
      t.second = static_cast<std::uint8_t>(k * slot + rng.range(0, slot - 1));
      price = std::clamp<std::int64_t>(price + rng.range(-2, 2) * step, down, up);
      t.price = static_cast<std::uint32_t>(price);
      const float traded = static_cast<float>(rng.range(1, 40) * inst.volumeUnit);
      // Volume runs from the start of the day and is not per tick; readers take differences to get
      // the volume of a tick or a bar.
      volume += traded;
      turnover += static_cast<double>(t.price) * traded;
      if (stocks) {
        amount += traded * static_cast<float>(t.price) / static_cast<float>(inst.divisor);
      } else {
        interest += static_cast<float>(rng.range(-3, 3));
        amount = interest;
      }
      t.volume = volume;
      t.amount = amount;
      // 0 is a rise, 1 a fall and 2 no change or the day's first tick. quoteAt uses it to put the
      // last price on the ask or the bid side.
      t.direction = last == 0 || t.price == last ? 2 : (t.price > last ? 0 : 1);
      high = high == 0 ? t.price : std::max(high, t.price);
      low = low == 0 ? t.price : std::min(low, t.price);
      t.high = high;
      t.low = low;
      last = t.price;
      inst.ticks.push_back(t);
    }
  }
  inst.minuteDays.push_back(tday);
  inst.walk.close = last != 0 ? last : prevClose;
  // The settlement is the day's volume-weighted price: 100 traded at 10 and 300 at 14 give 5200 /
  // 400 = 13.
  inst.walk.settle = volume > 0 ? static_cast<std::uint32_t>(std::lround(turnover / volume)) : inst.walk.close;
  inst.walk.interest = interest;
  inst.walk.throughDay = tday;
}

// Makes room for the next minute day: the oldest becomes a day bar.
void SyntheticMarket::foldOldestDay(Instrument& inst) const {
  // Until the full number of minute days is held there is nothing to fold, which is also why start
  // can call appendDay directly.
  if (static_cast<int>(inst.minuteDays.size()) < kMinuteDays) return;
  const std::uint32_t day = inst.minuteDays.front();
  const auto [first, end] = dayTicks(inst, day, inst.ticks.size());
  if (first < end) {
    Bar b;
    b.time = day;
    double turnover = 0;
    float before = 0;
    for (std::size_t i = first; i < end; ++i) {
      accumulate(b, inst.ticks[i], i == first);
      // The tick's own volume is the running total less the total before it. Weighting by the
      // running total would count early trades again with later ones.
      turnover += static_cast<double>(inst.ticks[i].price) * (inst.ticks[i].volume - before);
      before = inst.ticks[i].volume;
    }
    b.volume = inst.ticks[end - 1].volume;
    b.amount = inst.ticks[end - 1].amount;
    if (isFutures(inst.market) && b.volume > 0) b.settle = static_cast<std::uint32_t>(std::lround(turnover / b.volume));
    inst.olderDays.push_back(b);
  }
  // The oldest day lies at the front, so erasing up to its end leaves the later days contiguous
  // and in order. The vector keeps its capacity for the day appended next.
  inst.ticks.erase(inst.ticks.begin(), inst.ticks.begin() + static_cast<std::ptrdiff_t>(end));
  inst.minuteDays.erase(inst.minuteDays.begin());
}

std::vector<const Instrument*> SyntheticMarket::instrumentsOf(int market) const {
  std::vector<const Instrument*> out;
  if (market < 0 || market >= static_cast<int>(byMarket_.size())) return out;
  out.reserve(byMarket_[market].size());
  for (std::size_t i : byMarket_[market]) out.push_back(&instruments_[i]);
  return out;
}

std::size_t SyntheticMarket::countOf(int market) const {
  return market < 0 || market >= static_cast<int>(byMarket_.size()) ? 0 : byMarket_[market].size();
}

bool SyntheticMarket::lists(int market, std::string_view code) const {
  return market >= 0 && market < static_cast<int>(byCode_.size()) && byCode_[market].count(std::string(code)) != 0;
}

// Finds the entry without making its data, so its prices and ticks may be absent. The code index
// is fixed after construction, which is why no lock is taken.
const Instrument* SyntheticMarket::listing(int market, std::string_view code) const {
  if (market < 0 || market >= static_cast<int>(byCode_.size())) return nullptr;
  const auto it = byCode_[market].find(std::string(code));
  return it == byCode_[market].end() ? nullptr : &instruments_[it->second];
}

// Keys can come straight from a client's subscription, so both numbers are checked and a bad one
// gives null.
const Instrument* SyntheticMarket::listingAt(int market, int index) const {
  if (market < 0 || market >= static_cast<int>(byMarket_.size())) return nullptr;
  if (index < 0 || index >= static_cast<int>(byMarket_[market].size())) return nullptr;
  return &instruments_[byMarket_[market][index]];
}

// The same lookup as listing, but with the data made up to today before it returns, which can take
// the time of a whole build.
const Instrument* SyntheticMarket::find(int market, std::string_view code) const {
  const Instrument* inst = listing(market, code);
  return inst ? &prepare(*inst) : nullptr;
}

const Instrument* SyntheticMarket::at(int market, int index) const {
  const Instrument* inst = listingAt(market, index);
  return inst ? &prepare(*inst) : nullptr;
}

// Counts the ticks up to and including the moment: one stamped exactly then is visible. The binary
// search needs the ticks ordered by minute and second, which appendDay ensures.
std::size_t SyntheticMarket::visibleTicks(const Instrument& instIn, std::uint64_t moment) const {
  const Instrument& inst = prepare(instIn);
  auto it = std::upper_bound(inst.ticks.begin(), inst.ticks.end(), moment,
                             [](std::uint64_t m, const Tick& t) { return m < momentKey(t.time, t.second); });
  return static_cast<std::size_t>(it - inst.ticks.begin());
}

// A half-open range of indexes into ticks. Before the day's first tick it is empty, although
// earlier days are visible.
std::pair<std::size_t, std::size_t> SyntheticMarket::todayTicks(const Instrument& inst, std::uint64_t moment) const {
  return dayTicks(inst, today(inst.market), visibleTicks(inst, moment));
}

// Searches by trading day and not by calendar date, so a night session's ticks are found with the
// day they trade for. end limits the search to the visible ticks, and a day without any gives two
// equal indexes.
std::pair<std::size_t, std::size_t> SyntheticMarket::dayTicks(const Instrument& inst, std::uint32_t day,
                                                              std::size_t end) const {
  const auto first = inst.ticks.begin();
  const auto last = first + static_cast<std::ptrdiff_t>(std::min(end, inst.ticks.size()));
  const auto lo = std::lower_bound(first, last, day, [](const Tick& t, std::uint32_t d) { return t.tradingDay < d; });
  const auto hi = std::upper_bound(lo, last, day, [](std::uint32_t d, const Tick& t) { return d < t.tradingDay; });
  return {static_cast<std::size_t>(lo - first), static_cast<std::size_t>(hi - first)};
}

Quote SyntheticMarket::quoteAt(const Instrument& instIn, std::uint64_t moment) const {
  const Instrument& inst = prepare(instIn);
  Quote q;
  q.prevClose = inst.prevClose;
  q.prevSettle = inst.prevSettle;
  q.prevInterest = inst.prevInterest;
  q.limitUp = inst.limitUp;
  q.limitDown = inst.limitDown;
  const auto [first, end] = todayTicks(inst, moment);
  // Real-time connections compare this count with the one they last sent to see whether the quote
  // moved.
  q.tickCount = end - first;
  // Before the first tick the quote carries only the previous day's values and the limits.
  if (first == end) return q;
  const Tick& t = inst.ticks[end - 1];
  q.open = inst.ticks[first].price;
  q.high = t.high;
  q.low = t.low;
  q.last = t.price;
  q.volume = t.volume;
  q.amount = t.amount;
  // The difference of the last two running totals is the last trade's volume; the day's first tick
  // is itself that volume.
  q.currentVolume = end - first > 1 ? t.volume - inst.ticks[end - 2].volume : t.volume;
  const std::uint32_t step = std::max<std::uint32_t>(1, inst.walk.basePrice / 2000);
  // A book around the last price, with sizes fixed by the tick's position.
  // Levels beyond the day's limits cannot be quoted: they stay empty.
  SplitMix rng(seed_ ^ (static_cast<std::uint64_t>(inst.market) << 48) ^ (std::uint64_t{inst.index} << 32) ^ end);
  for (int i = 0; i < 5; ++i) {
    // After a fall the last price is the best bid, after a rise the best ask, otherwise both sides
    // start one step away. With price 780, step 1 and direction 1, the bids run 780, 779, 778 and
    // the asks 781, 782, 783.
    const auto below = static_cast<std::int64_t>(step) * (i + (t.direction == 1 ? 0 : 1));
    const auto above = static_cast<std::int64_t>(step) * (i + (t.direction == 0 ? 0 : 1));
    const std::int64_t bid = static_cast<std::int64_t>(t.price) - below;
    const std::int64_t ask = static_cast<std::int64_t>(t.price) + above;
    // Both sizes are drawn before the limits are checked, so a level left empty does not change
    // the sizes of the levels after it.
    const float bidVolume = static_cast<float>(rng.range(1, 60) * inst.volumeUnit);
    const float askVolume = static_cast<float>(rng.range(1, 60) * inst.volumeUnit);
    if (bid > 0 && bid >= inst.limitDown) {
      q.bid[i] = static_cast<std::uint32_t>(bid);
      q.bidVolume[i] = bidVolume;
    }
    if (ask <= inst.limitUp) {
      q.ask[i] = static_cast<std::uint32_t>(ask);
      q.askVolume[i] = askVolume;
    }
  }
  return q;
}

// Builds the bars from the ticks visible at the moment, so the last bar is still growing while its
// period runs. The ticks hold running day totals, which have to be turned into amounts per bar.
std::vector<Bar> SyntheticMarket::bars(const Instrument& instIn, int fileType, std::uint64_t moment) const {
  const Instrument& inst = prepare(instIn);
  const std::size_t end = visibleTicks(inst, moment);
  std::vector<Bar> out;
  const bool stocks = markets_[inst.market].type == 1 || markets_[inst.market].type == 6;
  const bool futures = isFutures(inst.market);
  // The day's volume-weighted price so far: the settlement futures bars carry.
  double turnover = 0;
  float dayVolume = 0;
  // Must be called once for each tick, in order, with turnover and dayVolume set to 0 at a new
  // day. It gives 0 for anything but futures.
  auto settleAfter = [&](const Tick& t) {
    turnover += static_cast<double>(t.price) * (t.volume - dayVolume);
    dayVolume = t.volume;
    return futures && dayVolume > 0 ? static_cast<std::uint32_t>(std::lround(turnover / dayVolume)) : 0u;
  };
  // Day bars are the stored older days followed by one bar for each visible minute day, whose
  // totals are simply those of its last visible tick.
  if (fileType == 8) {
    out = inst.olderDays;
    for (std::size_t i = 0; i < end; ++i) {
      const Tick& t = inst.ticks[i];
      const bool first = out.empty() || out.back().time != t.tradingDay;
      if (first) {
        out.push_back(Bar{});
        out.back().time = t.tradingDay;
        turnover = 0;
        dayVolume = 0;
      }
      accumulate(out.back(), t, first);
      out.back().settle = settleAfter(t);
      out.back().volume = t.volume;
      out.back().amount = t.amount;
    }
    return out;
  }
  // A bar per group of `width` trading minutes of the day; it carries the end of its last minute.
  const int width = fileType == 7 ? 60 : (fileType == 4 ? 5 : 1);
  std::uint32_t day = 0, minute = 0;
  // Counts trading minutes from the day's first, so breaks do not split or stretch a bar: for a
  // stock with width 60, minute 119 is 11:29 in group 1 and minute 120 is 13:00 in group 2.
  int minuteInDay = -1, group = -1;
  float volumeBefore = 0, amountBefore = 0, prevVolume = 0, prevAmount = 0;
  for (std::size_t i = 0; i < end; ++i) {
    const Tick& t = inst.ticks[i];
    if (t.tradingDay != day) {
      day = t.tradingDay;
      minute = 0;
      minuteInDay = group = -1;
      // The running totals restart with the day; keeping yesterday's would make the first bar's
      // volume negative.
      prevVolume = prevAmount = 0;
      turnover = 0;
      dayVolume = 0;
    }
    if (t.time != minute) {
      minute = t.time;
      ++minuteInDay;
    }
    const bool starts = minuteInDay / width != group;
    if (starts) {
      group = minuteInDay / width;
      // Remembers the day's total when the bar begins: with 500 traded before it and 620 at its
      // latest tick, the bar's volume is 120.
      volumeBefore = prevVolume;
      amountBefore = prevAmount;
      out.push_back(Bar{});
    }
    Bar& b = out.back();
    accumulate(b, t, starts);
    b.settle = settleAfter(t);
    // Set again at each tick, so it ends on the last minute seen: a full five-minute bar from
    // 09:30 carries 09:35, one with ticks only through 09:31 carries 09:32.
    b.time = nextMinute(t.time);
    b.volume = t.volume - volumeBefore;
    // Open interest is a level and not a sum, so outside the stock types the latest value is taken
    // as it is.
    b.amount = stocks ? t.amount - amountBefore : t.amount;
    prevVolume = t.volume;
    prevAmount = t.amount;
  }
  return out;
}

}  // namespace quoteserver
