// The whole per-quote automation through the trade desk: 200 positions of 10
// one-unit stop nodes and 500 condition orders over 256 instruments, one call
// per quote with the instruments taken in turn (256 instruments at 4 quotes a
// second give 1,024 calls a second). Nothing fires; the link runs without a
// peer. The anchor is the stop engine alone with hooks that answer at once,
// over the same book, so the ratio shows what the real condition orders, task
// queue and link add. A trend tick moving 100 trailing stops is measured
// through the desk as well, with its stop files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/windows/TestDriver.h"
#include "trade/PositionStops.h"
#include "trade/TradeDesk.h"
#include "trade/TradeLink.h"

namespace {

constexpr int kInstruments = 256;
constexpr int kPositions = 200;
constexpr int kUnits = 10;
constexpr int kConditionOrders = 500;

std::uint32_t ItemOf(int i) { return static_cast<std::uint32_t>(i) << 16; }

// The quote tables, read by the book and by the automatic orders alike.
struct Tables {
  Tables() : real(kInstruments), snaps(kInstruments) {
    for (int i = 0; i < kInstruments; ++i) {
      real[i].last = 3500000;
      real[i].bids[0].price = 3499000;
      real[i].asks[0].price = 3501000;
      for (int d = 0; d < 5; ++d) snaps[i].lastPrices[d] = snaps[i].bid1Prices[d] = snaps[i].ask1Prices[d] = 3500000;
    }
  }
  std::vector<STKREAL> real;
  std::vector<STKSNAP> snaps;
};

struct Host : PositionHost {
  explicit Host(Tables& t) : tables(t) {}
  bool ExchangeUsesCloseToday(const std::string&) override { return false; }
  std::uint32_t FindQuoteItem(const std::string&) override { return kNoQuoteItem; }
  const STKREAL* LiveQuote(std::uint32_t item) override { return &tables.real[item >> 16]; }
  const STKSNAP* QuoteHistory(std::uint32_t item) override { return &tables.snaps[item >> 16]; }
  std::uint32_t PriceDivisor(std::uint32_t) override { return 1000; }
  std::int32_t TradeDate() override { return 20230901; }
  std::uint32_t Now() override { return 1; }
  Tables& tables;
};

struct Quotes : AutoOrderQuotes {
  explicit Quotes(Tables& t) : tables(t) {}
  const STKREAL* Quote(std::uint32_t item) const override { return &tables.real[item >> 16]; }
  const STKSNAP* RecentQuotes(std::uint32_t item) const override { return &tables.snaps[item >> 16]; }
  std::uint32_t PriceDivisor(std::uint32_t) const override { return 1000; }
  Tables& tables;
};

struct Page : OrderTaskPage {
  void ClearLines() override {}
  void AddLine(const std::string&) override {}
  void SetButtonCaption(const std::string&) override {}
  int CurrentPage() const override { return 12; }
  void ShowPage(int) override {}
};

struct NoCodes : LinkCodeSource {
  std::string ShortCodeOf(std::uint32_t) override { return {}; }
};

struct AnchorHooks : StopEngineHooks {
  bool IsAutomationMarket(std::uint32_t) override { return true; }
  bool TaskQueueEmpty() override { return true; }
  void QueueStopTask(const StopTask&) override { ++tasks; }
  void StartOrderTasks() override {}
  void RunOrderTasks() override {}
  int tasks = 0;
};

// The desk with `positions` long positions at 3500 spread over the
// instruments `spread` at a time, kUnits stop nodes each, and the 500
// condition orders, none of which can fire.
struct Setup {
  Setup(int positions, int spread, double trailStep) {
    prefix =
        (std::filesystem::temp_directory_path() / ("kalo-desk-bench-" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::remove_all(prefix);
    std::filesystem::create_directories(prefix + "80001/stoporder");
    model.investorId = "80001";
    model.automationActive = true;
    for (int i = 0; i < kInstruments; ++i) {
      CContractInfo c{};
      std::snprintf(c.InstrumentID, sizeof c.InstrumentID, "x%04d", i % 10000);
      std::strcpy(c.ExchangeID, "DCE");
      c.VolumeMultiple = 10;
      c.PriceTick = 1;
      c.Item = ItemOf(i);
      model.contracts.push_back(c);
    }
    for (int p = 0; p < positions; ++p) {
      InvestorPosition_Lite e;
      std::memcpy(e.contract, model.contracts[p % spread].InstrumentID, 8);
      e.direction = '2';
      e.hedge = static_cast<char>('1' + p / spread);
      e.volume = kUnits;
      e.avgOpenPrice = e.avgHoldPrice = 3500;
      e.item = ItemOf(p % spread);
      desk.Book().Entries().push_back(e);
      const int index = static_cast<int>(desk.Book().Entries().size()) - 1;
      for (int u = 0; u < kUnits; ++u)
        desk.Book().Stops().AddPositionStop(index, 1, 3000 - u, trailStep, 0, trailStep > 0 ? 3500 : 0, 0);
    }
    for (int n = 0; n < kConditionOrders; ++n) {
      const int i = n % kInstruments;
      ConditionOrder o{};
      std::memcpy(o.InstrumentID, model.contracts[i].InstrumentID, sizeof o.InstrumentID);
      o.Direction = '0';
      o.OffsetFlag = '0';
      o.TriggerKind = static_cast<std::uint8_t>(n % 2);  // >= far above, <= far below
      o.Level = n % 2 == 0 ? 9999 : 1;
      o.PriceSource = static_cast<std::uint8_t>(n % 3);
      o.TickCount = 3;
      o.PriceKind = 1;
      o.Volume = 1;
      o.Item = ItemOf(i);
      desk.Automation().Conditions().Orders().push_back(o);
    }
    desk.SetServiceRights(0x0C);
    desk.Engine().settings.stopTrigger = 1;
  }
  ~Setup() {
    desk.Clear();
    std::filesystem::remove_all(prefix);
  }

  platform::TestDriver driver;
  std::string prefix;
  TradeSessionModel model;
  TradeEventLog log;
  Tables tables;
  Host host{tables};
  Quotes quotes{tables};
  Page page;
  AutoOrderPanel panel;
  NoCodes codes;
  TradeLink link{0, codes};
  TradeDesk desk{
      TradeDeskServices{model, log, host, quotes, page, panel, link, prefix, [](std::uint32_t) { return true; }}};
};

void BM_DeskQuote(benchmark::State& state) {
  Setup s(kPositions, kInstruments, 0);
  int i = 0;
  for (auto _ : state) {
    s.desk.CheckStopsOnTick(ItemOf(i), s.tables.real[i]);
    i = (i + 1) % kInstruments;
  }
  if (!s.desk.Automation().Tasks().IsEmpty() || s.desk.Automation().Conditions().Orders().size() != kConditionOrders)
    state.SkipWithError("something fired");
}
BENCHMARK(BM_DeskQuote);

// Anchor: the stop engine alone over the same book, hooks answering at once.
void BM_StopEngineAloneAnchor(benchmark::State& state) {
  Setup s(kPositions, kInstruments, 0);
  AnchorHooks hooks;
  StopEngine engine(s.desk.Book(), hooks);
  engine.stopRight = engine.conditionRight = true;
  engine.settings.stopTrigger = 1;
  int i = 0;
  for (auto _ : state) {
    engine.CheckStopsOnTick(ItemOf(i), s.tables.real[i]);
    i = (i + 1) % kInstruments;
  }
  if (hooks.tasks != 0) state.SkipWithError("a stop fired");
}
BENCHMARK(BM_StopEngineAloneAnchor);

// One instrument held by 10 positions of 10 trailing units, every tick one
// step up: 100 trailing stops move and 10 stop files are written, with the
// condition orders walked as well.
void BM_DeskTrendTick(benchmark::State& state) {
  Setup s(10, 1, 1);
  std::uint32_t last = 3500000;
  for (auto _ : state) {
    last += 1000;
    s.tables.real[0].last = last;
    s.desk.CheckStopsOnTick(ItemOf(0), s.tables.real[0]);
  }
  if (!s.desk.Automation().Tasks().IsEmpty()) state.SkipWithError("a stop fired");
}
BENCHMARK(BM_DeskTrendTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
