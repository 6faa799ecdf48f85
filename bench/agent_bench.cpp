// Data agents: one pushed quote on an instrument charted in five bar periods
// (1, 5, 15, 60 minutes and days) over 15,000 file bars each and a full
// trading day of minutes, alone and among 50 charted instruments. The anchor
// is a full reload of the same five agents from their files.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MarketFixtures.h"
#include "TempInstallTree.h"
#include "core/PackedTime.h"
#include "market/CDataAgent.h"
#include "market/TDataIO.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"

namespace {

using fixtures::Packed;

constexpr int kFileBars = 15000;
constexpr int kDayMinutes = 240;

// The whole set-up of one run. Files are written first, then the market is loaded from them, then
// quotes are seeded and agents subscribed, because each step reads what the one before left
// behind.
struct AgentTree {
  explicit AgentTree(int instruments) {
    Settings() = UtilSettings{};
    Settings().userFolder = tree.path("user") + "/";
    Settings().currentTime = Packed(2013, 8, 9, 6, 59);  // Friday 14:59 market time: the day is nearly done
    LoadHolidays();
    fixtures::MarketDesc m;
    m.type = 2;
    m.folder = "f";
    m.ext = "x";
    m.capacity = instruments;
    std::vector<fixtures::NameDesc> names;
    for (int i = 0; i < instruments; ++i) names.push_back({0, 0, "C" + std::to_string(i), "N", 1, 1, 0, i});
    fixtures::WriteMkinfo(tree.path("cfg/mkinfo.cfg"), {m});
    fixtures::WriteNameTable(data("nametbl.x"), names);
    WriteFiles("C0");
    for (int i = 1; i < instruments; ++i) LinkFiles("C" + std::to_string(i));
    // Leaves ok false and pushedAgents empty; both benchmarks test this before their timed loop.
    if (TDataIO::InitMarkets(true, 0) != 1) return;
    ok = true;
    for (int i = 0; i < instruments; ++i) {
      const std::uint32_t h = STKPTR(0, 0, static_cast<std::uint16_t>(i)).Value();
      STKREAL& q = TDataIO::Market(0)->Quotes()[i];
      q.last = q.open = q.high = q.low = 1000;
      // 2,400, the same cumulative volume as the last entry of the trend file, so pushed quotes
      // carry on from where the day's minutes end.
      q.volume = 10.0f * kDayMinutes;
      q.amount = 5000;
      for (int period : {1, 4, 5, 7, 8}) {
        int kind = 0;
        std::uint32_t cycle = 0;
        CycleToAgentKind(period, 0, &kind, &cycle);
        const int a = CDataAgent::Subscribe(h, kind, cycle, 100 + i, kSubscriberWindow);
        // Only the first instrument's agents are remembered, as it alone gets quotes; the others
        // just fill the agent table.
        if (i == 0) pushedAgents.push_back(a);
      }
    }
  }
  // Agents go before the markets they were subscribed on. The tree is a member, so its files
  // outlast this body.
  ~AgentTree() {
    CDataAgent::ReleaseAll();
    TDataIO::DeleteMarkets();
    FreeBarBuffer();
  }
  std::string data(const std::string& rel) const { return tree.path("data/f/" + rel); }
  void WriteFiles(const std::string& code) {
    std::vector<fixtures::BarDesc> minutes, days;
    std::uint32_t day = Packed(2012, 1, 2);
    for (int i = 0; i < kFileBars; ++i) {
      if (i > 0 && i % kDayMinutes == 0) day = NextDayValue(day);
      // Each day is one unbroken run from minute 571 (09:31) to 810 (13:30). 15,000 bars make 62
      // full days and 120 bars of another.
      const int minute = 571 + i % kDayMinutes;
      const std::uint32_t p = 1000 + i % 50;
      minutes.push_back(
          {day | static_cast<std::uint32_t>((minute / 60) << 6 | minute % 60), p, p, p + 5, p - 5, 10, 5000});
    }
    std::uint32_t d = Packed(1970, 1, 1);
    for (int i = 0; i < kFileBars; ++i, d = NextDayValue(d)) days.push_back({d, 1000, 1000, 1005, 995, 100, 5000});
    fixtures::WriteBars(data("min1/" + code + ".m11"), minutes);
    // The same bars go into all three intraday files, so the records here and in MIN60 are also
    // one minute apart.
    fixtures::WriteBars(data("min/" + code + ".mi1"), minutes);
    fixtures::WriteBars(data("MIN60/" + code + ".hr1"), minutes);
    fixtures::WriteBars(data("day/" + code + ".da1"), days);
    std::vector<fixtures::MinuteDesc> trend;
    // Runs to 240 inclusive, giving 241 entries; volume is cumulative and starts at 0.
    for (int k = 0; k <= kDayMinutes; ++k) {
      const std::uint32_t p = 1000 + k % 7;
      trend.push_back({p, 10.0f * k, 5000, 10.0 * k * p, p, p, p});
    }
    fixtures::WriteTickDetail(data("tick/" + code + ".tr3"), {0, 0, 1000, 0}, trend);
    // Today's file: written at 09:30 market time, else it is stale and goes.
    SYSTEMTIME st{2013, 8, 0, 9, 1, 30, 0, 0};
    // Must follow the write above, which would set the time to now. 01:30 UTC is 09:30 market
    // time.
    platform::SetFileLastWriteUtcMs(data("tick/" + code + ".tr3"), platform::UtcMsFromSystemTime(st, 0));
  }
  // Gives another instrument C0's files through symbolic links, so 50 instruments need one set of
  // data: min1/C0.m11 becomes min1/C7.m11. Never call it for C0 itself, as creating a link over an
  // existing file throws.
  void LinkFiles(const std::string& code) {
    for (const char* rel : {"min1/C0.m11", "min/C0.mi1", "MIN60/C0.hr1", "day/C0.da1", "tick/C0.tr3"}) {
      std::string target = rel;
      std::string link = data(target.replace(target.find("C0"), 2, code));
      std::filesystem::create_symlink(data(rel), link);
    }
  }

  fixtures::TempInstallTree tree;
  std::vector<int> pushedAgents;
  bool ok = false;
};

void PushOneQuote(benchmark::State& state) {
  AgentTree t(static_cast<int>(state.range(0)));
  if (!t.ok || t.pushedAgents.size() != 5) return state.SkipWithError("set-up failed");
  // The 15-minute agent gathers its 5-minute file in threes; the others keep
  // what MaxDataRecords leaves after a day's room.
  int bars = 0;
  for (int a : t.pushedAgents) {
    // The limit is 3,750 bars, which the 15-minute agent passes with about 15,000 / 3 = 5,000.
    if (CDataAgent::At(a)->count < kFileBars / 4) return state.SkipWithError("bars missing");
    bars += CDataAgent::At(a)->count;
  }
  // A copy, so the loop's own edits do not touch the market's quote table.
  STKREAL q = TDataIO::Market(0)->Quotes()[0];
  const std::uint32_t h = STKPTR(0, 0, 0).Value();
  for (auto _ : state) {
    q.volume += 1;
    q.currentVolume = 1;
    // The price flips between 1000 and 1001 while volume grows, so no push repeats the one before.
    q.last = q.last == 1000 ? 1001 : 1000;
    CDataAgent::DispatchQuote(h, q, 0x100);
  }
  state.counters["agents"] = CDataAgent::Agents().GetCount();
  // Covers the five pushed agents only, whereas the agents counter takes in the whole table.
  state.counters["bars"] = bars;
}
BENCHMARK(PushOneQuote)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);

// The anchor: the same five agents built again from their files.
void ReloadFiveAgents(benchmark::State& state) {
  AgentTree t(1);
  if (!t.ok || t.pushedAgents.size() != 5) return state.SkipWithError("set-up failed");
  for (auto _ : state) {
    // One iteration rebuilds all five agents, so its time compares directly with one pushed quote.
    for (int a : t.pushedAgents) CDataAgent::At(a)->BuildBars(true, false);
  }
}
BENCHMARK(ReloadFiveAgents)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
