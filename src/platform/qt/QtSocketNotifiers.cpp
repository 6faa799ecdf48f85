// Production readiness: one pair of Qt socket notifiers per selected socket,
// enabled only while the socket wants that direction watched, so a socket
// whose notification is still being handled does not wake the loop again.
#include <unistd.h>

#include <QSocketNotifier>
#include <map>
#include <memory>

#include "platform/sockets/SocketWatcher.h"
#include "platform/windows/MessageQueue.h"

namespace platform {
namespace {

// The map of notifiers is touched on the GUI thread alone and so needs no lock; calls from other
// threads arrive as posted tasks.
class QtSocketNotifiers final : public NotifierHook {
 public:
  void InterestChanged(SOCKET handle) override {
    onGuiThread([this, handle] { sync(handle); });
  }
  void Retire(SOCKET handle, int fd) override {
    onGuiThread([this, handle, fd] {
      // The notifiers go before the descriptor is closed: its number can be reused at once, and a
      // live notifier would then watch somebody else's socket.
      notifiers_.erase(handle);
      ::close(fd);
    });
  }

 private:
  struct Pair {
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
  };

  static void onGuiThread(std::function<void()> fn) {
    if (IsGuiThread()) {
      fn();
    } else {
      PostTask(std::move(fn));
    }
  }

  void sync(SOCKET handle) {
    auto entry = SocketTable::Instance().Find(handle);
    // The socket may have left the table between the post and this run.
    if (!entry) {
      notifiers_.erase(handle);
      return;
    }
    bool wantRead, wantWrite;
    int fd;
    {
      // Both wants and the descriptor are read as one snapshot; the lock is released before the
      // notifiers are touched.
      std::lock_guard lock(SocketTable::Instance().Lock());
      wantRead = SocketWatcher::WantsRead(*entry);
      wantWrite = SocketWatcher::WantsWrite(*entry);
      fd = entry->fd;
    }
    Pair& pair = notifiers_[handle];
    enable(pair.read, fd, QSocketNotifier::Read, wantRead, handle);
    enable(pair.write, fd, QSocketNotifier::Write, wantWrite, handle);
  }

  static void enable(std::unique_ptr<QSocketNotifier>& notifier, int fd, QSocketNotifier::Type type, bool on,
                     SOCKET handle) {
    if (!notifier) {
      // A notifier is made when its direction is first wanted, then only switched on and off. The
      // descriptor counts only at creation, so a handle must keep its own until Retire.
      if (!on) return;
      notifier = std::make_unique<QSocketNotifier>(fd, type);
      QObject::connect(notifier.get(), &QSocketNotifier::activated,
                       [handle] { SocketWatcher::Instance().PollOne(handle); });
    }
    notifier->setEnabled(on);
  }

  std::map<SOCKET, Pair> notifiers_;
};

}  // namespace

void UseQtSocketNotifiers() {
  static QtSocketNotifiers notifiers;
  SocketWatcher::Instance().SetNotifierHook(&notifiers);
}

}  // namespace platform
