// The stop engine per quote: 200 positions of 10 stop units over 256
// instruments, stand-in hooks (the condition orders and the task queue answer
// at once). A trend tick moving 100 trailing stops is measured with and
// without the stop files it writes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/clock/Clock.h"
#include "trade/PositionStops.h"
#include "trade/StopEngine.h"
#include "trade/TradeLog.h"

namespace {

constexpr int kInstruments = 256;
constexpr int kPositions = 200;
constexpr int kUnits = 10;

std::uint32_t ItemOf(int i) { return 0x00010000u * static_cast<std::uint32_t>(i + 1) | 2u; }

struct BenchHost : PositionHost {
  bool ExchangeUsesCloseToday(const std::string&) override { return false; }
  std::uint32_t FindQuoteItem(const std::string&) override { return kNoQuoteItem; }
  const STKREAL* LiveQuote(std::uint32_t) override { return &real; }
  const STKSNAP* QuoteHistory(std::uint32_t) override { return &history; }
  std::uint32_t PriceDivisor(std::uint32_t) override { return 1000; }
  std::int32_t TradeDate() override { return 20230901; }
  std::uint32_t Now() override { return 1; }
  STKREAL real{};
  STKSNAP history{};
};

struct BenchHooks : StopEngineHooks {
  bool IsAutomationMarket(std::uint32_t) override { return true; }
  bool TaskQueueEmpty() override { return true; }
  void QueueStopTask(const StopTask&) override { ++tasks; }
  void StartOrderTasks() override {}
  void RunOrderTasks() override {}
  bool FirePriceConditions(std::uint32_t, const STKREAL&, const STKSNAP&, std::uint32_t) override { return false; }
  int tasks = 0;
};

// A book of `positions` long positions at 3500, spread over the instruments
// `spread` at a time, each with kUnits one-unit stop nodes.
struct Setup {
  Setup(int positions, int spread, double trailStep, bool folder) {
    prefix =
        (std::filesystem::temp_directory_path() / ("kalo-stop-bench-" + std::to_string(::getpid()))).string() + "/";
    std::filesystem::remove_all(prefix);
    if (folder) std::filesystem::create_directories(prefix + "80001/stoporder");
    // Without the folder the account has no usable id either, so no save touches the disk.
    model.investorId = folder ? "80001" : "";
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
      e.hedge = static_cast<char>('1' + p / spread);  // positions of one instrument differ in hedge
      e.volume = kUnits;
      e.avgOpenPrice = e.avgHoldPrice = 3500;
      e.item = ItemOf(p % spread);
      book.Entries().push_back(e);
      const int index = static_cast<int>(book.Entries().size()) - 1;
      for (int u = 0; u < kUnits; ++u) {
        book.Stops().AddPositionStop(index, 1, 3000 - u, trailStep, 0, trailStep > 0 ? 3500 : 0, 0);
      }
    }
    engine.stopRight = engine.conditionRight = true;
    engine.settings.stopTrigger = 1;
    host.real.last = 3500000;
  }
  ~Setup() { std::filesystem::remove_all(prefix); }

  std::string prefix;
  TradeSessionModel model;
  TradeEventLog log;
  BenchHost host;
  PositionContext ctx{model, log, host, prefix};
  PositionBook book{ctx};
  BenchHooks hooks;
  StopEngine engine{book, hooks};
};

// Quotes cycle through the instruments; no stop moves or fires.
void BM_CheckStopsOnTick(benchmark::State& state) {
  Setup s(kPositions, kInstruments, 0, true);
  int i = 0;
  for (auto _ : state) {
    s.engine.CheckStopsOnTick(ItemOf(i), s.host.real);
    i = (i + 1) % kInstruments;
  }
  if (s.hooks.tasks != 0) state.SkipWithError("a stop fired");
}
BENCHMARK(BM_CheckStopsOnTick);

// Anchor: the bare walk over the book and the nodes of the quoted instrument.
void BM_BookWalkAnchor(benchmark::State& state) {
  Setup s(kPositions, kInstruments, 0, true);
  int i = 0;
  for (auto _ : state) {
    int nodes = 0;
    for (const auto& e : s.book.Entries()) {
      if (e.item != ItemOf(i) || e.stops == nullptr) continue;
      for (const auto& n : e.stops->Nodes()) nodes += n.order.stopPrice >= 3500;
    }
    benchmark::DoNotOptimize(nodes);
    i = (i + 1) % kInstruments;
  }
}
BENCHMARK(BM_BookWalkAnchor);

// One instrument held by 10 positions of 10 trailing units: every tick rises
// one step, so 100 trailing stops move and 10 stop files are written.
void TrendTick(benchmark::State& state, bool folder) {
  Setup s(10, 1, 1, folder);
  std::uint32_t last = 3500000;
  for (auto _ : state) {
    last += 1000;
    s.host.real.last = last;
    s.engine.CheckStopsOnTick(ItemOf(0), s.host.real);
  }
  if (s.hooks.tasks != 0) state.SkipWithError("a stop fired");
}
void BM_TrendTickWithStopFiles(benchmark::State& state) { TrendTick(state, true); }
// The same without any file: the moves, the stop-column refreshes and the snapshot rows.
void BM_TrendTickMovesOnly(benchmark::State& state) { TrendTick(state, false); }
BENCHMARK(BM_TrendTickWithStopFiles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrendTickMovesOnly)->Unit(benchmark::kMicrosecond);

// The stop snapshot (trade log 3006) a saved move writes: 100 nodes formatted
// (the logger's own write not included). A trend tick as above writes one per
// position saved, 10 in all, when the trade log is open.
void BM_StopSnapshot100(benchmark::State& state) {
  std::vector<StopSnapshotRow> rows;
  for (int i = 0; i < 100; ++i) rows.push_back({"x0001", '2', '1', 1, 3000.0 + i, 1, 0, 3500.0 + i, 0});
  TradeEventLog log;
  for (auto _ : state) LogStopOrders(log, rows);
}
BENCHMARK(BM_StopSnapshot100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
