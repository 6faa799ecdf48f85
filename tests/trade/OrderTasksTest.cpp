// The order-task runner against the stand-in broker library: each task's
// price from the live quote, placement, fills, time-out cancels and re-entry,
// refusals that become opening-trigger orders, and dependent tasks, on the
// platform's fake clock.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "AutoOrderHarness.h"
#include "platform/profile/Profile.h"
#include "platform/windows/WinMessages.h"

namespace {

namespace fs = std::filesystem;

OrderScript Task(const char* contract, char direction, char offset, int volume, TaskPriceMode mode, double price = 0,
                 int timeOut = -1, TaskKind kind = TaskKind::kPanel) {
  OrderScript t{};
  std::strncpy(t.Contract, contract, sizeof t.Contract - 1);
  std::snprintf(t.Description, sizeof t.Description, "task %s %c%c", contract, direction, offset);
  t.Direction = direction;
  t.OffsetFlag = offset;
  t.HedgeFlag = tradecode::kSpeculation;
  t.Volume = volume;
  t.PriceMode = static_cast<std::uint8_t>(mode);
  t.Price = price;
  t.TimeOut = timeOut;
  t.Kind = static_cast<std::uint8_t>(kind);
  return t;
}

std::string Trimmed(const char* field, std::size_t width) {
  std::string s(field, strnlen(field, width));
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

class OrderTasksTest : public AutoOrderSession {
 protected:
  void SetUp() override {
    AutoOrderSession::SetUp();
    Login();
    driver_.RunFor(1000);  // tick 0 would be stored as 1
    orders0_ = Model().orders.size();
  }
  OrderTasks& Tasks() { return automation_.Tasks(); }
  void Run(const OrderScript& task) {
    ASSERT_GE(Tasks().Add(task), 0);
    Tasks().StartOrderTasks();
    Pump();
  }
  // Orders the tasks placed, in placement order.
  std::vector<CKaloOrderField> Placed() {
    std::vector<CKaloOrderField> placed;
    for (const auto& o : Model().orders) {
      if (std::strncmp(o.Note, "task", 4) == 0) placed.push_back(o);
    }
    std::stable_sort(placed.begin(), placed.end(), OrderRefLess);
    return placed;
  }
  std::size_t orders0_ = 0;
};

TEST_F(OrderTasksTest, EachPriceModeTakesItsPriceFromTheQuote) {
  struct Row {
    const char* name;
    char direction;
    TaskPriceMode mode;
    double price;
    double last, bid, ask;
    double expected;
  };
  const Row rows[] = {
      {"opposite + 2 ticks, buy", '0', TaskPriceMode::kOppositeTicks, 0, 3500, 3499.8, 3500, 3500.4},
      {"opposite + 2 ticks, sell", '1', TaskPriceMode::kOppositeTicks, 0, 3500, 3499.8, 3500, 3499.4},
      {"opposite + offset, buy", '0', TaskPriceMode::kOppositeOffset, 1.0, 3500, 3499, 3500, 3501},
      {"opposite + offset, sell", '1', TaskPriceMode::kOppositeOffset, 1.0, 3500, 3499, 3500, 3498},
      {"own side, sell", '1', TaskPriceMode::kOwnSide, 1.0, 3500, 3499, 3500, 3501},
      {"own side, buy", '0', TaskPriceMode::kOwnSide, 1.0, 3500, 3499, 3500, 3498},
      {"last + offset, buy", '0', TaskPriceMode::kLastOffset, 0.4, 3500, 3499, 3501, 3500.4},
      {"last + offset, sell", '1', TaskPriceMode::kLastOffset, 0.4, 3500, 3499, 3501, 3499.6},
      {"limit up", '1', TaskPriceMode::kLimitUp, 0, 3500, 3499, 3501, 3600},
      {"limit down", '0', TaskPriceMode::kLimitDown, 0, 3500, 3499, 3501, 3400},
      {"fixed", '0', TaskPriceMode::kFixed, 3456.2, 3500, 3499, 3501, 3456.2},
      // The exchange refuses any price beyond the day's limits: a computed price stays within them.
      {"opposite + 2 ticks at limit up, buy", '0', TaskPriceMode::kOppositeTicks, 0, 3600, 3599.8, 3600, 3600},
      {"own side below limit down, buy", '0', TaskPriceMode::kOwnSide, 5.0, 3402, 3401, 3402, 3400},
      // Last: the library fills this sell, and its margin stays held.
      {"opposite - 2 ticks at limit down, sell", '1', TaskPriceMode::kOppositeTicks, 0, 3400, 3400, 3400.2, 3400},
  };
  OrderTaskOptions options;
  options.priceOffset = 2;
  Tasks().SetOptions(options);
  Command("limit_pct=20");  // the library's limits around the day's 3800 take in these prices
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    quotes_.Set(Item("IF2309"), row.last, row.bid, row.ask);
    quotes_.SetLimits(Item("IF2309"), 3600, 3400);
    const std::size_t before = Placed().size();
    Run(Task("IF2309", row.direction, tradecode::kOpen, 1, row.mode, row.price));
    const auto placed = Placed();
    ASSERT_EQ(placed.size(), before + 1) << (page_.allLines.empty() ? "" : page_.allLines.back());
    EXPECT_NEAR(placed.back().Price, row.expected, 1e-9);
    EXPECT_EQ(placed.back().Direction, row.direction);
    EXPECT_TRUE(Tasks().IsEmpty());  // time-out -1: done once accepted
    // A resting order holds margin: cancelled, it leaves the funds to the next row.
    if (IsOrderCancellable(placed.back())) {
      ASSERT_EQ(TraderDll().OrderAction(&placed.back(), "cancel"), 0);
      Pump();
    }
  }
  EXPECT_TRUE(page_.Saw("完成: 下单完毕（不保证成交），委托号-"));
  EXPECT_TRUE(page_.Saw("完成: 下单完毕，委托号-"));  // the fixed price
  EXPECT_TRUE(Logged("3015|0||0|所有任务均已结束"));
  EXPECT_TRUE(Logged("3011|IF2309|0|0|1|3500.400|1|自动"));
  // Without failures the page closes by itself and the panel goes back to the positions page.
  EXPECT_EQ(page_.page, tradepage::kPositionsPage);
  EXPECT_EQ(page_.caption, "确认");
}

TEST_F(OrderTasksTest, AMissingQuoteValueFailsTheTask) {
  struct Row {
    char direction;
    TaskPriceMode mode;
    double last, bid, ask, up, down;
    const char* log;
    const char* line;
  };
  const Row rows[] = {
      {'0', TaskPriceMode::kOppositeTicks, 3500, 3499, 0, 3600, 3400, "没有卖盘，任务无法完成", "错误: 没有卖盘"},
      {'1', TaskPriceMode::kOppositeOffset, 3500, 0, 3501, 3600, 3400, "没有买盘，任务无法完成", "错误: 没有买盘"},
      {'0', TaskPriceMode::kOwnSide, 3500, 0, 3501, 3600, 3400, "没有买盘，任务无法完成", "错误: 没有买盘"},
      {'0', TaskPriceMode::kLastOffset, 0, 3499, 3501, 3600, 3400, "价位为0，任务无法完成", "错误: 最新价为 0"},
      {'0', TaskPriceMode::kLimitUp, 3500, 3499, 3501, 0, 3400, "涨停价为0，任务无法完成", "错误: 涨停价为 0"},
      {'1', TaskPriceMode::kLimitDown, 3500, 3499, 3501, 3600, 0, "跌停价为0，任务无法完成", "错误: 跌停价为 0"},
  };
  // A stop task that cannot price its close sent nothing: its stop comes back
  // as not sent, never as refused, and the engine is told beforehand.
  struct Outcomes : StopTaskOutcome {
    void StopOrderAccepted(std::uint32_t, const std::string&) override {}
    void StopOrderRefused(std::uint32_t t, const std::string&) override { refused.push_back(t); }
    void StopOrderNotSent(std::uint32_t t, const std::string&) override { notSent.push_back(t); }
    void StopOrderSettled(std::uint32_t) override {}
    std::vector<std::uint32_t> refused, notSent;
  } outcomes;
  Tasks().SetStopOutcome(&outcomes);
  std::uint32_t ticket = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.log);
    quotes_.Set(Item("IF2309"), row.last, row.bid, row.ask);
    quotes_.SetLimits(Item("IF2309"), row.up, row.down);
    OrderScript stop = Task("IF2309", row.direction, tradecode::kClose, 1, row.mode, 0, -1, TaskKind::kStop);
    EXPECT_FALSE(Tasks().CanPrice(stop, *quotes_.Quote(Item("IF2309"))));
    Run(Task("IF2309", row.direction, tradecode::kOpen, 1, row.mode));
    EXPECT_TRUE(Placed().empty());
    EXPECT_TRUE(Logged(std::string("3015|0|0|2|") + row.log));
    EXPECT_TRUE(page_.Saw(row.line));
    EXPECT_TRUE(page_.Saw("所有任务均已结束，其中 1 个任务失败。"));
    EXPECT_EQ(page_.caption, "确定");
    EXPECT_EQ(page_.page, kTaskPage);  // a summary with failures stays on the page

    stop.StopTicket = ++ticket;
    Run(stop);
    EXPECT_TRUE(Placed().empty());
    EXPECT_EQ(outcomes.notSent.size(), ticket);
    EXPECT_TRUE(page_.Saw("未发出平仓单，止损止盈已恢复，有报价后再次触发。"));
  }
  EXPECT_TRUE(outcomes.refused.empty());
  Tasks().SetStopOutcome(nullptr);
}

TEST_F(OrderTasksTest, AOneSidedMarketUsesTheOnlySideWhenTheOptionIsOn) {
  quotes_.Set(Item("IF2309"), 3600, 3600, 0);
  Run(Task("IF2309", '0', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks, 0, 5));
  EXPECT_TRUE(Placed().empty());
  EXPECT_TRUE(Logged("3015|0|0|2|没有卖盘，任务无法完成"));

  OrderTaskOptions options;
  options.actionOnLimit = 1;
  options.timeOut = 5;
  Tasks().SetOptions(options);
  Run(Task("IF2309", '0', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks, 0, 5));
  ASSERT_EQ(Placed().size(), 1u);
  EXPECT_EQ(Placed()[0].Price, 3600);
  EXPECT_TRUE(page_.Saw("警告: 没有卖盘，可能为涨停状态。使用买一价下单（可能无法成交）。"));
  EXPECT_TRUE(Logged("3015|0|0|1|涨停状态，使用涨停价下单"));
  EXPECT_TRUE(Tasks().IsEmpty());  // a fixed price now: it does not wait for the fill
}

TEST_F(OrderTasksTest, AnUnfilledOrderIsCancelledAtItsTimeOutAndTheRestEnteredAgain) {
  for (bool reEnter : {true, false}) {
    SCOPED_TRACE(reEnter ? "re-enter" : "no re-entry");
    OrderTaskOptions options;
    options.reInputOrder = reEnter;
    options.timeOut = 30;  // the task's own time-out wins
    Tasks().SetOptions(options);
    quotes_.Set(Item("rb2310"), 3700, 3699, 3700);  // the library's ask is 3721: the buy rests
    const std::size_t before = Placed().size();
    Run(Task("rb2310", '0', tradecode::kOpen, 5, TaskPriceMode::kOppositeTicks, 0, 5));
    ASSERT_EQ(Placed().size(), before + 1);
    const std::string first = Trimmed(Placed().back().OrderRef, 13);
    EXPECT_TRUE(page_.Saw("下单完毕，委托号-" + std::string(Placed().back().OrderRef) + "。"));
    for (int s = 0; s < 4; ++s) Second();
    EXPECT_EQ(Order(first.c_str())->Status, tradecode::kNoTradeQueueing);  // 4 s: still waiting

    // Before the time-out 2 units trade: the library's book offers only 2 at 3700.
    Command("depth=2");
    Command("quote rb2310 3700 3699 3700");
    Command("match");
    Pump();
    EXPECT_EQ(Order(first.c_str())->Status, tradecode::kPartTradedQueueing);
    EXPECT_EQ(Order(first.c_str())->TradedVolume, 2);
    // At 5 s the cancel goes out; the rest is placed again at the new price.
    Command("depth=0");
    Quote("rb2310", 3721, 3719, 3721);
    driver_.RunFor(1000);
    automation_.PeriodicWork();
    EXPECT_TRUE(page_.Saw("5 秒内未全部成交，撤单。"));
    EXPECT_TRUE(Logged("3013|" + std::string(Order(first.c_str())->OrderRef, 12) + "|自动"));
    Pump();
    EXPECT_EQ(Order(first.c_str())->Status, tradecode::kCancelled);
    EXPECT_TRUE(page_.Saw(std::string("撤单成功") + (reEnter ? "。" : "，任务完成。")));
    if (reEnter) {
      ASSERT_EQ(Placed().size(), before + 2);
      EXPECT_EQ(Placed().back().Volume, 3);
      EXPECT_EQ(Placed().back().Price, 3721);
      EXPECT_EQ(Placed().back().Status, tradecode::kAllTraded);
      EXPECT_TRUE(page_.Saw("已全部成交。"));
    } else {
      EXPECT_EQ(Placed().size(), before + 1);
    }
    EXPECT_TRUE(Tasks().IsEmpty());
  }
}

TEST_F(OrderTasksTest, ACancelOfAFullyTradedOrderLeavesTheTaskToItsFill) {
  Command("fail.OrderAction=委托已全部成交，不可撤单");
  quotes_.Set(Item("rb2310"), 3700, 3699, 3700);
  Run(Task("rb2310", '0', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks, 0, 2));
  Second();
  Second();  // the cancel goes out and is refused
  EXPECT_EQ(Tasks().GetCount(), 1);
  EXPECT_EQ(BoxesWith("不可撤单"), 0);
  Quote("rb2310", 3700, 3699, 3700);
  Command("match");
  Pump();
  EXPECT_TRUE(Tasks().IsEmpty());
  EXPECT_TRUE(Logged("3015|0|0|0|全部成交"));
  EXPECT_EQ(Tasks().Failures(), 0);
}

TEST_F(OrderTasksTest, ARefusedCancelWithAnyOtherTextFailsTheTask) {
  Command("fail.OrderAction=撤单被拒绝：交易所繁忙");
  quotes_.Set(Item("rb2310"), 3700, 3699, 3700);
  Run(Task("rb2310", '0', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks, 0, 1));
  Second();
  EXPECT_TRUE(Tasks().IsEmpty());
  EXPECT_TRUE(page_.Saw("错误: 撤单出错，撤单被拒绝：交易所繁忙，[task rb2310 00]无法完成。"));
  EXPECT_TRUE(Logged("3015|0|0|2|撤单出错，撤单被拒绝：交易所繁忙"));
  EXPECT_TRUE(page_.Saw("所有任务均已结束，其中 1 个任务失败。"));
  EXPECT_EQ(BoxesWith("交易所繁忙"), 0);  // the task owned the order: the handler shows nothing
}

TEST_F(OrderTasksTest, StatusRepliesThatEndATaskBadly) {
  // The exchange turns down a price off the tick (rb2310 moves by 1): the
  // order ends cancelled with the exchange's note, and so does the task.
  quotes_.Set(Item("rb2310"), 3700, 3699, 3700);
  Run(Task("rb2310", '0', tradecode::kOpen, 1, TaskPriceMode::kLastOffset, 0.5, 5));
  EXPECT_TRUE(Tasks().IsEmpty());
  EXPECT_TRUE(page_.Saw("被系统撤销，[task rb2310 00]无法完成。"));
  EXPECT_TRUE(Logged("3015|0|0|2|委托被系统撤销，任务失败"));
  EXPECT_TRUE(page_.Saw("交易所拒绝：报单价格不是最小变动价位的整数倍"));
  EXPECT_TRUE(Logged("3015|0|0|2|交易所拒绝：报单价格不是最小变动价位的整数倍"));

  // A suspended order (which the stand-in library never makes) ends the task too.
  Run(Task("rb2310", '0', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks, 0, 5));
  CKaloOrderField reply = Placed().back();
  reply.Status = '4';
  automation_.OnTaskOrderStatus(&reply);
  EXPECT_TRUE(Tasks().IsEmpty());
  EXPECT_TRUE(page_.Saw("被系统挂起，[task rb2310 00]无法完成。"));
  EXPECT_TRUE(Logged("3015|0|0|2|委托被系统挂起，任务失败"));
}

TEST_F(OrderTasksTest, ACancelRefusedAfterTheFillEndedItsTaskShowsNoBox) {
  quotes_.Set(Item("rb2310"), 3700, 3699, 3700);
  Run(Task("rb2310", '0', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks, 0, 2));  // rests: the ask is 3721
  Second();
  // The order fills in the library while the terminal, not yet told, sends its cancel.
  Command("quote rb2310 3700 3699 3700");
  Command("match");
  TradeEventSink::waitIdle()();
  driver_.Clock().advance(1000);  // the clock only: the fill's messages wait in the queue
  Tasks().CheckTaskTimeouts();
  Pump();
  EXPECT_TRUE(Tasks().IsEmpty());
  EXPECT_EQ(Tasks().Failures(), 0);
  EXPECT_EQ(BoxesWith("不可撤单"), 0);
  EXPECT_TRUE(Logged("3014|1|委托已全部成交，不可撤单"));
}

TEST_F(OrderTasksTest, AnOrderWithoutExchangeIdIsWarnedAboutThenFailsAfterTwentySeconds) {
  quotes_.Set(Item("rb2310"), 3700, 3699, 3700);
  Run(Task("rb2310", '0', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks, 0, 5));
  std::memset(const_cast<CKaloOrderField*>(Order(Trimmed(Placed().back().OrderRef, 13).c_str()))->OrderSysID, 0, 21);
  for (int s = 0; s < 19; ++s) Second();
  EXPECT_EQ(Tasks().GetCount(), 1);
  EXPECT_TRUE(page_.Saw("异常: 5 秒内未全部成交，但委托号为空，无法撤单。"));
  EXPECT_TRUE(Logged("3015|0|0|1|5秒内未全部成交，但委托号为空，无法撤单"));
  Second();
  EXPECT_TRUE(Tasks().IsEmpty());
  EXPECT_TRUE(page_.Saw("错误: 由于委托号为空，20 秒内未能撤单。[task rb2310 00]无法完成。"));
  EXPECT_TRUE(Logged("3015|0|0|2|委托号为空，20秒内未能撤单，任务失败"));
}

TEST_F(OrderTasksTest, ADependentTaskWaitsForTheFillOfTheOneBefore) {
  OrderTaskOptions options;
  options.timeOut = 5;
  Tasks().SetOptions(options);
  quotes_.Set(Item("cu2309"), 68500, 68600, 68610);  // above the library's bid of 68490: the close rests
  OrderScript close = Task("cu2309", '1', tradecode::kClose, 1, TaskPriceMode::kOppositeTicks, 0, 0);
  OrderScript open = Task("cu2309", '1', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks, 0, 0);
  open.DependsOnPrevious = 1;
  Tasks().Add(close);
  Tasks().Add(open);
  Tasks().StartOrderTasks();
  Pump();
  ASSERT_EQ(Placed().size(), 1u);  // only the close
  EXPECT_EQ(Placed()[0].OffsetFlag, tradecode::kClose);

  Quote("cu2309", 68600, 68600, 68610);
  Command("match");
  Pump();
  const auto placed = Placed();
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].Status, tradecode::kAllTraded);
  EXPECT_EQ(placed[1].OffsetFlag, tradecode::kOpen);
  EXPECT_TRUE(Tasks().IsEmpty());
}

// A close that fills while the connection is down (its pushes never come):
// the refresh after the reconnect settles its task, and the open of the
// reverse that waits on it goes out.
TEST_F(OrderTasksTest, ACloseFilledWhileTheConnectionWasDownCompletesFromTheRefreshedList) {
  OrderTaskOptions options;
  options.timeOut = 5;
  Tasks().SetOptions(options);
  quotes_.Set(Item("cu2309"), 68500, 68600, 68610);  // the close rests
  OrderScript close = Task("cu2309", '1', tradecode::kClose, 1, TaskPriceMode::kOppositeTicks, 0, 0);
  OrderScript open = Task("cu2309", '1', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks, 0, 0);
  open.DependsOnPrevious = 1;
  Tasks().Add(close);
  Tasks().Add(open);
  Tasks().StartOrderTasks();
  Pump();
  ASSERT_EQ(Placed().size(), 1u);
  Command("drop");
  Command("fault=lose event=22");
  Command("fault=lose event=21");
  Quote("cu2309", 68600, 68600, 68610);
  Command("match");
  Command("reconnect");
  Pump();
  for (int s = 0; s < 25 && !Tasks().IsEmpty(); ++s) Second();
  const auto placed = Placed();
  ASSERT_EQ(placed.size(), 2u) << "the open of the reverse went out";
  EXPECT_EQ(placed[0].Status, tradecode::kAllTraded);
  EXPECT_EQ(placed[1].OffsetFlag, tradecode::kOpen);
  EXPECT_EQ(Tasks().Failures(), 0);
}

// The reply to a task's automatic cancel is lost: the task asks for the order
// list again and settles from it instead of waiting for ever.
TEST_F(OrderTasksTest, ATaskWhoseCancelReplyIsLostSettlesFromTheOrderListAskedForAgain) {
  quotes_.Set(Item("rb2310"), 3700, 3699, 3700);
  Run(Task("rb2310", '0', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks, 0, 2));  // rests: the ask is 3721
  Command("fault=lose event=21");
  for (int s = 0; s < 3; ++s) Second();  // the cancel goes out; its reply never comes
  ASSERT_EQ(Tasks().GetCount(), 1);
  ASSERT_EQ(Placed().back().Status, tradecode::kNoTradeQueueing);
  for (int s = 0; s < 30 && !Tasks().IsEmpty(); ++s) Second();
  EXPECT_TRUE(Tasks().IsEmpty());
  EXPECT_TRUE(page_.Saw("撤单成功，任务完成。"));
  EXPECT_EQ(Placed().back().Status, tradecode::kCancelled);
  EXPECT_EQ(Tasks().Failures(), 0);
}

TEST_F(OrderTasksTest, AFailedTaskDropsTheWholeChainThatDependsOnIt) {
  quotes_.Set(Item("rb2310"), 3700, 3699, 3721);
  OrderScript a = Task("xx999", '1', tradecode::kClose, 1, TaskPriceMode::kOppositeTicks);  // not tradable
  OrderScript b = Task("rb2310", '0', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks);
  b.DependsOnPrevious = 1;
  OrderScript c = b;
  std::strcpy(c.Description, "third");
  OrderScript d = Task("rb2310", '0', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks);  // independent
  std::strcpy(d.Description, "task independent");
  for (const auto& t : {a, b, c, d}) Tasks().Add(t);
  Tasks().StartOrderTasks();
  Pump();
  EXPECT_TRUE(page_.Saw("错误: 合约不可交易，[task xx999 11]无法完成。"));
  EXPECT_TRUE(page_.Saw("由于前一任务未能完成，[task rb2310 00]已被撤销。"));
  EXPECT_TRUE(page_.Saw("由于前一任务未能完成，[third]已被撤销。"));
  ASSERT_EQ(Placed().size(), 1u);  // only the independent task
  EXPECT_TRUE(Tasks().IsEmpty());
  EXPECT_TRUE(page_.Saw("所有任务均已结束，其中 1 个任务失败。"));
  EXPECT_TRUE(Logged("3015|0|0|2|因前置任务未完成而撤销"));
}

TEST_F(OrderTasksTest, ANotOpenRefusalTurnsAStopTaskIntoAnOpeningTriggerOrder) {
  Command("refuse.OrderInsert=7|报单失败：不是交易时间Server message: 99");
  quotes_.Set(Item("SR309"), 6850, 6849, 6851);
  Run(Task("SR309", '0', tradecode::kClose, 2, TaskPriceMode::kOppositeTicks, 0, -1, TaskKind::kStop));
  EXPECT_TRUE(Tasks().IsEmpty());
  EXPECT_EQ(Tasks().Failures(), 0);
  EXPECT_TRUE(page_.Saw("下单出错，已添加为开盘触发单 10000001。报单失败：不是交易时间"));
  EXPECT_TRUE(Logged("3012|1||报单失败：不是交易时间"));
  EXPECT_TRUE(Logged("3008|0|自动|10000001|SR309|6851.000|0|1|1|2"));
  const CKaloOrderField* kept = Order("10000001");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->Status, tradecode::kOpeningTrigger);
  EXPECT_STREQ(kept->ExchangeID, "CZCE");
  EXPECT_EQ(kept->PriceKind, tradecode::kLimitPrice);
  EXPECT_EQ(kept->Volume, 2);
  EXPECT_EQ(std::string(kept->Note), platform::GBK("开盘后自动申报"));
  EXPECT_EQ(GetPrivateProfileInt("Config", "Pending", 0, AccountFile("Consign.ini").c_str()), 10000002u);
  EXPECT_EQ(fs::file_size(AccountFile("Pending.dat")), 6u + 216u);
  EXPECT_TRUE(Logged("3015|0||0|所有任务均已结束"));

  // The same refusal fails a panel action.
  Run(Task("SR309", '0', tradecode::kClose, 2, TaskPriceMode::kOppositeTicks, 0, -1, TaskKind::kPanel));
  EXPECT_TRUE(page_.Saw("错误: 任务无法完成。报单失败：不是交易时间"));
  EXPECT_TRUE(page_.Saw("所有任务均已结束，其中 1 个任务失败。"));
}

TEST_F(OrderTasksTest, AFillThatLetsTheNextTaskGrowTheOrderBookLeavesTheBookSound) {
  // A close fills; its dependant is refused because the market closed in the
  // meantime and becomes an opening-trigger order, appended to the book while
  // the handler is still inside the fill's status reply.
  quotes_.Set(Item("cu2309"), 68500, 68600, 68610);
  OrderScript close = Task("cu2309", '1', tradecode::kClose, 1, TaskPriceMode::kOppositeTicks, 0, 5, TaskKind::kStop);
  OrderScript open = Task("cu2309", '1', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks, 0, 5, TaskKind::kStop);
  open.DependsOnPrevious = 1;
  Tasks().Add(close);
  Tasks().Add(open);
  Tasks().StartOrderTasks();
  Pump();
  ASSERT_EQ(Placed().size(), 1u);
  Command("refuse.OrderInsert=7|不是交易时间");
  handler_.SetCancellableFilter(true);  // the handler looks at the record again after the hook
  Model().orders.shrink_to_fit();       // the next append moves every record
  Quote("cu2309", 68600, 68600, 68610);
  Command("match");
  Pump();
  EXPECT_TRUE(Tasks().IsEmpty());
  EXPECT_EQ(Placed().size(), 1u);
  EXPECT_EQ(Placed()[0].Status, tradecode::kAllTraded);
  ASSERT_NE(Order("10000001"), nullptr);
  EXPECT_EQ(Order("10000001")->OffsetFlag, tradecode::kOpen);
  EXPECT_EQ(Tasks().Failures(), 0);
}

TEST_F(OrderTasksTest, AnOpeningTaskWithStopsLeavesThemForThePositionBook) {
  quotes_.Set(Item("rb2310"), 3720, 3719, 3721);
  OrderScript withStop =
      Task("rb2310", '0', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks, 0, -1, TaskKind::kCondition);
  withStop.StopLoss = 3400;
  withStop.TrailStep = 5;
  Run(withStop);
  OrderScript without = withStop;
  without.StopLoss = 0;
  Run(without);
  const auto placed = Placed();
  ASSERT_EQ(placed.size(), 2u);
  const std::string ini = AccountFile("scriptorder.ini");
  char value[64] = {};
  GetPrivateProfileString("Order", Trimmed(placed[0].OrderRef, 13).c_str(), "", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "3400.000,5.000,0.000");
  GetPrivateProfileString("Order", Trimmed(placed[1].OrderRef, 13).c_str(), "none", value, sizeof value, ini.c_str());
  EXPECT_STREQ(value, "none");
}

TEST_F(OrderTasksTest, TheTaskPageAroundARun) {
  page_.page = tradepage::kOrdersPage;
  Tasks().StartOrderTasks();  // an empty queue changes nothing
  EXPECT_TRUE(page_.shown.empty());
  EXPECT_TRUE(page_.caption.empty());

  quotes_.Set(Item("rb2310"), 3700, 3699, 3700);
  Run(Task("rb2310", '0', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks, 0, 30));
  EXPECT_EQ(page_.page, kTaskPage);
  EXPECT_EQ(page_.caption, "中止");
  driver_.Dialogs().AnswerBox(IDYES);
  Tasks().OnTaskButton();
  EXPECT_TRUE(Tasks().IsEmpty());
  EXPECT_TRUE(Logged("3015|0||1|用户中止了所有任务"));
  EXPECT_EQ(page_.caption, "确认");
  EXPECT_EQ(page_.page, tradepage::kLoggedIn);  // the orders page is not one to return to
  ASSERT_FALSE(driver_.Dialogs().Boxes().empty());
  EXPECT_EQ(driver_.Dialogs().Boxes().back().text, "中止所有的任务吗？  ");
}

}  // namespace

namespace {

TEST_F(OrderTasksTest, AnOrderRefusedAfterItsAcceptanceEndsItsTaskAndItsDependant) {
  // The library takes the order, then refuses it on its own (event 6 alone):
  // 100 lots of IF2309 need far more margin than the account has.
  quotes_.Set(Item("IF2309"), 3790, 3789.8, 3790);
  quotes_.Set(Item("rb2310"), 3720, 3719, 3721);
  OrderScript open = Task("IF2309", '0', tradecode::kOpen, 100, TaskPriceMode::kOppositeTicks, 0, 30);
  OrderScript next = Task("rb2310", '0', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks, 0, 30);
  next.DependsOnPrevious = 1;
  Tasks().Add(open);
  Tasks().Add(next);
  Tasks().StartOrderTasks();
  Pump();
  EXPECT_TRUE(Tasks().IsEmpty());
  EXPECT_TRUE(page_.Saw("错误: 任务无法完成。报单被拒绝：可用资金不足"));
  EXPECT_TRUE(page_.Saw("由于前一任务未能完成，[task rb2310 00]已被撤销。"));
  EXPECT_TRUE(page_.Saw("所有任务均已结束，其中 1 个任务失败。"));
  EXPECT_TRUE(Logged("3015|0|0|2|报单被拒绝：可用资金不足"));
  EXPECT_EQ(BoxesWith("可用资金不足"), 0);  // an automatic order: no box
  EXPECT_TRUE(Placed().empty());
  EXPECT_TRUE(Model().awaitingReply.empty());
}

// The runner against a library that accepts orders and then says nothing.
class SilentLibraryTasks : public AutoOrderBook {
 protected:
  static inline int inserts = 0;
  static std::int32_t AcceptWithoutReference(const char*, const char*, double, std::int32_t, char, char, char, char*,
                                             std::int32_t, char*, std::int32_t) {
    ++inserts;
    return 0;
  }
  void Start(const OrderScript& task) {
    automation_.Tasks().Add(task);
    automation_.Tasks().StartOrderTasks();
  }
  void Seconds(int n) {
    for (int s = 0; s < n; ++s) {
      driver_.RunFor(1000);
      automation_.Tasks().CheckTaskTimeouts();
    }
  }
};

TEST_F(SilentLibraryTasks, ATaskWhoseOrderNeverShowsUpEndsAfterItsTimeOut) {
  driver_.RunFor(1000);
  quotes_.Set(Item("rb2310"), 3700, 3699, 3700);
  Start(Task("rb2310", '0', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks, 0, 5));
  ASSERT_EQ(sent.size(), 1u);
  Seconds(19);
  EXPECT_EQ(automation_.Tasks().GetCount(), 1);
  EXPECT_TRUE(page_.Saw("异常: 5 秒内未全部成交，但委托不可撤销。"));
  Seconds(1);
  EXPECT_TRUE(automation_.Tasks().IsEmpty());
  EXPECT_TRUE(page_.Saw("错误: 20 秒内未能撤单。[task rb2310 00]无法完成。"));
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(SilentLibraryTasks, AnAcceptedOrderWithoutAReferenceIsNeverSentAgain) {
  inserts = 0;
  TraderDll().OrderInsert = AcceptWithoutReference;
  quotes_.Set(Item("rb2310"), 3700, 3699, 3700);
  OrderScript next = Task("rb2310", '1', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks, 0, 5);
  next.DependsOnPrevious = 1;
  automation_.Tasks().Add(Task("rb2310", '0', tradecode::kOpen, 1, TaskPriceMode::kOppositeTicks, 0, 5));
  automation_.Tasks().Add(next);
  automation_.Tasks().StartOrderTasks();
  automation_.Tasks().RunOrderTasks();
  Seconds(30);
  EXPECT_EQ(inserts, 1);
  EXPECT_TRUE(automation_.Tasks().IsEmpty());
  EXPECT_TRUE(page_.Saw("错误: 下单后未返回委托号，[task rb2310 00]无法完成。"));
  EXPECT_TRUE(page_.Saw("由于前一任务未能完成，[task rb2310 10]已被撤销。"));
}

}  // namespace

namespace {

// A refusal names its order: an earlier order whose push was lost does not
// take the blame, and a refusal of an order whose task ended at acceptance
// still reaches the trader, on the task page brought up again.
TEST_F(OrderTasksTest, ARefusalFailsTheTaskOfTheOrderItNames) {
  quotes_.Set(Item("SR309"), 6850, 6849, 6851);
  NoteOrderAccepted(Model(), "777");  // accepted long ago, its push lost
  // A close of more than the short holds: accepted, then refused. The task waits for its order.
  Run(Task("SR309", '0', tradecode::kClose, 5, TaskPriceMode::kOppositeTicks, 0, 30));
  EXPECT_TRUE(Tasks().IsEmpty()) << "the task failed with its refusal";
  EXPECT_TRUE(page_.Saw("错误: 任务无法完成。报单被拒绝：超过可平仓数量"));
  EXPECT_TRUE(page_.Saw("所有任务均已结束，其中 1 个任务失败。"));
  EXPECT_EQ(BoxesWith("超过可平仓数量"), 0) << "automatic work shows no box";
  ASSERT_FALSE(Model().awaitingReply.empty());
  EXPECT_EQ(Model().awaitingReply.front(), "777") << "the lost order still waits";

  // Time-out -1: the task ends at acceptance and its page closes before the refusal comes.
  page_.lines.clear();
  Tasks().OnTaskButton();
  ASSERT_TRUE(Tasks().IsEmpty());
  ASSERT_GE(Tasks().Add(Task("SR309", '0', tradecode::kClose, 5, TaskPriceMode::kOppositeTicks, 0, -1)), 0);
  Tasks().StartOrderTasks();
  ASSERT_TRUE(Tasks().IsEmpty());
  ASSERT_NE(page_.page, kTaskPage) << "closed at acceptance";
  Pump();
  EXPECT_EQ(page_.page, kTaskPage) << "brought up again";
  ASSERT_FALSE(page_.lines.empty());
  EXPECT_NE(page_.lines.back().find("下单被拒绝"), std::string::npos) << page_.lines.back();
  EXPECT_EQ(BoxesWith("超过可平仓数量"), 0);
}

}  // namespace
