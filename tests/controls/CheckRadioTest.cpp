/*
 * Tests the drawing of check boxes and radio buttons from the bottom up: line blending, then the
 * marks, then live controls. The painter tests draw on a plain image through a Dc and compare
 * single pixels or golden images. The CheckRadioTest cases put controls on the fixture's form,
 * send mouse input and focus changes, and read back CurrentLook() and Picture(). Picture positions
 * count from the control's own corner, mouse positions from the form's.
 */
#include <QGroupBox>
#include <QImage>

#include "ControlsFixture.h"
#include "controls/CheckPainter.h"
#include "controls/XPCheckBox.h"
#include "controls/XPColours.h"
#include "controls/XPRadioButton.h"
#include "platform/painting/Dc.h"

namespace controls {
namespace {

using testing::At;
using testing::ControlsTest;
using testing::Rgb;

QImage Blank(int w, int h, QRgb colour) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Pixels that differ from the background colour.
int Changed(const QImage& image, QRgb background) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF);
  return n;
}

// An unblended line with both ends drawn has the longer of its two distances plus one pixels: x
// from 2 to 9 gives 7 + 1 = 8, the diagonal from 1 to 7 gives 6 + 1 = 7, equal points give 1.
TEST(SmoothLine, EqualPointsAxisAndDiagonalLinesAreNotBlended) {
  const QRgb white = qRgb(255, 255, 255);
  const COLORREF ink = RGB(28, 81, 128);
  struct Row {
    const char* name;
    int x0, y0, x1, y1;
    int pixels;
  };
  const Row rows[] = {
      {"equal points", 5, 5, 5, 5, 1},  {"horizontal right", 2, 4, 9, 4, 8}, {"horizontal left", 9, 4, 2, 4, 8},
      {"vertical down", 3, 1, 3, 8, 8}, {"vertical up", 3, 8, 3, 1, 8},      {"diagonal", 1, 1, 7, 7, 7},
      {"anti-diagonal", 8, 1, 2, 7, 7},
  };
  for (const Row& row : rows) {
    QImage image = Blank(12, 12, white);
    {
      platform::Dc dc(image);
      DrawSmoothLine(&dc, row.x0, row.y0, row.x1, row.y1, ink);
    }
    EXPECT_EQ(Changed(image, white), row.pixels) << row.name;
    EXPECT_EQ(At(image, row.x0, row.y0), Rgb(28, 81, 128)) << row.name;
    EXPECT_EQ(At(image, row.x1, row.y1), Rgb(28, 81, 128)) << row.name;
    // The right count could still hide a blended pixel, so each pixel that is not white must be
    // exactly the ink.
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x)
        if (At(image, x, y) != Rgb(255, 255, 255)) {
          EXPECT_EQ(At(image, x, y), Rgb(28, 81, 128)) << row.name;
        }
  }
}

// Each channel blends on its own as darker + weight * (lighter - darker) / 255 in whole numbers.
// In the last row red has its darker value in the pixel, 100 + 64 * 100 / 255 = 125, and green has
// it in the line, 10 + 64 * 40 / 255 = 20.
TEST(SmoothLine, BlendRuleKeepsLighterAtFullWeightAndDarkerAtZero) {
  struct Row {
    COLORREF line, pixel;
    int weight;
    COLORREF expected;
  };
  const Row rows[] = {
      {RGB(28, 81, 128), RGB(255, 255, 255), 255, RGB(255, 255, 255)},
      {RGB(28, 81, 128), RGB(255, 255, 255), 0, RGB(28, 81, 128)},
      {RGB(28, 81, 128), RGB(255, 255, 255), 128,
       RGB(28 + 128 * 227 / 255, 81 + 128 * 174 / 255, 128 + 128 * 127 / 255)},
      {RGB(200, 10, 100), RGB(100, 50, 100), 64, RGB(100 + 64 * 100 / 255, 10 + 64 * 40 / 255, 100)},
  };
  for (const Row& row : rows) EXPECT_EQ(SmoothBlend(row.line, row.pixel, row.weight), row.expected);
}

TEST(SmoothLine, SteepAndFlatLinesBlendPairsFromTheDestination) {
  // A steep line on white: a dark line is lighter nowhere, so the pixel on
  // the line gets weight 255 - w and its neighbour w; every row holds two
  // pixels whose darkness adds up to about one full pixel.
  QImage image = Blank(12, 12, qRgb(255, 255, 255));
  {
    platform::Dc dc(image);
    DrawSmoothLine(&dc, 2, 1, 5, 9, RGB(0, 0, 0));
  }
  // Rows 1 and 9 hold the end points, so only the rows between are summed. At row 5 the ideal line
  // passes x = 2 + 4 * 3 / 8 = 3.5, so columns 3 and 4 share the darkness about equally.
  for (int y = 2; y <= 8; ++y) {
    int darkness = 0, touched = 0;
    for (int x = 0; x < 12; ++x) {
      const int v = qRed(image.pixel(x, y));
      if (v != 255) ++touched;
      darkness += 255 - v;
    }
    EXPECT_LE(touched, 2) << "row " << y;
    EXPECT_NEAR(darkness, 255, 2) << "row " << y;
  }
  // The same line over black reads the destination: a white line blends the
  // other way round, and the end points are set outright.
  QImage dark = Blank(12, 12, qRgb(0, 0, 0));
  {
    platform::Dc dc(dark);
    DrawSmoothLine(&dc, 1, 2, 9, 5, RGB(255, 255, 255));
  }
  EXPECT_EQ(At(dark, 1, 2), Rgb(255, 255, 255));
  EXPECT_EQ(At(dark, 9, 5), Rgb(255, 255, 255));
  // This line is flat, 8 columns across and 3 rows down, so the blended pairs stand one above the
  // other and each column is summed.
  for (int x = 2; x <= 8; ++x) {
    int light = 0;
    for (int y = 0; y < 12; ++y) light += qRed(dark.pixel(x, y));
    EXPECT_NEAR(light, 255, 2) << "column " << x;
  }
}

// Paints one mark on the form's colour, in an image as high as the control would be. The check or
// dot must come second, because it lies on pixels that the box or circle fills with its face.
QImage PaintMark(bool radio, MarkLook look, bool checked, int h = 17) {
  QImage image = Blank(20, h, testing::kFormFace);
  platform::Dc dc(image);
  if (radio) {
    PaintRadioMark(&dc, h, look);
    if (checked) PaintRadioDot(&dc, h, look != MarkLook::kDisabled);
  } else {
    PaintCheckBoxMark(&dc, h, look);
    if (checked) PaintCheckMark(&dc, h, look != MarkLook::kDisabled);
  }
  return image;
}

TEST(CheckPainter, BoxFacesRampsAndMarkAtTheirPixels) {
  const int y0 = MarkTop(17);  // 2
  ASSERT_EQ(y0, 2);
  const QImage normal = PaintMark(false, MarkLook::kNormal, true);
  EXPECT_EQ(At(normal, 1, y0), Rgb(28, 81, 128));  // border
  EXPECT_EQ(At(normal, 13, y0 + 12), Rgb(28, 81, 128));
  // The box starts at x = 1, so col is x - 1, and the face colour follows d = (col - 1) + (row -
  // 1). For x = 6 in row 3 that is 4 + 2 = 6.
  EXPECT_EQ(At(normal, 2, y0 + 1), Rgb(220, 220, 215));    // d = 0
  EXPECT_EQ(At(normal, 12, y0 + 11), Rgb(255, 255, 255));  // d = 20
  EXPECT_EQ(At(normal, 6, y0 + 3), Rgb(229, 229, 226));    // d = 6
  EXPECT_EQ(At(normal, 10, y0 + 3), Rgb(33, 161, 33));     // mark, row 3
  EXPECT_EQ(At(normal, 6, y0 + 9), Rgb(33, 161, 33));      // mark, row 9
  EXPECT_EQ(At(normal, 14, y0), Rgb(236, 233, 216));       // right of the box

  const QImage hot = PaintMark(false, MarkLook::kHot, false);
  EXPECT_EQ(At(hot, 2, y0 + 1), Rgb(255, 240, 207));   // ring, d = 0
  EXPECT_EQ(At(hot, 12, y0 + 11), Rgb(248, 179, 48));  // ring, d = 20
  EXPECT_EQ(At(hot, 7, y0 + 6), Rgb(231, 231, 227));   // inner square
  // The hot ring is two pixels wide, so the flat inner square begins at col 3, row 3. One row
  // higher the ring's ramp still applies, with d = 2 + 1 = 3.
  EXPECT_EQ(At(hot, 4, y0 + 3), Rgb(231, 231, 227));   // inner corner (3, 3)
  EXPECT_EQ(At(hot, 4, y0 + 2), Rgb(254, 228, 172));   // ring (3, 2), d = 3

  const QImage pressed = PaintMark(false, MarkLook::kPressed, false);
  EXPECT_EQ(At(pressed, 2, y0 + 1), Rgb(176, 176, 167));
  EXPECT_EQ(At(pressed, 12, y0 + 11), Rgb(241, 239, 223));

  const QImage disabled = PaintMark(false, MarkLook::kDisabled, true);
  EXPECT_EQ(At(disabled, 1, y0), Rgb(202, 200, 187));
  EXPECT_EQ(At(disabled, 2, y0 + 1), Rgb(236, 233, 216));   // inside left as the background
  EXPECT_EQ(At(disabled, 10, y0 + 3), Rgb(202, 200, 187));  // grey mark
}

TEST(CheckPainter, RadioOutlinePictureAndDot) {
  const int h = 17, y0 = MarkTop(h);
  const QImage normal = PaintMark(true, MarkLook::kNormal, true);
  EXPECT_EQ(At(normal, 13, y0 + 6), Rgb(28, 81, 128));  // outline end points
  EXPECT_EQ(At(normal, 7, y0), Rgb(28, 81, 128));
  EXPECT_EQ(At(normal, 1, y0 + 6), Rgb(28, 81, 128));
  EXPECT_EQ(At(normal, 1, 1), Rgb(236, 233, 216));  // outside the circle
  // The dot is 5 rows high and centred in h: (17 - 5) / 2 = 6. Its middle row, 6 + 2 = 8, is also
  // the circle's centre row, y0 + 6.
  const int dotTop = (h - 5) / 2;
  EXPECT_EQ(At(normal, 7, dotTop + 3), Rgb(33, 161, 33));  // dot centre row 3
  EXPECT_EQ(At(normal, 6, dotTop), Rgb(169, 220, 166));
  // Inner cells take the face of the look, F((col - 1) + (row - 1)).
  EXPECT_EQ(At(normal, 1 + 4, y0 + 3), Rgb(226, 226, 222));  // col 4, row 3: d = 5
  const QImage pressed = PaintMark(true, MarkLook::kPressed, false);
  EXPECT_EQ(At(pressed, 1 + 4, y0 + 4), Rgb(193, 193, 182));  // col 4, row 4: d = 6
  const QImage hot = PaintMark(true, MarkLook::kHot, false);
  EXPECT_EQ(At(hot, 1 + 6, y0 + 6), Rgb(241, 239, 223));  // centre disc

  const QImage disabled = PaintMark(true, MarkLook::kDisabled, true);
  EXPECT_EQ(At(disabled, 13, y0 + 6), Rgb(202, 200, 187));     // grey outline
  EXPECT_EQ(At(disabled, 7, dotTop + 2), Rgb(192, 191, 181));  // grey dot
  EXPECT_EQ(At(disabled, 4, y0 + 6), Rgb(236, 233, 216));      // no picture inside
}

TEST(CheckPainter, GoldenMarks) {
  const struct {
    MarkLook look;
    const char* name;
  } looks[] = {{MarkLook::kNormal, "normal"},
               {MarkLook::kHot, "hot"},
               {MarkLook::kPressed, "pressed"},
               {MarkLook::kDisabled, "disabled"}};
  for (const auto& l : looks) {
    for (bool checked : {false, true}) {
      // Gives names such as checkbox_hot_checked, 2 * 4 * 2 = 16 images in all. EXPECT lets the
      // loop go on after a mismatch, so one run reports every differing mark.
      const std::string suffix = std::string(l.name) + (checked ? "_checked" : "_unchecked");
      EXPECT_TRUE(testing::MatchesGolden(PaintMark(false, l.look, checked), ("checkbox_" + suffix).c_str()));
      EXPECT_TRUE(testing::MatchesGolden(PaintMark(true, l.look, checked), ("radio_" + suffix).c_str()));
    }
  }
}

class CheckRadioTest : public ControlsTest {};

TEST_F(CheckRadioTest, CheckBoxClickTogglesAndFocusShowsHotLook) {
  auto* box = make<TXPCheckBox>(10, 10, 120, 17);
  int enters = 0, exits = 0;
  box->OnEnter = [&](TObject*) { ++enters; };
  box->OnExit = [&](TObject*) { ++exits; };
  mouse(WM_MOUSEMOVE, 15, 15);
  EXPECT_EQ(box->CurrentLook(), MarkLook::kHot);
  mouse(WM_LBUTTONDOWN, 15, 15);
  EXPECT_EQ(box->CurrentLook(), MarkLook::kPressed);
  mouse(WM_LBUTTONUP, 15, 15);
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(At(box->Picture(), 10, MarkTop(17) + 3), Rgb(33, 161, 33));
  mouse(WM_MOUSEMOVE, 300, 200);
  // Focus alone would give the hot look, as checked below, so kNormal here also means that the
  // click left no focus on the box.
  EXPECT_EQ(box->CurrentLook(), MarkLook::kNormal);
  SetFocus(box->Handle());
  EXPECT_EQ(box->CurrentLook(), MarkLook::kHot);  // focus alone shows the hot look
  SetFocus(formHandle());
  box->Picture();
  EXPECT_EQ(box->CurrentLook(), MarkLook::kNormal);
  // The pointer has left and the focus is back on the form, so each enter must have had its exit.
  // The number of pairs is left open; asking for at least one keeps 0 == 0 from passing.
  EXPECT_EQ(enters, exits);
  EXPECT_GE(enters, 1);
}

TEST_F(CheckRadioTest, NarrowControlShowsMarkWithoutCaption) {
  auto* box = make<TXPCheckBox>(10, 10, 17, 17);
  box->setText("WWWW");
  const QImage picture = box->Picture();
  EXPECT_EQ(At(picture, 1, MarkTop(17)), Rgb(28, 81, 128));
  EXPECT_EQ(At(picture, 15, 8), Rgb(236, 233, 216));
  EXPECT_EQ(At(picture, 16, 8), Rgb(236, 233, 216));
}

// A parent that does not paint its background shows the form behind it: the
// box fills with what is painted there, not with the parent's palette.
TEST_F(CheckRadioTest, BackgroundIsWhatIsPaintedBehindNotTheParentsPalette) {
  // A plain QWidget does not fill its background unless told to, so the red stays unseen at first.
  // The form owns the panel and the panel owns the box, so TearDown frees both with the form.
  auto* panel = new QWidget(&form());
  QPalette red = panel->palette();
  red.setColor(QPalette::Window, QColor(255, 0, 0));
  panel->setPalette(red);
  panel->setGeometry(0, 0, 200, 100);
  panel->show();
  auto* box = new TXPCheckBox(panel);
  box->setGeometry(10, 10, 100, 17);
  box->show();
  EXPECT_EQ(At(box->Picture(), 95, 8), Rgb(236, 233, 216));
  panel->setAutoFillBackground(true);  // now it paints its own colour
  EXPECT_EQ(At(box->Picture(), 95, 8), Rgb(255, 0, 0));
}

// Inside a group box the style paints the box's panel: check and radio boxes
// take that colour, with no band of the form's colour across the panel.
TEST_F(CheckRadioTest, InsideAGroupBoxTheBackgroundIsThePanels) {
  auto* group = new QGroupBox("Group", &form());
  group->setGeometry(10, 10, 240, 120);
  group->show();
  auto* check = new TXPCheckBox(group);
  check->setGeometry(20, 30, 120, 17);
  auto* radio = new TXPRadioButton(group);
  radio->setGeometry(20, 60, 120, 17);
  // The panel as the group box paints it where the controls will be.
  const QImage panel = group->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The probe (110, 8) inside each control is shifted by the control's place in the group box,
  // which gives (130, 38) here and (130, 68) for the radio button.
  const QRgb checkBehind = panel.pixel(20 + 110, 30 + 8) & 0xFFFFFF;
  const QRgb radioBehind = panel.pixel(20 + 110, 60 + 8) & 0xFFFFFF;
  // Children added to a visible parent stay hidden until shown, so showing them only now keeps
  // them out of the grab above.
  check->show();
  radio->show();
  EXPECT_EQ(At(check->Picture(), 110, 8), checkBehind);
  EXPECT_EQ(At(radio->Picture(), 110, 8), radioBehind);
}

TEST_F(CheckRadioTest, RadioGroupExclusiveAndDisabledCheckedIsGrey) {
  auto* a = make<TXPRadioButton>(10, 10, 100, 17);
  auto* b = make<TXPRadioButton>(10, 40, 100, 17);
  a->setChecked(true);
  mouse(WM_MOUSEMOVE, 15, 45);
  mouse(WM_LBUTTONDOWN, 15, 45);
  EXPECT_EQ(b->CurrentLook(), MarkLook::kPressed);
  mouse(WM_LBUTTONUP, 15, 45);
  EXPECT_TRUE(b->isChecked());
  EXPECT_FALSE(a->isChecked());
  b->setEnabled(false);
  const QImage picture = b->Picture();
  const int y0 = MarkTop(17);
  EXPECT_EQ(At(picture, 13, y0 + 6), Rgb(202, 200, 187));
  EXPECT_EQ(At(picture, 7, (17 - 5) / 2 + 2), Rgb(192, 191, 181));
}

TEST_F(CheckRadioTest, CheckBoxImageListPicksThePictureOfStateAndLook) {
  auto* box = make<TXPCheckBox>(10, 10, 120, 17);
  TImageList images;
  for (int i = 0; i < 8; ++i) {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(i * 10, i * 10, i * 10));
    images.Add(picture);
  }
  box->SetImages(&images);
  // Slot n gets picture n, a flat grey of n * 10, so the colour read back names the slot. Hover
  // reads 10 unchecked and 50 checked, slots 1 and 5.
  for (int slot = 0; slot < 8; ++slot) box->SetImage(static_cast<TXPCheckBox::ImageSlot>(slot), slot);
  EXPECT_EQ(At(box->Picture(), 5, 5), Rgb(0, 0, 0));  // normal
  mouse(WM_MOUSEMOVE, 15, 15);
  EXPECT_EQ(At(box->Picture(), 5, 5), Rgb(10, 10, 10));  // hover
  mouse(WM_LBUTTONDOWN, 15, 15);
  EXPECT_EQ(At(box->Picture(), 5, 5), Rgb(20, 20, 20));  // down
  mouse(WM_LBUTTONUP, 15, 15);
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(At(box->Picture(), 5, 5), Rgb(50, 50, 50));  // checked, hover
  // The pointer still rests on the box, so reading 70 rather than 50 shows that disabled outranks
  // hover.
  box->setEnabled(false);
  EXPECT_EQ(At(box->Picture(), 5, 5), Rgb(70, 70, 70));  // checked, disabled
  // The list is a local and ends with the test body, while the box lives until TearDown resets the
  // form, so the list is detached first.
  box->SetImages(nullptr);
}

TEST_F(CheckRadioTest, FocusedRadioShowsNormalLookWithDottedCaptionFrame) {
  auto* radio = make<TXPRadioButton>(10, 10, 120, 21);
  radio->setText("MMMM");
  const QImage before = radio->Picture();
  SetFocus(radio->Handle());
  const QImage focused = radio->Picture();
  EXPECT_EQ(radio->CurrentLook(), MarkLook::kNormal);
  int changedLeftEdge = 0;
  // The frame is dotted, so only some of the 21 pixels in this column change; the test asks for
  // more than 3, not an exact number.
  for (int y = 0; y < 21; ++y) changedLeftEdge += At(before, 17, y) != At(focused, 17, y);
  EXPECT_GT(changedLeftEdge, 3);  // the dotted frame starts at x = 17
  for (int x = 0; x < 15; ++x)
    for (int y = 0; y < 21; ++y) EXPECT_EQ(At(before, x, y), At(focused, x, y));  // the mark is unchanged
}

TEST_F(CheckRadioTest, LongCheckBoxCaptionWrapsFromTheTop) {
  auto* box = make<TXPCheckBox>(10, 10, 60, 60);
  box->setText("MMMM MMMM MMMM");
  const QImage picture = box->Picture();
  // Counts pixels, not rows: each exactly black one in rows y0 to y1 - 1 adds one. Columns start
  // at 19 to stay clear of the mark, which ends at column 13.
  auto inkRows = [&](int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 19; x < 60; ++x) n += At(picture, x, y) == Rgb(0, 0, 0);
    return n;
  };
  EXPECT_GT(inkRows(0, 14), 0);   // first line at the top
  EXPECT_GT(inkRows(14, 40), 0);  // further lines below
}

}  // namespace
}  // namespace controls
