/*
 * Wraps a filtered line edit in a framed box and keeps the box itself out of typing. Typed
 * characters and input method commits both pass through DateEditCharacter, so they follow the same
 * rules. The picker paints background and frame, lays the edit inside them, and hands key-down,
 * key-up and focus messages on to it.
 */
#include "controls/XPDateTimePicker.h"

#include <algorithm>

#include "controls/PaintKit.h"
#include "controls/XPColours.h"
#include "controls/XPEdit.h"

namespace controls {

unsigned DateEditCharacter(unsigned character) {
  // Character 8 is backspace. With the separators below, typing 1/2.24 gives 1-2-24.
  if ((character >= '0' && character <= '9') || character == 8) return character;
  switch (character) {
    case ',':
    case '-':
    case '.':
    case '/':
    case '\\':
      return '-';
    default:
      return 0;
  }
}

TDateTimeEdit::TDateTimeEdit(QWidget* owner) : XPControl<QLineEdit>(owner) { setFrame(false); }

LRESULT TDateTimeEdit::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Dialog keys skip the filter, which would refuse them and so keep them from the stock widget
  // and the dialog.
  if (msg == WM_CHAR && !IsDialogKeyCharacter(static_cast<unsigned>(wParam))) {
    const unsigned c = DateEditCharacter(static_cast<unsigned>(wParam));
    if (c == 0) return 0;
    wParam = c;
  }
  return Inherited(msg, wParam, lParam);
}

void TDateTimeEdit::inputMethodEvent(QInputMethodEvent* e) {
  const QString commit = e->commitString();
  if (commit.isEmpty()) {
    // Without committed text there is nothing to filter, so composition updates pass unchanged.
    XPControl<QLineEdit>::inputMethodEvent(e);
    return;
  }
  // Backspace only means something typed; in a commit it is dropped.
  QString kept;
  for (const QChar ch : commit) {
    const unsigned c = DateEditCharacter(ch.unicode());
    if (c >= 0x20) kept += QChar(static_cast<char16_t>(c));
  }
  QInputMethodEvent filtered(e->preeditString(), e->attributes());
  filtered.setCommitString(kept, e->replacementStart(), e->replacementLength());
  XPControl<QLineEdit>::inputMethodEvent(&filtered);
}

TXPDateTimePicker::TXPDateTimePicker(QWidget* owner) : XPControl<QWidget>(owner), edit_(new TDateTimeEdit(this)) {
  // The edit takes the picker's font (Qt hands it on to children) and is its
  // tab stop from the start.
  SetTabStop(true);
  // For a 100 x 24 box the edit gets 88 x 20 at (2, 2), leaving 10 pixels at the right.
  PlaceEdit();
}

void TXPDateTimePicker::PlaceEdit() {
  // Inside the frame, with room at the right.
  edit_->setGeometry(2, 2, std::max(0, width() - 12), std::max(0, height() - 4));
}

void TXPDateTimePicker::resizeEvent(QResizeEvent* e) {
  PlaceEdit();
  XPControl<QWidget>::resizeEvent(e);
}

void TXPDateTimePicker::PaintControl(HDC dc) {
  const QColor base = palette().color(QPalette::Base);
  Fill(dc, 0, 0, width(), height(),
       RGB(static_cast<BYTE>(base.red()), static_cast<BYTE>(base.green()), static_cast<BYTE>(base.blue())));
  // Qualified because the base class has a member named Frame that would hide the drawing
  // function.
  controls::Frame(dc, 0, 0, width(), height(), kFrameColour);
}

LRESULT TXPDateTimePicker::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      return edit_->Handle() != 0 ? SendMessage(edit_->Handle(), msg, wParam, lParam)
                                  : edit_->WndProc(msg, wParam, lParam);
    case WM_SETFOCUS: {
      // This may give Qt's focus to the box, so it must run before the focus moves on to the edit.
      const LRESULT result = Inherited(msg, wParam, lParam);
      edit_->selectAll();
      if (edit_->Handle() != 0)
        ::SetFocus(edit_->Handle());
      else
        edit_->setFocus(Qt::OtherFocusReason);
      return result;
    }
    default:
      return Inherited(msg, wParam, lParam);
  }
}

}  // namespace controls
