/*
 * Checks how a tooltip measures its text, paints itself on its parent and disappears again.
 * MeasureText sets the stored text, the line flag and the size, while ShowAt is driven with a
 * point, a text and a parent window. The tests look at the outcome through the tip's public
 * fields, through window calls such as IsWindowVisible and GetParent, and through pixels of the
 * form's canvas.
 */
#include <string>

#include "ControlsFixture.h"
#include "controls/EToolTip.h"

namespace controls {
namespace {

using testing::At;
using testing::ControlsTest;
using testing::Rgb;

class ToolTipTest : public ControlsTest {};

TEST_F(ToolTipTest, MeasureTextPiecesAndMargins) {
  EToolTip tip(formHandle());
  const SIZE a = tip.TextExtent("A", nullptr, tip.m_hFont);
  const SIZE b = tip.TextExtent("BBB", nullptr, tip.m_hFont);
  // An empty line is measured as if it held one space, so it still takes up height.
  const SIZE blank = tip.TextExtent(" ", nullptr, tip.m_hFont);
  ASSERT_GT(a.cy, 0);
  struct Row {
    const char* text;
    LONG cx, cy;
    int multi;
  };
  // Width is the widest line plus 5 and height the sum of the lines plus 5. A closing line break
  // adds no line but still sets the multi-line flag.
  const Row rows[] = {
      {"A", a.cx + 5, a.cy + 5, 0},
      {"A\r\nBBB", std::max(a.cx, b.cx) + 5, a.cy + b.cy + 5, 1},
      {"A\r\n\r\nBBB", std::max({a.cx, blank.cx, b.cx}) + 5, a.cy + blank.cy + b.cy + 5, 1},  // blank middle line
      {"A\r\n", a.cx + 5, a.cy + 5, 1},                                                       // no empty last line
      {"\r\nA", std::max(blank.cx, a.cx) + 5, blank.cy + a.cy + 5, 1},
  };
  for (const Row& row : rows) {
    const SIZE size = tip.MeasureText(row.text);
    EXPECT_EQ(size.cx, row.cx) << row.text;
    EXPECT_EQ(size.cy, row.cy) << row.text;
    EXPECT_EQ(tip.m_bMultiLine, row.multi) << row.text;
  }
  EXPECT_EQ(tip.LineHeight(), a.cy);
}

TEST_F(ToolTipTest, LongTextIsCutTo1023Bytes) {
  EToolTip tip(formHandle());
  const std::string text(2000, 'x');
  tip.MeasureText(text.c_str());
  EXPECT_EQ(std::string(tip.Text()), text.substr(0, 1023));
  // A line break beyond the cut still counts for the flag, the text stops at the cut.
  const std::string late = std::string(1500, 'y') + "\r\nz";
  const SIZE size = tip.MeasureText(late.c_str());
  EXPECT_EQ(std::string(tip.Text()).size(), 1023u);
  EXPECT_EQ(tip.m_bMultiLine, 1);
  EXPECT_GT(size.cx, 5);
}

TEST_F(ToolTipTest, ShowsPaintsAndHidesOnMouseMoveOrEmptyText) {
  EToolTip tip(formHandle());
  tip.ShowAt(POINT{20, 30}, "A\r\nB", 0);
  driver().ProcessPending();
  ASSERT_TRUE(IsWindowVisible(tip.m_hWnd));
  RECT r{};
  GetClientRect(tip.m_hWnd, &r);
  // The client area is as wide as m_nWidth, so r.right - 1 is the last column and carries the
  // frame.
  EXPECT_EQ(r.right, tip.m_nWidth);
  const QImage& canvas = form().Canvas();
  EXPECT_EQ(At(canvas, 20, 30), Rgb(0, 0, 0));  // frame
  EXPECT_EQ(At(canvas, 20 + r.right - 1, 30 + r.bottom - 1), Rgb(0, 0, 0));
  EXPECT_EQ(At(canvas, 21, 31), Rgb(255, 255, 231));  // ground
  mouse(WM_MOUSEMOVE, 22, 32);
  EXPECT_FALSE(IsWindowVisible(tip.m_hWnd));
  tip.ShowAt(POINT{20, 30}, "tip", 0);
  EXPECT_TRUE(IsWindowVisible(tip.m_hWnd));
  // An empty text hides a visible tip, and so does null below; the tip is shown again in between
  // so that each case starts visible.
  tip.ShowAt(POINT{20, 30}, "", 0);
  EXPECT_FALSE(IsWindowVisible(tip.m_hWnd));
  tip.ShowAt(POINT{20, 30}, "tip", 0);
  tip.ShowAt(POINT{20, 30}, nullptr, 0);
  EXPECT_FALSE(IsWindowVisible(tip.m_hWnd));
}

TEST_F(ToolTipTest, ShowingUnderAnotherParentMovesTheTip) {
  // Declared before the tip and so destroyed after it, which keeps the second parent alive as long
  // as the tip is.
  platform::TForm other;
  other.resize(200, 100);
  other.show();  // a child shows only while its parent does
  EToolTip tip(formHandle());
  // A parent of 0 leaves the tip under the window given to its constructor.
  tip.ShowAt(POINT{5, 5}, "tip", 0);
  EXPECT_EQ(GetParent(tip.m_hWnd), formHandle());
  tip.ShowAt(POINT{5, 5}, "tip", other.Handle());
  EXPECT_EQ(GetParent(tip.m_hWnd), other.Handle());
  EXPECT_TRUE(IsWindowVisible(tip.m_hWnd));
}

TEST_F(ToolTipTest, FocusGoesBackToTheWindowThatHadIt) {
  EToolTip tip(formHandle());
  tip.ShowAt(POINT{0, 0}, "tip", 0);
  SetFocus(formHandle());
  SetFocus(tip.m_hWnd);
  EXPECT_EQ(GetFocus(), formHandle());
}

}  // namespace
}  // namespace controls
