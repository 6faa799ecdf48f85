/*
 * Adds behaviour to existing Qt edits through event filters, without subclassing them.
 * InstallCueText hooks the line edit itself and paints over its empty picture. InstallTextLinks
 * hooks the text edit's viewport, turns a left press into a text block and a position in it, and
 * lets LinkAt decide whether an address lies there. Each filter is a child of its edit, so it is
 * deleted with it.
 */
#include "controls/EditCues.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace controls {

namespace {

class CueFilter : public QObject {
 public:
  CueFilter(QLineEdit* edit, QString cue) : QObject(edit), edit_(edit), cue_(std::move(cue)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != edit_ || e->type() != QEvent::Paint) return false;
    // Emptiness is judged by the first character, as the text is kept.
    if (!edit_->text().isEmpty()) return false;
    // sendEvent runs the filters again, so this one steps out first; otherwise it would call
    // itself without end. Returning true below then stops Qt from delivering the same paint a
    // second time.
    edit_->removeEventFilter(this);
    QCoreApplication::sendEvent(edit_, e);  // the frame and background first
    edit_->installEventFilter(this);
    QPainter p(edit_);
    p.setFont(edit_->font());
    p.setPen(QColor(128, 128, 128));
    p.drawText(QRect(QPoint(0, 0), edit_->size()), Qt::AlignLeft | Qt::AlignVCenter, cue_);
    return true;
  }

 private:
  QLineEdit* edit_;
  QString cue_;
};

class LinkFilter : public QObject {
 public:
  LinkFilter(QTextEdit* edit, std::function<void(const std::string&)> open, std::function<void()> tooLong)
      : QObject(edit), edit_(edit), open_(std::move(open)), tooLong_(std::move(tooLong)) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonPress) return false;
    auto* m = static_cast<QMouseEvent*>(e);
    if (m->button() != Qt::LeftButton) return false;
    // cursorForPosition expects viewport coordinates, which a press delivered to the viewport
    // carries.
    const QTextCursor at = edit_->cursorForPosition(m->position().toPoint());
    const QString link = LinkAt(at.block().text(), at.positionInBlock());
    if (link.isEmpty()) return false;
    if (link.size() >= 512) {
      tooLong_();
    } else {
      open_(link.toStdString());
    }
    // The press is swallowed here, so a click on an address moves neither caret nor selection.
    return true;
  }

 private:
  QTextEdit* edit_;
  std::function<void(const std::string&)> open_;
  std::function<void()> tooLong_;
};

}  // namespace

void InstallCueText(QLineEdit* edit, const QString& cue) {
  if (edit != nullptr) edit->installEventFilter(new CueFilter(edit, cue));
}

QString LinkAt(const QString& text, int position) {
  if (position < 0 || position > text.size()) return {};
  const auto blank = [](QChar c) { return c.isSpace(); };
  int first = position, last = position;
  while (first > 0 && !blank(text[first - 1])) --first;
  while (last < text.size() && !blank(text[last])) ++last;
  const QString word = text.mid(first, last - first);
  if (!word.startsWith("http://", Qt::CaseInsensitive) && !word.startsWith("https://", Qt::CaseInsensitive)) return {};
  return word;
}

void InstallTextLinks(QTextEdit* edit, std::function<void(const std::string&)> open, std::function<void()> tooLong) {
  if (edit != nullptr) edit->viewport()->installEventFilter(new LinkFilter(edit, std::move(open), std::move(tooLong)));
}

}  // namespace controls
