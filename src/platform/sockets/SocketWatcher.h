// Internal to the platform layer: turns the readiness of selected sockets
// into posted notification messages, keeping the re-enabling rules of
// WinSock.h. Polled by the fake loop (as a loop source) and, in production,
// by Qt socket notifiers through the NotifierHook.
#pragma once

#include <memory>

#include "platform/sockets/SocketTable.h"
#include "platform/windows/MessageLoop.h"

namespace platform {

// Something watching descriptors for the watcher (the Qt notifiers).
class NotifierHook {
 public:
  virtual ~NotifierHook() = default;
  // The socket's interest changed (any thread).
  virtual void InterestChanged(SOCKET handle) = 0;
  // The socket is gone: stop watching its descriptor, then close it (any
  // thread; the close may wait for the GUI thread, so that a notifier never
  // watches a descriptor number the system has handed out again).
  virtual void Retire(SOCKET handle, int fd) = 0;
};

class SocketWatcher final : public LoopSource {
 public:
  static SocketWatcher& Instance();

  // After WSAAsyncSelect: make sure the loop polls us.
  void Selected(SOCKET handle);
  // After a state change that may arm a notification.
  void InterestChanged(SOCKET handle);
  // Closes a removed socket's descriptor once nothing watches it.
  void Retire(SOCKET handle, int fd);

  // Polls every selected socket once; true when something was posted.
  bool Poll() override;
  // Polls one socket (from its notifier); true when something was posted.
  bool PollOne(SOCKET handle);

  // What a socket wants watched now (under the table's lock).
  static bool WantsRead(const SocketEntry& e);
  static bool WantsWrite(const SocketEntry& e);

  void SetNotifierHook(NotifierHook* hook) { hook_ = hook; }

 private:
  bool pollEntries(const std::vector<std::shared_ptr<SocketEntry>>& entries);
  bool handleReady(SocketEntry& e, short revents);

  NotifierHook* hook_ = nullptr;
};

}  // namespace platform
