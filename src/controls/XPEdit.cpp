#include "controls/XPEdit.h"

namespace controls {

bool PriceEditAccepts(const QString& text, int selectionStart, int selectionEnd, unsigned character) {
  if ((character >= '0' && character <= '9') || character == 8) return true;
  // The text is read into a 64-byte buffer: only its first 63 characters count.
  if (character == '.') return !text.left(63).contains(QLatin1Char('.'));
  if (character == '-') return selectionStart == 0 && selectionEnd == 0;
  return false;
}

LRESULT TXPPriceEdit::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CHAR) {
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int end = hasSelectedText() ? selectionStart() + static_cast<int>(selectedText().size()) : cursorPosition();
    if (!PriceEditAccepts(text(), start, end, static_cast<unsigned>(wParam))) return 0;
  }
  return Inherited(msg, wParam, lParam);
}

TXPMemo::TXPMemo(QWidget* owner) : XPControl<QPlainTextEdit>(owner) {
  setFrameShape(QFrame::Box);
  setLineWidth(1);
}

TXPRichEdit::TXPRichEdit(QWidget* owner) : XPControl<QTextEdit>(owner) { SetBorderStyle(TBorderStyle::bsSingle); }

void TXPRichEdit::SetBorderStyle(TBorderStyle style) {
  border_ = style;
  setFrameShape(style == TBorderStyle::bsSingle ? QFrame::Box : QFrame::NoFrame);
  setLineWidth(1);
  update();
}

}  // namespace controls
