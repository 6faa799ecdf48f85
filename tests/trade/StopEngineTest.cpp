// The stop engine on synthetic quote sequences: confirmations, trailing
// moves, firings into close tasks, shared and frozen positions, and the
// order of the hand-offs to the link, the conditions and the task queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "PositionFixture.h"
#include "trade/StopEngine.h"

namespace {

constexpr std::uint32_t kRb = 0x00020001;
constexpr std::uint32_t kCu = 0x00010001;

struct RecordingHooks : StopEngineHooks {
  bool IsAutomationMarket(std::uint32_t item) override { return item != 0x00000007; }
  void SendLinkQuote(std::uint32_t, const STKREAL&) override { calls.push_back("link"); }
  bool TaskQueueEmpty() override { return queued == 0; }
  void QueueStopTask(const StopTask& task) override {
    tasks.push_back(task);
    ++queued;
  }
  void StartOrderTasks() override { calls.push_back("start"); }
  void RunOrderTasks() override { calls.push_back("run"); }
  bool FirePriceConditions(std::uint32_t, const STKREAL&, const STKSNAP&, std::uint32_t) override {
    calls.push_back("conditions");
    return conditionsFire;
  }
  void RefreshConditionPage() override { calls.push_back("page"); }

  std::vector<StopTask> tasks;
  std::vector<std::string> calls;
  int queued = 0;
  bool conditionsFire = false;
};

class StopEngineTest : public PositionFixture {
 protected:
  void SetUp() override {
    PositionFixture::SetUp();
    AddContract("rb2310", "DCE", 10, 1, kRb);
    AddContract("cu2309", "SHFE", 5, 10, kCu);
    host_.closeToday = {"SHFE"};
    model_.automationActive = true;
    engine_.stopRight = true;
    engine_.conditionRight = true;
  }

  // A position of the book with one stop node (and no stop files of earlier cases).
  void Hold(const char* code, char direction, int volume, double stop, double trail, double take, double reference) {
    for (const auto& file : std::filesystem::directory_iterator(account("stoporder"))) std::filesystem::remove(file);
    ASSERT_TRUE(book_.AddPosition(Reply(code, direction, volume, 3500, 3500)));
    book_.ClosePositionList();
    const int index = static_cast<int>(book_.Entries().size()) - 1;
    ASSERT_TRUE(book_.Stops().AddPositionStop(index, volume, stop, trail, take, reference, 0));
  }

  void Quote(std::uint32_t item, double last, double bid = 0, double ask = 0) {
    host_.Tick(item, last, bid, ask);
    engine_.CheckStopsOnTick(item, host_.quotes[item]);
  }

  StopOrder& Node(int entry, int node = 0) { return Entry(entry).stops->Nodes().at(node).order; }

  RecordingHooks hooks_;
  StopEngine engine_{book_, hooks_};
};

TEST(PriceTriggerTest, ConfirmationLooksBackNMinusOneQuotes) {
  const std::uint32_t history[5] = {99500, 99800, 99900, 99000, 98000};
  const std::uint32_t gap[5] = {99500, 0, 99000, 99000, 99000};
  struct Case {
    double price;
    int n;
    const std::uint32_t* history;
    bool holds;
  } cases[] = {
      {100.1, 1, history, false}, {100.0, 1, history, true},                            // inclusive
      {99.0, 4, history, true},   {99.0, 6, history, true},  {99.0, 9, history, true},  // 9 acts as 6
      {99.0, 0, gap, true},       {99.0, 2, gap, true},      {99.0, 3, gap, false},     // a 0 entry fails
  };
  for (const Case& c : cases) {
    const auto& h = *reinterpret_cast<const std::uint32_t(*)[5]>(c.history);
    EXPECT_EQ(PriceTriggerHolds(c.price, 100.0, false, h, 1000, c.n), c.holds) << c.price << " N=" << c.n;
  }
  const std::uint32_t above[5] = {101000, 100500, 100000, 99000, 0};
  EXPECT_TRUE(PriceTriggerHolds(101.5, 100.0, true, above, 1000, 4));
  EXPECT_FALSE(PriceTriggerHolds(101.5, 100.0, true, above, 1000, 5));
}

TEST_F(StopEngineTest, StopLossNeedsTwoQuotesBeyondItsPrice) {
  Hold("rb2310", '2', 2, 100, 0, 0, 0);
  Quote(kRb, 100.2);
  Quote(kRb, 99.8);  // the quote before (100.2) is above the stop
  EXPECT_TRUE(hooks_.tasks.empty());
  Quote(kRb, 99.6);
  ASSERT_EQ(hooks_.tasks.size(), 1u);
  const StopTask& t = hooks_.tasks[0];
  EXPECT_EQ(t.contract, "rb2310");
  EXPECT_EQ(platform::GbkToUtf8(t.text), "对 rb2310(买,投) 执行止损（止损触发: 100.000，浮动: 0.000）");
  EXPECT_EQ(t.direction, '1');
  EXPECT_EQ(t.offset, '1');
  EXPECT_EQ(t.hedge, '1');
  EXPECT_EQ(t.volume, 2);
  EXPECT_EQ(t.priceMode, 1);
  EXPECT_EQ(t.timeOut, 0);
  EXPECT_TRUE(Entry(0).stops->Empty());
  EXPECT_EQ(Entry(0).stopOrderedVolume, 2);
  EXPECT_TRUE(ReadStopFile(stopFile("rb231021.sto"), 0).empty());
  EXPECT_EQ(hooks_.calls,
            (std::vector<std::string>{"link", "conditions", "link", "conditions", "link", "conditions", "start"}));
  const auto lines = LogLines();
  EXPECT_TRUE(Contains(lines, "3009|7|自动|rb2310|2|1|0|2|100.000|0.000|0.000|2023-09-01 10:05:07"));
  EXPECT_TRUE(Contains(lines,
                       "3003|rb2310|99.600|0.000|0|0.000|0|99.800|99.800|99.800|100.200|100.200|100.200|0.000|"
                       "0.000|0.000|0.000|0.000|0.000|0.000|0.000|0.000"));
}

TEST_F(StopEngineTest, TrailingMovesInWholeStepsInThePositionsFavour) {
  struct Step {
    double last;
    double stop, reference;
  };
  struct Case {
    char direction;
    double stop, step, reference;
    std::vector<Step> steps;
  } cases[] = {
      {'2', 95, 2, 100, {{103.9, 97, 102}, {106, 101, 106}, {104, 101, 106}}},
      {'3', 105, 2, 100, {{96.1, 103, 98}, {94, 99, 94}, {96, 99, 94}}},
      // Without a reference the first price sets it.
      {'2', 95, 2, 0, {{100, 95, 100}, {101.9, 95, 100}, {102, 97, 102}}},
  };
  for (const Case& c : cases) {
    book_.ReleaseAllStops();
    host_.quotes.clear();
    host_.history.clear();
    Hold("rb2310", c.direction, 1, c.stop, c.step, 0, c.reference == 0 ? 1 : c.reference);
    if (c.reference == 0) Node(0).trailReference = 0;
    for (const Step& s : c.steps) {
      Quote(kRb, s.last);
      EXPECT_DOUBLE_EQ(Node(0).stopPrice, s.stop) << c.direction << " at " << s.last;
      EXPECT_DOUBLE_EQ(Node(0).trailReference, s.reference) << c.direction << " at " << s.last;
    }
  }
  // The moved stop is saved.
  EXPECT_DOUBLE_EQ(ReadStopFile(stopFile("rb231021.sto"), 0).at(0).stopPrice, 97);
  EXPECT_TRUE(hooks_.tasks.empty());
}

TEST_F(StopEngineTest, AFarTrailingReferenceNeverHoldsTheEngine) {
  // A short whose reference sits far above the market, with a tiny step: the
  // stop jumps after the price at once instead of stepping for ever.
  Hold("rb2310", '3', 1, 1e8 + 50, 0.001, 0, 1e8);
  Quote(kRb, 3000);
  EXPECT_NEAR(Node(0).trailReference, 3000, 0.0015);
  EXPECT_NEAR(Node(0).stopPrice - Node(0).trailReference, 50, 0.01);
  EXPECT_TRUE(hooks_.tasks.empty());

  // Such a node in a file is not loaded at all, nor is any other value out of range.
  auto node = [](double stop, double step, double take, double reference, std::int32_t volume) {
    StopOrder s{};
    s.volume = volume;
    s.stopPrice = stop;
    s.trailStep = step;
    s.takeProfit = take;
    s.trailReference = reference;
    return std::string(reinterpret_cast<const char*>(&s), sizeof s);
  };
  const std::string bytes = std::string("vxstop2", 8) + node(3600, 2, 0, 1e20, 1) + node(3600, 2, 0, -5, 1) +
                            node(std::nan(""), 0, 0, 0, 1) + node(3600, 0, 0, 0, -3) + node(0, 0, 1e300, 0, 1) +
                            node(3600, 2, 0, 3500, 1);
  std::ofstream(stopFile("rb231031.sto"), std::ios::binary) << bytes;
  const auto loaded = ReadStopFile(stopFile("rb231031.sto"), 0);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_DOUBLE_EQ(loaded[0].trailReference, 3500);
}

TEST_F(StopEngineTest, SharedNodeClosesTheTodayPartThenTheYesterdayPart) {
  model_.trades.push_back(Trade("cu2309", '0', '0', 68100, 2));
  ASSERT_TRUE(book_.AddPosition(Reply("cu2309", '2', 5, 68000, 68000)));
  book_.ClosePositionList();
  ASSERT_TRUE(book_.Stops().AddPositionStop(0, 5, 67000, 0, 0, 0, 0));
  engine_.settings.stopTrigger = 1;
  engine_.settings.stopLPrice = 3;
  Quote(kCu, 66990);
  ASSERT_EQ(hooks_.tasks.size(), 2u);
  EXPECT_EQ(hooks_.tasks[0].offset, '3');
  EXPECT_EQ(hooks_.tasks[0].volume, 2);
  EXPECT_EQ(platform::GbkToUtf8(hooks_.tasks[0].text),
            "对 cu2309(买,投,今仓) 执行止损（止损触发: 67000.000，浮动: 0.000）");
  EXPECT_EQ(hooks_.tasks[1].offset, '1');
  EXPECT_EQ(hooks_.tasks[1].volume, 3);
  EXPECT_EQ(hooks_.tasks[1].priceMode, 2);
  EXPECT_DOUBLE_EQ(hooks_.tasks[1].priceField, 67000);
  EXPECT_EQ(hooks_.tasks[1].timeOut, -1);
  EXPECT_TRUE(Entry(0).stops->Empty());
  const auto lines = LogLines();
  EXPECT_TRUE(Contains(lines, "3009|7|自动|cu2309|2|1|2|2|67000.000|0.000|0.000|2023-09-01 10:05:07"));
  EXPECT_TRUE(Contains(lines, "3009|7|自动|cu2309|2|1|1|3|67000.000|0.000|0.000|2023-09-01 10:05:07"));
}

TEST_F(StopEngineTest, TheTodayPartOrdersItsUnitsOnceUntilTheOrderIsInTheBook) {
  // Yesterday 3 (all held by a working close order) and today 2 share a
  // 5-unit stop. Until the today close shows up in the book, later quotes
  // must not order the today units again out of the yesterday part's share.
  model_.trades.push_back(Trade("cu2309", '0', '0', 68100, 2));
  ASSERT_TRUE(book_.AddPosition(Reply("cu2309", '2', 5, 68000, 68000)));
  book_.ClosePositionList();
  ASSERT_TRUE(book_.Stops().AddPositionStop(0, 5, 67000, 0, 0, 0, 0));
  Entry(0).frozenVolume = 3;  // entry 0 is the yesterday part
  ASSERT_EQ(Entry(0).kind, positionkind::kYesterday);
  engine_.settings.stopTrigger = 1;
  for (double last : {66990.0, 66980.0, 66970.0}) Quote(kCu, last);
  ASSERT_EQ(hooks_.tasks.size(), 1u);
  EXPECT_EQ(hooks_.tasks[0].offset, '3');
  EXPECT_EQ(hooks_.tasks[0].volume, 2);
  EXPECT_EQ(Entry(0).stops->GetTotalVolume(), 3);
  ASSERT_EQ(book_.PendingStops().size(), 1u);

  // The order is refused: the two units are protected again.
  book_.StopOrderRefused(hooks_.tasks[0].ticket, platform::GBK("网络连接已断开"));
  EXPECT_TRUE(book_.PendingStops().empty());
  EXPECT_EQ(Entry(0).stops->GetTotalVolume(), 5);
  EXPECT_EQ(ReadStopFile(stopFile("cu230921.sto"), 0).size(), 2u);
  EXPECT_TRUE(Contains(LogLines(), "0|1|平仓单被拒绝，恢复止损止盈|cu2309|2|1|2|67000.000|0.000|网络连接已断开"));

  // The restored stop fires again, and is refused again: quotes at that price
  // go on, yet only a bounded number of orders goes out, and the trader is told why the stop stopped.
  std::vector<std::string> told;
  book_.SetStopNotice([&](const std::string& gbk) { told.push_back(platform::GbkToUtf8(gbk)); });
  for (int k = 0; k < 40; ++k) {
    const std::size_t before = hooks_.tasks.size();
    Quote(kCu, 66960 - k);
    if (hooks_.tasks.size() > before)
      book_.StopOrderRefused(hooks_.tasks.back().ticket, platform::GBK("网络连接已断开"));
  }
  EXPECT_LE(hooks_.tasks.size(), 8u) << "a bounded number of orders";
  ASSERT_FALSE(told.empty());
  EXPECT_NE(told.front().find("网络连接已断开"), std::string::npos) << told.front();
  EXPECT_NE(told.front().find("cu2309"), std::string::npos) << told.front();
  const std::size_t settled = hooks_.tasks.size();
  Quote(kCu, 66900);
  EXPECT_EQ(hooks_.tasks.size(), settled) << "nothing more fires";
}

// One stop, refused each time it fires: exactly the bound of orders, then the
// trader reads why; an order of the position that goes through starts the count anew.
TEST_F(StopEngineTest, ARefusedStopFiresABoundedNumberOfTimes) {
  engine_.settings.stopTrigger = 1;
  std::vector<std::string> told;
  book_.SetStopNotice([&](const std::string& gbk) { told.push_back(platform::GbkToUtf8(gbk)); });
  Hold("rb2310", '2', 2, 100, 0, 0, 0);
  for (int k = 0; k < 20; ++k) {
    const std::size_t before = hooks_.tasks.size();
    Quote(kRb, 99);
    if (hooks_.tasks.size() > before)
      book_.StopOrderRefused(hooks_.tasks.back().ticket, platform::GBK("价格超出涨跌停板"));
  }
  EXPECT_EQ(hooks_.tasks.size(), std::size_t(kStopRefusalLimit));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("价格超出涨跌停板"), std::string::npos) << told[0];
  EXPECT_TRUE(Entry(0).stops == nullptr || Entry(0).stops->Empty());

  // A new stop whose first order is accepted and settled, then one refusal: it comes back.
  ASSERT_TRUE(book_.Stops().AddPositionStop(0, 1, 100, 0, 0, 0, 0));
  ASSERT_TRUE(book_.Stops().AddPositionStop(0, 1, 98, 0, 0, 0, 0));
  Quote(kRb, 99);
  ASSERT_EQ(hooks_.tasks.size(), std::size_t(kStopRefusalLimit) + 1);
  book_.StopOrderSettled(hooks_.tasks.back().ticket);
  Quote(kRb, 97);
  ASSERT_EQ(hooks_.tasks.size(), std::size_t(kStopRefusalLimit) + 2);
  book_.StopOrderRefused(hooks_.tasks.back().ticket, platform::GBK("网络连接已断开"));
  EXPECT_EQ(Entry(0).stops->GetTotalVolume(), 1) << "given back";
  EXPECT_EQ(told.size(), 1u);
}

// A stop-loss refused at every firing is given up alone: the position's
// take-profit stays, and the notice says which stop went. A close that was
// never sent (no quote to price it) counts toward nothing.
TEST_F(StopEngineTest, GivingUpARefusedStopKeepsThePositionsOtherStops) {
  engine_.settings.stopTrigger = 1;
  std::vector<std::string> told;
  book_.SetStopNotice([&](const std::string& gbk) { told.push_back(platform::GbkToUtf8(gbk)); });
  Hold("rb2310", '2', 2, 100, 0, 0, 0);
  ASSERT_TRUE(book_.Stops().AddPositionStop(0, 2, 0, 0, 120, 0, 0));
  for (int k = 0; k < 2 * kStopRefusalLimit; ++k) {
    const std::size_t before = hooks_.tasks.size();
    Quote(kRb, 99);
    if (hooks_.tasks.size() == before) continue;
    // Every other close could not even be priced.
    if (k % 2 == 0)
      book_.StopOrderNotSent(hooks_.tasks.back().ticket, platform::GBK("没有买盘"));
    else
      book_.StopOrderRefused(hooks_.tasks.back().ticket, platform::GBK("价格超出涨跌停板"));
  }
  EXPECT_EQ(hooks_.tasks.size(), std::size_t(2 * kStopRefusalLimit)) << "unsent closes are no refusals";
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("止损"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find("其余止损止盈不变"), std::string::npos) << told[0];
  ASSERT_NE(Entry(0).stops, nullptr);
  EXPECT_EQ(Entry(0).stops->GetStopVolume(), 0);
  EXPECT_EQ(Entry(0).stops->GetTakeProfitVolume(), 2) << "the take-profit stays";
  EXPECT_EQ(ReadStopFile(stopFile("rb231021.sto"), 0).size(), 1u);
  const std::size_t settled = hooks_.tasks.size();
  Quote(kRb, 98);
  EXPECT_EQ(hooks_.tasks.size(), settled);
  Quote(kRb, 121);
  EXPECT_EQ(hooks_.tasks.size(), settled + 1) << "the take-profit still fires";
}

// While the trade connection is down every order would be refused: quotes fire
// neither stops nor price conditions, and no task is made.
TEST_F(StopEngineTest, NothingFiresWhileTheTradeConnectionIsDown) {
  engine_.settings.stopTrigger = 1;
  Hold("rb2310", '2', 2, 100, 0, 0, 0);
  model_.connectionState = -1;
  Quote(kRb, 99);
  EXPECT_TRUE(hooks_.tasks.empty());
  EXPECT_EQ(std::count(hooks_.calls.begin(), hooks_.calls.end(), "conditions"), 0);
  EXPECT_EQ(Entry(0).stops->GetTotalVolume(), 2);
  model_.connectionState = 2;
  Quote(kRb, 98);
  EXPECT_EQ(hooks_.tasks.size(), 1u) << "back once it is up";
}

// The pushes of a stop's close order, as the exchange ends it: a rejection,
// or its own cancel after the order queued (with some lots traded or none),
// gives the stop back for the untraded units; a fill, or a cancel this
// session asked for, settles it. While the order works, its units are held
// by the frozen volume, not counted as stop-ordered too.
TEST_F(StopEngineTest, TheExchangesOwnCancelOfAStopsCloseGivesTheRestBack) {
  engine_.settings.stopTrigger = 1;
  struct Push {
    char status;
    int traded;
  };
  struct Case {
    const char* name;
    std::vector<Push> pushes;
    bool askedToCancel;
    int given;  // units of stop back in the list
  } cases[] = {
      {"rejected at once", {{tradecode::kCancelled, 0}}, false, 2},
      {"queued, then cancelled by the exchange", {{tradecode::kNoTradeQueueing, 0}, {tradecode::kCancelled, 0}}, false, 2},
      {"one lot traded, the rest cancelled by the exchange",
       {{tradecode::kNoTradeQueueing, 0}, {tradecode::kPartTradedQueueing, 1}, {tradecode::kCancelled, 1}},
       false,
       1},
      {"queued, then filled", {{tradecode::kNoTradeQueueing, 0}, {tradecode::kAllTraded, 2}}, false, 0},
      {"queued, then cancelled as asked", {{tradecode::kNoTradeQueueing, 0}, {tradecode::kCancelled, 0}}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    book_.ReleaseAllStops();
    book_.ClearPendingStops();
    model_.cancelsAsked.clear();
    hooks_.tasks.clear();
    Hold("rb2310", '2', 2, 100, 0, 0, 0);
    Quote(kRb, 99);
    ASSERT_EQ(hooks_.tasks.size(), 1u);
    EXPECT_TRUE(Entry(0).stops->Empty());
    book_.StopOrderAccepted(hooks_.tasks[0].ticket, "  77");
    if (c.askedToCancel) NoteCancelAsked(model_, "          77");
    CKaloOrderField pushed{};
    std::strcpy(pushed.OrderRef, "          77");
    std::strcpy(pushed.InstrumentID, "rb2310");
    pushed.Direction = tradecode::kSell;
    pushed.OffsetFlag = tradecode::kClose;
    pushed.HedgeFlag = '1';
    pushed.Volume = 2;
    std::strcpy(pushed.Note, platform::GBK("交易所撤单").c_str());
    for (const Push& p : c.pushes) {
      pushed.Status = p.status;
      pushed.TradedVolume = p.traded;
      book_.RecalcFrozenVolume(pushed);
      if (!tradecode::IsFinalStatus(p.status)) {
        EXPECT_EQ(Entry(0).stopOrderedVolume, 0) << "held by the frozen volume alone";
        EXPECT_EQ(book_.PendingStops().size(), 1u);
      }
    }
    EXPECT_TRUE(book_.PendingStops().empty());
    EXPECT_EQ(Entry(0).stops->GetTotalVolume(), c.given);
  }
}

TEST_F(StopEngineTest, AllUnitsFrozenKeepsTheStopAndSaysWhyOnce) {
  Hold("rb2310", '2', 2, 100, 0, 0, 0);
  Entry(0).frozenVolume = 2;  // a working close order holds every unit
  engine_.settings.stopTrigger = 1;
  Quote(kRb, 99);
  Quote(kRb, 98);
  EXPECT_TRUE(hooks_.tasks.empty());
  ASSERT_EQ(Entry(0).stops->Nodes().size(), 1u);
  auto lines = LogLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "0|1|可用数量为0，未能平仓"), 1);
  // The close order is cancelled: the stop still protects the position.
  Entry(0).frozenVolume = 0;
  Quote(kRb, 97);
  ASSERT_EQ(hooks_.tasks.size(), 1u);
  EXPECT_EQ(hooks_.tasks[0].volume, 2);
  EXPECT_TRUE(Entry(0).stops->Empty());
}

TEST_F(StopEngineTest, PartlyFrozenPositionClosesWhatIsFree) {
  Hold("rb2310", '3', 3, 100, 0, 90, 0);
  Entry(0).frozenVolume = 1;
  engine_.settings.stopTriggerP = 1;
  engine_.settings.stopTriggerMethodP = 0;
  engine_.settings.stopPPrice = 2;
  Quote(kRb, 90);
  ASSERT_EQ(hooks_.tasks.size(), 1u);
  EXPECT_EQ(hooks_.tasks[0].direction, '0');
  EXPECT_EQ(hooks_.tasks[0].volume, 2);
  EXPECT_EQ(hooks_.tasks[0].priceMode, 5);  // limit-up when buying
  EXPECT_EQ(platform::GbkToUtf8(hooks_.tasks[0].text), "对 rb2310(卖,投) 执行止盈（止盈触发: 90.000）");
  EXPECT_TRUE(Contains(LogLines(), "0|1|可用数量（2）小于止盈数量，以可用数量下单"));
  // The frozen unit keeps its stop: the node stays with that one unit.
  ASSERT_EQ(Entry(0).stops->Nodes().size(), 1u);
  EXPECT_EQ(Entry(0).stops->Nodes()[0].order.volume, 1);
  EXPECT_GT(Entry(0).stops->Nodes()[0].order.takeProfit, 89.9);
}

TEST_F(StopEngineTest, PriceChoiceOfTheCloseTask) {
  struct Case {
    char direction;
    int setting;
    int mode;
    double field;
    int timeOut;
  } cases[] = {
      {'2', 0, 1, 3 * 1.0, 0}, {'3', 0, 1, 2 * 1.0, 0}, {'2', 1, 3, 0, -1},    {'3', 1, 3, 0, -1},
      {'2', 2, 6, 0, -1},      {'3', 2, 5, 0, -1},      {'2', 3, 2, 3497, -1}, {'3', 3, 2, 3502, -1},
  };
  model_.contracts[0].PriceTick = 1;
  engine_.settings.priceOffsetSSell = 3;
  engine_.settings.priceOffsetS = 2;
  engine_.settings.stopTrigger = 1;
  for (const Case& c : cases) {
    book_.ReleaseAllStops();
    book_.ClearPendingStops();
    hooks_.tasks.clear();
    engine_.settings.stopLPrice = c.setting;
    const double stop = c.direction == '2' ? 3497.4 : 3502.6;
    Hold("rb2310", c.direction, 1, stop, 0, 0, 0);
    Quote(kRb, c.direction == '2' ? 3490 : 3510);
    ASSERT_EQ(hooks_.tasks.size(), 1u);
    EXPECT_EQ(hooks_.tasks[0].priceMode, c.mode) << c.direction << c.setting;
    EXPECT_NEAR(hooks_.tasks[0].priceField, c.field, 1e-9) << c.direction << c.setting;
    EXPECT_EQ(hooks_.tasks[0].timeOut, c.timeOut) << c.direction << c.setting;
  }
}

TEST_F(StopEngineTest, TakeProfitWatchesTheBidOfALong) {
  Hold("rb2310", '2', 1, 0, 0, 110, 0);
  engine_.settings.stopTriggerP = 2;
  Quote(kRb, 111, 109, 112);
  Quote(kRb, 111, 110, 112);  // the bid before (109) is below
  EXPECT_TRUE(hooks_.tasks.empty());
  Quote(kRb, 109, 110.5, 112);
  EXPECT_EQ(hooks_.tasks.size(), 1u);
}

TEST_F(StopEngineTest, OpenStopDialogAndMissingRightsHoldTheStops) {
  Hold("rb2310", '2', 1, 100, 2, 0, 100);
  engine_.settings.stopTrigger = 1;
  book_.stopDialog = {true, kRb, '2', '1'};
  Quote(kRb, 110);
  Quote(kRb, 90);
  EXPECT_DOUBLE_EQ(Node(0).stopPrice, 100);
  EXPECT_TRUE(hooks_.tasks.empty());
  book_.stopDialog.open = false;

  engine_.stopRight = false;
  Quote(kRb, 90);
  EXPECT_TRUE(hooks_.tasks.empty());
  engine_.stopRight = true;
  model_.automationActive = false;
  Quote(kRb, 90);
  EXPECT_TRUE(hooks_.tasks.empty());
  model_.automationActive = true;

  // Another market: not even the link sees it.
  hooks_.calls.clear();
  engine_.CheckStopsOnTick(0x00000007, host_.quotes[kRb]);
  EXPECT_TRUE(hooks_.calls.empty());
}

TEST_F(StopEngineTest, StopsRunWithoutTheConditionRightAndTheQueueIsAdvanced) {
  Hold("rb2310", '2', 1, 100, 0, 0, 0);
  engine_.conditionRight = false;
  engine_.settings.stopTrigger = 1;
  hooks_.queued = 1;  // a task already waits
  Quote(kRb, 99);
  EXPECT_EQ(hooks_.tasks.size(), 1u);
  EXPECT_EQ(hooks_.calls, (std::vector<std::string>{"link", "run"}));

  hooks_.calls.clear();
  engine_.conditionRight = true;
  hooks_.conditionsFire = true;
  hooks_.queued = 0;
  Quote(kRb, 99);
  EXPECT_EQ(hooks_.calls, (std::vector<std::string>{"link", "conditions", "page"}));
}

TEST_F(StopEngineTest, ProfitCellsOfTheInstrumentAreRefreshed) {
  Hold("rb2310", '2', 1, 0, 0, 200, 0);
  ASSERT_TRUE(book_.AddPosition(Reply("cu2309", '2', 1, 68000, 68000)));
  book_.ClosePositionList();
  host_.cells.clear();
  Quote(kRb, 150);
  ASSERT_EQ(host_.cells.size(), 1u);
  EXPECT_EQ(book_.Entries()[host_.cells[0].index].item, kRb);
  EXPECT_EQ(host_.cells[0].first, 6);
  EXPECT_EQ(host_.cells[0].last, 7);
}

}  // namespace
