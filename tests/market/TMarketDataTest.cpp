// The market tables: clock, sessions, trading dates and the cache file reads.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "MarketTestEnv.h"
#include "core/PackedTime.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"

using fixtures::Packed;

namespace {

std::int64_t UtcMs(int y, int mo, int d, int h, int mi) {
  // SYSTEMTIME keeps the day of the week between month and day, so the literal zero there is that
  // field; the two zeros at the end are seconds and milliseconds.
  SYSTEMTIME st{static_cast<WORD>(y), static_cast<WORD>(mo), 0, static_cast<WORD>(d),
                static_cast<WORD>(h), static_cast<WORD>(mi), 0, 0};
  return platform::UtcMsFromSystemTime(st, 0);
}

// Tests start from this record and change only what they are about. The class list stays at the
// fixture's default, which the clock tests below show as sessions 570 to 690 and 780 to 900.
fixtures::MarketDesc Futures(int number = 2) {
  fixtures::MarketDesc m;
  m.number = number;
  m.type = 2;
  m.folder = "fut";
  m.ext = "ft";
  m.capacity = 10;
  return m;
}

// Goes through the encoded bytes rather than setting MKINFO members, so the market is built from
// the same byte layout a stored record has. The encoder must yield at least sizeof(MKINFO) bytes.
MKINFO Record(const fixtures::MarketDesc& d) {
  MKINFO r;
  auto bytes = fixtures::EncodeMarket(d);
  std::memcpy(&r, bytes.data(), sizeof r);
  return r;
}

}  // namespace

TEST(MarketClock, MinuteIndexOverDaySessions) {
  MarketTestEnv env;
  TMarketData m(0, Record(Futures()));
  EXPECT_EQ(m.TotalSessionMinutes(0), 240);
  // Minutes outside the sessions are pulled to a neighbouring index. The midday break from 690 to
  // 780 is split at its middle, 735: 734 still gives 119, the last morning minute, while 735 gives
  // 120, the first of the afternoon. Before the open the result is 0, after the close 239.
  struct Row {
    int minute, index;
  } rows[] = {{500, 0}, {570, 0}, {689, 119}, {700, 119}, {734, 119}, {735, 120}, {780, 120}, {899, 239}, {1000, 239}};
  for (const Row& r : rows) EXPECT_EQ(m.MinutesSinceOpen(r.minute, 0), r.index) << r.minute;
  // The inverse skips the break: 119 is 570 + 119 = 689, and 120 jumps to 780. An index past the
  // end, such as 500, gives the last minute, 899.
  struct Back {
    int n, minute;
  } backs[] = {{0, 570}, {119, 689}, {120, 780}, {239, 899}, {500, 899}};
  for (const Back& b : backs) EXPECT_EQ(m.MinuteOfSessionIndex(b.n, 0), b.minute) << b.n;
}

TEST(MarketClock, MinuteIndexOverANightSessionPastMidnight) {
  MarketTestEnv env;
  auto d = Futures();
  // Class N splits the night at midnight into two sessions, class W writes it as one whose end is
  // smaller than its start. N has 180 + 150 + 150 + 120 = 600 minutes; W has 1440 - 1260 + 150 =
  // 330.
  d.classes = {fixtures::ClassDesc{"N", false, {{1260, 1440}, {0, 150}, {540, 690}, {780, 900}}, 1200, 915},
               fixtures::ClassDesc{"W", false, {{1260, 150}}, 1200, 160}};
  TMarketData m(0, Record(d));
  EXPECT_EQ(m.TotalSessionMinutes(0), 600);
  EXPECT_EQ(m.TotalSessionMinutes(1), 330);
  // Indices follow session order, not clock order, so minute 0 comes after 1439. In class W,
  // minute 30 is 180 + 30 = 210. For class N, 1200 stays at the last index, 599, although the next
  // open at 1260 is near: the gap after the final close is not split like the breaks.
  struct Row {
    int cls, minute, index;
  } rows[] = {
      {0, 1260, 0},
      {0, 1439, 179},
      {0, 0, 180},
      {0, 60, 240},
      {0, 149, 329},
      {0, 200, 329},  // first half of the
                      // night break
      {0, 500, 330},
      {0, 540, 330},
      {0, 899, 599},
      {0, 1000, 599},
      {0, 1200, 599},
      {1, 1300, 40},
      {1, 30, 210},
      {1, 200, 329},
  };
  for (const Row& r : rows) EXPECT_EQ(m.MinutesSinceOpen(r.minute, r.cls), r.index) << r.cls << "/" << r.minute;
  // For class W, index 200 is 1260 + 200 = 1460, which must wrap by 1440 to minute 20.
  struct Back {
    int cls, n, minute;
  } backs[] = {{0, 0, 1260}, {0, 179, 1439}, {0, 180, 0}, {0, 330, 540}, {0, 599, 899}, {1, 200, 20}};
  for (const Back& b : backs) EXPECT_EQ(m.MinuteOfSessionIndex(b.n, b.cls), b.minute) << b.cls << "/" << b.n;
}

TEST(MarketClock, MarketTimeFromUtcWithNegativeAndPositiveOffsets) {
  MarketTestEnv env;
  // Both directions cross a year boundary, so day, month and year must carry along with the hour:
  // 03:00 - 5 falls on the evening of 31 December, 20:15 + 8 on the morning of 1 January.
  struct Row {
    int offset;
    std::uint32_t utc, market;
  } rows[] = {
      {-5, Packed(2013, 1, 1, 3, 0), Packed(2012, 12, 31, 22, 0)},
      {8, Packed(2013, 12, 31, 20, 15), Packed(2014, 1, 1, 4, 15)},
      {8, Packed(2013, 2, 28, 1, 0), Packed(2013, 2, 28, 9, 0)},
  };
  for (const Row& r : rows) {
    // The UTC time is in the shared settings before the market is built; keep this order in tests
    // that rely on the market's own clock.
    Settings().currentTime = r.utc;
    auto d = Futures();
    d.hourOffset = r.offset;
    TMarketData m(0, Record(d));
    EXPECT_EQ(m.MarketTime(), r.market);
    EXPECT_EQ(m.MinuteOfDay(), static_cast<int>(PackedHour(r.market) * 60 + PackedMinute(r.market)));
  }
}

TEST(MarketClock, TradingDateAroundTheDayStart) {
  MarketTestEnv env;
  auto d = Futures();
  // With the day start at 1260, the date changes at 1262, two minutes later. Before that the
  // result is the previous trading day, which for a Monday means Friday.
  d.classes[0].dayStart = 1260;
  struct Row {
    std::uint32_t utc, tradingDate;
  } rows[] = {
      {Packed(2013, 8, 9, 13, 1), Packed(2013, 8, 8)},   // Friday 21:01: still Thursday's day
      {Packed(2013, 8, 9, 13, 2), Packed(2013, 8, 9)},   // 21:02: Friday's
      {Packed(2013, 8, 12, 13, 1), Packed(2013, 8, 9)},  // Monday 21:01: back over the weekend
      {Packed(2013, 8, 12, 13, 2), Packed(2013, 8, 12)},
  };
  for (const Row& r : rows) {
    Settings().currentTime = r.utc;
    TMarketData m(0, Record(d));
    EXPECT_EQ(m.TradingDate(0), r.tradingDate) << std::hex << r.utc;
  }
}

TEST(MarketClock, SessionAndTickWindowTests) {
  MarketTestEnv env;
  Settings().currentTime = Packed(2013, 8, 9, 2, 0);  // Friday 10:00
  TMarketData m(0, Record(Futures()));
  // The four tests look at different things. IsInSession goes by the clock alone, so Saturday
  // 10:00 counts, while IsTradingNow and IsInTickWindow also reject the weekend. The tick window
  // stays open over the midday break, is already open at 09:01 when the day has not begun, and
  // excludes the day end itself.
  struct Row {
    std::uint32_t marketTime;
    bool begun, inSession, trading, tickWindow;
  } rows[] = {
      {Packed(2013, 8, 9, 10, 0), true, true, true, true},
      {Packed(2013, 8, 9, 12, 0), true, false, false, true},    // midday break
      {Packed(2013, 8, 9, 9, 1), false, false, false, true},    // before day start + 2
      {Packed(2013, 8, 9, 15, 15), true, false, false, false},  // day end
      {Packed(2013, 8, 10, 10, 0), true, true, false, false},   // Saturday
  };
  for (const Row& r : rows) {
    // Setting the time directly replaces the one derived from the settings, so one market serves
    // all rows.
    m.SetMarketTime(r.marketTime);
    EXPECT_EQ(m.HasTradingDayBegun(0), r.begun) << std::hex << r.marketTime;
    EXPECT_EQ(m.IsInSession(0), r.inSession) << std::hex << r.marketTime;
    EXPECT_EQ(m.IsTradingNow(), r.trading) << std::hex << r.marketTime;
    EXPECT_EQ(m.IsInTickWindow(0), r.tickWindow) << std::hex << r.marketTime;
  }
  // A class whose day begins at 20:00 the evening before: the window wraps midnight.
  auto night = Futures();
  night.classes[0].dayStart = 1200;
  night.classes[0].dayEnd = 910;
  TMarketData n(0, Record(night));
  // With start 1200 and end 910, a minute is inside when it is at or after the start or before the
  // end: 1260, 60 and 600 pass, and 960 lies in the gap between them.
  const std::pair<std::uint32_t, bool> windows[] = {{Packed(2013, 8, 9, 10, 0), true},
                                                    {Packed(2013, 8, 8, 21, 0), true},
                                                    {Packed(2013, 8, 9, 1, 0), true},
                                                    {Packed(2013, 8, 9, 16, 0), false}};
  for (const auto& [time, inWindow] : windows) {
    n.SetMarketTime(time);
    EXPECT_EQ(n.IsInTickWindow(0), inWindow) << std::hex << time;
  }
}

// The market number (byte 0 of the record) decides the holidays, not the
// market's position in the table: a market at index 2 numbered 1 keeps them.
TEST(MarketClock, HolidayTestUsesTheMarketNumber) {
  MarketTestEnv env;
  fixtures::WriteHolidays(env.cfg("hldy.ini"), {20130808});
  // The holidays are loaded only after the file exists and before the market is asked for a date.
  LoadHolidays();
  Settings().currentTime = Packed(2013, 8, 9, 2, 0);  // Friday 10:00, before a 21:00 day start
  auto d = Futures(1);
  d.classes[0].dayStart = 1260;
  TMarketData m(2, Record(d));
  // Two steps back: 10:00 is before the day start, so Friday the 9th becomes Thursday the 8th, and
  // as that is a holiday the date moves on to Wednesday the 7th.
  EXPECT_EQ(m.TradingDate(0), Packed(2013, 8, 7));
}

TEST(MarketTables, NameTableCutToCapacityAndTrimmed) {
  MarketTestEnv env;
  auto d = Futures();
  d.capacity = 3;
  // Four names for a capacity of three: the fourth is dropped, so looking up XX must give -1. The
  // trailing blanks of the first record must not survive loading.
  std::vector<fixtures::NameDesc> names = {{0, 0, "IF1309  ", "HS  ", 10, 300, 1, 7},
                                           {0, 1, "IF1312", "B", 10, 300, 1, 9},
                                           {0, 2, "SR1309", "C", 1, 10, 0, 0},
                                           {0, 0, "XX", "D", 1, 1, 0, 0}};
  ASSERT_TRUE(env.Build({d}, {names}));
  TMarketData* m = TDataIO::Market(0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Count(), 3);
  EXPECT_STREQ(m->Names()[0].code, "IF1309");
  EXPECT_STREQ(m->Names()[0].name, "HS");
  EXPECT_EQ(m->Names()[1].codeIndex, 1);
  // The lookup ignores case and returns the position in the table.
  EXPECT_EQ(m->FindCodeIndex("sr1309"), 2);
  EXPECT_EQ(m->FindCodeIndex("XX"), -1);
}

TEST(MarketTables, OfflineQuotesOnlyFromAWholeFile) {
  MarketTestEnv env;
  auto d = Futures();
  std::vector<fixtures::NameDesc> names = {{0, 0, "A", "A"}, {0, 0, "B", "B"}};
  fixtures::QuoteDesc quote{1000, 1001, 1002, 999, 1000, 5, 6};
  // The quote file has to exist before Build, which loads it along with the market.
  fixtures::WriteQuotes(env.data("fut", "real.ft"), {quote, quote});
  ASSERT_TRUE(env.Build({d}, {names}));
  EXPECT_EQ(TDataIO::Market(0)->Quotes()[1].high, 1002u);

  TDataIO::DeleteMarkets();  // saves its quotes at exit
  auto two = fixtures::ReadBytes(env.data("fut", "real.ft"));
  // One extra byte means the size no longer fits whole records. The file is then ignored
  // altogether, so even the intact second quote reads as zero. Deleting the markets first matters,
  // because their save would otherwise replace the damaged file.
  two.push_back(0);
  fixtures::WriteBytes(env.data("fut", "real.ft"), two);
  ASSERT_TRUE(env.Build({d}, {names}));
  EXPECT_EQ(TDataIO::Market(0)->Quotes()[1].high, 0u);
}

// A reconnection clears the whole market: every class, also a record naming a
// class the market record lacks, and the quote file holds what memory holds.
TEST(MarketTables, ClearingAllQuotesClearsEveryClassAndItsFile) {
  MarketTestEnv env;
  auto d = Futures();
  // The third name has class 7, which the market record does not define; clearing by walking the
  // defined classes would miss it.
  std::vector<fixtures::NameDesc> names = {{0, 0, "A", "A"}, {0, 1, "B", "B"}, {0, 7, "C", "C"}};
  fixtures::QuoteDesc quote{1000, 1001, 1002, 999, 1000, 5, 6};
  fixtures::WriteQuotes(env.data("fut", "real.ft"), {quote, quote, quote});
  ASSERT_TRUE(env.Build({d}, {names}));
  TMarketData* m = TDataIO::Market(0);
  const float interest = m->Quotes()[2].amount;
  // A zero here would let the later comparison pass even if the clearing had wiped the amount.
  ASSERT_NE(interest, 0.0f);
  m->ClearAllQuotes();
  for (int i = 0; i < 3; ++i) {
    // The unary plus hands EXPECT_EQ a copy of the value instead of a reference to the field
    // inside the record.
    EXPECT_EQ(+m->Quotes()[i].high, 0u) << i;
    EXPECT_EQ(+m->Quotes()[i].amount, interest) << "a futures market keeps its open interest";
  }
  const auto bytes = fixtures::ReadBytes(env.data("fut", "real.ft"));
  // The file may be longer than the three named records, so only their bytes are compared with
  // memory.
  ASSERT_GE(bytes.size(), 3 * sizeof(STKREAL));
  EXPECT_EQ(std::memcmp(bytes.data(), m->Quotes(), 3 * sizeof(STKREAL)), 0);
}

TEST(MarketTables, StaleTickFilesAreDeleted) {
  MarketTestEnv env;
  Settings().currentTime = Packed(2013, 8, 9, 2, 0);  // Friday 10:00 market time
  ASSERT_TRUE(env.Build({Futures()}, {{{0, 0, "A", "A"}}}));
  TMarketData* m = TDataIO::Market(0);
  std::string tik = env.data("fut", "tick/A.tik");
  fixtures::WriteTicks(tik, {{}, {}, {}});
  // Market time is UTC + 8, so 01:30 UTC is 09:30. The limit is today's day start, not midnight: a
  // file from 08:30 the same day is already stale.
  struct Row {
    std::int64_t written;
    int count;
  } rows[] = {
      {UtcMs(2013, 8, 9, 1, 30), 3},  // today 09:30, after the 09:00 day start
      {UtcMs(2013, 8, 8, 2, 0), 0},   // yesterday
      {UtcMs(2013, 8, 9, 0, 30), 0},  // today 08:30, before the day start
  };
  for (const Row& r : rows) {
    // Counting deletes a stale file, so each row writes it again. The write time is set
    // afterwards, since writing would reset it to the present.
    fixtures::WriteTicks(tik, {{}, {}, {}});
    ASSERT_TRUE(platform::SetFileLastWriteUtcMs(tik, r.written));
    EXPECT_EQ(m->CountTicks(0), r.count);
    EXPECT_EQ(std::filesystem::exists(tik), r.count > 0);
  }
}

TEST(MarketTables, TickDetailReadsHeaderAndAtMostTheRecordsThere) {
  MarketTestEnv env;
  Settings().currentTime = Packed(2013, 8, 9, 2, 0);
  ASSERT_TRUE(env.Build({Futures()}, {{{0, 0, "A", "A"}}}));
  TMarketData* m = TDataIO::Market(0);
  std::string tr3 = env.data("fut", "tick/A.tr3");
  fixtures::WriteTickDetail(tr3, {1, 2, 3, 4}, {{100}, {101}});
  platform::SetFileLastWriteUtcMs(tr3, UtcMs(2013, 8, 9, 1, 30));
  EXPECT_EQ(m->CountTickDetail(0), 2);
  std::vector<TrendMinuteRecord> buffer;
  std::uint32_t header[4];
  // The count goes in as the number wanted and comes back as the number read: 1000 is asked for,
  // two records exist, so 2 returns. The four header values are not counted as records.
  int count = 1000;
  EXPECT_EQ(m->ReadTickDetail(buffer, 0, &count, header), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(header[3], 4u);
  EXPECT_EQ(buffer[1].price, 101u);
}

// A 7-character code fills its field with no NUL after it; the code is its 7
// bytes, never the name behind it, also for the last record of a full table.
TEST(MarketTables, SevenCharacterCodesEndAtTheirField) {
  MarketTestEnv env;
  Settings().currentTime = Packed(2013, 8, 9, 2, 0);
  auto d = Futures();
  d.capacity = 2;
  fixtures::NameDesc first{0, 0, "IF13091", "ABCDEFGHI"};
  // The fields after the name have all their bits set, so a reader that runs past the code finds
  // no zero byte there to stop at.
  fixtures::NameDesc last{0, 0, "TF13122", "JKLMNOPQR", 0xFFFFFFFF, 0xFFFFFFFF, 255, 0xFFFF};
  ASSERT_TRUE(env.Build({d}, {{first, last}}));
  TMarketData* m = TDataIO::Market(0);
  ASSERT_EQ(m->Count(), 2);
  fixtures::WriteTicks(env.data("fut", "tick/IF13091.tik"), {{}, {}});
  fixtures::WriteTicks(env.data("fut", "tick/TF13122.tik"), {{}, {}, {}});
  for (const char* name : {"tick/IF13091.tik", "tick/TF13122.tik"}) {
    ASSERT_TRUE(platform::SetFileLastWriteUtcMs(env.data("fut", name), UtcMs(2013, 8, 9, 1, 30)));  // today
  }
  EXPECT_EQ(m->CountTicks(0), 2);
  EXPECT_EQ(m->CountTicks(1), 3);
  EXPECT_TRUE(m->CachePath("tick", CodeOf(m->Names()[1]), ".tik").ends_with("TF13122.tik"));
  EXPECT_EQ(m->FindCodeIndex("TF13122"), 1);
  // The search returns a pointer into the market's own name table, not a copy, and ignores case
  // here too.
  EXPECT_EQ(TDataIO::FindSecurityInMarket("if13091", 0), &m->Names()[0]);
}

TEST(MarketTables, CodesThatLeaveTheFolderAreRefused) {
  MarketTestEnv env;
  Settings().currentTime = Packed(2013, 8, 9, 2, 0);
  ASSERT_TRUE(env.Build({Futures()}, {{{0, 0, "..\\x", "A"}, {0, 0, "../x", "B"}, {0, 0, "a\\b", "C"}}}));
  TMarketData* m = TDataIO::Market(0);
  // Where a code with ".." would lead: data/fut/x.tik and data/fut/x.m11.
  fixtures::WriteTicks(env.data("fut", "x.tik"), {{}, {}});
  fixtures::WriteBars(env.data("fut", "x.m11"), {{}, {}});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m->CountTicks(i), 0);
    EXPECT_TRUE(m->CachePath("tick", m->Names()[i].code, ".tik").empty());
  }
  std::vector<KLineBar> bars;
  // Starting at -1 shows that a refused load still writes 0 to the count instead of leaving it
  // untouched.
  int count = -1;
  EXPECT_EQ(m->LoadBars(bars, "..\\x", &count, 1, 0), 0);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(IsSafeCode("IF1309"));
  EXPECT_FALSE(IsSafeCode(""));
}

// The market table is downloaded: its folder and extension names must not
// lead cache files out of the data folder either.
TEST(MarketTables, MarketFoldersThatLeaveTheDataFolderAreRefused) {
  MarketTestEnv env;
  // An empty extension is allowed but an empty folder is not. Either name is refused when it holds
  // a separator, and a bad extension blocks CachePath as well, although the suffix there is passed
  // in separately.
  struct Row {
    const char* folder;
    const char* ext;
    bool usable;
  } rows[] = {{"fut", "ft", true},  {"fut", "", true}, {"..", "ft", false},     {"..\\up", "ft", false},
              {"a/b", "ft", false}, {"", "ft", false}, {"fut", "..\\x", false}, {"fut", "x/y", false}};
  for (const Row& r : rows) {
    auto d = Futures();
    d.folder = r.folder;
    d.ext = r.ext;
    TMarketData m(0, Record(d));
    EXPECT_EQ(!m.MarketFile("real").empty(), r.usable) << r.folder << " " << r.ext;
    EXPECT_EQ(!m.CachePath("tick", "IF1309", ".tik").empty(), r.usable) << r.folder << " " << r.ext;
  }
}
