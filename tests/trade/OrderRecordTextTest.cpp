// Status texts and cancel rules of order records, the '|' field reader and
// the time helpers the trade sort uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "trade/OrderRecordText.h"
#include "trade/TradeEventHandler.h"

namespace {

// Everything else is zero, so the text and the cancel rule can depend only on these three values.
CKaloOrderField Order(char status, char sub, int traded = 0) {
  CKaloOrderField o{};
  o.Status = status;
  o.SubStatus = sub;
  o.TradedVolume = traded;
  return o;
}

TEST(OrderRecordText, StatusTextAndCancelRuleOfEveryStatus) {
  struct Row {
    char status, sub;
    int traded;
    const char* text;
    bool cancellable;
  };
  // Sub-status '1' blocks a second cancel under statuses '1' and '3', but not under '2' or 'p'.
  // Status '5' picks its text by traded volume: 2 gives partly traded, 0 gives untraded. An
  // unknown status stays cancellable.
  const Row rows[] = {
      {'1', '1', 1, "部分成交，申请撤单", false},
      {'1', '2', 1, "部分成交，申请修改", true},
      {'1', '5', 1, "部分成交，拒绝撤单", true},
      {'1', '6', 1, "部分成交，拒绝修改", true},
      {'1', '0', 1, "部分成交", true},
      {'2', '1', 1, "部分成交 (NQ)", true},
      {'3', '0', 0, "正在申报", true},
      {'3', '1', 0, "未成交，申请撤单", false},
      {'3', '2', 0, "未成交，申请修改", true},
      {'3', '3', 0, "已申报，未成交", true},
      {'3', '5', 0, "未成交，拒绝撤单", true},
      {'3', '6', 0, "未成交，拒绝修改", true},
      {'3', '9', 0, "未成交 (Q)", true},
      {'4', '4', 0, "拒绝申报", false},
      {'4', '0', 0, "未成交 (NQ)", true},
      {'0', '0', 5, "已成交", false},
      {'5', '0', 2, "部分成交，已撤单", false},
      {'5', '0', 0, "未成交，已撤单", false},
      {'a', '0', 0, "正在申报", true},
      {'p', '1', 0, "等待申报", true},
      {'x', '0', 0, "未知", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE((std::string{r.status, '/', r.sub}));
    const CKaloOrderField o = Order(r.status, r.sub, r.traded);
    EXPECT_EQ(OrderStatusText(o), r.text);
    EXPECT_EQ(IsOrderCancellable(o), r.cancellable);
  }
}

// Each call returns where the next field starts, so the calls must run in this order.
TEST(OrderRecordText, PipeFieldsAreTrimmedCutAndWalked) {
  const char* line = "  x |  -2  | wrong  old pw |\n";
  char field[8];
  const char* p = NextPipeField(line, field, sizeof field);
  EXPECT_STREQ(field, "x");
  p = NextPipeField(p, field, sizeof field);
  EXPECT_STREQ(field, "-2");
  p = NextPipeField(p, field, sizeof field);
  // Eight bytes hold seven characters and the terminator. Trailing blanks are trimmed before the
  // cut, or the two at the end here would be gone, and the pointer still moves past the whole
  // field.
  EXPECT_STREQ(field, "wrong  ");  // inner blanks kept, cut to the buffer
  p = NextPipeField(p, field, sizeof field);
  // A line break is not trimmed as a blank, and the last field needs no closing '|'.
  EXPECT_STREQ(field, "\n");
  EXPECT_EQ(*p, 0);
  EXPECT_EQ(NextPipeField(p, field, sizeof field), p);  // at the end it stays there
  EXPECT_STREQ(field, "");
}

TEST(OrderRecordText, MinuteOfDayAndTheNightShift) {
  EXPECT_EQ(MinuteOfDayOfText("21:05:00"), 21 * 60 + 5);
  EXPECT_EQ(MinuteOfDayOfText(" 9:30"), 9 * 60 + 30);
  EXPECT_EQ(MinuteOfDayOfText(""), 0);
  std::string t = " 21:05:00";
  ShiftFirstDigit(t, -3);
  // The leading blank is skipped and '2' minus 3 is '/', the character just below '0', so the
  // shifted time sorts as text ahead of those starting with a digit.
  EXPECT_EQ(t, " /1:05:00");
  // One-digit hours are night times too when late enough.
  std::vector<std::string> times = {"9:00:00", "21:05:00", "14:59:59"};
  std::vector<Trade_Lite> trades(times.size());
  for (std::size_t i = 0; i < times.size(); ++i) std::snprintf(trades[i].TradeTime, 9, "%s", times[i].c_str());
  std::stable_sort(trades.begin(), trades.end(),
                   [](const Trade_Lite& a, const Trade_Lite& b) { return CompareTradeTimes(a, b, NightTradeOrder{}); });
  // The evening session comes before the day's trades, although 21:05 is the latest clock time of
  // the three.
  EXPECT_STREQ(trades[0].TradeTime, "21:05:00");
}

TEST(OrderRecordText, ContractsSortByMarketClassThenCode) {
  const auto contract = [](std::uint32_t market, std::uint32_t cls, std::uint32_t index) {
    CContractInfo c{};
    // Market is in the low byte, class in the next and index in the upper 16 bits, so comparing
    // Item as a plain number would let the index decide.
    c.Item = market | (cls << 8) | (index << 16);
    return c;
  };
  // As plain numbers these are 32770305 and 65538, the wrong way round; the lower market must
  // still come first.
  EXPECT_TRUE(ContractQuoteItemLess(contract(1, 9, 500), contract(2, 0, 1)));
  EXPECT_TRUE(ContractQuoteItemLess(contract(2, 0, 900), contract(2, 1, 1)));
  EXPECT_TRUE(ContractQuoteItemLess(contract(2, 1, 1), contract(2, 1, 2)));
  // Equal items are not less than each other, as the standard sorts require of a comparison.
  EXPECT_FALSE(ContractQuoteItemLess(contract(2, 1, 2), contract(2, 1, 2)));
}

}  // namespace
