#include "controls/XPEdit.h"

#include <QKeyEvent>
#include <memory>
#include <vector>

#include "controls/QtMessages.h"

namespace controls {

bool PriceEditAccepts(const QString& text, int selectionStart, int selectionEnd, unsigned character) {
  if ((character >= '0' && character <= '9') || character == 8) return true;
  // The text is read into a 64-byte buffer: only its first 63 characters count.
  if (character == '.') return !text.left(63).contains(QLatin1Char('.'));
  if (character == '-') return selectionStart == 0 && selectionEnd == 0;
  return false;
}

namespace {

class PriceKeys : public QObject {
 public:
  PriceKeys(QLineEdit* field, QObject* keysFrom) : QObject(field), field_(field) {
    field->installEventFilter(this);
    if (keysFrom != nullptr) keysFrom->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    // Judged by what the key types, not by its text: X gives Delete a text
    // too, and a key that types nothing (arrows, Home, Delete) moves or edits.
    const std::vector<unsigned> typed = TypedCharactersOf(static_cast<QKeyEvent*>(event));
    if (typed.empty()) return false;
    const unsigned c = typed.front();
    if (c == '\r' || c == '\n' || c == '\t' || c == 0x1B) return false;
    const int start = field_->hasSelectedText() ? field_->selectionStart() : field_->cursorPosition();
    const int end = field_->hasSelectedText() ? field_->selectionEnd() : start;
    return !PriceEditAccepts(field_->text(), start, end, c);
  }

 private:
  QLineEdit* field_;
};

}  // namespace

void TakePriceKeys(QLineEdit* field, QObject* keysFrom) { new PriceKeys(field, keysFrom); }

void FilterPastedPrice(QLineEdit* field) {
  // The text before each change: a change is told first as an edit, then as
  // a change, so an edit still finds the text it changed here.
  auto before = std::make_shared<QString>(field->text());
  QObject::connect(field, &QLineEdit::textChanged, field, [field, before] { *before = field->text(); });
  QObject::connect(field, &QLineEdit::textEdited, field, [field, before](const QString& now) {
    const QString& was = *before;
    qsizetype head = 0, tail = 0;
    while (head < was.size() && head < now.size() && was[head] == now[head]) ++head;
    while (tail < was.size() - head && tail < now.size() - head &&
           was[was.size() - 1 - tail] == now[now.size() - 1 - tail])
      ++tail;
    // The new characters are typed one by one into what the change left.
    QString text = now.left(head) + now.right(tail);
    int caret = static_cast<int>(head);
    for (const QChar c : now.mid(head, now.size() - head - tail)) {
      if (c.unicode() < 0x20 || !PriceEditAccepts(text, caret, caret, c.unicode())) continue;
      text.insert(caret++, c);
    }
    if (text == now) return;
    field->setText(text);
    field->setCursorPosition(caret);
  });
}

LRESULT TXPPriceEdit::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CHAR && !IsDialogKeyCharacter(static_cast<unsigned>(wParam))) {
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int end = hasSelectedText() ? selectionStart() + static_cast<int>(selectedText().size()) : cursorPosition();
    if (!PriceEditAccepts(text(), start, end, static_cast<unsigned>(wParam))) return 0;
  }
  return Inherited(msg, wParam, lParam);
}

void TXPPriceEdit::inputMethodEvent(QInputMethodEvent* e) {
  const QString commit = e->commitString();
  if (commit.isEmpty()) {
    XPControl<QLineEdit>::inputMethodEvent(e);
    return;
  }
  // The commit replaces the selection; each character is judged against the
  // text as the ones kept before it leave it.
  QString text = this->text();
  int start = hasSelectedText() ? selectionStart() : cursorPosition();
  int end = hasSelectedText() ? start + static_cast<int>(selectedText().size()) : start;
  QString kept;
  for (const QChar c : commit) {
    if (c.unicode() < 0x20 || !PriceEditAccepts(text, start, end, c.unicode())) continue;
    text.replace(start, end - start, c);
    start = end = start + 1;
    kept += c;
  }
  QInputMethodEvent filtered(e->preeditString(), e->attributes());
  filtered.setCommitString(kept, e->replacementStart(), e->replacementLength());
  XPControl<QLineEdit>::inputMethodEvent(&filtered);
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
