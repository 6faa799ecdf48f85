// A line drawn on a K-line chart as a trader draws it (the line tools,
// a click for each end), moved by dragging it, and found again where it was
// left after the program was closed and started again: on the chart and in
// the user's line file.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "PageLayout.h"
#include "WalkFixture.h"

namespace walk {
namespace {

// The default page's day K-line chart (bottom-left pane) and the line tool box.
constexpr QRect kPricePane{95, 448, 225, 155};  // the price pane's bars, below its title line
constexpr QPoint kInside{200, 530};
constexpr QPoint kSegmentTool{1092, 83};  // the first tool of the box: a segment
constexpr QPoint kSnapBox{1087, 336};     // 自动吸附, on by default
constexpr QPoint kFrom{120, 590}, kTo{250, 490}, kMiddle{185, 540};
constexpr int kMoveUp = 30;
// The tool box's caption strip between its title and its close box, and the
// 自动吸附 check box.
constexpr QRect kBoxCaption{1110, 56, 28, 10};
constexpr QRgb kCaptionBlue = qRgb(0x0A, 0x24, 0x6A);
constexpr QRect kSnapCheck{1080, 329, 74, 16};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The share of the line's pixels (where `withLine` differs from `without`)
// that `seen` shows as `withLine` does.
double LineShown(const QImage& without, const QImage& withLine, const QImage& seen) {
  int line = 0, shown = 0;
  for (int y = 0; y < withLine.height(); ++y)
    for (int x = 0; x < withLine.width(); ++x) {
      if (withLine.pixel(x, y) == without.pixel(x, y)) continue;
      ++line;
      shown += seen.pixel(x, y) == withLine.pixel(x, y) ? 1 : 0;
    }
  return line == 0 ? 0.0 : static_cast<double>(shown) / line;
}

class LineWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() { OpenSession("lines"); }
  static void TearDownTestSuite() { CloseSession(); }
  static std::string LineFile() { return S().UserDir() + "/linerec.dat"; }

  // Draws a segment on the chart and drags it up; noLine_, moved_ and
  // movedFile_ keep the chart before, the chart after and the line file.
  // A line of an earlier scenario is taken away first (with the program
  // closed), so the chart starts bare.
  static void DrawAndDragALine();

  static QImage noLine_, moved_;
  static std::string movedFile_;
};

QImage LineWalk::noLine_, LineWalk::moved_;
std::string LineWalk::movedFile_;

void LineWalk::DrawAndDragALine() {
  if (std::filesystem::exists(LineFile())) Restart([] { std::filesystem::remove(LineFile()); });
  movedFile_.clear();
  Click(kInside);
  noLine_ = Settled(kPricePane);
  Keys("alt+F12");
  // Clicks meant for the box land on the page beneath until it shows (a
  // loaded machine can take well over a second to show it).
  const int caption = kBoxCaption.width() * kBoxCaption.height();
  ASSERT_TRUE(WaitFor([&] { return CountColour(Look(kBoxCaption), kCaptionBlue, 8) == caption; }, 15000))
      << "the line tool box shows";
  const QImage snapOn = Look(kSnapCheck);
  Click(kSnapBox);  // the line goes exactly where it is clicked
  ASSERT_TRUE(WaitChange(kSnapCheck, snapOn, 0.01, 15000)) << "自动吸附 is cleared";
  Click(kSegmentTool);
  Click(kFrom);
  S().Screen().MoveTo(At(kMiddle));
  Click(kTo);
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(LineFile()); }, 15000)) << "the line is saved";
  const std::string drawn = ReadAll(LineFile());
  QImage withLine;
  EXPECT_TRUE(WaitChange(kPricePane, noLine_, 0.005, 15000, &withLine)) << "the line shows on the chart";

  // Dragged up by its middle; a click where it is let go sets it down.
  S().Screen().Drag(At(kMiddle), At(kMiddle - QPoint(0, kMoveUp)));
  Click(kMiddle - QPoint(0, kMoveUp));
  ASSERT_TRUE(WaitFor([&] { return ReadAll(LineFile()) != drawn; }, 15000)) << "the moved line is saved again";
  moved_ = Settled(kPricePane);
  movedFile_ = ReadAll(LineFile());
  EXPECT_LT(LineShown(noLine_, withLine, moved_), 0.5) << "the line left its first place";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

TEST_F(LineWalk, ALineDrawnAndDraggedIsSavedWhereItWasLeft) { DrawAndDragALine(); }

TEST_F(LineWalk, AfterARestartTheLineIsFoundAgain) {
  DrawAndDragALine();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_FALSE(movedFile_.empty()) << "no line was drawn";
  Restart();
  double shown = 0;
  const bool found = WaitFor([&] { return (shown = LineShown(noLine_, moved_, Look(kPricePane))) > 0.6; }, 30000);
  EXPECT_TRUE(found) << "the chart shows the line where it was left (" << shown << " of its pixels)";
  EXPECT_EQ(ReadAll(LineFile()), movedFile_) << "the line file is as it was left";
}

}  // namespace
}  // namespace walk
