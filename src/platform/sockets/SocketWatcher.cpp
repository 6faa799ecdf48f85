/*
 * Turns socket readiness into window messages, with flags that hold a notification back until a
 * later socket call arms it again. A polling pass notes under the table's lock what the entries
 * want, polls without the lock and without waiting, then locks again to post messages and update
 * the flags. Changes of interest go to the hook only after the lock is released, so that the hook
 * can take it.
 */
#include "platform/sockets/SocketWatcher.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/windows/MessageQueue.h"

namespace platform {
namespace {

// False means the event was not selected and nothing was posted. The event goes in the low half of
// the message's last parameter, the error in the high half.
bool Post(const SocketEntry& e, long event, int error) {
  if (!(e.events & event)) return false;
  PostMessage(e.hwnd, e.message, static_cast<WPARAM>(e.handle), static_cast<LPARAM>(MAKELONG(event, error)));
  return true;
}

int PendingSocketError(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  // Reading SO_ERROR also clears it, so the value must be kept: a second read would not return it.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  return error;
}

}  // namespace

SocketWatcher& SocketWatcher::Instance() {
  static SocketWatcher watcher;
  return watcher;
}

void SocketWatcher::Selected(SOCKET handle) {
  // The fake loop forgets its sources when a test starts; registering again is harmless.
  RemoveLoopSource(this);
  AddLoopSource(this);
  InterestChanged(handle);
}

void SocketWatcher::InterestChanged(SOCKET handle) {
  if (hook_) hook_->InterestChanged(handle);
}

void SocketWatcher::Retire(SOCKET handle, int fd) {
  // With a hook installed, closing is the hook's job, since it must stop watching the descriptor
  // first.
  if (hook_) {
    hook_->Retire(handle, fd);
  } else {
    ::close(fd);
  }
}

bool SocketWatcher::WantsRead(const SocketEntry& e) {
  // A connecting socket is watched for writability only, which is what marks the end of the
  // attempt.
  if (e.events == 0 || e.connectPending) return false;
  if (e.listening) return e.acceptArmed && (e.events & FD_ACCEPT);
  // FD_CLOSE is looked for only while reading is armed: it waits until what
  // was received has been read, as the receiving side expects.
  return !e.closeReported && e.readArmed && (e.events & (FD_READ | FD_CLOSE));
}

bool SocketWatcher::WantsWrite(const SocketEntry& e) {
  if (e.events == 0) return false;
  return e.connectPending || (e.writeArmed && (e.events & FD_WRITE));
}

bool SocketWatcher::Poll() { return pollEntries(SocketTable::Instance().Selected()); }

bool SocketWatcher::PollOne(SOCKET handle) {
  auto entry = SocketTable::Instance().Find(handle);
  if (!entry) return false;
  return pollEntries({entry});
}

bool SocketWatcher::pollEntries(const std::vector<std::shared_ptr<SocketEntry>>& entries) {
  std::vector<pollfd> fds;
  std::vector<SocketEntry*> owners;
  {
    std::lock_guard lock(SocketTable::Instance().Lock());
    for (const auto& e : entries) {
      short want = 0;
      if (WantsRead(*e)) want |= POLLIN;
      if (WantsWrite(*e)) want |= POLLOUT;
      if (!want) continue;
      fds.push_back(pollfd{e->fd, want, 0});
      // The raw pointers stay valid through the poll because the caller's vector shares ownership
      // of the entries.
      owners.push_back(e.get());
    }
  }
  if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0) return false;
  bool posted = false;
  std::vector<SOCKET> changed;
  {
    std::lock_guard lock(SocketTable::Instance().Lock());
    for (size_t i = 0; i < fds.size(); ++i) {
      // The selection may have been cancelled while the lock was released.
      if (!fds[i].revents || owners[i]->events == 0) continue;
      // handleReady stands first so that an earlier success does not short-circuit the call away.
      posted = handleReady(*owners[i], fds[i].revents) || posted;
      changed.push_back(owners[i]->handle);
    }
  }
  for (SOCKET handle : changed) InterestChanged(handle);
  return posted;
}

// One socket's readiness (under the table's lock).
bool SocketWatcher::handleReady(SocketEntry& e, short revents) {
  bool posted = false;
  if (e.connectPending) {
    if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return false;
    const int error = PendingSocketError(e.fd);
    e.connectPending = false;
    e.connected = error == 0;
    posted = Post(e, FD_CONNECT, WsaErrorFromErrno(error));
    // A fresh connection can be written to, so FD_WRITE follows FD_CONNECT; if it is not selected,
    // it stays owed for a later selection.
    if (e.connected) e.writeArmed = !Post(e, FD_WRITE, 0);
    return posted;
  }
  if (e.listening) {
    if (!(revents & POLLIN)) return false;
    e.acceptArmed = false;  // until the next accept
    return Post(e, FD_ACCEPT, 0);
  }
  if ((revents & (POLLIN | POLLHUP | POLLERR)) && WantsRead(e)) {
    char probe;
    // Peeking leaves the data for the program's own recv. A result of 0 ends a stream, but on a
    // datagram socket it is an empty datagram and counts as readable.
    const ssize_t n = ::recv(e.fd, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    const int error = n < 0 ? errno : 0;
    if (n > 0 || (n == 0 && e.type == SOCK_DGRAM_WS)) {
      e.readArmed = false;  // until the next recv
      posted = Post(e, FD_READ, 0);
    } else if (n < 0 && (error == EAGAIN || error == EINTR)) {
      // Nothing after all.
    } else if (!e.closeReported) {
      // End of stream, or the connection broke: reported once.
      e.closeReported = true;
      posted = Post(e, FD_CLOSE, n == 0 ? 0 : WsaErrorFromErrno(error));
    }
  }
  if ((revents & POLLOUT) && e.writeArmed && (e.events & FD_WRITE)) {
    posted = Post(e, FD_WRITE, 0) || posted;
    e.writeArmed = false;
  }
  return posted;
}

}  // namespace platform
