// The market files the program reads from the disk: the first byte says which
// file the rest of the input is (the market table, the reference time zones,
// a name table, or a tick, tick detail, trend or bar file of one instrument),
// then the file is loaded and read as the program does.
#include <cstdint>
#include <string>
#include <vector>

#include "MarketFixtures.h"
#include "TempInstallTree.h"
#include "core/PackedTime.h"
#include "market/ReferZoneTable.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TradingCalendar.h"
#include "market/UtilSettings.h"
#include "platform/files/SaveFile.h"
#include "platform/windows/TestDriver.h"

namespace {

// Runs one input against a freshly rebuilt install tree: the fuzzed bytes replace one file, and
// well-formed fixtures fill in for the market table and name table when those are not the target.
// Environment::reset comes first because settings, loaded markets and reference zones are globals
// that outlive an input. InitMarkets then loads the tree, and readInstrument goes through the
// tick, trend and bar readers for each instrument. Zone tables take a shorter path that returns
// before any market is loaded.
enum FileKind { kMarketTable, kZones, kNames, kTicks, kTickDetail, kTrend, kBars, kKinds };

// The folder and extension here must agree with the data/fut paths and nametbl.ft written below,
// or the loader would look elsewhere.
fixtures::MarketDesc futures() {
  fixtures::MarketDesc m;
  m.number = 2;
  m.type = 2;
  m.folder = "fut";
  m.ext = "ft";
  m.capacity = 64;
  return m;
}

struct Environment {
  platform::TestDriver driver;  // answers any message box, so nothing blocks
  fixtures::TempInstallTree tree;
  Environment() { platform::SaveFileContents(tree.path("cfg/hldy.ini"), ""); }
  // Markets are dropped before their files are removed. Only data is deleted; cfg/mkinfo.cfg is
  // overwritten by each input instead.
  void reset() {
    TDataIO::DeleteMarkets();
    Settings() = UtilSettings{};
    Settings().userFolder = tree.path("user") + "/";
    Settings().dataRoot = "..\\";
    // One day after the trend day that readInstrument asks for.
    Settings().currentTime = MakePackedTime(2013, 8, 9, 2, 0);
    ReferZones() = ReferZoneTable{};
    std::filesystem::remove_all(tree.path("data"));
    std::filesystem::create_directories(tree.path("data/fut/tick"));
    std::filesystem::create_directories(tree.path("data/fut/trend"));
    std::filesystem::create_directories(tree.path("data/fut/day"));
    std::filesystem::create_directories(tree.path("data/fut/min1"));
    std::filesystem::create_directories(tree.path("user"));
  }
  void save(const std::string& rel, std::string_view bytes) { platform::SaveFileContents(tree.path(rel), bytes); }
  void save(const std::string& rel, const std::vector<std::uint8_t>& bytes) {
    save(rel, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
};

// Every reader gets count by address, so it is set to 1 << 20 again before ReadTickDetail; the
// later calls start from whatever value it then holds.
void readInstrument(TMarketData* m, int index) {
  std::vector<STKTICK> ticks;
  int count = 1 << 20;
  m->ReadTicks(ticks, index, &count);
  std::vector<TrendMinuteRecord> detail;
  std::uint32_t header[4];
  count = 1 << 20;
  m->ReadTickDetail(detail, index, &count, header);
  std::vector<TrendDayRecord> trend;
  std::uint32_t extra = 0;
  m->ReadTrendDay(index, MakePackedTime(2013, 8, 8), trend, &count, &extra);
  const std::string code(CodeOf(m->Names()[index]));
  for (int cycle : {1, 8}) {
    std::vector<KLineBar> bars;
    m->LoadBars(bars, code.c_str(), &count, cycle, 0);
    std::vector<KLineBar> few(3);
    m->LoadBarsInto(few.data(), 3, code.c_str(), &count, cycle, 100);
    // The buffer has three bars and 3 is passed as its room, so a count outside 0 to 3 would send
    // a caller past its end.
    if (count < 0 || count > 3) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Environment env;
  if (size < 1) return 0;
  env.reset();
  // kKinds must stay last: as the number of kinds it maps any byte to a valid one, so 9 % 7 = 2
  // gives kNames.
  const auto kind = static_cast<FileKind>(data[0] % kKinds);
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  LoadHolidays();
  if (kind == kMarketTable) {
    env.save("cfg/mkinfo.cfg", rest);
  } else {
    fixtures::WriteMkinfo(env.tree.path("cfg/mkinfo.cfg"), {futures()});
  }
  if (kind == kZones) {
    env.save("cfg/systime.dat", rest);
    ReferZoneTable table{};
    LoadReferZoneTable(&table);
    std::uint32_t t = MakePackedTime(2013, 12, 31, 23, 0);
    // t is not reset between markets, so each conversion starts from what the last one left; 23:00
    // on 31 December puts a shift of an hour or more forward into the next year.
    for (int m = 0; m < kZoneMarkets; ++m) ToReferZoneTime(&table, m, 0, &t);
    return 0;
  }
  if (kind == kNames) {
    env.save("data/fut/nametbl.ft", rest);
  } else {
    // The code must match the IF1309 stem of the paths below, or the fuzzed file would never be
    // asked for.
    env.save("data/fut/nametbl.ft", fixtures::EncodeName({0, 0, "IF1309", "IF"}));
  }
  const std::string file = kind == kTicks        ? "data/fut/tick/IF1309.tik"
                           : kind == kTickDetail ? "data/fut/tick/IF1309.tr3"
                           : kind == kTrend      ? "data/fut/trend/IF1309.ot3"
                           : kind == kBars       ? "data/fut/day/IF1309.da1"
                                                 : "";
  // The name is empty for the market table and name table, which are already written.
  if (!file.empty()) env.save(file, rest);
  if (TDataIO::InitMarkets(true, 0) != 1) return 0;
  for (int m = 0; m < TDataIO::MarketCount(); ++m) {
    TMarketData* market = TDataIO::Market(m);
    if (!market) continue;
    for (int i = 0; i < market->Count() && i < 64; ++i) {
      const std::string code(CodeOf(market->Names()[i]));
      if (market->FindCodeIndex(code.c_str()) < 0) __builtin_trap();  // every loaded code is found again
      readInstrument(market, i);
    }
  }
  return 0;
}
