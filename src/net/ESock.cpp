/*
 * Wraps the WinSock calls for one socket and keeps the shared table in ESockWnd in step with its
 * handle. Create opens the handle and enters it in the table, Connect resolves the host and
 * connects, and SelectEvents directs notifications to the ESockWnd window. Close undoes Create.
 * Send and Receive pass on WinSock's own result, so a short count is left to the caller.
 */
#include "net/ESock.h"

#include <cstring>

#include "net/ESockWnd.h"
#include "platform/clock/Clock.h"

namespace {

constexpr int kLookupTries = 3;
constexpr DWORD kLookupPauseMs = 500;
constexpr WORD kWinSockVersion = 0x0202;

// The IPv4 address of host in network order; false when it cannot be resolved.
bool ResolveHost(const char* host, std::uint32_t* address) {
  *address = winsock::inet_addr(host);
  // All ones is how inet_addr reports text that is not a dotted address; only then is the name
  // looked up.
  if (*address != 0xFFFFFFFFu) return true;
  for (int attempt = 1; attempt <= kLookupTries; ++attempt) {
    if (HOSTENT_WS* entry = winsock::gethostbyname(host)) {
      std::memcpy(address, entry->h_addr_list[0], sizeof *address);
      return true;
    }
    // No pause follows the last try, so three failures sleep 1000 ms in all.
    if (attempt < kLookupTries) Sleep(kLookupPauseMs);
  }
  return false;
}

}  // namespace

ESock::ESock() { ESockWnd::Instance(); }

ESock::~ESock() {
  // The derived part is already destroyed here, so a derived Close does not run.
  if (m_hSocket != INVALID_SOCKET) ESock::Close();
}

bool ESock::Accept(ESock& target, SOCKADDR_IN_WS* address, int* addressLength) {
  const SOCKET accepted = winsock::accept(m_hSocket, address, addressLength);
  if (accepted == INVALID_SOCKET) return false;  // the last error is already the socket's
  target.m_hSocket = accepted;
  return true;
}

void ESock::Close() {
  if (m_hSocket == INVALID_SOCKET) return;
  // Leaves the table before the handle is closed: the system may give a closed handle's number to
  // a new socket, and a search would then find the old owner.
  ESockWnd::RemoveSocket(this);
  winsock::closesocket(m_hSocket);
  m_hSocket = INVALID_SOCKET;
}

int ESock::Receive(void* buffer, int length, int flags) {
  return winsock::recv(m_hSocket, static_cast<char*>(buffer), length, flags);
}

int ESock::Send(const void* buffer, int length, int flags) {
  return winsock::send(m_hSocket, static_cast<const char*>(buffer), length, flags);
}

bool ESock::Create(int type, int protocol, int family) {
  if (!ESockWnd::Handle() || ESockWnd::SocketCount() >= ESockWnd::kMaxSockets) return false;
  SOCKET s = winsock::socket(family, type, protocol);
  // The library is started only when the first attempt shows that it was not, and the socket is
  // then tried once more.
  if (s == INVALID_SOCKET && winsock::WSAGetLastError() == WSANOTINITIALISED) {
    WSADATA_WS data;
    winsock::WSAStartup(kWinSockVersion, &data);
    s = winsock::socket(family, type, protocol);
  }
  if (s == INVALID_SOCKET) return false;
  if (!ESockWnd::AddSocket(this, s)) {  // filled up meanwhile by another thread
    winsock::closesocket(s);
    return false;
  }
  return true;
}

bool ESock::Connect(const char* host, unsigned port) {
  if (!host) {
    winsock::WSASetLastError(WSAEINVAL);
    return false;
  }
  SOCKADDR_IN_WS address{};
  address.sin_family = AF_INET_WS;
  address.sin_port = winsock::htons(static_cast<std::uint16_t>(port));
  if (!ResolveHost(host, &address.sin_addr)) {
    winsock::WSASetLastError(WSAEINVAL);
    return false;
  }
  return winsock::connect(m_hSocket, &address, sizeof address) != SOCKET_ERROR;
}

bool ESock::SelectEvents(long events) {
  return winsock::WSAAsyncSelect(m_hSocket, ESockWnd::Handle(), WM_SOCKET_NOTIFY, events) != SOCKET_ERROR;
}

bool ESock::IoCtl(long command, unsigned long* argument) {
  return winsock::ioctlsocket(m_hSocket, command, argument) != SOCKET_ERROR;
}

int ESock::LastError() const { return winsock::WSAGetLastError(); }
