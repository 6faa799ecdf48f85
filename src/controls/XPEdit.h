// The text-entry members: TXPEdit (plain edit), TXPPriceEdit (edit for prices
// and other decimal numbers, which refuses every typed character that cannot
// belong to a signed decimal number), TXPMemo and TXPRichEdit. They keep the
// stock editing behaviour and change only the frame and the accepted keys.
// GUI thread only.
#pragma once

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "controls/XPControl.h"

namespace controls {

class TXPEdit : public XPControl<QLineEdit> {
 public:
  explicit TXPEdit(QWidget* owner = nullptr) : XPControl<QLineEdit>(owner) {}

 protected:
  FlatFrame Frame() const override { return FlatFrame::kDouble; }
};

// Whether the price edit lets a typed character through, given its text and
// selection (start and end, equal when nothing is selected): digits and
// backspace; '.' when the first 63 characters hold none yet; '-' only with the
// caret at the very start and nothing selected. Everything else, control
// characters included (so Ctrl+C, Ctrl+X and Ctrl+V do nothing), is refused.
bool PriceEditAccepts(const QString& text, int selectionStart, int selectionEnd, unsigned character);
// Return, Escape and Tab belong to the form (its default button, its close,
// the next field): an edit that filters what is typed still hands them to the
// stock edit, which types none of them and leaves them to the form.
inline bool IsDialogKeyCharacter(unsigned character) {
  return character == '\r' || character == '\n' || character == '\t' || character == 0x1B;
}
// Gives a line edit of a form the price edit's key rule: a typed character
// that cannot belong to a signed decimal number is swallowed before the field
// sees it. Enter, Escape and Tab pass on to the form's key routing. The keys
// are also watched on `keysFrom` (an editable combo box hands its keys to its
// line edit without filters).
void TakePriceKeys(QLineEdit* field, QObject* keysFrom = nullptr);
// Text the user puts into a number field other than by typing (a paste from
// the menu, a drop) passes the price edit's key rule character by character,
// as if typed: "3,500" becomes 3500, never 3. Text set by code stays as set.
void FilterPastedPrice(QLineEdit* field);

class TXPPriceEdit : public XPControl<QLineEdit> {
 public:
  explicit TXPPriceEdit(QWidget* owner = nullptr) : XPControl<QLineEdit>(owner) {}

  // Typed characters pass the filter; Return, Escape and Tab go on to the
  // form as from the plain edit; text set by code and paste from the context
  // menu do not go through it.
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  FlatFrame Frame() const override { return FlatFrame::kDouble; }
  // Text an input method commits is typed text too: each of its characters
  // passes the same filter.
  void inputMethodEvent(QInputMethodEvent* e) override;
};

class TXPMemo : public XPControl<QPlainTextEdit> {
 public:
  explicit TXPMemo(QWidget* owner = nullptr);

 protected:
  FlatFrame Frame() const override { return FlatFrame::kSingle; }
};

enum class TBorderStyle { bsNone, bsSingle };

class TXPRichEdit : public XPControl<QTextEdit> {
 public:
  explicit TXPRichEdit(QWidget* owner = nullptr);

  TBorderStyle BorderStyle() const { return border_; }
  void SetBorderStyle(TBorderStyle style);

 protected:
  FlatFrame Frame() const override { return border_ == TBorderStyle::bsSingle ? FlatFrame::kSingle : FlatFrame::kNone; }

 private:
  TBorderStyle border_ = TBorderStyle::bsSingle;
};

}  // namespace controls
