// Condition orders: DEALLIST.SET of every version from bytes laid out by hand,
// expiry at load, the crash-safe save, the history file, and the firings by
// price, at the opening, at a time of day and by hand, with the order task
// each firing queues.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AutoOrderHarness.h"
#include "platform/files/FileFaultHook.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, the same as an empty file; tests that must
// tell the two apart ask the file system.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

template <class T>
void Put(std::string& bytes, std::size_t offset, T value) {
  // A field is written whole or not at all. In a 72-byte record the trail step at 64 just fits,
  // while the date at 72 is dropped; in an 88-byte one the time at 88 is dropped.
  if (offset + sizeof value <= bytes.size()) std::memcpy(&bytes[offset], &value, sizeof value);
}

// One record of `size` bytes laid out from the file table; fields beyond the
// size are left out, as the older versions had no room for them.
struct Fields {
  const char* contract = "cu2309";
  char direction = '0', offset = '0', hedge = '1';
  std::uint8_t source = 0, ticks = 1, trigger = 0, priceKind = 1;
  std::int32_t volume = 2, adjust = 1, cancelAfter = 5;
  double level = 68000, fixed = 0, stopLoss = 67000, takeProfit = 69000, trail = 50;
  // A date of 0 means no expiry: the load test keeps such an order.
  std::int32_t validDate = 0;
  std::uint8_t reOrder = 0, flags = 0;
  std::uint16_t year = 2023;
};
// The name is copied without its terminator and relies on the zeroed buffer, so it must stay
// shorter than the 8 bytes before the direction.
std::string Record(std::size_t size, const Fields& f) {
  std::string b(size, '\0');
  std::memcpy(&b[0], f.contract, std::strlen(f.contract));
  b[8] = f.direction;
  b[9] = f.offset;
  b[10] = f.hedge;
  b[11] = static_cast<char>(f.source);
  b[12] = static_cast<char>(f.ticks);
  b[13] = static_cast<char>(f.trigger);
  b[14] = static_cast<char>(f.priceKind);
  // The single bytes end at 14; the numbers then stand at multiples of their own size, which
  // leaves byte 15 and bytes 28 to 31 zero.
  Put(b, 16, f.volume);
  Put(b, 20, f.adjust);
  Put(b, 24, f.cancelAfter);
  Put(b, 32, f.level);
  Put(b, 40, f.fixed);
  Put(b, 48, f.stopLoss);
  Put(b, 56, f.takeProfit);
  Put(b, 64, f.trail);
  Put(b, 72, f.validDate);
  if (size > 80) b[80] = static_cast<char>(f.reOrder);
  if (size > 81) b[81] = static_cast<char>(f.flags);
  Put(b, 88, f.year);                // SYSTEMTIME: the year first
  // The hour is the fifth 16-bit word of a SYSTEMTIME, after year, month, weekday and day, hence 8
  // bytes past its start.
  Put(b, 88 + 8, std::uint16_t{9});  // the hour
  return b;
}

TEST(ConditionOrderFile, EveryOlderVersionIsConvertedToTheCurrentRecord) {
  struct Row {
    const char* magic;
    std::size_t size;
    std::uint8_t priceKind;  // expected after conversion (written: 1)
    std::uint8_t reOrder;
    double stopLoss;
    std::int32_t validDate;
    std::uint8_t flags;
    std::uint16_t year;
  };
  // The same field values are written for each version, so a difference between rows comes from
  // the record size or the conversion. Stop-loss and take-profit bytes exist even in the 72-byte
  // record, yet the first three versions must give 0 for them and get the re-order flag set. The
  // flag byte 1 is kept for "VXDL13" and "VXDL20" but comes back as 0 for "VXDL14".
  const Row rows[] = {
      {"VXDL10", 72, 2, 1, 0, 0, 0, 0},
      {"VXDL11", 72, 1, 1, 0, 0, 0, 0},
      {"VXDL12", 80, 1, 1, 0, 20230901, 0, 0},
      {"VXDL13", 88, 1, 0, 67000, 20230901, 1, 0},
      {"VXDL14", 104, 1, 0, 67000, 20230901, 0, 2023},
      {"VXDL20", 104, 1, 0, 67000, 20230901, 1, 2023},
  };
  platform::testing::TempFolder dir;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.magic);
    Fields f;
    f.validDate = 20230901;
    f.flags = 1;
    f.fixed = 68100;  // "VXDL10" counts kinds from 0: its kind 1 is a fixed price
    const std::string path = dir.path(row.magic);
    WriteBytes(path, std::string(row.magic) + Record(row.size, f) + Record(row.size, f) + "xx");
    const ConditionListFile file = ReadConditionList(path);
    EXPECT_TRUE(file.found);
    // Whether a file counts as current hangs on the record size here, so "VXDL14" does too,
    // although its magic is an older one.
    EXPECT_EQ(file.current, row.size == 104);
    ASSERT_EQ(file.records.size(), 2u);  // the trailing part of a record is not one
    const ConditionOrder_Save_14& r = file.records[0];
    EXPECT_STREQ(r.InstrumentID, "cu2309");
    EXPECT_EQ(r.Volume, 2);
    EXPECT_EQ(r.Level, 68000);
    EXPECT_EQ(r.PriceKind, row.priceKind);
    EXPECT_EQ(r.ReOrder, row.reOrder);
    EXPECT_EQ(r.StopLoss, row.stopLoss);
    EXPECT_EQ(r.TakeProfit, row.stopLoss == 0 ? 0 : 69000);
    EXPECT_EQ(r.ValidDate, row.validDate);
    EXPECT_EQ(r.StateFlags, row.flags);
    EXPECT_EQ(r.Time.wYear, row.year);
  }
  // The record has the current size, so the unknown magic alone is what empties the result.
  WriteBytes(dir.path("odd"), "VXDL99" + Record(104, Fields{}));
  EXPECT_TRUE(ReadConditionList(dir.path("odd")).records.empty());
  EXPECT_FALSE(ReadConditionList(dir.path("missing")).found);
}

class ConditionOrdersTest : public AutoOrderBook {
 protected:
  ConditionOrders& Conditions() { return automation_.Conditions(); }
  OrderTasks& Tasks() { return automation_.Tasks(); }
  // Replaces the account's file and loads it for the same trading day that the model holds, so
  // each call starts from exactly these records.
  void Load(const std::string& magic, const std::vector<std::string>& records) {
    std::string bytes = magic;
    for (const auto& r : records) bytes += r;
    WriteBytes(AccountFile("DEALLIST.SET"), bytes);
    Conditions().LoadConditionOrders(20230901);
  }
  // Builds a one-lot buy to open at the opponent's price. The handle comes from the contract
  // table, so the contract must be one that the base fixture added.
  ConditionOrder Order(const char* contract, std::uint8_t trigger, double level = 0, std::uint8_t source = 0,
                       std::uint8_t ticks = 1) {
    ConditionOrder o{};
    std::strncpy(o.InstrumentID, contract, sizeof o.InstrumentID - 1);
    o.Direction = '0';
    o.OffsetFlag = '0';
    o.HedgeFlag = '1';
    o.TriggerKind = trigger;
    o.Level = level;
    o.PriceSource = source;
    o.TickCount = ticks;
    o.PriceKind = conditionprice::kOpponent;
    o.Volume = 1;
    o.Item = Item(contract);
    return o;
  }
  // Stores the quote for code that asks the stub and returns a copy for code that takes it as an
  // argument, so both see the same prices.
  STKREAL Quote(const char* code, double last, double bid, double ask) {
    quotes_.Set(Item(code), last, bid, ask);
    return quotes_.quotes[Item(code)];
  }
  int HistoryCount() {
    // A 6-byte magic is followed by 104-byte records: 214 bytes make 2. Sizes below 6 are answered
    // first because the subtraction is unsigned and would wrap.
    const auto size = fs::exists(AccountFile("Dealed.dat")) ? fs::file_size(AccountFile("Dealed.dat")) : 0;
    return size < 6 ? 0 : static_cast<int>((size - 6) / 104);
  }
};

TEST_F(ConditionOrdersTest, LoadDropsExpiredDayOrdersAndUntradableContractsAndRewritesOldFiles) {
  Fields yesterday, today, forever, gone;
  // One day before the trading day, so this order has expired, while a date equal to the trading
  // day is still valid.
  yesterday.validDate = 20230831;
  today.validDate = 20230901;
  today.volume = 3;
  forever.contract = "SR309";
  gone.contract = "zz999";
  // Of the four records the first is dropped for its date and the last because its contract is not
  // in the table; volume 3 identifies the second one afterwards.
  Load("VXDL12", {Record(80, yesterday), Record(80, today), Record(80, forever), Record(80, gone)});
  const auto& orders = Conditions().Orders();
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0].Volume, 3);
  EXPECT_EQ(orders[0].Item, Item("cu2309"));
  EXPECT_STREQ(orders[1].InstrumentID, "SR309");
  EXPECT_EQ(orders[1].Item, Item("SR309"));
  const std::string bytes = ReadBytes(AccountFile("DEALLIST.SET"));
  // The file on disk must hold just the two survivors, at 104 bytes each instead of the 80 they
  // were read with.
  ASSERT_EQ(bytes.size(), 6u + 2u * 104u);
  EXPECT_EQ(bytes.substr(0, 6), "VXDL20");
  EXPECT_EQ(bytes[6 + 80], 1);  // the re-order flag the conversion set

  // A "VXDL10" order of price kind 0 comes back as kind 1 and is rewritten at once.
  Fields zero;
  zero.priceKind = 0;
  Load("VXDL10", {Record(72, zero)});
  ASSERT_EQ(Conditions().Orders().size(), 1u);
  EXPECT_EQ(Conditions().Orders()[0].PriceKind, 1);
  EXPECT_EQ(Conditions().Orders()[0].ReOrder, 1);
  EXPECT_EQ(ReadBytes(AccountFile("DEALLIST.SET")).substr(0, 6), "VXDL20");

  // A current file is left as it is; an unknown one is replaced by an empty current one.
  Load("VXDL14", {Record(104, today)});
  EXPECT_EQ(ReadBytes(AccountFile("DEALLIST.SET")).substr(0, 6), "VXDL14");
  // An unknown version, a cut magic, an empty file.
  for (const std::string& foreign : {"VXDL99" + Record(104, today), std::string("VXD"), std::string()}) {
    Load(foreign, {});
    // The size in the message tells the three cases apart: 110, 3 and 0 bytes.
    EXPECT_TRUE(Conditions().Orders().empty()) << foreign.size();
    EXPECT_EQ(ReadBytes(AccountFile("DEALLIST.SET")), "VXDL20") << foreign.size();
  }
}

TEST_F(ConditionOrdersTest, RecordsWithFieldsNoOrderCanHaveAreRefusedAtLoad) {
  // Starts from valid defaults and changes a single field, so a refusal can only come from that
  // field.
  const auto with = [](auto change) {
    Fields f;
    change(f);
    return Record(104, f);
  };
  const std::vector<std::string> hostile = {
      with([](Fields& f) { f.direction = '9'; }),
      with([](Fields& f) { f.offset = 'x'; }),
      with([](Fields& f) { f.priceKind = 4; }),  // no such price kind: it would be sent at price 0
      with([](Fields& f) { f.priceKind = 200; }),
      with([](Fields& f) { f.volume = -5; }),
      with([](Fields& f) { f.volume = 0; }),
      with([](Fields& f) { f.source = 7; }),
      with([](Fields& f) { f.trigger = 9; }),
      with([](Fields& f) { f.level = std::nan(""); }),
      with([](Fields& f) { f.level = -1; }),
      with([](Fields& f) { f.stopLoss = 1e300; }),
      with([](Fields& f) { f.priceKind = conditionprice::kFixed; }),  // a fixed price of 0
  };
  Fields sound;
  sound.volume = 4;
  // The valid record goes last, so it is found only if the loader carries on past each refused
  // one. Its volume of 4 differs from the default 2 and from the refused values.
  std::vector<std::string> records = hostile;
  records.push_back(Record(104, sound));
  Load("VXDL20", records);
  ASSERT_EQ(Conditions().Orders().size(), 1u);
  EXPECT_EQ(Conditions().Orders()[0].Volume, 4);

  // Should such an order ever reach the queue, it is not sent.
  ConditionOrder bad = Order("cu2309", conditiontrigger::kPriceAtOrAbove, 68000);
  bad.Volume = -5;
  // Assigning the list directly goes round the checks made at load, which leaves the queue's own
  // check as the one under test.
  Conditions().Orders() = {bad};
  quotes_.Set(Item("cu2309"), 68000, 67990, 68010);
  Conditions().FireConditionOrder(0, FindContractInfo(model_.contracts, "cu2309"));
  Tasks().StartOrderTasks();
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(page_.Saw("委托数量或价格方式无效"));
}

TEST_F(ConditionOrdersTest, ASaveThatFailsLeavesTheOldFileWhole) {
  // The old file has one record (110 bytes) and the list in memory gets a second, so a completed
  // save is recognisable by its 214 bytes.
  Load("VXDL20", {Record(104, Fields{})});
  const std::string before = ReadBytes(AccountFile("DEALLIST.SET"));
  Conditions().Orders().push_back(Order("SR309", conditiontrigger::kAtOpening));
  for (auto op : {platform::FileFaultOp::kWrite, platform::FileFaultOp::kRename}) {
    // Fails the first operation, then the second, and so on, until a save needs fewer than n of
    // them. If a save writes twice, n = 3 finds seen = 2, the fault was never reached and the loop
    // ends; the test needs no fixed number of steps.
    for (int n = 1;; ++n) {
      // Each round starts from the old file, since the last round of the previous operation kind
      // may have completed its save.
      WriteBytes(AccountFile("DEALLIST.SET"), before);
      driver_.Dialogs().Clear();
      int seen;
      {
        // The fault is confined to this block so that reading the file back is not affected; the
        // count has to be taken before the block ends.
        platform::ScopedFileFault fault(op, n, platform::FileFaultMode::kCrash);
        Conditions().SaveConditionOrders();
        seen = platform::FileFaultOpsSeen(op);
      }
      const std::string now = ReadBytes(AccountFile("DEALLIST.SET"));
      // Holds for every round, with or without a fault: the file is wholly the old one or wholly
      // the new one.
      EXPECT_TRUE(now == before || now.size() == 6u + 2u * 104u) << n;
      if (seen < n) break;
      EXPECT_EQ(now, before) << n;
      EXPECT_EQ(driver_.Dialogs().Boxes().size(), 1u) << "a lost save is reported";
    }
  }
  // Nothing is written while the contract table is empty (before the login's list arrived).
  fs::remove(AccountFile("DEALLIST.SET"));
  model_.contracts.clear();
  Conditions().SaveConditionOrders();
  EXPECT_FALSE(fs::exists(AccountFile("DEALLIST.SET")));
}

TEST_F(ConditionOrdersTest, PriceConditionsFireOnTheirSourceOnceConfirmed) {
  struct Row {
    const char* name;
    std::uint8_t trigger, source, ticks;
    double last, bid, ask;
    std::vector<double> history;  // the same for last, bid and ask
    bool paused;
    bool fires;
  };
  // The level is 3500 in all rows. With a tick count above 1 the quotes before the current one
  // must meet it too: 3500.2 confirms and 3499.8 does not. A count of 3 with one history entry
  // meets a 0 in the second slot and does not fire. The most that can be asked for is the current
  // quote and the five kept ones, so 9 behaves as 6.
  const Row rows[] = {
      {"last >= level", 0, 0, 1, 3500, 3499, 3501, {}, false, true},
      {"last below level", 0, 0, 1, 3499, 3499, 3501, {}, false, false},
      {"last <= level, inclusive", 1, 0, 1, 3500, 3499, 3501, {}, false, true},
      {"bid >= level", 0, 1, 1, 3499, 3500, 3501, {}, false, true},
      {"bid below although last above", 0, 1, 1, 3501, 3499, 3502, {}, false, false},
      {"no bid: the last price", 0, 1, 1, 3500, 0, 3501, {}, false, true},
      {"ask <= level", 1, 2, 1, 3501, 3499, 3500, {}, false, true},
      {"no ask: the last price", 1, 2, 1, 3500, 3499, 0, {}, false, true},
      {"2 quotes, the one before confirms", 0, 0, 2, 3501, 3500, 3502, {3500.2}, false, true},
      {"2 quotes, the one before does not", 0, 0, 2, 3501, 3500, 3502, {3499.8}, false, false},
      {"3 quotes, a missing history entry", 0, 0, 3, 3501, 3500, 3502, {3501}, false, false},
      {"9 acts as 6", 0, 0, 9, 3501, 3500, 3502, {3501, 3501, 3501, 3501, 3501}, false, true},
      {"paused", 0, 0, 1, 3501, 3500, 3502, {}, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // An order that did not fire is still in the list from the row before and would disturb this
    // one.
    Conditions().RemoveAll();
    ConditionOrder o = Order("IF2309", row.trigger, 3500, row.source, row.ticks);
    if (row.paused) o.StateFlags = kConditionPaused;
    Conditions().Orders().push_back(o);
    quotes_.SetHistory(Item("IF2309"), row.history, row.history, row.history);
    const STKREAL quote = Quote("IF2309", row.last, row.bid, row.ask);
    EXPECT_EQ(Conditions().CheckPriceConditions(Item("IF2309"), quote), row.fires);
    // A fired order leaves the list and an unfired one stays, so the list must agree with the
    // returned value.
    EXPECT_EQ(Conditions().Orders().empty(), row.fires);
  }
}

TEST_F(ConditionOrdersTest, APriceFiringQueuesItsTaskAndRecordsTheHistory) {
  ConditionOrder other = Order("rb2310", conditiontrigger::kPriceAtOrAbove, 3000);
  // Its level of 3000 is met by the quote below, so only the parked bit holds it back.
  ConditionOrder parked = Order("IF2309", conditiontrigger::kPriceAtOrAbove | conditiontrigger::kParkedBit, 3000);
  ConditionOrder a = Order("IF2309", conditiontrigger::kPriceAtOrAbove, 3500);
  a.AdjustTicks = 2;
  a.CancelAfter = 0;
  a.ReOrder = 1;
  a.StopLoss = 3400;
  a.TrailStep = 1;
  // Watches the bid: 3549.8 is not above 3600, so it fires on the same quote as the order before
  // it.
  ConditionOrder b = Order("IF2309", conditiontrigger::kPriceAtOrBelow, 3600, 1);
  b.OffsetFlag = '1';
  b.PriceKind = conditionprice::kFixed;
  b.FixedPrice = 3502.2;
  b.CancelAfter = 9;
  b.StopLoss = 3400;  // stops belong to opening orders only
  for (const auto& o : {other, parked, a, b}) Conditions().Orders().push_back(o);
  const STKREAL quote = Quote("IF2309", 3550, 3549.8, 3550.2);

  // Both switches are tried with a quote that would fire two orders. The later call finding both
  // proves that a blocked check leaves the list untouched.
  model_.automationActive = false;
  EXPECT_FALSE(Conditions().CheckPriceConditions(Item("IF2309"), quote));
  model_.automationActive = true;
  panel_.right = false;
  EXPECT_FALSE(Conditions().CheckPriceConditions(Item("IF2309"), quote));
  panel_.right = true;

  EXPECT_TRUE(Conditions().CheckPriceConditions(Item("IF2309"), quote));
  ASSERT_EQ(Conditions().Orders().size(), 2u);  // the other instrument's and the parked one stay
  EXPECT_EQ(panel_.conditionPageRefreshes, 1);
  ASSERT_EQ(Tasks().GetCount(), 2);
  const OrderScript& ta = Tasks().GetData()[0];
  EXPECT_EQ(ta.Kind, static_cast<std::uint8_t>(TaskKind::kCondition));
  EXPECT_EQ(ta.PriceMode, static_cast<std::uint8_t>(TaskPriceMode::kOppositeOffset));
  // The task carries the distance from the opposite price, not a price, because the price is taken
  // when the order is sent.
  EXPECT_NEAR(ta.Price, 0.4, 1e-9);  // 2 ticks of 0.2
  // A cancel time of 0 becomes -1, the value for a task that does not wait.
  EXPECT_EQ(ta.TimeOut, -1);
  EXPECT_EQ(ta.ReEnter, 1);
  EXPECT_EQ(ta.StopLoss, 3400);
  EXPECT_EQ(platform::GbkToUtf8(ta.Description), "条件单: IF2309(最新价) >= 3500.0, 止损 3400.0 浮动 1.0 止盈 0.0");
  const OrderScript& tb = Tasks().GetData()[1];
  EXPECT_EQ(tb.PriceMode, static_cast<std::uint8_t>(TaskPriceMode::kFixed));
  EXPECT_EQ(tb.Price, 3502.2);
  EXPECT_EQ(tb.TimeOut, -1);  // a fixed price never waits
  EXPECT_EQ(tb.StopLoss, 0);
  // The text still names the stop-loss of 3400 from the condition, although the closing task
  // itself carries 0.
  EXPECT_EQ(platform::GbkToUtf8(tb.Description), "条件单: IF2309(买一价) <= 3600.0, 止损 3400.0 浮动 0.0 止盈 0.0");
  EXPECT_EQ(HistoryCount(), 2);
  const std::string history = ReadBytes(AccountFile("Dealed.dat"));
  EXPECT_EQ(history.substr(0, 6), "VXDD13");
  // Byte 81 of a record holds the state flags; a firing by price must not carry the mark for
  // firing by hand.
  EXPECT_EQ(history[6 + 81] & kConditionFiredByHand, 0);
  EXPECT_EQ(ReadBytes(AccountFile("DEALLIST.SET")).size(), 6u + 2u * 104u);
}

TEST_F(ConditionOrdersTest, ATimedOrderFiresWithinTheMinuteAfterItsTime) {
  struct Row {
    int h, m, s;
    int triggerH, triggerM, triggerS;
    bool fires;
  };
  // The window starts at the trigger time itself and closes before a full minute has passed:
  // 15:00:29 is 59 seconds late and fires, 15:00:30 is 60 and does not. It does not reach over
  // midnight, so 23:59:50 is not fired at 0:00:20, although only 30 seconds lie between.
  const Row rows[] = {
      {14, 59, 29, 14, 59, 30, false}, {14, 59, 30, 14, 59, 30, true}, {15, 0, 29, 14, 59, 30, true},
      {15, 0, 30, 14, 59, 30, false},  {0, 0, 20, 0, 0, 10, true},     {0, 0, 20, 23, 59, 50, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.h << ":" << row.m << ":" << row.s);
    Conditions().RemoveAll();
    ConditionOrder o = Order("rb2310", conditiontrigger::kAtTime);
    SetTriggerTime(o, row.triggerH, row.triggerM, row.triggerS);
    Conditions().Orders().push_back(o);
    SetLocalTime(row.h, row.m, row.s);
    // Time conditions need no quote; the periodic work checks them against the clock set above.
    automation_.PeriodicWork();
    EXPECT_EQ(Conditions().Orders().empty(), row.fires);
  }
  EXPECT_TRUE(page_.Saw("条件单: rb2310(14:59:30)。"));  // the task's text
}

TEST_F(ConditionOrdersTest, AtTheOpeningOnlyTheOrdersOfThatExchangeFire) {
  ConditionOrder shfe = Order("cu2309", conditiontrigger::kAtOpening);
  ConditionOrder czce = Order("SR309", conditiontrigger::kAtOpening);
  ConditionOrder paused = czce;
  paused.StateFlags = kConditionPaused;
  // Its price condition would be met by 6850, so its staying shows that the opening looks at the
  // kind of trigger.
  ConditionOrder priced = Order("SR309", conditiontrigger::kPriceAtOrAbove, 1);
  for (const auto& o : {shfe, czce, paused, priced}) Conditions().Orders().push_back(o);
  quotes_.Set(Item("SR309"), 6850, 6849, 6851);
  // Starting on another page makes the switch to the task page visible in the recorded list.
  page_.page = tradepage::kOrdersPage;
  // Lower case on purpose: the exchange must match the contract's "CZCE" regardless of case.
  automation_.FireOpenConditionOrders("czce");
  ASSERT_EQ(Conditions().Orders().size(), 3u);
  EXPECT_STREQ(Conditions().Orders()[0].InstrumentID, "cu2309");
  ASSERT_EQ(sent.size(), 1u);  // the task was started and placed at once
  EXPECT_EQ(sent[0].contract, "SR309");
  EXPECT_EQ(sent[0].exchange, "CZCE");
  EXPECT_EQ(sent[0].price, 6851);
  EXPECT_EQ(panel_.conditionPageRefreshes, 1);
  EXPECT_EQ(page_.shown.front(), kTaskPage);
}

TEST_F(ConditionOrdersTest, FiringByHandChecksTheStopsOfAnOpeningOrderFirst) {
  struct Row {
    char direction;
    double stopLoss, takeProfit;
    int lossMethod;
    bool refused;
    const char* box;
    double bid = 3500, ask = 3502;
  };
  // Loss method 1 watches the bid for a buy, 0 the last price: with a stop of 3500 the bid of 3500
  // refuses the firing and the last price of 3501 lets it pass. In the second row a sell without
  // an ask must compare 3501 with its take-profit of 3400; comparing 0 would refuse it.
  const Row rows[] = {
      // No bid or ask quoted: the last price 3501 is watched, never 0.
      {'0', 3500, 0, 1, false, nullptr, 0, 0},
      {'1', 0, 3400, 0, false, nullptr, 0, 0},
      {'0', 3500, 0, 1, true, "最新价已达到或超过止损价，请先修改止损价。  "},  // bid 3500 <= 3500
      {'0', 3500, 0, 0, false, nullptr},                                        // last 3501 > 3500
      {'1', 3501, 0, 0, true, "最新价已达到或超过止损价，请先修改止损价。  "},  // last >= stop-loss of a sell
      {'0', 0, 3501, 0, false, nullptr},                                        // take-profit watches the bid: 3500
      {'0', 0, 3500, 0, true, "最新价已达到或超过止盈价，请先修改止盈价。  "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.direction << " " << row.stopLoss << " " << row.takeProfit);
    driver_.Dialogs().Clear();
    Conditions().RemoveAll();
    Tasks().RemoveAll();
    Conditions().SetStopWatchOptions({row.lossMethod, 1});
    // A parked order has no condition that could fire it, so what happens here comes from the call
    // by hand alone.
    ConditionOrder o = Order("IF2309", conditiontrigger::kPriceAtOrAbove | conditiontrigger::kParkedBit);
    o.Direction = row.direction;
    o.StopLoss = row.stopLoss;
    o.TakeProfit = row.takeProfit;
    Conditions().Orders().push_back(o);
    quotes_.Set(Item("IF2309"), 3501, row.bid, row.ask);
    EXPECT_EQ(Conditions().FireConditionOrder(0, nullptr), !row.refused);
    EXPECT_EQ(Conditions().Orders().size(), row.refused ? 1u : 0u);
    EXPECT_EQ(Tasks().GetCount(), row.refused ? 0 : 1);
    // Rows that pass search for the part common to both warnings, so neither of them may have
    // appeared.
    EXPECT_EQ(BoxesWith(row.box ? row.box : "最新价"), row.refused ? 1 : 0);
  }
  // The history file is not cleared between rows, so it counts the four rows that were allowed; a
  // refused firing leaves no record.
  EXPECT_EQ(HistoryCount(), 4);
  EXPECT_NE(ReadBytes(AccountFile("Dealed.dat"))[6 + 81] & kConditionFiredByHand, 0);
  EXPECT_EQ(platform::GbkToUtf8(Tasks().GetData()[0].Description),
            "条件单: IF2309(预埋), 止损 0.0 浮动 0.0 止盈 3501.0");

  // A contract that is no longer tradable: the order goes, with a message.
  Conditions().RemoveAll();
  ConditionOrder gone = Order("IF2309", conditiontrigger::kAtOpening);
  // The name is changed afterwards because Order() can only look up a contract that exists in the
  // table.
  std::strcpy(gone.InstrumentID, "IF2303");
  Conditions().Orders().push_back(gone);
  // True here means that the order is gone from the list, not that a task was queued.
  EXPECT_TRUE(Conditions().FireConditionOrder(0, nullptr));
  EXPECT_TRUE(Conditions().Orders().empty());
  EXPECT_EQ(BoxesWith("合约 IF2303 不可交易。  "), 1);
}

TEST_F(ConditionOrdersTest, TheEngineStepsFireTheConditionsThenStartTheQueue) {
  for (bool right : {true, false}) {
    SCOPED_TRACE(right ? "with the condition right" : "stop right only");
    sent.clear();
    page_.shown.clear();
    panel_.right = right;
    Conditions().Orders() = {Order("IF2309", conditiontrigger::kPriceAtOrAbove, 3500)};
    const STKREAL quote = Quote("IF2309", 3550, 3549.8, 3550.2);
    // The stop pass found the queue empty and added a close of its own.
    const bool wasEmpty = Tasks().IsEmpty();
    OrderScript stop{};
    std::strcpy(stop.Contract, "IF2309");
    std::strcpy(stop.Description, "stop");
    stop.Direction = '1';
    stop.OffsetFlag = '1';
    stop.HedgeFlag = '1';
    stop.Volume = 1;
    stop.Kind = static_cast<std::uint8_t>(TaskKind::kStop);
    stop.TimeOut = -1;
    // This makes the queue non-empty, which is why its state was noted beforehand: without it the
    // start step could not tell a fresh queue from a running one.
    Tasks().Add(stop);
    // The engine's price-condition step, then its start-or-advance step.
    Conditions().CheckPriceConditions(Item("IF2309"), quote);
    // Nothing was running before the stop was added, so this starts the queue instead of advancing
    // it.
    Tasks().StartOrAdvance(wasEmpty);
    ASSERT_EQ(sent.size(), right ? 2u : 1u);
    // Tasks go out in the order they were queued, the stop's close before the condition's order.
    EXPECT_EQ(sent[0].price, 3549.8);  // the stop's close at the bid
    if (right) {
      EXPECT_NEAR(sent[1].price, 3550.2, 1e-9);  // the condition's buy at the ask
    }
    EXPECT_EQ(page_.shown.front(), kTaskPage);
    // Neither task waits for a fill, so both leave the queue once their orders are accepted.
    EXPECT_TRUE(Tasks().IsEmpty());
  }
}

TEST_F(ConditionOrdersTest, FiringAndSavingWriteTheirLogTexts) {
  ASSERT_EQ(LoadLoggerDll(), 1);
  ASSERT_TRUE(log_.OpenTradeLog(prefix_, "80001", 20230901));
  // The trigger is stored in an unsigned byte, and the log shows 255 as -1.
  ConditionOrder o = Order("IF2309", 255);  // parked, as the dialog writes it
  o.PriceKind = conditionprice::kQueue;
  o.AdjustTicks = -2;
  o.CancelAfter = 30;
  o.ReOrder = 1;
  o.Volume = 3;
  o.ValidDate = 20230901;
  o.StopLoss = 3400;
  o.TrailStep = 2;
  o.TakeProfit = 3700;
  // The third number is the weekday; the log leaves it out and goes from month 8 straight to day
  // 31.
  o.Time = {2023, 8, 4, 31, 21, 5, 9, 0};
  ConditionOrder timed = Order("rb2310", conditiontrigger::kAtTime);
  SetTriggerTime(timed, 14, 59, 30);
  Conditions().Orders() = {o, timed};
  // Saving comes before firing, so the snapshot lines with both orders precede the line of the
  // firing.
  Conditions().SaveConditionOrders();
  quotes_.Set(Item("IF2309"), 3500, 3499.8, 3500.2);
  EXPECT_TRUE(Conditions().FireConditionOrder(0, nullptr));
  // Closed before the file is read back, so that the lines are complete on disk.
  log_.CloseTradeLog();
  std::vector<std::string> lines;
  std::ifstream in(TradeLogPath(prefix_, "80001", 20230901));
  for (std::string line; std::getline(in, line);) lines.push_back(platform::GbkToUtf8(line.substr(line.find('|') + 1)));
  const std::vector<std::string> expected = {
      // The snapshot after the save: last order first, then an empty text.
      "3007|rb2310|3|0|0|0.000|145930|1|0|0.000|0|0|1|0|0|0.000|0.000|0.000|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|",
      "3007|IF2309|-1|0|0|0.000|0|3|0|0.000|0|0|3|20230901|0|3400.000|2.000|3700.000|30|1|0|2023|8|31|21|5|9|0|0|0|0|0|"
      "0|0|",
      "3007|",
      "3010|7|手动|IF2309|-1|0|0|0.000|0|3|0|0.000|0|0|3|20230901|0|3400.000|2.000|3700.000|30|1|0|2023|8|31|21|5|9",
  };
  // Further lines may follow the expected ones; only the beginning of the log is compared.
  ASSERT_GE(lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
  const OrderScript& task = Tasks().GetData()[0];
  EXPECT_EQ(task.PriceMode, static_cast<std::uint8_t>(TaskPriceMode::kOwnSide));
  // Two ticks of 0.2 below the order's own side; the sign of the adjustment is kept.
  EXPECT_NEAR(task.Price, -0.4, 1e-9);
  EXPECT_EQ(task.TimeOut, 30);
  EXPECT_EQ(task.ReEnter, 1);
}

TEST_F(ConditionOrdersTest, AutomaticOrdersThatMakeTheLoginShowTheCheckPage) {
  EXPECT_FALSE(automation_.HasAutoOrders());
  ConditionOrder parked = Order("rb2310", conditiontrigger::kParkedBit);
  ConditionOrder paused = Order("rb2310", conditiontrigger::kAtOpening);
  paused.StateFlags = kConditionPaused;
  // Neither counts: one waits for a firing by hand and the other is paused. The opening order
  // added next is what changes the answer.
  Conditions().Orders() = {parked, paused};
  EXPECT_FALSE(automation_.HasAutoOrders());
  Conditions().Orders().push_back(Order("rb2310", conditiontrigger::kAtOpening));
  EXPECT_TRUE(automation_.HasAutoOrders());
  Conditions().RemoveAll();
  // With the conditions gone, the position stop and then the kept order are each tried as the
  // single reason left.
  panel_.positionStop = true;
  EXPECT_TRUE(automation_.HasAutoOrders());
  panel_.positionStop = false;
  CKaloOrderField kept{};
  kept.Status = tradecode::kOpeningTrigger;
  model_.orders.push_back(kept);
  EXPECT_TRUE(automation_.HasAutoOrders());
}

}  // namespace

namespace {

// Firings inside the quote handler append to Dealed.dat without reading the
// whole file again each time; a read that fails never costs the history kept so far.
TEST_F(ConditionOrdersTest, EachFiringAppendsToTheHistoryWithoutReadingItAgain) {
  auto& orders = Conditions().Orders();
  // The levels lie 10 apart and each quote below reaches just one more of them, so each check
  // fires exactly one order.
  for (double level : {3500.0, 3510.0, 3520.0})
    orders.push_back(Order("IF2309", conditiontrigger::kPriceAtOrAbove, level));
  ASSERT_TRUE(Conditions().CheckPriceConditions(Item("IF2309"), Quote("IF2309", 3500, 3499.8, 3500.2)));
  ASSERT_EQ(HistoryCount(), 1);
  {
    // Set to fail the first read, so a firing that went back to the file would lose the earlier
    // record; the count of 0 also shows that no read was tried.
    platform::ScopedFileFault readFails(platform::FileFaultOp::kRead, 1);
    ASSERT_TRUE(Conditions().CheckPriceConditions(Item("IF2309"), Quote("IF2309", 3510, 3509.8, 3510.2)));
    EXPECT_EQ(platform::FileFaultOpsSeen(platform::FileFaultOp::kRead), 0) << "the history was read again";
  }
  EXPECT_EQ(HistoryCount(), 2) << "the first firing's record stays";
  // Deleted meanwhile (the page's 全部删除): the next firing starts a new history.
  fs::remove(AccountFile("Dealed.dat"));
  ASSERT_TRUE(Conditions().CheckPriceConditions(Item("IF2309"), Quote("IF2309", 3520, 3519.8, 3520.2)));
  // One record, not three: what was written before the deletion must not come back from memory.
  EXPECT_EQ(HistoryCount(), 1);
  EXPECT_EQ(ReadBytes(AccountFile("Dealed.dat")).substr(0, 6), "VXDD13");
}

}  // namespace
