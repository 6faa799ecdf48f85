// What a cell shows: number formats and units, colours, and which highlight
// wins when a price sits at its limit while it changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "QuoteTestEnv.h"
#include "platform/text/GbkCodec.h"
#include "quotes/CellFormat.h"

namespace {

using quotestest::kFutures;
using quotestest::kStocks;

class CellFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(e.ok);
    STKREAL& q = e.Quote(kStocks, 1);
    q.prevClose = q.prevSettle = 1000;
    q.last = 1100;
    q.limitUp = 1100;
    q.limitDown = 900;
    q.high = 1100;
    q.low = 0;
    q.amount = 1.5e8f;
    q.volume = 123456;
    q.bids[0] = {1099, 300};
    STKREAL& f = e.Quote(kFutures, 1);
    f.prevSettle = 50000;
    f.last = 49900;
    f.amount = 2400;
    f.volume = 0;
    f.bids[0] = {49890, 7};
    TDataIO::Market(kFutures)->Names()[1].volumeUnit = 0;  // 0 counts as 1
  }
  CellLook Cell(int market, int index, int column, std::uint32_t flashing = 0, std::uint32_t param = 1,
                std::uint32_t invert = 0) {
    CellContext c;
    c.gridRow = 7;
    c.flashing = flashing;
    c.selectedRowParam = param;
    c.invertDisplay = invert;
    return FormatCell(column, e.Stk(market, index), c);
  }
  static std::string Utf8(const CellLook& c) { return platform::GbkToUtf8(c.text); }
  quotestest::QuoteEnv e;
};

struct TextCase {
  const char* what;
  int market, index, column;
  const char* text;  // UTF-8
  int textKey;
};

TEST_F(CellFormatTest, TextsAndColoursByColumn) {
  const TextCase cases[] = {
      {"row number", kStocks, 1, 0, "7", 18},
      {"name", kStocks, 1, 1, "浦发银行", 47},
      {"code", kStocks, 1, 9, "600000", 47},
      {"last at two decimals, rise", kStocks, 1, 6, "11.00", 21},
      {"change % two decimals", kStocks, 1, 11, "10.00", 21},
      {"no low yet", kStocks, 1, 5, "---", 20},
      {"stock amount in 亿", kStocks, 1, 8, "1.50亿", 49},
      {"stock volume by unit 100", kStocks, 1, 7, "1235", 48},
      {"futures open interest by unit (0 as 1)", kFutures, 1, 8, "2400", 49},
      {"futures volume 0 shows 0", kFutures, 1, 7, "0", 48},
      {"futures change, fall, price format", kFutures, 1, 10, "-100", 19},
      {"no quote: change empty", kFutures, 5, 10, "---", 20},
      {"no quote: last empty flat", kFutures, 5, 6, "---", 20},
      {"signed percent", kFutures, 1, 11, "-0.20", 19},
      {"pair halves", kFutures, 1, 32, "49890", 19},
      {"averages", kStocks, 1, 41, "---", 20},
      {"outside the ids", kStocks, 1, 70, "---", 20},
  };
  for (const TextCase& c : cases) {
    const CellLook look = Cell(c.market, c.index, c.column);
    EXPECT_EQ(Utf8(look), c.text) << c.what;
    EXPECT_EQ(look.textKey, c.textKey) << c.what;
  }
  const CellLook pair = Cell(kFutures, 1, 32);
  EXPECT_TRUE(pair.pair);
  EXPECT_EQ(pair.textB, "-");  // no ask
}

TEST_F(CellFormatTest, LargeNumbersAndVolumeUnits) {
  EXPECT_EQ(LargeNumberText(1.5e8), "1.50亿");
  EXPECT_EQ(LargeNumberText(-2.5e12), "-2.50万亿");
  EXPECT_EQ(LargeNumberText(12345), "1.23万");
  EXPECT_EQ(LargeNumberText(9999), "9999.00");
  EXPECT_EQ(VolumeText(1234, 0), "1234");
  EXPECT_EQ(VolumeText(1250, 100), "12");  // "%.0f" of 12.5: banker's rounding in printf
}

TEST_F(CellFormatTest, LimitHighlightWinsOverTheChangeHighlight) {
  // With the limit option: the last price at the limit fills COLOR21, text
  // COLOR42, whether or not it is flashing.
  for (std::uint32_t flashing : {0u, 0x01u}) {
    const CellLook look = Cell(kStocks, 1, 6, flashing, 0x4);
    EXPECT_EQ(look.fillKey, 21) << flashing;
    EXPECT_EQ(look.textKey, 42) << flashing;
  }
  EXPECT_EQ(Cell(kStocks, 1, 4, 0, 0x4).fillKey, 21);  // the high at the limit
  EXPECT_EQ(Cell(kStocks, 1, 5, 0, 0x4).fillKey, 0);   // no low: no limit
  // Without the option the change highlight shows: the last price inverse.
  const CellLook changed = Cell(kStocks, 1, 6, 0x01, 0x1);
  EXPECT_EQ(changed.fillKey, 25);
  EXPECT_EQ(changed.textKey, 42);
}

TEST_F(CellFormatTest, ChangeHighlightStyles) {
  // Bid price: plain style (rise 21 -> 38) unless invert display is on.
  EXPECT_EQ(Cell(kStocks, 1, 25, 0x08).textKey, 38);
  EXPECT_EQ(Cell(kStocks, 1, 25, 0x08).fillKey, 0);
  EXPECT_EQ(Cell(kStocks, 1, 25, 0x08, 1, 1).fillKey, 25);
  // Volume: 48 -> 39 plain; the current volume always inverse.
  EXPECT_EQ(Cell(kStocks, 1, 7, 0x80).textKey, 39);
  EXPECT_EQ(Cell(kStocks, 1, 24, 0x02).fillKey, 25);
  // A flag for another column changes nothing here.
  EXPECT_EQ(Cell(kStocks, 1, 7, 0x01).textKey, 48);
  // Pairs: each half in the plain style of its own column.
  const CellLook pair = Cell(kFutures, 1, 32, 0x08);
  EXPECT_EQ(pair.textKey, 36);  // fall 19 -> 36
  EXPECT_EQ(pair.textKeyB, 20);
}

// Numbers are written as printf writes them: the same rounding of halves and
// binary fractions, signs of zero, infinities, and values longer than a cell.
TEST(CellNumberTextTest, DigitsAreThoseOfPrintf) {
  const auto printf0 = [](double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return std::string(buf);
  };
  const auto printf2 = [](double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return std::string(buf);
  };
  for (const double v : {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 1.005, 9999.995, 123456789.0, 1e20, 1e300,
                         -1e300, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(VolumeText(v, 1), printf0(v));
    if (!(std::abs(v) >= 10000)) {
      EXPECT_EQ(LargeNumberText(v), printf2(v));
    }
  }
  EXPECT_EQ(LargeNumberText(123456.0), printf2(12.3456) + "万");
}

}  // namespace
