#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "ControlsFixture.h"
#include "controls/QtMessages.h"
#include "controls/SpinPainter.h"
#include "controls/XPButton.h"
#include "controls/XPComboBox.h"
#include "controls/XPEdit.h"
#include "controls/XPUpDown.h"
#include "platform/painting/Dc.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/TForm.h"

namespace controls {
namespace {

using testing::At;
using testing::ControlsTest;
using testing::Rgb;

TEST(PriceEditFilter, AcceptsOnlyWhatCanBelongToASignedDecimal) {
  struct Row {
    const char* text;
    int selStart, selEnd;
    unsigned ch;
    bool accepted;
  };
  const QString longText = QString(63, QLatin1Char('1')) + QLatin1Char('.');
  const Row rows[] = {
      {"", 0, 0, '0', true},      {"12", 2, 2, '9', true},     {"12", 2, 2, 8, true},
      {"", 0, 0, 8, true},        {"12", 2, 2, '.', true},     {"12.5", 4, 4, '.', false},
      {"12.5", 0, 4, '.', false}, {"12", 0, 0, '-', true},     {"", 0, 0, '-', true},
      {"12", 1, 1, '-', false},   {"12", 0, 2, '-', false},    {"12", 2, 2, '-', false},
      {"12", 2, 2, 'a', false},   {"12", 2, 2, ' ', false},    {"12", 2, 2, '+', false},
      {"12", 0, 2, 3, false},                                   // Ctrl+C
      {"12", 0, 2, 24, false},                                  // Ctrl+X
      {"12", 2, 2, 22, false},                                  // Ctrl+V
      {"12", 2, 2, 13, false},    {"12", 2, 2, 0x4E2D, false},  // a Chinese character
  };
  for (const Row& row : rows)
    EXPECT_EQ(PriceEditAccepts(QString::fromLatin1(row.text), row.selStart, row.selEnd, row.ch), row.accepted)
        << "'" << row.text << "' sel " << row.selStart << "-" << row.selEnd << " char " << row.ch;
  // Only the first 63 characters are searched for a point.
  EXPECT_TRUE(PriceEditAccepts(longText, 64, 64, '.'));
  EXPECT_FALSE(PriceEditAccepts(QString(62, QLatin1Char('1')) + QLatin1Char('.'), 63, 63, '.'));
}

class EditSpinTest : public ControlsTest {
 protected:
  // An edit with an up-down beside it showing its position: 5 of 0 to 30.
  TXPUpDown* SpinWithEdit(TXPEdit** edit) {
    *edit = make<TXPEdit>(10, 10, 40, 21);
    auto* spin = make<TXPUpDown>(50, 10, 15, 21);
    spin->Max = 30;
    spin->SetAssociate(*edit);
    spin->SetPosition(5);
    return spin;
  }
};

TEST_F(EditSpinTest, PriceEditFiltersTypingButNotCodeOrContextPaste) {
  auto* edit = make<TXPPriceEdit>(10, 10, 100, 21);
  SetFocus(edit->Handle());
  for (char c : std::string("-1a2.5.x")) driver().Char(static_cast<unsigned char>(c), edit->Handle());
  driver().ProcessPending();
  EXPECT_EQ(edit->text(), QString("-12.5"));
  driver().Char(8, edit->Handle());  // backspace
  driver().ProcessPending();
  EXPECT_EQ(edit->text(), QString("-12."));
  QApplication::clipboard()->setText("abc");
  driver().Char(22, edit->Handle());  // Ctrl+V typed: refused
  driver().ProcessPending();
  EXPECT_EQ(edit->text(), QString("-12."));
  edit->paste();  // the context menu's paste is not filtered
  EXPECT_EQ(edit->text(), QString("-12.abc"));
  edit->setText(QString::fromUtf8("对手价"));
  EXPECT_EQ(edit->text(), QString::fromUtf8("对手价"));
}

// An input method commits whole strings: they pass the same filter.
TEST_F(EditSpinTest, PriceEditFiltersTextCommittedByAnInputMethod) {
  auto* edit = make<TXPPriceEdit>(10, 10, 100, 21);
  const struct {
    const char* before;
    const char* commit;
    const char* after;
  } rows[] = {
      {"", "12五ab", "12"},
      {"", "-1.5.-3", "-1.53"},
      {"7", "-8", "78"},  // the caret is after the 7: no sign
      {"", "\b9", "9"},
  };
  for (const auto& row : rows) {
    edit->setText(QString::fromUtf8(row.before));
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8(row.commit));
    QCoreApplication::sendEvent(edit, &commit);
    EXPECT_EQ(edit->text(), QString::fromUtf8(row.after)) << row.commit;
  }
}

// Editing keys reach a price field as X delivers them: a key code and the
// text X gives it (Delete carries U+007F, Ctrl+letters their control
// characters, arrows and Home none). Keys that move or edit work; the copy,
// cut, paste, select-all and undo shortcuts type a control character and are
// refused. The same for a form's line edit with the price keys and for the
// control set's own price edit.
TEST_F(EditSpinTest, PriceFieldsTakeEditingKeysAsXDeliversThem) {
  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* text;
  };
  const Key del{Qt::Key_Delete, Qt::NoModifier, "\x7f"}, back{Qt::Key_Backspace, Qt::NoModifier, "\b"},
      home{Qt::Key_Home, Qt::NoModifier, ""}, end{Qt::Key_End, Qt::NoModifier, ""},
      left{Qt::Key_Left, Qt::NoModifier, ""}, right{Qt::Key_Right, Qt::NoModifier, ""},
      shiftHome{Qt::Key_Home, Qt::ShiftModifier, ""}, shiftRight{Qt::Key_Right, Qt::ShiftModifier, ""},
      ctrlA{Qt::Key_A, Qt::ControlModifier, "\x01"}, ctrlC{Qt::Key_C, Qt::ControlModifier, "\x03"},
      ctrlV{Qt::Key_V, Qt::ControlModifier, "\x16"}, ctrlX{Qt::Key_X, Qt::ControlModifier, "\x18"},
      ctrlZ{Qt::Key_Z, Qt::ControlModifier, "\x1a"}, six{Qt::Key_6, Qt::NoModifier, "6"},
      seven{Qt::Key_7, Qt::NoModifier, "7"}, minus{Qt::Key_Minus, Qt::NoModifier, "-"};
  struct Case {
    const char* name;
    int caret;
    std::vector<Key> keys;
    const char* after;
  };
  const Case cases[] = {
      {"Delete", 2, {del, six}, "3660"},
      {"BackSpace", 2, {back, six}, "3650"},
      {"Home", 4, {home, minus}, "-3650"},
      {"End", 0, {end, seven}, "36507"},
      {"arrows", 4, {left, left, back, right, seven}, "3570"},
      {"selection", 2, {shiftHome, del}, "50"},
      {"selection typed over", 0, {shiftRight, shiftRight, seven}, "750"},
      {"Ctrl+A", 4, {ctrlA, seven}, "36507"},
      {"Ctrl+X", 0, {shiftRight, ctrlX}, "3650"},
      {"Ctrl+C then Ctrl+V", 0, {shiftRight, ctrlC, end, ctrlV}, "3650"},
      {"Ctrl+Z", 4, {seven, ctrlZ}, "36507"},
  };
  QLineEdit formField(&form());
  TakePriceKeys(&formField);
  formField.show();
  auto* own = make<TXPPriceEdit>(10, 10, 100, 21);
  for (QLineEdit* field : {&formField, static_cast<QLineEdit*>(own)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(field == own ? "price edit, " : "form field, ") + c.name);
      QApplication::clipboard()->setText("abc");
      field->setText("3650");
      field->setCursorPosition(c.caret);
      for (const Key& k : c.keys) {
        QKeyEvent press(QEvent::KeyPress, k.key, k.mods, QString::fromLatin1(k.text));
        QCoreApplication::sendEvent(field, &press);
        driver().ProcessPending();
        QKeyEvent release(QEvent::KeyRelease, k.key, k.mods, QString::fromLatin1(k.text));
        QCoreApplication::sendEvent(field, &release);
        driver().ProcessPending();
      }
      EXPECT_EQ(field->text().toStdString(), c.after);
      EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "abc");
    }
  }
}

// Return in a modal dialog's edit presses the dialog's default button and
// Escape closes it, as they do from the stock edit, also from the price edit
// that types neither; a key the edit takes stays there.
TEST_F(EditSpinTest, ReturnAndEscapeInAnEditReachTheDialog) {
  // The price edit's typing rule judges only typed characters: Return and
  // Escape are the form's keys there too.
  for (const bool price : {false, true})
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Left}) {
      SCOPED_TRACE(key);
      SCOPED_TRACE(price ? "price edit" : "edit");
      platform::TForm dialog(&form());
      dialog.setGeometry(500, 400, 300, 120);
      QLineEdit* edit = price ? static_cast<QLineEdit*>(new TXPPriceEdit(&dialog)) : new TXPEdit(&dialog);
      edit->setGeometry(10, 10, 200, 21);
      edit->setText("15");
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
      edit->setFocus();
      edit->setCursorPosition(2);
      const QString text = key == Qt::Key_Return ? "\r" : key == Qt::Key_Escape ? "\x1b" : "";
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
      QCoreApplication::sendEvent(edit, &press);
      driver().ProcessPending();
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
      QCoreApplication::sendEvent(edit, &release);
      driver().ProcessPending();
      EXPECT_EQ(pressed, key == Qt::Key_Return ? 1 : 0);
      EXPECT_EQ(dialog.isVisible(), key == Qt::Key_Left) << "Return and Escape end the dialog";
      if (key == Qt::Key_Left) EXPECT_EQ(edit->cursorPosition(), 1) << "the edit keeps the keys it takes";
    }
}

// A window-wide key filter (the main window's hot keys and keyboard wizard)
// leaves alone what is typed into an edit, which it knows by the edit's
// answer to the line-count query. Every member that takes typing answers it;
// a button or a drop-down list does not.
TEST_F(EditSpinTest, TypingMembersAnswerTheLineCountQuery) {
  auto* edit = make<TXPEdit>(10, 10, 100, 21);
  auto* price = make<TXPPriceEdit>(10, 40, 100, 21);
  auto* memo = make<TXPMemo>(10, 70, 100, 60);
  memo->setPlainText("a\nb\nc");
  auto* typed = make<TXPComboBox>(120, 10, 100, 21);
  typed->setEditable(true);
  auto* list = make<TXPComboBox>(120, 40, 100, 21);
  list->addItem("a");
  auto* button = make<TXPButton>(120, 70, 75, 23);
  const struct {
    const char* name;
    HWND handle;
    LRESULT lines;
  } rows[] = {{"edit", edit->Handle(), 1},           {"price edit", price->Handle(), 1},
              {"memo", memo->Handle(), 3},           {"editable combo box", typed->Handle(), 1},
              {"drop-down list", list->Handle(), 0}, {"button", button->Handle(), 0}};
  for (const auto& row : rows) EXPECT_EQ(SendMessage(row.handle, kLineCountQuery, 0, 0), row.lines) << row.name;

  // Such a filter, which takes every character typed elsewhere: the edits keep theirs.
  const platform::MessageHook previous = platform::SetMessageHook([](MSG& msg, bool& handled) {
    if (msg.message == WM_CHAR && SendMessage(GetFocus(), kLineCountQuery, 0, 0) < 1) handled = true;
  });
  for (const auto& [field, handle] : {std::pair<QLineEdit*, HWND>{edit, edit->Handle()}, {price, price->Handle()}}) {
    SetFocus(handle);
    driver().Char('7', handle);
    driver().ProcessPending();
    EXPECT_EQ(field->text(), QString("7"));
  }
  platform::SetMessageHook(previous);
}

// The focus change's reason reaches the stock edit: entered by Tab, an edit
// selects its text, so what is typed replaces it; a click leaves the caret.
TEST_F(EditSpinTest, AnEditEnteredByTabSelectsItsText) {
  form().activateWindow();
  QApplication::setActiveWindow(&form());
  for (const bool price : {false, true}) {
    SCOPED_TRACE(price ? "price edit" : "edit");
    auto* first = make<TXPEdit>(10, 10, 100, 21);
    QLineEdit* second = price ? static_cast<QLineEdit*>(make<TXPPriceEdit>(10, 40, 100, 21))
                              : static_cast<QLineEdit*>(make<TXPEdit>(10, 40, 100, 21));
    second->setText("3721");
    second->setCursorPosition(0);
    first->setFocus(Qt::OtherFocusReason);
    second->setFocus(Qt::TabFocusReason);
    driver().ProcessPending();
    EXPECT_EQ(second->selectedText(), QString("3721"));
    first->setFocus(Qt::OtherFocusReason);
    second->deselect();
    second->setFocus(Qt::MouseFocusReason);
    driver().ProcessPending();
    EXPECT_FALSE(second->hasSelectedText());
    delete first;
    delete second;
  }
}

TEST_F(EditSpinTest, EditFrameHasTwoRings) {
  auto* edit = make<TXPEdit>(10, 10, 100, 21);
  const QImage picture = edit->Picture();
  EXPECT_EQ(At(picture, 0, 10), Rgb(127, 157, 185));
  EXPECT_EQ(At(picture, 50, 20), Rgb(127, 157, 185));
  const QColor base = edit->palette().color(QPalette::Base);
  EXPECT_EQ(At(picture, 1, 10), Rgb(base.red(), base.green(), base.blue()));
  EXPECT_EQ(At(picture, 50, 19), Rgb(base.red(), base.green(), base.blue()));
  auto* memo = make<TXPMemo>(10, 40, 100, 60);
  EXPECT_EQ(At(memo->Picture(), 0, 30), Rgb(127, 157, 185));
  EXPECT_EQ(At(memo->Picture(), 99, 30), Rgb(127, 157, 185));
  // The rich edit has its ring only while its border style is single.
  auto* rich = make<TXPRichEdit>(10, 110, 100, 60);
  EXPECT_EQ(rich->BorderStyle(), TBorderStyle::bsSingle);
  const QRgb ringed = At(rich->Picture(), 0, 30);
  rich->SetBorderStyle(TBorderStyle::bsNone);
  EXPECT_EQ(rich->BorderStyle(), TBorderStyle::bsNone);
  EXPECT_NE(At(rich->Picture(), 0, 30), ringed);
  // A control's hint is the tip it shows.
  rich->SetHint(QString::fromUtf8("提示"));
  EXPECT_EQ(rich->toolTip(), QString::fromUtf8("提示"));
  EXPECT_EQ(rich->Hint(), QString::fromUtf8("提示"));
}

QImage PaintDrop(DropState state) {
  QImage image(40, 21, QImage::Format_RGB32);
  image.fill(qRgb(255, 255, 255));
  platform::Dc dc(image);
  PaintComboDropButton(&dc, RECT{23, 3, 38, 18}, 21, state, RGB(255, 255, 255));
  return image;
}

TEST(SpinPainter, DropButtonFacesFrameAndChevron) {
  const QImage normal = PaintDrop(DropState::kNormal);
  EXPECT_EQ(At(normal, 30, 1), Rgb(183, 207, 251));  // top raised by 2
  EXPECT_EQ(At(normal, 23, 5), Rgb(127, 157, 185));  // left line
  // Chevron around cx = 23 + 14 / 2 = 30, cy = 1 + 17 / 2 = 9.
  EXPECT_EQ(At(normal, 27, 7), Rgb(77, 97, 133));
  EXPECT_EQ(At(normal, 30, 12), Rgb(77, 97, 133));
  EXPECT_EQ(At(normal, 30, 9), Rgb(183, 207, 251));  // the chevron's notch
  EXPECT_EQ(At(PaintDrop(DropState::kHot), 25, 15), Rgb(221, 239, 253));
  EXPECT_EQ(At(PaintDrop(DropState::kPressed), 25, 15), Rgb(138, 165, 244));
  EXPECT_TRUE(testing::MatchesGolden(normal, "combo_drop_normal"));
  EXPECT_TRUE(testing::MatchesGolden(PaintDrop(DropState::kHot), "combo_drop_hot"));
  EXPECT_TRUE(testing::MatchesGolden(PaintDrop(DropState::kPressed), "combo_drop_pressed"));
}

QImage PaintSpin(int w, int h, int state) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(qRgb(0, 0, 0));
  platform::Dc dc(image);
  PaintUpDown(&dc, w, h, state);
  return image;
}

TEST(SpinPainter, UpDownHalvesAndArrows) {
  const QImage none = PaintSpin(15, 21, 0);
  EXPECT_EQ(At(none, 0, 0), Rgb(127, 157, 185));
  EXPECT_EQ(At(none, 14, 10), Rgb(127, 157, 185));
  EXPECT_EQ(At(none, 0, 20), Rgb(127, 157, 185));
  EXPECT_EQ(At(none, 0, 10), Rgb(183, 207, 251));  // left edge open
  // cx = 7, q = 5, b = 15: up tip at (7, 4), down tip at (7, 16).
  EXPECT_EQ(At(none, 7, 4), Rgb(77, 97, 133));
  EXPECT_EQ(At(none, 7, 16), Rgb(77, 97, 133));
  EXPECT_EQ(At(none, 7, 7), Rgb(183, 207, 251));
  EXPECT_EQ(At(none, 4, 7), Rgb(77, 97, 133));
  const QImage upperHot = PaintSpin(15, 21, 3);
  EXPECT_EQ(At(upperHot, 0, 1), Rgb(152, 177, 228));
  EXPECT_EQ(At(upperHot, 2, 3), Rgb(221, 239, 253));
  EXPECT_EQ(At(upperHot, 2, 14), Rgb(183, 207, 251));
  const QImage lowerPressed = PaintSpin(15, 21, 2);
  EXPECT_EQ(At(lowerPressed, 0, 10), Rgb(133, 146, 217));  // lower half from y = 21 - 11
  EXPECT_EQ(At(lowerPressed, 2, 14), Rgb(138, 165, 244));
  for (int state = 0; state <= 4; ++state)
    EXPECT_TRUE(testing::MatchesGolden(PaintSpin(15, 21, state), ("updown_state" + std::to_string(state)).c_str()));
}

TEST_F(EditSpinTest, UpDownStepsRepeatsAndHonoursTheVeto) {
  auto* spin = make<TXPUpDown>(100, 10, 15, 21);
  spin->Max = 5;
  int clicks = 0;
  std::vector<int> asked;
  int refuse = -1;
  spin->OnChanging = [&](TObject*, int next, bool* allow) {
    asked.push_back(next);
    if (next == refuse) *allow = false;
  };
  spin->OnClick = [&](TObject*, TUDBtnType) { ++clicks; };
  mouse(WM_MOUSEMOVE, 105, 12);
  EXPECT_EQ(spin->State(), 3);
  mouse(WM_LBUTTONDOWN, 105, 12);
  EXPECT_EQ(spin->State(), 1);
  EXPECT_EQ(spin->Position(), 1);
  driver().RunFor(TXPUpDown::kRepeatDelayMs);
  EXPECT_EQ(spin->Position(), 2);
  refuse = 3;
  driver().RunFor(TXPUpDown::kRepeatIntervalMs);
  EXPECT_EQ(spin->Position(), 2);  // refused
  refuse = -1;
  driver().RunFor(TXPUpDown::kRepeatIntervalMs * 5);
  EXPECT_EQ(spin->Position(), 5);  // stops at the top without wrapping
  mouse(WM_LBUTTONUP, 105, 12);
  EXPECT_EQ(spin->State(), 3);
  driver().RunFor(1000);
  EXPECT_EQ(spin->Position(), 5);
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 3, 4, 5}));
  EXPECT_EQ(clicks, 8);

  struct Row {
    int min, max, increment, start;
    bool wrap;
    TUDBtnType button;
    int expected;
  };
  const Row rows[] = {{0, 100, 1, 0, false, TUDBtnType::btPrev, 0},
                      {0, 100, 1, 0, true, TUDBtnType::btPrev, 100},
                      {0, 100, 7, 98, false, TUDBtnType::btNext, 100},
                      {0, 100, 7, 98, true, TUDBtnType::btNext, 0},
                      {-5, 5, 2, 0, false, TUDBtnType::btPrev, -2}};
  spin->OnChanging = nullptr;
  for (const Row& row : rows) {
    spin->Min = row.min;
    spin->Max = row.max;
    spin->Increment = row.increment;
    spin->Wrap = row.wrap;
    spin->SetPosition(row.start);
    spin->Step(row.button);
    EXPECT_EQ(spin->Position(), row.expected) << row.start << " step " << row.increment;
  }
}

// A number typed into the edit beside the up-down is where the next step
// starts from; text that is no number leaves the position as it was.
TEST_F(EditSpinTest, UpDownStepsFromTheNumberTypedIntoItsEdit) {
  TXPEdit* edit = nullptr;
  TXPUpDown* spin = SpinWithEdit(&edit);
  std::vector<int> asked;
  spin->OnChanging = [&](TObject*, int next, bool*) { asked.push_back(next); };
  struct Row {
    const char* typed;
    TUDBtnType button;
    int expected;
  };
  const Row rows[] = {{"20", TUDBtnType::btNext, 21}, {"12", TUDBtnType::btPrev, 11}, {"abc", TUDBtnType::btPrev, 10}};
  for (const Row& row : rows) {
    edit->setText(row.typed);
    spin->Step(row.button);
    EXPECT_EQ(spin->Position(), row.expected) << row.typed;
    EXPECT_EQ(edit->text().toInt(), row.expected) << row.typed;
  }
  EXPECT_EQ(asked, (std::vector<int>{21, 11, 10}));
}

// Up and Down typed into the edit step the spin as its arrows do, from the
// number typed there, through the owner's veto; other keys, keys with a
// modifier and a spin with the arrow keys off leave them to the edit.
TEST_F(EditSpinTest, UpAndDownInTheAssociateEditStepIt) {
  TXPEdit* edit = nullptr;
  TXPUpDown* spin = SpinWithEdit(&edit);
  bool allow = true;
  spin->OnChanging = [&](TObject*, int, bool* allowChange) { *allowChange = allow; };
  const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(edit, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(edit, &up);
    driver().ProcessPending();
  };
  press(Qt::Key_Up);
  EXPECT_EQ(spin->Position(), 6);
  EXPECT_EQ(edit->text(), QString("6"));
  edit->setText("20");
  press(Qt::Key_Down);
  EXPECT_EQ(spin->Position(), 19);
  press(Qt::Key_Up, Qt::KeypadModifier);
  EXPECT_EQ(spin->Position(), 20) << "the keypad's arrows are arrows";
  press(Qt::Key_Up, Qt::ShiftModifier);
  press(Qt::Key_Left);
  EXPECT_EQ(spin->Position(), 20);
  allow = false;
  press(Qt::Key_Up);
  EXPECT_EQ(edit->text(), QString("20")) << "a refused step leaves the edit";
  allow = true;
  spin->ArrowKeys = false;
  press(Qt::Key_Down);
  EXPECT_EQ(spin->Position(), 20);
  spin->ArrowKeys = true;
  auto* other = make<TXPEdit>(10, 40, 40, 21);
  spin->SetAssociate(other);
  press(Qt::Key_Up);
  EXPECT_EQ(spin->Position(), 20) << "the former associate's keys are its own again";
}

// A box that opens while an arrow is held takes the mouse and its release:
// the steps stop there, however long the pointer then rests on the arrow.
TEST_F(EditSpinTest, UpDownStopsRepeatingWhenABoxTakesTheMouse) {
  auto* spin = make<TXPUpDown>(100, 10, 15, 21);
  spin->Max = 100;
  mouse(WM_LBUTTONDOWN, 105, 12);
  EXPECT_EQ(spin->Position(), 1);
  MessageBox(0, "text", "caption", MB_OK);
  driver().RunFor(TXPUpDown::kRepeatDelayMs + TXPUpDown::kRepeatIntervalMs * 5);
  EXPECT_EQ(spin->Position(), 1);
  EXPECT_NE(spin->State(), 1) << "the arrow no longer looks held";
}

TEST_F(EditSpinTest, UpDownOddHeightMiddleRowHighlightsNeither) {
  auto* spin = make<TXPUpDown>(100, 10, 15, 21);  // rows 0-9 upper, 11-20 lower
  mouse(WM_MOUSEMOVE, 105, 10 + 10);
  EXPECT_EQ(spin->State(), 0);
  mouse(WM_LBUTTONDOWN, 105, 10 + 10);
  EXPECT_EQ(spin->State(), 0);
  EXPECT_EQ(spin->Position(), 0);
  mouse(WM_LBUTTONUP, 105, 10 + 10);
  mouse(WM_MOUSEMOVE, 105, 10 + 11);
  EXPECT_EQ(spin->State(), 4);
  mouse(WM_MOUSEMOVE, 300, 200);
  EXPECT_EQ(spin->State(), 0);
  // A double click is a second press.
  mouse(WM_LBUTTONDOWN, 105, 25);
  mouse(WM_LBUTTONUP, 105, 25);
  spin->SetPosition(50);
  mouse(WM_LBUTTONDBLCLK, 105, 25);
  mouse(WM_LBUTTONUP, 105, 25);
  EXPECT_EQ(spin->Position(), 49);
}

TEST_F(EditSpinTest, ComboDropButtonFollowsTheMouseOverTheWholeControl) {
  auto* combo = make<TXPComboBox>(10, 10, 120, 21);
  combo->addItems({"a", "b"});
  mouse(WM_MOUSEMOVE, 15, 15);  // over the text part
  EXPECT_EQ(combo->ButtonState(), DropState::kHot);
  const RECT button = combo->DropButtonRect();
  const QImage hot = combo->Picture();
  EXPECT_EQ(At(hot, button.left + 1, button.bottom - 2), Rgb(221, 239, 253));
  mouse(WM_LBUTTONDOWN, 15, 15);
  EXPECT_EQ(combo->ButtonState(), DropState::kPressed);
  combo->hidePopup();
  mouse(WM_LBUTTONUP, 300, 200);  // released outside
  EXPECT_EQ(combo->ButtonState(), DropState::kNormal);
  mouse(WM_MOUSEMOVE, 15, 15);
  mouse(WM_MOUSEMOVE, 300, 200);
  EXPECT_EQ(combo->ButtonState(), DropState::kNormal);
}

}  // namespace
}  // namespace controls
