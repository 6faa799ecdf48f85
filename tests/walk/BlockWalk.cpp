// The quote list's own settings as a trader changes them: a list ranked by a
// column stays ranked by it through a font zoom, and a user block filled with
// Ctrl+Z loses its row to Delete.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "PageLayout.h"
#include "WalkFixture.h"

namespace walk {
namespace {

using L = QuoteListLayout;
constexpr QPoint kZoomIn{16, 193}, kZoomOut{16, 215};  // 放大 and 缩小 on the left tool bar
constexpr QRect kHeader{33, 53, 557, 21};              // the header row (its top part at a larger font)
constexpr int kChangeX = 545;                          // the 幅度% column
constexpr char kAddDialog[] = "加入自选板块";
constexpr QPoint kAddOk{353, 263};  // 确定 in that dialog

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class BlockWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() { OpenSession("block"); }
  static void TearDownTestSuite() { CloseSession(); }
  static std::string Blocks() { return ReadAll(S().UserDir() + "/blocks.ini"); }
};

// The header's sort mark shows the ranked column, and the rows are in
// another order than by 序; a zoom in and out leaves both where a lost sort
// column would have gone back to 序. The header shows no prices: it holds
// still to the pixel. The names are looked at as ink at the small font.
TEST_F(BlockWalk, TheSortColumnStaysThroughAFontZoom) {
  const auto header = [] { return Look(kHeader); };
  Click(QPoint(L::kTabShanghai, L::kTabsY));
  // The names of the first rows at the small font, and at the large one (rows taller).
  const QRect names = L::Column(L::kNameX, L::kNameW, 5), zoomedNames(L::kNameX - 10, 80, L::kNameW + 30, 200);
  const auto order = [](const QRect& r, int rowHeight) { return InkMask(Look(r), rowHeight); };
  Click(kZoomIn);
  Settled(kHeader);
  // Names only, in colours that do not change: the rows' order as it shows.
  const QImage zoomedBySeq = header(), zoomedSeqOrder = Look(zoomedNames);
  Click(kZoomOut);
  Settled(kHeader);
  const QImage bySeq = header(), seqOrder = order(names, L::kRowHeight);
  DoubleClick(QPoint(kChangeX, L::kHeaderY));
  ASSERT_TRUE(WaitFor([&] { return Difference(header(), bySeq) > 0; }, 5000)) << "the sort mark moves to 幅度%";
  Settled(kHeader);
  const QImage byChange = header();
  ASSERT_TRUE(WaitFor([&] { return Difference(order(names, L::kRowHeight), seqOrder) > 0.05; }, 5000))
      << "ranked by 幅度%, the rows are in another order than by 序";

  Click(kZoomIn);
  ASSERT_TRUE(WaitFor([&] { return Difference(header(), byChange) > 0.01; }, 5000)) << "放大 enlarges the list's font";
  Settled(kHeader);
  EXPECT_GT(Difference(header(), zoomedBySeq), 0) << "zoomed in, the sort mark is still on 幅度%";
  EXPECT_GT(Difference(Look(zoomedNames), zoomedSeqOrder), 0.05) << "zoomed in, the rows are still ranked by 幅度%";
  Click(kZoomOut);
  EXPECT_TRUE(WaitFor([&] { return Difference(header(), byChange) == 0; }, 5000))
      << "zoomed back, the header is as it was, the mark on 幅度%";
  EXPECT_GT(Difference(order(names, L::kRowHeight), seqOrder), 0.05) << "zoomed back, the rows are ranked by 幅度%";
  // The list as the other scenarios expect it: ranked by 序 again.
  DoubleClick(QPoint(L::kCodeX - 40, L::kHeaderY));
  EXPECT_TRUE(WaitFor([&] { return Difference(header(), bySeq) == 0; }, 5000)) << "序 ranks the list again";
}

TEST_F(BlockWalk, DeleteRemovesTheRowOfAUserBlock) {
  Click(QPoint(L::kTabShanghai, L::kTabsY));
  Settled(L::kPane);
  Click(L::Row(3));  // 600000 浦发银行
  Keys("ctrl+z");
  const std::optional<ShownWindow> dialog = S().WaitWindow(kAddDialog, 8000);
  ASSERT_TRUE(dialog) << "Ctrl+Z asks for the user block";
  WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == dialog->id; }, 5000);
  S().Screen().Click(dialog->frame.topLeft() + kAddOk);
  ASSERT_TRUE(S().WaitWindowGone(kAddDialog, 5000)) << "确定 adds the row to 我的板块";
  ASSERT_TRUE(WaitFor([&] { return Blocks().find("SH 600000") != std::string::npos; }, 5000))
      << "blocks.ini lists 600000:\n"
      << Blocks();

  Click(L::Row(3));
  const QImage list = Settled(L::kPane);
  // 06 Enter, the typed form of F6 (自选品种).
  ASSERT_TRUE(TypeIntoWizard("06")) << "06 opens the keyboard wizard and Enter takes its offer";
  ASSERT_TRUE(WaitChange(L::kPane, list, 0.05, 8000)) << "06 Enter shows the user block";
  const QRect firstRow = L::Cell(1, L::kNameX + 4, L::kNameW - 8), secondRow = L::Cell(2, L::kNameX + 4, L::kNameW - 8);
  ASSERT_TRUE(WaitFor([&] { return ShowsValue(Look(firstRow)) && !ShowsValue(Look(secondRow)); }, 5000))
      << "one row in 我的板块";
  Click(L::Row(1));
  Keys("Delete");
  EXPECT_TRUE(WaitFor([&] { return !ShowsValue(Look(firstRow)); }, 5000)) << "Delete takes the row away";
  EXPECT_TRUE(WaitFor([&] { return Blocks().find("SH 600000") == std::string::npos; }, 5000))
      << "and out of blocks.ini:\n"
      << Blocks();
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

}  // namespace
}  // namespace walk
