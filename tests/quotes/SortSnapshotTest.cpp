// Ranking answers of every record size, the values they give, hostile
// answers, hidden codes, the row sorts and the change highlight's age.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "QuoteTestEnv.h"
#include "quotes/RowSorts.h"
#include "quotes/SortSnapshot.h"
#include "quotes/TReport.h"

namespace {

using quotestest::kFutures;
using quotestest::kStocks;

// One answer record: market, code index, then the floats.
void Put(std::vector<std::uint8_t>& out, int market, int index, std::initializer_list<float> values, int size) {
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(size));
  out[at] = static_cast<std::uint8_t>(market);
  const std::uint16_t i = static_cast<std::uint16_t>(index);
  std::memcpy(&out[at + 1], &i, 2);
  std::size_t p = at + 3;
  for (float v : values) {
    if (p + 4 > out.size()) break;
    std::memcpy(&out[p], &v, 4);
    p += 4;
  }
}

class SortSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(e.ok);
    for (int i = 0; i < 6; ++i) rows[i] = ReportRow{kFutures, 0, static_cast<std::uint16_t>(i), 0, 0, 0};
  }
  quotestest::QuoteEnv e;
  ReportRow rows[6];
  double values[6] = {};
};

TEST_F(SortSnapshotTest, RecordSizesAndServerIds) {
  struct Case {
    int column, size, serverId;
  };
  const Case cases[] = {{12, 15, 12}, {10, 11, 10}, {11, 11, 11}, {21, 11, 21}, {23, 11, 10}, {58, 11, 10},
                        {22, 8, 7},   {6, 8, 6},    {7, 8, 7},    {0, 0, 0},    {9, 0, 9},    {31, 0, 31}};
  for (const Case& c : cases) {
    EXPECT_EQ(SnapshotRecordSize(c.column), c.size) << c.column;
    EXPECT_EQ(ServerSortId(c.column), c.serverId) << c.column;
  }
  EXPECT_TRUE(IsLocalSortColumn(57));
  EXPECT_FALSE(IsLocalSortColumn(58));
}

TEST_F(SortSnapshotTest, ValuesOfEachRecordSize) {
  std::vector<std::uint8_t> b;
  Put(b, kFutures, 0, {110, 100, 50}, 15);
  Put(b, kFutures, 1, {90, 100, 0}, 15);  // C 0: no value, the default
  ASSERT_TRUE(SnapshotValues(b.data(), b.size(), 12, 1, rows, 2, values));
  EXPECT_DOUBLE_EQ(values[0], 20.0);
  EXPECT_DOUBLE_EQ(values[1], 0.0);

  b.clear();
  Put(b, kFutures, 0, {105, 100}, 11);
  Put(b, kFutures, 1, {99, 100}, 11);
  Put(b, kFutures, 2, {5, 0.5f}, 11);  // B's integer part is 0: default
  ASSERT_TRUE(SnapshotValues(b.data(), b.size(), 11, 0, rows, 4, values));
  EXPECT_DOUBLE_EQ(values[0], 5.0);
  EXPECT_DOUBLE_EQ(values[1], -1.0);
  EXPECT_DOUBLE_EQ(values[2], 1e15);  // direction 0 default
  EXPECT_DOUBLE_EQ(values[3], 1e15);  // short answer: default

  b.clear();
  Put(b, kFutures, 0, {50000}, 8);  // one extra byte, not read
  ASSERT_TRUE(SnapshotValues(b.data(), b.size(), 6, 1, rows, 2, values));
  EXPECT_DOUBLE_EQ(values[0], 50000.0);  // divisor 1
  EXPECT_DOUBLE_EQ(values[1], 0.0);

  EXPECT_FALSE(SnapshotValues(b.data(), b.size(), 1, 1, rows, 2, values));
}

TEST_F(SortSnapshotTest, QuickChangeAnswerWritesTheNamedQuote) {
  std::vector<std::uint8_t> b;
  Put(b, kFutures, 3, {102, 100}, 11);
  ASSERT_TRUE(SnapshotValues(b.data(), b.size(), 21, 1, rows, 4, values));
  EXPECT_DOUBLE_EQ(values[3], 2.0) << "the row the record names";
  EXPECT_DOUBLE_EQ(values[0], 0.0);
  EXPECT_FLOAT_EQ(e.Quote(kFutures, 3).quickChange, 2.0f);
}

TEST_F(SortSnapshotTest, StrengthAnswerSkipsItsSecondRecord) {
  e.Quote(kFutures, 0).prevClose = 100;
  e.Quote(kFutures, 0).last = 101;  // the market's first instrument: +1%
  std::vector<std::uint8_t> b;
  Put(b, kFutures, 0, {110, 100}, 11);
  Put(b, kFutures, 9, {999, 1}, 11);  // the extra record
  Put(b, kFutures, 1, {120, 100}, 11);
  ASSERT_TRUE(SnapshotValues(b.data(), b.size(), 14, 1, rows, 2, values));
  EXPECT_NEAR(values[0], 9.0, 1e-9);
  EXPECT_NEAR(values[1], 19.0, 1e-9);
}

TEST_F(SortSnapshotTest, HostileKeysNeverReachTheTables) {
  // Market 40 and code index 60000 name nothing: no quick change written, no
  // finance looked up, and no row ranked by them.
  std::vector<std::uint8_t> b;
  Put(b, 40, 0, {102, 100}, 11);
  Put(b, kFutures, 60000, {102, 100}, 11);
  ASSERT_TRUE(SnapshotValues(b.data(), b.size(), 21, 1, rows, 2, values));
  EXPECT_DOUBLE_EQ(values[0], 0.0);
  EXPECT_DOUBLE_EQ(values[1], 0.0);
  b.clear();
  Put(b, kStocks, 60000, {10, 9}, 11);  // finance columns look the key up
  ReportRow stock{kStocks, 0, 1, 0, 0, 0};
  ASSERT_TRUE(SnapshotValues(b.data(), b.size(), 55, 1, &stock, 1, values));
  EXPECT_DOUBLE_EQ(values[0], 0.0);
  // A NaN sorts nowhere but breaks nothing.
  b.clear();
  Put(b, kFutures, 0, {std::numeric_limits<float>::quiet_NaN()}, 8);
  ASSERT_TRUE(SnapshotValues(b.data(), b.size(), 6, 1, rows, 3, values));
  SortRowsByValue(rows, values, 3, 1);
}

TEST_F(SortSnapshotTest, NonFiniteAndHugeFloatsGiveNoValue) {
  // Each row's answer is one hostile record; the row keeps the default and no
  // float reaches an integer conversion it does not fit.
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    int column;
    std::initializer_list<float> floats;
  };
  const Case cases[] = {
      {11, {105, 1e19f}},     // B's integer part beyond 64 bits
      {11, {105, -kInf}},     //
      {11, {105, kNaN}},      //
      {11, {kNaN, 100}},      // the value itself NaN
      {12, {1, 2, 9.3e18f}},  // C's integer part beyond 64 bits
      {58, {kInf, 100}},      //
      {6, {3e38f}},           // finite but past the defaults' 1e15
      {20, {kInf, 1}},        //
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> b;
    Put(b, kFutures, 0, c.floats, SnapshotRecordSize(c.column));
    for (int direction : {0, 1}) {
      ASSERT_TRUE(SnapshotValues(b.data(), b.size(), c.column, direction, rows, 1, values)) << c.column;
      EXPECT_EQ(values[0], SnapshotDefault(c.column, direction)) << "column " << c.column << " direction " << direction;
    }
  }
  // A NaN quick change is not written into the quote record either.
  e.Quote(kFutures, 0).quickChange = 1.5f;
  std::vector<std::uint8_t> b;
  Put(b, kFutures, 0, {kNaN, 100}, 11);
  ASSERT_TRUE(SnapshotValues(b.data(), b.size(), 21, 1, rows, 1, values));
  const float kept = e.Quote(kFutures, 0).quickChange;
  EXPECT_EQ(kept, 1.5f);
}

TEST_F(SortSnapshotTest, OneNaNRecordKeepsTheOthersInOrder) {
  std::vector<std::uint8_t> b;
  const float answer[] = {300, std::numeric_limits<float>::quiet_NaN(), 500, 100, 400, 200};
  for (int i = 0; i < 6; ++i) Put(b, kFutures, i, {answer[i]}, 8);
  ASSERT_TRUE(SnapshotValues(b.data(), b.size(), 6, 1, rows, 6, values));
  SortRowsByValue(rows, values, 6, 1);
  const int order[] = {2, 4, 0, 5, 3, 1};  // largest first, the row without a value last
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rows[i].index, order[i]) << "place " << i;
}

TEST(HiddenCodeTest, WholeItemsOnly) {
  EXPECT_TRUE(IsHiddenCode("IF1301,F1301", "F1301"));
  EXPECT_FALSE(IsHiddenCode("IF1301", "F1301"));
  EXPECT_FALSE(IsHiddenCode("IF1301,XF1301", "F1301"));
  EXPECT_TRUE(IsHiddenCode("F1301", "F1301"));
  EXPECT_FALSE(IsHiddenCode("", "F1301"));
  EXPECT_FALSE(IsHiddenCode("a,,b", ""));
}

TEST(FlashAgeTest, AgeAcrossTheWrapAt65000) {
  EXPECT_EQ(FlashAge(10, 5), 5);
  EXPECT_EQ(FlashAge(3, 64995), 8);  // stamped 8 ticks before the counter wrapped
  EXPECT_EQ(FlashAge(10, 64995), 15);
  EXPECT_EQ(FlashAge(11, 64995), 16);  // the 17th tick: the highlight is over
  EXPECT_EQ(FlashAge(0, 64999), 1);
}

class RowSortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(e.ok); }
  quotestest::QuoteEnv e;
};

TEST_F(RowSortTest, OrdinalCodeAndFinanceDirections) {
  ReportRow rows[4];
  for (int i = 0; i < 4; ++i)
    rows[i] = ReportRow{kFutures, 0, static_cast<std::uint16_t>(3 - i), static_cast<std::uint16_t>(i), 0, 0};
  SortRowsByOrdinal(rows, 4, 0);
  EXPECT_EQ(rows[0].position, 3);
  SortRowsByOrdinal(rows, 4, 1);
  EXPECT_EQ(rows[0].position, 0);
  // By code, byte-wise: al1301 before cu1301, cu1302, cu1303.
  SortRowsByCode(rows, 4, 1);
  EXPECT_EQ(rows[0].index, 3);
  EXPECT_EQ(rows[1].index, 0);
  EXPECT_EQ(rows[3].index, 2);
  // Finance: the same flag sorts largest first.
  ReportRow stocks[3] = {{kStocks, 0, 0, 0, 0, 0}, {kStocks, 0, 1, 1, 0, 0}, {kStocks, 0, 2, 2, 0, 0}};
  e.Finance(0).values[0] = 1;
  e.Finance(1).values[0] = 3;
  e.Finance(2).values[0] = 2;
  SortRowsByFinanceField(stocks, 3, 1, 46);
  EXPECT_EQ(stocks[0].index, 1);
  EXPECT_EQ(stocks[2].index, 0);
  SortRowsByFinanceField(stocks, 3, 1, 45);  // not a finance column
  EXPECT_EQ(stocks[0].index, 1);
}

// Rows of equal keys keep their order, in both directions: the result of
// neighbour swaps on a strict difference. Rows repeat instruments (distinct
// positions) so that many keys tie.
TEST_F(RowSortTest, LocalSortsKeepTheOrderOfEqualKeysInBothDirections) {
  auto neighbourSwaps = [](std::vector<ReportRow> rows, auto after) {
    for (std::size_t pass = 0; pass < rows.size(); ++pass)
      for (std::size_t i = 0; i + 1 < rows.size(); ++i)
        if (after(rows[i], rows[i + 1])) std::swap(rows[i], rows[i + 1]);
    return rows;
  };
  auto positions = [](const std::vector<ReportRow>& rows) {
    std::vector<int> p;
    for (const ReportRow& r : rows) p.push_back(r.position);
    return p;
  };
  std::vector<ReportRow> futures, stocks;
  unsigned seed = 11;
  for (int i = 0; i < 200; ++i) {
    seed = seed * 1103515245 + 12345;
    const auto pos = static_cast<std::uint16_t>(i);
    futures.push_back(ReportRow{kFutures, 0, static_cast<std::uint16_t>((seed >> 8) % 6), pos, 0, 0});
    stocks.push_back(ReportRow{kStocks, 0, static_cast<std::uint16_t>((seed >> 12) % 4), pos, 0, 0});
  }
  e.Finance(0).values[1] = 5;
  e.Finance(1).values[1] = 5;
  e.Finance(2).values[1] = -1;
  e.Finance(3).values[1] = std::nanf("");  // a damaged record counts as 0
  for (int flag : {0, 1}) {
    SCOPED_TRACE(flag);
    std::vector<ReportRow> rows = futures;
    SortRowsByCode(rows.data(), static_cast<int>(rows.size()), flag);
    const auto code = [&](const ReportRow& r) {
      return std::string(TDataIO::GetNameRecord(RowInstrument(r).Value())->code, 7);
    };
    EXPECT_EQ(positions(rows), positions(neighbourSwaps(futures, [&](const ReportRow& a, const ReportRow& b) {
                return flag ? code(a) > code(b) : code(a) < code(b);
              })));
    rows = stocks;
    SortRowsByFinanceField(rows.data(), static_cast<int>(rows.size()), flag, 47);
    const auto value = [&](const ReportRow& r) {
      const float v = e.Finance(r.index).values[1];
      return std::isnan(v) ? 0.0f : v;
    };
    EXPECT_EQ(positions(rows), positions(neighbourSwaps(stocks, [&](const ReportRow& a, const ReportRow& b) {
                return flag ? value(a) < value(b) : value(a) > value(b);
              })));
  }
}

TEST_F(RowSortTest, ValueSortMatchesAFullSortAndKeepsRowsWithValues) {
  std::vector<ReportRow> rows(500);
  std::vector<double> values(500);
  unsigned seed = 7;
  for (int i = 0; i < 500; ++i) {
    seed = seed * 1103515245 + 12345;
    rows[static_cast<std::size_t>(i)] = ReportRow{kFutures, 0, static_cast<std::uint16_t>(i), 0, 0, 0};
    values[static_cast<std::size_t>(i)] = (seed >> 8) % 1000;
  }
  std::vector<double> expected = values;
  std::sort(expected.begin(), expected.end(), std::greater<>());
  std::vector<double> byIndex = values;
  SortRowsByValue(rows.data(), values.data(), 500, 1);
  EXPECT_EQ(values, expected);
  for (int i = 0; i < 500; ++i)
    EXPECT_EQ(byIndex[rows[static_cast<std::size_t>(i)].index], values[static_cast<std::size_t>(i)]);
  double one = 4;
  ReportRow single{};
  SortRowsByValue(&single, &one, 1, 1);
  EXPECT_EQ(one, 4);
}

// Rows of equal values end where the Shell passes' swaps leave them (not in
// block order): the list's ranking has always shown ties so. Compared with
// those passes written out as swaps (and the closing pass), over blocks of many ties (the blanks'
// 0 and 1e15 among them, 0 beside -0), odd and even sizes, both directions,
// and a NaN.
TEST_F(RowSortTest, ValueSortLeavesEqualValuesWhereTheSwappingPassesDo) {
  const auto swappingPasses = [](std::vector<ReportRow>& rows, std::vector<double>& values, int flag) {
    const int count = static_cast<int>(rows.size());
    const auto out = [flag](double later, double earlier) { return flag ? later > earlier : later < earlier; };
    for (int gap = count / 2; gap >= 1; gap /= 2)
      for (int c = gap; c < count; ++c)
        for (int j = c; j >= gap && out(values[static_cast<std::size_t>(j)], values[static_cast<std::size_t>(j - gap)]);
             j -= gap) {
          std::swap(values[static_cast<std::size_t>(j)], values[static_cast<std::size_t>(j - gap)]);
          std::swap(rows[static_cast<std::size_t>(j)], rows[static_cast<std::size_t>(j - gap)]);
        }
    SortRowsByValueFinal(rows.data(), values.data(), count, flag);
  };
  unsigned seed = 5;
  const auto next = [&seed] {
    seed = seed * 1103515245 + 12345;
    return seed >> 8;
  };
  const int sizes[] = {2, 3, 7, 64, 100, 313, 1000, 1251, 4999, 5000, kReportMaxRows};
  for (int count : sizes) {
    for (int distinct : {2, 5, 40, 1000000}) {
      for (int flag : {0, 1}) {
        SCOPED_TRACE(testing::Message() << count << " rows, " << distinct << " values, flag " << flag);
        std::vector<ReportRow> rows;
        std::vector<double> values;
        for (int i = 0; i < count; ++i) {
          rows.push_back(ReportRow{kFutures, 0, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i), 0, 0});
          const auto k = static_cast<int>(next() % static_cast<unsigned>(distinct));
          values.push_back(k == 0 ? 0.0 : k == 1 ? 1e15 : k == 2 ? -0.0 : k * 0.25 - 3);
        }
        std::vector<ReportRow> expectedRows = rows;
        std::vector<double> expectedValues = values;
        swappingPasses(expectedRows, expectedValues, flag);
        SortRowsByValue(rows.data(), values.data(), count, flag);
        int firstDifference = -1;
        for (int i = 0; i < count && firstDifference < 0; ++i) {
          const auto at = static_cast<std::size_t>(i);
          if (rows[at].position != expectedRows[at].position ||
              std::signbit(values[at]) != std::signbit(expectedValues[at]) || !(values[at] == expectedValues[at]))
            firstDifference = i;
        }
        EXPECT_EQ(firstDifference, -1);
      }
    }
  }
  // A NaN stands where the swaps leave it, and the others around it too.
  std::vector<ReportRow> rows;
  std::vector<double> values;
  for (int i = 0; i < 300; ++i) {
    rows.push_back(ReportRow{kFutures, 0, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i), 0, 0});
    values.push_back(i == 77 ? std::nan("") : static_cast<double>(next() % 9));
  }
  std::vector<ReportRow> expectedRows = rows;
  std::vector<double> expectedValues = values;
  swappingPasses(expectedRows, expectedValues, 1);
  SortRowsByValue(rows.data(), values.data(), 300, 1);
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].position, expectedRows[i].position) << i;
}

TEST_F(RowSortTest, TopKLeavesTheBestInOrder) {
  STKPTR items[5];
  double values[5] = {3, 9, 1, 9, 5};
  for (int i = 0; i < 5; ++i) items[i] = STKPTR(kFutures, 0, static_cast<std::uint16_t>(i));
  SortTopByValue(items, values, 5, 2, 1);
  EXPECT_EQ(values[0], 9);
  EXPECT_EQ(items[0].index, 1);  // equal values keep their order
  EXPECT_EQ(items[1].index, 3);
}

}  // namespace
