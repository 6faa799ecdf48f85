// The socket calls over POSIX. Descriptors stay non-blocking underneath;
// a blocking call waits with poll, never longer than its time-out.

// The C library's FIONREAD/FIONBIO macros would shadow the WinSock command
// numbers of the same names: keep their values and drop the macros first.
#include <sys/ioctl.h>
namespace {
// Captured while the macro still exists; ioctlsocket hands this number to the kernel.
constexpr unsigned long kPosixFionread = FIONREAD;
}  // namespace
#undef FIONREAD
#undef FIONBIO

#include "platform/sockets/WinSock.h"

#include <arpa/inet.h>
#include <endian.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/sockets/SocketTable.h"
#include "platform/sockets/SocketWatcher.h"

// The C library's byte-order macros would rename the functions defined below.
#undef htons
#undef ntohs
#undef htonl
#undef ntohl

using platform::SocketEntry;
using platform::SocketTable;
using platform::SocketWatcher;

namespace {

// Each thread has its own last error. A successful call leaves the old value in place, so it means
// something only after a failure.
thread_local int tLastError = 0;
// Counts WSAStartup calls not yet undone. socket refuses to work while it is 0; calls on existing
// handles do not look at it.
std::atomic<int> gStarted{0};

// Records the error and returns the failure value, so that a caller can do both in one return
// statement.
int Fail(int wsaError) {
  tLastError = wsaError;
  return SOCKET_ERROR;
}
// Must come straight after the failed call, before anything else can overwrite errno.
int FailErrno() { return Fail(platform::WsaErrorFromErrno(errno)); }

// Sets the last error itself on an unknown handle, so callers only return their failure value. The
// shared pointer keeps the entry alive for the whole call even if another thread closes the
// socket.
std::shared_ptr<SocketEntry> Lookup(SOCKET s) {
  auto entry = SocketTable::Instance().Find(s);
  if (!entry) tLastError = WSAENOTSOCK;
  return entry;
}

// Port and address are copied with no byte swapping, because both structures hold them in network
// order.
sockaddr_in ToPosix(const SOCKADDR_IN_WS& a) {
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_port = a.sin_port;
  out.sin_addr.s_addr = a.sin_addr;
  return out;
}

// Both outputs are optional. A null address ends the function before the length is touched;
// otherwise the length becomes the full structure size.
void FromPosix(const sockaddr_in& a, SOCKADDR_IN_WS* out, int* length) {
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  out->sin_family = AF_INET_WS;
  out->sin_port = a.sin_port;
  out->sin_addr = a.sin_addr.s_addr;
  if (length) *length = sizeof *out;
}

// Tests the pointer before the family is read through it; a longer length than needed is accepted.
bool ValidAddress(const SOCKADDR_IN_WS* address, int length) {
  return address && length >= static_cast<int>(sizeof(SOCKADDR_IN_WS)) && address->sin_family == AF_INET_WS;
}

// Waits until fd is ready for `events` or timeoutMs passed; false on time-out.
bool WaitReady(int fd, short events, DWORD timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // A fixed end time keeps interruptions from stretching the wait: a 500 ms wait interrupted after
  // 200 ms polls again for about 300.
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    // The remainder is cut to whole milliseconds, so less than 1 ms left already counts as a
    // time-out.
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;  // let the call itself report the error
  }
}

// A configured time-out of 0 means the fallback, not an endless wait: 250 stays 250, while 0
// becomes the default.
DWORD Bound(DWORD configured, DWORD fallback) { return configured ? configured : fallback; }

// A copy of the settings one call needs, taken under the table's lock so that the call can then
// wait without it. A change made meanwhile applies from the next call.
struct Mode {
  bool blocking;
  DWORD timeoutMs;
  int fd;
};

// Also used by accept, so the receive time-out bounds waiting for a connection too.
Mode ReadMode(SocketEntry& e) {
  std::lock_guard lock(SocketTable::Instance().Lock());
  return {e.blocking, Bound(e.recvTimeoutMs, kDefaultIoTimeoutMs), e.fd};
}

Mode WriteMode(SocketEntry& e) {
  std::lock_guard lock(SocketTable::Instance().Lock());
  return {e.blocking, Bound(e.sendTimeoutMs, kDefaultIoTimeoutMs), e.fd};
}

// A receive call re-enables FD_READ (and lets a waiting FD_CLOSE through).
void RearmRead(SocketEntry& e) {
  bool selected;
  {
    std::lock_guard lock(SocketTable::Instance().Lock());
    e.readArmed = true;
    // Copied under the lock but acted on after its release: a hook that takes the table's lock
    // would otherwise deadlock.
    selected = e.events != 0;
  }
  if (selected) SocketWatcher::Instance().InterestChanged(e.handle);
}

// A send that could not go out in full owes the sender an FD_WRITE.
void ArmWrite(SocketEntry& e) {
  bool selected;
  {
    std::lock_guard lock(SocketTable::Instance().Lock());
    e.writeArmed = true;
    selected = e.events != 0;
  }
  if (selected) SocketWatcher::Instance().InterestChanged(e.handle);
}

// Only the out-of-band and peek flags pass through. MSG_DONTWAIT keeps the wait in WaitReady, and
// MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE instead of raising a signal
// that ends the process.
int PosixFlags(int flags) { return (flags & (MSG_OOB | MSG_PEEK)) | MSG_DONTWAIT | MSG_NOSIGNAL; }

bool SystemResolveIpv4(const char* host, std::uint32_t* address) {
  addrinfo hints{};
  // Limits the results to IPv4, which the cast to sockaddr_in below relies on. Only the first
  // result is used, in network order.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &result) != 0 || !result) return false;
  *address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(result);
  return true;
}

// Guarded by a mutex, not an atomic: the pointer is shared with look-up threads.
std::mutex gResolverLock;
// Null means the system's resolver is used. Shared ownership lets a look-up under way finish with
// a resolver that has since been replaced.
std::shared_ptr<platform::HostResolver> gResolver;

}  // namespace

namespace platform {
void SetHostResolver(std::shared_ptr<HostResolver> resolver) {
  std::lock_guard lock(gResolverLock);
  gResolver = std::move(resolver);
}

bool ResolverHandle::ResolveIpv4(const char* host, std::uint32_t* address) const {
  if (!host) return false;
  return installed_ ? installed_->ResolveIpv4(host, address) : SystemResolveIpv4(host, address);
}

// Copies the pointer under the lock and lets the look-up run outside it, so a slow look-up does
// not hold up SetHostResolver.
ResolverHandle CurrentResolver() {
  ResolverHandle handle;
  std::lock_guard lock(gResolverLock);
  handle.installed_ = gResolver;
  return handle;
}
bool PollSelectedSockets() { return SocketWatcher::Instance().Poll(); }
}  // namespace platform

namespace winsock {

// Accepts whatever version is asked for and echoes it back. Each call adds one to the count and
// needs its own WSACleanup.
int WSAStartup(WORD version, WSADATA_WS* data) {
  if (data) *data = WSADATA_WS{version, 0x0202};
  ++gStarted;
  return 0;
}

// Undoes one WSAStartup. Open sockets are not closed and stay in the table.
int WSACleanup() {
  if (gStarted.load() == 0) return Fail(WSANOTINITIALISED);
  --gStarted;
  return 0;
}

int WSAGetLastError() { return tLastError; }
void WSASetLastError(int error) { tLastError = error; }

SOCKET socket(int family, int type, int protocol) {
  if (gStarted.load() == 0) return Fail(WSANOTINITIALISED);
  if (family != AF_INET_WS) return Fail(WSAEAFNOSUPPORT);
  if (type != SOCK_STREAM_WS && type != SOCK_DGRAM_WS) return Fail(WSAESOCKTNOSUPPORT);
  // Setting both flags at creation leaves no moment when the descriptor could block or be
  // inherited by a program started from another thread.
  const int posixType = (type == SOCK_STREAM_WS ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC;
  const int fd = ::socket(AF_INET, posixType, protocol);
  if (fd < 0) return FailErrno();
  return SocketTable::Instance().Add(fd, type);
}

int closesocket(SOCKET s) {
  // The entry leaves the table first, so new calls no longer find the handle, and of two threads
  // closing the same socket only one gets the descriptor to retire.
  auto entry = SocketTable::Instance().Remove(s);
  if (!entry) return Fail(WSAENOTSOCK);
  SocketWatcher::Instance().Retire(s, entry->fd);
  return 0;
}

int bind(SOCKET s, const SOCKADDR_IN_WS* address, int length) {
  auto e = Lookup(s);
  if (!e) return SOCKET_ERROR;
  if (!ValidAddress(address, length)) return Fail(WSAEFAULT);
  const sockaddr_in a = ToPosix(*address);
  if (::bind(e->fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return FailErrno();
  return 0;
}

int listen(SOCKET s, int backlog) {
  auto e = Lookup(s);
  if (!e) return SOCKET_ERROR;
  if (::listen(e->fd, backlog) != 0) return FailErrno();
  // Marked only after the system call succeeded. Arming here lets the first waiting connection
  // post FD_ACCEPT.
  std::lock_guard lock(SocketTable::Instance().Lock());
  e->listening = true;
  e->acceptArmed = true;
  return 0;
}

SOCKET accept(SOCKET s, SOCKADDR_IN_WS* address, int* length) {
  auto e = Lookup(s);
  if (!e) return INVALID_SOCKET;
  const Mode mode = ReadMode(*e);
  sockaddr_in peer{};
  socklen_t peerLength = sizeof peer;
  int fd;
  // After a wait the call is tried again rather than trusted to succeed, as another thread may
  // have taken the connection first. A non-blocking socket leaves the loop at once with EAGAIN.
  while ((fd = ::accept4(mode.fd, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_NONBLOCK | SOCK_CLOEXEC)) < 0) {
    if (errno != EAGAIN || !mode.blocking) break;
    if (!WaitReady(mode.fd, POLLIN, mode.timeoutMs)) return Fail(WSAETIMEDOUT);
  }
  // Saved now, because the locking and the hook below may change errno.
  const int error = errno;
  {
    std::lock_guard lock(SocketTable::Instance().Lock());
    // Armed again even when accept failed, so that a call which found nothing still gets an
    // FD_ACCEPT for the next connection.
    e->acceptArmed = true;
  }
  SocketWatcher::Instance().InterestChanged(s);
  if (fd < 0) return Fail(platform::WsaErrorFromErrno(error));
  FromPosix(peer, address, length);
  const SOCKET accepted = SocketTable::Instance().Add(fd, e->type);
  auto child = SocketTable::Instance().Find(accepted);
  bool selected;
  {
    // An accepted socket carries the listening socket's selection.
    std::lock_guard lock(SocketTable::Instance().Lock());
    child->connected = true;
    child->hwnd = e->hwnd;
    child->message = e->message;
    child->events = e->events;
    child->blocking = e->events == 0 && e->blocking;
    // With a listener that has a selection, the new socket is non-blocking and starts armed for
    // reading and writing. With one that has none, nothing is armed and the listener's blocking
    // mode is taken over.
    child->everSelected = child->readArmed = child->writeArmed = e->events != 0;
    selected = e->events != 0;
  }
  // Called after the lock is released, since the watcher may poll or look up the socket from
  // there.
  if (selected) SocketWatcher::Instance().Selected(accepted);
  return accepted;
}

int connect(SOCKET s, const SOCKADDR_IN_WS* address, int length) {
  auto e = Lookup(s);
  if (!e) return SOCKET_ERROR;
  if (!ValidAddress(address, length)) return Fail(WSAEFAULT);
  const sockaddr_in a = ToPosix(*address);
  bool blocking;
  DWORD timeoutMs;
  {
    std::lock_guard lock(SocketTable::Instance().Lock());
    blocking = e->blocking;
    // Connecting is bounded by the send time-out, but with a default of its own.
    timeoutMs = Bound(e->sendTimeoutMs, kDefaultConnectTimeoutMs);
  }
  if (::connect(e->fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    if (errno != EINPROGRESS) return FailErrno();
    if (!blocking) {
      {
        std::lock_guard lock(SocketTable::Instance().Lock());
        // From here the watcher waits for writability, reads the outcome and posts FD_CONNECT. The
        // caller sees WSAEWOULDBLOCK, which means the attempt is under way.
        e->connectPending = true;
      }
      SocketWatcher::Instance().InterestChanged(s);
      return Fail(WSAEWOULDBLOCK);
    }
    // Writability only says that the attempt has ended, well or badly; SO_ERROR below tells which.
    if (!WaitReady(e->fd, POLLOUT, timeoutMs)) return Fail(WSAETIMEDOUT);
    int error = 0;
    socklen_t errorLength = sizeof error;
    ::getsockopt(e->fd, SOL_SOCKET, SO_ERROR, &error, &errorLength);
    if (error != 0) return Fail(platform::WsaErrorFromErrno(error));
  }
  std::lock_guard lock(SocketTable::Instance().Lock());
  // WSAAsyncSelect reads this flag to decide whether a first selection is owed an FD_WRITE.
  e->connected = true;
  return 0;
}

int recv(SOCKET s, char* buffer, int length, int flags) {
  auto e = Lookup(s);
  if (!e) return SOCKET_ERROR;
  if (!buffer || length < 0) return Fail(WSAEFAULT);
  const Mode mode = ReadMode(*e);
  for (;;) {
    const ssize_t n = ::recv(mode.fd, buffer, static_cast<size_t>(length), PosixFlags(flags));
    // Leaves the loop on data, end of stream (0), a real error, or an empty non-blocking socket.
    // Only a blocking socket with nothing to read goes on to wait.
    if (n >= 0 || errno != EAGAIN || !mode.blocking) {
      const int error = errno;
      // Done on failure as well: a call that ends in WSAEWOULDBLOCK must let the next data post
      // FD_READ. errno is saved first because this call may change it.
      RearmRead(*e);
      if (n < 0) return Fail(platform::WsaErrorFromErrno(error));
      return static_cast<int>(n);
    }
    if (!WaitReady(mode.fd, POLLIN, mode.timeoutMs)) return Fail(WSAETIMEDOUT);
  }
}

int send(SOCKET s, const char* buffer, int length, int flags) {
  auto e = Lookup(s);
  if (!e) return SOCKET_ERROR;
  if (!buffer || length < 0) return Fail(WSAEFAULT);
  const Mode mode = WriteMode(*e);
  int sent = 0;
  // The second condition lets a zero-length send reach the system once; the break below then ends
  // it.
  while (sent < length || length == 0) {
    const ssize_t n = ::send(mode.fd, buffer + sent, static_cast<size_t>(length - sent), PosixFlags(flags));
    if (n >= 0) {
      sent += static_cast<int>(n);
      // A blocking send goes on until all is out, a non-blocking one stops after one success. If
      // the system takes 600 of 1000 bytes, the first sends the other 400 from buffer + 600 and
      // the second returns 600.
      if (!mode.blocking || length == 0) break;
      continue;
    }
    // After partial progress the count is returned in place of the error, because the caller must
    // know how many bytes have gone out. The time-out below follows the same rule.
    if (errno != EAGAIN) return sent > 0 ? sent : FailErrno();
    if (!mode.blocking) break;
    if (!WaitReady(mode.fd, POLLOUT, mode.timeoutMs)) return sent > 0 ? sent : Fail(WSAETIMEDOUT);
  }
  // Covers both a partial send and one that sent nothing, so the program hears when there is room
  // for the rest.
  if (!mode.blocking && sent < length) ArmWrite(*e);
  if (sent == 0 && length > 0) return Fail(WSAEWOULDBLOCK);
  return sent;
}

int sendto(SOCKET s, const char* buffer, int length, int flags, const SOCKADDR_IN_WS* to, int toLength) {
  auto e = Lookup(s);
  if (!e) return SOCKET_ERROR;
  if (!buffer || length < 0 || !ValidAddress(to, toLength)) return Fail(WSAEFAULT);
  const Mode mode = WriteMode(*e);
  const sockaddr_in a = ToPosix(*to);
  for (;;) {
    const ssize_t n = ::sendto(mode.fd, buffer, static_cast<size_t>(length), PosixFlags(flags),
                               reinterpret_cast<const sockaddr*>(&a), sizeof a);
    // One system call carries the whole datagram, so there is no remainder to loop over as in
    // send.
    if (n >= 0) return static_cast<int>(n);
    if (errno != EAGAIN || !mode.blocking) return FailErrno();
    if (!WaitReady(mode.fd, POLLOUT, mode.timeoutMs)) return Fail(WSAETIMEDOUT);
  }
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, SOCKADDR_IN_WS* from, int* fromLength) {
  auto e = Lookup(s);
  if (!e) return SOCKET_ERROR;
  if (!buffer || length < 0) return Fail(WSAEFAULT);
  const Mode mode = ReadMode(*e);
  for (;;) {
    sockaddr_in peer{};
    // The system overwrites this length, so it is set afresh for each try.
    socklen_t peerLength = sizeof peer;
    const ssize_t n = ::recvfrom(mode.fd, buffer, static_cast<size_t>(length), PosixFlags(flags),
                                 reinterpret_cast<sockaddr*>(&peer), &peerLength);
    if (n >= 0 || errno != EAGAIN || !mode.blocking) {
      const int error = errno;
      RearmRead(*e);
      if (n < 0) return Fail(platform::WsaErrorFromErrno(error));
      // The sender's address is written only on success; a failed call leaves the caller's
      // structure alone.
      FromPosix(peer, from, fromLength);
      return static_cast<int>(n);
    }
    if (!WaitReady(mode.fd, POLLIN, mode.timeoutMs)) return Fail(WSAETIMEDOUT);
  }
}

int getsockname(SOCKET s, SOCKADDR_IN_WS* address, int* length) {
  auto e = Lookup(s);
  if (!e) return SOCKET_ERROR;
  // The length is an input as well as an output: it must show room for the full structure before
  // anything is written.
  if (!address || !length || *length < static_cast<int>(sizeof *address)) return Fail(WSAEFAULT);
  sockaddr_in a{};
  socklen_t l = sizeof a;
  if (::getsockname(e->fd, reinterpret_cast<sockaddr*>(&a), &l) != 0) return FailErrno();
  FromPosix(a, address, length);
  return 0;
}

int setsockopt(SOCKET s, int level, int option, const char* value, int length) {
  auto e = Lookup(s);
  if (!e) return SOCKET_ERROR;
  if (!value || length < static_cast<int>(sizeof(DWORD))) return Fail(WSAEFAULT);
  DWORD v;
  // Copied byte by byte, since a char pointer need not be aligned for a DWORD.
  std::memcpy(&v, value, sizeof v);
  if (level == SOL_SOCKET_WS && (option == SO_RCVTIMEO_WS || option == SO_SNDTIMEO_WS)) {
    // Time-outs are kept in the entry, not given to the kernel: its own time-outs have no effect
    // on non-blocking descriptors, so WaitReady applies these instead.
    std::lock_guard lock(SocketTable::Instance().Lock());
    (option == SO_RCVTIMEO_WS ? e->recvTimeoutMs : e->sendTimeoutMs) = v;
    return 0;
  }
  int posixLevel, posixOption;
  if (level == SOL_SOCKET_WS && option == 0x0004) {
    posixLevel = SOL_SOCKET, posixOption = SO_REUSEADDR;
  } else if (level == SOL_SOCKET_WS && option == 0x0008) {
    posixLevel = SOL_SOCKET, posixOption = SO_KEEPALIVE;
  } else if (level == SOL_SOCKET_WS && option == 0x1001) {
    posixLevel = SOL_SOCKET, posixOption = SO_SNDBUF;
  } else if (level == SOL_SOCKET_WS && option == 0x1002) {
    posixLevel = SOL_SOCKET, posixOption = SO_RCVBUF;
  } else if (level == IPPROTO_TCP_WS && option == 0x0001) {
    posixLevel = IPPROTO_TCP, posixOption = TCP_NODELAY;
  } else {
    // An option outside the pairs above is refused rather than passed on, because WinSock and
    // POSIX number their options differently.
    return Fail(WSAENOPROTOOPT);
  }
  const int posixValue = static_cast<int>(v);
  if (::setsockopt(e->fd, posixLevel, posixOption, &posixValue, sizeof posixValue) != 0) return FailErrno();
  return 0;
}

int getsockopt(SOCKET s, int level, int option, char* value, int* length) {
  auto e = Lookup(s);
  if (!e) return SOCKET_ERROR;
  if (!value || !length || *length < static_cast<int>(sizeof(int))) return Fail(WSAEFAULT);
  // The pending error is the only option that can be read. Reading it clears it in the kernel, so
  // the same failure is not reported twice.
  if (level != SOL_SOCKET_WS || option != SO_ERROR_WS) return Fail(WSAENOPROTOOPT);
  int error = 0;
  socklen_t l = sizeof error;
  if (::getsockopt(e->fd, SOL_SOCKET, SO_ERROR, &error, &l) != 0) return FailErrno();
  const int wsa = platform::WsaErrorFromErrno(error);
  std::memcpy(value, &wsa, sizeof wsa);
  *length = sizeof wsa;
  return 0;
}

int ioctlsocket(SOCKET s, long command, unsigned long* argument) {
  auto e = Lookup(s);
  if (!e) return SOCKET_ERROR;
  if (!argument) return Fail(WSAEFAULT);
  if (command == FIONREAD) {
    // The kernel writes an int, while the caller's unsigned long may be wider; going through a
    // local sets the whole value.
    int waiting = 0;
    if (::ioctl(e->fd, kPosixFionread, &waiting) != 0) return FailErrno();
    *argument = static_cast<unsigned long>(waiting);
    return 0;
  }
  if (command == FIONBIO) {
    std::lock_guard lock(SocketTable::Instance().Lock());
    // A selected socket cannot go back to blocking.
    if (*argument == 0 && e->events != 0) return Fail(WSAEINVAL);
    // Changes only the mode the caller sees. The descriptor stays non-blocking, and the read and
    // write calls decide from this flag whether to wait.
    e->blocking = *argument == 0;
    return 0;
  }
  return Fail(WSAEINVAL);
}

int shutdown(SOCKET s, int how) {
  auto e = Lookup(s);
  if (!e) return SOCKET_ERROR;
  // The values 0, 1 and 2 for receiving, sending and both are the same in WinSock and POSIX, so
  // they need no translation.
  if (::shutdown(e->fd, how) != 0) return FailErrno();
  return 0;
}

int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT message, long events) {
  auto e = Lookup(s);
  if (!e) return SOCKET_ERROR;
  // Cancelling with events 0 needs no window; a real selection does, as its messages must go
  // somewhere.
  if (events != 0 && hwnd == 0) return Fail(WSAEINVAL);
  {
    std::lock_guard lock(SocketTable::Instance().Lock());
    e->hwnd = hwnd;
    e->message = message;
    e->events = events;
    // Selecting makes the socket non-blocking, and cancelling does not undo that: the program must
    // then use FIONBIO itself.
    e->blocking = false;
    e->readArmed = true;
    e->acceptArmed = true;
    // A socket connected before its first selection is owed one FD_WRITE. Later selections do not
    // arm it anew; from then on only a send that falls short does.
    if (!e->everSelected && e->connected) e->writeArmed = true;
    e->everSelected = true;
  }
  SocketWatcher::Instance().Selected(s);
  return 0;
}

std::uint32_t inet_addr(const char* text) {
  in_addr a{};
  // Takes strict dotted form with four decimal parts; anything else, null included, gives all
  // ones. The result is in network order.
  if (!text || ::inet_pton(AF_INET, text, &a) != 1) return 0xFFFFFFFFu;
  return a.s_addr;
}

HOSTENT_WS* gethostbyname(const char* name) {
  struct Storage {
    std::string name;
    std::uint32_t address = 0;
    char* addressList[2] = {nullptr, nullptr};
    char* aliases[1] = {nullptr};
    HOSTENT_WS entry{};
  };
  // One result per thread: the returned pointer holds until the next successful call on the same
  // thread, and a failed call leaves the earlier result as it was.
  thread_local Storage storage;
  std::uint32_t address = 0;
  if (!name || !platform::CurrentResolver().ResolveIpv4(name, &address)) {
    tLastError = WSAHOST_NOT_FOUND;
    return nullptr;
  }
  storage.name = name;
  storage.address = address;
  storage.addressList[0] = reinterpret_cast<char*>(&storage.address);
  // Built after the name is stored, because assigning the string may move its characters. The 4 is
  // the address length in bytes, and both lists end with a null pointer.
  storage.entry = HOSTENT_WS{storage.name.data(), storage.aliases, AF_INET_WS, 4, storage.addressList};
  return &storage.entry;
}

// On a little-endian machine the bytes swap, so port 80 (0x0050) becomes 0x5000; on a big-endian
// one the value is unchanged.
std::uint16_t htons(std::uint16_t v) { return ::htobe16(v); }
std::uint16_t ntohs(std::uint16_t v) { return ::be16toh(v); }
std::uint32_t htonl(std::uint32_t v) { return ::htobe32(v); }
std::uint32_t ntohl(std::uint32_t v) { return ::be32toh(v); }

}  // namespace winsock
