// A price alarm as a trader sets it: 加入预警 on a quote-list row, limits a
// few hundredths either side of the last price (read from the quote
// service's log of what it pushed), and the alarm window when the index's
// next tick crosses one of them.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "PageLayout.h"
#include "WalkFixture.h"

namespace walk {
namespace {

using L = QuoteListLayout;
constexpr char kConditions[] = "修改预警条件";
constexpr char kFired[] = "预警系统";
// In the conditions dialog: the check boxes and edits of 价格上限 and 价格下限, and 确定.
constexpr QPoint kUpperCheck{24, 58}, kUpperEdit{245, 58}, kLowerCheck{24, 86}, kLowerEdit{245, 86};
constexpr QPoint kOk{227, 262};

class AlarmWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() { OpenSession("alarm"); }
  static void TearDownTestSuite() { CloseSession(); }

  // The last price the service pushed for 000001, or NaN before the first.
  static double LastIndexPrice() {
    const std::string log = S().ServerLog();
    static const std::regex quote("quote: 000001 ([0-9]+\\.[0-9]+)");
    double last = NAN;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), quote); it != std::sregex_iterator(); ++it)
      last = std::stod((*it)[1]);
    return last;
  }
  static std::string Price(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
  }
};

// Left open: under real clicks the conditions dialog's check boxes stay
// unticked and its edits empty, 确定 still closes it, no ALARM.SET is
// written and nothing fires while the index leaves the band (the same clicks
// sent as Qt events tick a check box). Not yet looked into.
TEST_F(AlarmWalk, DISABLED_AnAlarmAtADecimalLimitFiresWhenTheQuoteCrossesIt) {
  double last = NAN;
  ASSERT_TRUE(WaitFor([&] { return !std::isnan(last = LastIndexPrice()); }, 15000)) << "the index is quoted";
  Click(L::Row(1));  // 000001 上证指数
  S().Screen().Click(At(L::Row(1)), 3);
  ASSERT_TRUE(WaitFor([&] { return !S().Screen().Popups().empty(); }, 5000)) << "the row's menu opens";
  Keys("a");  // 加入预警(&A)
  const std::optional<ShownWindow> dialog = S().WaitWindow(kConditions, 8000);
  ASSERT_TRUE(dialog) << "加入预警 asks for the conditions";
  WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == dialog->id; }, 5000);

  last = LastIndexPrice();
  const std::string upper = Price(last + 0.3), lower = Price(last - 0.3);
  const QPoint at = dialog->frame.topLeft();
  S().Screen().Click(at + kUpperCheck);
  S().Screen().Click(at + kUpperEdit);
  S().Screen().Type(upper);
  S().Screen().Click(at + kLowerCheck);
  S().Screen().Click(at + kLowerEdit);
  S().Screen().Type(lower);
  S().Screen().Click(at + kOk);
  ASSERT_TRUE(S().WaitWindowGone(kConditions, 5000)) << "确定 sets the alarm " << lower << " - " << upper;
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(S().UserDir() + "/ALARM.SET"); }, 5000))
      << "the alarm is saved";

  // The index ticks every 15 seconds, by more than 0.3 each time.
  const std::optional<ShownWindow> fired = S().WaitWindow(kFired, 60000);
  EXPECT_TRUE(fired) << "the alarm window shows when the index leaves " << lower << " - " << upper << "; last pushed "
                     << Price(LastIndexPrice());
  if (fired) {
    const double now = LastIndexPrice();
    EXPECT_TRUE(now >= last + 0.3 - 1e-9 || now <= last - 0.3 + 1e-9)
        << "fired at " << Price(now) << " inside " << lower << " - " << upper;
    S().Screen().CloseWindow(*fired);
  }
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

}  // namespace
}  // namespace walk
