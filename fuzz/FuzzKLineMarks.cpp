// The files behind the K-line chart's marks: a weight (ex-rights) file read
// with ReadWeightRecords, its events applied backward and forward over a run
// of daily bars and shown as tips over every bar's range; and an
// information-mine index read with ReadInfoMineIndex, searched and shown as
// tips over the same ranges. Input: [decimals][divisor u32] then two parts
// [length u16][bytes]: the weight file, the index file.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzParts.h"
#include "core/PackedTime.h"
#include "kline/ExRights.h"
#include "kline/KLineMarks.h"
#include "platform/files/SaveFile.h"

namespace {

const std::string& Folder() {
  static const std::string folder = fuzzing::MakeFolder("klinemarks");
  return folder;
}

// Daily bars over the weeks around the seeds' events, with the times the
// chart's axis gives them.
std::vector<KLineBar> Bars() {
  std::vector<KLineBar> bars;
  std::uint32_t day = MakePackedTime(2019, 12, 20);
  for (int i = 0; i < 40; ++i) {
    KLineBar b{};
    b.time = day;
    b.open = 10000 + 10 * i;
    b.high = 10500 + 10 * i;
    b.low = 9500;
    b.close = 10200;
    bars.push_back(b);
    day = NextDayValue(day);
    if (i % 7 == 6) day = MakePackedTime(2000 + i, 1, 1);  // a jump, as after a long halt
  }
  return bars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const int decimals = static_cast<std::int8_t>(data[0]);
  std::uint32_t divisorRaw = 0;
  std::memcpy(&divisorRaw, data + 1, 4);
  const double divisor = static_cast<double>(divisorRaw);
  std::size_t at = 5;
  const std::string weightFile = Folder() + "/600000.wgt";
  const std::string indexFile = Folder() + "/600000.idx";
  platform::SaveFileContents(weightFile, std::string(fuzzing::TakePart(data, size, at)));
  platform::SaveFileContents(indexFile, std::string(fuzzing::TakePart(data, size, at)));

  std::vector<WeightRecord> weights;
  ReadWeightRecords(weightFile, &weights);
  const std::vector<InfoMineRecord> mines = ReadInfoMineIndex(indexFile);
  if (mines.size() > kInfoMineMaxRecords) __builtin_trap();

  std::vector<KLineBar> bars = Bars();
  std::vector<std::uint32_t> times;
  for (const KLineBar& b : bars) times.push_back(b.time);
  std::vector<KLineBar> back = bars, forward = bars;
  BackwardAdjustBars(back.data(), static_cast<std::uint32_t>(back.size()), weights.data(),
                     static_cast<std::uint32_t>(weights.size()), 3);
  ForwardAdjustBars(forward.data(), static_cast<std::uint32_t>(forward.size()), weights.data(),
                    static_cast<std::uint32_t>(weights.size()));
  for (std::uint32_t position = 0; position < times.size(); ++position) {
    for (const bool dayBased : {true, false}) {
      std::uint32_t from = 0, to = 0;
      PositionTimeRange(times.data(), position, dayBased, &from, &to);
      HasExRightsInRange(weights, from, to);
      const std::string tip = BuildExRightsTip(weights, from, to, decimals, divisor, 200);
      if (tip.size() >= 200) __builtin_trap();
      const std::uint32_t ymdFrom = PackedToYmd(from), ymdTo = PackedToYmd(to);
      const int found = FindInfoMineRecord(mines, ymdFrom, ymdTo);
      if (found >= static_cast<int>(mines.size())) __builtin_trap();
      BuildInfoMineTip(mines, ymdFrom, ymdTo);
    }
  }
  return 0;
}
