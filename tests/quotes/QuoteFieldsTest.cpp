// The value of every report column over quote records laid out by hand, and
// the colour of a price against its reference.
#include <gtest/gtest.h>

#include <cstring>

#include "QuoteTestEnv.h"
#include "quotes/QuoteFields.h"

namespace {

using quotestest::kFutures;
using quotestest::kStocks;

// Packs 10, 30 and 15 into one word with six bits each for the two lower parts: 40960 + 1920 + 15
// = 42895.
constexpr std::uint32_t kTime = (10u << 12) | (30u << 6) | 15u;
// Preset into the output before each call, so a row that expects it back proves the column wrote
// nothing. It must differ from 0.0, which some rows expect to be written although the column
// reports no value.
constexpr double kUntouched = 123.0;

class QuoteFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here leaves SetUp and skips the test body, so no record is touched in
    // markets that were not built.
    ASSERT_TRUE(e.ok);
    // 000001, the market's first instrument (an index): up 1%.
    STKREAL& first = e.Quote(kStocks, 0);
    // Stock prices are integers in hundredths. This instrument's 1% rise is the base of the
    // strength column: 600000 is up 5%, so its strength is 5 - 1 = 4.
    first.prevClose = first.prevSettle = 300000;
    first.last = 303000;
    // The index gets a bid on purpose: the "index: no bid" rows then show that its class
    // suppresses the column, not that the data is absent.
    first.bids[0] = {303000, 5};
    // 600000: up 5% at 10.50, its high at the limit.
    STKREAL& q = e.Quote(kStocks, 1);
    q.prevClose = q.prevSettle = 1000;
    q.prevOpenInterest = 2000;  // the volume ratio's base in stock markets
    q.open = 1010;
    q.high = 1100;
    q.low = 990;
    q.last = 1050;
    q.limitUp = 1100;
    q.limitDown = 900;
    q.volume = 5000;
    q.amount = 5.25e6f;
    q.currentVolume = 100;
    q.quickChange = 1.5f;
    q.changeTime = kTime;
    // Bid volumes add up to 400 and ask volumes to 300, so the bid/ask ratio is 100 x (400 - 300)
    // / 700, about 14.29.
    q.bids[0] = {1049, 300};
    q.bids[1] = {1048, 100};
    q.asks[0] = {1051, 200};
    q.asks[1] = {1052, 100};
    e.Class(kStocks, 0).totalMinutes = 240;
    // The minute index counts from zero, so 59 means 60 elapsed minutes and the volume ratio is
    // 240 x 5000 / 2000 / 60 = 10.
    e.Class(kStocks, 0).curMinuteIndex = 59;
    std::memcpy(e.Finance(1).values, kFinance, sizeof kFinance);
    // Only the first earlier price is set; the second stays 0, which column 35 must report as no
    // value.
    TDataIO::Market(kStocks)->Snapshots()[1].lastPrices[0] = 1049;
    // 600001: a trade but no reference price yet.
    e.Quote(kStocks, 2).last = 500;
    // 000300: the contribution's reference index at 40.00.
    e.Quote(kStocks, 3).prevClose = 4000;
    // The contribution row expects 0.05 x 2 x 40 = 4. QuoteEnv's destructor resets
    // ContributionIndex(), so no reference carries over into the next test.
    FindContributionIndex();
    // cu1302: futures up 500 with open interest 1200 (was 1000); cu1301 has
    // no previous settlement; zn1301 has no quote at all.
    STKREAL& f = e.Quote(kFutures, 1);
    f.prevSettle = 50000;
    f.last = 50500;
    f.settle = 50300;
    // In futures records this field holds the open interest: column 8 shows it as it is and column
    // 30 subtracts the previous 1000, giving 200.
    f.amount = 1200;
    f.prevOpenInterest = 1000;
    f.bids[0] = {50490, 7};
    f.asks[0] = {50510, 9};
    f.quickChange = -0.25f;
  }

  // The order matters, as the array is copied straight over the finance record. The first three
  // values are shown unchanged, the next five in units of ten thousand (800 becomes 8e6 float
  // shares), and the last as a percentage (2 becomes 200).
  static constexpr float kFinance[9] = {5, 0.5f, 0.4f, 100, 1000, 800, 2000, 900, 2};
  quotestest::QuoteEnv e;
};

struct FieldCase {
  const char* what;
  int market, index, column;
  int has;
  // Checked even when has is 0, because a column may report nothing and still write 0.0.
  double value;
};

TEST_F(QuoteFieldsTest, EveryColumnOverHandMadeRecords) {
  const FieldCase cases[] = {
      {"ordinal has none", kStocks, 1, 0, 0, kUntouched},
      {"name has none", kStocks, 1, 1, 0, kUntouched},
      {"reference", kStocks, 1, 2, 1, 10.0},
      {"open", kStocks, 1, 3, 1, 10.10},
      {"high", kStocks, 1, 4, 1, 11.0},
      {"low", kStocks, 1, 5, 1, 9.90},
      {"last", kStocks, 1, 6, 1, 10.50},
      {"volume", kStocks, 1, 7, 1, 5000},
      {"amount", kStocks, 1, 8, 1, 5.25e6},
      {"code has none", kStocks, 1, 9, 0, kUntouched},
      {"change", kStocks, 1, 10, 1, 0.5},
      {"change %", kStocks, 1, 11, 1, 5.0},
      {"range %", kStocks, 1, 12, 1, 11.0},
      {"volume ratio", kStocks, 1, 13, 1, 240.0 * 5000 / 2000 / 60},
      {"strength against the first instrument", kStocks, 1, 14, 1, 4.0},
      {"long/short levels have none", kStocks, 1, 15, 0, kUntouched},
      {"bid/ask ratio", kStocks, 1, 20, 1, 100.0 * 100 / 700},
      {"quick change", kStocks, 1, 21, 1, 1.5},
      {"turnover rate", kStocks, 1, 22, 1, 5000.0 / 80000},
      {"price/earnings", kStocks, 1, 23, 1, 10.5 / 0.4},
      {"current volume", kStocks, 1, 24, 1, 100},
      {"bid", kStocks, 1, 25, 1, 10.49},
      {"ask", kStocks, 1, 26, 1, 10.51},
      {"no settlement", kStocks, 1, 27, 0, kUntouched},
      {"bid volume", kStocks, 1, 28, 1, 300},
      {"ask volume", kStocks, 1, 29, 1, 200},
      {"no open interest change on stocks", kStocks, 1, 30, 0, kUntouched},
      {"pairs have none", kStocks, 1, 32, 0, kUntouched},
      {"previous trade 1", kStocks, 1, 34, 1, 10.49},
      {"previous trade 2 is 0", kStocks, 1, 35, 0, kUntouched},
      {"limit up", kStocks, 1, 39, 1, 11.0},
      {"limit down", kStocks, 1, 40, 1, 9.0},
      {"averages have none", kStocks, 1, 41, 0, kUntouched},
      {"previous close", kStocks, 1, 45, 1, 10.0},
      {"net assets", kStocks, 1, 46, 1, 5},
      {"earnings", kStocks, 1, 47, 1, 0.5},
      {"expected earnings", kStocks, 1, 48, 1, 0.4f},
      {"net profit", kStocks, 1, 49, 1, 1e6},
      {"total shares", kStocks, 1, 50, 1, 1e7},
      {"float shares", kStocks, 1, 51, 1, 8e6},
      {"assets", kStocks, 1, 52, 1, 2e7},
      {"debt", kStocks, 1, 53, 1, 9e6},
      {"float value", kStocks, 1, 54, 1, 10.5 * 800 * 10000},
      {"market value", kStocks, 1, 55, 1, 10.5 * 1000 * 10000},
      {"price/book", kStocks, 1, 56, 1, 2.1},
      {"weight", kStocks, 1, 57, 1, 200},
      {"contribution", kStocks, 1, 58, 1, 0.05 * 2 * 40},
      {"id 59 has none", kStocks, 1, 59, 0, kUntouched},
      // An index class: no order book in the stock markets.
      {"index: no bid", kStocks, 0, 25, 0, kUntouched},
      {"index: no bid volume", kStocks, 0, 28, 0, kUntouched},
      {"index: no bid/ask ratio", kStocks, 0, 20, 0, kUntouched},
      // A trade without a reference price.
      {"no reference: change", kStocks, 2, 10, 1, 5.0},
      {"no reference: change % is 0, empty", kStocks, 2, 11, 0, 0.0},
      {"no reference: range % is 0, empty", kStocks, 2, 12, 0, 0.0},
      {"no reference: strength is 0, empty", kStocks, 2, 14, 0, 0.0},
      {"no base volume: ratio 1", kStocks, 2, 13, 1, 1.0},
      {"no expected earnings: no P/E", kStocks, 2, 23, 0, kUntouched},
      // Futures.
      {"futures: open interest", kFutures, 1, 8, 1, 1200},
      {"futures: settlement", kFutures, 1, 27, 1, 50300},
      {"futures: bid", kFutures, 1, 25, 1, 50490},
      {"futures: interest change", kFutures, 1, 30, 1, 200},
      {"futures: no volume ratio", kFutures, 1, 13, 0, kUntouched},
      {"futures: first has no reference, strength 0", kFutures, 1, 14, 1, 0.0},
      {"futures: no finance", kFutures, 1, 46, 0, kUntouched},
      {"futures: no market value", kFutures, 1, 55, 0, kUntouched},
      {"futures: no contribution", kFutures, 1, 58, 0, kUntouched},
      {"futures: quick change", kFutures, 1, 21, 1, -0.25},
      // No quote yet: prices stay empty, the change % leaves the value alone.
      {"no quote: last", kFutures, 5, 6, 0, kUntouched},
      {"no quote: open", kFutures, 5, 3, 0, kUntouched},
      {"no quote: change %", kFutures, 5, 11, 0, kUntouched},
      {"no quote: volume 0", kFutures, 5, 7, 1, 0},
      {"no bids or asks: no ratio", kFutures, 5, 20, 0, kUntouched},
      {"outside the table", kFutures, 90, 6, 0, kUntouched},
  };
  for (const FieldCase& c : cases) {
    double v = kUntouched;
    const int has = GetQuoteFieldValue(e.Stk(c.market, c.index), c.column, &v);
    EXPECT_EQ(has, c.has) << c.what;
    // The tolerance grows with the expected value but never drops below 1e-6. Price/earnings needs
    // the slack: the record holds 0.4 as a float, which moves 26.25 by about 4e-7.
    EXPECT_NEAR(v, c.value, 1e-6 * std::max(1.0, std::abs(c.value))) << c.what;
  }
}

TEST_F(QuoteFieldsTest, TimeColumnCarriesTheQuoteTimeWord) {
  double v = 0;
  ASSERT_EQ(GetQuoteFieldValue(e.Stk(kStocks, 1), 31, &v), 1);
  std::uint32_t word = 0;
  // Column 31 returns the raw bits of the time word in the first four bytes of the double, so they
  // must be copied out; a numeric conversion would give a different number.
  std::memcpy(&word, &v, sizeof word);
  EXPECT_EQ(word, kTime);
}

// Slots count from zero, one below the COLORnn number: 19 is COLOR20 for flat, 20 is COLOR21 for a
// rise and 18 is COLOR19 for a fall.
TEST(PriceColorTest, FlatRiseFallBySignedComparison) {
  // Zero has to be caught before the comparison, or 0 against 100 would be coloured as a fall.
  EXPECT_EQ(PriceColorSlot(0, 100), 19);  // no price: flat
  EXPECT_EQ(PriceColorSlot(100, 100), 19);
  EXPECT_EQ(PriceColorSlot(101, 100), 20);
  EXPECT_EQ(PriceColorSlot(99, 100), 18);
  // The percentage columns colour by sign around a large offset.
  EXPECT_EQ(PriceColorSlot(1000000 - 25, 1000000), 18);
}

}  // namespace
