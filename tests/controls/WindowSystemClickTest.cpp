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
#include "controls/XPListBox.h"
#include "controls/XPTreeView.h"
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

// The list and the tree select the row clicked, as their stock widgets do,
// with a row of options hidden on a panel of their own: a control made
// without a parent and put on that panel takes no clicks while it is hidden.
TEST_F(WindowSystemClickTest, ListAndTreeSelectTheRowClicked) {
  platform::TForm dialog(&form());
  dialog.setGeometry(500, 400, 580, 390);
  auto* tree = new TXPTreeView(&dialog);
  tree->setGeometry(8, 8, 200, 300);
  tree->setHeaderHidden(true);
  auto* top = new QTreeWidgetItem(tree, QStringList{"a"});
  new QTreeWidgetItem(top, QStringList{"a1"});
  new QTreeWidgetItem(tree, QStringList{"b"});
  top->setExpanded(true);
  auto* list = new TXPListBox(&dialog);
  list->setGeometry(214, 8, 358, 300);
  list->addItems({"000001 first", "000300 second", "399001 third"});
  list->setCurrentRow(0);
  auto* options = new QWidget(&dialog);
  auto* option = new TXPRadioButton;
  option->setParent(options);
  option->setGeometry(58, 4, 90, 18);
  options->setGeometry(8, 320, 564, 26);
  options->hide();
  dialog.show();
  QCoreApplication::processEvents();

  const QRect second = list->visualItemRect(list->item(1));
  ClickAt(list, list->viewport()->mapTo(list, second.center()));
  EXPECT_EQ(list->currentRow(), 1) << "the list takes the row clicked";
  const QRect b = tree->visualItemRect(tree->topLevelItem(1));
  ClickAt(tree, tree->viewport()->mapTo(tree, b.center()));
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1)) << "the tree takes the row clicked";

  // Shown, the option takes its clicks where it is drawn, and the list still its own.
  options->show();
  QCoreApplication::processEvents();
  ClickAt(option, QPoint(8, 8));
  EXPECT_TRUE(option->isChecked());
  ClickAt(list, list->viewport()->mapTo(list, list->visualItemRect(list->item(2)).center()));
  EXPECT_EQ(list->currentRow(), 2);
  options->hide();
  QCoreApplication::processEvents();
  ClickAt(list, list->viewport()->mapTo(list, second.center()));
  EXPECT_EQ(list->currentRow(), 1) << "hidden again, the option covers nothing";
}

}  // namespace
}  // namespace controls
