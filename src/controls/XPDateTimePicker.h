// TXPDateTimePicker: a date field in the flat frame, holding one child edit
// that takes only the characters of a date: digits and backspace, with the
// usual separators (, - . / \) all typed as '-'. It keeps no date value and
// opens no calendar: the owner reads and sets the edit's text. GUI thread only.
#pragma once

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QWidget>

#include "controls/XPControl.h"

namespace controls {

// What the date edit makes of a typed character: the character itself for
// digits and backspace, '-' for a separator, 0 when it is refused (letters,
// spaces, control characters, so Ctrl+C, Ctrl+X and Ctrl+V do nothing).
unsigned DateEditCharacter(unsigned character);

// The picker's child edit: frameless, each typed character through the date
// filter (Return and Escape go on to the dialog). Text set by code and paste
// from the context menu are not filtered.
class TDateTimeEdit : public XPControl<QLineEdit> {
 public:
  explicit TDateTimeEdit(QWidget* owner = nullptr);

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  // Text an input method commits is typed text too.
  void inputMethodEvent(QInputMethodEvent* e) override;
};

class TXPDateTimePicker : public XPControl<QWidget> {
 public:
  explicit TXPDateTimePicker(QWidget* owner = nullptr);

  TDateTimeEdit* Edit() const { return edit_; }
  QString Text() const { return edit_->text(); }
  void SetText(const QString& text) { edit_->setText(text); }

  // Whether Tab reaches the field. The edit is the tab stop: the box itself
  // never keeps the focus, so Shift+Tab out of the edit does not land on it.
  bool TabStop() const { return (edit_->focusPolicy() & Qt::TabFocus) != 0; }
  void SetTabStop(bool stop) { edit_->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus); }

  // Focus given to the box goes to the edit with all its text selected; keys
  // that reach the box go on to the edit.
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  bool SelfPainted() const override { return true; }
  void PaintControl(HDC dc) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void PlaceEdit();

  TDateTimeEdit* edit_;
};

}  // namespace controls
