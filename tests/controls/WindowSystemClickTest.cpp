// Clicks as the window system delivers them: press and release sent to the
// top-level window, which finds the control under the point and keeps the
// release for the control that was pressed. The controls that capture the
// mouse (and the combo box, which drops its list), on a dialog owned by the
// main form.
#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include "ControlsFixture.h"
#include "controls/XPCheckBox.h"
#include "controls/XPComboBox.h"
#include "controls/XPEdit.h"
#include "controls/XPRadioButton.h"
#include "controls/XPUpDown.h"
#include "platform/windows/MouseState.h"

namespace controls {
namespace {

using testing::ControlsTest;

class WindowSystemClickTest : public ControlsTest {
 protected:
  // A click at a point of a control, sent to its top-level window.
  void ClickAt(QWidget* control, QPoint local) {
    QWidget* top = control->window();
    QWindow* window = top->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPointF at = control->mapTo(top, QPointF(local)), global = control->mapToGlobal(QPointF(local));
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    for (QMouseEvent* e : {&move, &press, &release}) QApplication::sendEvent(window, e);
    driver().ProcessPending();
  }
};

TEST_F(WindowSystemClickTest, ControlsThatCaptureTheMouseTakeClicksOnADialogOwnedByTheMainForm) {
  platform::TForm dialog(&form());
  dialog.setGeometry(500, 400, 362, 290);
  auto* check = new TXPCheckBox(&dialog);
  check->setGeometry(16, 50, 130, 17);
  auto* radio = new TXPRadioButton(&dialog);
  radio->setGeometry(16, 78, 130, 17);
  auto* edit = new TXPPriceEdit(&dialog);
  edit->setGeometry(150, 48, 190, 21);
  auto* spin = new TXPUpDown(&dialog);
  spin->setGeometry(150, 100, 15, 21);
  auto* combo = new TXPComboBox(&dialog);
  combo->setGeometry(150, 150, 120, 21);
  combo->addItems({"a", "b"});
  dialog.show();
  QCoreApplication::processEvents();

  // Each click followed by one elsewhere: nothing of the first is left over.
  ClickAt(check, QPoint(8, 8));
  EXPECT_TRUE(check->isChecked());
  EXPECT_EQ(GetCapture(), HWND{0}) << "the check box lets the mouse go at the release";
  ClickAt(edit, QPoint(20, 10));
  EXPECT_EQ(dialog.focusWidget(), edit);
  EXPECT_TRUE(check->isChecked());
  ClickAt(radio, QPoint(8, 8));
  EXPECT_TRUE(radio->isChecked());
  ClickAt(spin, QPoint(7, 4));
  EXPECT_EQ(spin->Position(), 1) << "one step up";
  EXPECT_EQ(GetCapture(), HWND{0}) << "the up-down lets the mouse go at the release";
  ClickAt(combo, QPoint(110, 10));
  EXPECT_TRUE(combo->view()->isVisible()) << "the combo box drops its list";
  combo->hidePopup();
  ClickAt(check, QPoint(8, 8));
  EXPECT_FALSE(check->isChecked());
  EXPECT_TRUE(radio->isChecked());
  EXPECT_EQ(spin->Position(), 1);
}

}  // namespace
}  // namespace controls
