// The data cache: a 15,000-bar history arriving in 75 reply packets merged
// into its bar file packet by packet, and building the blocks with 512 blocks.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MarketFixtures.h"
#include "TempInstallTree.h"
#include "market/CacheMerge.h"
#include "market/PackedDate.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"

namespace {

std::vector<KLineBar> History(int n) {
  std::vector<KLineBar> bars(static_cast<std::size_t>(n));
  std::uint32_t day = mkt::MakePacked(2020, 1, 1);
  for (int i = 0; i < n; ++i) {
    mkt::NextDay(&day);
    bars[i].time = day;
    bars[i].close = bars[i].open = bars[i].high = bars[i].low = 1000 + static_cast<std::uint32_t>(i % 97);
    bars[i].volume = 10;
  }
  return bars;
}

// Each packet of 200 bars is merged as it arrives, as the reply handler does.
void BM_MergeBarHistory75Packets(benchmark::State& state) {
  fixtures::TempInstallTree tree;
  Settings() = UtilSettings{};
  const std::vector<KLineBar> bars = History(15000);
  const int packets = static_cast<int>(state.range(0));
  const int per = 15000 / packets;
  double written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(tree.path("bin/bench.da1"));
    state.ResumeTiming();
    for (int p = 0; p < packets; ++p) {
      if (!MergeBarFile("bench.da1", bars.data() + p * per, 8, per)) state.SkipWithError("merge failed");
      written += static_cast<double>((p + 1) * per) * sizeof(KLineBar);
    }
  }
  state.counters["MB_written_per_history"] =
      benchmark::Counter(written / 1e6 / static_cast<double>(state.iterations()));
}
// 1 packet is the anchor: the same history written in one merge.
BENCHMARK(BM_MergeBarHistory75Packets)->Arg(75)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadBlocks(benchmark::State& state) {
  fixtures::TempInstallTree tree;
  Settings() = UtilSettings{};
  Settings().userFolder = tree.path("user") + "/";
  std::filesystem::create_directories(tree.path("user"));
  fixtures::MarketDesc m;
  m.type = 1;
  m.folder = "sh";
  m.ext = "sh";
  m.capacity = 5000;
  m.classes = {fixtures::ClassDesc{"A"}, fixtures::ClassDesc{"B"}};
  std::vector<fixtures::NameDesc> names;
  for (int k = 0; k < 5000; ++k) names.push_back({0, k % 2, std::to_string(600000 + k), "N", 100, 1, 2, k});
  fixtures::WriteMkinfo(tree.path("cfg/mkinfo.cfg"), {m});
  fixtures::WriteNameTable(tree.path("data/sh/nametbl.sh"), names);
  if (TDataIO::InitMarkets(true, 0) != 1) state.SkipWithError("markets");
  // User blocks of 20 members each, enough to fill the 512-block table.
  const int userBlocks = static_cast<int>(state.range(0));
  std::string ini = "[FileInfo]\r\nVersion=1\r\n";
  for (int b = 0; b < userBlocks; ++b) {
    ini.append("[U").append(std::to_string(b)).append("]\r\n");
    for (int k = 1; k <= 20; ++k)
      ini.append("I")
          .append(std::to_string(k))
          .append("=sh ")
          .append(std::to_string(600000 + (b * 7 + k) % 5000))
          .append("\r\n");
  }
  std::ofstream(tree.path("user/blocks.ini"), std::ios::binary)
      .write(ini.data(), static_cast<std::streamsize>(ini.size()));
  // As at a real start the file is old (the settings reader re-parses a file written in the last seconds).
  std::filesystem::last_write_time(tree.path("user/blocks.ini"),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  for (auto _ : state) {
    TBlockGroup blocks;
    benchmark::DoNotOptimize(blocks.BlockCount());
  }
  TDataIO::DeleteMarkets();
}
// 600 user sections fill the table to 512 blocks; 0 is the anchor (market and class blocks only).
BENCHMARK(BM_LoadBlocks)->Arg(600)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
