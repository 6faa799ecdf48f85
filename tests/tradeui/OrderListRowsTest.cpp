// The rows of the orders, trades and positions lists and the tasks of the
// quick actions, as tables: texts, grouping, profits, colours, and the
// orders each action queues.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/text/GbkCodec.h"
#include "tradeui/OrderActions.h"
#include "tradeui/OrderListRows.h"
#include "tradeui/OrderLists.h"

namespace {

using namespace tradeui;

// Builds one fill. The struct starts zeroed and each copy stops one byte short of its field, so a
// long text is cut and still ends in a zero. Hedge flag '1' is the one the rows show as 投.
Trade_Lite Trade(const char* code, char direction, char offset, double price, int volume, const char* ref,
                 const char* time = "09:30:00") {
  Trade_Lite t{};
  std::strncpy(t.InstrumentID, code, sizeof t.InstrumentID - 1);
  t.Direction = direction;
  t.OffsetFlag = offset;
  t.HedgeFlag = '1';
  std::strncpy(t.OrderRef, ref, sizeof t.OrderRef - 1);
  std::strncpy(t.TradeTime, time, sizeof t.TradeTime - 1);
  t.Price = price;
  t.Volume = volume;
  return t;
}

// Builds one holding; direction '2' is a long and '3' a short. The open and hold averages get the
// same price, and `frozen` is the part of `volume` that a close may not use.
InvestorPosition_Lite Position(const char* code, char direction, int volume, double open, int frozen = 0,
                               std::uint8_t kind = positionkind::kUndivided) {
  InvestorPosition_Lite e;
  std::strncpy(e.contract, code, sizeof e.contract - 1);
  e.direction = direction;
  e.hedge = '1';
  e.kind = kind;
  e.volume = volume;
  e.frozenVolume = frozen;
  e.avgOpenPrice = e.avgHoldPrice = open;
  e.item = 7;
  return e;
}

// Builds a contract table entry. The multiplier turns a price difference into money, and 0 stands
// for a contract whose multiplier is unknown to the rows.
CContractInfo Contract(const char* code, int multiplier) {
  CContractInfo c{};
  std::strncpy(c.InstrumentID, code, sizeof c.InstrumentID - 1);
  std::strncpy(c.ExchangeID, "SHFE", sizeof c.ExchangeID - 1);
  c.VolumeMultiple = multiplier;
  c.Item = 7;
  return c;
}

// Gives the same quote for whichever instrument is asked, so a test sets the market with one
// number. Prices are raw integers to be divided by 10: 30100 means 3010.0. A last price of 0 means
// there is none, which lets a test reach the fallback to the previous settlement.
class FixedQuotes : public PositionQuotes {
 public:
  explicit FixedQuotes(std::uint32_t last, std::uint32_t settle = 0) {
    q.last = last;
    q.prevSettle = settle;
  }
  // Points into this object, so the quotes must outlive the row building that reads them.
  const STKREAL* Quote(std::uint32_t) override { return &q; }
  std::uint32_t Divisor(std::uint32_t) override { return 10; }
  int Decimals(std::uint32_t) override { return 1; }
  STKREAL q{};
};

TEST(OrderListRowsTest, TrimPriceText) {
  // Whole-number prices lose their point with two or three zeros, but "1.0" loses just the zero
  // and keeps the point. Without a point the zeros are digits, so "100" stays, and a negative zero
  // loses its sign.
  const std::pair<const char*, const char*> cases[] = {
      {"12.000", "12"},  {"-0.000", "0"},   {"12.500", "12.5"}, {"12.00", "12"}, {"-0.00", "0"}, {"3.140", "3.14"},
      {"200.00", "200"}, {"-50.00", "-50"}, {"0.000", "0"},     {"100", "100"},  {"1.0", "1."},  {"2.50", "2.5"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(TrimPriceText(in), out) << in;
}

TEST(OrderListRowsTest, TradesGroupedByOrderAverageAndByContractKeepSides) {
  const std::vector<Trade_Lite> trades = {
      Trade("rb2310", '0', '0', 10.0, 1, "101", "09:30:00"),
      Trade("cu2309", '1', '1', 68000, 1, "102", "09:31:00"),
      Trade("RB2310", '0', '0', 10.5, 3, "101", "09:32:00"),
  };
  // The two fills of order 101 merge although the contract's case differs: (10.0 * 1 + 10.5 * 3) /
  // 4 = 10.375. A group is placed by its first fill, not its latest: order 102 began later, so it
  // takes row 0 even though 101 filled again at 09:32.
  const auto byOrder = BuildTradeRows(trades, TradeGrouping::kByOrder);
  ASSERT_EQ(byOrder.size(), 2u);
  // The newest group first; the merged row takes the newest trade's time.
  EXPECT_EQ(byOrder[1].texts[4], "10.375");
  EXPECT_EQ(byOrder[1].texts[5], "4");
  EXPECT_EQ(byOrder[1].texts[0], "09:32:00");

  const std::vector<Trade_Lite> sides = {
      Trade("rb2310", '0', '0', 3700, 1, "1"),
      Trade("rb2310", '1', '1', 3710, 2, "2"),
      Trade("rb2310", '0', '0', 3720, 1, "3"),
  };
  // The buys at 3700 and 3720 average to 3710 with volume 2, which is also the price and volume of
  // the sell. The side text of row 0 is therefore what tells the two rows apart.
  const auto byContract = BuildTradeRows(sides, TradeGrouping::kByContract);
  ASSERT_EQ(byContract.size(), 2u) << "a buy-open and a sell-close keep their own rows";
  EXPECT_EQ(byContract[0].texts[2], "　卖");
  EXPECT_EQ(byContract[1].texts[5], "2");
  EXPECT_EQ(byContract[1].texts[4], "3710");
  const auto detail = BuildTradeRows(sides, TradeGrouping::kDetail);
  ASSERT_EQ(detail.size(), 3u);
  EXPECT_EQ(detail[0].index, 2) << "newest first, carrying the book index";
  EXPECT_EQ(detail[0].texts[6], "投");
}

TEST(OrderListRowsTest, OrderRowsTextsAndTheCancellableFilter) {
  std::vector<CKaloOrderField> orders(3);
  std::strcpy(orders[0].InstrumentID, "rb2310");
  std::strcpy(orders[0].OrderRef, "11");
  // Gives the byte 0xB0; the row must drop the high bit before comparing, or this buy would not
  // read as 买.
  orders[0].Direction = static_cast<char>('0' | 0x80);  // the carried bit is not the side
  orders[0].OffsetFlag = '3';
  orders[0].PriceKind = '1';
  orders[0].Status = '0';
  orders[0].Volume = orders[0].TradedVolume = 2;
  std::strcpy(orders[1].OrderRef, "10000001");
  orders[1].Status = 'p';
  orders[1].PriceKind = '2';
  orders[1].Price = 3500.5;
  orders[1].HedgeFlag = '3';
  orders[2].Status = '3';
  orders[2].SubStatus = '3';
  orders[2].PriceKind = '2';
  orders[2].Price = 3500;
  // Rows run backwards through the vector, so row 2 is orders[0] and row 0 is orders[2].
  const auto all = BuildOrderRows(orders, false);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].texts[2], "买　");
  EXPECT_EQ(all[2].texts[3], "平今");
  EXPECT_EQ(all[2].texts[4], "市价");
  EXPECT_EQ(all[2].texts[12], "11");
  EXPECT_EQ(all[1].texts[4], "3500.5");
  EXPECT_EQ(all[1].texts[12], "-") << "a kept opening order has no reference of the exchange";
  EXPECT_EQ(all[1].texts[11], "  保");
  // The filter drops the filled order (status '0') and keeps the working '3' and the kept 'p'.
  // `index` still counts in the full vector, not in the filtered rows, so an action on a row finds
  // its order.
  const auto live = BuildOrderRows(orders, true);
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0].index, 2);
  EXPECT_EQ(live[1].index, 1);
}

TEST(OrderListRowsTest, PositionProfitsStopsAndMissingContracts) {
  const std::vector<CContractInfo> table = {Contract("rb2310", 10), Contract("zn2310", 0)};
  FixedQuotes quotes(30100);  // 3010.0
  InvestorPosition_Lite longRb = Position("rb2310", '2', 2, 3000, 1, positionkind::kToday);
  StopOrderPointer stops;
  StopOrder node{};
  node.volume = 2;
  node.stopPrice = 2990;
  node.takeProfit = 3050;
  stops.Append(node);
  // The position holds a plain pointer to the local list, which has to stay alive for each later
  // row built from longRb.
  longRb.stops = &stops;
  // Closeable is 2 held less 1 frozen. The profit is (3010 - 3000) * 2 * 10 = 200. Stop prices are
  // written with the quote's one decimal, followed by the volume they cover.
  const ListRow r = BuildPositionRow(longRb, 0, table, quotes);
  EXPECT_EQ(r.texts[1], "买　");
  EXPECT_EQ(r.texts[2], "今仓");
  EXPECT_EQ(r.texts[4], "1") << "closeable";
  EXPECT_EQ(r.texts[5], "3000");
  EXPECT_EQ(r.texts[7], "200");
  EXPECT_EQ(r.texts[9], "2990.0/2");
  EXPECT_EQ(r.texts[10], "3050.0/2");
  EXPECT_EQ(r.texts[11], "投机");

  // A short gains when the price falls, so the difference is turned round: (3005 - 3010) * 1 * 10
  // = -50.
  const ListRow shortRb = BuildPositionRow(Position("rb2310", '3', 1, 3005), 1, table, quotes);
  EXPECT_EQ(shortRb.texts[7], "-50");
  EXPECT_TRUE(shortRb.texts[9].empty() && shortRb.texts[10].empty());

  // The quotes would answer for this code too; it is the absence from the contract table that
  // blanks columns 5 to 8.
  const ListRow missing = BuildPositionRow(Position("ag2312", '2', 1, 5000), 2, table, quotes);
  for (int c = 5; c <= 8; ++c) EXPECT_TRUE(missing.texts[static_cast<std::size_t>(c)].empty()) << c;

  InvestorPosition_Lite zn = Position("zn2310", '2', 1, 0);
  // A contract that is in the table but has multiplier 0 shows dashes, unlike the blanks of a
  // missing one.
  const ListRow noMultiplier = BuildPositionRow(zn, 3, table, quotes);
  EXPECT_EQ(noMultiplier.texts[5], "---");
  EXPECT_EQ(noMultiplier.texts[7], "---");

  FixedQuotes none(0, 0);
  EXPECT_TRUE(BuildPositionRow(longRb, 0, table, none).texts[7].empty()) << "no price, no profit";
  FixedQuotes settle(0, 29900);
  // With no last price the settlement 2990.0 is used: (2990 - 3000) * 2 * 10 = -200.
  EXPECT_EQ(BuildPositionRow(longRb, 0, table, settle).texts[7], "-200") << "the previous settlement stands in";
}

TEST(OrderListRowsTest, ColourRules) {
  constexpr std::uint32_t red = Rgb(255, 0, 0), green = Rgb(0, 127, 0), blue = Rgb(0, 0, 255),
                          purple = Rgb(210, 0, 210), black = 0;
  // `nullopt` means the cell has no colour rule, which differs from an explicit black (0). The
  // same column number means different things in each list: the side is column 2 for orders and
  // column 1 for positions. In the positions list the sign colours columns 7 and 8, while the same
  // "-50" in column 5 gets none.
  struct Case {
    ListKind kind;
    int column;
    const char* text;
    std::optional<std::uint32_t> colour;
  } cases[] = {
      {ListKind::kOrders, 2, "买　", red},
      {ListKind::kOrders, 2, "　卖", green},
      {ListKind::kTrades, 3, "开　", black},
      {ListKind::kTrades, 3, "　平", purple},
      {ListKind::kOrders, 3, "平今", blue},
      {ListKind::kOrders, 3, "强平", red},
      {ListKind::kOrders, 1, "rb2310", std::nullopt},
      {ListKind::kPositions, 1, "买　", red},
      {ListKind::kPositions, 1, "　卖", green},
      {ListKind::kPositions, 2, "昨仓", purple},
      {ListKind::kPositions, 2, "今仓", blue},
      {ListKind::kPositions, 2, "-", black},
      {ListKind::kPositions, 7, "-50", green},
      {ListKind::kPositions, 7, "50", red},
      {ListKind::kPositions, 8, "-1.5", green},
      {ListKind::kPositions, 5, "-50", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CellColour(c.kind, c.column, c.text), c.colour) << c.text << c.column;
  EXPECT_EQ(RowShade(1), Rgb(245, 245, 245));
  EXPECT_EQ(RowShade(2), Rgb(255, 255, 255));
}

TEST(OrderActionsTest, QuickTasksFromPositions) {
  const std::vector<InvestorPosition_Lite> book = {
      Position("cu2309", '2', 3, 68000, 1, positionkind::kToday),
      Position("SR309", '3', 4, 6900, 4),
  };
  // Reverse of a long of 3 with 1 frozen: sell-close today 2, then a dependent sell-open 2.
  const QuickTasks reverse = PositionTasks(QuickAction::kReverse, book, {0, 5});
  // Index 5 lies past the end of the book and is skipped, so both tasks come from the cu2309
  // position.
  ASSERT_EQ(reverse.tasks.size(), 2u);
  EXPECT_EQ(reverse.tasks[0].Direction, '1');
  EXPECT_EQ(reverse.tasks[0].OffsetFlag, '3');
  EXPECT_EQ(reverse.tasks[0].Volume, 2);
  EXPECT_EQ(reverse.tasks[0].DependsOnPrevious, 0);
  EXPECT_EQ(reverse.tasks[1].OffsetFlag, '0');
  EXPECT_EQ(reverse.tasks[1].Volume, 2);
  // The opening half waits for the closing half, so the new short is not opened ahead of the
  // long's close.
  EXPECT_EQ(reverse.tasks[1].DependsOnPrevious, 1);
  EXPECT_EQ(reverse.tasks[1].PriceMode, 0);
  EXPECT_EQ(reverse.tasks[1].TimeOut, 0);
  // Task descriptions are held in GBK and are converted before being compared with the UTF-8
  // literal.
  EXPECT_EQ(platform::GbkToUtf8(reverse.tasks[1].Description), "对 cu2309(买,投) 快捷反手（反向开仓）");
  // A short whose whole volume is frozen: close queues nothing, lock still buys 4 to open.
  const QuickTasks close = PositionTasks(QuickAction::kClose, book, {1});
  EXPECT_TRUE(close.tasks.empty());
  EXPECT_EQ(close.frozen, 4);
  // A lock opens the opposite side and closes nothing, so the frozen volume does not reduce it.
  const QuickTasks lock = PositionTasks(QuickAction::kLock, book, {1});
  ASSERT_EQ(lock.tasks.size(), 1u);
  EXPECT_EQ(lock.tasks[0].Direction, '0');
  EXPECT_EQ(lock.tasks[0].OffsetFlag, '0');
  EXPECT_EQ(lock.tasks[0].Volume, 4);
  EXPECT_EQ(platform::GbkToUtf8(lock.tasks[0].Description), "对 SR309(卖,投) 快捷锁仓");
  // The fully frozen SR309 adds no task, which leaves the one for cu2309.
  const QuickTasks all = PositionTasks(QuickAction::kCloseAll, book, {0, 1});
  ASSERT_EQ(all.tasks.size(), 1u);
  EXPECT_EQ(platform::GbkToUtf8(all.tasks[0].Description), "对 cu2309(买,投) 执行全部平仓");
}

TEST(OrderActionsTest, QuickTasksFromOrdersTakeTradedOpeningOrdersOnly) {
  std::vector<CKaloOrderField> orders(3);
  auto set = [&](int i, char direction, char offset, char status, int volume, int traded) {
    CKaloOrderField& o = orders[static_cast<std::size_t>(i)];
    std::strcpy(o.InstrumentID, "cu2309");
    o.Direction = direction;
    o.OffsetFlag = offset;
    o.HedgeFlag = '1';
    o.Status = status;
    o.Volume = volume;
    o.TradedVolume = traded;
  };
  set(0, '0', '0', '5', 5, 2);  // bought to open, cancelled after 2 of 5
  set(1, '1', '1', '0', 1, 1);  // a close: not a source
  set(2, '1', '0', '3', 2, 0);  // still working
  const auto tasks =
      OrderTasksFor(QuickAction::kClose, orders, {0, 1, 2, 9}, [](const CKaloOrderField&) { return true; });
  // Index 9 is out of range and skipped. Order 0 yields a sell for the 2 units traded, not the 5
  // ordered. The predicate decides the offset: true gives '3' (close today), false gives the plain
  // close '1' checked below.
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].Direction, '1');
  EXPECT_EQ(tasks[0].OffsetFlag, '3');
  EXPECT_EQ(tasks[0].Volume, 2);
  const auto other = OrderTasksFor(QuickAction::kClose, orders, {0}, [](const CKaloOrderField&) { return false; });
  EXPECT_EQ(other[0].OffsetFlag, '1');
}

TEST(OrderActionsTest, CancelOutcomeAndChartOrderDecision) {
  // The first number counts failed cancels and the second successful ones. No failure gives no
  // message, and the wording depends on whether anything succeeded.
  EXPECT_EQ(CancelOutcomeText(0, 2), "");
  EXPECT_EQ(CancelOutcomeText(1, 1), "部分委托撤单失败，委托号为空或处于不可撤状态。  ");
  EXPECT_EQ(CancelOutcomeText(2, 0), "撤单失败，委托号为空或处于不可撤状态。  ");
  // The two flags matter differently by choice: 1 buys with just `buy` set but does nothing when
  // both are set, 2 sells even with neither set, and 4 still sells when both are set.
  struct Case {
    int choice;
    bool buy, sell;
    ChartOrder expected;
  } cases[] = {
      {0, true, true, ChartOrder::kNone},  {1, true, false, ChartOrder::kBuy},   {2, false, true, ChartOrder::kSell},
      {1, true, true, ChartOrder::kNone},  {2, false, false, ChartOrder::kSell}, {3, true, false, ChartOrder::kBuy},
      {4, false, true, ChartOrder::kSell}, {4, true, true, ChartOrder::kSell},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OrderFromChartChoice(c.choice, c.buy, c.sell), c.expected) << c.choice << c.buy << c.sell;
}

TEST(OrderActionsTest, TheCommandStripWritesTheNameOneCharacterALine) {
  // The text is cut every two bytes, the size of a Chinese character in GBK, so "ab" shares one
  // line. A name of two characters gets an empty line between them.
  EXPECT_EQ(CommandStrip::NameLines("模拟账户"), (std::vector<std::string>{"模", "拟", "账", "户"}));
  EXPECT_EQ(CommandStrip::NameLines("张三"), (std::vector<std::string>{"张", "", "三"}));
  EXPECT_EQ(CommandStrip::NameLines("ab"), (std::vector<std::string>{"ab"})) << "two bytes a line";
  EXPECT_TRUE(CommandStrip::NameLines("").empty());
}

}  // namespace
