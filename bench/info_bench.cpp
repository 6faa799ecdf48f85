// Filling the news list with 5,000 headlines (goal: 20 ms or less), beside
// the anchor: formatting the same 5,000 lines with one snprintf each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "info/InfoRules.h"

namespace {

// Fills a news list from synthetic records and times it against a plain formatting loop. Both
// benchmarks build identical records before their timed loop, so only turning them into lines is
// measured, and each keeps one output vector across iterations.
std::vector<NEWSHEAD> Headlines() {
  std::vector<NEWSHEAD> records(5000);
  for (std::uint32_t i = 0; i < records.size(); ++i) {
    NEWSHEAD& r = records[i];
    // Bit 0 is set on every seventh record, and the bits above it cycle through 1 to 4: record 0
    // gets 3, record 1 gets 4.
    r.flags = (1 + i % 4) << 1 | (i % 7 == 0 ? 1u : 0u);
    const std::uint32_t day = 1 + i / 500, minute = i % 600;
    // The low 20 bits take 1200 + day, the bits above them the clock as hhmm. Record 750 has day 2
    // and minute 150, giving 1202 | 1030 << 20.
    r.time = (1200 + day) | ((8 + minute / 60) * 100 + minute % 60) << 20;
    r.id = i + 1;
    std::snprintf(r.title, sizeof r.title, "Headline number %u of the synthetic news desk", i);
  }
  return records;
}

void BM_FillNewsList5000(benchmark::State& state) {
  const std::vector<NEWSHEAD> records = Headlines();
  std::vector<info::NewsLine> lines;
  for (auto _ : state) {
    info::BuildNewsLines(records.data(), static_cast<int>(records.size()), true, &lines);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_FillNewsList5000)->Unit(benchmark::kMillisecond);

void BM_FormatLinesAnchor(benchmark::State& state) {
  const std::vector<NEWSHEAD> records = Headlines();
  std::vector<std::string> lines;
  for (auto _ : state) {
    // Clearing keeps the vector's capacity, so later iterations pay for the strings but not for
    // regrowing the array.
    lines.clear();
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
      char line[160];
      std::snprintf(line, sizeof line, "  %2u/%02u %2u:%02u %s", 12u, it->time % 100, (it->time >> 20) / 100,
                    (it->time >> 20) % 100, it->title);
      lines.emplace_back(line);
    }
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_FormatLinesAnchor)->Unit(benchmark::kMillisecond);

}  // namespace
