// A page changed and kept as a trader keeps it: a chart opened in the quote
// list's pane, the page saved under a name of its own (页面 > 另存页面), and
// the next start opens that page with the chart in its pane and the name on
// the page bar.
#include <filesystem>
#include <string>

#include "PageLayout.h"
#include "WalkFixture.h"

namespace walk {
namespace {

using L = QuoteListLayout;
constexpr char kPageDialog[] = "页面管理";
constexpr int kPageMenuX = 71;                   // 页面 on the menu bar
constexpr QPoint kOk{179, 200};                  // 确定 in the dialog
constexpr QRect kPageBarOther{105, 38, 90, 18};  // the page bar's 我的页面 button

class PageWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() { OpenSession("page"); }
  static void TearDownTestSuite() { CloseSession(); }

  static QImage chart_, otherButton_;
};

QImage PageWalk::chart_, PageWalk::otherButton_;

// 保存页面 on the install page the session starts on writes nothing over it
// and the program goes on.
TEST_F(PageWalk, SavingTheInstallPageWritesNothing) {
  Click(QPoint(kPageMenuX, 11));
  ASSERT_TRUE(WaitFor([&] { return !S().Screen().Popups().empty(); }, 5000)) << "页面 opens its menu";
  Keys("s");  // 保存页面(&S)
  EXPECT_TRUE(WaitFor([&] { return S().Screen().Popups().empty(); }, 5000)) << "the menu closes";
  EXPECT_FALSE(S().WaitWindow("提示", 1500)) << "nothing is asked";
  EXPECT_FALSE(std::filesystem::exists(S().UserDir() + "/vxpage0.ppg"));
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

TEST_F(PageWalk, APageSavedUnderANewNameIsWritten) {
  otherButton_ = InkMask(Look(kPageBarOther), kPageBarOther.height());
  Click(L::Row(3));
  const QImage list = Settled(L::kPane);
  Keys("Return");
  ASSERT_TRUE(WaitChange(L::kPane, list, 0.3, 10000)) << "Enter opens 浦发银行's chart in the pane";
  chart_ = Settled(L::kPane);

  Click(QPoint(kPageMenuX, 11));
  ASSERT_TRUE(WaitFor([&] { return !S().Screen().Popups().empty(); }, 5000)) << "页面 opens its menu";
  Keys("e");  // 另存页面(&E)
  const std::optional<ShownWindow> dialog = S().WaitWindow(kPageDialog, 8000);
  ASSERT_TRUE(dialog) << "另存页面 asks for the page's name";
  WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == dialog->id; }, 5000);
  // The name is typed at once, as the dialog opens with its name field focused.
  S().Screen().Type("walkpage");
  S().Screen().Click(dialog->frame.topLeft() + kOk);
  EXPECT_TRUE(S().WaitWindowGone(kPageDialog, 5000)) << "确定 takes the name";
  EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(S().UserDir() + "/vxpage0.ppg"); }, 5000))
      << "the page is written to the user's first page file";
  EXPECT_TRUE(WaitFor(
      [&] { return Difference(InkMask(Look(kPageBarOther), kPageBarOther.height()), otherButton_) > 0.05; }, 5000))
      << "the page bar names the new page";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

TEST_F(PageWalk, TheNextStartOpensTheSavedPage) {
  ASSERT_FALSE(chart_.isNull()) << "no page was saved";
  const QImage named = InkMask(Look(kPageBarOther), kPageBarOther.height());
  EXPECT_EQ(S().CloseFromMenu(), 0) << S().ProgramErrors();
  std::string why;
  ASSERT_TRUE(S().StartProgram(&why)) << why;
  ASSERT_TRUE(S().LogIn(&why)) << why;
  double differs = 1;
  EXPECT_TRUE(WaitFor([&] { return (differs = Difference(Look(L::kPane), chart_)) < 0.15; }, 15000))
      << "the pane shows 浦发银行's chart again (" << differs << " of it differs)";
  EXPECT_LT(Difference(InkMask(Look(kPageBarOther), kPageBarOther.height()), named), 0.02)
      << "the page bar names the saved page";
}

}  // namespace
}  // namespace walk
