// The ranking view's answers and panes over hand-made quote records: the
// value of each ranking type, answers for other instruments refused, short
// answers, the top-n rule and the items' colours.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "QuoteTestEnv.h"
#include "quotes/RankingPanes.h"

namespace quotestest {
namespace {

// An answer: one record per instrument (market, code index, floats).
std::vector<std::uint8_t> Answer(const std::vector<STKPTR>& keys, const std::vector<std::vector<float>>& floats,
                                 int type) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    out.push_back(keys[i].market);
    const std::uint16_t index = keys[i].index;
    out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(&index),
               reinterpret_cast<const std::uint8_t*>(&index) + 2);
    for (float f : floats[i])
      out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(&f), reinterpret_cast<const std::uint8_t*>(&f) + 4);
    if (type == 5) out.push_back(0);
  }
  return out;
}

class RankingPanesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(e.ok); }
  QuoteEnv e;
  std::vector<STKPTR> members{e.Stk(kStocks, 1), e.Stk(kStocks, 2)};
};

TEST_F(RankingPanesTest, ValuesOfEachTypeAndTheirDefaults) {
  e.Class(kStocks, 0).totalMinutes = 240;
  e.Class(kStocks, 0).curMinuteIndex = 59;
  struct Case {
    int type;
    std::vector<float> first, second;  // the second record is cut short
    double value;
  };
  const Case cases[] = {
      {1, {11, 10}, {5, 0}, 10.0},    // (A - B) x 100 / B
      {1, {0, 10}, {5, 0}, -1e15},    // no A: the default
      {6, {9, 10}, {5, 0}, -10.0},    //
      {2, {300, 100}, {0, 0}, 50.0},  // (A - B) x 100 / (A + B)
      {2, {0, 0}, {1, 1}, 0.0},       //
      {3, {12, 10, 20}, {1, 1, 1}, 10.0},
      {4, {30, 120}, {1, 1}, 1.0},     // 240 x 30 / 120 / 60
      {4, {30, 0.001f}, {1, 1}, 1.0},  // B out of range: the default
      {5, {25000}, {1}, 2.5},          // A x 0.0001
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = Answer(members, {c.first, c.second}, c.type);
    bytes.resize(bytes.size() - 1);  // the second record incomplete
    double values[2] = {7, 7};
    ASSERT_TRUE(RankingAnswerValues(c.type, bytes.data(), bytes.size(), members.data(), 2, values)) << c.type;
    EXPECT_NEAR(values[0], c.value, 1e-4) << c.type;
    const double def = c.type == 1 ? -1e15 : c.type == 4 ? 1.0 : 0.0;
    EXPECT_EQ(values[1], def) << "a short record leaves the default, type " << c.type;
  }
  double values[2];
  const auto bytes = Answer(members, {{1, 1}, {1, 1}}, 1);
  EXPECT_FALSE(RankingAnswerValues(7, bytes.data(), bytes.size(), members.data(), 2, values));
}

TEST_F(RankingPanesTest, AnAnswerNamingOtherInstrumentsIsRefused) {
  double values[2] = {7, 7};
  // The previous block's answer: other instruments at the same places.
  const std::vector<STKPTR> previous{e.Stk(kStocks, 2), e.Stk(kStocks, 1)};
  auto bytes = Answer(previous, {{11, 10}, {12, 10}}, 1);
  EXPECT_FALSE(RankingAnswerValues(1, bytes.data(), bytes.size(), members.data(), 2, values));
  EXPECT_EQ(values[0], 7) << "nothing changed";
  // A hostile key (a code index beyond the table).
  const std::vector<STKPTR> hostile{e.Stk(kStocks, 1), STKPTR(0, 0, 60000)};
  bytes = Answer(hostile, {{11, 10}, {12, 10}}, 1);
  EXPECT_FALSE(RankingAnswerValues(1, bytes.data(), bytes.size(), members.data(), 2, values));
}

TEST_F(RankingPanesTest, TypeOneFillsMissingPricesInPriceUnits) {
  e.Quote(kStocks, 1).last = 0;
  e.Quote(kStocks, 1).prevSettle = 0;
  e.Quote(kStocks, 2).last = 1200;
  e.Quote(kStocks, 2).prevSettle = 1100;
  double values[2];
  const auto bytes = Answer(members, {{7.8f, 7.5f}, {9, 8}}, 1);
  ASSERT_TRUE(RankingAnswerValues(1, bytes.data(), bytes.size(), members.data(), 2, values));
  const std::uint32_t last = e.Quote(kStocks, 1).last, reference = e.Quote(kStocks, 1).prevSettle;
  const std::uint32_t kept = e.Quote(kStocks, 2).last;
  EXPECT_EQ(last, 780u);  // divisor 100
  EXPECT_EQ(reference, 750u);
  EXPECT_EQ(kept, 1200u) << "a price the record has stays";
}

TEST_F(RankingPanesTest, NonFiniteAndHugeAnswersAreRefused) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    int type;
    std::vector<float> floats;
    std::uint32_t last, reference;  // what the quote record takes (divisor 100)
  };
  const Case cases[] = {
      {1, {1e30f, 10}, 0, 1000},  // a price far beyond the quote record's field
      {1, {kNaN, 10}, 0, 1000},   //
      {1, {10, kInf}, 1000, 0},   //
      {6, {kNaN, 10}, 0, 0},      //
      {2, {kInf, 1}, 0, 0},       //
      {3, {1, 2, 1e-30f}, 0, 0},  // finite but past the defaults' 1e15
      {5, {kInf}, 0, 0},
  };
  for (const Case& c : cases) {
    e.Quote(kStocks, 1).last = 0;
    e.Quote(kStocks, 1).prevSettle = 0;
    const auto bytes = Answer(members, {c.floats, c.floats}, c.type);
    double values[2] = {7, 7};
    ASSERT_TRUE(RankingAnswerValues(c.type, bytes.data(), bytes.size(), members.data(), 2, values)) << c.type;
    const double def = c.type == 1 ? -kRankingNoValue : 0.0;
    EXPECT_EQ(values[0], def) << "type " << c.type << " A " << c.floats[0];
    const std::uint32_t last = e.Quote(kStocks, 1).last, reference = e.Quote(kStocks, 1).prevSettle;
    EXPECT_EQ(last, c.last) << "type " << c.type << " A " << c.floats[0];
    EXPECT_EQ(reference, c.reference) << "type " << c.type << " B " << c.floats.back();
  }
  // Values handed to a pane that do not fit an integer still colour sanely.
  std::vector<STKPTR> list = members;
  std::vector<double> values{std::numeric_limits<double>::quiet_NaN(), 1e300};
  const auto items = BuildRankingPane(1, list.data(), values.data(), 2, 5);
  ASSERT_EQ(items.size(), 2u);
}

TEST_F(RankingPanesTest, TopCountRuleAndPaneItems) {
  EXPECT_EQ(RankingTopCount(100, 5), 20) << "20 items even when 5 rows show";
  EXPECT_EQ(RankingTopCount(100, 25), 25);
  EXPECT_EQ(RankingTopCount(7, 25), 7);
  EXPECT_EQ(RankingTopCount(0, 25), 0);

  e.Quote(kStocks, 1).last = 1100;
  e.Quote(kStocks, 1).prevSettle = 1000;  // +10%
  e.Quote(kStocks, 2).last = 900;
  e.Quote(kStocks, 2).prevSettle = 1000;  // -10%
  std::vector<STKPTR> list = members;
  std::vector<double> values{1.0, 3.0};
  auto items = BuildRankingPane(2, list.data(), values.data(), 2, 5);  // largest first
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].instrument.index, 2);
  EXPECT_EQ(items[0].value, 3.0);
  EXPECT_EQ(items[0].colours, static_cast<std::uint32_t>(kValueRise));  // price fell: no price nibble
  EXPECT_DOUBLE_EQ(items[1].price, 11.0);
  EXPECT_EQ(items[1].colours, static_cast<std::uint32_t>(kPriceRise | kValueRise));
  EXPECT_STREQ(items[1].name, platform::GBK("浦发银行").c_str());

  items = BuildRankingPane(3, list.data(), values.data(), 2, 5);  // live change, smallest first
  EXPECT_EQ(items[0].instrument.index, 2);
  EXPECT_NEAR(items[0].value, -10.0, 1e-9);
  EXPECT_EQ(items[0].colours, 0u) << "fall: neither nibble";

  e.Quote(kStocks, 1).last = 0;  // no price: "---" and the neutral nibble
  items = BuildRankingPane(3, list.data(), values.data(), 2, 5);
  EXPECT_EQ(items[1].price, 0.0);
  EXPECT_EQ(items[1].value, kRankingNoValue);
  EXPECT_EQ(items[1].colours, static_cast<std::uint32_t>(kPriceNone | kValueNeutral));
}

}  // namespace
}  // namespace quotestest
