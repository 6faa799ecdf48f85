// The multi-day trend file: search, self-repair and merging downloaded days;
// bar files: windows of the newest bars and the day-bar pair.
#include <gtest/gtest.h>

#include <filesystem>

#include "MarketTestEnv.h"

using fixtures::Packed;
using fixtures::TrendDayDesc;
using fixtures::TrendRecDesc;

namespace {

constexpr std::uint32_t kN = 6;              // 5 trading minutes + 1
// A day is a 4-byte date and six 20-byte records, 4 + 120 = 124 bytes. The size checks below add 4
// more bytes that stand once at the start of the file. An index day carries one more 4-byte word
// and takes 128.
constexpr std::size_t kBlock = 4 + kN * 20;  // futures block
constexpr std::size_t kIndexBlock = 4 + 4 + kN * 20;

// The single session from 570 to 575 is what makes LongestDay() 5 and a full day kN records, so a
// change here has to be followed in kN and in the bar counts below.
fixtures::MarketDesc SmallMarket(int type, const std::string& folder) {
  fixtures::MarketDesc m;
  m.type = type;
  m.folder = folder;
  m.ext = "x";
  m.classes = {fixtures::ClassDesc{"C", false, {{570, 575}}, 540, 600}};
  return m;
}

// Prices climb by one per record, so a record's place can be told from its price: Day(d, 3000) has
// 3005 in record 5.
TrendDayDesc Day(std::uint32_t date, std::uint32_t price) {
  TrendDayDesc d{date, 0, {}};
  for (std::uint32_t i = 0; i < kN; ++i) d.records.push_back({price + i, 1.0f, 100.0f + i, 0});
  return d;
}

class TrendFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Index 0 is a stock market whose class 0 holds index instruments; index 2 trades futures.
    auto stocks = SmallMarket(1, "stk");
    // Class 1 copies the hours of class 0 but is not the index class, so X is stored without the
    // extra word that IDX has.
    stocks.classes.push_back(stocks.classes[0]);
    ASSERT_TRUE(env.Build({stocks, SmallMarket(2, "other"), SmallMarket(2, "fut")},
                          {{{0, 0, "IDX", "I"}, {0, 1, "X", "X"}}, {}, {{2, 0, "CU", "C"}}}));
  }
  std::string multi(const std::string& folder, const std::string& code) {
    return env.data(folder, "trend/" + code + ".ot3");
  }
  std::string dayFile(const std::string& folder, const std::string& code, std::uint32_t date) {
    return env.data(folder, "trend/" + code + std::to_string(date) + ".ot3");
  }
  // For tests that look only at the records; the count and the extra word are dropped. Market and
  // index are positions in the lists given to Build, and the result is 1 when the day was found,
  // else 0.
  int Read(int market, int index, std::uint32_t date, std::vector<TrendDayRecord>& out) {
    int count = -1;
    std::uint32_t extra = 0;
    return TDataIO::Market(market)->ReadTrendDay(index, date, out, &count, &extra);
  }
  MarketTestEnv env;
};

}  // namespace

// Four stored days with 7 August left out give misses before, between and after the blocks. The
// 10:30 in the second row shows that the time part of the argument does not affect the search.
TEST_F(TrendFiles, ReadFindsFirstMiddleLastAndNothingElse) {
  fixtures::WriteMultiDayTrend(multi("fut", "CU"), kN, false,
                               {Day(Packed(2013, 8, 5), 100), Day(Packed(2013, 8, 6), 200),
                                Day(Packed(2013, 8, 8), 300), Day(Packed(2013, 8, 9), 400)});
  std::vector<TrendDayRecord> out;
  struct Row {
    std::uint32_t date;
    int found;
    std::uint32_t price;
  } rows[] = {{Packed(2013, 8, 5), 1, 100}, {Packed(2013, 8, 6, 10, 30), 1, 200}, {Packed(2013, 8, 9), 1, 400},
              {Packed(2013, 8, 8), 1, 300}, {Packed(2013, 8, 7), 0, 0},           {Packed(2013, 8, 4), 0, 0},
              {Packed(2013, 8, 10), 0, 0}};
  for (const Row& r : rows) {
    ASSERT_EQ(Read(2, 0, r.date, out), r.found) << std::hex << r.date;
    if (r.found) {
      EXPECT_EQ(out[0].price, r.price);
    }
  }
}

TEST_F(TrendFiles, DamagedFilesAreCutBackToTheirLastGoodDay) {
  std::vector<TrendDayRecord> out;
  auto days = std::vector<TrendDayDesc>{Day(Packed(2013, 8, 5), 100), Day(Packed(2013, 8, 6), 200),
                                        Day(Packed(2013, 2, 30), 300), Day(Packed(2013, 8, 9), 400)};
  fixtures::WriteMultiDayTrend(multi("fut", "CU"), kN, false, days);
  // The call that meets the bad block cuts the file and returns 0, although 5 August is intact in
  // block 0; data comes only from the next read. The good day behind the bad block is lost as
  // well, which leaves 4 + 2 * 124 = 252 bytes.
  EXPECT_EQ(Read(2, 0, Packed(2013, 8, 5), out), 0);  // a 30th of February in block 2
  EXPECT_EQ(std::filesystem::file_size(multi("fut", "CU")), 4 + 2 * kBlock);
  EXPECT_EQ(Read(2, 0, Packed(2013, 8, 6), out), 1);

  auto bytes = fixtures::ReadBytes(multi("fut", "CU"));
  // 252 - 7 = 245 bytes hold only 117 of the second block's 124, so the file shrinks to the first
  // day, 128 bytes.
  bytes.resize(bytes.size() - 7);  // a block that cannot be read whole
  fixtures::WriteBytes(multi("fut", "CU"), bytes);
  EXPECT_EQ(Read(2, 0, Packed(2013, 8, 5), out), 0);
  EXPECT_EQ(std::filesystem::file_size(multi("fut", "CU")), 4 + kBlock);

  // The file is written for 7 records a day while the market expects 6, so no block can be kept
  // and the file is emptied.
  fixtures::WriteMultiDayTrend(multi("fut", "CU"), kN + 1, false, days);  // another day length
  EXPECT_EQ(Read(2, 0, Packed(2013, 8, 5), out), 0);
  EXPECT_EQ(std::filesystem::file_size(multi("fut", "CU")), 0u);
}

TEST_F(TrendFiles, FuturesMinutesBeforeTheFirstTradeTakeItsOpenInterest) {
  // For futures, amount is the open interest. The first two minutes have no volume and an amount
  // of 0, so they must read back 555 from the third; the fourth keeps its own 556.
  TrendDayDesc d{Packed(2013, 8, 5), 0, {{100, 0, 0, 0}, {100, 0, 0, 0}, {101, 2, 555, 0}, {102, 1, 556, 0}}};
  fixtures::WriteMultiDayTrend(multi("fut", "CU"), kN, false, {d});
  std::vector<TrendDayRecord> out;
  ASSERT_EQ(Read(2, 0, Packed(2013, 8, 5), out), 1);
  EXPECT_EQ(out[0].amount, 555.0f);
  EXPECT_EQ(out[1].amount, 555.0f);
  EXPECT_EQ(out[3].amount, 556.0f);
}

TEST_F(TrendFiles, MergeInsertsReplacesAndCreates) {
  std::uint32_t d5 = Packed(2013, 8, 5), d6 = Packed(2013, 8, 6), d7 = Packed(2013, 8, 7);
  fixtures::WriteDayTrend(dayFile("fut", "CU", d6), false, Day(d6, 600));
  // The merge takes its input from the day file of the given date, so that file has to be on disk
  // first.
  EXPECT_EQ(TDataIO::Market(2)->MergeTrendDay(0, d6), 1);  // no history yet
  EXPECT_EQ(std::filesystem::file_size(multi("fut", "CU")), 4 + kBlock);

  fixtures::WriteDayTrend(dayFile("fut", "CU", d5), false, Day(d5, 500));
  fixtures::WriteDayTrend(dayFile("fut", "CU", d7), false, Day(d7, 700));
  // Merging d7 before d5 covers both ends: d7 is appended behind d6, then d5 has to push both
  // stored days back. Three days make 4 + 3 * 124 = 376 bytes, and the later replacement must not
  // change that.
  EXPECT_EQ(TDataIO::Market(2)->MergeTrendDay(0, d7), 1);  // after the last
  EXPECT_EQ(TDataIO::Market(2)->MergeTrendDay(0, d5), 1);  // before the first
  EXPECT_EQ(std::filesystem::file_size(multi("fut", "CU")), 4 + 3 * kBlock);

  fixtures::WriteDayTrend(dayFile("fut", "CU", d7), false, Day(d7, 800));
  EXPECT_EQ(TDataIO::Market(2)->MergeTrendDay(0, d7), 1);  // replaces the last day in place
  EXPECT_EQ(std::filesystem::file_size(multi("fut", "CU")), 4 + 3 * kBlock);

  std::vector<TrendDayRecord> out;
  // d6 is read again because its 600 must survive both the insertion in front of it and the
  // replacement behind it.
  for (auto [date, price] : {std::pair{d5, 500u}, {d6, 600u}, {d7, 800u}}) {
    ASSERT_EQ(Read(2, 0, date, out), 1);
    EXPECT_EQ(out[0].price, price);
  }
}

TEST_F(TrendFiles, MergeFillsMissingAndEmptyMinutes) {
  std::uint32_t d = Packed(2013, 8, 5);
  struct Case {
    int market;
    const char* folder;
    const char* code;
    float fillAmount;
    int index;
  } cases[] = {{2, "fut", "CU", 70.0f, 0}, {0, "stk", "X", 0.0f, 1}};
  for (const Case& c : cases) {
    // Two minutes without trades, a trade, a gap, a trade; one record short of the day.
    TrendDayDesc day{d, 0, {{0, 0, 9, 0}, {0, 0, 9, 0}, {100, 3, 60, 7}, {0, 0, 0, 0}, {105, 1, 70, 8}}};
    fixtures::WriteDayTrend(dayFile(c.folder, c.code, d), false, day);
    ASSERT_EQ(TDataIO::Market(c.market)->MergeTrendDay(c.index, d), 1);
    std::vector<TrendDayRecord> out;
    ASSERT_EQ(Read(c.market, c.index, d, out), 1);
    // Minutes 0 and 1 take price 100 and value 7 from the first trade, minute 3 repeats minute 2,
    // and the missing sixth record repeats minute 4. Filled minutes get volume 0, so they add
    // nothing to the day's total.
    std::uint32_t prices[kN] = {100, 100, 100, 100, 105, 105};
    for (std::uint32_t i = 0; i < kN; ++i) EXPECT_EQ(out[i].price, prices[i]) << c.folder << i;
    EXPECT_EQ(out[0].value, 7);
    EXPECT_EQ(out[0].volume, 0.0f);
    EXPECT_EQ(out[3].value, 7);
    EXPECT_EQ(out[5].volume, 0.0f);
    // A futures minute without trades keeps the last open interest, 70, while a stock minute gets
    // 0.
    EXPECT_EQ(out[5].amount, c.fillAmount) << c.folder;
  }
}

TEST_F(TrendFiles, OversizedDayFilesAreCutToOneDay) {
  std::uint32_t d = Packed(2013, 8, 5);
  TrendDayDesc day = Day(d, 100);
  // These 50 records follow the six good ones; a 9999 in the result would mean that the cut was
  // made at the wrong end.
  for (int i = 0; i < 50; ++i) day.records.push_back({9999, 1, 1, 0});
  fixtures::WriteDayTrend(dayFile("fut", "CU", d), false, day);
  ASSERT_EQ(TDataIO::Market(2)->MergeTrendDay(0, d), 1);
  EXPECT_EQ(std::filesystem::file_size(multi("fut", "CU")), 4 + kBlock);
  std::vector<TrendDayRecord> out;
  ASSERT_EQ(Read(2, 0, d, out), 1);
  EXPECT_EQ(out.size(), kN);
  EXPECT_EQ(out[kN - 1].price, 100 + kN - 1);
}

TEST_F(TrendFiles, IndexInstrumentsCarryAnExtraWord) {
  std::uint32_t d = Packed(2013, 8, 5);
  TrendDayDesc day = Day(d, 3000);
  day.extra = 0xABCD;
  fixtures::WriteDayTrend(dayFile("stk", "IDX", d), true, day);
  // The flag given to WriteDayTrend puts the extra word in the day file; the merge must carry it
  // into the history, where the block then takes 128 bytes instead of 124.
  ASSERT_EQ(TDataIO::Market(0)->MergeTrendDay(0, d), 1);
  EXPECT_EQ(std::filesystem::file_size(multi("stk", "IDX")), 4 + kIndexBlock);
  std::vector<TrendDayRecord> out;
  int count = 0;
  std::uint32_t extra = 0;
  ASSERT_EQ(TDataIO::Market(0)->ReadTrendDay(0, d, out, &count, &extra), 1);
  EXPECT_EQ(extra, 0xABCDu);
  EXPECT_EQ(count, static_cast<int>(kN));
  EXPECT_EQ(out[5].price, 3005u);
}

TEST_F(TrendFiles, TooShortDayFilesChangeNothingOrClearTheHistory) {
  std::uint32_t d = Packed(2013, 8, 5);
  fixtures::WriteMultiDayTrend(multi("fut", "CU"), kN, false, {Day(Packed(2013, 8, 2), 1)});
  // 19 bytes are one short of a single record, so there is nothing to merge and the stored day
  // stays.
  fixtures::WriteBytes(dayFile("fut", "CU", d), std::vector<std::uint8_t>(19, 1));
  EXPECT_EQ(TDataIO::Market(2)->MergeTrendDay(0, d), 0);
  EXPECT_EQ(std::filesystem::file_size(multi("fut", "CU")), 4 + kBlock);
  // An index day of 20 bytes holds only 16 bytes of records after its extra word.
  fixtures::WriteMultiDayTrend(multi("stk", "IDX"), kN, true, {Day(Packed(2013, 8, 2), 1)});
  fixtures::WriteBytes(dayFile("stk", "IDX", d), std::vector<std::uint8_t>(20, 1));
  EXPECT_EQ(TDataIO::Market(0)->MergeTrendDay(0, d), 0);
  EXPECT_EQ(std::filesystem::file_size(multi("stk", "IDX")), 0u);
}

TEST_F(TrendFiles, LoadBarsWindowsOfTheNewestBars) {
  std::vector<fixtures::BarDesc> bars;
  // Adding i steps the minute field of the packed time, giving 40 rising times; close equals the
  // bar's position, so it tells which bars were loaded.
  for (std::uint32_t i = 0; i < 40; ++i) bars.push_back({Packed(2013, 1, 1) + i, i});
  fixtures::WriteBars(env.data("fut", "day/CU.da1"), bars);
  TMarketData* m = TDataIO::Market(2);
  const int L = m->LongestDay();
  ASSERT_EQ(L, 5);
  struct Row {
    int wanted, count;
    std::uint32_t firstClose;
  } rows[] = {{0, 40, 0}, {L + 16, 0, 0}, {L + 16 + 3, 3, 37}, {L + 16 + 100, 40, 0}, {L + 15, 0, 0}};
  // A wanted size includes L + 16 = 21 spare slots behind the bars, so 24 loads the newest 3,
  // closes 37 to 39, and 121 is limited to the 40 stored. At 21 or below no bar is loaded, except
  // that 0 asks for the whole file.
  for (const Row& r : rows) {
    std::vector<KLineBar> buffer;
    int count = -1;
    ASSERT_EQ(m->LoadBars(buffer, "CU", &count, 8, r.wanted), 1);
    EXPECT_EQ(count, r.count) << r.wanted;
    EXPECT_GE(buffer.size(), static_cast<std::size_t>(count + L + 16));
    if (count > 0) {
      EXPECT_EQ(buffer[0].close, r.firstClose);
    }
  }
  // A buffer that already has a size sets the limit: four slots get the newest four bars, closes
  // 36 to 39, with no spare slots added.
  std::vector<KLineBar> small(4);  // a given buffer is never overrun
  int count = -1;
  ASSERT_EQ(m->LoadBars(small, "CU", &count, 8, 0), 1);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(small[3].close, 39u);
  EXPECT_EQ(m->LoadBars(small, "CU", &count, 2, 0), 0);  // not a stored cycle
  std::vector<KLineBar> none;
  // A missing file still counts as success, so callers have to look at count and not just at the
  // result.
  ASSERT_EQ(m->LoadBars(none, "ZZ", &count, 1, 0), 1);  // no file: an empty, sized buffer
  EXPECT_EQ(count, 0);
  EXPECT_EQ(none.size(), static_cast<std::size_t>(L + 16));
}

TEST_F(TrendFiles, DayBarPair) {
  fixtures::WriteBars(env.data("fut", "day/CU.DA1"), {{Packed(2013, 8, 5), 10, 9, 11, 8, 1, 1, 10},
                                                      {Packed(2013, 8, 6), 12, 10, 13, 9, 1, 1, 12},
                                                      {Packed(2013, 8, 8), 14, 12, 15, 11, 1, 1, 14}});
  KLineBar pair[2];
  // pair[1] is the bar of the asked date and pair[0] the bar stored before it, here 6 August,
  // since 7 August has none.
  ASSERT_EQ(TDataIO::ReadDayBarPairOf(2, "CU", Packed(2013, 8, 8), pair), 1);
  EXPECT_EQ(pair[0].close, 12u);
  EXPECT_EQ(pair[1].close, 14u);
  ASSERT_EQ(TDataIO::ReadDayBarPairOf(2, "CU", Packed(2013, 8, 5), pair), 1);
  EXPECT_EQ(pair[0].close, 9u);  // the first bar's open stands in for the day before
  EXPECT_EQ(pair[0].settle, 9u);
  // A date between two bars is not rounded to a neighbour; an empty code and a market number that
  // was not set up fail the same way.
  EXPECT_EQ(TDataIO::ReadDayBarPairOf(2, "CU", Packed(2013, 8, 7), pair), 0);
  EXPECT_EQ(TDataIO::ReadDayBarPairOf(2, "", Packed(2013, 8, 8), pair), 0);
  EXPECT_EQ(TDataIO::ReadDayBarPairOf(7, "CU", Packed(2013, 8, 8), pair), 0);
}
