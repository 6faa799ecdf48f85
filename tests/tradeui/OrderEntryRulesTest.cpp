// The order panels' shared rules: short names, hedge and open/close choices,
// the price spin, the query throttle, the fast-order key items, the caption
// helpers and the four keyboard navigation tables.
#include "tradeui/OrderEntryRules.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace tradeui;

// The zeroed struct and the copy limit of one byte less than the field keep both texts terminated;
// longer ones are cut.
ShortContractName Short(const char* name, const char* contract) {
  ShortContractName s{};
  std::strncpy(s.Name, name, sizeof s.Name - 1);
  std::strncpy(s.Contract, contract, sizeof s.Contract - 1);
  return s;
}

// Short names are found whatever their case: "LW" finds the entry "lw". A full contract code is no
// short name, so "rb2310" gives an empty text although it is the contract of an entry.
TEST(OrderEntryRules, ShortNamesHedgeItemsAndOpenCloseChoices) {
  const std::vector<ShortContractName> names = {Short("lw", "rb2310"), Short("TONG", "cu2309")};
  EXPECT_EQ(ExpandShortName(names, "LW"), "rb2310");
  EXPECT_EQ(ExpandShortName(names, "tong"), "cu2309");
  EXPECT_EQ(ExpandShortName(names, "rb2310"), "");
  EXPECT_EQ(ExpandShortName(names, ""), "");

  for (const char* code : {"IF2309", "if2309", "TF2312", "tf2312"}) EXPECT_TRUE(HasArbitrageHedge(code)) << code;
  for (const char* code : {"cu2309", "IC2309", "rb2310", ""}) EXPECT_FALSE(HasArbitrageHedge(code)) << code;
  EXPECT_EQ(HedgeCharOf(0), '1');
  // The characters do not follow the positions: the second item is '3' and the third is '2'.
  // Adding the index to '1' would swap the two.
  EXPECT_EQ(HedgeCharOf(1), '3');
  EXPECT_EQ(HedgeCharOf(2), '2');

  // The argument decides whether the last two rows of kOffsetChoices are offered, the ones that
  // each leave a single button enabled.
  EXPECT_EQ(OffsetChoiceCount(0), 3);
  EXPECT_EQ(OffsetChoiceCount(1), 5);
  // "4.买开" opens and leaves only the buy button; "5.卖开" only the sell button.
  EXPECT_EQ(kOffsetChoices[3].offset, '0');
  EXPECT_TRUE(kOffsetChoices[3].buyEnabled);
  EXPECT_FALSE(kOffsetChoices[3].sellEnabled);
  EXPECT_FALSE(kOffsetChoices[4].buyEnabled);
  // Here too the character has to come from the table: row 1 holds '3' and row 2 holds '1'.
  EXPECT_EQ(kOffsetChoices[1].offset, '3');
  EXPECT_EQ(kOffsetChoices[2].offset, '1');
  EXPECT_FALSE(kOffsetChoices[1].queryShown);
  EXPECT_EQ(kOffsetChoices[2].panelRgb, 0xECE9D8u);
}

// The last price of 3500.0 lies between bid and ask, so each case shows which of the three prices
// a step starts from.
TEST(OrderEntryRules, PriceSpinLandsOnTheBookAndSnapsToTheTickGrid) {
  OrderQuote q;
  q.bid1 = 3499.8;
  q.ask1 = 3500.2;
  q.last = 3500.0;
  q.prevClose = 3490.0;
  struct Case {
    const char* text;
    int direction;
    const char* expected;
  };
  // A price word lands on the ask when stepped up and on the bid when stepped down, also for the
  // last price. A number goes to the grid: 3500.3 is 17501.5 ticks of 0.2, and the results are
  // 17502 ticks (3500.4) and 17500 ticks (3500.0). Stepping down from one tick stays at one tick.
  const Case cases[] = {
      {"对手价", 1, "3500.2"},  {"对手价", -1, "3499.8"}, {"挂单价", 1, "3500.2"},
      {"最新价", 1, "3500.2"},  {"最新价", -1, "3499.8"}, {"3500.3", 1, "3500.4"},
      {"3500.3", -1, "3500.0"}, {"0.4", -1, "0.2"},       {"0.2", -1, "0.2"},
  };
  for (const Case& c : cases) {
    const auto text = SpinPriceText(c.text, q, 0.2, 1, c.direction);
    ASSERT_TRUE(text.has_value()) << c.text;
    EXPECT_EQ(*text, c.expected) << c.text << " " << c.direction;
  }
  // 0.4 spun down three times stops at one tick.
  std::string p = "0.4";
  // Each result is the next input, so the text runs 0.4, 0.2, 0.2, 0.2 and reaches neither zero
  // nor a negative price.
  for (int i = 0; i < 3; ++i) p = *SpinPriceText(p, q, 0.2, 1, -1);
  EXPECT_EQ(p, "0.2");
  // A tick of 0 never divides: the field stays.
  EXPECT_FALSE(SpinPriceText("3500.2", q, 0.0, 1, 1).has_value());
  EXPECT_FALSE(StepPrice(3500.2, 0.0, -1).has_value());
  // An empty book and no number: nothing to step from.
  EXPECT_FALSE(SpinPriceText("对手价", OrderQuote{}, 0.2, 1, 1).has_value());
  // A word with anything appended is neither a word nor a number.
  EXPECT_EQ(PriceWordIndex("对手价x"), -1);
  EXPECT_EQ(PriceWordIndex("对手价"), 0);
  PricingInput in;
  in.text = "对手价x";
  // A usable tick is set so that a tick of zero cannot be the reason for the refusal.
  in.tick = 0.2;
  EXPECT_FALSE(ResolveOrderPrice(in, q).ok);
}

// Times and interval are in milliseconds, so 10000 is reported as 10 seconds.
TEST(OrderEntryRules, QueryThrottleIsPerContractAndOnlyForTheUser) {
  QueryThrottle t(10000);
  EXPECT_TRUE(t.Allow(1000, "rb2310", true));
  EXPECT_FALSE(t.Allow(5000, "rb2310", true)) << "the same contract within the interval";
  EXPECT_TRUE(t.Allow(5000, "cu2309", true)) << "another contract goes at once";
  // The query at 5000 started an interval for cu2309 as well, and only 1000 of it has passed.
  EXPECT_FALSE(t.Allow(6000, "cu2309", true));
  EXPECT_TRUE(t.Allow(6000, "cu2309", false)) << "the program's own query is never held";
  // 16001 is more than 10000 after both the user's query at 5000 and the program's at 6000, so the
  // result does not depend on which of them counts.
  EXPECT_TRUE(t.Allow(16001, "cu2309", true)) << "after the interval";
  EXPECT_EQ(t.IntervalSeconds(), 10u);
  // The tick count wraps: unsigned arithmetic keeps the interval.
  QueryThrottle w(10000);
  EXPECT_TRUE(w.Allow(0xFFFFF000u, "rb2310", true));
  // Across the wrap 0x100 minus 0xFFFFF000 is 0x1100, or 4352 ms, so the query is held. At 0x2000
  // the difference is 0x3000, or 12288 ms, and it passes. A signed or wider subtraction could give
  // a negative or huge interval instead.
  EXPECT_FALSE(w.Allow(0x00000100u, "rb2310", true));
  EXPECT_TRUE(w.Allow(0x00002000u, "rb2310", true));
}

TEST(OrderEntryRules, FastOrderItemsComeFromTheKeySlots) {
  // The first two slots give the direction keys and the other three the offset keys. The last slot
  // has key 0, so its item "平今" gets no prefix, and it is listed between the other two although
  // its slot comes last.
  std::vector<OptionShortcut> keySlots = {{0, 'B', 0, 0}, {1, '3', 0, 1}, {2, '1', 0, 0}, {3, '3', 0, 1}, {4, 0, 0, 2}};
  EXPECT_EQ(FastDirectionItems(keySlots), (std::vector<std::string>{"B.买入", "3.卖出"}));
  EXPECT_EQ(FastOffsetItems(keySlots), (std::vector<std::string>{"1.开仓", "平今", "3.平仓"}));
  // Without slots the items remain and only their key prefixes go.
  EXPECT_EQ(FastDirectionItems({}), (std::vector<std::string>{"买入", "卖出"}));
  // The index is the position in the offset list, not the slot number: the middle item, "平今",
  // gives '3' and the last, "平仓", gives '1'.
  EXPECT_EQ(FastOffsetOf(0), '0');
  EXPECT_EQ(FastOffsetOf(1), '3');
  EXPECT_EQ(FastOffsetOf(2), '1');
}

TEST(OrderEntryRules, CaptionHelpersStayInsideTheirBuffers) {
  // Eight bytes hold seven characters and the terminator, which sets the limit for the long texts
  // below.
  char out[8];
  StrnCopy(out, sizeof out, "关闭", 2, 0);  // one GBK character is two bytes; here UTF-8 bytes
  EXPECT_EQ(std::strlen(out), 2u);
  // The last two arguments are the number of bytes and the start position. A text of exactly four
  // bytes is a special case: from position 2 on it gives one blank instead of "cd".
  StrnCopy(out, sizeof out, "abcd", 2, 2);
  EXPECT_STREQ(out, " ") << "a 4-byte text's second half is a blank";
  StrnCopy(out, sizeof out, "abcd", 2, 4);
  EXPECT_STREQ(out, " ");
  // With eight bytes the special case does not apply, so the same count and position give the real
  // bytes.
  StrnCopy(out, sizeof out, "abcdefgh", 2, 2);
  EXPECT_STREQ(out, "cd");
  StrnCopy(out, sizeof out, "abcdefghijklmnop", 100, 0);
  EXPECT_STREQ(out, "abcdefg") << "cut to the buffer";
  StrnCopy(out, sizeof out, "ab", 2, 10);
  EXPECT_STREQ(out, "") << "a position past the end copies nothing";
  // StrnCut takes the last position before the first, both counted from 1 and both included: 4 and
  // 2 cut "bcd" and return its length, 3.
  EXPECT_EQ(StrnCut(out, sizeof out, "abcdef", 4, 2), 3);
  EXPECT_STREQ(out, "bcd");
  // A last position before the first gives length 0 and must also clear the text left from the
  // call before.
  EXPECT_EQ(StrnCut(out, sizeof out, "abcdef", 1, 2), 0);
  EXPECT_STREQ(out, "");
  // Sixteen characters are asked for, but the result is limited to the seven that fit.
  EXPECT_EQ(StrnCut(out, sizeof out, "abcdefghijklmnop", 16, 1), 7);
  // A last position past the end stops at the end of the text: 2 to 9 of "abc" is "bc", length 2.
  EXPECT_EQ(StrnCut(out, sizeof out, "abc", 9, 2), 2);
}

// One row of a navigation table. The digit matters only with kDigit, where 0 is a real key; in
// rows with other keys it is a filler. A false priceEnabled stands for an order whose price field
// is skipped.
struct NavCase {
  Ctl focus;
  NavKey key;
  int digit;
  bool priceEnabled;
  NavResult expected;
};

NavResult To(Ctl c) { return {NavAction::kFocus, c}; }
// Expected where the navigation leaves the key alone, such as a digit typed into the volume field.
// kTaken is expected where the key is used up although nothing moves, such as Up on the first
// field.
constexpr NavResult kPass{};
constexpr NavResult kTaken{NavAction::kTaken};

// Enter walks from contract through offset, volume, kind and price to the buy button, and a
// disabled price is left out in both directions. Left and Right step volume and price. Digits
// choose items counted from 1 while the result holds an index from 0, so digit 2 gives item 1. On
// the buttons, 1 and 3 move the focus to buy and sell.
TEST(OrderEntryRules, StandardPanelKeys) {
  const NavCase cases[] = {
      {Ctl::kStdContract, NavKey::kEnter, 0, true, To(Ctl::kStdOffset)},
      {Ctl::kStdOffset, NavKey::kEnter, 0, true, To(Ctl::kStdVolume)},
      {Ctl::kStdVolume, NavKey::kEnter, 0, true, To(Ctl::kStdKind)},
      {Ctl::kStdKind, NavKey::kEnter, 0, true, To(Ctl::kStdPrice)},
      {Ctl::kStdKind, NavKey::kEnter, 0, false, To(Ctl::kStdBuy)},
      {Ctl::kStdPrice, NavKey::kEnter, 0, true, To(Ctl::kStdBuy)},
      {Ctl::kStdBuy, NavKey::kEnter, 0, true, kPass},
      {Ctl::kStdContract, NavKey::kUp, 0, true, kTaken},
      {Ctl::kStdBuy, NavKey::kUp, 0, false, To(Ctl::kStdKind)},
      {Ctl::kStdBuy, NavKey::kDown, 0, true, To(Ctl::kStdSell)},
      {Ctl::kStdSell, NavKey::kDown, 0, true, kTaken},
      {Ctl::kStdVolume, NavKey::kLeft, 0, true, {NavAction::kVolumeStep, Ctl::kStdVolume, -1}},
      {Ctl::kStdPrice, NavKey::kRight, 0, true, {NavAction::kPriceStep, Ctl::kStdPrice, 1}},
      {Ctl::kStdContract, NavKey::kRight, 0, true, kTaken},
      {Ctl::kStdOffset, NavKey::kDigit, 2, true, {NavAction::kChooseItem, Ctl::kStdOffset, 0, 1}},
      {Ctl::kStdKind, NavKey::kDigit, 3, true, kTaken},
      {Ctl::kStdBuy, NavKey::kDigit, 3, true, To(Ctl::kStdSell)},
      {Ctl::kStdSell, NavKey::kDigit, 1, true, To(Ctl::kStdBuy)},
      {Ctl::kStdVolume, NavKey::kDigit, 5, true, kPass},
      {Ctl::kOther, NavKey::kDown, 0, true, kTaken},
  };
  for (const NavCase& c : cases) {
    // A fresh state for each row keeps one case from influencing the next.
    NavState s;
    s.priceEnabled = c.priceEnabled;
    EXPECT_EQ(NavigateStandard(c.focus, c.key, c.digit, s), c.expected)
        << static_cast<int>(c.focus) << " key " << static_cast<int>(c.key);
  }
}

// On the buttons of this panel a digit acts at once, whichever button has the focus, while in the
// volume field it passes through as input. Plus leads from a button back to the contract and from
// the volume to the query button.
TEST(OrderEntryRules, KeyboardPanelKeys) {
  const NavCase cases[] = {
      // The Enter chain with a market order skips the price.
      {Ctl::kKbdContract, NavKey::kEnter, 0, false, To(Ctl::kKbdVolume)},
      {Ctl::kKbdVolume, NavKey::kEnter, 0, false, To(Ctl::kKbdKind)},
      {Ctl::kKbdKind, NavKey::kEnter, 0, false, To(Ctl::kKbdQuery)},
      {Ctl::kKbdVolume, NavKey::kEnter, 0, true, To(Ctl::kKbdPrice)},
      {Ctl::kKbdPrice, NavKey::kEnter, 0, true, To(Ctl::kKbdQuery)},
      {Ctl::kKbdFunds, NavKey::kEnter, 0, true, To(Ctl::kKbdContract)},
      {Ctl::kKbdBuyOpen, NavKey::kEnter, 0, true, kPass},
      // The digit is the button's key, not its place.
      {Ctl::kKbdBuyOpen, NavKey::kDigit, 4, true, {NavAction::kPress, Ctl::kKbdSellOpen}},
      {Ctl::kKbdQuery, NavKey::kDigit, 1, true, {NavAction::kPress, Ctl::kKbdBuyOpen}},
      {Ctl::kKbdBuyOpen, NavKey::kDigit, 0, true, {NavAction::kCancelAll}},
      {Ctl::kKbdBuyOpen, NavKey::kDigit, 8, true, {NavAction::kCondition}},
      {Ctl::kKbdBuyOpen, NavKey::kDot, 0, true, {NavAction::kQuery}},
      {Ctl::kKbdVolume, NavKey::kDigit, 4, true, kPass},
      {Ctl::kKbdKind, NavKey::kDigit, 1, true, {NavAction::kChooseItem, Ctl::kKbdKind, 0, 0}},
      {Ctl::kKbdBuyOpen, NavKey::kPlus, 0, true, To(Ctl::kKbdContract)},
      {Ctl::kKbdVolume, NavKey::kPlus, 0, true, To(Ctl::kKbdQuery)},
      {Ctl::kKbdBuyClose, NavKey::kLeft, 0, true, To(Ctl::kKbdBuyToday)},
      {Ctl::kKbdSellClose, NavKey::kLeft, 0, true, To(Ctl::kKbdSellToday)},
      {Ctl::kKbdQuery, NavKey::kLeft, 0, true, To(Ctl::kKbdCancelAll)},
      {Ctl::kKbdSellOpen, NavKey::kLeft, 0, true, kTaken},
      {Ctl::kKbdBuyOpen, NavKey::kRight, 0, true, To(Ctl::kKbdSellToday)},
      {Ctl::kKbdContract, NavKey::kLeft, 0, true, kPass},
      {Ctl::kKbdSellOpen, NavKey::kUp, 0, false, To(Ctl::kKbdKind)},
      {Ctl::kKbdSellOpen, NavKey::kDown, 0, true, To(Ctl::kKbdBuyOpen)},
      {Ctl::kKbdBuyOpen, NavKey::kDown, 0, true, To(Ctl::kKbdCancelAll)},
      {Ctl::kKbdSellClose, NavKey::kDown, 0, true, To(Ctl::kKbdQuery)},
      {Ctl::kKbdQuery, NavKey::kUp, 0, true, To(Ctl::kKbdSellToday)},
      {Ctl::kKbdCancelAll, NavKey::kDown, 0, true, kTaken},
      // The funds and openable fields: Enter and Up go to the contract, Down stays.
      {Ctl::kKbdOpenable, NavKey::kEnter, 0, true, To(Ctl::kKbdContract)},
      {Ctl::kKbdFunds, NavKey::kUp, 0, true, To(Ctl::kKbdContract)},
      {Ctl::kKbdFunds, NavKey::kDown, 0, true, kTaken},
      {Ctl::kKbdOpenable, NavKey::kDown, 0, true, kTaken},
      {Ctl::kKbdVolume, NavKey::kRight, 0, true, {NavAction::kVolumeStep, Ctl::kKbdVolume, 1}},
  };
  for (const NavCase& c : cases) {
    NavState s;
    s.priceEnabled = c.priceEnabled;
    // The digit rows depend on this flag; without it a digit on a button is passed on.
    s.keyboardMode = true;
    EXPECT_EQ(NavigateKeyboard(c.focus, c.key, c.digit, s), c.expected)
        << static_cast<int>(c.focus) << " key " << static_cast<int>(c.key) << " digit " << c.digit;
  }
  // Outside the keyboard mode the digits of the block do nothing.
  NavState standard;
  // The table above expects the same key on the same button to press kKbdSellOpen.
  EXPECT_EQ(NavigateKeyboard(Ctl::kKbdBuyOpen, NavKey::kDigit, 4, standard), kPass);
}

// In the bar the arrows have the opposite roles to the standard panel: Up and Down step volume and
// price, Left and Right move the focus. With the price disabled, volume and the first button are
// direct neighbours in both directions.
TEST(OrderEntryRules, QuickDealBarAndFastOrderKeys) {
  const NavCase quick[] = {
      {Ctl::kQdContract, NavKey::kEnter, 0, true, To(Ctl::kQdVolume)},
      {Ctl::kQdVolume, NavKey::kEnter, 0, false, To(Ctl::kQdBuyOpen)},
      {Ctl::kQdPrice, NavKey::kEnter, 0, true, To(Ctl::kQdBuyOpen)},
      {Ctl::kQdBuyOpen, NavKey::kEnter, 0, true, kPass},
      {Ctl::kQdVolume, NavKey::kRight, 0, false, To(Ctl::kQdBuyOpen)},
      {Ctl::kQdBuyOpen, NavKey::kRight, 0, true, To(Ctl::kQdSellToday)},
      {Ctl::kQdBuyClose, NavKey::kRight, 0, true, kTaken},
      {Ctl::kQdContract, NavKey::kLeft, 0, true, kTaken},
      {Ctl::kQdBuyOpen, NavKey::kLeft, 0, false, To(Ctl::kQdVolume)},
      {Ctl::kQdVolume, NavKey::kUp, 0, true, {NavAction::kVolumeStep, Ctl::kQdVolume, 1}},
      {Ctl::kQdPrice, NavKey::kDown, 0, true, {NavAction::kPriceStep, Ctl::kQdPrice, -1}},
      {Ctl::kQdContract, NavKey::kDown, 0, true, kPass},
      {Ctl::kQdSellOpen, NavKey::kUp, 0, true, kTaken},
      // A digit moves the focus to its button; it does not press it.
      {Ctl::kQdBuyOpen, NavKey::kDigit, 5, true, To(Ctl::kQdBuyToday)},
      {Ctl::kQdVolume, NavKey::kDigit, 5, true, kPass},
  };
  for (const NavCase& c : quick) {
    NavState s;
    // Rows with a disabled price check that Enter, Left and Right all jump over that field.
    s.priceEnabled = c.priceEnabled;
    EXPECT_EQ(NavigateQuickDeal(c.focus, c.key, c.digit, s), c.expected) << static_cast<int>(c.focus);
  }
  NavState s;
  // In the fast-order form Enter leads from the volume straight to the send button. At both ends,
  // Left on the contract and Right on the query button, the key is passed on, not taken as in the
  // bar.
  EXPECT_EQ(NavigateFast(Ctl::kFastContract, NavKey::kEnter, 0, s), To(Ctl::kFastDirection));
  EXPECT_EQ(NavigateFast(Ctl::kFastVolume, NavKey::kEnter, 0, s), To(Ctl::kFastSend));
  EXPECT_EQ(NavigateFast(Ctl::kFastSend, NavKey::kEnter, 0, s), kPass);
  EXPECT_EQ(NavigateFast(Ctl::kFastSend, NavKey::kRight, 0, s), To(Ctl::kFastQuery));
  EXPECT_EQ(NavigateFast(Ctl::kFastQuery, NavKey::kRight, 0, s), kPass);
  EXPECT_EQ(NavigateFast(Ctl::kFastQuery, NavKey::kLeft, 0, s), To(Ctl::kFastSend));
  EXPECT_EQ(NavigateFast(Ctl::kFastDirection, NavKey::kLeft, 0, s), To(Ctl::kFastContract));
  EXPECT_EQ(NavigateFast(Ctl::kFastContract, NavKey::kLeft, 0, s), kPass);
  EXPECT_EQ(NavigateFast(Ctl::kFastPrice, NavKey::kUp, 0, s), (NavResult{NavAction::kPriceStep, Ctl::kFastPrice, 1}));
  EXPECT_EQ(NavigateFast(Ctl::kFastOffset, NavKey::kUp, 0, s), kPass);
  // With the top part hidden, Left from the query button goes to kFastLock, where the same key led
  // to kFastSend before.
  s.fastTopHidden = true;
  EXPECT_EQ(NavigateFast(Ctl::kFastQuery, NavKey::kLeft, 0, s), To(Ctl::kFastLock));
}

}  // namespace
