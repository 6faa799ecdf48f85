/*
 * Checks the button look at two levels: first the painter functions alone, drawn onto an image and
 * read back pixel by pixel, then live controls driven by simulated mouse and focus messages. In
 * the control tests a message changes the hover, press or focus state, CurrentLook() reports the
 * look chosen from it, and Picture() renders the control so that its pixels can be read. The pixel
 * at (10, 2) ties the levels together, since its colour differs between looks: white when normal,
 * (255, 240, 207) when hot, (209, 204, 193) when pressed. The mouse tests depend on message order,
 * because a click needs a press and a release that both land on the button.
 */
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <memory>

#include "ControlsFixture.h"
#include "controls/ButtonPainter.h"
#include "controls/XPButton.h"
#include "controls/XPCheckBox.h"
#include "controls/XPColours.h"
#include "controls/XPPushRadioButton.h"
#include "platform/painting/Dc.h"

namespace controls {
namespace {

using testing::At;
using testing::ControlsTest;
using testing::Rgb;

// COLORREF keeps red in its low byte while QRgb keeps blue there, so the channels are taken out
// one at a time; comparing the raw values would swap red and blue.
QRgb ToRgb(COLORREF c) { return Rgb(RedOf(c), GreenOf(c), BlueOf(c)); }

// The shadow subtracts 12, 14 and 15 from red, green and blue and stops at 0; the highlight adds
// 14, 16 and 29 and stops at 254, not 255. Red 240 gives 254 by plain addition, and 241 gives the
// same 254 through the clamp. The rows sit on both sides of each limit, so a step or limit that is
// off by one fails here.
TEST(DeriveRimColours, ClampsEachChannelInsteadOfWrapping) {
  struct Row {
    COLORREF base, shadow, highlight;
  };
  const Row rows[] = {
      {RGB(236, 233, 216), RGB(224, 219, 201), RGB(250, 249, 245)},  // dialog face
      {RGB(12, 14, 15), RGB(0, 0, 0), RGB(26, 30, 44)},              // below the shadow step
      {RGB(13, 15, 16), RGB(1, 1, 1), RGB(27, 31, 45)},              // first values that subtract
      {RGB(240, 238, 225), RGB(228, 224, 210), RGB(254, 254, 254)},  // highest values that add
      {RGB(241, 239, 226), RGB(229, 225, 211), RGB(254, 254, 254)},  // first values that clamp
      {RGB(255, 255, 255), RGB(243, 241, 240), RGB(254, 254, 254)},
  };
  for (const Row& row : rows) {
    const RimColours rim = DeriveRimColours(row.base);
    // The base colour is streamed in hex because the rows share one loop, and a failure would
    // otherwise not tell which row it came from.
    EXPECT_EQ(rim.shadow, row.shadow) << std::hex << row.base;
    EXPECT_EQ(rim.highlight, row.highlight) << std::hex << row.base;
  }
}

// Paints a look without any widget. The body goes first and the corners second, so that corner
// pixels land on top of the body. QImage does not initialise its pixels, so a pixel that neither
// call paints has no defined value.
QImage PaintLook(int w, int h, ButtonLook look, COLORREF base) {
  QImage image(w, h, QImage::Format_RGB32);
  platform::Dc dc(image);
  PaintButtonBody(&dc, w, h, look, base);
  PaintButtonCorners(&dc, w, h, look, base);
  return image;
}

// Coordinates are written from the near edge or as w and h minus an offset, which shows the edge
// each pixel belongs to. With 75 by 23, w - 2 is column 73 and h - 3 is row 20. The colours are
// literals, except for the rim, which follows from the base colour.
TEST(ButtonPainter, RimBorderAndCornersAtTheirCoordinates) {
  const COLORREF base = RGB(236, 233, 216);
  const RimColours rim = DeriveRimColours(base);
  const int w = 75, h = 23;
  const QImage normal = PaintLook(w, h, ButtonLook::kNormal, base);
  EXPECT_EQ(At(normal, 0, 0), Rgb(236, 233, 216));        // outside the rim: parent colour
  EXPECT_EQ(At(normal, 5, 0), ToRgb(rim.shadow));         // top rim
  EXPECT_EQ(At(normal, 0, 5), ToRgb(rim.shadow));         // left rim
  EXPECT_EQ(At(normal, 5, h - 1), ToRgb(rim.highlight));  // bottom rim
  EXPECT_EQ(At(normal, w - 1, 5), ToRgb(rim.highlight));  // right rim
  EXPECT_EQ(At(normal, 10, 1), Rgb(0, 60, 116));          // border
  EXPECT_EQ(At(normal, w - 2, 10), Rgb(0, 60, 116));
  EXPECT_EQ(At(normal, 1, 1), ToRgb(rim.shadow));
  EXPECT_EQ(At(normal, w - 2, h - 2), ToRgb(rim.highlight));
  EXPECT_EQ(At(normal, 2, 2), Rgb(85, 125, 162));
  // Columns w - 4 and 3 mirror each other on this row, yet their colours differ. The corners are
  // not symmetric, so one side cannot be derived from the other.
  EXPECT_EQ(At(normal, w - 4, h - 3), Rgb(177, 183, 182));
  EXPECT_EQ(At(normal, 3, h - 3), Rgb(163, 174, 180));
  EXPECT_EQ(At(normal, 10, 2), Rgb(255, 255, 255));      // first face row, k = 0
  // The gradient row is k = y - 2, so y = 17 gives k = 15, which is H - 8 for a height of 23. Row
  // 20, checked next, is already past the gradient.
  EXPECT_EQ(At(normal, 10, h - 6), Rgb(240, 240, 234));  // last face row, k = H - 8
  EXPECT_EQ(At(normal, 10, h - 3), Rgb(214, 208, 197));

  const QImage hot = PaintLook(w, h, ButtonLook::kHot, base);
  EXPECT_EQ(At(hot, 10, 2), Rgb(255, 240, 207));                                           // T
  EXPECT_EQ(At(hot, 10, h - 3), Rgb(229, 151, 0));                                         // B
  EXPECT_EQ(At(hot, 2, 3), Rgb(253, 216, 137));                                            // S(0), whole row
  // Here k = y - 3, so row 10 is S(7). Each division truncates before the subtraction: 35 / 16 =
  // 2, 266 / 16 = 16 and 623 / 16 = 38, which gives (251, 200, 99). Rounding instead of truncating
  // would change the result.
  EXPECT_EQ(At(hot, 3, 10), Rgb(253 - 5 * 7 / 16, 216 - 38 * 7 / 16, 137 - 89 * 7 / 16));  // side bar S(7)
  EXPECT_EQ(At(hot, 2, 2), Rgb(141, 158, 161));
  EXPECT_EQ(At(hot, 3, 2), Rgb(255, 240, 207));  // no corner pixel in the hot look

  const QImage def = PaintLook(w, h, ButtonLook::kDefault, base);
  EXPECT_EQ(At(def, 10, 2), Rgb(206, 231, 255));
  EXPECT_EQ(At(def, w - 3, h - 3), Rgb(39, 77, 133));
  EXPECT_EQ(At(def, 10, 4), Rgb(252, 252, 251));

  const QImage pressed = PaintLook(w, h, ButtonLook::kPressed, base);
  EXPECT_EQ(At(pressed, 10, 2), Rgb(209, 204, 193));
  EXPECT_EQ(At(pressed, 10, 4), Rgb(229, 228, 221));
  EXPECT_EQ(At(pressed, 2, 2), Rgb(70, 109, 142));

  const QImage disabled = PaintLook(w, h, ButtonLook::kDisabled, base);
  EXPECT_EQ(At(disabled, 0, 5), Rgb(236, 233, 216));  // no rim
  EXPECT_EQ(At(disabled, 1, 1), Rgb(236, 233, 216));
  EXPECT_EQ(At(disabled, 10, 1), Rgb(201, 199, 186));
  EXPECT_EQ(At(disabled, 10, 10), Rgb(245, 244, 234));
  EXPECT_EQ(At(disabled, 2, 2), Rgb(216, 214, 202));
}

// The gradient lengths depend on the height: the last face row, k = H - 8, is 0 at height 8 and
// negative below it. Nothing is compared, so the test passes when all 55 combinations of height
// and look return from the painter.
TEST(ButtonPainter, ShortButtonsDoNotDivideByZero) {
  for (int h = 1; h <= 11; ++h)
    for (ButtonLook look :
         {ButtonLook::kNormal, ButtonLook::kDefault, ButtonLook::kHot, ButtonLook::kPressed, ButtonLook::kDisabled})
      PaintLook(12, h, look, RGB(236, 233, 216));
}

TEST(ButtonPainter, GoldenLooksAtTwoSizes) {
  const struct {
    ButtonLook look;
    const char* name;
  } looks[] = {{ButtonLook::kNormal, "normal"},
               {ButtonLook::kDefault, "default"},
               {ButtonLook::kHot, "hot"},
               {ButtonLook::kPressed, "pressed"},
               {ButtonLook::kDisabled, "disabled"}};
  for (const auto& l : looks) {
    for (QSize size : {QSize(75, 23), QSize(84, 34)}) {
      // The name carries both look and size, as in button_normal_75x23, so each of the ten
      // pictures has a golden image of its own.
      const std::string name =
          "button_" + std::string(l.name) + "_" + std::to_string(size.width()) + "x" + std::to_string(size.height());
      EXPECT_TRUE(
          testing::MatchesGolden(PaintLook(size.width(), size.height(), l.look, RGB(236, 233, 216)), name.c_str()));
    }
  }
}

// Adds nothing to the fixture; it gives these tests their own suite name.
class XPButtonTest : public ControlsTest {};

// Mouse positions are in the form's coordinates, so (20, 20) is inside a button placed at (10,
// 10), while Picture() is read in the button's own. Moving out with the button held drops the
// pressed look but keeps the hot one, and coming back restores the press, so the release at (30,
// 20) still counts as one click.
TEST_F(XPButtonTest, HoverPressDragOutAndBackAndLeave) {
  auto* button = make<TXPButton>(10, 10, 75, 23);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

  EXPECT_EQ(button->CurrentLook(), ButtonLook::kNormal);
  mouse(WM_MOUSEMOVE, 20, 20);
  EXPECT_EQ(button->CurrentLook(), ButtonLook::kHot);
  EXPECT_EQ(At(button->Picture(), 10, 2), Rgb(255, 240, 207));
  mouse(WM_LBUTTONDOWN, 20, 20);
  EXPECT_EQ(button->CurrentLook(), ButtonLook::kPressed);
  drag(200, 200);  // dragged out, still captured
  EXPECT_EQ(button->CurrentLook(), ButtonLook::kHot);
  EXPECT_FALSE(button->Pressed());
  drag(30, 20);  // back with the button held
  EXPECT_EQ(button->CurrentLook(), ButtonLook::kPressed);
  mouse(WM_LBUTTONUP, 30, 20);
  EXPECT_EQ(button->CurrentLook(), ButtonLook::kHot);
  EXPECT_EQ(clicks, 1);
  mouse(WM_MOUSEMOVE, 200, 200);  // leaves: the form's window now gets the move
  EXPECT_EQ(button->CurrentLook(), ButtonLook::kNormal);
  EXPECT_EQ(At(button->Picture(), 10, 2), Rgb(255, 255, 255));
}

// Clicks as the window system delivers them (Qt's press and release on the
// button's own widget), on the form and on a dialog the form owns: a dialog
// is a window of its own, its buttons are not the owner's.
TEST_F(XPButtonTest, AClickFromTheWindowSystemClicksOnAFormAndOnItsDialog) {
  platform::TForm dialog(&form());
  dialog.setGeometry(500, 400, 200, 100);
  dialog.show();
  auto* onForm = make<TXPButton>(10, 10, 75, 23);
  auto* onDialog = new TXPButton(&dialog);
  onDialog->setGeometry(10, 10, 75, 23);
  onDialog->show();
  for (TXPButton* button : {onForm, onDialog}) {
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // The global position is computed from the local one so that both name the same point,
    // whichever window the button is in.
    const QPointF local(20, 10), global = button->mapToGlobal(local);
    QMouseEvent move(QEvent::MouseMove, local, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Qt's last button argument is the state after the event, so a release carries LeftButton as
    // its cause but NoButton as what is still held.
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &move);
    QApplication::sendEvent(button, &press);
    QApplication::sendEvent(button, &release);
    EXPECT_EQ(clicks, 1) << (button == onForm ? "on the form" : "on the dialog");
    // The handler refers to this iteration's clicks, so it must be disconnected before that
    // variable goes out of scope.
    QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
  }
}

// A panel raised over windows made after it (a floating panel over the page)
// is on top: the window system's click on its button is the button's, not
// that of the window made later underneath.
TEST_F(XPButtonTest, AClickOnAButtonRaisedOverALaterWindowIsTheButtons) {
  auto* panel = make<QWidget>(10, 10, 200, 100);
  auto* onPanel = new TXPButton(panel);
  onPanel->setGeometry(10, 10, 75, 23);
  onPanel->show();
  auto* under = make<TXPButton>(10, 10, 200, 100);  // made later, then covered
  panel->raise();
  int panelClicks = 0, underClicks = 0;
  QObject::connect(onPanel, &QPushButton::clicked, [&] { ++panelClicks; });
  QObject::connect(under, &QPushButton::clicked, [&] { ++underClicks; });
  // Local (20, 10) is (40, 30) where the panel and the later button were placed, so the point lies
  // within both and only the stacking order decides between them.
  const QPointF local(20, 10), global = onPanel->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(onPanel, &press);
  QApplication::sendEvent(onPanel, &release);
  EXPECT_EQ(panelClicks, 1);
  EXPECT_EQ(underClicks, 0);
}

// The release outside must also end the press, otherwise the button would stay pressed with no
// mouse button held.
TEST_F(XPButtonTest, DragOutAndReleaseDoesNotClick) {
  auto* button = make<TXPButton>(10, 10, 75, 23);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  mouse(WM_MOUSEMOVE, 20, 20);
  mouse(WM_LBUTTONDOWN, 20, 20);
  mouse(WM_MOUSEMOVE, 200, 200);
  mouse(WM_LBUTTONUP, 200, 200);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button->Pressed());
}

// A box that opens while the button is held takes the mouse and the
// release: the press ends there, and a release that comes later over the
// button clicks nothing.
TEST_F(XPButtonTest, APressABoxInterruptedNeverClicks) {
  auto* button = make<TXPButton>(10, 10, 75, 23);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  mouse(WM_LBUTTONDOWN, 20, 20);
  MessageBox(0, "text", "caption", MB_OK);
  // Checked before the late release is sent, which shows that the box ended the press and not the
  // release.
  EXPECT_FALSE(button->Pressed());
  mouse(WM_LBUTTONUP, 20, 20);
  EXPECT_EQ(clicks, 0);
}

// Windows reports the second press of a fast pair as WM_LBUTTONDBLCLK in place of another
// WM_LBUTTONDOWN. A button that handled only the latter would lose every second quick click.
TEST_F(XPButtonTest, DoubleClickCountsAsSecondPress) {
  auto* button = make<TXPButton>(10, 10, 75, 23);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  mouse(WM_LBUTTONDOWN, 20, 20);
  mouse(WM_LBUTTONUP, 20, 20);
  mouse(WM_LBUTTONDBLCLK, 20, 20);
  EXPECT_TRUE(button->Pressed());
  mouse(WM_LBUTTONUP, 20, 20);
  EXPECT_EQ(clicks, 2);
}

// The counters are never reset, so each expectation is a running total: the press near the end
// raises enters from 1 to 2, and its release does the same for exits.
TEST_F(XPButtonTest, EnterAndExitFireOnceEach) {
  auto* button = make<TXPButton>(10, 10, 75, 23);
  int enters = 0, exits = 0;
  button->OnEnter = [&](TObject*) { ++enters; };
  button->OnExit = [&](TObject*) { ++exits; };
  SetFocus(button->Handle());
  button->Picture();  // painting with the focus does not enter again
  EXPECT_EQ(enters, 1);
  mouse(WM_LBUTTONDOWN, 20, 20);
  mouse(WM_LBUTTONUP, 20, 20);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(exits, 0);
  // Giving the focus to the form also sets up the last part, which needs a button that is pressed
  // while it has no focus.
  SetFocus(formHandle());
  button->Picture();
  EXPECT_EQ(exits, 1);
  // Pressing without the focus enters through painting, releasing exits through it.
  mouse(WM_LBUTTONDOWN, 20, 20);
  EXPECT_EQ(enters, 2);
  mouse(WM_LBUTTONUP, 20, 20);
  EXPECT_EQ(exits, 2);
}

TEST_F(XPButtonTest, FocusRectangleThreePixelsInsideAndNoneWithImages) {
  auto* button = make<TXPButton>(10, 10, 75, 23);
  const QImage before = button->Picture();
  SetFocus(button->Handle());
  const QImage focused = button->Picture();
  int changedOnFrame = 0;
  for (int x = 3; x < 72; ++x) changedOnFrame += At(before, x, 3) != At(focused, x, 3);
  // Row 3 has 69 pixels between the frame's ends. Asking for more than 20 changes leaves room for
  // a frame that does not touch each pixel. Row 2, just outside it, must stay as it was.
  EXPECT_GT(changedOnFrame, 20);
  EXPECT_EQ(At(before, 10, 2), At(focused, 10, 2));

  TImageList images;
  // Each picture is one flat colour, so a single pixel tells which index was drawn: 20 is the
  // hover picture and 40 the disabled one.
  for (QColor c : {QColor(10, 10, 10), QColor(20, 20, 20), QColor(30, 30, 30), QColor(40, 40, 40)}) {
    QImage picture(75, 23, QImage::Format_RGB32);
    picture.fill(c);
    images.Add(picture);
  }
  button->SetImages(&images);
  button->SetImageNormal(0);
  button->SetImageHover(1);
  button->SetImageDown(2);
  button->SetImageDisable(3);
  const QImage withImages = button->Picture();  // focused: the hover picture, no focus frame
  EXPECT_EQ(At(withImages, 3, 3), Rgb(20, 20, 20));
  // Columns 3 and 10 differ in parity, so a frame dotted on every other pixel would show at one of
  // them.
  EXPECT_EQ(At(withImages, 10, 3), Rgb(20, 20, 20));
  button->setEnabled(false);
  EXPECT_EQ(At(button->Picture(), 3, 3), Rgb(40, 40, 40));
  // The list is a local, so the button lets go of it before it is destroyed at the end of the
  // test.
  button->SetImages(nullptr);
}

// The free notification: a list destroyed before its users is let go by them.
TEST_F(XPButtonTest, ImageListDestroyedFirstIsLetGo) {
  auto* button = make<TXPButton>(10, 10, 75, 23);
  auto* check = make<TXPCheckBox>(10, 40, 75, 23);
  auto images = std::make_unique<TImageList>();
  QImage picture(75, 23, QImage::Format_RGB32);
  picture.fill(QColor(10, 10, 10));
  images->Add(picture);
  button->SetImages(images.get());
  check->SetImages(images.get());
  // No index has been set, so this also relies on the default index selecting picture 0.
  EXPECT_EQ(At(button->Picture(), 3, 3), Rgb(10, 10, 10));
  images.reset();
  EXPECT_EQ(button->Images(), nullptr);
  EXPECT_EQ(check->Images(), nullptr);
  EXPECT_NE(At(button->Picture(), 3, 3), Rgb(10, 10, 10));  // painted without it, not from freed memory
  check->Picture();
  // A user that let go first is not told later.
  TImageList kept;
  button->SetImages(&kept);
  button->SetImages(nullptr);
}

TEST_F(XPButtonTest, DisabledNeverShowsHoverOrPressedAndCaptionHandlerReplacesText) {
  auto* button = make<TXPButton>(10, 10, 75, 23);
  button->setText("OK");
  button->setEnabled(false);
  int calls = 0;
  RECT seen{};
  button->OnDrawCaption = [&](TObject* sender, HDC, RECT* rect) {
    ++calls;
    seen = *rect;
    EXPECT_EQ(sender, button);
  };
  mouse(WM_MOUSEMOVE, 20, 20);
  mouse(WM_LBUTTONDOWN, 20, 20);
  EXPECT_EQ(button->CurrentLook(), ButtonLook::kDisabled);
  EXPECT_GT(calls, 0);
  // The caption rectangle is inset by 4 pixels: 75 - 4 = 71 on the right and 23 - 4 = 19 at the
  // bottom.
  EXPECT_EQ(seen.left, 4);
  EXPECT_EQ(seen.right, 71);
  EXPECT_EQ(seen.bottom, 19);
  // The handler may detach itself while it runs.
  button->OnDrawCaption = [&](TObject*, HDC, RECT*) { button->OnDrawCaption = nullptr; };
  // The handler is cleared during the very call that runs it, so the painting code must not need
  // the stored handler to survive that call.
  button->Picture();
  EXPECT_FALSE(button->OnDrawCaption);
}

// Hover outranks the default look, and the default look only replaces the normal one.
TEST_F(XPButtonTest, DefaultLookWhenNeitherPressedNorHot) {
  auto* button = make<TXPButton>(10, 10, 75, 23);
  button->setDefault(true);
  EXPECT_EQ(button->CurrentLook(), ButtonLook::kDefault);
  mouse(WM_MOUSEMOVE, 20, 20);
  EXPECT_EQ(button->CurrentLook(), ButtonLook::kHot);
}

// Being checked is enough for the pressed look, with no mouse involved. The press at (110, 20)
// hits the second button, which is only down until the release checks it; that same release
// unchecks the first, which returns to the normal look.
TEST_F(XPButtonTest, CheckedPushRadioShowsPressedLookAndGroupIsExclusive) {
  auto* first = make<TXPPushRadioButton>(10, 10, 75, 23);
  auto* second = make<TXPPushRadioButton>(100, 10, 75, 23);
  first->setChecked(true);
  EXPECT_EQ(first->CurrentLook(), ButtonLook::kPressed);
  EXPECT_EQ(At(first->Picture(), 10, 2), Rgb(209, 204, 193));
  mouse(WM_MOUSEMOVE, 110, 20);
  mouse(WM_LBUTTONDOWN, 110, 20);
  EXPECT_TRUE(second->isDown());
  mouse(WM_LBUTTONUP, 110, 20);
  EXPECT_TRUE(second->isChecked());
  EXPECT_FALSE(first->isChecked());
  EXPECT_EQ(first->CurrentLook(), ButtonLook::kNormal);
}

}  // namespace
}  // namespace controls
