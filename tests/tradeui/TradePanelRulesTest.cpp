// The rules of the trading panel's pages and dialogs as plain functions:
// condition-order records and their checks, price steps, page rows and the
// history file, the check list's texts, the options' product runs and key
// clashes, the bank arguments and the margin-centre form body.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/TempFolder.h"
#include "platform/profile/Profile.h"
#include "trade/AutoOrderText.h"
#include "tradeui/AutoOrderCheck.h"
#include "tradeui/BankTransferPage.h"
#include "tradeui/ConditionOrderDialog.h"
#include "tradeui/ConditionOrderPage.h"
#include "tradeui/MarginCentreForm.h"
#include "tradeui/TradeOptionsDialog.h"

namespace {

using namespace tradeui;

// Feeds plain records, forms and quotes to the panel's rule functions and compares the texts,
// numbers and file sizes that come back. The two builder helpers start from zeroed structures and
// fill in a few fields, so a case depends mainly on what it sets itself. Several tests change one
// record or form step by step, so later checks rely on values left by earlier lines. The history
// and stored-key tests go through real files in a temporary folder.
CContractInfo Contract(const char* code, double tick) {
  CContractInfo c{};
  autoorder::SetField(c.InstrumentID, code);
  c.PriceTick = tick;
  c.Item = 0x00010002;
  return c;
}

// Each row runs the path from form to record to check, and pins both the text and the field that
// gets the focus. The texts are compared whole, including their trailing spaces.
TEST(ConditionOrderRecord, TheChecksRefuseInOrderAndNameTheField) {
  struct Case {
    const char* name;
    bool buy;
    int trigger;
    const char *condition, *price, *stop, *trail, *take;
    const char* message;
    ConditionField focus;
  };
  using F = ConditionField;
  // Trigger 0 measures stops against the condition price. Triggers 1 and 2 have none, so a typed
  // price is the reference; with a price word neither exists and only stop and take-profit are
  // compared with each other. Equality is refused: for a buy at 3500 a stop of 3500 fails and 3499
  // passes, while a sell needs the stop above.
  const Case cases[] = {
      {"no condition price", true, 0, "", "对手价", "", "", "", "请指定条件价格。  ", F::kConditionPrice},
      {"buy stop at the trigger", true, 0, "3500", "对手价", "3500", "", "", "止损价应小于触发价格。  ", F::kStopLoss},
      {"buy stop below", true, 0, "3500", "对手价", "3499", "", "", "", F::kNone},
      {"sell stop below", false, 0, "3500", "对手价", "3499", "", "", "止损价应大于触发价格。  ", F::kStopLoss},
      {"buy take-profit at the trigger", true, 0, "3500", "对手价", "", "", "3500", "止盈价应大于触发价格。  ",
       F::kTakeProfit},
      {"sell fixed take-profit at the price", false, 1, "", "3500", "", "", "3500", "止盈价应小于下单价格。  ",
       F::kTakeProfit},
      {"buy fixed stop above the price", true, 2, "", "3500", "3501", "", "", "止损价应小于下单价格。  ", F::kStopLoss},
      {"buy stop above the take-profit", true, 1, "", "对手价", "3600", "", "3500", "止损价应小于止盈价。  ",
       F::kStopLoss},
      {"sell stop below the take-profit", false, 1, "", "挂单价", "3400", "", "3500", "止损价应大于止盈价。  ",
       F::kStopLoss},
      {"trailing alone", true, 1, "", "对手价", "", "5", "", "浮动止损必须与止损同时指定，单独使用时浮动止损无效。  ",
       F::kTrailStep},
      {"trailing with a stop", true, 1, "", "对手价", "3400", "5", "", "", F::kNone},
  };
  const CContractInfo c = Contract("rb2310", 1);
  for (const Case& k : cases) {
    // A new form per row keeps one case's texts out of the next. Its default offset is an opening
    // one, which these cases need because a closing order would lose its stops before the check.
    ConditionForm f;
    f.buy = k.buy;
    f.trigger = k.trigger;
    f.conditionPrice = k.condition;
    f.price = k.price;
    f.stopLoss = k.stop;
    f.trailStep = k.trail;
    f.takeProfit = k.take;
    const ConditionOrder r = BuildConditionRecord(f, c, '1', 20230901);
    const ConditionRefusal refusal = CheckConditionRecord(r, k.trigger);
    EXPECT_EQ(refusal.message, k.message) << k.name;
    EXPECT_EQ(refusal.focus, k.focus) << k.name;
  }
}

// Three records are built in turn. The second reuses the first form with only the price text
// changed; the third starts from a new form and is also converted back.
TEST(ConditionOrderRecord, FieldsFollowTheFormAndComeBackUnchanged) {
  const CContractInfo c = Contract("IF2309", 0.2);
  ConditionForm f;
  f.buy = false;
  f.offset = 2;  // 平仓
  f.trigger = 0;
  f.source = 2;
  f.ticks = "9";  // clamped to 6
  f.compare = 1;
  f.conditionPrice = "3800.2";
  f.price = "对手价";
  f.volume = "12000";  // clamped to 9999
  f.cancelAfter = true;
  f.seconds = "8";
  f.reOrder = false;
  f.stopLoss = "3900";  // a closing order carries no stops
  ConditionOrder r = BuildConditionRecord(f, c, '1', 20230901);
  EXPECT_EQ(r.Direction, '1');
  // The form's offset is a list position, not the stored flag: position 2 becomes the character
  // '1'.
  EXPECT_EQ(r.OffsetFlag, '1');
  EXPECT_EQ(r.TickCount, 6);
  // One stored kind carries two form choices: trigger 0 says that a price is watched, and compare
  // 1 turns that into at-or-below.
  EXPECT_EQ(r.TriggerKind, conditiontrigger::kPriceAtOrBelow);
  EXPECT_EQ(r.PriceKind, conditionprice::kOpponent);
  EXPECT_EQ(r.Volume, 9999);
  EXPECT_EQ(r.CancelAfter, 8);
  EXPECT_EQ(r.ReOrder, 0);
  EXPECT_EQ(r.StopLoss, 0);
  EXPECT_EQ(r.ValidDate, 20230901);
  EXPECT_EQ(r.Item, c.Item);

  // A fixed price never keeps a cancel-after time.
  f.price = "3800.4";
  r = BuildConditionRecord(f, c, '1', 20230901);
  EXPECT_EQ(r.PriceKind, conditionprice::kFixed);
  EXPECT_DOUBLE_EQ(r.FixedPrice, 3800.4);
  // The form still asks for cancelling after 8 seconds, but the typed price overrides it. The
  // record then holds -1, not 0.
  EXPECT_EQ(r.CancelAfter, -1);

  // An opening order at a time of day, permanent, with stops: the stored form comes back.
  f = ConditionForm{};
  // Trigger 2 is a time of day, packed as hour * 10000 + minute * 100 + second: 14:05:09 gives
  // 140000 + 500 + 9 = 140509.
  f.trigger = 2;
  f.hour = 14;
  f.minute = 5;
  f.second = 9;
  f.price = "挂单价";
  // Validity 0 means permanent and is stored as date 0; the first form left validity at its
  // default and got the date passed in.
  f.validity = 0;
  f.volume = "3";
  f.stopLoss = "3700.0";
  f.trailStep = "2.0";
  f.takeProfit = "3900.0";
  r = BuildConditionRecord(f, c, '1', 20230901);
  EXPECT_EQ(TriggerTimeOf(r), 140509);
  EXPECT_EQ(r.ValidDate, 0);
  EXPECT_TRUE(AdvancedViewFor(r));
  // The second argument is the number of decimals in the texts. With 1, the stored 3700 prints as
  // "3700.0", which is why the form above was filled with one decimal.
  const ConditionForm back = FormOfRecord(r, 1);
  EXPECT_EQ(back.trigger, 2);
  EXPECT_EQ(back.hour * 10000 + back.minute * 100 + back.second, 140509);
  EXPECT_EQ(back.price, "挂单价");
  EXPECT_EQ(back.volume, "3");
  EXPECT_EQ(back.stopLoss, "3700.0");
  EXPECT_EQ(back.trailStep, "2.0");
  EXPECT_EQ(back.takeProfit, "3900.0");
  EXPECT_EQ(back.validity, 0);
  // Parked orders come back as parked.
  r.TriggerKind = 255;
  EXPECT_EQ(FormOfRecord(r, 1).trigger, 3);
}

TEST(ConditionOrderRecord, TickWarningsAndPriceSteps) {
  const std::string w = TickWarning(3500.1, 0.2, 1, 0);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // the rest of the warning may follow.
  EXPECT_EQ(w.rfind("止损价不是 0.2 的倍数。", 0), 0u) << w;
  EXPECT_NE(w.find("如需修改止损价，请点击“取消”。"), std::string::npos);
  // 3500.2 / 0.2 is 17501 steps, while 3500.1 gives 17500.5. Neither price nor tick is exact in
  // binary, so the multiple test needs some tolerance to accept this one.
  EXPECT_EQ(TickWarning(3500.2, 0.2, 1, 0), "");
  // A value of 0 stands for an empty field and raises no warning. The last argument selects the
  // field named in the text: 0 the stop price, 1 the trailing stop.
  EXPECT_EQ(TickWarning(0, 0.2, 1, 2), "");
  EXPECT_EQ(TickWarning(3.3, 0.2, 1, 1).rfind("浮动止损不是 0.2 的倍数", 0), 0u);

  struct Step {
    double value;
    int step;
    double bid, ask;
    bool trailing;
    double expected;
  };
  // The tick is 1 throughout. A first step from an empty field lands on the quote itself, not one
  // tick beyond it; a filled field ignores the quotes, so 3500 goes to 3501. Going down, 0.5 - 1
  // would be -0.5 and is held at 0.
  const Step steps[] = {
      {0, +1, 3719, 3721, false, 3721},  // an empty field up takes the ask
      {0, -1, 3719, 3721, false, 3719},  // down takes the bid
      {0, +1, 3719, 0, false, 3719},     // no ask: the bid
      {0, +1, 0, 0, false, 1},           // nothing: one tick
      {0, -1, 0, 0, false, 0},           // nothing down: 0
      {0, +1, 3719, 3721, true, 1},      // the trailing field starts from 0
      {3500, +1, 3719, 3721, false, 3501},
      {0.5, -1, 0, 0, false, 0},  // never below 0
  };
  for (const Step& s : steps)
    EXPECT_DOUBLE_EQ(StepConditionPrice(s.value, s.step, 1, s.bid, s.ask, s.trailing), s.expected)
        << s.value << " " << s.step;
}

// The base order is a buy to open 2 lots at the opponent price with level 3500. Stops, adjustment,
// state flags and dates stay 0 until a test sets them.
ConditionOrder_Save_14 Record(const char* code, std::uint8_t trigger) {
  ConditionOrder_Save_14 o{};
  autoorder::SetField(o.InstrumentID, code);
  o.Direction = '0';
  o.OffsetFlag = '0';
  o.TriggerKind = trigger;
  o.PriceKind = conditionprice::kOpponent;
  o.Volume = 2;
  o.Level = 3500;
  o.TickCount = 1;
  return o;
}

// One record passes through live, paused and fired, and fields set for an earlier state stay in
// it. That shows which leftovers the later texts must ignore.
TEST(ConditionOrderPageRows, CellsOfLiveAndFiredOrders) {
  ConditionOrder_Save_14 o = Record("rb2310", conditiontrigger::kPriceAtOrAbove);
  o.TickCount = 3;
  o.AdjustTicks = 2;
  o.StopLoss = 3490;
  o.CancelAfter = 5;
  o.ReOrder = 1;
  o.ValidDate = 20230901;
  auto cells = ConditionRowCells(o, 1, false);
  // Stop, trailing stop and take-profit share one cell, and unset ones print as 0.0 instead of
  // being left out. The tick count of 3 appears in the condition text and the adjustment of 2 in
  // the price text.
  EXPECT_EQ(cells, (std::vector<std::string>{"正常", "rb2310 最新价 连续3笔 >= 3500.0", "对手价 向上调整2个价位",
                                             "买开仓 2手", "3490.0 / 0.0 / 0.0", "5秒", "√", "当日"}));
  o.StateFlags = kConditionPaused;
  // The tick count of 3 and the adjustment of 2 are still set, yet a time trigger shows no count
  // and a fixed price shows no adjustment.
  o.TriggerKind = conditiontrigger::kAtTime;
  SetTriggerTime(o, 9, 30, 5);
  o.PriceKind = conditionprice::kFixed;
  o.FixedPrice = 3512;
  o.CancelAfter = 0;
  o.ValidDate = 0;
  cells = ConditionRowCells(o, 1, false);
  EXPECT_EQ(cells[0], "暂停");
  EXPECT_EQ(cells[1], "rb2310 时间到达 09:30:05");
  EXPECT_EQ(cells[2], "3512.0");
  EXPECT_EQ(cells[5], "");
  EXPECT_EQ(cells[7], "永久");
  // Fired: the firing time, two decimals, how it fired.
  o.Time = SYSTEMTIME{2023, 9, 5, 1, 10, 2, 3, 0};
  o.StateFlags = kConditionFiredByHand;
  o.Direction = '1';
  o.OffsetFlag = '3';
  // The last argument switches the meaning of cells: the first turns from state to firing time,
  // the last from validity to how it fired. Prices then ignore the one decimal passed in.
  cells = ConditionRowCells(o, 1, true);
  EXPECT_EQ(cells[0], "2023-09-01 10:02:03");
  EXPECT_EQ(cells[2], "3512.00");
  EXPECT_EQ(cells[3], "卖平今 2手");
  EXPECT_EQ(cells[7], "手动");
  // Kind 0x80 reads as parked here, as 255 does when a record is turned back into a form.
  EXPECT_EQ(ConditionRowCells(Record("SR309", 0x80), 0, false)[1], "SR309 预埋");
  EXPECT_EQ(ConditionRowCells(Record("SR309", conditiontrigger::kAtOpening), 0, false)[1], "SR309 开盘时");
}

// The layout is the magic followed by raw records with no count, oldest first. The stream closes
// on return, so the caller finds the whole file on disk.
std::string WriteHistory(const std::string& path, int count) {
  // Binary mode keeps newline translation away from the raw bytes; truncation lets the same path
  // be used again for a shorter history.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(kConditionHistoryMagic, kConditionMagicSize);
  for (int i = 0; i < count; ++i) {
    ConditionOrder_Save_14 o = Record("rb2310", 0);
    o.Volume = i + 1;  // the record's number
    out.write(reinterpret_cast<const char*>(&o), sizeof o);
  }
  return path;
}

// With 151 records the page shows volumes 151 down to 52 and the file shrinks to 100. With 150 it
// shows 150 down to 51 and the file keeps them all. With 3 it shows 3 down to 1.
TEST(ConditionOrderPageRows, TheHistoryShowsTheNewestHundredAndIsCutAbove150) {
  platform::testing::TempFolder folder;
  for (int count : {151, 150, 3}) {
    const std::string path = WriteHistory(folder.path("Dealed.dat"), count);
    // Reading is also what trims the file, so the size has to be measured after this call.
    const auto shown = ReadConditionHistoryPage(path);
    ASSERT_EQ(shown.size(), std::size_t(std::min(count, 100))) << count;
    EXPECT_EQ(shown.front().Volume, count) << "newest first";
    EXPECT_EQ(shown.back().Volume, count > 100 ? count - 99 : 1);
    const auto size = std::filesystem::file_size(path);
    // Passing the limit by one cuts to 100, not to 150, so 51 records go at once and the next cut
    // is 51 records away.
    const int kept = count > 150 ? 100 : count;
    EXPECT_EQ(size, kConditionMagicSize + kept * sizeof(ConditionOrder_Save_14)) << count;
  }
  // A file of another kind shows nothing and stays.
  {
    // The inner block closes the stream, so the text is on disk before the page reads it.
    std::ofstream out(folder.path("Dealed.dat"), std::ios::binary | std::ios::trunc);
    out << "VXDL20xxxx";
  }
  EXPECT_TRUE(ReadConditionHistoryPage(folder.path("Dealed.dat")).empty());
  EXPECT_TRUE(ReadConditionHistoryPage(folder.path("none.dat")).empty());
}

TEST(AutoOrderCheckTexts, StopAndConditionDescriptions) {
  StopOrder s{};
  s.stopPrice = 3500;
  s.takeProfit = 3600.5;
  // Three decimals are used here, an unset distance shows dashes, and each value is padded to ten
  // characters so that the columns line up.
  EXPECT_EQ(StopCheckText(s), "止损: 3500.000  浮动止损: ---       止盈: 3600.500  ");
  ConditionOrder_Save_14 o = Record("rb2310", conditiontrigger::kPriceAtOrBelow);
  o.PriceSource = 1;
  o.Direction = '1';
  o.OffsetFlag = '1';
  EXPECT_EQ(ConditionCheckText(o, 1), "当 买一价<=3500.0 时以 对手价 卖平仓");
  o.TriggerKind = conditiontrigger::kAtTime;
  SetTriggerTime(o, 21, 0, 30);
  o.PriceKind = conditionprice::kLimitUp;
  EXPECT_EQ(ConditionCheckText(o, 1), "当时间到达 21:00:30 时以 涨停价 卖平仓");
  o.TriggerKind = conditiontrigger::kAtOpening;
  o.PriceKind = conditionprice::kOpponent;
  // The check list gives only the number of steps, without the upward wording the page row uses.
  o.AdjustTicks = 3;
  EXPECT_EQ(ConditionCheckText(o, 1), "当开盘时以 对手价 调整3价位 卖平仓");
}

TEST(TradeOptionsRules, ProductRunsKeyClashesAndTheStoredKeys) {
  std::vector<CContractInfo> table = {Contract("a2309", 1), Contract("a2311", 1), Contract("b2309", 1),
                                      Contract("a2401", 1)};
  // First and last are inclusive indexes into the table: a2309 and a2311 form run 0 to 1, b2309 is
  // run 2 to 2, and a2401 opens a third run at 3.
  const auto runs = ProductRuns(table);
  ASSERT_EQ(runs.size(), 3u) << "a product whose contracts are not adjacent is listed once per run";
  EXPECT_EQ(runs[0].first, 0);
  EXPECT_EQ(runs[0].last, 1);
  EXPECT_EQ(runs[2].first, 3);
  EXPECT_EQ(runs[2].product, "a");
  EXPECT_TRUE(ProductRuns({}).empty());

  std::array<char, 15> keys{};
  // Slots 0 and 1 are buy and sell; 2, 3 and 4 are open, close and close-today. A 0 means the slot
  // has no key.
  keys = {'B', 'S', 'O', 'C', 'T', 'X', 0, 0, 0, 'Y', 0, 0, 0, 0, 0};
  struct Clash {
    int slot;
    char key;
    const char* message;
  };
  const Clash clashes[] = {
      {1, 'B', "买入、卖出快捷键冲突。  "},
      {0, 'S', "买入、卖出快捷键冲突。  "},
      {3, 'O', "指定的快捷键与开仓快捷键有冲突。  "},
      {2, 'T', "指定的快捷键与平今快捷键有冲突。  "},
      {4, 'C', "指定的快捷键与平仓快捷键有冲突。  "},
      {6, 'Y', "指定的快捷键与其它快捷键冲突，请重新指定。  "},
      {5, 'X', ""},  // its own key
      {2, 'B', ""},  // the two groups do not clash
      {14, 'O', ""},
  };
  // The key is the one about to be given to the slot, and the slot's own entry is skipped;
  // otherwise choosing X again for slot 5 would clash with itself.
  for (const Clash& c : clashes) EXPECT_EQ(KeyClash(keys, c.slot, c.key), c.message) << c.slot << c.key;

  platform::testing::TempFolder folder;
  const std::string ini = folder.path("Consign.ini");
  TradeOptions o;
  o.actionOnLimit = true;
  o.timeOut = 8;
  o.floatUIAutoHide = true;
  ASSERT_TRUE(StoreTradeOptions(o, ini, false));
  // A true ActionOnLimit is stored as 0. The fallbacks 9 and 77 differ from the values expected of
  // written keys, so a missing key cannot pass for a stored 0.
  EXPECT_EQ(GetPrivateProfileInt("Script", "ActionOnLimit", 9, ini.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileInt("Script", "PriceOffsetReInOrderS", 9, ini.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileInt("Script", "TimeOut", 0, ini.c_str()), 8u);
  EXPECT_EQ(GetPrivateProfileInt("Script", "FocusInputOrder", 77, ini.c_str()), 77u) << "written only when shown";
  EXPECT_FALSE(StoreTradeOptions(o, folder.path("missing/Consign.ini"), false)) << "a failed write is reported";
}

TEST(BankTransferRules, TheSecondArgumentAndTheHistoryThrottle) {
  CKaloTransferBankField bank{};
  const char* base = reinterpret_cast<const char*>(&bank);
  // The differences pin byte offsets inside the bank record, so a change in its fields or packing
  // fails here. Only 1 selects the later position.
  EXPECT_EQ(SecondBankArgument(bank, 1) - base, 57);
  EXPECT_EQ(SecondBankArgument(bank, 0) - base, 4);
  EXPECT_EQ(SecondBankArgument(bank, 2) - base, 4);
  EXPECT_FALSE(BankHistoryThrottled(0, 500, 10000)) << "nothing sent yet";
  // From 1000 to 10999 is 9999 ms, still inside the interval; at 11000 the full 10000 have passed
  // and the request may go.
  EXPECT_TRUE(BankHistoryThrottled(1000, 10999, 10000));
  EXPECT_FALSE(BankHistoryThrottled(1000, 11000, 10000));
  // Unsigned subtraction carries over the wrap: 256 ms up to it plus 100 after it is 356. The next
  // line gives 256 + 10000 = 10256, which is long enough.
  EXPECT_TRUE(BankHistoryThrottled(0xFFFFFF00u, 100, 10000)) << "across the tick counter's wrap";
  EXPECT_FALSE(BankHistoryThrottled(0xFFFFFF00u, 10000, 10000));
  // A last time of 0 means nothing was sent, so tick 0 is kept as 1. Plain subtraction would give
  // 0 - 1 = 0xFFFFFFFF and let the request through, so this case needs its own handling.
  EXPECT_TRUE(BankHistoryThrottled(1, 0, 10000)) << "a first request at tick 0 was kept as 1";
}

TEST(MarginCentreRules, EveryFieldIsEncodedAndOnlyHttpsIsUsed) {
  CfmmcLoginInfo info{};
  autoorder::SetField(info.BrokerID, "9999");
  autoorder::SetField(info.UserID, "800012345678");  // the longest id
  info.KeyID = 42;
  // An unencoded & or = would split the form field and a + would be read as a space, so the
  // password holds each of them. The space itself becomes %20.
  autoorder::SetField(info.Password, "a&b=c+d%e f");
  const QByteArray body = MarginFormBody(info, 20041234);
  EXPECT_EQ(body.toStdString(),
            "companyID=9999&userid=800012345678&keyid=42&passwd=a%26b%3Dc%2Bd%25e%20f&pcompinfo=VX&productinfo=KLX"
            "&productversion=V2.4.1234");
  // The base may end in a slash or not; exactly one slash joins it to the page name.
  EXPECT_EQ(MarginLoginUrl("https://centre.example/").toString().toStdString(), "https://centre.example/loginByKey.do");
  EXPECT_EQ(MarginLoginUrl("https://centre.example/a").toString().toStdString(),
            "https://centre.example/a/loginByKey.do");
  // A refused address comes back as an invalid URL, which the caller has to test before posting
  // the body with its password.
  EXPECT_FALSE(MarginLoginUrl("http://centre.example/").isValid());
  EXPECT_FALSE(MarginLoginUrl("").isValid());
}

}  // namespace
