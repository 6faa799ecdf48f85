// The K-line chart's window-free texts and rules: event marks and their tips,
// the data window's values, the time-axis label run, pane-title pieces and
// the price pane's margins.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "../formula/IndexStoreTestSupport.h"
#include "../formulaui/IndexPaintTestSupport.h"
#include "core/PackedTime.h"
#include "kline/KLineMarks.h"
#include "kline/TTechText.h"
#include "platform/text/GbkCodec.h"

namespace {

using platform::GBK;

// Titles count up from T1 in argument order, so a title in an expected tip tells which date it
// came from. The dates are given oldest first, as the lookups below expect.
std::vector<InfoMineRecord> Mines(std::initializer_list<std::uint32_t> dates) {
  std::vector<InfoMineRecord> v;
  int i = 0;
  for (std::uint32_t d : dates) v.push_back({d, "T" + std::to_string(++i)});
  return v;
}

TEST(ChartMarks, InfoMineTipListsTheSixNewestAndHintsAtMore) {
  const auto nine = Mines({20240101, 20240102, 20240103, 20240104, 20240105, 20240106, 20240107, 20240108, 20240109});
  const std::string head = GBK("历史信息地雷（双击标记查看）\r\n\r\n");
  // All nine dates fall in the range, but the list runs from T9 down to T4 and then stops. The
  // hint about more entries follows after a blank line.
  EXPECT_EQ(BuildInfoMineTip(nine, 20240101, 20240109),
            head + "T9\r\nT8\r\nT7\r\nT6\r\nT5\r\nT4\r\n" + GBK("\r\n更多内容请双击标记查看。"));
  // Exactly six records match here, which is still a full list: no hint is added and no line break
  // trails the last title.
  EXPECT_EQ(BuildInfoMineTip(nine, 20240104, 20240109), head + "T9\r\nT8\r\nT7\r\nT6\r\nT5\r\nT4");
  // With nothing to list, the result is wholly empty, without even the heading. The reversed range
  // on the next call gives the same.
  EXPECT_EQ(BuildInfoMineTip(nine, 20240110, 20240120), "");
  EXPECT_EQ(BuildInfoMineTip(nine, 20240105, 20240104), "");

  // The repeated date settles which index wins. The range 20240103 to 20240109 covers indexes 1
  // and 2, and the later one, 2, is expected. Gaps, ranges beyond either end and a reversed range
  // all give -1.
  const auto dates = Mines({20240102, 20240105, 20240105, 20240110});
  struct Case {
    std::uint32_t from, to;
    int found;
  } cases[] = {{20240101, 20240101, -1}, {20240101, 20240103, 0},  {20240103, 20240109, 2},
               {20240106, 20240109, -1}, {20240111, 20240130, -1}, {20240110, 20240101, -1}};
  for (const Case& c : cases) EXPECT_EQ(FindInfoMineRecord(dates, c.from, c.to), c.found) << c.from << ".." << c.to;
}

TEST(ChartMarks, IndexRecordsAreReadNewestLastWithTitlesCutAtTheirField) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "kline_mine_test2.idx";
  {
    // The stream lives in its own block so that it is closed, and its bytes written out, before
    // the file is read back.
    std::ofstream f(path, std::ios::binary);
    for (std::uint32_t i = 0; i < 130; ++i) {
      std::uint8_t rec[kInfoMineRecordBytes];
      std::memset(rec, 'X', sizeof rec);  // no terminator anywhere
      // These are only rising numbers, not calendar dates: the last one is 20240129. Each date's
      // final digits equal the record's place in the file, which makes the front and back checks
      // easy to follow.
      const std::uint32_t date = 20240000 + i;
      // The date sits at byte 3 of the record, an unaligned offset, so it is copied bytewise
      // rather than stored through a pointer.
      std::memcpy(rec + 3, &date, 4);
      f.write(reinterpret_cast<const char*>(rec), sizeof rec);
    }
    // Seven bytes of an unfinished record end the file. They must neither become a record nor
    // shift the others, so the last one read is still number 129.
    f.write("partial", 7);
  }
  const std::vector<InfoMineRecord> records = ReadInfoMineIndex(path.string());
  ASSERT_EQ(records.size(), 128u) << "the newest 128 of 130";
  EXPECT_EQ(records.front().date, 20240002u);
  EXPECT_EQ(records.back().date, 20240129u);
  // Each keeps its place in the whole file: the window opens that entry.
  EXPECT_EQ(records.front().entry, 2u);
  EXPECT_EQ(records.back().entry, 129u);
  EXPECT_EQ(records.back().title, std::string(63, 'X')) << "a title without a NUL stops at its field";
  std::filesystem::remove(path);
  // A file that no longer exists reads as an empty list.
  EXPECT_TRUE(ReadInfoMineIndex(path.string()).empty());
}

// The remaining fields stay zero and so add no line to the tip. The amounts are scaled integers:
// below, a bonus of 10000 reads as 1.000 share per ten and a dividend of 150 as 1.50 yuan.
WeightRecord Event(std::uint32_t date, std::uint32_t bonus, std::uint32_t dividend = 0) {
  WeightRecord w{};
  w.date = date;
  w.bonus = bonus;
  w.dividend = dividend;
  return w;
}

TEST(ChartMarks, ExRightsTipsAndTheBarThatCarriesAnEvent) {
  const std::uint32_t fri = MakePackedTime(2024, 3, 1), sat = MakePackedTime(2024, 3, 2),
                      mon = MakePackedTime(2024, 3, 4);
  std::vector<WeightRecord> weights{Event(sat, 10000, 150)};
  // Day bars on Friday and Monday: the Saturday event belongs to Monday's bar.
  const std::uint32_t axis[] = {fri, mon};
  std::uint32_t from = 0, to = 0;
  PositionTimeRange(axis, 0, true, &from, &to);
  EXPECT_FALSE(HasExRightsInRange(weights, from, to));
  PositionTimeRange(axis, 1, true, &from, &to);
  EXPECT_TRUE(HasExRightsInRange(weights, from, to));
  EXPECT_EQ(BuildExRightsTip(weights, from, to, 2, 100),
            GBK("除权日 2024-03-02\r\n每10股送1.000股\r\n每10股送红利1.50元"));

  // Bonus and dividend are zero here, so only the two share counts are written after the date.
  WeightRecord listing{};
  listing.date = mon;
  listing.tradedShares = 5000;
  listing.totalShares = 20000;
  EXPECT_EQ(BuildExRightsTip({listing}, mon, mon, 2, 100),
            GBK("除权日 2024-03-04\r\n上市后流通股本5000万股\r\n上市后总股本20000万股"));

  // A small limit ends the text at the last whole piece.
  const std::string cut = BuildExRightsTip(weights, from, to, 2, 100, 40);
  EXPECT_EQ(cut, GBK("除权日 2024-03-02\r\n每10股送1.000股"));
  EXPECT_LT(cut.size(), 40u);

  // Minute bars: the range starts one minute after the previous bar, 23:59 rolls over.
  const std::uint32_t minutes[] = {MakePackedTime(2024, 3, 1, 23, 59), MakePackedTime(2024, 3, 2, 0, 5)};
  // Adding one to a packed time is not enough here: 23:59 has to carry through the hour and into
  // the next day, giving 00:00 on 2 March.
  PositionTimeRange(minutes, 1, false, &from, &to);
  EXPECT_EQ(from, MakePackedTime(2024, 3, 2, 0, 0));
  EXPECT_EQ(to, minutes[1]);
}

// All four prices are equal, so a test that needs a different open, high or low sets it
// afterwards. The amount also serves as open interest when the market is futures.
KLineBar DayBar(std::uint32_t date, std::uint32_t close, std::uint32_t settle = 0, float amount = 0) {
  KLineBar b{};
  b.time = date;
  b.open = b.high = b.low = b.close = close;
  b.settle = settle;
  b.volume = 1200;
  b.amount = amount;
  return b;
}

TEST(ChartDataWindow, UnitsSettlementRowsAndReferences) {
  struct AmountCase {
    double amount;
    const char* text;
  } amounts[] = {{123456789, "1.23亿"}, {12345, "1.23万"}, {999, "  999.00"}, {2.5e12, "2.50万亿"}};
  // The unit follows the size: 123456789 is divided by 1e8 and 12345 by 1e4, while 999 keeps no
  // unit and is padded to eight characters.
  for (const AmountCase& c : amounts) EXPECT_EQ(AmountText(c.amount), GBK(c.text)) << c.amount;

  const std::uint32_t d1 = MakePackedTime(2024, 3, 4), d2 = MakePackedTime(2024, 3, 5);
  const KLineBar bars[] = {DayBar(d1, 10000, 9900, 300), DayBar(d2, 10200, 0, 320)};
  DataWindowInput in;
  in.bars = bars;
  in.barCount = 2;
  in.bar = 1;
  in.marketType = 2;
  in.divisor = 100;
  in.decimals = 2;
  in.period = 8;
  DataWindowContent c = FillDataWindow(in);
  EXPECT_TRUE(c.settlementRows);
  EXPECT_EQ(c.amountCaption, GBK("持    仓"));
  EXPECT_EQ(c.values[kDwDate].text, "20240305");
  // The previous bar settled at 9900 and this one closes at 10200, so the change is 300 / 100 =
  // 3.00 and the percentage 300 / 9900 = 3.03.
  EXPECT_EQ(c.values[kDwChange].text, "+3.00") << "futures on the day chart: against the previous settlement";
  EXPECT_EQ(c.values[kDwPercent].text, "+3.03%");
  EXPECT_EQ(c.values[kDwAmount].text, "320");
  EXPECT_EQ(c.values[kDwClose].colour, 21);

  in.period = 4;  // the same contract on five minutes
  c = FillDataWindow(in);
  EXPECT_FALSE(c.settlementRows);
  // The reference is now the previous close of 10000, giving 200 / 100 = 2.00.
  EXPECT_EQ(c.values[kDwChange].text, "+2.00") << "against the previous close";

  // The first bar: reference 0, no change, every price counts as rising.
  in.bar = 0;
  c = FillDataWindow(in);
  // Without a special case the zero reference would make this +100.00. The colour still compares
  // with zero, hence rising; the history table instead shows its first bar as flat.
  EXPECT_EQ(c.values[kDwChange].text, "+0.00");
  EXPECT_EQ(c.values[kDwPercent].text, "+0.00%");
  EXPECT_EQ(c.values[kDwOpen].colour, 21);

  // Today's bar on the day chart follows the live quote, and a quote without
  // a reference gives 0 % rather than a division by zero.
  STKREAL quote{};
  quote.last = 10500;
  quote.prevSettle = 10000;
  in.period = 8;
  in.bar = 1;
  in.quote = &quote;
  // The trading date equals the date of bar 1, which is what ties the quote to that bar. The
  // change becomes (10500 - 10000) / 100 = 5.00.
  in.tradingDate = d2;
  c = FillDataWindow(in);
  EXPECT_EQ(c.values[kDwChange].text, "+5.00");
  EXPECT_EQ(c.values[kDwPercent].text, "+5.00%");
  EXPECT_EQ(c.values[kDwClose].text, "102.00") << "the close stays the bar's";
  // The input holds a pointer to the quote, so this edit is seen by the next call without setting
  // the field again.
  quote.prevSettle = 0;
  c = FillDataWindow(in);
  EXPECT_EQ(c.values[kDwPercent].text, "+0.00%");

  in.marketType = 1;
  // No bar is selected, so every value shows dashes even though a quote is still attached. The
  // caption depends on the market type alone.
  in.bar = -1;
  c = FillDataWindow(in);
  EXPECT_EQ(c.amountCaption, GBK("成交金额"));
  for (const DataWindowValue& v : c.values) EXPECT_EQ(v.text, "------");
}

TEST(ChartHistoryTable, HeadersRowsColoursAndUnits) {
  struct HeaderCase {
    int marketType;
    const char* last;
  } headers[] = {{1, "成交额"}, {2, "持仓量"}, {8, "订货量"}, {7, "成交额"}};
  // Column 6 is the one whose heading changes with the market type; types 1 and 7 share a heading.
  for (const HeaderCase& h : headers) EXPECT_EQ(HistoryHeader(6, h.marketType), GBK(h.last)) << h.marketType;
  EXPECT_EQ(HistoryHeader(0, 2), GBK("时间"));
  EXPECT_EQ(HistoryHeader(5, 2), GBK("成交量"));

  // Three bars: up from the first, then down; the opens lie between.
  const std::uint32_t d1 = MakePackedTime(2024, 3, 4), d2 = MakePackedTime(2024, 3, 5),
                      d3 = MakePackedTime(2024, 3, 6, 9, 35);
  KLineBar bars[] = {DayBar(d1, 10000, 0, 123456789), DayBar(d2, 10200, 0, 5000), DayBar(d3, 10100, 0, 0)};
  bars[1].open = 10000;  // equal to the close before it
  // Every price in a row is coloured against the previous bar's close, so this low of 90.00 is
  // falling against 102.00.
  bars[2].low = 9000;
  HistoryTableInput in;
  in.bars = bars;
  in.barCount = 3;
  in.marketType = 1;
  in.divisor = 100;
  in.decimals = 2;
  in.volumeUnit = 100;
  struct CellCase {
    // Data rows count from 1: row 1 is bars[0], and row 4 lies past the three bars.
    int column, row;
    const char* text;
    int colour, align;
  } cells[] = {
      {0, 1, "2024-03-04", 31, 1}, {4, 1, "100.00  ", 20, 2},  // the first bar has nothing before it: flat
      {4, 2, "102.00  ", 21, 2},   {1, 2, "100.00  ", 20, 2}, {4, 3, "101.00  ", 19, 2},
      {3, 3, "90.00   ", 19, 2},   {5, 2, "      12", 31, 2},  // 1200 in lots of 100
      {6, 1, "12345.68", 31, 2},                               // a stock market's amount in 万
      {4, 4, "", 31, 2},                                       // no such bar
  };
  for (const CellCase& c : cells) {
    const HistoryCell cell = HistoryCellAt(in, c.column, c.row);
    EXPECT_EQ(cell.text, c.text) << c.column << "," << c.row;
    // An empty cell has nothing to draw, so its colour and alignment are left unchecked.
    if (cell.text.empty()) continue;
    EXPECT_EQ(cell.colour, c.colour) << c.column << "," << c.row;
    EXPECT_EQ(cell.align, c.align) << c.column << "," << c.row;
  }
  // Futures: open interest as it is; minute periods in the reference zone;
  // a record without a volume unit shows the raw volume.
  in.marketType = 2;
  in.volumeUnit = 0;
  in.period = 4;
  // The minute occupies the low six bits of a packed time, so adding 1 << 6 raises the hour field
  // by one and 09:35 shows as 10:35.
  in.shownTime = [](std::uint32_t t) { return t + (1u << 6); };  // one hour on
  EXPECT_EQ(HistoryCellAt(in, 6, 2).text, "    5000");
  EXPECT_EQ(HistoryCellAt(in, 5, 2).text, "    1200");
  EXPECT_EQ(HistoryCellAt(in, 0, 3).text, "03-06 10:35");
}

TEST(ChartTexts, TimeAxisLabelsKeepSeventyPixelsAndShowTheYearAtItsChange) {
  // Six pixels per byte make the widths predictable: "0304" is 24 pixels wide and "05" is 12.
  const auto measure = [](const std::string& s) { return static_cast<int>(s.size()) * 6; };
  // Five-minute bars of four days, 10 px apart: only labels 70 px apart are kept.
  std::vector<std::uint32_t> times;
  for (unsigned day = 4; day <= 7; ++day)
    for (unsigned i = 0; i < 8; ++i) times.push_back(MakePackedTime(2024, 3, day, 9, 5 * i));
  std::vector<AxisLabel> labels =
      TimeAxisLabels(times.data(), static_cast<std::uint32_t>(times.size()), 0, 32, false, 0, 2000, 9, 1, measure);
  std::vector<std::string> texts;
  for (const AxisLabel& l : labels) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"0304", "05", "06", "07"}))
      << "the run starts at the second drawn position; new days after it";
  // The label is centred on its bar: centre 15 less half of 24 gives 3.
  EXPECT_EQ(labels[0].left, 15 - 12);
  // Days 30 px apart: only every third new day is far enough from the last label.
  labels =
      TimeAxisLabels(times.data(), static_cast<std::uint32_t>(times.size()), 0, 32, false, 0, 2000, 2.75, 1, measure);
  texts.clear();
  for (const AxisLabel& l : labels) texts.push_back(l.text);
  // At 3.75 pixels a slot the new days at slots 8, 16 and 24 lie about 26, 56 and 86 pixels after
  // slot 1, so 07 is the first to clear 70.
  EXPECT_EQ(texts, (std::vector<std::string>{"0304", "07"}));

  std::vector<std::uint32_t> days;
  for (unsigned m = 11; m <= 12; ++m)
    days.push_back(MakePackedTime(2023, m, 1)), days.push_back(MakePackedTime(2023, m, 15));
  for (unsigned m = 1; m <= 3; ++m)
    days.push_back(MakePackedTime(2024, m, 1)), days.push_back(MakePackedTime(2024, m, 15));
  labels = TimeAxisLabels(days.data(), static_cast<std::uint32_t>(days.size()), 0, 10, true, 0, 2000, 40, 2, measure);
  texts.clear();
  for (const AxisLabel& l : labels) texts.push_back(l.text);
  // Slots are 42 pixels apart and the run starts at slot 1, in November. December is one slot on
  // and too close; January is three slots on, 126 pixels, and carries the new year. February and
  // March follow at 84 pixels each.
  EXPECT_EQ(texts, (std::vector<std::string>{"202311", "202401", "02", "03"}));
}

TEST(ChartTexts, PaneTitleNamesALineByItsParameterAndMarginsVanishInATinyPane) {
  paint_test::TestHost host;
  auto ind = index_test::Def("MA", "MA_N_:MA(C,N);", 0, {index_test::Param("N", 1, 100, 5)});
  ind->params[0].current = 5;
  std::vector<KLineBar> bars = paint_test::Closes({10, 11, 12, 13, 14, 15});
  STKNAME name{};
  name.priceDivisor = 100;
  CalculateIndex(ind.get(), 0, "CU1009", 7, 1, &name, bars.data(), 6, true, false);
  const std::vector<TitlePiece> pieces = PaneTitlePieces(*ind, 5);
  ASSERT_FALSE(pieces.empty());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // value after the colon is left open.
  EXPECT_EQ(pieces[0].text.rfind("MA5:", 0), 0u) << pieces[0].text << ": no indicator name, the line as MA5";

  double low = 100, high = 200;
  // The limits are changed in place. At 20 pixels they must come back untouched, and the next call
  // relies on that by starting from 100 and 200 again.
  ApplyPaneMargins(20, false, low, high);
  EXPECT_DOUBLE_EQ(low, 100);
  EXPECT_DOUBLE_EQ(high, 200);
  ApplyPaneMargins(700, false, low, high);  // 2 % = 14 px above, 3 % = 21 px below
  // The margins take 5 % of the height, so the old span of 100 fills the other 95 % and the whole
  // pane spans 100 / 0.95 = 105.26. That puts the top near 202.11 and the bottom near 96.84.
  EXPECT_NEAR(high, 200 + 0.02 * 100 / 0.95, 1e-9);
  EXPECT_NEAR(low, 100 - 0.03 * 100 / 0.95, 1e-9);
}

TEST(ChartTexts, CursorLabelsAndValues) {
  EXPECT_EQ(CursorDateLabel(MakePackedTime(2024, 3, 5, 9, 35), true), "03-05 09:35");
  EXPECT_EQ(CursorDateLabel(MakePackedTime(2024, 3, 5), false), GBK("2024-03-05(二)"));
  EXPECT_DOUBLE_EQ(ValueAtY(117, 0, 117, 10, 20, false), 10);
  // The high value lies at row 17, not at the pane's top row 0, so the scale covers the 100 rows
  // from 17 to 117. The last argument turns it upside down, and the same row then reads 10.
  EXPECT_DOUBLE_EQ(ValueAtY(17, 0, 117, 10, 20, false), 20);
  EXPECT_DOUBLE_EQ(ValueAtY(17, 0, 117, 10, 20, true), 10);
}

}  // namespace
