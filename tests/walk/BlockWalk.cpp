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
constexpr QRect kHeader{33, 51, 557, 40};              // the header row, at any font size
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

// The header's sort mark shows the ranked column; a zoom in and out leaves it
// on 幅度% where a lost sort column would have dropped it.
TEST_F(BlockWalk, TheSortColumnStaysThroughAFontZoom) {
  Click(kZoomIn);
  const QImage zoomedBySeq = Settled(kHeader);
  Click(kZoomOut);
  const QImage bySeq = Settled(kHeader);
  DoubleClick(QPoint(kChangeX, L::kHeaderY));
  QImage byChange;
  ASSERT_TRUE(WaitChange(kHeader, bySeq, 0.001, 5000, &byChange)) << "the sort mark moves to 幅度%";
  byChange = Settled(kHeader);
  Click(kZoomIn);
  const QImage zoomed = Settled(kHeader);
  EXPECT_GT(Difference(zoomed, byChange), 0.01) << "放大 enlarges the list's font";
  EXPECT_GT(Difference(zoomed, zoomedBySeq), 0.001) << "zoomed in, the list is still ranked by 幅度%";
  Click(kZoomOut);
  EXPECT_TRUE(WaitFor([&] { return Difference(Look(kHeader), byChange) < 0.001; }, 5000))
      << "zoomed back, the mark is on 幅度% as before";
  // The list as the other scenarios expect it: ranked by 序 again.
  DoubleClick(QPoint(L::kCodeX - 40, L::kHeaderY));
  Settled(kHeader);
}

TEST_F(BlockWalk, DeleteRemovesTheRowOfAUserBlock) {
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
  S().Screen().Type("0");
  const std::optional<ShownWindow> wizard = S().WaitWindow("智能键盘", 8000);
  ASSERT_TRUE(wizard) << "typing opens the keyboard wizard";
  WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == wizard->id; }, 5000);
  S().Screen().Type("6");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Keys("Return");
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
