/*
 * Holds X11 key events meant for a window blocked by a modal dialog and sends them to the focus
 * window once that one takes keys. TypeAheadFilter sees the native key events and asks
 * TypeAheadQueue whether to hold each; held ones leave through xcb_send_event and come back to the
 * same filter marked as sent, which counts them off. The queue itself makes no window-system calls
 * and gets its times from the caller.
 */
#include "platform/qt/TypeAhead.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>
#include <chrono>
#include <cstring>

namespace platform {

bool TypeAheadQueue::Arrive(const HeldKey& key, bool resent, bool blocked) {
  if (resent) {
    // Stopped at zero, since a sent event may arrive after the count was reset, or come from
    // another program.
    if (inFlight_ > 0) --inFlight_;
    return false;
  }
  // Keys sent to a window that went meanwhile never come back.
  if (inFlight_ > 0 && key.atMs - lastResendMs_ > kMaxAgeMs) inFlight_ = 0;
  // While a resent "6" is still on its way inFlight_ is 1, so a fresh "0" is held even if its
  // window is free.
  if (!blocked && held_.empty() && inFlight_ == 0) return false;
  // When full, the oldest key is dropped for the new one.
  if (held_.size() >= kMaxHeld) held_.pop_front();
  held_.push_back(key);
  return true;
}

std::vector<HeldKey> TypeAheadQueue::TakeForResend(std::uint64_t nowMs) {
  std::vector<HeldKey> out;
  // A key exactly 3000 ms old still goes; older ones are discarded. The subtraction is unsigned,
  // so nowMs must not lie before a key's time.
  for (const HeldKey& k : held_)
    if (nowMs - k.atMs <= kMaxAgeMs) out.push_back(k);
  held_.clear();
  inFlight_ += static_cast<int>(out.size());
  lastResendMs_ = nowMs;
  return out;
}

namespace {

// Input times are the machine's, whatever clock the program runs on.
std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

QWindow* WindowOf(xcb_window_t id) {
  // winId() creates a native window where there is none, so handle() is tested first.
  for (QWindow* w : QGuiApplication::allWindows())
    if (w->handle() != nullptr && w->winId() == id) return w;
  return nullptr;
}

// Blocked as Qt blocks it: an application-modal window other than the window
// itself or one inside or owned by it.
bool Blocked(QWindow* w) {
  QWindow* modal = QGuiApplication::modalWindow();
  // A window that was not found counts as not blocked, so its keys pass on to Qt.
  if (w == nullptr || modal == nullptr || modal->modality() != Qt::ApplicationModal) return false;
  for (QWindow* up = w; up != nullptr; up = up->parent(QWindow::IncludeTransients))
    if (up == modal) return false;
  return true;
}

class TypeAheadFilter final : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit TypeAheadFilter(xcb_connection_t* connection) : connection_(connection) {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { ResendWhenTaken(); });
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* e = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks events made by a send request; it is masked off for the kind and read
    // below as resent.
    const std::uint8_t kind = e->response_type & 0x7F;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    // In xcb the release event is the same struct as the press, so one cast serves both.
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(e);
    HeldKey held;
    std::memcpy(held.event.data(), key, sizeof(xcb_key_press_event_t));
    held.atMs = NowMs();
    const bool resent = (e->response_type & 0x80) != 0;
    if (!queue_.Arrive(held, resent, !resent && Blocked(WindowOf(key->event)))) return false;
    // The focus may already be on a window that takes keys, with no further focus change to come,
    // so sending is tried at once.
    ResendWhenTaken();
    return true;
  }

 private:
  void ResendWhenTaken() {
    QWindow* focus = QGuiApplication::focusWindow();
    if (!queue_.Holding() || focus == nullptr || Blocked(focus)) return;
    const auto to = static_cast<xcb_window_t>(focus->winId());
    for (const HeldKey& k : queue_.TakeForResend(NowMs())) {
      xcb_key_press_event_t e;
      std::memcpy(&e, k.event.data(), sizeof e);
      e.response_type &= 0x7F;
      e.event = to;
      e.child = XCB_NONE;
      // With no event mask the event goes to the window's own client: us.
      xcb_send_event(connection_, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    }
    xcb_flush(connection_);
  }

  xcb_connection_t* connection_;
  TypeAheadQueue queue_;
};

}  // namespace

void InstallTypeAhead() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return;
  // Kept for the whole run, like the application.
  static auto* filter = new TypeAheadFilter(x11->connection());
  qGuiApp->installNativeEventFilter(filter);
}

}  // namespace platform
