// The alarm engine on the live-quote path: TAlarm::CheckQuote with 100 armed
// alarms (price, last-volume and volume limits that the quotes never reach),
// either all on the quoted instrument (every alarm tested: the worst case) or
// spread over 256 instruments with the quotes going round them. The anchor,
// in the same run, is a plain loop over 100 plain structs doing the same
// comparisons with the price divisor already at hand: the least the test can
// cost. The hub's own per-quote cost is kalo_bench_frame's BM_QuoteFanOut.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "MarketFixtures.h"
#include "TempInstallTree.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "platform/qt/QtApplication.h"
#include "quotes/AlarmEngine.h"

namespace {

constexpr int kInstruments = 256;
constexpr int kAlarms = 100;

volatile std::uint32_t g_sink = 0;

class Silent : public quotes::AlarmSoundOutput {
 public:
  void Beep(int, int) override {}
  int Play(const std::string&) override { return 0; }
  void Cancel() override {}
};

struct AlarmBench {
  explicit AlarmBench(bool spread) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::EnsureQtApplication();
    Settings() = UtilSettings{};
    Settings().userFolder = tree.path("user") + "/";
    std::vector<fixtures::NameDesc> names;
    for (int i = 0; i < kInstruments; ++i) names.push_back({0, 0, "C" + std::to_string(1000 + i), "N", 100, 1, 2, i});
    fixtures::MarketDesc market{0, 2, "F", "f", "ff", 8, kInstruments + 8, {fixtures::ClassDesc{}}};
    fixtures::WriteMkinfo(tree.path("cfg/mkinfo.cfg"), {market});
    fixtures::WriteNameTable(tree.path("data/f/nametbl.ff"), names);
    TDataIO::InitMarkets(true, 0);
    engine = std::make_unique<quotes::TAlarm>(0, std::make_unique<Silent>());
    for (int i = 0; i < kAlarms; ++i) {
      quotes::AlarmData a;
      a.instrument = STKPTR(0, 0, static_cast<std::uint16_t>(spread ? (i * 5) % kInstruments : 0));
      a.limits[quotes::kLimitUpper] = 1e6f;
      a.limits[quotes::kLimitLower] = 0.5f;
      a.limits[quotes::kLimitLastVolume] = 1e7f;
      a.limits[quotes::kLimitVolume] = 1e9f;
      engine->Add(a);
    }
    for (int i = 0; i < kInstruments; ++i) {
      quote[i] = STKREAL{};
      quote[i].last = 350000 + i;
      quote[i].volume = 1000.0f + i;
      quote[i].currentVolume = 3;
    }
  }
  ~AlarmBench() {
    engine->RemoveAll();
    engine.reset();
    TDataIO::DeleteMarkets();
  }
  fixtures::TempInstallTree tree;
  std::unique_ptr<quotes::TAlarm> engine;
  STKREAL quote[kInstruments];
};

void BM_AlarmCheckQuoteAllOnTheInstrument(benchmark::State& state) {
  AlarmBench b(false);
  const std::uint32_t handle = STKPTR(0, 0, 0).Value();
  for (auto _ : state) g_sink = g_sink + static_cast<std::uint32_t>(b.engine->CheckQuote(handle, b.quote[0]));
  if (b.engine->ArmedInstruments().size() != kAlarms) state.SkipWithError("an alarm fired");
}
BENCHMARK(BM_AlarmCheckQuoteAllOnTheInstrument);

void BM_AlarmCheckQuoteSpread(benchmark::State& state) {
  AlarmBench b(true);
  int i = 0;
  for (auto _ : state) {
    g_sink = g_sink + static_cast<std::uint32_t>(
                          b.engine->CheckQuote(STKPTR(0, 0, static_cast<std::uint16_t>(i)).Value(), b.quote[i]));
    i = (i + 1) % kInstruments;
  }
}
BENCHMARK(BM_AlarmCheckQuoteSpread);

// The same comparisons over plain structs, the divisor at hand.
struct PlainAlarm {
  std::uint8_t market;
  std::uint16_t index;
  std::uint32_t fired;
  float limits[5];
};

void BM_AlarmCheckQuoteAnchor(benchmark::State& state) {
  std::vector<PlainAlarm> alarms(kAlarms, PlainAlarm{0, 0, 0, {1e6f, 0.5f, 1e7f, 1e9f, -1.0f}});
  STKREAL q{};
  q.last = 350000;
  q.volume = 1000;
  q.currentVolume = 3;
  const double divisor = 100.0;
  for (auto _ : state) {
    std::uint32_t fired = 0;
    for (PlainAlarm& a : alarms) {
      if (a.fired != 0 || a.market != 0 || a.index != 0) continue;
      const double price = q.last / divisor;
      std::uint32_t bits = 0;
      if (price >= a.limits[0]) bits |= 1;
      if (price <= a.limits[1]) bits |= 2;
      if (q.currentVolume >= a.limits[2]) bits |= 0x10;
      if (q.volume >= a.limits[3]) bits |= 0x20;
      fired |= bits;
    }
    benchmark::DoNotOptimize(fired);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AlarmCheckQuoteAnchor);

}  // namespace
