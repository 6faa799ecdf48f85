#include "platform/qt/QtLoop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <algorithm>
#include <climits>

#include "platform/clock/Clock.h"
#include "platform/clock/TimerTable.h"
#include "platform/windows/MessageQueue.h"

namespace platform {
namespace {
const QEvent::Type kDrainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}

QtLoop::QtLoop() {
  BindGuiThread();
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { drain(); });
  SetLoopBackend(this);
  MessageQueue::Instance().SetAcceptingCalls(true);
  Wake();  // whatever was posted before the loop existed
}

QtLoop::~QtLoop() {
  SetLoopBackend(nullptr);
  MessageQueue::Instance().SetAcceptingCalls(false);
  MessageQueue::Instance().Clear();
}

void QtLoop::Wake() {
  if (!wakePending_.exchange(true)) QCoreApplication::postEvent(this, new QEvent(kDrainEvent));
}

void QtLoop::TimersChanged() {
  const auto due = TimerTable::Instance().NextDueMs();
  if (!due) {
    timer_.stop();
    return;
  }
  const std::uint64_t now = MonotonicMs();
  const std::uint64_t delay = *due > now ? *due - now : 0;
  timer_.start(static_cast<int>(std::min<std::uint64_t>(delay, INT_MAX)));
}

bool QtLoop::WaitForWork() {
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return true;
}

bool QtLoop::event(QEvent* e) {
  if (e->type() != kDrainEvent) return QObject::event(e);
  drain();
  return true;
}

void QtLoop::drain() {
  wakePending_ = false;  // before draining: a post made meanwhile must wake us again
  ProcessPending();
  TimersChanged();
}

}  // namespace platform
