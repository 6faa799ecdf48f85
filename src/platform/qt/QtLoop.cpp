#include "platform/qt/QtLoop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <new>

#include "platform/clock/Clock.h"
#include "platform/clock/TimerTable.h"
#include "platform/windows/MessageQueue.h"

namespace platform {
namespace {
const QEvent::Type kDrainEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The event that makes the GUI thread drain the queue. Qt deletes a posted
// event once delivered; these come from a few fixed slots instead of the
// heap, so a wake-up allocates nothing. At most one is pending per loop, and
// one more per drain in progress (nested modal loops); beyond the slots the
// heap serves.
struct DrainSlot {
  alignas(std::max_align_t) unsigned char bytes[sizeof(QEvent) + 16];
  std::atomic<bool> used{false};
};

class DrainEvent final : public QEvent {
 public:
  DrainEvent() : QEvent(kDrainEvent) {}

  static void* operator new(std::size_t size) {
    if (size == sizeof(DrainEvent)) {
      for (DrainSlot& slot : slots_) {
        if (!slot.used.exchange(true, std::memory_order_acquire)) return slot.bytes;
      }
    }
    return ::operator new(size);
  }
  static void operator delete(void* p) {
    for (DrainSlot& slot : slots_) {
      if (p == slot.bytes) {
        slot.used.store(false, std::memory_order_release);
        return;
      }
    }
    ::operator delete(p);
  }

 private:
  static constexpr int kSlots = 8;
  static inline DrainSlot slots_[kSlots];
};
static_assert(sizeof(DrainEvent) <= sizeof(QEvent) + 16);
}  // namespace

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
  if (!wakePending_.exchange(true)) QCoreApplication::postEvent(this, new DrainEvent);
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
