#include "platform/qt/KeyRepeat.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <cstdint>
#include <unordered_map>

namespace platform {
namespace {

// The last release time of each key.
std::unordered_map<int, std::uint64_t>& Releases() {
  static std::unordered_map<int, std::uint64_t> releases;
  return releases;
}

bool PressesAButton(QObject* receiver, int key) {
  const bool space = key == Qt::Key_Space || key == Qt::Key_Select;
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (!space && !enter) return false;
  if (qobject_cast<QAbstractButton*>(receiver) != nullptr) return true;
  // Enter in a modal dialog's field goes on to the dialog's default button
  // (the main window's own keys are left as they are).
  auto* widget = qobject_cast<QWidget*>(receiver);
  if (!enter || widget == nullptr) return false;
  auto* dialog = qobject_cast<QDialog*>(widget->window());
  if (dialog == nullptr || !dialog->isModal()) return false;
  return qobject_cast<QPlainTextEdit*>(receiver) == nullptr && qobject_cast<QTextEdit*>(receiver) == nullptr;
}

class KeyRepeatGuard : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyRelease) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (!key->isAutoRepeat()) Releases()[key->key()] = key->timestamp();
      return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    return IsHeldKeyRepeat(*key) && PressesAButton(watched, key->key());
  }
};

}  // namespace

bool IsHeldKeyRepeat(const QKeyEvent& press) {
  if (press.isAutoRepeat()) return true;
  const auto it = Releases().find(press.key());
  return press.timestamp() != 0 && it != Releases().end() && press.timestamp() >= it->second &&
         press.timestamp() - it->second <= 1;
}

void InstallKeyRepeatGuard() {
  static KeyRepeatGuard* guard = nullptr;
  if (guard != nullptr || QCoreApplication::instance() == nullptr) return;
  guard = new KeyRepeatGuard;
  qApp->installEventFilter(guard);
}

}  // namespace platform
