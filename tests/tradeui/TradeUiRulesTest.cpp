// The trading panel's window-free rules: the options of the three files,
// order pricing, the panel layout, the login page's keypad, checks and unlock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/TempFolder.h"
#include "platform/profile/Profile.h"
#include "tradeui/LoginForm.h"
#include "tradeui/ManualOrders.h"
#include "tradeui/OrderPricing.h"
#include "tradeui/PanelLayout.h"
#include "tradeui/TradeOptions.h"

namespace {

using namespace tradeui;

// Runs the panel's rules on ini files, quotes, sizes and login forms, and compares the values,
// boxes and texts they return. Option tests share this fixture, which gives each test its own
// folder with an account file and an install-wide file, neither of which exists until a test
// writes to it. The remaining tests need no files; several keep changing one structure, so their
// steps cannot be reordered freely.
class OptionsTest : public ::testing::Test {
 protected:
  // A failed assertion here leaves only this helper; the calling test is marked as failed but runs
  // on.
  void Write(const std::string& file, const char* section, const char* key, const char* value) {
    ASSERT_TRUE(WritePrivateProfileString(section, key, value, file.c_str()));
  }
  // Must stay declared before the two paths: members are initialised in declaration order and both
  // paths are made from this folder.
  platform::testing::TempFolder folder_;
  std::string account_ = folder_.path("Consign.ini");
  std::string install_ = folder_.path("cfg.ini");
};

TEST_F(OptionsTest, AFreshFolderGivesEveryDefault) {
  const TradeOptions o = LoadTradeOptions(account_, install_, kUiStandard, 0);
  EXPECT_EQ(o.timeOutS, 5);
  EXPECT_EQ(o.priceOffsetS, 0);
  EXPECT_EQ(o.priceOffsetSSell, 0);
  EXPECT_EQ(o.orderTag, 10);
  // Shares are stored in millionths, so 500000 is one half.
  EXPECT_EQ(o.pPercent, 500000);
  EXPECT_EQ(o.pPercentWidth, 465000);  // the default is clamped like a stored value
  EXPECT_EQ(o.layOut1, 0);
  EXPECT_EQ(o.layOut2, 1);
  EXPECT_TRUE(o.quickDeal);
  EXPECT_TRUE(o.floatUIAutoHide);
  EXPECT_FALSE(o.floatUI);
  EXPECT_EQ(o.stopTrigger, 2);
  EXPECT_EQ(o.stopTriggerMethodP, 1);
  EXPECT_EQ(o.focusInputOrder, 3);
  // Escapes hold the file name's bytes exactly, whatever encoding this source is saved in.
  EXPECT_EQ(o.dealSound, ".\\\xB3\xC9\xBD\xBB.wav");
  EXPECT_EQ(o.hedgeFlag, '1');
  EXPECT_FALSE(std::filesystem::exists(account_)) << "loading writes nothing";
}

TEST_F(OptionsTest, ClampsDefaultsOfOtherKeysAndForcedValues) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    int backend;
    // Lambdas without captures convert to this plain function pointer, so each row can name the
    // field it reads.
    int (*read)(const TradeOptions&);
    int expected;
  };
  // The PPercent limits mirror each other, 293023 + 706977 = 1000000, so both parts keep the same
  // minimum share. PriceOffset is read back through priceOffsetSSell to show one key serving as
  // another's default. The two Autopending1 rows differ only in backend, and backend 2 overrides
  // the stored 1.
  const Case cases[] = {
      {"UI", "PPercent", "100", 0, [](const TradeOptions& o) { return o.pPercent; }, 293023},
      {"UI", "PPercent", "900000", 0, [](const TradeOptions& o) { return o.pPercent; }, 706977},
      {"UI", "PPercentWidth", "600000", 0, [](const TradeOptions& o) { return o.pPercentWidth; }, 465000},
      {"Script", "TimeOut", "9", 0, [](const TradeOptions& o) { return o.timeOutS; }, 9},
      {"Script", "PriceOffset", "3", 0, [](const TradeOptions& o) { return o.priceOffsetSSell; }, 3},
      {"Script", "Autopending1", "1", 0, [](const TradeOptions& o) { return o.autopending1; }, 1},
      {"Script", "Autopending1", "1", 2, [](const TradeOptions& o) { return o.autopending1; }, 2},
      {"Config", "HedgeFlag", "2", 0, [](const TradeOptions& o) { return int{o.hedgeFlag}; }, '1'},
  };
  for (const Case& c : cases) {
    // Without the removal a key from the previous row would stay in the file and could feed the
    // next row's result. On the first pass there is no file, which remove accepts.
    std::filesystem::remove(account_);
    Write(account_, c.section, c.key, c.value);
    EXPECT_EQ(c.read(LoadTradeOptions(account_, install_, kUiStandard, c.backend)), c.expected) << c.key << c.value;
  }
}

TEST_F(OptionsTest, InstallWideDefaultsYieldToTheAccountAndTheFastModeIgnoresOrderTag) {
  Write(install_, "Script", "FloatUI", "1");
  EXPECT_TRUE(LoadTradeOptions(account_, install_, kUiStandard, 0).floatUI);
  // A stored 0 in the account file is a value of its own and beats the install-wide 1; only a
  // missing key falls back.
  Write(account_, "Script", "FloatUI", "0");
  EXPECT_FALSE(LoadTradeOptions(account_, install_, kUiStandard, 0).floatUI);
  Write(account_, "UI", "OrderTag", "11");
  EXPECT_EQ(LoadTradeOptions(account_, install_, kUiStandard, 0).orderTag, 11);
  // The account file still holds 11, so the 10 comes from the mode alone.
  EXPECT_EQ(LoadTradeOptions(account_, install_, kUiFast, 0).orderTag, 10);
}

// The stored digit is not the mode's own number: 0 in the file is the keyboard mode, which the
// panel layout knows as 1. An unknown digit falls back to the standard mode.
TEST_F(OptionsTest, SimpleUIAndTheLoginPageSettings) {
  EXPECT_EQ(DecodeSimpleUI("0"), kUiKeyboard);
  EXPECT_EQ(DecodeSimpleUI("1"), kUiStandard);
  EXPECT_EQ(DecodeSimpleUI("2"), kUiFast);
  EXPECT_EQ(DecodeSimpleUI("3"), kUiArbitrage);
  EXPECT_EQ(DecodeSimpleUI("7"), kUiStandard);
  // Encoding and decoding have to be changed together, or a saved mode would come back as another
  // one.
  for (int m = 0; m < 4; ++m) EXPECT_EQ(DecodeSimpleUI(EncodeSimpleUI(m)), m);

  const std::string user = folder_.path("user.ini");
  EXPECT_EQ(LoadLoginPageSettings(install_, user, "SIM", 3).uiMode, kUiStandard) << "absent";
  Write(install_, "Script", "SimpleUI", "3");
  EXPECT_EQ(LoadLoginPageSettings(install_, user, "SIM", 3).uiMode, kUiStandard) << "arbitrage is chosen anew";
  Write(install_, "Script", "SimpleUI", "0");
  EXPECT_EQ(LoadLoginPageSettings(install_, user, "SIM", 3).uiMode, kUiKeyboard);
  // The user file has one section per name passed in, here SIM. The last argument is the number of
  // servers, so 5 lies outside 0 to 2 and the first server is taken.
  Write(user, "SIM", "server", "5");
  Write(install_, "UI", "NoSK", "2");
  const LoginPageSettings s = LoadLoginPageSettings(install_, user, "SIM", 3);
  EXPECT_EQ(s.server, 0) << "out of range";
  EXPECT_EQ(s.secType, 1) << "NoSK 2 defaults to the dynamic password";
  EXPECT_TRUE(s.saveAccount);
  EXPECT_EQ(s.queryIntervalMs, 10000);
}

// The limit is the largest whole second whose milliseconds fit a signed 32-bit int: 2147483 * 1000
// fits, 2147484 * 1000 does not. In 32 bits 4294968 * 1000 would wrap to 704 ms, a plausible but
// far too short interval.
TEST_F(OptionsTest, QueryIntervalsFitTheirMilliseconds) {
  const struct {
    const char* seconds;
    int ms;
  } cases[] = {{"3", 3000},
               {"0", 0},
               {"-5", 0},
               {"2147483", 2147483000},
               {"2147484", 2147483000},
               {"4294968", 2147483000},
               {"99999999999", 2147483000}};
  for (const auto& c : cases) {
    Write(install_, "UI", "QueryInterval", c.seconds);
    EXPECT_EQ(QueryIntervalMs(install_), c.ms) << c.seconds;
    // The login page must get the same clamped figure as the direct call, so both paths are
    // checked for each value.
    EXPECT_EQ(LoadLoginPageSettings(install_, folder_.path("user.ini"), "SIM", 3).queryIntervalMs, c.ms) << c.seconds;
  }
}

TEST(TradeUiRules, AutoStopDistancesAndFloatPos) {
  // The order is stop-loss, take-profit, trailing. A trailing distance needs a stop-loss, so with
  // a stop of 0 the 5 is dropped, while 4,8,2 keeps its 2.
  const AutoStopTicks a = ParseAutoStop("0,10,5");
  EXPECT_EQ(a.stopLoss, 0);
  EXPECT_EQ(a.takeProfit, 10);
  EXPECT_EQ(a.trailing, 0);
  const AutoStopTicks b = ParseAutoStop("4,8,2");
  EXPECT_EQ(b.trailing, 2);
  EXPECT_EQ(ParseAutoStop("").takeProfit, 0);
  EXPECT_EQ(ParseFloatPos("10,20,300,400"), (std::array<int, 4>{10, 20, 300, 400}));
}

// One input and one quote are adjusted from block to block, and the side, once set to sell, stays
// that way to the end.
TEST(TradeUiRules, OrderPricing) {
  OrderQuote q;
  q.ask1 = 3500;
  q.bid1 = 3499.8;
  q.last = 3499.8;
  q.prevClose = 3480;
  PricingInput in;
  in.tick = 0.2;
  in.decimals = 1;

  // 3500.1 / 0.2 is 17500.5 steps and is refused; 3500.2 is 17501 steps and passes.
  in.text = "3500.1";
  PricingResult r = ResolveOrderPrice(in, q);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "下单价格应为 0.2 的倍数。  ");
  in.text = "3500.2";
  r = ResolveOrderPrice(in, q);
  EXPECT_TRUE(r.ok);
  EXPECT_DOUBLE_EQ(r.price, 3500.2);

  in.text = "对手价";
  // Manual offset and automatic adjustment add up: (1 + 2) * 0.2 = 0.6. A buy starts from the ask,
  // 3500 + 0.6, and a sell from the bid, 3499.8 - 0.6, so both move towards a quicker fill.
  in.manualOffset = 1;
  in.autoAdjustPrice = 2;
  r = ResolveOrderPrice(in, q);
  ASSERT_TRUE(r.ok);
  EXPECT_NEAR(r.price, 3500.6, 1e-6);
  in.buy = false;
  EXPECT_NEAR(ResolveOrderPrice(in, q).price, 3499.8 - 0.6, 1e-6);

  // The quote never received a limit-up price, so the word resolves to 0 and is refused instead of
  // being sent as a price.
  in.text = "涨停价";
  r = ResolveOrderPrice(in, q);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "涨停价为 0 ，请手工设定下单价格。");
  in.text = "abc";
  EXPECT_EQ(ResolveOrderPrice(in, q).message, "请填入正确的下单价格。  ");
  // The text is still "abc": a market order skips the price text altogether and returns -1 as its
  // price.
  in.market = true;
  EXPECT_DOUBLE_EQ(ResolveOrderPrice(in, q).price, -1.0);
  in.market = false;

  // A tick of 0 cannot check any price: refused, never sent.
  in.tick = 0;
  in.text = "3500.1";
  r = ResolveOrderPrice(in, q);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.message.empty());

  // Before the open: no bid and no ask.
  OrderQuote before;
  before.prevClose = 3480;
  // The last argument allows the previous close to stand in for a missing quote. Without it the
  // hint stays 0.
  EXPECT_DOUBLE_EQ(PriceWordHints(0, before, false).buy, 0);
  EXPECT_DOUBLE_EQ(PriceWordHints(0, before, true).buy, 3480);
  EXPECT_DOUBLE_EQ(PriceWordHints(0, before, true).sell, 3480);
  EXPECT_DOUBLE_EQ(PriceWordHints(3, before, true).buy, 3480);
  in.tick = 0.2;
  in.text = "对手价";
  in.useLastClose = true;
  // Both offsets are cleared, otherwise the earlier 3 steps would shift the result away from 3480.
  in.manualOffset = in.autoAdjustPrice = 0;
  EXPECT_NEAR(ResolveOrderPrice(in, before).price, 3480, 1e-6);

  q.ask1 = 3501.2;
  q.bid1 = 3501.0;
  // Word 0 takes the other side's quote, ask for a buy and bid for a sell; word 1 takes the
  // buyer's own side, the bid.
  const PriceHints h = PriceWordHints(0, q, false);
  EXPECT_EQ(HintText(h.buy, 1), "^3501.2");
  EXPECT_EQ(HintText(h.sell, 1), "^3501.0");
  EXPECT_EQ(HintText(PriceWordHints(1, q, false).buy, 1), "^3501.0");
  EXPECT_EQ(PriceWordIndex("跌停价"), 4);
  // A typed number is not a price word, and -1 tells the caller so.
  EXPECT_EQ(PriceWordIndex("3500"), -1);
}

// The first state is docked, the second floating. Both are altered as the test goes on, so each
// layout reflects all changes made above it.
TEST(TradeUiRules, PanelLayout) {
  PanelState s{1000, 300, true, 12, 0, false};
  EXPECT_EQ(EntryWidth(s), 287);
  PanelState f{300, 300, false, 12, 0, false};
  EXPECT_EQ(EntryWidth(f), 264);

  PanelGeometry g = LayOutPanel(s);
  // A box is x, y, width, height and visibility. The collapse bar starts at 121 + 287 = 408 and
  // the lists at 408 + 9 + 1 = 418.
  EXPECT_EQ(g.entry, (Box{122, 0, 287, 218, true}));
  EXPECT_EQ(g.collapse.x, 121 + 287);
  EXPECT_EQ(g.lists.x, 121 + 287 + 9 + 1);
  EXPECT_TRUE(g.tree.visible);
  EXPECT_FALSE(g.tabs.visible);
  EXPECT_EQ(g.treeIndex, 0);
  s.collapsed = true;
  const PanelGeometry c = LayOutPanel(s);
  EXPECT_FALSE(c.entry.visible);
  EXPECT_EQ(c.collapse.x, 121);
  // The expanded layout is still in g, so this shows that the lists gain exactly the 287 pixels
  // the entry gave up.
  EXPECT_EQ(c.lists.w, g.lists.w + 287);

  // Floating: tabs instead of the tree, content under the caption and the tabs.
  f.width = 800;
  g = LayOutPanel(f);
  EXPECT_TRUE(g.tabs.visible);
  EXPECT_EQ(g.entry.y, 47);
  EXPECT_EQ(g.commands.x, 800 - 21 - 3);
  // Keyboard mode puts the entry on the right.
  f.uiMode = 1;
  g = LayOutPanel(f);
  EXPECT_GT(g.entry.x, g.lists.x);
  // The login page fills the panel inside the frame.
  f.page = 0;
  // 3 pixels of frame on each side leave 800 - 6 = 794; 24 above and 3 below leave 300 - 27 = 273.
  EXPECT_EQ(LayOutPanel(f).loginForm, (Box{3, 24, 794, 273, true}));
  f.page = 13;
  // The tree rows follow the page number: page 12 was row 0 and 13 is row 1.
  EXPECT_EQ(LayOutPanel(f).treeIndex, 1);
}

TEST(TradeUiRules, TwoListsAndTheSplitter) {
  // The same part first and second: only it, at the bottom.
  TwoListLayout t = LayOutTwoLists(600, 400, false, 2, 2, 500000, 465000);
  EXPECT_TRUE(t.parts[2].visible);
  EXPECT_EQ(t.parts[2].y + t.parts[2].h, 400);
  EXPECT_FALSE(t.parts[0].visible || t.parts[1].visible || t.splitter.visible);
  // Stacked halves.
  t = LayOutTwoLists(600, 400, false, 0, 1, 500000, 465000);
  // Of 400 pixels the first part gets 200 and the second 197; the 3 between them separate the
  // parts.
  EXPECT_EQ(t.parts[1].h, 197);
  EXPECT_EQ(t.parts[0].h, 200);

  // 400 of 1000 would be 400000, but side by side the share is raised to 465000.
  EXPECT_EQ(SplitterProportion(true, 400, 1000), 465000);
  // Positions first and side by side: the stored share is the positions part's,
  // while the layout gives the first part the complement: it jumps after a drag.
  EXPECT_EQ(SplitterProportion(true, 600, 1000), 600000);
  t = LayOutTwoLists(1000, 300, true, 0, 1, 600000, 600000);
  EXPECT_EQ(t.parts[0].w, 460);
  t = LayOutTwoLists(1000, 300, true, 0, 1, 465000, 465000);
  // The complement of 465 is 535, less 3 for the gap gives 532.
  EXPECT_EQ(t.parts[0].w, 532);
  // Stacked, 150 of 400 is 375000, which lies within that direction's limits and is kept as it is.
  EXPECT_EQ(SplitterProportion(false, 150, 400), 375000);
}

TEST(TradeUiRules, FloatingFrame) {
  struct Hit {
    int x, y, code;
  };
  // A point near two edges has to report the corner, so corners must be tested before single
  // edges; otherwise diagonal resizing would be lost.
  for (const Hit& h : {Hit{1, 1, kHitTopLeft}, Hit{50, 1, kHitTop}, Hit{398, 1, kHitTopRight}, Hit{1, 100, kHitLeft},
                       Hit{398, 100, kHitRight}, Hit{1, 298, kHitBottomLeft}, Hit{50, 298, kHitBottom},
                       Hit{398, 298, kHitBottomRight}, Hit{50, 10, kHitCaption}, Hit{50, 100, kHitClient}}) {
    EXPECT_EQ(FloatingHitTest(h.x, h.y, 400, 300), h.code) << h.x << "," << h.y;
  }
  // A width of 100 is too small, so the whole position is replaced by an 800 by 269 window in the
  // centre: (1200 - 800) / 2 = 200 and (900 - 269) / 2 = 315, rounded down.
  EXPECT_EQ(CheckFloatPos({10, 10, 100, 400}, 1200, 900), (std::array<int, 4>{200, 315, 800, 269}));
  EXPECT_EQ(CheckFloatPos({10, 10, 500, 400}, 1200, 900), (std::array<int, 4>{10, 10, 500, 400}));
  EXPECT_EQ(CheckFloatPos({1180, 10, 500, 400}, 1200, 900)[2], 800) << "off the right edge";
  // A docked panel has a least height, and 100 is raised to it.
  EXPECT_EQ(DockedHeight(100), 218);
}

TEST(TradeUiRules, KeypadShowsEveryDigitOnce) {
  std::set<std::array<int, 10>> orders;
  for (unsigned seed : {1u, 2u, 3u, 12345u}) {
    const std::array<int, 10> keys = ShuffleKeypad(seed);
    // Sorting a copy and comparing it with 0 to 9 catches a missing digit and a repeated one
    // alike.
    std::array<int, 10> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::array<int, 10>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    orders.insert(keys);
  }
  // Two seeds may give the same order, so the test asks only that the seed matters at all.
  EXPECT_GT(orders.size(), 1u);
}

// One form is first made valid and then spoiled in one respect at a time, so each answer can be
// traced to the last change.
TEST(TradeUiRules, LoginChecksAndTheUnlock) {
  UnlockSecret secret;
  LoginForm f;
  f.server = 0;
  f.account = "80001";
  f.password = "111111";
  f.code = f.drawn = "1234";
  EXPECT_EQ(CheckLoginForm(f, secret).step, LoginStep::kGo);
  f.code = "9999";
  EXPECT_EQ(CheckLoginForm(f, secret).step, LoginStep::kWrongCode);
  EXPECT_EQ(CheckLoginForm(f, secret).status, "请填入正确的验证码。");
  // The right code is restored, or its refusal would hide the password check that follows.
  f.code = f.drawn;
  // A keypad password longer than the library takes is refused, not cut.
  f.password = std::string(48, '1');
  EXPECT_EQ(CheckLoginForm(f, secret).step, LoginStep::kRefused);
  // 47 characters is the longest password that passes.
  f.password = std::string(47, '1');
  EXPECT_EQ(CheckLoginForm(f, secret).step, LoginStep::kGo);
  f.uiMode = 2;
  EXPECT_EQ(CheckLoginForm(f, secret).status, "登录失败，您没有使用“快单手”的权限。");
  // The fast mode needs this bit in the user's rights; the same form was refused without it.
  f.rights = 0x10;
  EXPECT_EQ(CheckLoginForm(f, secret).step, LoginStep::kGo);
  f.server = -1;
  EXPECT_EQ(CheckLoginForm(f, secret).status, "请先选择交易服务器。");

  // With the form locked, the password is compared with the kept one, and success is reported as
  // an unlock, not as a new login.
  secret.Keep("111111");
  f.server = 0;
  f.locked = true;
  f.password = "111111";
  EXPECT_EQ(CheckLoginForm(f, secret).step, LoginStep::kUnlocked);
  f.password = "111112";
  EXPECT_EQ(CheckLoginForm(f, secret).status, "交易密码错误。");
  secret.Wipe();
  f.password = "111111";
  // The same password unlocked the form before the wipe, so an empty secret must match nothing.
  EXPECT_EQ(CheckLoginForm(f, secret).step, LoginStep::kRefused) << "nothing is kept after the log-out";
}

// The second argument limits the close-today step '3' and the third the close step '1'; what is
// left opens as '0'. For 5 with 2 and 2 that is 2, 2 and 1. Steps of zero lots are left out, so 2
// against 3 gives a single step.
TEST(TradeUiRules, AutoOffsetSplit) {
  using Steps = std::vector<std::pair<char, int>>;
  EXPECT_EQ(AutoOffsetSplit(5, 2, 2), (Steps{{'3', 2}, {'1', 2}, {'0', 1}}));
  EXPECT_EQ(AutoOffsetSplit(2, 3, 2), (Steps{{'3', 2}}));
  EXPECT_EQ(AutoOffsetSplit(3, 0, 1), (Steps{{'1', 1}, {'0', 2}}));
  EXPECT_EQ(AutoOffsetSplit(3, 0, 0), (Steps{{'0', 3}}));
}

}  // namespace
