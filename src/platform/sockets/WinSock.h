// Sockets with the calls, error numbers and window-message notifications the
// system's network code was written for, over non-blocking POSIX sockets.
//
// Handles are numbers of our own, never reused while the process runs, so a
// late notification for a closed socket finds no owner. A socket blocks
// (bounded by its time-outs) until WSAAsyncSelect or FIONBIO makes it
// non-blocking; then calls that would wait fail with WSAEWOULDBLOCK and
// readiness arrives as a posted window message: wParam the socket, lParam
// the event in the low word and a WinSock error number in the high word.
//
// Notifications follow the re-enabling rules callers rely on: FD_READ comes
// once and again only after a recv (or a new WSAAsyncSelect) while data is
// still waiting; FD_WRITE after the connection is made or accepted, on the
// first selection of a connected socket, and after a send that would block
// (not on every re-selection, which would make a handler that re-selects
// after each FD_WRITE spin forever); FD_CONNECT when a non-blocking connect
// ends, with its error; FD_CLOSE once, after everything that was received
// has been read; FD_ACCEPT when a connection waits and again after accept.
//
// Any thread may call the socket functions; notifications are posted to the
// GUI thread's queue. The fake loop polls watched sockets between messages;
// the Qt backend installs socket notifiers (UseQtSocketNotifiers).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/windows/WinTypes.h"

using SOCKET = std::intptr_t;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int AF_INET_WS = 2;  // the Windows value, also Linux's AF_INET
inline constexpr int SOCK_STREAM_WS = 1;
inline constexpr int SOCK_DGRAM_WS = 2;
inline constexpr int IPPROTO_TCP_WS = 6;
inline constexpr int IPPROTO_UDP_WS = 17;

// Notification events (low word of lParam).
inline constexpr long FD_READ = 0x01;
inline constexpr long FD_WRITE = 0x02;
inline constexpr long FD_OOB = 0x04;
inline constexpr long FD_ACCEPT = 0x08;
inline constexpr long FD_CONNECT = 0x10;
inline constexpr long FD_CLOSE = 0x20;

// The socket layer's notification message.
inline constexpr UINT WM_SOCKET_NOTIFY = 883;

// WinSock error numbers.
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEDESTADDRREQ = 10039;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEPROTOTYPE = 10041;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAESOCKTNOSUPPORT = 10044;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAENETRESET = 10052;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTDOWN = 10064;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_DATA = 11004;

// ioctlsocket commands (the C library's ioctl macros of these names must not
// be in scope where this header is used).
#undef FIONREAD
#undef FIONBIO
inline constexpr long FIONREAD = 0x4004667F;
inline constexpr long FIONBIO = static_cast<long>(0x8004667E);

// Socket options (setsockopt/getsockopt, level SOL_SOCKET_WS); time-outs
// are DWORD milliseconds, 0 meaning the platform's default bound.
inline constexpr int SOL_SOCKET_WS = 0xFFFF;
inline constexpr int SO_SNDTIMEO_WS = 0x1005;
inline constexpr int SO_RCVTIMEO_WS = 0x1006;
inline constexpr int SO_ERROR_WS = 0x1007;

// How long a blocking call may wait when no time-out was set: a dead peer
// must not hang the login thread for ever.
inline constexpr DWORD kDefaultConnectTimeoutMs = 20'000;
inline constexpr DWORD kDefaultIoTimeoutMs = 30'000;

// An IPv4 socket address in the Windows layout (family 2, port and address
// in network byte order).
struct SOCKADDR_IN_WS {
  std::int16_t sin_family;
  std::uint16_t sin_port;
  std::uint32_t sin_addr;
  char sin_zero[8];
};
static_assert(sizeof(SOCKADDR_IN_WS) == 16);

struct HOSTENT_WS {
  char* h_name;
  char** h_aliases;
  std::int16_t h_addrtype;
  std::int16_t h_length;
  char** h_addr_list;  // 4-byte addresses in network order, null-terminated
};

struct WSADATA_WS {
  WORD wVersion;
  WORD wHighVersion;
};

// Names that would clash with the C library's live in this namespace. An
// optimised build makes the C library's byte-order helpers macros, which
// would rename winsock::htons and its kin wherever <netinet/in.h> comes in
// after this header (as in any file that also speaks plain POSIX sockets).
// So that header is taken in here first, and its include guard keeps a later
// inclusion from defining the macros again.
#include <netinet/in.h>
#undef htons
#undef ntohs
#undef htonl
#undef ntohl
namespace winsock {

// Starts the socket library for the process (counted); 0 on success.
int WSAStartup(WORD version, WSADATA_WS* data);
int WSACleanup();
// The calling thread's last WinSock error.
int WSAGetLastError();
void WSASetLastError(int error);

SOCKET socket(int family, int type, int protocol);
int closesocket(SOCKET s);
int bind(SOCKET s, const SOCKADDR_IN_WS* address, int length);
int listen(SOCKET s, int backlog);
// The new socket blocks until selected; the listening socket's FD_ACCEPT is re-enabled.
SOCKET accept(SOCKET s, SOCKADDR_IN_WS* address, int* length);
// Blocking: waits for the connection, at most the send time-out when one is
// set, else kDefaultConnectTimeoutMs; non-blocking: SOCKET_ERROR with
// WSAEWOULDBLOCK, and FD_CONNECT tells the outcome.
int connect(SOCKET s, const SOCKADDR_IN_WS* address, int length);
// Bytes received, 0 when the peer closed, SOCKET_ERROR on error. Blocking: waits
// for data (bounded by the receive time-out, then WSAETIMEDOUT).
int recv(SOCKET s, char* buffer, int length, int flags);
// Blocking: sends everything (bounded by the send time-out); non-blocking:
// what fits, or SOCKET_ERROR with WSAEWOULDBLOCK when nothing did.
int send(SOCKET s, const char* buffer, int length, int flags);
int sendto(SOCKET s, const char* buffer, int length, int flags, const SOCKADDR_IN_WS* to, int toLength);
int recvfrom(SOCKET s, char* buffer, int length, int flags, SOCKADDR_IN_WS* from, int* fromLength);
int getsockname(SOCKET s, SOCKADDR_IN_WS* address, int* length);
int setsockopt(SOCKET s, int level, int option, const char* value, int length);
int getsockopt(SOCKET s, int level, int option, char* value, int* length);
// FIONREAD: bytes waiting; FIONBIO: non-zero makes the socket non-blocking.
int ioctlsocket(SOCKET s, long command, unsigned long* argument);
int shutdown(SOCKET s, int how);
// Sends `message` to `hwnd` for the events in `events` (0 stops
// notifications); makes the socket non-blocking.
int WSAAsyncSelect(SOCKET s, HWND hwnd, UINT message, long events);

// Dotted IPv4 text to an address in network order; 0xFFFFFFFF when it is not one.
std::uint32_t inet_addr(const char* text);
// Resolves a host name to IPv4 addresses through the installed resolver.
// The result lives until the thread's next call; null on failure
// (WSAHOST_NOT_FOUND).
HOSTENT_WS* gethostbyname(const char* name);

std::uint16_t htons(std::uint16_t v);
std::uint16_t ntohs(std::uint16_t v);
std::uint32_t htonl(std::uint32_t v);
std::uint32_t ntohl(std::uint32_t v);

}  // namespace winsock

namespace platform {

// Where host names are looked up. The default asks the system resolver; tests
// install one that answers from a table.
class HostResolver {
 public:
  virtual ~HostResolver() = default;
  // True with the first IPv4 address (network order) of the host.
  virtual bool ResolveIpv4(const char* host, std::uint32_t* address) = 0;
};
// Installs the resolver for look-ups started from now on; null restores the
// system one. The resolver is shared: a look-up under way keeps the one it
// started with alive until it ends, whatever the caller does meanwhile.
void SetHostResolver(std::shared_ptr<HostResolver> resolver);

// The resolver of the moment, sharing its ownership: a look-up thread takes it
// when it starts and never reads the process-wide choice again (it may
// outlive it).
class ResolverHandle {
 public:
  bool ResolveIpv4(const char* host, std::uint32_t* address) const;

 private:
  friend ResolverHandle CurrentResolver();
  std::shared_ptr<HostResolver> installed_;  // null: the system's, which keeps no state
};
ResolverHandle CurrentResolver();

// Production: readiness of selected sockets is watched by Qt socket
// notifiers on the GUI thread. Called once by the Qt backend at start.
void UseQtSocketNotifiers();

// Polls every selected socket once without waiting and posts what is due.
// The fake loop does this between messages; true when something was posted.
bool PollSelectedSockets();

}  // namespace platform
