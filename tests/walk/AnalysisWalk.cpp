// The K-line chart as a trader works it: the period changed by its keys and
// by typed shortcuts, an indicator put into a pane by typing its name and the
// pane's own indicator typed back, another instrument overlaid on the bars.
#include <string>

#include "ChartText.h"
#include "PageLayout.h"
#include "WalkFixture.h"

namespace walk {
namespace {

// The default page's day K-line chart in the bottom-left pane.
struct KLineLayout {
  static constexpr QRect kTitle{33, 408, 200, 18};      // "上证指数(000001)<日线>"
  static constexpr QRect kTitleText{33, 406, 200, 24};  // the same with room above and below its text
  static constexpr QRect kPrice{95, 430, 225, 175};     // the price pane's bars
  static constexpr QRect kLowerPane{95, 665, 225, 78};  // the last indicator pane (MACD)
  static constexpr QPoint kInside{200, 530};
};
using K = KLineLayout;

class AnalysisWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() { OpenSession("analysis"); }
  static void TearDownTestSuite() { CloseSession(); }

  static QImage Title() { return InkMask(Look(K::kTitle), K::kTitle.height()); }
  // The period the title names: of the chart's period labels, the one whose
  // whole title is drawn nearest to the strip (titles use the Chinese face).
  static std::string PeriodNamed() {
    static const char* const kPeriods[] = {"1分",  "3分",  "5分",  "15分", "30分",  "60分",
                                           "日线", "周线", "月线", "季线", "120分", "240分"};
    const QImage strip = Look(K::kTitleText);
    std::string nearest = "(none)";
    double best = 0.15;
    for (const char* period : kPeriods) {
      const double d = CjkTextMismatch(strip, std::string("上证指数(000001)<") + period + ">", 12);
      if (d < best) best = d, nearest = period;
    }
    return nearest;
  }
};

// F8 steps to the next period and the typed shortcuts choose one: the
// chart's title names another period and its bars change; 6 Enter brings the
// day chart back with the title it had.
TEST_F(AnalysisWalk, ThePeriodChangesByItsKeysAndComesBack) {
  Click(K::kInside);
  Settled(K::kPrice);
  const QImage dayTitle = Title();
  const QImage dayBars = Look(K::kPrice);
  Keys("F8");
  EXPECT_TRUE(WaitFor([&] { return Difference(Title(), dayTitle) > 0.01; }, 8000)) << "F8 names another period";
  ASSERT_TRUE(TypeIntoWizard("2")) << "2 opens the wizard and Enter takes its offer";
  QImage minuteBars;
  EXPECT_TRUE(WaitChange(K::kPrice, dayBars, 0.05, 8000, &minuteBars)) << "2 Enter shows the 5-minute bars";
  EXPECT_GT(Difference(Title(), dayTitle), 0.01) << "the title names another period";
  EXPECT_TRUE(WaitFor([] { return PeriodNamed() == "5分"; }, 8000)) << "the title names 5分, not " << PeriodNamed();
  ASSERT_TRUE(TypeIntoWizard("6"));
  EXPECT_TRUE(WaitFor([&] { return Difference(Title(), dayTitle) < 0.01; }, 8000)) << "6 Enter names 日线 again";
  EXPECT_EQ(PeriodNamed(), "日线");
  EXPECT_TRUE(WaitChange(K::kPrice, minuteBars, 0.05, 8000)) << "and shows day bars again";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// RSI typed on the chart replaces the indicator of its active (last) pane;
// MACD typed brings the pane's own indicator back.
TEST_F(AnalysisWalk, AnIndicatorTypedByNameTakesThePaneAndGoesAgain) {
  Click(K::kInside);
  const QImage macd = Settled(K::kLowerPane);
  ASSERT_TRUE(TypeIntoWizard("RSI"));
  QImage rsi;
  EXPECT_TRUE(WaitChange(K::kLowerPane, macd, 0.1, 8000, &rsi)) << "the pane draws RSI";
  const QRect legend(92, 666, 228, 18);  // the pane's legend strip
  EXPECT_TRUE(WaitFor([&] { return ShowsText(Look(legend), "RSI"); }, 8000)) << "the pane's legend names RSI";
  EXPECT_FALSE(ShowsText(Look(legend), "MACD"));
  ASSERT_TRUE(TypeIntoWizard("MACD"));
  EXPECT_TRUE(WaitChange(K::kLowerPane, rsi, 0.1, 8000)) << "the pane leaves RSI";
  EXPECT_TRUE(WaitFor([&] { return ShowsText(Look(legend), "MACD"); }, 8000)) << "the pane's legend names MACD";
  EXPECT_TRUE(WaitFor([&] { return Difference(Look(K::kLowerPane), macd) < 0.05; }, 8000))
      << "the pane draws MACD as before";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// Ctrl+O opens the instrument chooser; 沪深300 clicked in its list and 确定
// overlay its bars (drawn yellow) on the index's.
TEST_F(AnalysisWalk, AnOverlaidInstrumentIsDrawnOverTheBars) {
  constexpr char kChooser[] = "选择商品";
  const QPoint kSecondListRow(267, 32);  // 000300 沪深300 in the chooser's list of 指数
  const QPoint kOk(445, 364);
  Click(K::kInside);
  const int yellowBefore = CountColour(Settled(K::kPrice), qRgb(0xFF, 0xFF, 0x00), 40);
  Keys("ctrl+o");
  const std::optional<ShownWindow> chooser = S().WaitWindow(kChooser, 8000);
  ASSERT_TRUE(chooser) << "Ctrl+O opens the chooser";
  S().Screen().Click(chooser->frame.topLeft() + kSecondListRow);
  S().Screen().Click(chooser->frame.topLeft() + kOk);
  const bool taken = S().WaitWindowGone(kChooser, 5000);
  EXPECT_TRUE(taken) << "确定 takes the instrument";
  if (!taken) S().Screen().CloseWindow(*chooser);
  EXPECT_TRUE(
      WaitFor([&] { return CountColour(Look(K::kPrice), qRgb(0xFF, 0xFF, 0x00), 40) > yellowBefore + 400; }, 8000))
      << "沪深300's bars are drawn over the chart";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

}  // namespace
}  // namespace walk
