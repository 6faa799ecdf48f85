/*
 * Keeps the map from handles to socket entries behind one mutex, and translates errno values into
 * WinSock error numbers. Entries are handed out as shared pointers, so one taken before a removal
 * stays usable by its holder afterwards. The mutex covers the look-up only; holders lock again to
 * touch fields that change. It is not recursive, so a thread that holds Lock() must not call the
 * methods that use the map.
 */
#include "platform/sockets/SocketTable.h"

#include <cerrno>

namespace platform {

SocketTable& SocketTable::Instance() {
  static SocketTable table;
  return table;
}

SOCKET SocketTable::Add(int fd, int type) {
  auto entry = std::make_shared<SocketEntry>();
  entry->fd = fd;
  entry->type = type;
  std::lock_guard lock(mu_);
  // Counting starts from 0x100, so the first handle is 0x104.
  next_ += 4;  // handles look like Windows ones: multiples of 4, never 0
  entry->handle = next_;
  entries_[next_] = entry;
  return next_;
}

std::shared_ptr<SocketEntry> SocketTable::Find(SOCKET handle) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(handle);
  return it == entries_.end() ? nullptr : it->second;
}

std::shared_ptr<SocketEntry> SocketTable::Remove(SOCKET handle) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(handle);
  if (it == entries_.end()) return nullptr;
  // Copied out before the erase, which destroys the map's own pointer.
  auto entry = it->second;
  entries_.erase(it);
  return entry;
}

// Returns a snapshot, so the caller can poll the sockets without holding the lock.
std::vector<std::shared_ptr<SocketEntry>> SocketTable::Selected() {
  std::lock_guard lock(mu_);
  std::vector<std::shared_ptr<SocketEntry>> out;
  for (const auto& [handle, entry] : entries_) {
    if (entry->events != 0) out.push_back(entry);
  }
  return out;
}

int WsaErrorFromErrno(int error) {
  struct Row {
    int posix;
    int wsa;
  };
  static constexpr Row kRows[] = {
      {EINTR, WSAEINTR},
      {EBADF, WSAENOTSOCK},
      {EACCES, WSAEACCES},
      {EFAULT, WSAEFAULT},
      {EINVAL, WSAEINVAL},
      {EMFILE, WSAEMFILE},
      {ENFILE, WSAEMFILE},
      {EAGAIN, WSAEWOULDBLOCK},
      {EINPROGRESS, WSAEWOULDBLOCK},  // a non-blocking connect under way
      {EALREADY, WSAEALREADY},
      {ENOTSOCK, WSAENOTSOCK},
      {EDESTADDRREQ, WSAEDESTADDRREQ},
      {EMSGSIZE, WSAEMSGSIZE},
      {EPROTOTYPE, WSAEPROTOTYPE},
      {ENOPROTOOPT, WSAENOPROTOOPT},
      {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
      {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
      {EOPNOTSUPP, WSAEOPNOTSUPP},
      {EAFNOSUPPORT, WSAEAFNOSUPPORT},
      {EADDRINUSE, WSAEADDRINUSE},
      {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
      {ENETDOWN, WSAENETDOWN},
      {ENETUNREACH, WSAENETUNREACH},
      {ENETRESET, WSAENETRESET},
      {ECONNABORTED, WSAECONNABORTED},
      {ECONNRESET, WSAECONNRESET},
      {EPIPE, WSAECONNRESET},
      {ENOBUFS, WSAENOBUFS},
      {ENOMEM, WSAENOBUFS},
      {EISCONN, WSAEISCONN},
      {ENOTCONN, WSAENOTCONN},
      {ESHUTDOWN, WSAESHUTDOWN},
      {ETIMEDOUT, WSAETIMEDOUT},
      {ECONNREFUSED, WSAECONNREFUSED},
      {EHOSTDOWN, WSAEHOSTDOWN},
      {EHOSTUNREACH, WSAEHOSTUNREACH},
  };
  // Zero passes through, so a socket's pending error can be translated without first testing for
  // success.
  if (error == 0) return 0;
  for (const Row& row : kRows) {
    if (row.posix == error) return row.wsa;
  }
  // An errno value that has no row is reported as an invalid argument.
  return WSAEINVAL;
}

}  // namespace platform
