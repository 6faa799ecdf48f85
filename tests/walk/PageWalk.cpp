// A page changed and kept as a trader keeps it: 保存页面 on the install page
// leaves the install's page file as shipped; a page saved under a name of
// its own (页面 > 另存页面) is the user's, 保存页面 writes the user's file,
// and the next start opens that page with the chart in its pane and the
// name on the page bar. Each scenario starts on the install page, with no
// page of the user's.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "PageLayout.h"
#include "WalkFixture.h"

namespace walk {
namespace {

namespace fs = std::filesystem;
using L = QuoteListLayout;
constexpr char kPageDialog[] = "页面管理";
constexpr int kPageMenuX = 71;                   // 页面 on the menu bar
constexpr QPoint kOk{179, 200};                  // 确定 in the dialog
constexpr QRect kPageBarOther{105, 38, 90, 18};  // the page bar's 我的页面 button

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PageWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() { OpenSession("page"); }
  static void TearDownTestSuite() { CloseSession(); }

  static std::string InstallPage() { return S().Work() + "/dist/cfg/vxpage0.ppg"; }
  static std::string UserPage() { return S().UserDir() + "/vxpage0.ppg"; }

  void SetUp() override {
    WalkTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    // A page of the user's from an earlier scenario: started again without it.
    if (fs::exists(UserPage()) || fs::exists(S().UserDir() + "/LP3.DAT"))
      Restart([] {
        for (const fs::directory_entry& e : fs::directory_iterator(S().UserDir()))
          if (e.path().extension() == ".ppg" || e.path().filename() == "LP3.DAT") fs::remove(e.path());
      });
  }

  // A chart of 浦发银行 in the quote list's pane.
  static void OpenChartInListPane() {
    Click(L::Row(3));
    const QImage list = Settled(L::kPane);
    Keys("Return");
    ASSERT_TRUE(WaitChange(L::kPane, list, 0.3, 10000)) << "Enter opens 浦发银行's chart in the pane";
  }
  static void PageMenu(const char* key) {
    Click(QPoint(kPageMenuX, 11));
    ASSERT_TRUE(WaitFor([&] { return !S().Screen().Popups().empty(); }, 5000)) << "页面 opens its menu";
    Keys(key);
    EXPECT_TRUE(WaitFor([&] { return S().Screen().Popups().empty(); }, 5000)) << "the menu closes";
  }
};

// 保存页面 on the changed install page writes nothing over the install's
// file, makes no file of the user's, and the program goes on. The save is
// silent there, so the same page with a blank pane shows that the command
// does reach it: it is refused with a note, and still nothing is written,
// nor by the save as the program closes.
TEST_F(PageWalk, SavingTheInstallPageWritesNothing) {
  const std::string shipped = ReadAll(InstallPage());
  ASSERT_FALSE(shipped.empty()) << "no install page at " << InstallPage();
  OpenChartInListPane();
  const QImage chart = Settled(L::kPane);
  PageMenu("s");  // 保存页面(&S)
  EXPECT_FALSE(S().WaitWindow("提示", 1500)) << "nothing is asked";
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  EXPECT_TRUE(ReadAll(InstallPage()) == shipped) << "保存页面 wrote over the install page";
  EXPECT_FALSE(fs::exists(UserPage())) << "保存页面 made a page of the user's";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();

  // 切分窗口 > 横切: the chart's pane gives its lower half to a blank pane.
  Click(QPoint(kPageMenuX, 11));
  ASSERT_TRUE(WaitFor([&] { return !S().Screen().Popups().empty(); }, 5000)) << "页面 opens its menu";
  Keys("p");
  ASSERT_TRUE(WaitFor([&] { return S().Screen().Popups().size() > 1; }, 5000)) << "切分窗口 opens its menu";
  Keys("h");
  const QRect lower(L::kPane.x(), L::kPane.center().y() + 20, L::kPane.width(), L::kPane.height() / 2 - 20);
  ASSERT_TRUE(WaitChange(lower, chart.copy(lower.translated(-L::kPane.topLeft())), 0.05, 5000))
      << "横切 puts a blank pane under the chart";
  PageMenu("s");
  EXPECT_TRUE(S().AnswerBox("提示", "Return", 5000)) << "保存页面 refuses the page with a blank pane with a note";
  EXPECT_TRUE(S().WaitWindowGone("提示", 3000));
  EXPECT_TRUE(ReadAll(InstallPage()) == shipped) << "the refused save wrote over the install page";
  EXPECT_FALSE(fs::exists(UserPage())) << "the refused save made a page of the user's";

  Restart();  // the close saves the page as well; the next start is on the page as shipped
  EXPECT_TRUE(ReadAll(InstallPage()) == shipped) << "the close wrote over the install page";
  EXPECT_FALSE(fs::exists(UserPage())) << "the close made a page of the user's";
}

// 另存页面 names the page and writes the user's first page file; the chart
// opened after it and 保存页面 write that file again, and the next start
// shows the chart and the page's name.
TEST_F(PageWalk, APageSavedUnderANewNameIsWrittenAndOpensOnTheNextStart) {
  const std::string shipped = ReadAll(InstallPage());
  const QImage otherButton = InkMask(Look(kPageBarOther), kPageBarOther.height());
  PageMenu("e");  // 另存页面(&E)
  const std::optional<ShownWindow> dialog = S().WaitWindow(kPageDialog, 8000);
  ASSERT_TRUE(dialog) << "另存页面 asks for the page's name";
  WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == dialog->id; }, 5000);
  // The name is typed at once, as the dialog opens with its name field focused.
  S().Screen().Type("walkpage");
  S().Screen().Click(dialog->frame.topLeft() + kOk);
  EXPECT_TRUE(S().WaitWindowGone(kPageDialog, 5000)) << "确定 takes the name";
  ASSERT_TRUE(WaitFor([&] { return fs::exists(UserPage()); }, 5000))
      << "the page is written to the user's first page file";
  EXPECT_TRUE(WaitFor(
      [&] { return Difference(InkMask(Look(kPageBarOther), kPageBarOther.height()), otherButton) > 0.05; }, 5000))
      << "the page bar names the new page";
  const QImage named = InkMask(Settled(kPageBarOther), kPageBarOther.height());

  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string listPage = ReadAll(UserPage());
  OpenChartInListPane();
  const QImage chart = Settled(L::kPane);
  PageMenu("s");  // 保存页面(&S)
  EXPECT_TRUE(WaitFor([&] { return ReadAll(UserPage()) != listPage; }, 5000))
      << "保存页面 wrote the chart into the user's page";
  EXPECT_TRUE(ReadAll(InstallPage()) == shipped) << "the install page was written";

  Restart();
  double differs = 1;
  EXPECT_TRUE(WaitFor([&] { return (differs = Difference(Look(L::kPane), chart)) < 0.15; }, 15000))
      << "the pane shows 浦发银行's chart again (" << differs << " of it differs)";
  EXPECT_LT(Difference(InkMask(Look(kPageBarOther), kPageBarOther.height()), named), 0.02)
      << "the page bar names the saved page";
}

}  // namespace
}  // namespace walk
