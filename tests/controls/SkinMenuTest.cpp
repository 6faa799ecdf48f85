/*
 * Checks the look and placement of skinned popup menus in two ways. The first test paints a bare
 * menu frame into a small image and probes single pixels for border, white frame and colour strip.
 * The second installs the style, builds real menus from a TMenuItem tree, opens them, and compares
 * their positions and a joint picture with what is expected.
 */
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>

#include "ControlsFixture.h"
#include "controls/MenuItem.h"
#include "controls/SkinMenuStyle.h"

namespace controls {
namespace {

using testing::At;
using testing::ControlsTest;
using testing::Rgb;

class SkinMenuTest : public ControlsTest {};

TEST_F(SkinMenuTest, FrameBorderAndStrip) {
  QImage image(60, 40, QImage::Format_RGB32);
  // Black appears in none of the expected colours, so an unpainted pixel cannot pass as border or
  // frame.
  image.fill(Qt::black);
  {
    QPainter painter(&image);
    PaintSkinMenuFrame(painter, 60, 40, SkinMenuColours{});
  }
  EXPECT_EQ(At(image, 0, 0), Rgb(13, 96, 136));    // border
  EXPECT_EQ(At(image, 59, 39), Rgb(13, 96, 136));  // border
  EXPECT_EQ(At(image, 1, 1), Rgb(255, 255, 255));  // white frame
  EXPECT_EQ(At(image, 2, 20), Rgb(255, 255, 255));
  EXPECT_EQ(At(image, 8, 20), Rgb(255, 255, 255));  // right of the strip
  // The strip runs from the dark colour at the top to the light one below.
  const QColor top = QColor::fromRgb(image.pixel(3, 3)), bottom = QColor::fromRgb(image.pixel(7, 36));
  // The three channel differences are summed, so (17, 100, 140) is 12 away and just passes; this
  // leaves room for the gradient's steps.
  EXPECT_LE(std::abs(top.red() - 13) + std::abs(top.green() - 96) + std::abs(top.blue() - 136), 12);
  EXPECT_LE(std::abs(bottom.red() - 159) + std::abs(bottom.green() - 192) + std::abs(bottom.blue() - 208), 12);
  // Equal colours: a solid bar.
  {
    QPainter painter(&image);
    PaintSkinMenuFrame(painter, 60, 40, SkinMenuColours{RGB(200, 10, 10), RGB(200, 10, 10)});
  }
  // Visits rows 3, 14, 25 and 36, the strip's first and last rows included; row 37 is already
  // white frame.
  for (int y = 3; y < 37; y += 11) EXPECT_EQ(At(image, 5, y), Rgb(200, 10, 10)) << y;
  EXPECT_EQ(At(image, 5, 37), Rgb(255, 255, 255));
}

TEST_F(SkinMenuTest, EveryPopupIsSkinnedAndSubmenusOpenFlush) {
  InstallSkinMenuStyle();
  TMenuItem root;
  TMenuItem* file = root.Add("File");
  file->Add("New");
  TMenuItem* recent = file->Add("Recent");
  recent->Add("One");
  recent->Add("Two");
  file->Add("-");
  file->Add("Exit");
  QMenu popup;
  BuildPopupMenu(&popup, file, 1);
  popup.popup(QPoint(100, 100));
  settle();
  ASSERT_TRUE(popup.isVisible());
  QAction* recentAction = popup.actions()[1];
  EXPECT_GE(popup.actionGeometry(popup.actions()[0]).left(), SkinMenuStyle::kFrame + SkinMenuStyle::kStrip);
  QMenu* sub = recentAction->menu();
  ASSERT_NE(sub, nullptr);
  const QRect parent = popup.geometry();
  sub->popup(QPoint(parent.right() + 12, parent.top() + 20));
  settle();
  // QRect::right() is the last column inside, hence the + 1. With a parent at x 100 and 80 wide,
  // right() is 179: the submenu is requested at 191 but must land at 180 - kFrame, overlapping the
  // parent's frame.
  EXPECT_EQ(sub->x(), parent.right() + 1 - SkinMenuStyle::kFrame);  // flush with the inner edge

  // Both menus as they stand on the screen.
  QImage picture(sub->geometry().right() - parent.left() + 1, std::max(parent.height(), sub->height() + 20),
                 QImage::Format_RGB32);
  picture.fill(Qt::gray);
  {
    QPainter painter(&picture);
    painter.drawImage(0, 0, popup.grab().toImage());
    // Drawn second so that the submenu covers the parent where they overlap.
    painter.drawImage(sub->x() - parent.left(), sub->y() - parent.top(), sub->grab().toImage());
  }
  EXPECT_EQ(At(picture, 0, 0), Rgb(13, 96, 136));
  EXPECT_TRUE(testing::MatchesGolden(picture, "popup_menu_submenu"));
  sub->hide();

  // Opened to the left of its parent it keeps its place.
  sub->popup(QPoint(parent.left() - 80, parent.top()));
  settle();
  EXPECT_LT(sub->x(), parent.left());
  sub->hide();
  popup.hide();
}

}  // namespace
}  // namespace controls
