/*
 * Checks how the program decides whether a cached market file can be used as it is or has to be
 * requested again, and from which point. A test writes a cache file, stamps its write time, asks
 * NeedsDownload or CheckTickFile, and compares the answer and the requested range. The answer
 * depends on the file's contents, its write time and the market's clock, so SetClock and the stamp
 * must come before the question. Bar files stay untouched by the check, while outdated weight,
 * index and tick files are deleted by it. The last test covers ChooseBarFile, which picks the
 * stored file for a chart period.
 */
#include "net/CacheFreshness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MarketFixtures.h"
#include "NetTestSupport.h"
#include "market/CacheMerge.h"
#include "market/MarketRecords.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TradingCalendar.h"
#include "platform/files/FileApi.h"
#include "platform/windows/TestDriver.h"

namespace {

using fixtures::BarDesc;
using fixtures::Packed;

// Market time is UTC + 8; these turn a market moment into the UTC milliseconds of a file time.
std::int64_t MarketMs(int y, int mo, int d, int h, int mi) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(mo);
  st.wDay = static_cast<WORD>(d);
  st.wHour = static_cast<WORD>(h);
  st.wMinute = static_cast<WORD>(mi);
  // 10:00 on 4 March becomes 02:00 UTC, the same moment that SetUp passes to SetClock as a packed
  // UTC time.
  return platform::UtcMsFromSystemTime(st, 8);
}

// One futures market (number 2, day start 09:00) with one security, its clock
// at Wednesday 2026-03-04 10:00 market time unless a test moves it.
class FreshnessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings().dataRoot = "..\\";
    SetClock(Packed(2026, 3, 4, 2, 0));
  }
  // Runs before the fixture's members are destroyed, so the markets are gone while the file tree
  // and the driver still exist.
  void TearDown() override { TDataIO::DeleteMarkets(); }

  // Takes packed UTC, not market time. The markets are deleted and built again so that they start
  // from the new time; pointers taken from market_ earlier are invalid afterwards, but path
  // strings stay usable.
  void SetClock(std::uint32_t utc) {
    TDataIO::DeleteMarkets();
    Settings().currentTime = utc;
    fixtures::MarketDesc m;
    m.number = 2;
    fixtures::WriteMkinfo(tree_.tree.path("cfg/mkinfo.cfg"), {m});
    fixtures::WriteNameTable(tree_.tree.path("data/m/nametbl.dat"), {{0, 0, "cu2505", "Cu"}});
    LoadHolidays();
    ASSERT_EQ(TDataIO::InitMarkets(true, 0), 1);
    // Market takes a position, not a market number: the only market here is at 0 although its
    // number is 2.
    market_ = TDataIO::Market(0);
    ASSERT_NE(market_, nullptr);
  }
  // A cache file of the security: data/m/<sub>/cu2505<suffix>, the system's path and the host path.
  std::string Path(const char* sub, const char* suffix) const { return market_->CachePath(sub, "cu2505", suffix); }
  // The fixtures write through the host path, while the platform calls and the checks take the
  // system's own path.
  std::string Host(const std::string& path) const { return platform::ResolvePath(path); }
  void Bars(const std::string& path, const std::vector<std::uint32_t>& times, std::int64_t writtenMs) {
    std::vector<BarDesc> bars;
    for (std::uint32_t t : times) bars.push_back(BarDesc{t, 100, 100, 100, 100});
    fixtures::WriteBars(Host(path), bars);
    // The stamp has to follow the writing, which would otherwise leave its own time on the file. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(platform::SetFileLastWriteUtcMs(path, writtenMs));
  }
  int BarCount(const std::string& path) const {
    std::uint64_t size = 0;
    platform::GetFileSizeByPath(path, &size);
    return static_cast<int>(size / sizeof(KLineBar));
  }

  NetTestTree tree_;
  platform::TestDriver driver_{MarketMs(2026, 3, 4, 10, 0)};
  TMarketData* market_ = nullptr;
};

// Builds packed times from minutes of the day, the hour above six bits of minutes: from 600, n 3
// gives 10:00, 10:01 and 10:02. Minute 1440 becomes hour 24 of the same day, so 1441 bars can
// share one date.
std::vector<std::uint32_t> Minutes(std::uint32_t day, int from, int n) {
  std::vector<std::uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(day | static_cast<std::uint32_t>(((from + i) / 60) << 6 | (from + i) % 60));
  return out;
}

// A file written before the market's date has its last day asked for again,
// and keeps every bar and its time until a reply is merged into it.
TEST_F(FreshnessTest, OutOfDateBarFileAsksForItsLastDayAgainAndLosesNothing) {
  const std::uint32_t d1 = Packed(2026, 3, 2), d2 = Packed(2026, 3, 3);
  // One bar of d1, then 1441 of d2, one more than a day has minutes. The last row expects a
  // request for the whole file even though an older day stands in front.
  std::vector<std::uint32_t> longDay = Minutes(d1, 0, 1);
  for (std::uint32_t t : Minutes(d2, 0, 1441)) longDay.push_back(t);
  std::vector<std::uint32_t> twoDays = Minutes(d1, 600, 3);
  for (std::uint32_t t : Minutes(d2, 600, 2)) twoDays.push_back(t);
  std::vector<std::uint32_t> twentyDays;
  // The last five day bars are asked for again: 15 of these 20 are kept, up to 15 February, so the
  // request starts at 16 February. With five bars or fewer nothing is kept and the start is 0, the
  // whole file. In the first row the kept bars end on 3 March, which leaves only today, and no
  // request is made.
  for (int d = 1; d <= 20; ++d) twentyDays.push_back(Packed(2026, 2, d));
  const struct {
    const char* name;
    int fileType;
    std::vector<std::uint32_t> bars;
    std::int64_t written;
    bool download;
    std::uint32_t from;
  } rows[] = {
      {"day file whose last 5 bars reach yesterday",
       8,
       {d1, d2, d2 + 1, d2 + 2, d2 + 3, d2 + 4, d2 + 5, d2 + 6},
       MarketMs(2026, 3, 3, 16, 0),
       false,
       0},
      {"twenty day bars", 8, twentyDays, MarketMs(2026, 3, 3, 16, 0), true, Packed(2026, 2, 16)},
      {"day file of 5 bars is fetched whole",
       8,
       {d1, d2, d2 + 1, d2 + 2, d2 + 3},
       MarketMs(2026, 3, 3, 16, 0),
       true,
       0},
      {"day file written today is current",
       8,
       {d1, d2, d2 + 1, d2 + 2, d2 + 3, d2 + 4},
       MarketMs(2026, 3, 4, 9, 0),
       false,
       0},
      {"minute file asks for its last day", 1, twoDays, MarketMs(2026, 3, 3, 16, 0), true, d2},
      {"minute file of one day is fetched whole", 1, Minutes(d2, 600, 4), MarketMs(2026, 3, 3, 16, 0), true, 0},
      {"minute file of one bar is fetched whole", 4, Minutes(d2, 600, 1), MarketMs(2026, 3, 3, 16, 0), true, 0},
      {"1441 bars of one day at the end: fetched whole", 1, longDay, MarketMs(2026, 3, 3, 16, 0), true, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = Path(row.fileType == 8 ? "DAY" : "MIN1", row.fileType == 8 ? ".DA1" : ".M11");
    Bars(path, row.bars, row.written);
    // Repeating the question shows that asking leaves no trace: each round must give the same
    // answer and the same start date.
    for (int ask = 0; ask < 3; ++ask) {  // asked again and again, answered with nothing
      DownloadArgs args;
      // Kind 7 goes with day files and 6 with minute files. The call is not given the fileType, so
      // the row with type 4 can share the MIN1 path.
      EXPECT_EQ(NeedsDownload(row.fileType == 8 ? 7 : 6, *market_, 0, path, &args, false), row.download);
      EXPECT_EQ(args.arg1, row.from);
    }
    EXPECT_EQ(BarCount(path), static_cast<int>(row.bars.size()));
    std::int64_t written = 0;
    ASSERT_TRUE(platform::GetFileLastWriteUtcMs(path, &written));
    EXPECT_EQ(written, row.written);
  }
}

TEST_F(FreshnessTest, BarFilesAskForTheMissingDaysOrOlderHistory) {
  const std::string day = Path("DAY", ".DA1"), minute = Path("MIN1", ".M11");
  const struct {
    const char* name;
    std::string path;
    std::vector<std::uint32_t> bars;  // empty with written 0: no file
    std::int64_t written;
    bool moreHistory;
    bool download;
    // arg1 is where missing newer data starts, arg2 where older history ends, one day or one
    // minute before the oldest bar; 0 leaves that side open.
    std::uint32_t arg1, arg2;
  } rows[] = {
      {"no file", day, {}, 0, false, true, 0, 0},
      {"file without bars", day, {}, MarketMs(2026, 3, 3, 16, 0), false, true, 0, 0},
      {"missing days: from after the last whole one (five day bars are asked again)",
       day,
       {Packed(2026, 2, 20), Packed(2026, 2, 21), Packed(2026, 2, 22), Packed(2026, 2, 23), Packed(2026, 2, 24),
        Packed(2026, 2, 25), Packed(2026, 2, 26), Packed(2026, 2, 27), Packed(2026, 3, 2)},
       MarketMs(2026, 3, 3, 16, 0),
       false,
       true,
       Packed(2026, 2, 24),
       0},
      {"only today missing: the live quotes bring it",
       day,
       {Packed(2026, 3, 3)},
       MarketMs(2026, 3, 4, 9, 0),
       false,
       false,
       0,
       0},
      {"already checked today", day, {Packed(2026, 3, 2)}, MarketMs(2026, 3, 4, 9, 30), false, false, 0, 0},
      {"up to date", day, {Packed(2026, 3, 3), Packed(2026, 3, 4)}, MarketMs(2026, 3, 4, 9, 0), false, false, 0, 0},
      {"older days",
       day,
       {Packed(2026, 3, 1), Packed(2026, 3, 4)},
       MarketMs(2026, 3, 4, 9, 30),
       true,
       true,
       0,
       Packed(2026, 2, 28)},
      {"older minutes across midnight",
       minute,
       {Packed(2026, 3, 2, 0, 0)},
       MarketMs(2026, 3, 4, 9, 30),
       true,
       true,
       0,
       Packed(2026, 3, 1, 23, 59)},
      {"older minutes across the hour",
       minute,
       {Packed(2026, 3, 2, 9, 0)},
       MarketMs(2026, 3, 4, 9, 30),
       true,
       true,
       0,
       Packed(2026, 3, 2, 8, 59)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share two paths, so the file of the previous row has to go, or the row without a
    // file would find one.
    std::filesystem::remove(Host(row.path));
    if (row.written != 0) Bars(row.path, row.bars, row.written);
    // Starting from 7 proves that the call sets both values, also when it answers that no download
    // is needed.
    DownloadArgs args{7, 7};
    EXPECT_EQ(NeedsDownload(row.path == day ? 7 : 6, *market_, 0, row.path, &args, row.moreHistory), row.download);
    EXPECT_EQ(args.arg1, row.arg1);
    EXPECT_EQ(args.arg2, row.arg2);
    if (row.written != 0) {
      // The check never stamps the file: only a merged reply makes it current.
      std::int64_t written = 0;
      ASSERT_TRUE(platform::GetFileLastWriteUtcMs(row.path, &written));
      EXPECT_EQ(written, row.written);
    }
  }
}

TEST_F(FreshnessTest, LostReplyLeavesTheBarFileDueAndAMergedOneMakesItCurrent) {
  const std::string day = Path("DAY", ".DA1");
  Bars(day, {Packed(2026, 3, 2)}, MarketMs(2026, 3, 3, 16, 0));
  DownloadArgs args;
  EXPECT_TRUE(NeedsDownload(7, *market_, 0, day, &args, false));
  EXPECT_TRUE(NeedsDownload(7, *market_, 0, day, &args, false));  // still due: no reply came
  KLineBar merged{};
  merged.time = Packed(2026, 3, 3);
  merged.close = merged.open = merged.high = merged.low = 100;
  ASSERT_TRUE(MergeBarFile(day, &merged, 8, 1));
  // Two day bars stamped yesterday would still be due, so this also shows that the merge renewed
  // the file's write time.
  EXPECT_FALSE(NeedsDownload(7, *market_, 0, day, &args, false));
}

TEST_F(FreshnessTest, HistoryLimitStopsOlderRequests) {
  // Two stored bars already reach this limit, so a request for more history is turned down.
  Settings().maxDataRecords = 2;
  const std::string day = Path("DAY", ".DA1");
  Bars(day, {Packed(2026, 3, 3), Packed(2026, 3, 4)}, MarketMs(2026, 3, 4, 9, 30));
  DownloadArgs args;
  EXPECT_FALSE(NeedsDownload(7, *market_, 0, day, &args, true));
  // The settings are shared by all tests in the process. The check above is an EXPECT, so this
  // line is reached even when it fails.
  Settings().maxDataRecords = 15000;
}

TEST_F(FreshnessTest, WeightsAndNoticeListsAreCurrentForOneTradingDate) {
  const std::string weights = Path("weight", ".wgt");
  const struct {
    const char* name;
    std::uint32_t nowUtc;
    std::int64_t written;
    bool download;
  } rows[] = {
      {"written today after the day start", Packed(2026, 3, 4, 2, 0), MarketMs(2026, 3, 4, 9, 30), false},
      {"written yesterday", Packed(2026, 3, 4, 2, 0), MarketMs(2026, 3, 3, 15, 0), true},
      {"written today before the day start", Packed(2026, 3, 4, 2, 0), MarketMs(2026, 3, 4, 8, 0), true},
      // Monday 08:00, before the day start: still Friday's trading date.
      {"Friday's file on Monday morning", Packed(2026, 3, 9, 0, 0), MarketMs(2026, 3, 6, 15, 0), false},
      {"Friday's file on Monday after the start", Packed(2026, 3, 9, 2, 0), MarketMs(2026, 3, 6, 15, 0), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The trading date changes at 09:00 market time, so each row needs its own clock: 00:00 UTC on
    // Monday is 08:00 there, still Friday's date.
    SetClock(row.nowUtc);
    for (BYTE kind : {BYTE{13}, BYTE{27}}) {
      // Written anew for each kind, because an outdated file is deleted by the check before it.
      fixtures::WriteText(Host(weights), "w");
      ASSERT_TRUE(platform::SetFileLastWriteUtcMs(weights, row.written));
      DownloadArgs args;
      EXPECT_EQ(NeedsDownload(kind, *market_, 0, weights, &args, false), row.download) << int(kind);
      EXPECT_EQ(platform::FileExists(weights), !row.download) << int(kind);
    }
  }
}

TEST_F(FreshnessTest, MineIndexFilesOlderThanTheLoginAreReplaced) {
  const std::string index = market_->CachePath("base", "cu25053", ".idx");
  fixtures::WriteText(Host(index), std::string(1000, 'x'));
  ASSERT_TRUE(platform::SetFileLastWriteUtcMs(index, MarketMs(2026, 3, 4, 9, 30)));
  // Packed UTC: 09:00 and 09:40 market time, on either side of the file's 09:30.
  const std::uint32_t loginBefore = Packed(2026, 3, 4, 1, 0), loginAfter = Packed(2026, 3, 4, 1, 40);
  DownloadArgs args;
  EXPECT_FALSE(NeedsDownload(36, *market_, 0, index, &args, false, 1, loginBefore));
  // 1000 bytes hold three whole units of 256, numbers 0 to 2. Number 1 is therefore present, while
  // number 3 has to be fetched, starting at 3 and keeping the file.
  EXPECT_TRUE(NeedsDownload(36, *market_, 0, index, &args, false, 3, loginBefore));
  EXPECT_EQ(args.arg2, 3u);  // 1000 bytes / 256
  EXPECT_TRUE(platform::FileExists(index));
  // Number 1 is still in the file, but a login later than the write time outweighs that, and the
  // file is removed.
  EXPECT_TRUE(NeedsDownload(36, *market_, 0, index, &args, false, 1, loginAfter));
  EXPECT_FALSE(platform::FileExists(index));
}

TEST_F(FreshnessTest, TickAndTrendFilesGoStaleWithTheDay) {
  const std::string tik = Path("TICK", ".TIK"), tr3 = Path("TICK", ".tr3");
  const auto writeTicks = [&](std::int64_t written) {
    // The ticks are the same in every case, so only the write time and the clock can change the
    // outcome. Each case writes them again because a check may have deleted the file.
    fixtures::WriteTicks(Host(tik), {{Packed(2026, 3, 4, 9, 31), 500, 10}, {Packed(2026, 3, 4, 9, 32), 510, 12}});
    ASSERT_TRUE(platform::SetFileLastWriteUtcMs(tik, written));
  };
  const auto check = [&](const std::string& path) {
    // The two formats differ in layout: .TIK has no header and 20-byte records with price at 4 and
    // volume at 8, .tr3 a 16-byte header and 48-byte records with price at 0 and volume at 4.
    return path == tik ? CheckTickFile(*market_, 0, path, 0, 20, 4, 8) : CheckTickFile(*market_, 0, path, 16, 48, 0, 4);
  };

  EXPECT_EQ(check(tik).requestFrom, 0);  // no file

  writeTicks(MarketMs(2026, 3, 4, 9, 40));
  TickFileState state = check(tik);
  // requestFrom is the number of records already held, so the next request continues behind them;
  // 0 starts over.
  EXPECT_EQ(state.requestFrom, 2);  // today's file still grows
  EXPECT_EQ(state.lastPrice, 510u);
  EXPECT_EQ(state.lastVolume, 12.0f);

  writeTicks(MarketMs(2026, 3, 3, 15, 0));
  EXPECT_EQ(check(tik).requestFrom, 0);
  EXPECT_FALSE(platform::FileExists(tik));

  writeTicks(MarketMs(2026, 3, 4, 8, 30));  // the previous session's ticks
  state = check(tik);
  EXPECT_EQ(state.requestFrom, 0);
  // A negative volume marks that no last tick is known, as 0 could be a real volume.
  EXPECT_LT(state.lastVolume, 0);
  EXPECT_FALSE(platform::FileExists(tik));

  fixtures::WriteTickDetail(Host(tr3), {1, 2, 3, 4}, {{500, 10}, {505, 14}, {0, 0}});
  ASSERT_TRUE(platform::SetFileLastWriteUtcMs(tr3, MarketMs(2026, 3, 4, 9, 40)));
  state = check(tr3);
  // The last record counts and is reported although it is all zeros: three records are held and
  // the last price is 0.
  EXPECT_EQ(state.requestFrom, 3);
  EXPECT_EQ(state.lastPrice, 0u);

  // Saturday: the day's file is complete, nothing more is asked for.
  SetClock(Packed(2026, 3, 7, 2, 0));
  writeTicks(MarketMs(2026, 3, 7, 9, 40));
  state = check(tik);
  // -1 means that there is nothing to request, unlike 0; the last tick is still reported.
  EXPECT_EQ(state.requestFrom, -1);
  EXPECT_EQ(state.lastVolume, 12.0f);
}

TEST(BarFileChoice, PeriodCodesMapToTheirFiles) {
  const struct {
    int period, n, fileType, kind;
  } rows[] = {{-1, 0, 1, 6},  {0, 0, 1, 6},  {1, 0, 1, 6},  {2, 0, 1, 6},  {3, 7, 1, 6},  {3, 10, 4, 6},
              {3, 120, 7, 6}, {4, 0, 4, 6},  {5, 0, 4, 6},  {6, 0, 4, 6},  {7, 0, 7, 6},  {8, 0, 8, 7},
              {9, 0, 8, 7},   {11, 0, 8, 7}, {12, 3, 8, 7}, {13, 0, 7, 6}, {14, 0, 7, 6}, {15, 0, 4, 6}};
  // Period 3 picks its file from n: 7 gives type 1, 10 gives type 4 and 120 gives type 7. Kind has
  // to agree with the file, 7 for type 8 and 6 for the others, because NeedsDownload is told the
  // kind.
  for (const auto& r : rows) {
    const BarFileChoice c = ChooseBarFile(r.period, r.n);
    EXPECT_EQ(c.fileType, r.fileType) << r.period << "/" << r.n;
    EXPECT_EQ(c.kind, r.kind) << r.period << "/" << r.n;
  }
}

}  // namespace
