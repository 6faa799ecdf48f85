#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <string>

#include "ControlsFixture.h"
#include "controls/KaloScrollBar.h"
#include "controls/PaintKit.h"
#include "controls/XPDateTimePicker.h"
#include "platform/windows/TForm.h"

namespace controls {
namespace {

using testing::At;
using testing::ControlsTest;
using testing::Rgb;

TEST(DateEditFilter, DigitsAndBackspacePassSeparatorsBecomeADash) {
  const std::u32string passed = U"0123456789\b";
  const std::u32string separators = U",-./\\";
  // Letters, space, other punctuation, Ctrl+C, Ctrl+V, Ctrl+X, Return, Tab,
  // a Chinese character and a full-width digit.
  const std::u32string refused = U"aT :+\x03\x16\x18\r\t年０";
  for (char32_t c : passed) EXPECT_EQ(DateEditCharacter(c), unsigned(c)) << "char " << unsigned(c);
  for (char32_t c : separators) EXPECT_EQ(DateEditCharacter(c), unsigned('-')) << "char " << unsigned(c);
  for (char32_t c : refused) EXPECT_EQ(DateEditCharacter(c), 0u) << "char " << unsigned(c);
}

class DatePickerTest : public ControlsTest {};

// Typing goes through the filter, also keys the box itself is given and text
// an input method commits; text set by code and the context menu's paste do
// not, as in the price edit.
TEST_F(DatePickerTest, TypedTextIsFilteredCodeAndContextPasteAreNot) {
  auto* picker = make<TXPDateTimePicker>(10, 10, 120, 21);
  TDateTimeEdit* edit = picker->Edit();
  picker->SetText("2023");
  SetFocus(picker->Handle());
  driver().ProcessPending();
  EXPECT_EQ(GetFocus(), edit->Handle()) << "the box hands the focus to its edit";
  EXPECT_EQ(edit->selectedText(), QString("2023")) << "with all its text selected";
  for (char c : std::string("2024/1a2.1 8x")) driver().Char(static_cast<unsigned char>(c), edit->Handle());
  driver().ProcessPending();
  EXPECT_EQ(picker->Text(), QString("2024-12-18"));
  driver().Char(8, edit->Handle());
  driver().ProcessPending();
  EXPECT_EQ(picker->Text(), QString("2024-12-1"));
  // A key given to the box reaches the edit.
  EXPECT_EQ(SendMessage(picker->Handle(), WM_KEYDOWN, VK_HOME, 0), 0);
  EXPECT_EQ(edit->cursorPosition(), 0);
  driver().Char('\\', edit->Handle());
  driver().ProcessPending();
  EXPECT_EQ(picker->Text(), QString("-2024-12-1"));

  QApplication::clipboard()->setText("1a");
  edit->setCursorPosition(static_cast<int>(edit->text().size()));
  driver().Char(22, edit->Handle());  // Ctrl+V typed: refused
  driver().ProcessPending();
  EXPECT_EQ(picker->Text(), QString("-2024-12-1"));
  edit->paste();
  EXPECT_EQ(picker->Text(), QString("-2024-12-11a"));
  picker->SetText(QString::fromUtf8("2024年"));
  EXPECT_EQ(picker->Text(), QString::fromUtf8("2024年"));

  picker->SetText("");
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("2024年1月/2"));
  QCoreApplication::sendEvent(edit, &commit);
  EXPECT_EQ(picker->Text(), QString("20241-2"));
}

// The box is framed in the frame colour, enabled or not; the edit sits inside
// it with room at the right.
TEST_F(DatePickerTest, FramedBoxAroundTheEdit) {
  auto* picker = make<TXPDateTimePicker>(10, 10, 120, 21);
  picker->SetText("8888-88-88");
  EXPECT_EQ(picker->Edit()->geometry(), QRect(2, 2, 108, 17));
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    picker->setEnabled(enabled);
    settle();
    const QImage shown = form().grab().toImage();
    for (QPoint p : {QPoint(10, 10), QPoint(129, 10), QPoint(10, 30), QPoint(129, 30), QPoint(70, 10), QPoint(10, 20)})
      EXPECT_EQ(At(shown, p.x(), p.y()), Rgb(127, 157, 185)) << p.x() << "," << p.y();
    EXPECT_EQ(At(shown, 9, 20), At(shown, 5, 5)) << "nothing outside the frame";
    const QColor base = picker->palette().color(QPalette::Base);
    EXPECT_EQ(At(shown, 125, 20), Rgb(base.red(), base.green(), base.blue())) << "the room right of the edit";
    int ink = 0;
    for (int y = 12; y < 29; ++y)
      for (int x = 12; x < 120; ++x) ink += At(shown, x, y) != Rgb(base.red(), base.green(), base.blue());
    EXPECT_GT(ink, 20) << "the edit's text shows";
  }
  picker->resize(200, 30);
  EXPECT_EQ(picker->Edit()->geometry(), QRect(2, 2, 188, 26));
}

// Tab reaches the field's edit when it is a tab stop and passes it by when it
// is not or when the field is disabled; Shift+Tab leaves the edit backwards
// (the box itself is no stop to fall back into). Hint and font are the box's.
TEST_F(DatePickerTest, EnabledTabStopHintAndFontMapOntoTheField) {
  auto* before = new QLineEdit(&form());
  before->setGeometry(10, 10, 60, 21);
  auto* picker = make<TXPDateTimePicker>(80, 10, 120, 21);
  auto* after = new QLineEdit(&form());
  after->setGeometry(210, 10, 60, 21);
  before->show();
  after->show();
  form().activateWindow();
  settle();
  const auto tab = [&](QWidget* from, bool back) {
    from->setFocus(Qt::OtherFocusReason);
    settle();
    QKeyEvent press(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    QCoreApplication::sendEvent(from, &press);
    driver().ProcessPending();
    settle();
    return form().focusWidget();
  };
  EXPECT_TRUE(picker->TabStop());
  EXPECT_EQ(tab(before, false), picker->Edit());
  EXPECT_EQ(tab(picker->Edit(), false), after);
  EXPECT_EQ(tab(after, true), picker->Edit());
  EXPECT_EQ(tab(picker->Edit(), true), before);

  picker->SetTabStop(false);
  EXPECT_FALSE(picker->TabStop());
  EXPECT_EQ(tab(before, false), after);
  picker->SetTabStop(true);
  picker->setEnabled(false);
  EXPECT_FALSE(picker->Edit()->isEnabled());
  EXPECT_EQ(tab(before, false), after);
  picker->setEnabled(true);
  EXPECT_TRUE(picker->Edit()->isEnabled());

  picker->SetHint(QString::fromUtf8("日期"));
  EXPECT_EQ(picker->toolTip(), QString::fromUtf8("日期"));
  QFont font(QString::fromUtf8("宋体"));
  font.setPixelSize(14);
  font.setBold(true);
  picker->setFont(font);
  EXPECT_TRUE(picker->Edit()->font().bold());
  EXPECT_EQ(picker->Edit()->font().pixelSize(), 14);
}

// Return in a dialog's date field presses the dialog's default button and
// Escape closes the dialog: the field types neither and leaves them to it.
TEST_F(DatePickerTest, ReturnAndEscapeInTheFieldReachTheDialog) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    SCOPED_TRACE(key);
    platform::TForm dialog(&form());
    dialog.setGeometry(500, 400, 300, 120);
    auto* picker = new TXPDateTimePicker(&dialog);
    picker->setGeometry(10, 10, 120, 21);
    picker->SetText("2024-12-18");
    auto* ok = new QPushButton("ok", &dialog);
    ok->setGeometry(10, 60, 75, 23);
    ok->setDefault(true);
    int pressed = 0;
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
      ++pressed;
      dialog.done(IDOK);
    });
    dialog.setModal(true);
    dialog.show();
    QCoreApplication::processEvents();
    picker->Edit()->setFocus();
    const QString text = key == Qt::Key_Return ? "\r" : "\x1b";
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(picker->Edit(), &press);
    driver().ProcessPending();
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(picker->Edit(), &release);
    driver().ProcessPending();
    EXPECT_EQ(pressed, key == Qt::Key_Return ? 1 : 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(picker->Text(), QString("2024-12-18"));
  }
}

class ScrollBarTest : public ControlsTest {};

// Without OnDraw the bar looks exactly like a stock scroll bar in the same
// state, and its background is never erased.
TEST_F(ScrollBarTest, PaintsAsAStockBarWithoutOnDraw) {
  auto* bar = make<TKaloScrollBar>(10, 10, 200, 17);
  auto* stock = new QScrollBar(Qt::Horizontal, &form());
  stock->setGeometry(10, 40, 200, 17);
  stock->show();
  EXPECT_EQ(bar->orientation(), Qt::Horizontal);
  for (QScrollBar* b : {static_cast<QScrollBar*>(bar), stock}) {
    b->setRange(0, 100);
    b->setPageStep(20);
    b->setValue(30);
  }
  settle();
  const QImage shown = form().grab().toImage();
  EXPECT_EQ(shown.copy(10, 10, 200, 17), shown.copy(10, 40, 200, 17));
  EXPECT_EQ(SendMessage(bar->Handle(), WM_ERASEBKGND, 0, 0), 1);
}

// With OnDraw the owner paints the whole client rectangle and that is what
// shows; the bar still steps, clamps and repaints as the stock one.
TEST_F(ScrollBarTest, OnDrawPaintsTheWholeBarWhichStillScrolls) {
  auto* bar = make<TKaloScrollBar>(10, 10, 200, 17);
  bar->setRange(0, 50);
  bar->setValue(10);
  TObject* sender = nullptr;
  RECT seen{-1, -1, -1, -1};
  int drawnValue = -1;
  bar->OnDraw = [&](TObject* s, HDC dc, RECT* rect) {
    sender = s;
    seen = *rect;
    drawnValue = bar->value();
    Fill(dc, *rect, RGB(200, 0, 0));
    Fill(dc, 4 * bar->value(), 0, 4 * bar->value() + 4, rect->bottom, RGB(0, 0, 200));
  };
  bar->Repaint();
  settle();
  EXPECT_EQ(sender, bar);
  EXPECT_EQ(seen.left, 0);
  EXPECT_EQ(seen.top, 0);
  EXPECT_EQ(seen.right, 200);
  EXPECT_EQ(seen.bottom, 17);
  QImage shown = form().grab().toImage();
  EXPECT_EQ(At(shown, 10, 10), Rgb(200, 0, 0));
  EXPECT_EQ(At(shown, 209, 26), Rgb(200, 0, 0));
  EXPECT_EQ(At(shown, 10 + 40, 18), Rgb(0, 0, 200));
  EXPECT_EQ(SendMessage(bar->Handle(), WM_ERASEBKGND, 0, 0), 1);

  // A click on the arrow at the right end steps once, as on a stock bar.
  mouse(WM_LBUTTONDOWN, 10 + 196, 18);
  mouse(WM_LBUTTONUP, 10 + 196, 18);
  settle();
  EXPECT_EQ(bar->value(), 11);
  EXPECT_EQ(drawnValue, 11);
  shown = form().grab().toImage();
  EXPECT_EQ(At(shown, 10 + 44, 18), Rgb(0, 0, 200));
  EXPECT_EQ(At(shown, 10 + 40, 18), Rgb(200, 0, 0));
  bar->setValue(80);
  EXPECT_EQ(bar->value(), 50);

  // Without the handler again it is a stock bar.
  bar->OnDraw = nullptr;
  bar->update();
  settle();
  EXPECT_NE(At(form().grab().toImage(), 10, 10), Rgb(200, 0, 0));
}

}  // namespace
}  // namespace controls
