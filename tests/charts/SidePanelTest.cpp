// The chart side panel, headless: the quote board's values, labels, layout,
// colours and unit row; the deal grid's layouts, big-order filter, deal
// natures, pause and browse; the broker queue with names from a small
// dBASE file; the price-volume statistics and their settings dialog.
#include <gtest/gtest.h>

#include <QImage>
#include <QTime>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ChartTestEnv.h"
#include "DrawViewFixture.h"
#include "charts/PriceVolumeBox.h"
#include "charts/QuoteBoard.h"
#include "charts/TPriceVolumeSettingDialog.h"
#include "controls/KaloTabSet.h"
#include "controls/OwnerDrawPanel.h"
#include "controls/XPCheckBox.h"
#include "controls/XPEdit.h"
#include "controls/XPRadioButton.h"
#include "core/MemAlloc.h"
#include "market/TMarketData.h"
#include "platform/TempFolder.h"
#include "platform/files/FileApi.h"
#include "platform/painting/Dc.h"

namespace {

using charttest::Deal;
using charttest::kForeignFutures;
using charttest::kFuturesMarket;
using charttest::kHongKong;
using charttest::kStockMarket;
using charttest::TestChartView;

// Deal grid cells, profile strings and NativeUnitText hold GBK bytes, so literals go through here
// before they are compared with them or written. Board labels, menu captions and dialog texts are
// compared with the plain literals instead.
std::string Gbk(const char* utf8) { return platform::GBK(utf8); }

// A COLORREF keeps red in its lowest byte while a QRgb keeps blue there, so the two can't be
// compared as whole numbers. These three take the channels out one by one.
int Red(COLORREF c) { return static_cast<int>(c & 0xFF); }
int Green(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

// ---- the board's values, without a window

struct Instrument {
  STKNAME name{};
  STKREAL quote{};
  STKFINANCE finance{};
  // The result points into this object's name and quote, so the Instrument must outlive it and
  // stay where it is. A change made to quote afterwards shows through the source. The finance
  // record is not linked here: a case that needs it sets the pointer itself, which leaves the
  // other cases without finance.
  charts::BoardSource Source(int marketType, int market = 7, bool index = false) {
    charts::BoardSource s;
    s.instrument = STKPTR(static_cast<std::uint8_t>(market), name.cls, 0);
    s.name = &name;
    s.quote = &quote;
    s.marketType = marketType;
    s.indexClass = index;
    return s;
  }
  Instrument(std::uint32_t divisor, std::uint32_t unit, int decimals, const char* code = "X1") {
    name.priceDivisor = divisor;
    name.volumeUnit = unit;
    name.decimals = static_cast<std::uint8_t>(decimals);
    std::strncpy(name.code, code, sizeof name.code);
  }
};

// Runs one item through FormatBoardValue and returns text and colour slot together, so a table row
// can check both from a single call.
std::pair<std::string, int> Value(const charts::BoardSource& s, int code) {
  std::string text;
  int slot = -1;
  charts::FormatBoardValue(s, code, &text, &slot);
  return {text, slot};
}

TEST(QuoteBoardValues, ItemsByMarketKindWithTheZeroGuards) {
  using charts::kSlotDown;
  using charts::kSlotFlat;
  using charts::kSlotNeutral;
  using charts::kSlotUp;
  // With a divisor of 100 a raw price of 1050 reads 10.50, and with a unit of 100 a raw volume of
  // 123400 reads 1234 hands.
  Instrument stock(100, 100, 2);
  // The reference for change, range and colour: 1050 - 1000 = 50 raw gives the change 0.50, and 50
  // / 1000 gives the range 5.00%. A price above it takes the up slot and one below it, such as the
  // low of 990, the down slot.
  stock.quote.prevSettle = 1000;
  stock.quote.last = 1050;
  stock.quote.low = 990;
  stock.quote.volume = 123400;
  stock.quote.amount = 1.2345e8f;
  // The ratio is bid minus ask volume over their sum, (300 - 100) / (300 + 100) = +50.00%. The
  // difference is the same 200 counted in hands of 100, so 2.
  stock.quote.bids[0] = {1049, 300};
  stock.quote.asks[0] = {1051, 100};
  // The divisor of the P/E: the last price 10.50 over 2 gives 5.25.
  stock.finance.values[3] = 2;
  charts::BoardSource s1 = stock.Source(kMarketStocks);
  s1.finance = &stock.finance;

  Instrument empty(100, 100, 2);  // no reference, no book, no finance
  empty.quote.last = 1050;
  const charts::BoardSource s0 = empty.Source(kMarketStocks);

  // The volume unit of 10 also scales the open interest, so the raw 55550 below is shown as 5555.
  Instrument fut(1, 10, 0);
  fut.quote.prevSettle = 3000;
  fut.quote.last = 2990;
  fut.quote.amount = 55550;  // open interest
  fut.quote.tail = 2995;     // the average field stands in for a missing settlement
  const charts::BoardSource s2 = fut.Source(kMarketFutures, 2);

  // A divisor of 1000 and three decimals: 45400 raw is shown as 45.400. The average comes from
  // amount over volume, 45400 / 1000 = 45.4, and lies above the reference of 45000, hence the up
  // slot.
  Instrument hk(1000, 100, 3);
  hk.quote.prevSettle = 45000;
  hk.quote.last = 45500;
  hk.quote.volume = 1000;
  hk.quote.amount = 45400;  // 45.4 an share: the average in raw units is 45400
  const charts::BoardSource s6 = hk.Source(kMarketHongKong, 1);

  // Foreign futures: the day's average from the trend totals, divided by
  // the whole part of divisor / multiplier.
  Instrument oil(100, 1, 2);
  oil.quote.prevSettle = 7000;
  oil.quote.last = 7100;
  // The first total is shown as the outer volume, 30. The average is the third over the fourth,
  // 70500 / 10 = 7050 raw, which the divisor of 100 turns into 70.50.
  const float totals[4] = {30, 20, 7050.0f * 10, 10};
  charts::BoardSource s7 = oil.Source(kMarketForeignFutures, 3);
  s7.trendTotals = totals;
  // 100 / 150 has a whole part of 0. The average must then fall back to dashes, as dividing by
  // that step is impossible.
  charts::BoardSource s7big = s7;  // a multiplier above the divisor: no whole step
  s7big.converted = true;
  s7big.multiplier = 150;
  s7big.convertedDecimals = 2;
  // Without totals the two kinds of item differ: the average has nothing to show and gives dashes,
  // but the inner volume gives a plain 0 in its down colour.
  charts::BoardSource s7none = s7;
  s7none.trendTotals = nullptr;

  // The last price stays zero here, which means no price yet and gives dashes rather than 0.00 or
  // a fall of 100%. The lower limit of 450 is still shown and coloured against the reference of
  // 500.
  Instrument spot(100, 1, 2);
  spot.quote.prevSettle = 500;
  spot.quote.limitDown = 450;
  const charts::BoardSource s8 = spot.Source(kMarketSpot, 3);

  // With indexClass set, the filled bid must not show: price and ratio give dashes, while the
  // difference gives 0 in the flat colour.
  Instrument index(100, 100, 2);
  index.quote.bids[0] = {1000, 50};  // an index has no book, whatever the record says
  const charts::BoardSource si = index.Source(kMarketStocks, 0, true);

  // The rows hold pointers, so the sources above have to stay in scope until the loop is done.
  struct Case {
    const char* what;
    const charts::BoardSource* s;
    int code;
    const char* text;
    int slot;
  } cases[] = {
      {"last up", &s1, 0, "10.50", kSlotUp},
      {"change", &s1, 2, "0.50", kSlotUp},
      {"range", &s1, 4, "5.00%", kSlotUp},
      {"reference", &s1, 3, "10.00", kSlotFlat},
      {"low down", &s1, 9, "9.90", kSlotDown},
      {"volume in hands", &s1, 6, "1234", kSlotNeutral},
      {"amount in 亿", &s1, 10, "1.23亿", kSlotNeutral},
      {"order ratio", &s1, 14, "+50.00%", kSlotUp},
      {"order difference", &s1, 15, "2", kSlotUp},
      {"bid 1", &s1, 16, "10.49", kSlotUp},
      {"bid 1 volume", &s1, 21, "3", kSlotNeutral},
      {"ask 2 empty", &s1, 27, "---", kSlotFlat},
      {"P/E", &s1, 43, "5.25", kSlotNeutral},
      {"no buy average", &s1, 38, "---", kSlotFlat},
      {"range without reference", &s0, 4, "---", kSlotFlat},
      {"change without reference", &s0, 2, "---", kSlotFlat},
      {"ratio of an empty book", &s0, 14, "---", kSlotFlat},
      {"P/E without finance", &s0, 43, "---", kSlotFlat},
      {"futures open interest", &s2, 10, "5555", kSlotNeutral},
      {"futures average field", &s2, 1, "2995", kSlotDown},
      {"HK average from amount", &s6, 1, "45.400", kSlotUp},
      {"foreign average from the trend", &s7, 1, "70.50", kSlotUp},
      {"foreign average, zero whole divisor", &s7big, 1, "---", kSlotFlat},
      {"foreign average without a trend agent", &s7none, 1, "---", kSlotFlat},
      {"outer volume", &s7, 12, "30", kSlotUp},
      {"inner volume, no agent", &s7none, 13, "0", kSlotDown},
      {"spot limit down", &s8, 37, "4.50", kSlotDown},
      {"spot last zero", &s8, 0, "---", kSlotFlat},
      {"index bid", &si, 16, "---", kSlotFlat},
      {"index ratio", &si, 14, "---", kSlotFlat},
      {"index difference", &si, 15, "0", kSlotFlat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [text, slot] = Value(*c.s, c.code);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(slot, c.slot);
  }
  // The unit steps up with the size: 5e12 is five times 10^12 (万亿), 12345 is 1.23 times 10^4 (万),
  // and an amount below that has no unit and keeps two decimals.
  EXPECT_EQ(charts::FormatAmount(5e12), "5.00万亿");
  EXPECT_EQ(charts::FormatAmount(12345), "1.23万");
  EXPECT_EQ(charts::FormatAmount(99), "99.00");
}

TEST(QuoteBoardValues, LabelsAndGroupsFollowTheMarket) {
  // One record serves nearly all the rows, since the label depends on the market type and also on
  // the market number: item 3 of the spot type is 前均 on market 3 but 昨收 on market 1.
  Instrument spot(100, 1, 2);
  // Same market and item as the plain futures row, which is labelled 结算. Only this contract's
  // class, code and settlement value lead to the other label.
  Instrument gold(100, 1, 2, "0401A");
  gold.name.cls = 3;
  gold.quote.settle = 12345;  // not a multiple of 100: an estimate
  struct Case {
    charts::BoardSource s;
    int code;
    const char* label;
  } cases[] = {
      {spot.Source(kMarketSpot, 3), 0, "现价"},     {spot.Source(kMarketSpot, 3), 3, "前均"},
      {spot.Source(kMarketSpot, 1), 3, "昨收"},     {spot.Source(kMarketSpot, 3), 10, "订货量"},
      {spot.Source(kMarketFutures, 3), 10, "持仓"}, {spot.Source(kMarketForeignFutures, 3), 11, "仓差"},
      {spot.Source(kMarketFutures, 3), 1, "结算"},  {gold.Source(kMarketFutures, 3), 1, "交割(估)"},
      {spot.Source(kMarketStocks, 3), 3, "昨结"},   {spot.Source(kMarketStocks, 3), 21, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(charts::QuoteItemLabel(c.s, c.code), c.label) << c.code;
  // Pairs of item number and group. The bid and ask items of the board layout test, 17 and 27,
  // fall into different groups, and that is what puts a separator between them there.
  const int groups[][2] = {{27, 1}, {31, 1}, {17, 2}, {21, 2}, {1, 3}, {16, 3}, {38, 3}, {47, 3}, {39, 4}, {22, 0}};
  for (const auto& g : groups) EXPECT_EQ(charts::QuoteItemGroup(g[0]), g[1]) << g[0];
}

// ---- the price-volume statistics

TEST(PriceVolumeStatistics, VolumeTimeWindowsAndNatures) {
  // One fixed date, so in this test only the clock time tells the deals apart.
  const auto at = [](int h, int m) { return fixtures::Packed(2026, 12, 15, h, m); };
  // A deal is given as price, volume, open interest after it, side (0 buys, 1 sells) and time. The
  // notes compare each open interest with the one before; the first is compared with the 100
  // passed to BuildPriceVolume, so 110 - 100 = 10 equals its volume.
  const std::vector<STKTICK> deals = {
      Deal(3000, 10, 110, 0, at(9, 29)),  // rises by its volume: 双开
      Deal(3001, 4, 112, 1, at(9, 30)),   // rises by 2 < 4: 空开, 2 beyond
      Deal(3001, 20, 112, 0, at(9, 45)),  // no change: 多换
      Deal(3002, 6, 106, 1, at(10, 0)),   // falls by its volume: 双平
      Deal(3000, 8, 103, 0, at(10, 1)),   // falls by 3 < 8: 空平, 5 beyond
  };
  charts::PriceVolumeStats s;
  charts::BuildPriceVolume(deals.data(), 5, {}, 1, 1, true, 100, &s);
  // Two deals at 3001, 4 + 20. The buys at 3000 are the first and the last deal, 10 + 8.
  EXPECT_EQ(s.total.at(3001), 24);
  EXPECT_EQ(s.buy.at(3000), 18);
  EXPECT_EQ(s.maxTotal, 24);
  // The largest volume of one side at one price: 20 bought at 3001, more than the 18 bought at
  // 3000.
  EXPECT_EQ(s.maxSide, 20);
  // Each share is a percentage of all the volume counted, 10 + 4 + 20 + 6 + 8 = 48. The two shares
  // named Beyond use the same base, but count only the part of the volume that the open interest
  // did not follow: 4 - 2 and 8 - 3.
  EXPECT_FLOAT_EQ(s.natures[charts::kShareDoubleOpen], 10 / 48.0f * 100);
  EXPECT_FLOAT_EQ(s.natures[charts::kShareShortOpen], 4 / 48.0f * 100);
  EXPECT_FLOAT_EQ(s.natures[charts::kShareShortOpenBeyond], 2 / 48.0f * 100);
  EXPECT_FLOAT_EQ(s.natures[charts::kShareLongChange], 20 / 48.0f * 100);
  EXPECT_FLOAT_EQ(s.natures[charts::kShareDoubleClose], 6 / 48.0f * 100);
  EXPECT_FLOAT_EQ(s.natures[charts::kShareShortClose], 8 / 48.0f * 100);
  EXPECT_FLOAT_EQ(s.natures[charts::kShareShortCloseBeyond], 5 / 48.0f * 100);
  // Weighted by volume over the three buys, 10 + 20 + 8 = 38. The sells are the remaining 4 + 6.
  EXPECT_DOUBLE_EQ(s.buyAverage, (3000 * 10 + 3001 * 20 + 3000 * 8) / 38.0);
  EXPECT_DOUBLE_EQ(s.sellVolume, 10);

  struct Case {
    const char* what;
    // Smallest volume, time mode, then two parameters. Mode 0 takes all times, 1 the last so many
    // minutes, and 2 a clock range with each end written as hour times 100 plus minute.
    charts::PriceVolumeRange range;
    double counted;  // buy + sell volume
  } cases[] = {
      {"at least 8 hands", {8, 0, 0, 0}, 38},
      {"the last 30 minutes", {0, 1, 30, 0}, 34},
      {"9:30 to 10:00, both included", {0, 2, 930, 1000}, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The same result object is used again without clearing, so this also checks that a build
    // starts afresh: added to the 48 from before, the first case would give 86. The 30 minutes
    // count back from the last deal at 10:01, which drops 9:29 and 9:30 and leaves 20 + 6 + 8 =
    // 34.
    charts::BuildPriceVolume(deals.data(), 5, c.range, 1, 1, true, 100, &s);
    EXPECT_DOUBLE_EQ(s.buyVolume + s.sellVolume, c.counted);
  }
}

TEST(PriceVolumeStatistics, ClockRangesMatchNightDealsHoweverTheCacheDatesThem) {
  // A night session before the day session: dated by the calendar day before
  // (12-14 21:05, 12-15 00:30) or by the trading day (12-15 21:05).
  const std::vector<STKTICK> calendar = {
      Deal(3000, 1, 0, 0, fixtures::Packed(2026, 12, 14, 21, 5)),
      Deal(3000, 2, 0, 0, fixtures::Packed(2026, 12, 15, 0, 30)),
      Deal(3000, 4, 0, 0, fixtures::Packed(2026, 12, 15, 9, 45)),
  };
  // Only the evening deal gets a new date. It then stands first in the list with the latest time
  // of all, so the times no longer rise from one deal to the next.
  std::vector<STKTICK> trading = calendar;
  trading[0].time = fixtures::Packed(2026, 12, 15, 21, 5);
  struct Case {
    const char* what;
    // The range 2100 to 100 starts later than it ends and so runs over midnight. The last 600
    // minutes reach back from 9:45 to 23:45, which takes in 00:30 and 9:45 (2 + 4) but must leave
    // out 21:05 under either dating.
    charts::PriceVolumeRange range;
    double counted;
  } cases[] = {
      {"the day session", {0, 2, 930, 1000}, 4},
      {"the evening", {0, 2, 2100, 2359}, 1},
      {"over midnight", {0, 2, 2100, 100}, 3},
      {"the last 10 hours", {0, 1, 600, 0}, 6},
  };
  const std::vector<STKTICK>* both[] = {&calendar, &trading};
  for (const std::vector<STKTICK>* deals : both) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      charts::PriceVolumeStats s;
      // All these deals are buys, so buyVolume is the whole volume counted. The natures are not
      // asked for, as the open interest is zero throughout.
      charts::BuildPriceVolume(deals->data(), 3, c.range, 1, 1, false, 0, &s);
      EXPECT_DOUBLE_EQ(s.buyVolume, c.counted);
    }
  }
}

// ---- the view's side panel

// A broker list of dBASE III: numeric IDS(5) and character BROKERNAME(10).
std::string BrokerList(const std::vector<std::pair<int, std::string>>& rows) {
  std::string b(32, '\0');
  b[0] = 3;
  // The header's 16-bit numbers have their low byte first.
  const auto put16 = [&](std::size_t at, int v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  // Just the lowest byte of the record count is written, so the list has to stay below 256 rows.
  b[4] = static_cast<char>(rows.size());
  // Header length: the 32-byte start, two field descriptors of 32 bytes and the end mark, 97 in
  // all. Below it the record length: a deletion flag, 5 digits and 10 characters, 16 bytes. Both
  // must be changed along with the fields added below, or a reader finds the records in the wrong
  // place.
  put16(8, 32 + 2 * 32 + 1);
  put16(10, 1 + 5 + 10);
  // Appends one descriptor: the name padded with zeros, the type at byte 11 and the length at byte
  // 16. The order of the calls is the order of the columns in a record.
  const auto field = [&](const char* name, char type, int length) {
    std::string d(32, '\0');
    std::memcpy(d.data(), name, std::strlen(name));
    d[11] = type;
    d[16] = static_cast<char>(length);
    b += d;
  };
  field("IDS", 'N', 5);
  field("BROKERNAME", 'C', 10);
  b += '\x0D';
  for (const auto& [id, name] : rows) {
    char ids[8];
    std::snprintf(ids, sizeof ids, "%5d", id);
    // A blank in the first byte marks a record that is not deleted.
    b += ' ';
    b += ids;
    // Padded and then cut, so that a name of whatever length takes exactly 10 bytes and the next
    // record starts where it should.
    b += (name + std::string(10, ' ')).substr(0, 10);
  }
  b += '\x1A';
  return b;
}

class SidePanelTest : public charttest::DrawViewTest {
 protected:
  // Undoes what would outlast a test: the loaded broker list, the price picking mode that the unit
  // row test sets to 1, and the data agents. The agents go last, after the base class has taken
  // down its own part.
  void TearDown() override {
    ReleaseBrokerList();
    Settings().grabPriceMode = 0;
    charttest::DrawViewTest::TearDown();
    CDataAgent::ReleaseAll();
  }
  // Replaces the agent's deals with the given list; it does not append. Subscribe the view first,
  // since the agent index comes from the subscription. The assertion leaves only this function, so
  // after a missing agent the calling test still runs on.
  static void Feed(int agent, const std::vector<STKTICK>& deals) {
    ASSERT_NE(CDataAgent::At(agent), nullptr);
    charttest::FeedAgent(agent, deals);
  }
  // Counts the pixels of a rectangle that are close to a colour, leaving out its right and bottom
  // edges and whatever lies outside the picture.
  static int Count(const QImage& img, const RECT& r, COLORREF c) {
    int n = 0;
    // Smoothed text: a pixel near the colour counts.
    for (int y = std::max(0, int(r.top)); y < std::min(img.height(), int(r.bottom)); ++y)
      for (int x = std::max(0, int(r.left)); x < std::min(img.width(), int(r.right)); ++x) {
        const QRgb p = img.pixel(x, y);
        // The differences of the three channels are added up and must stay below 40, so (200, 0,
        // 0) matches (220, 10, 0) with a sum of 30.
        n += std::abs(qRed(p) - Red(c)) + std::abs(qGreen(p) - Green(c)) + std::abs(qBlue(p) - Blue(c)) < 40;
      }
    return n;
  }
  // Tells whether the board gave an item a place. Only the width is looked at.
  static bool Empty(const RECT& r) { return r.right <= r.left; }
};

TEST_F(SidePanelTest, BoardLayoutSeparatorsDepthAndHitRectangles) {
  STKREAL& q = e.Quote(kFuturesMarket, 0);
  q.prevSettle = 3000;
  q.bids[0] = {2999, 5};
  q.asks[0] = {3001, 7};
  TestChartView& v = Open(e.Stk(kFuturesMarket, 0));
  ASSERT_TRUE(v.PanelShown());
  // One quote item, then the bid and the ask: the half row is completed
  // before each group's separator.
  std::memset(v.DetailItems, 0, sizeof v.DetailItems);
  // DetailItems counts from one higher than FormatBoardValue does: 4 is the reference, which is
  // code 3 there, and 17 is the best bid, code 16.
  const std::uint8_t items[] = {4, 17, 27, 200};  // 200: no such item, ignored
  std::memcpy(v.DetailItems, items, sizeof items);
  v.PaintQuoteBoard();
  // Copies, because each paint of the board sets the hit rectangles anew.
  const RECT reference = v.BoardHitRects[10], bid = v.BoardHitRects[5], ask = v.BoardHitRects[4];
  ASSERT_FALSE(Empty(reference));
  // A rectangle's bottom is the first row of pixels below it. The separator takes exactly that
  // row, so the next group starts one further down.
  EXPECT_EQ(bid.top, reference.bottom + 1);
  EXPECT_EQ(ask.top, bid.bottom + 1);
  const QImage board = v.MsgPage()->Picture();
  // The mask drops the alpha byte, so only the colour of the separator is compared.
  EXPECT_EQ(
      board.pixel(2, reference.bottom) & 0xFFFFFF,
      qRgb(Red(charttest::SchemeKey(14)), Green(charttest::SchemeKey(14)), Blue(charttest::SchemeKey(14))) & 0xFFFFFF);
  // Only the best level: no depth rows, no rectangles for them.
  std::memset(v.DetailItems, 0, sizeof v.DetailItems);
  LoadDetailItems(kFuturesMarket, v.DetailItems);
  v.PaintQuoteBoard();
  // 4 and 5 are the best ask and bid. The others are the deeper levels, from the fifth ask at the
  // top to the fifth bid at the bottom.
  for (int i : {0, 1, 2, 3, 6, 7, 8, 9}) EXPECT_TRUE(Empty(v.BoardHitRects[i])) << i;
  const int shallow = v.BoardHeight;
  EXPECT_EQ(v.MsgPage()->height(), shallow);
  // A second level turns the depth on: a taller board pushes the grid down.
  q.bids[1] = {2998, 3};
  // A single bid on level 2 is enough to give all ten price cells a place, including the levels
  // that have no price.
  v.PaintQuoteBoard();
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(Empty(v.BoardHitRects[i])) << i;
  EXPECT_GT(v.BoardHeight, shallow);
  EXPECT_EQ(v.MsgPage()->height(), v.BoardHeight);
  EXPECT_EQ(v.StringGrid1()->y(), v.BoardHeight);
  // The grid below takes what height is left, cut down to whole rows.
  EXPECT_EQ(v.StringGrid1()->height() % v.DealGrid.rowHeight, 0);
}

TEST_F(SidePanelTest, BoardColoursAndTheDoubleClickPick) {
  STKREAL& q = e.Quote(kHongKong, 0);
  q.prevSettle = 45000;
  q.high = 45670;
  q.low = 44100;
  q.asks[4].price = 45990;  // level 5, the board's top cell
  TestChartView& v = Open(e.Stk(kHongKong, 0));
  v.Activate();
  e.env.driver.ProcessPending();
  v.PaintQuoteBoard();
  const QImage board = v.MsgPage()->Picture();
  // Above the reference in the up colour, below it in the down colour.
  EXPECT_GT(Count(board, v.BoardHitRects[13], charttest::SchemeKey(21)), 0);
  // The high must show no pixel near the down colour either, which would reveal a cell painted in
  // both.
  EXPECT_EQ(Count(board, v.BoardHitRects[13], charttest::SchemeKey(19)), 0);
  EXPECT_GT(Count(board, v.BoardHitRects[11], charttest::SchemeKey(19)), 0);
  // A double click picks the price under the mouse (the default mode).
  hosts_.prices.clear();
  const RECT high = v.BoardHitRects[13];
  // The double click handler takes no position and goes by the last mouse move, so the move has to
  // be sent and processed first. The hit rectangles are relative to the panel, hence
  // PanelRect().left.
  e.env.driver.Mouse(WM_MOUSEMOVE, v.Handle(), v.PanelRect().left + high.left + 1, high.top + 1);
  e.env.driver.ProcessPending();
  v.MsgPageDblClick();
  ASSERT_EQ(hosts_.prices.size(), 1u);
  // The host gets the real price, 45670 / 1000, not the raw number.
  EXPECT_DOUBLE_EQ(hosts_.prices[0].second, 45.67);
}

TEST_F(SidePanelTest, UnitRowConvertsEveryPriceAndPicksNothing) {
  // The fields are factor, native unit, converted unit, decimals and currency, parted by bars;
  // blanks around them are to be ignored. Both files must be written before LoadProductSettings
  // reads them. The multiplier is then the factor times the currency's rate, 2.5 * 6.2 = 15.5.
  mkt::WriteProfileString("..\\cfg\\forfur.ini", "PARAM", "CL", Gbk(" 2.5 | 美元/桶 |元/吨|2| USD "));
  mkt::WriteProfileString("..\\cfg\\forex.ini", "FOREX", "USD", "6.2");
  STKREAL& q = e.Quote(kForeignFutures, 0);
  q.prevSettle = 1000;
  q.last = 1000;
  q.bids[0] = {990, 1};
  TestChartView& v = Open(e.Stk(kForeignFutures, 0));
  v.Activate();
  v.LoadProductSettings();
  EXPECT_DOUBLE_EQ(v.PriceMultiplier, 15.5);
  EXPECT_STREQ(v.NativeUnitText, Gbk("美元/桶").c_str());
  v.PaintQuoteBoard();
  const RECT unit = v.BoardHitRects[17];
  ASSERT_FALSE(Empty(unit));
  std::string text;
  int slot = 0;
  v.FormatQuoteItem(&text, &slot, 16);
  EXPECT_EQ(text, "9.90");
  Settings().grabPriceMode = 1;  // a single click would pick a price
  // Puts the mouse on the unit row first, so that the empty price list below proves something: in
  // this mode a click elsewhere on the board could pick a price.
  e.env.driver.Mouse(WM_MOUSEMOVE, v.Handle(), v.PanelRect().left + unit.left + 2, unit.top + 2);
  e.env.driver.ProcessPending();
  const int before = main_->Count(2629);
  v.MsgPageMouseDown(false, (unit.left + unit.right) / 2, (unit.top + unit.bottom) / 2);
  e.env.driver.ProcessPending();
  EXPECT_EQ(v.CurrencyConversion, 1);
  EXPECT_EQ(main_->Count(2629), before + 1);
  EXPECT_TRUE(hosts_.prices.empty());
  v.FormatQuoteItem(&text, &slot, 16);
  // 9.90 * 15.5 = 153.45, and for the last price 10.00 * 15.5 = 155.00. The quote record itself
  // stays as it was, which is why switching back gives 10.00 again.
  EXPECT_EQ(text, "153.45");
  v.FormatQuoteItem(&text, &slot, 0);
  EXPECT_EQ(text, "155.00");
  v.MsgPageMouseDown(false, unit.left, unit.top);  // the bounds count
  v.FormatQuoteItem(&text, &slot, 0);
  EXPECT_EQ(text, "10.00");
}

TEST_F(SidePanelTest, DealGridLayoutsAndTheBigOrderFilter) {
  TestChartView& v = Open(e.Stk(kFuturesMarket, 0));
  v.SubscribeAgent(kAgentTicks);
  // The volumes 5, 10, 20 and 3 against the thresholds: 1 keeps all four, 10 keeps two since an
  // equal volume counts, and 21 keeps none. The row counts include the header row.
  Feed(v.TickAgent(), {Deal(3000, 5, 100, 0), Deal(3001, 10, 110, 0), Deal(3002, 20, 90, 1), Deal(3001, 3, 90, 1)});
  struct Case {
    int threshold;
    int rows;
    const char* header;
    const char* firstVolume;
  } cases[] = {{1, 5, "现手", "5"}, {10, 3, "√大单", "10"}, {21, 1, "√大单", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold);
    v.BigOrderThreshold = c.threshold;
    v.FillDealGrid(true);
    EXPECT_EQ(v.DealGrid.colCount, 5);
    EXPECT_EQ(v.DealGrid.rowCount, c.rows);
    // The header is fixed only when a deal row follows it. With the header alone the grid has no
    // fixed row.
    EXPECT_EQ(v.DealGrid.fixedRows, c.rows >= 2 ? 1 : 0);
    if (c.rows >= 2) {
      EXPECT_EQ(v.DealCell(2, 0).text, Gbk(c.header));
      EXPECT_EQ(v.DealCell(2, 1).text, c.firstVolume);
    }
  }
  // The other markets' layouts.
  TestChartView& stock = Open(e.Stk(kStockMarket, 1));
  EXPECT_EQ(stock.DealGrid.colCount, 3);
  EXPECT_EQ(stock.DealGrid.colWidths[1], stock.DealGrid.colWidths[2]);
  TestChartView& index = Open(e.Stk(kStockMarket, 0));
  index.SubscribeAgent(kAgentTicks);
  // The amounts run up over the day, so a row shows the step from the deal before: 1.5e8 - 5e6 =
  // 1.45e8, or 1.45亿.
  Feed(index.TickAgent(), {Deal(100, 1, 5e6f, 0), Deal(100, 1, 1.5e8f, 0)});
  index.BigOrderThreshold = 0;
  index.FillDealGrid(true);
  EXPECT_EQ(index.DealCell(2, 0).text, Gbk("现额"));
  EXPECT_EQ(index.DealCell(2, 2).text, Gbk("1.45亿"));  // the amount since the deal before
}

TEST_F(SidePanelTest, DealNaturesAgainstThePreviousDealOrTheQuote) {
  e.Quote(kFuturesMarket, 0).prevOpenInterest = 100;
  TestChartView& v = Open(e.Stk(kFuturesMarket, 0));
  // Only the newest deals: the first of a short list is the day's first.
  v.SubscribeAgent(kAgentRecentTicks);
  // The open interest starts from the quote's 100 and moves by +5, -5, 0, +2 and -3 against
  // volumes of 5, 5, 3, 4 and 4. A move equal to the volume is 双开 or 双平, no move is a change of
  // hands, and a smaller move is named by the side: a buy that adds opens long, a buy that reduces
  // closes short.
  Feed(v.TickDetailAgent(), {Deal(3000, 5, 105, 0), Deal(3000, 5, 100, 0), Deal(3000, 3, 100, 1), Deal(3000, 4, 102, 0),
                             Deal(3000, 4, 99, 0)});
  v.FillDealGrid(true);
  const char* words[] = {"双开", "双平", "空换", "多开", "空平"};
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(v.DealCell(4, row).text, Gbk(words[row - 1])) << row;
  EXPECT_EQ(v.DealCell(3, 1).text, "+5");
  EXPECT_EQ(v.DealCell(4, 3).colour, charttest::SchemeKey(19));
  // Newest first turns the rows round.
  v.m_Attr.Property |= kPropertyNewestDealOnTop;
  v.FillDealGrid(true);
  EXPECT_EQ(v.DealCell(4, 1).text, Gbk("空平"));
  // The rows have to run oldest first again for the checks that follow.
  v.m_Attr.Property &= ~kPropertyNewestDealOnTop;
  // Sixty held, fifty listed: the first listed compares with the one before it.
  std::vector<STKTICK> many(60, Deal(3000, 1, 500, 0));
  // The first of the 50 listed deals is number 10, the only one with 501. Against number 9 it
  // moves by +1, equal to its volume, hence 双开; against the quote's 100 it would show +401.
  many[10].amount = 501;
  Feed(v.TickDetailAgent(), many);
  v.FillDealGrid(true);
  EXPECT_EQ(v.DealGrid.rowCount, 51);
  EXPECT_EQ(v.DealCell(3, 1).text, "+1");
  EXPECT_EQ(v.DealCell(4, 1).text, Gbk("双开"));
}

TEST_F(SidePanelTest, PausedGridKeepsItsRowWhileDealsArriveAndScrolling) {
  TestChartView& v = Open(e.Stk(kFuturesMarket, 0));
  v.SubscribeAgent(kAgentTicks);
  std::vector<STKTICK> deals(40, Deal(3000, 1, 500, 0));
  Feed(v.TickAgent(), deals);
  v.FillDealGrid(true);
  DealGridState& g = v.DealGrid;
  // Row 0 is the header, so the 40 deals take rows 1 to 40 and the newest is the current row.
  ASSERT_EQ(g.row, 40);
  const int visible = v.DealGridVisibleRows();
  ASSERT_GT(visible, 4);
  // The header takes one of the visible rows. With 10 visible, 9 deals fit, and the top row is 41
  // - 9 = 32, which shows rows 32 to 40.
  EXPECT_EQ(g.topRow, 41 - (visible - 1));
  v.StringGrid1DblClick();
  ASSERT_EQ(v.DealGridPaused, 1);
  // Select the third shown row, then let deals arrive.
  v.StringGrid1MouseDown(false, 5, 3 * g.rowHeight + 2);
  const int chosen = g.row, place = g.row - g.topRow;
  deals.resize(45, Deal(3001, 1, 500, 0));
  Feed(v.TickAgent(), deals);
  v.FillDealGrid(false);
  EXPECT_EQ(g.rowCount, 46);
  // The grid grows by five rows, yet the selection stays on the same deal instead of jumping to
  // the newest.
  EXPECT_EQ(g.row, chosen);
  // Scrolling keeps the selection at its place on screen.
  v.SetDealGridTopRow(g.topRow - 3);
  // The handler is called by hand after the top row is set; it is what moves the selection along
  // with the scrolled rows.
  v.StringGrid1TopLeftChanged();
  EXPECT_EQ(g.row - g.topRow, place);
  // Double-clicking again follows the newest deal.
  v.StringGrid1DblClick();
  EXPECT_EQ(v.DealGridPaused, 0);
  EXPECT_EQ(g.row, 45);
}

// Deals pushed one at a time, as the live-quote client hands them to the
// agents, add their rows to the grid at the agent's notice: its rows, the shown and current rows,
// the cells and the picture are those a full refill of the same deals makes.
TEST_F(SidePanelTest, PushedDealsAddTheirRowsAsAFullRefillShowsThem) {
  TMarketData* m = TDataIO::Market(kFuturesMarket);
  // The session runs from minute 0 to minute 1440.
  m->MutableInfo().classes[0].dayStart = 0;  // trading round the clock
  m->MutableInfo().classes[0].dayEnd = 1440;
  m->SetMarketTime(fixtures::Packed(2026, 12, 15, 10, 0));
  STKREAL& q = e.Quote(kFuturesMarket, 0);
  q.prevSettle = 3003;
  q.prevOpenInterest = 500;
  q.amount = 500;
  int pushed = 0;
  // Price, volume, open interest and side repeat every 7, 5, 3 and 2 pushes, so the rows mix
  // rises, falls and unchanged prices (around 3003) with many natures. The counter and the quote
  // carry on from one case to the next.
  auto push = [&](TestChartView& v) {
    ++pushed;
    q.last = 3000 + static_cast<std::uint32_t>(pushed % 7);
    q.currentVolume = 1.0f + static_cast<float>(pushed % 5);
    q.volume += q.currentVolume;
    q.amount += static_cast<float>(pushed % 3 - 1);
    CDataAgent::DispatchQuote(v.m_Attr.instrument.Value(), q, kAgentTraded | (pushed % 2 ? kAgentOuter : kAgentInner));
    e.env.driver.ProcessPending();
    // False asks for new rows only, while true refills the whole grid. The test compares these two
    // ways.
    v.FillDealGrid(false);  // the chart forms' handling of the agent's notice
  };
  // Everything about the grid that the two ways have to agree on, copied out so that it outlives
  // the refill.
  struct Shot {
    int rowCount, fixedRows, topRow, row;
    std::vector<int> widths;
    std::vector<std::pair<std::string, COLORREF>> cells;
    QImage picture;
  };
  auto shoot = [](TestChartView& v) {
    const DealGridState& g = v.DealGrid;
    Shot s{g.rowCount, g.fixedRows, g.topRow, g.row, std::vector<int>(g.colWidths, g.colWidths + 5), {}, {}};
    for (int row = 0; row < g.rowCount; ++row)
      for (int col = 0; col < g.colCount; ++col) {
        const DealCellText c = v.DealCell(col, row);
        s.cells.emplace_back(c.text, c.colour);
      }
    s.picture = v.StringGrid1()->Picture();
    return s;
  };
  // The grid's picture as a paint of the whole grid makes it now (into an
  // image of its own; the grid's next paint then draws all of it again, and
  // the one after that is back to moving rows).
  auto painted = [](TestChartView& v) {
    QImage whole(v.StringGrid1()->size(), QImage::Format_RGB32);
    platform::Dc dc(whole);
    v.StringGrid1()->PaintTo(&dc);
    v.StringGrid1()->Picture();
    return whole;
  };
  const struct {
    const char* what;
    int agent;
    int threshold;
    std::uint32_t property;
    int deals;
  } cases[] = {
      {"the newest 50 of more", kAgentRecentTicks, 0, 0, 75},
      {"all the day's deals", kAgentTicks, 0, 0, 45},
      {"big orders of the day", kAgentTicks, 3, 0, 45},
      {"big orders among the newest 50", kAgentRecentTicks, 3, 0, 75},
      {"newest on top", kAgentRecentTicks, 0, kPropertyNewestDealOnTop, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestChartView& v = Open(e.Stk(kFuturesMarket, 0), {}, nullptr, c.property);
    ASSERT_TRUE(v.PanelShown());
    v.SubscribeAgent(c.agent);
    v.BigOrderThreshold = c.threshold;
    v.FillDealGrid(true);
    // Kept to make sure later that rows really were added; two grids that both stayed empty would
    // also be equal.
    const int first = v.DealGrid.rowCount;
    for (int i = 1; i <= c.deals; ++i) {
      push(v);
      // Only now and then, because the check itself makes the grid draw everything afresh. The
      // pushes in between are the ones that move rows already drawn.
      if (i % 7 == 0) {
        const QImage shown = v.StringGrid1()->Picture();
        EXPECT_TRUE(shown == painted(v)) << i;
      }
      if (i != 20 && i != c.deals) continue;
      SCOPED_TRACE(i);
      // Has to be taken before the refill replaces the added rows. At 20 the refilled grid is also
      // the start for the later pushes, so the final comparison covers adding rows to a refilled
      // grid.
      const Shot added = shoot(v);
      v.FillDealGrid(true);
      const Shot full = shoot(v);
      EXPECT_EQ(added.rowCount, full.rowCount);
      EXPECT_GT(added.rowCount, first);
      EXPECT_EQ(added.fixedRows, full.fixedRows);
      EXPECT_EQ(added.topRow, full.topRow);
      EXPECT_EQ(added.row, full.row);
      EXPECT_EQ(added.widths, full.widths);
      EXPECT_EQ(added.cells, full.cells);
      EXPECT_TRUE(added.picture == full.picture);
    }
    if (c.agent == kAgentRecentTicks && c.threshold == 0) {
      EXPECT_EQ(v.DealGrid.rowCount, 51);
    }
  }
  // Held for browsing: the marked row stepped, deals arriving under it, the
  // grid scrolled; each picture as a whole paint makes it.
  TestChartView& v = Open(e.Stk(kFuturesMarket, 0));
  v.SubscribeAgent(kAgentRecentTicks);
  v.FillDealGrid(true);
  for (int i = 0; i < 60; ++i) push(v);
  v.StringGrid1DblClick();  // browsing takes all the day's deals: those from now on
  ASSERT_EQ(v.DealGridPaused, 1);
  for (int i = 0; i < 40; ++i) push(v);
  // Without more rows than fit, the scrolling steps would move nothing.
  ASSERT_GT(v.DealGrid.rowCount, v.DealGridVisibleRows());
  // The steps build on each other, each working on the grid as the one before left it, so their
  // order matters. The second double click goes back to following the newest deal, and the last
  // push checks that.
  const std::function<void()> steps[] = {
      [&] { v.StepDealGridRow(38); }, [&] { v.StepDealGridRow(38); }, [&] { push(v); },
      [&] { v.StepDealGridRow(40); }, [&] { v.SetDealGridTopRow(v.DealGrid.topRow - 3); v.StringGrid1()->Repaint(); },
      [&] { push(v); }, [&] { v.StringGrid1DblClick(); }, [&] { push(v); }};
  int step = 0;
  for (const auto& s : steps) {
    s();
    const QImage shown = v.StringGrid1()->Picture();
    EXPECT_TRUE(shown == painted(v)) << "step " << step++;
  }
}

TEST_F(SidePanelTest, BrokerQueueWithNamesFromTheBrokerList) {
  TMarketData* hk = TDataIO::Market(kHongKong);
  ASSERT_NE(hk->BrokerQueues(), nullptr);
  STKBROKERQ& q = hk->BrokerQueues()[0];
  std::memset(&q, 0, sizeof q);
  q.buyCount = 3;
  q.sellCount = 1;
  // Each entry takes three bytes: a kind, then a number with its low byte first. Kind 0 is a
  // broker number and kind 1 a spread step.
  const std::uint8_t buy[] = {0, 150, 0, 1, 2, 0, 0, 50, 0};  // 150, a spread step of 2, 50
  std::memcpy(q.entries, buy, sizeof buy);
  const std::uint8_t sell[] = {0, 0x5E, 0x01};  // 350
  // The sell side starts after room for 40 buy entries of three bytes each, 120 bytes in. Its
  // number is 0x015E = 350.
  std::memcpy(q.entries + 120, sell, sizeof sell);
  TestChartView& v = Open(e.Stk(kHongKong, 0));
  const std::string file = e.env.cfg("Brokerlist.dbf");
  struct Refusal {
    const char* bytes;
    const char* box;
  } refusals[] = {{nullptr, "经纪商序号文件丢失，无法显示经纪队列。  "},
                  {"not a table", "经纪商序号文件格式错误，无法显示经纪队列。  "}};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.box);
    // Deletes the list first, so the first case meets a missing file and the second nothing but
    // its own bytes.
    platform::DeleteFilePath(file);
    if (r.bytes != nullptr) platform::testing::WriteBytes(file, r.bytes);
    e.env.driver.Dialogs().Clear();
    v.RunMenuCommand(kMenuShowbroker);
    ASSERT_EQ(e.env.driver.Dialogs().Boxes().size(), 1u);
    EXPECT_EQ(e.env.driver.Dialogs().Boxes()[0].text, r.box);
    EXPECT_EQ(e.env.driver.Dialogs().Boxes()[0].caption, "警告");
    EXPECT_EQ(v.BrokerQueueShown, 0);
  }
  platform::testing::WriteBytes(file, BrokerList({{100, "Alpha"}, {200, "Beta"}, {300, "Gamma"}}));
  // The same command works as soon as a proper list is there, so an earlier refusal must not be
  // remembered.
  v.RunMenuCommand(kMenuShowbroker);
  ASSERT_EQ(v.BrokerQueueShown, 1);
  EXPECT_EQ(v.MenuItem(kMenuShowbroker)->caption, "显示成交明细(&B)");
  EXPECT_EQ(hosts_.brokerQueues.back(), 0);
  EXPECT_EQ(v.DealGrid.colCount, 2);
  // The header and all 40 places of a side, however few are filled.
  EXPECT_EQ(v.DealGrid.rowCount, 41);
  EXPECT_EQ(v.DealCell(0, 0).text, Gbk("买队列"));
  EXPECT_EQ(v.DealCell(0, 1).text, "0150");
  EXPECT_EQ(v.DealCell(0, 2).text, "  -2");
  EXPECT_EQ(v.DealCell(1, 1).text, "0350");
  EXPECT_EQ(v.DealCell(1, 2).text, "");
  struct Name {
    int column, row;
    // A number belongs to the broker with the highest listed number not above it: 150 to Alpha at
    // 100, 350 to Gamma at 300. 50 lies below the first one and has no name; neither has a spread
    // step nor the header.
    const char* name;
  } names[] = {{0, 1, "Alpha"}, {0, 2, ""}, {0, 3, ""}, {1, 1, "Gamma"}, {0, 0, ""}};
  for (const Name& n : names) {
    // Starts with some text, so an entry without a name passes only if the call clears the buffer.
    char text[64] = "x";
    v.BrokerNameOfQueueEntry(n.column, n.row, text, sizeof text);
    EXPECT_STREQ(text, n.name) << n.column << "," << n.row;
  }
  v.RunMenuCommand(kMenuShowbroker);
  EXPECT_EQ(v.BrokerQueueShown, 0);
  EXPECT_EQ(v.MenuItem(kMenuShowbroker)->caption, "显示经纪队列(&B)");
}

TEST_F(SidePanelTest, StatisticsDialogRoundTripSavesOnlyAsDefault) {
  TestChartView& v = Open(e.Stk(kFuturesMarket, 0));
  const std::string ui = UserFile("defui.ini");
  struct Case {
    const char* what;
    std::function<void(TPriceVolumeSettingDialog*)> edit;
    bool save;
    int result;
    // The view's settings after the case. The cases run on one view and build on each other: the
    // second starts from what the first left, and the third keeps the volume limit of 10 although
    // it doesn't touch it.
    charts::PriceVolumeRange after;
  } cases[] = {
      {"the latest 30 minutes, not saved",
       [](TPriceVolumeSettingDialog* d) {
         d->VolumeLimit->setText("10");
         d->Near->setChecked(true);
         d->TimeLimit->setText("30");
       },
       false,
       IDOK,
       {10, 1, 30, 0}},
      {"cancel changes nothing",
       [](TPriceVolumeSettingDialog* d) { d->All->setChecked(true); },
       true,
       IDCANCEL,
       {10, 1, 30, 0}},
      {"a clock range, saved",
       [](TPriceVolumeSettingDialog* d) {
         d->Range->setChecked(true);
         d->StartTime->setTime(QTime(9, 30));
         d->EndTime->setTime(QTime(10, 0));
       },
       true,
       IDOK,
       {10, 2, 930, 1000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    charts::PriceVolumeRange shown;
    // Set up before the click, as the answer runs while the dialog is open. It reads the range
    // before editing, which shows whether the dialog opened with the view's present settings.
    e.env.driver.Dialogs().AnswerDialog("PriceVolumeSettingDialog", c.result,
                                        [&](const platform::ModalDialogCall& call) {
                                          auto* d = static_cast<TPriceVolumeSettingDialog*>(call.dialog);
                                          shown = d->ChosenRange();
                                          c.edit(d);
                                          d->Default->setChecked(c.save);
                                        });
    const charts::PriceVolumeRange before{v.VolLimit, v.TimeLimit, v.TimeParam1, v.TimeParam2};
    v.TabChooser()->SetTabIndex(1);
    const int W = v.PriceVolume()->width();
    // A click here, just right of the middle near the top of the statistics pane, opens the
    // dialog. The tab must have been switched to that pane first.
    v.PriceVolumeMouseDown(W / 2 + 10, 8);
    EXPECT_EQ(shown.volLimit, before.volLimit);
    EXPECT_EQ(shown.timeLimit, before.timeLimit);
    EXPECT_EQ(v.VolLimit, c.after.volLimit);
    EXPECT_EQ(v.TimeLimit, c.after.timeLimit);
    EXPECT_EQ(v.TimeParam1, c.after.timeParam1);
    EXPECT_EQ(v.TimeParam2, c.after.timeParam2);
    // The key is absent until something is saved, so the default comes back: OK without the
    // default box writes nothing, and neither does Cancel with it ticked. The saving case has to
    // stay last, since its 930 remains in the file.
    const std::string saved = mkt::ProfileString(ui, "PVStatistic", "TimeParam1", "none", 15);
    EXPECT_EQ(saved, c.save && c.result == IDOK ? "930" : "none");
  }
}

TEST_F(SidePanelTest, StatisticsDialogRefusesRangesItCannotTake) {
  struct Case {
    const char* what;
    std::function<void(TPriceVolumeSettingDialog*)> edit;
    const char* warning;  // null: taken
  } cases[] = {
      {"a range ending before it starts",
       [](TPriceVolumeSettingDialog* d) {
         d->Range->setChecked(true);
         d->StartTime->setTime(QTime(15, 0));
         d->EndTime->setTime(QTime(9, 0));
       },
       "起始时间应早于结束时间。  "},
      {"a range of no length",
       [](TPriceVolumeSettingDialog* d) {
         d->Range->setChecked(true);
         d->StartTime->setTime(QTime(9, 0));
         d->EndTime->setTime(QTime(9, 0));
       },
       nullptr},
      {"a volume past 32767", [](TPriceVolumeSettingDialog* d) { d->VolumeLimit->setText("40000"); },
       "数量限制不能超过 32767。  "},
      {"the latest 241 minutes",
       [](TPriceVolumeSettingDialog* d) {
         d->Near->setChecked(true);
         d->TimeLimit->setText("241");
       },
       "分钟数不能超过 240。  "},
      {"the latest 240 minutes",
       [](TPriceVolumeSettingDialog* d) {
         d->Near->setChecked(true);
         d->TimeLimit->setText("240");
       },
       nullptr},
      {"minutes are not checked for 全部",
       [](TPriceVolumeSettingDialog* d) {
         // The limit of 240 minutes applies to the latest minutes alone, so 999 passes while
         // another choice is ticked.
         d->All->setChecked(true);
         d->TimeLimit->setText("999");
       },
       nullptr},
  };
  for (const Case& c : cases) {
    // A new dialog with the default range for each case, so no edit carries over to the next.
    TPriceVolumeSettingDialog d(0);
    d.Show(charts::PriceVolumeRange{});
    c.edit(&d);
    // The boxes of earlier cases stay recorded, so the count before the click is the one to
    // compare with.
    const std::size_t boxes = e.env.driver.Dialogs().Boxes().size();
    // Cleared first, so that IDOK afterwards can only come from this click.
    d.setResult(0);
    d.OK->click();
    if (c.warning == nullptr) {
      EXPECT_EQ(d.result(), IDOK) << c.what;
      EXPECT_EQ(e.env.driver.Dialogs().Boxes().size(), boxes) << c.what;
      continue;
    }
    EXPECT_NE(d.result(), IDOK) << c.what << ": the dialog stays open";
    ASSERT_EQ(e.env.driver.Dialogs().Boxes().size(), boxes + 1) << c.what;
    EXPECT_EQ(e.env.driver.Dialogs().Boxes().back().text, c.warning);
    EXPECT_EQ(e.env.driver.Dialogs().Boxes().back().caption, "提示");
  }
}

TEST_F(SidePanelTest, StatisticsOfAnInstrumentWithoutDealsStartFromZero) {
  e.Quote(kFuturesMarket, 0).prevOpenInterest = 100;
  TestChartView& v = Open(e.Stk(kFuturesMarket, 0));
  v.SubscribeAgent(kAgentTicks);
  Feed(v.TickAgent(), {Deal(3000, 5, 105, 0), Deal(3001, 5, 105, 1)});
  v.RebuildPriceVolumeMaps();
  // First make sure there is something to lose: the first deal moves the open interest from 100 to
  // 105, equal to its volume of 5.
  EXPECT_GT(v.NaturePercents[charts::kShareDoubleOpen], 0);
  EXPECT_GT(v.BuyAveragePrice, 0);
  // Another instrument, no deals yet: nothing of the first one stays.
  Feed(v.TickAgent(), {});
  // With no deals to go through, the rebuild must still reset maps, shares, averages and volumes,
  // or the old figures would be shown for the new instrument.
  v.RebuildPriceVolumeMaps();
  EXPECT_TRUE(v.VolumeByPrice.empty());
  for (float p : v.NaturePercents) EXPECT_EQ(p, 0);
  EXPECT_EQ(v.BuyAveragePrice, 0);
  EXPECT_EQ(v.BuyVolume + v.SellVolume, 0);
  // A pane without height ignores the hover.
  v.PricePaneRatio = 0;
  v.PriceVolumeMouseMove(10, 40);
  EXPECT_EQ(v.HoverRatio, -1);
}

}  // namespace
