// The position book: entries from position replies in both price
// conventions, the today/yesterday split, trades applied, single-position
// refreshes and the frozen volumes of live close orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/profile/Profile.h"

#include "PositionFixture.h"

namespace {

constexpr std::uint32_t kCu = 0x00010001;  // market 1, class 0, code index 1
constexpr std::uint32_t kRb = 0x00020001;

class PositionBookTest : public PositionFixture {
 protected:
  void SetUp() override {
    PositionFixture::SetUp();
    AddContract("cu2309", "SHFE", 5, 10, kCu);  // closes today apart
    AddContract("rb2310", "DCE", 10, 1, kRb);
    host_.closeToday = {"SHFE"};
  }
};

TEST_F(PositionBookTest, ReplyPricesInBothConventions) {
  AddContract("zn2310", "DCE", 0, 5, 0x00020002);
  struct Case {
    const char* code;
    char direction;
    std::uint8_t dateKind;
    double first, second, ref;
    double open, hold;
  } cases[] = {
      // A multiplier of 0: totals cannot be unit prices; they stay 0 (never infinite).
      {"zn2310", '2', 1, 70000, 72000, 0, 0, 0},
      {"zn2310", '2', 2, 3500, 2000, 3650, 3500, 0},
      // Totals: cost / volume / multiplier (2 units x 10).
      {"rb2310", '2', 1, 70000, 72000, 0, 3500, 3600},
      // Open price as given; holding price from the reference price and the amount per unit.
      {"rb2310", '2', 2, 3500, 2000, 3650, 3500, 3550},
      {"rb2310", '3', 2, 3500, 2000, 3650, 3500, 3750},
      {"rb2310", '2', 0, 3501, 3502, 0, 3501, 3502},
      // Not in the contract table: the derived prices are 0.
      {"ag2312", '2', 1, 70000, 72000, 0, 0, 0},
      {"ag2312", '2', 2, 3500, 2000, 3650, 3500, 0},
  };
  for (const Case& c : cases) {
    book_.ReleaseAllStops();
    ASSERT_TRUE(book_.AddPosition(Reply(c.code, c.direction, 2, c.first, c.second, c.dateKind, c.ref)));
    ASSERT_EQ(book_.Entries().size(), 1u) << c.code;
    EXPECT_DOUBLE_EQ(Entry(0).avgOpenPrice, c.open) << c.code << int(c.dateKind);
    EXPECT_DOUBLE_EQ(Entry(0).avgHoldPrice, c.hold) << c.code << int(c.dateKind);
    EXPECT_EQ(Entry(0).kind, positionkind::kUndivided);
  }
  EXPECT_EQ(Entry(0).item, kNoQuoteItem);
  EXPECT_TRUE(book_.AddPosition(Reply("rb2310", '2', 0, 1, 1)));  // an empty line is ignored
  EXPECT_EQ(book_.Entries().size(), 1u);
}

TEST_F(PositionBookTest, CloseTodayExchangeSplitsYesterdayAndTodayAndTradesHitTheirPart) {
  // 5 units from yesterday at 68000 plus 2 bought today at 68100 and 68300.
  model_.trades.push_back(Trade("cu2309", '0', '0', 68100, 1));
  model_.trades.push_back(Trade("cu2309", '0', '0', 68300, 1));
  const double total = 5 * 68000.0 + 68100 + 68300;
  ASSERT_TRUE(book_.AddPosition(Reply("cu2309", '2', 7, total / 7, total / 7)));
  book_.ClosePositionList();
  ASSERT_EQ(book_.Entries().size(), 2u);
  EXPECT_EQ(Entry(0).kind, positionkind::kYesterday);
  EXPECT_EQ(Entry(0).volume, 5);
  EXPECT_NEAR(Entry(0).avgOpenPrice, 68000, 1e-6);
  EXPECT_NEAR(Entry(0).baseHoldPrice, 68000, 1e-6);
  EXPECT_EQ(Entry(1).kind, positionkind::kToday);
  EXPECT_EQ(Entry(1).volume, 2);
  EXPECT_DOUBLE_EQ(Entry(1).avgOpenPrice, 68200);
  EXPECT_EQ(Entry(0).item, kCu);

  // A close-today sell takes today's first opening trade away.
  Book(Trade("cu2309", '1', '3', 68400, 1));
  EXPECT_EQ(Entry(1).volume, 1);
  EXPECT_DOUBLE_EQ(Entry(1).avgOpenPrice, 68300);
  // A plain sell reduces the yesterday part, whose averages are then inexact.
  Book(Trade("cu2309", '1', '1', 68400, 1));
  EXPECT_EQ(Entry(0).volume, 4);
  EXPECT_EQ(Entry(0).refreshFlag, 1);
  EXPECT_EQ(Entry(1).volume, 1);
  // Forced closes and close-yesterday trades match no entry.
  Book(Trade("cu2309", '1', '4', 68400, 1));
  Book(Trade("cu2309", '1', '2', 68400, 1));
  EXPECT_EQ(Entry(0).volume + Entry(1).volume, 5);
}

// A list that rebuilds the book keeps the units of fired stops whose close
// orders are still on their way: they are not free to close again.
TEST_F(PositionBookTest, AListKeepsTheUnitsOfStopsOnTheirWay) {
  ASSERT_TRUE(book_.AddPosition(Reply("rb2310", '2', 4, 100, 100)));
  book_.ClosePositionList();
  StopOrder node{};
  node.stopPrice = 95;
  node.volume = 3;
  book_.NoteStopOrdered(0, node, 3);
  book_.ReleaseAllStops();
  ASSERT_TRUE(book_.AddPosition(Reply("rb2310", '2', 4, 100, 100)));
  book_.ClosePositionList();
  EXPECT_EQ(Entry(0).stopOrderedVolume, 3);
}

TEST_F(PositionBookTest, UndividedAveragesFollowTradesFromTheBasePrices) {
  ASSERT_TRUE(book_.AddPosition(Reply("rb2310", '2', 10, 100, 100)));
  book_.ClosePositionList();
  EXPECT_DOUBLE_EQ(Entry(0).baseOpenPrice, 100);
  Book(Trade("rb2310", '0', '0', 110, 5));
  EXPECT_EQ(Entry(0).volume, 15);
  EXPECT_NEAR(Entry(0).avgOpenPrice, (10 * 100.0 + 5 * 110) / 15, 1e-9);
  EXPECT_DOUBLE_EQ(Entry(0).baseOpenPrice, 100);
  Book(Trade("rb2310", '1', '1', 120, 3));
  EXPECT_EQ(Entry(0).volume, 12);
  EXPECT_NEAR(Entry(0).avgOpenPrice, ((12 - 5) * 100.0 + 5 * 110) / 12, 1e-9);
  EXPECT_NEAR(Entry(0).avgHoldPrice, ((12 - 5) * 100.0 + 5 * 110) / 12, 1e-9);
  EXPECT_EQ(Entry(0).refreshFlag, 1);  // 5 < 12: older units hide behind the base price
}

TEST_F(PositionBookTest, SumTodayTradesConsumesOlderUnitsFirst) {
  model_.trades = {Trade("rb2310", '0', '0', 100, 2),
                   Trade("RB2310", '0', '0', 110, 3),
                   Trade("rb2310", '0', '0', 120, 1),
                   Trade("rb2310", '1', '0', 999, 7),            // opens a short
                   Trade("rb2310", '0', '0', 999, 9, "1", '3'),  // another hedge flag
                   Trade("rb2310", '1', '3', 999, 3)};           // close-today of longs
  struct Case {
    bool todayOnly;
    std::int32_t entryVolume;
    std::int32_t volume;
    double average;
  } cases[] = {
      {false, 6, 6, (2 * 100.0 + 3 * 110 + 120) / 6},  // all still held
      {false, 4, 4, (3 * 110.0 + 120) / 4},            // 2 consumed: the first trade goes whole
      {false, 20, 6, (2 * 100.0 + 3 * 110 + 120) / 6},
      {true, 0, 3, (2 * 110.0 + 120) / 3},  // 3 closed today: trade 1 whole, one unit of trade 2
      {false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const TodayTrades t = book_.SumTodayTrades("rb2310", '2', '1', c.todayOnly, c.entryVolume);
    EXPECT_EQ(t.volume, c.volume) << c.entryVolume << c.todayOnly;
    EXPECT_NEAR(t.averagePrice, c.average, 1e-9) << c.entryVolume << c.todayOnly;
  }
  EXPECT_EQ(book_.SumTodayTrades("ag2312", '2', '1', false, 5).volume, 0);
}

TEST_F(PositionBookTest, ClosingTheYesterdayPartKeepsTheSharedStopsTrimmedToTheTodayPart) {
  model_.trades.push_back(Trade("cu2309", '0', '0', 68100, 2));
  ASSERT_TRUE(book_.AddPosition(Reply("cu2309", '2', 5, 68000, 68000)));
  book_.ClosePositionList();
  ASSERT_EQ(book_.Entries().size(), 2u);
  ASSERT_TRUE(book_.Stops().AddPositionStop(0, 5, 67000, 0, 0, 0, 0));
  ASSERT_EQ(Entry(0).stops, Entry(1).stops);
  EXPECT_EQ(Entry(0).stops->RefCount(), 2);

  Book(Trade("cu2309", '1', '1', 67900, 3));  // the whole yesterday part
  ASSERT_EQ(book_.Entries().size(), 1u);
  EXPECT_EQ(Entry(0).kind, positionkind::kToday);
  ASSERT_NE(Entry(0).stops, nullptr);
  EXPECT_EQ(Entry(0).stops->RefCount(), 1);
  EXPECT_EQ(Entry(0).stops->GetStopVolume(), 2);
  // The file of the position keeps the surviving stop.
  const auto kept = ReadStopFile(stopFile("cu230921.sto"), 20230901);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].volume, 2);

  Book(Trade("cu2309", '1', '3', 67900, 2));
  EXPECT_TRUE(book_.Entries().empty());
  EXPECT_TRUE(ReadStopFile(stopFile("cu230921.sto"), 20230901).empty());
  EXPECT_EQ(std::filesystem::file_size(stopFile("cu230921.sto")), 8u);
}

// Volumes at the 32-bit limit, as a damaged reply or push may carry them,
// never overflow the book: a position's total over its parts, a part growing
// by a fill and the units tied up by close orders stop at the limit.
TEST_F(PositionBookTest, VolumesAtTheIntegerLimitStopThere) {
  constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
  ASSERT_TRUE(book_.AddPosition(Reply("cu2309", '2', kMost, 68000, 68000)));
  book_.ClosePositionList();
  ASSERT_EQ(book_.Entries().size(), 1u);
  ASSERT_TRUE(book_.Stops().AddPositionStop(0, 5, 67000, 0, 0, 0, 0));
  Book(Trade("cu2309", '0', '0', 68100, kMost));  // today's part, sharing the stops of the whole position
  ASSERT_EQ(book_.Entries().size(), 2u);
  Book(Trade("cu2309", '0', '0', 68300, kMost));  // onto today's part
  for (const InvestorPosition_Lite& e : book_.Entries()) EXPECT_EQ(e.volume, kMost) << int(e.kind);

  CKaloOrderField close{};
  std::strncpy(close.InstrumentID, "cu2309", sizeof close.InstrumentID);
  close.Direction = tradecode::kSell;
  close.OffsetFlag = tradecode::kCloseToday;
  close.HedgeFlag = '1';
  close.Status = tradecode::kNoTradeQueueing;
  close.Volume = kMost;
  model_.orders.push_back(close);
  close.TradedVolume = -2;  // a damaged push: more open than the order's volume
  model_.orders.push_back(close);
  book_.RecalcFrozenVolumes();
  for (const InvestorPosition_Lite& e : book_.Entries())
    EXPECT_EQ(e.frozenVolume, e.kind == positionkind::kToday ? kMost : 0) << int(e.kind);
}

TEST_F(PositionBookTest, OpeningTradeCreatesAnEntryWithTheContractsAutomaticStops) {
  ctx_.stopRight = true;
  CContractInfo& rb = model_.contracts[1];
  rb.StopLossTicks[0] = 20;
  rb.TakeProfitTicks[0] = 50;
  rb.TrailTicks[0] = 5;
  rb.TakeProfitTicks[1] = 30;  // short side: take-profit only
  Book(Trade("rb2310", '0', '0', 3500, 2));
  ASSERT_EQ(book_.Entries().size(), 1u);
  EXPECT_EQ(Entry(0).direction, '2');
  EXPECT_EQ(Entry(0).kind, positionkind::kUndivided);
  ASSERT_NE(Entry(0).stops, nullptr);
  const StopOrder& s = Entry(0).stops->Nodes().at(0).order;
  EXPECT_EQ(s.volume, 2);
  EXPECT_DOUBLE_EQ(s.stopPrice, 3480);
  EXPECT_DOUBLE_EQ(s.takeProfit, 3550);
  EXPECT_DOUBLE_EQ(s.trailStep, 5);
  EXPECT_DOUBLE_EQ(s.trailReference, 3500);
  EXPECT_EQ(s.validDay, 20230901);  // day stops by default
  EXPECT_EQ(ReadStopFile(stopFile("rb231021.sto"), 20230901).size(), 1u);

  Book(Trade("rb2310", '1', '0', 3510, 1));
  ASSERT_EQ(book_.Entries().size(), 2u);
  const StopOrder& t = Entry(1).stops->Nodes().at(0).order;
  EXPECT_FALSE(HasStopLoss(t));
  EXPECT_DOUBLE_EQ(t.takeProfit, 3480);
  const auto lines = LogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "3009|0|自动"), 2);
  EXPECT_TRUE(Contains(lines, "3006|rb2310|2|1|2|3480.000|5.000|3550.000|3500.000|20230901"));
}

TEST_F(PositionBookTest, StopsNotedByAnOrderTaskAttachWithoutTheStopRight) {
  WritePrivateProfileString("Order", "77", "3400.000,0.000,3700.000", account("scriptorder.ini").c_str());
  Book(Trade("rb2310", '0', '0', 3500, 3, "  77"));
  Book(Trade("rb2310", '0', '0', 3502, 1, "78"));  // no note: nothing without the right
  ASSERT_EQ(book_.Entries().size(), 1u);
  ASSERT_NE(Entry(0).stops, nullptr);
  ASSERT_EQ(Entry(0).stops->Nodes().size(), 1u);
  const StopOrder& s = Entry(0).stops->Nodes()[0].order;
  EXPECT_EQ(s.volume, 3);
  EXPECT_DOUBLE_EQ(s.stopPrice, 3400);
  EXPECT_DOUBLE_EQ(s.takeProfit, 3700);
  EXPECT_TRUE(Contains(LogLines(), "3009|0|条件单"));
}

TEST_F(PositionBookTest, SinglePositionReplyRefreshesOnlyAMatchingBook) {
  ASSERT_TRUE(book_.AddPosition(Reply("rb2310", '2', 4, 100, 100)));
  book_.ClosePositionList();
  Book(Trade("rb2310", '1', '1', 120, 1));
  ASSERT_EQ(Entry(0).refreshFlag, 1);
  book_.OnPositionRecord(Reply("rb2310", '2', 4, 90, 90));  // volume differs from the book: ignored
  EXPECT_DOUBLE_EQ(Entry(0).avgOpenPrice, 100);
  book_.OnPositionRecord(Reply("rb2310", '2', 3, 90 * 30, 91 * 30, 1));
  EXPECT_DOUBLE_EQ(Entry(0).avgOpenPrice, 90);
  EXPECT_DOUBLE_EQ(Entry(0).avgHoldPrice, 91);
  EXPECT_DOUBLE_EQ(Entry(0).baseOpenPrice, 90);
  EXPECT_EQ(Entry(0).refreshFlag, 0);
}

TEST_F(PositionBookTest, LiveCloseOrdersFreezeTheirSideAndPart) {
  model_.trades.push_back(Trade("cu2309", '0', '0', 68100, 2));
  ASSERT_TRUE(book_.AddPosition(Reply("cu2309", '2', 5, 68000, 68000)));  // yesterday 3, today 2
  ASSERT_TRUE(book_.AddPosition(Reply("rb2310", '2', 6, 3500, 3500)));
  ASSERT_TRUE(book_.AddPosition(Reply("rb2310", '3', 4, 3500, 3500)));
  ASSERT_TRUE(book_.AddPosition(Reply("ag2312", '2', 4, 5000, 5000)));
  auto order = [](const char* code, char direction, char offset, char status, int volume, int traded) {
    CKaloOrderField o{};
    std::strncpy(o.InstrumentID, code, 8);
    o.Direction = direction;
    o.OffsetFlag = offset;
    o.HedgeFlag = '1';
    o.Status = status;
    o.Volume = volume;
    o.TradedVolume = traded;
    return o;
  };
  model_.orders = {
      order("cu2309", '1', '3', '3', 1, 0),                            // close today: today part
      order("cu2309", '1', '1', '1', 3, 1),                            // plain close: yesterday part
      order("cu2309", '1', '4', '3', 1, 0),                            // close yesterday counts as plain
      order("cu2309", static_cast<char>(0x80 | '1'), '1', '0', 1, 1),  // all traded: not live
      order("rb2310", '1', '3', '3', 2, 0),  // close today where there is no such thing: a plain close
      order("rb2310", '0', '1', '3', 1, 0),  // a buy closes the short
      order("rb2310", '0', '0', '3', 5, 0),  // an open freezes nothing
      order("ag2312", '1', '3', '3', 1, 0),  // no contract: the full recompute keeps it close-today
  };
  book_.ClosePositionList();
  // Book order: ag2312 long, cu2309 yesterday, cu2309 today, rb2310 long, rb2310 short.
  ASSERT_EQ(book_.Entries().size(), 5u);
  const int frozen[] = {0, 3, 1, 2, 1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Entry(i).frozenVolume, frozen[i]) << i;

  // The per-order recompute treats a close-today order of an unknown contract as a plain close.
  book_.RecalcFrozenVolume(model_.orders.back());
  EXPECT_EQ(Entry(0).frozenVolume, 1);
  model_.orders[0].Status = '5';
  book_.RecalcFrozenVolume(model_.orders[0]);
  EXPECT_EQ(Entry(1).frozenVolume, 3);
  EXPECT_EQ(Entry(2).frozenVolume, 0);
  EXPECT_EQ(host_.closeableShown, 2);
  book_.RecalcFrozenVolume(model_.orders[6]);  // an open order: nothing
  EXPECT_EQ(host_.closeableShown, 2);
}

TEST(PositionProfitsTest, ProfitCellsByOpenAndHoldingPrice) {
  struct Case {
    char direction;
    std::int32_t volume;
    double hold;
    std::uint32_t last, prevClose;
    bool shown, holdShown;
    double byOpen, byHold;
  } cases[] = {
      {'2', 2, 3510, 3520000, 3400000, true, true, 2 * 20 * 10, 2 * 10 * 10},
      {'3', 2, 3510, 3520000, 0, true, true, -2 * 20 * 10, -2 * 10 * 10},
      {'2', 2, 3510, 0, 3490000, true, true, -2 * 10 * 10, -2 * 20 * 10},  // before the first trade
      {'2', 2, 0, 3520000, 0, true, false, 2 * 20 * 10, 0},                // no holding price
      {'2', 2, 3510, 0, 0, false, false, 0, 0},                            // no price at all
      {'2', 0, 3510, 3520000, 0, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    InvestorPosition_Lite e;
    e.direction = c.direction;
    e.volume = c.volume;
    e.avgOpenPrice = 3500;
    e.avgHoldPrice = c.hold;
    STKREAL real{};
    real.last = c.last;
    real.prevClose = c.prevClose;
    const FloatingProfits f = PositionProfits(e, 10, real, 1000);
    EXPECT_EQ(f.byOpenShown, c.shown) << c.direction << c.last;
    EXPECT_EQ(f.byHoldShown, c.holdShown) << c.direction << c.last;
    EXPECT_DOUBLE_EQ(f.byOpen, c.byOpen) << c.direction << c.last;
    EXPECT_DOUBLE_EQ(f.byHold, c.byHold) << c.direction << c.last;
  }
}

TEST_F(PositionBookTest, FindOrderTextCopiesTheExchangeIdOfTheOrder) {
  CKaloOrderField o{};
  std::strcpy(o.OrderRef, "A12");
  std::strcpy(o.OrderSysID, "   884412");
  model_.orders.push_back(o);
  char out[32] = "unchanged";
  EXPECT_STREQ(book_.FindOrderText("a12", out, sizeof out), "   884412");
  std::strcpy(out, "unchanged");
  EXPECT_STREQ(book_.FindOrderText("A13", out, sizeof out), "unchanged");
}

}  // namespace
