#include "platform/qt/KeyRepeat.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <utility>

namespace platform {
namespace {

// The last release time of each key.
std::unordered_map<int, std::uint64_t>& Releases() {
  static std::unordered_map<int, std::uint64_t> releases;
  return releases;
}

// How long a release waits for the press that would make it a repeat. X
// sends both at once; this only covers their reaching us apart.
constexpr int kHeldReleaseWaitMs = 20;

// A press at the very moment of its key's release: no hand is that fast.
bool AtTheMomentOf(std::uint64_t press, std::uint64_t release) {
  return press != 0 && press >= release && press - release <= 1;
}

struct HeldRelease {
  QPointer<QObject> receiver;
  std::unique_ptr<QKeyEvent> event;
  std::function<void(QKeyEvent&)> deliver;
  QDeadlineTimer due;
};

std::deque<HeldRelease>& Held() {
  static std::deque<HeldRelease> held;
  return held;
}

QObject* guard = nullptr;

void HandOn(HeldRelease& release) {
  if (!release.receiver.isNull()) release.deliver(*release.event);
}

// Settles every held release before `next` (a key event) is handled: the
// release of `next`'s own key is dropped when `next` is its repeat's press,
// the rest are handed on in the order they came. A key-up handler may run a
// nested loop, so the list is taken out before anything is handed on.
void SettleHeld(const QKeyEvent& next) {
  std::deque<HeldRelease> held;
  held.swap(Held());
  for (HeldRelease& release : held) {
    const bool repeat = next.type() == QEvent::KeyPress && next.key() == release.event->key() &&
                        (next.isAutoRepeat() || AtTheMomentOf(next.timestamp(), release.event->timestamp()));
    if (!repeat) HandOn(release);
  }
}

// Hands on the releases whose wait is over; no press came for them.
void HandOnDue() {
  while (!Held().empty() && Held().front().due.hasExpired()) {
    HeldRelease release = std::move(Held().front());
    Held().pop_front();
    HandOn(release);
  }
  if (!Held().empty()) QTimer::singleShot(Held().front().due.remainingTime(), Qt::PreciseTimer, guard, &HandOnDue);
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
    if (event->type() != QEvent::KeyRelease && event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!Held().empty()) SettleHeld(*key);
    if (event->type() == QEvent::KeyRelease) {
      if (!key->isAutoRepeat()) Releases()[key->key()] = key->timestamp();
      return false;
    }
    return IsHeldKeyRepeat(*key) && PressesAButton(watched, key->key());
  }
};

}  // namespace

bool IsHeldKeyRepeat(const QKeyEvent& press) {
  if (press.isAutoRepeat()) return true;
  const auto it = Releases().find(press.key());
  return it != Releases().end() && AtTheMomentOf(press.timestamp(), it->second);
}

void InstallKeyRepeatGuard() {
  if (guard != nullptr || QCoreApplication::instance() == nullptr) return;
  guard = new KeyRepeatGuard;
  qApp->installEventFilter(guard);
}

void DeliverKeyRelease(QObject* receiver, const QKeyEvent& release, std::function<void(QKeyEvent&)> deliver) {
  if (release.isAutoRepeat()) return;
  InstallKeyRepeatGuard();
  Releases()[release.key()] = release.timestamp();
  std::unique_ptr<QKeyEvent> copy(release.clone());
  // A release without a time cannot be paired with a press.
  if (release.timestamp() == 0 || guard == nullptr) {
    deliver(*copy);
    return;
  }
  const bool first = Held().empty();
  Held().push_back(
      {receiver, std::move(copy), std::move(deliver), QDeadlineTimer(kHeldReleaseWaitMs, Qt::PreciseTimer)});
  if (first) QTimer::singleShot(kHeldReleaseWaitMs, Qt::PreciseTimer, guard, &HandOnDue);
}

void HandOnHeldKeyReleases() {
  std::deque<HeldRelease> held;
  held.swap(Held());
  for (HeldRelease& release : held) HandOn(release);
}

}  // namespace platform
