/*
 * Connects a socket to a server directly, through a proxy or through a relay, using blocking
 * calls. ConnectServer reads the settings, picks the target and sets the timeouts. With a proxy,
 * ConnectViaProxy connects to it and one of three handshakes asks it for the target; a relay then
 * gets its own handshake on the same socket. The result is 0 for success, 1 when the target was
 * not reached, 2 when an exchange failed and 3 when authentication failed or the request was not
 * supported. Results 2 and 3 come with a GBK message and a closed socket; result 1 leaves the
 * message untouched.
 */
#include "net/InfoConnect.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "net/ESock.h"
#include "net/InfoSettings.h"
#include "platform/profile/Profile.h"
#include "platform/text/GbkCodec.h"

namespace {

constexpr int kHttpAnswerBytes = 8201;
// A relay answer head longer than this is not an answer.
constexpr std::size_t kMaxRelayHead = 8192;
// Fixed text: it does not carry the host or port given to ConnectServer.
constexpr const char* kRelayRequest = "CONNECT 127.0.0.1:80 HTTP/1.0\r\nUser-Agent: Kalo/1.0\r\n\r\n";

struct ProxySettings {
  std::string address, user, password;
  unsigned port = 0;
  bool certUser = false;
};

ProxySettings ReadProxySettings() {
  const std::string file = UserServerIni();
  ProxySettings p;
  p.address = ReadIniText("ProxyServer", "Address", 63, file.c_str());
  // Keeps the port within 16 bits, so 65537 becomes 1.
  p.port = GetPrivateProfileInt("ProxyServer", "Port", 0, file.c_str()) & 0xFFFF;
  // Socks5 writes the user name's and the password's length in one byte each, so their limits here
  // must stay below 256.
  p.user = ReadIniText("ProxyServer", "UserName", 31, file.c_str());
  p.password = ReadProtectedIniText("ProxyServer", "Password", 31, file.c_str());
  p.certUser = GetPrivateProfileInt("ProxyServer", "CertUser", 0, file.c_str()) != 0;
  return p;
}

constexpr int kLookupTries = 3;
constexpr auto kLookupPause = std::chrono::milliseconds(500);

}  // namespace

// A name look-up cannot be cancelled, so it runs on a thread of its own and
// the caller stops waiting after ms; a late answer is dropped with the thread.
// The thread owns all it uses (the host by value, a share of the resolver
// chosen when it started and of the result): it may outlive its caller and
// the program's own objects. Once abandoned it makes no further tries.
bool ResolveWithin(const std::string& host, int ms, std::string* dotted) {
  if (IsDottedIpv4(host.c_str())) {
    *dotted = host;
    return true;
  }
  // Shared by the caller and the look-up thread, with the mutex guarding the fields. The thread
  // sets finished and the caller sets abandoned; one condition variable announces both.
  struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    bool found = false;
    BYTE address[4] = {};
  };
  auto lookup = std::make_shared<Lookup>();
  std::thread([lookup, host, resolver = platform::CurrentResolver()] {
    BYTE address[4] = {};
    bool found = false;
    for (int attempt = 1; attempt <= kLookupTries && !found; ++attempt) {
      std::uint32_t network = 0;
      // Runs without the lock, so the caller can time out and set abandoned while the look-up is
      // still blocked.
      if (resolver.ResolveIpv4(host.c_str(), &network)) {
        std::memcpy(address, &network, 4);
        found = true;
      } else if (attempt < kLookupTries) {
        std::unique_lock<std::mutex> lock(lookup->mutex);
        // The pause between tries is a wait on the condition, so a caller that gives up ends it at
        // once.
        if (lookup->done.wait_for(lock, kLookupPause, [&] { return lookup->abandoned; })) break;
      }
    }
    std::lock_guard<std::mutex> lock(lookup->mutex);
    std::memcpy(lookup->address, address, 4);
    lookup->found = found;
    // Set under the same lock as the address and found, so a caller that sees finished sees the
    // whole result.
    lookup->finished = true;
    lookup->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(lookup->mutex);
  // The predicate also covers a thread that finished before this wait began, as well as spurious
  // wake-ups.
  if (!lookup->done.wait_for(lock, std::chrono::milliseconds(ms), [&] { return lookup->finished; })) {
    lookup->abandoned = true;
    lookup->done.notify_all();
    return false;
  }
  if (!lookup->found) return false;
  char text[16];
  const BYTE* a = lookup->address;
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
  *dotted = text;
  return true;
}

namespace {

// Connects to host:port, the look-up and the connect each bounded by NetTimeoutMs().
bool ConnectBounded(ESock& sock, const std::string& host, unsigned port) {
  std::string dotted;
  // Connect is given a dotted address, so ESock does not start a look-up of its own, which has no
  // time limit.
  return ResolveWithin(host, NetTimeoutMs(), &dotted) && sock.Connect(dotted.c_str(), port);
}

bool SendAll(ESock& sock, const void* data, std::size_t n) {
  // One Send call is made; a partial count is treated as a failure and the rest is not sent.
  return sock.Send(data, static_cast<int>(n), 0) == static_cast<int>(n);
}

// Hands back the result it was given, so a handshake can close the socket, set the message and
// leave in one statement.
int Fail(ESock& sock, std::string& message, const char* textUtf8, int result) {
  sock.Close();
  message = platform::GBK(textUtf8);
  return result;
}

int Socks5(ESock& sock, const ProxySettings& p, const char* host, unsigned port, std::string& message) {
  // Version 5 with one method offered: 2 for user name and password, 0 for none.
  const BYTE hello[3] = {5, 1, static_cast<BYTE>(p.certUser ? 2 : 0)};
  if (!SendAll(sock, hello, 3)) return Fail(sock, message, "无法连接代理服务器。", 2);
  BYTE answer[10] = {};
  const int got = sock.Receive(answer, 2, 0);
  if (got <= 0 || answer[0] != 5 || (answer[1] != 0 && answer[1] != 2))
    return Fail(sock, message, "代理服务器认证失败。", 3);
  if (answer[1] == 2) {
    // The proxy chose the password method although it was not offered, and there is nothing to
    // answer with.
    if (!p.certUser) return Fail(sock, message, "代理服务器需要身份验证。", 3);
    // Version 1, then each text behind its length: user ab and password xyz give 1, 2, a, b, 3, x,
    // y, z.
    std::vector<BYTE> auth = {1, static_cast<BYTE>(p.user.size())};
    auth.insert(auth.end(), p.user.begin(), p.user.end());
    auth.push_back(static_cast<BYTE>(p.password.size()));
    auth.insert(auth.end(), p.password.begin(), p.password.end());
    if (!SendAll(sock, auth.data(), auth.size())) return Fail(sock, message, "无法连接代理服务器。", 2);
    BYTE status[2] = {};
    if (sock.Receive(status, 2, 0) != 2 || status[0] != 1 || status[1] != 0)
      return Fail(sock, message, "代理服务器认证失败。", 3);
  }
  std::vector<BYTE> request = {5, 1, 0};
  // A dotted address goes as type 1 with its four bytes in network order. A name goes as type 3
  // behind its length, which leaves the look-up to the proxy.
  if (IsDottedIpv4(host)) {
    const std::uint32_t a = winsock::inet_addr(host);
    request.push_back(1);
    request.insert(request.end(), reinterpret_cast<const BYTE*>(&a), reinterpret_cast<const BYTE*>(&a) + 4);
  } else {
    // The length has a single byte, so a longer name is cut at 255.
    const std::size_t n = std::min<std::size_t>(std::strlen(host), 255);
    request.push_back(3);
    request.push_back(static_cast<BYTE>(n));
    request.insert(request.end(), host, host + n);
  }
  // High byte first: port 8080 is sent as 31, 144.
  request.push_back(static_cast<BYTE>(port >> 8));
  request.push_back(static_cast<BYTE>(port));
  if (!SendAll(sock, request.data(), request.size())) return Fail(sock, message, "无法连接代理服务器。", 2);
  const int n = sock.Receive(answer, 10, 0);
  // A second byte of 0 grants the request. A refusal or a shorter answer closes the socket and
  // gives 1.
  if (n > 1 && answer[1] == 0) return 0;
  sock.Close();
  return 1;
}

int Socks4(ESock& sock, const char* host, unsigned port, std::string& message) {
  // The request has room for a four-byte address only, so a name cannot be passed on.
  if (!IsDottedIpv4(host)) return Fail(sock, message, "SOCKS4 代理不支持域名。", 3);
  const std::uint32_t a = winsock::inet_addr(host);
  // The ninth byte stays 0 and ends an empty user id.
  BYTE request[9] = {4, 1, static_cast<BYTE>(port >> 8), static_cast<BYTE>(port)};
  std::memcpy(request + 4, &a, 4);
  if (!SendAll(sock, request, sizeof request)) return Fail(sock, message, "无法连接代理服务器。", 2);
  BYTE answer[8] = {};
  const int n = sock.Receive(answer, 8, 0);
  // 90 is the SOCKS4 code for a granted request.
  if (n > 1 && answer[1] == 90) return 0;
  sock.Close();
  return 1;
}

int HttpConnect(ESock& sock, const ProxySettings& p, const char* host, unsigned port, std::string& message) {
  char line[512];
  std::snprintf(line, sizeof line, "CONNECT %s:%u HTTP/1.0\r\n", host, port);
  std::string request = line;
  if (p.certUser) request += "Proxy-Authorization:Basic " + Base64Encode(p.user + ":" + p.password) + "\r\n";
  request += "\r\n";
  if (!SendAll(sock, request.data(), request.size())) return Fail(sock, message, "无法连接代理服务器。", 2);
  std::vector<char> answer(kHttpAnswerBytes + 1, 0);
  const int n = sock.Receive(answer.data(), kHttpAnswerBytes, 0);
  // The status text searched for below, such as HTTP/1.0 200, is 12 characters long, so 11 or
  // fewer cannot hold it.
  if (n <= 11) return Fail(sock, message, "无法连接代理服务器。", 2);
  std::string text(answer.data(), static_cast<std::size_t>(n));
  // Upper case throughout, so the searches match however the proxy writes the protocol name.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (text.find("HTTP/1.0 407") != std::string::npos || text.find("HTTP/1.1 407") != std::string::npos)
    return Fail(sock, message, p.certUser ? "代理服务器认证失败。" : "代理服务器需要身份验证。", 3);
  if (text.find("HTTP/1.0 200") != std::string::npos || text.find("HTTP/1.1 200") != std::string::npos) return 0;
  sock.Close();
  return 1;
}

int RelayHandshake(ESock& sock, std::string& message) {
  const std::size_t length = std::strlen(kRelayRequest);
  if (!SendAll(sock, kRelayRequest, length)) return Fail(sock, message, "发送数据失败，无法通过绿色通道中转。", 2);
  std::string head;
  // Reads one byte at a time up to the blank line, so no byte of the server's data behind the head
  // is taken from the stream.
  while (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
    char c = 0;
    if (head.size() >= kMaxRelayHead || sock.Receive(&c, 1, 0) <= 0)
      return Fail(sock, message, "接收数据失败，无法通过绿色通道中转。", 2);
    head.push_back(c);
    // The first 13 characters are exactly the expected status and its space, so a refusal is
    // noticed without waiting for the rest of the head.
    if (head.size() == 13 && head != "HTTP/1.0 200 ") return Fail(sock, message, "认证失败，无法通过绿色通道中转。", 3);
  }
  return 0;
}

}  // namespace

std::string Base64Encode(const std::string& bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    // Three bytes form 24 bits, cut into four groups of six; missing bytes count as zero and their
    // places become =. The single byte A (0x41) gives 16 and 16, so QQ==.
    std::uint32_t v = static_cast<BYTE>(bytes[i]) << 16;
    if (left > 1) v |= static_cast<BYTE>(bytes[i + 1]) << 8;
    if (left > 2) v |= static_cast<BYTE>(bytes[i + 2]);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(left > 1 ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back(left > 2 ? kAlphabet[v & 63] : '=');
  }
  return out;
}

bool IsDottedIpv4(const char* host) {
  unsigned a, b, c, d;
  char tail;
  return std::sscanf(host, "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) == 4 && a < 256 && b < 256 && c < 256 && d < 256;
}

bool SetSocketTimeouts(ESock& sock, int ms) {
  // Zero or a negative ms selects the default timeout.
  const DWORD value = static_cast<DWORD>(ms > 0 ? ms : kDefaultNetTimeoutMs);
  const char* p = reinterpret_cast<const char*>(&value);
  return winsock::setsockopt(sock.m_hSocket, SOL_SOCKET_WS, SO_SNDTIMEO_WS, p, sizeof value) == 0 &&
         winsock::setsockopt(sock.m_hSocket, SOL_SOCKET_WS, SO_RCVTIMEO_WS, p, sizeof value) == 0;
}

// The target host is not looked up here; it goes to the handshake as written. A type that is
// neither of the SOCKS ones is handled as an HTTP proxy.
int ConnectViaProxy(ESock& sock, const char* host, unsigned port, int proxyType, std::string& message) {
  const ProxySettings p = ReadProxySettings();
  if (!ConnectBounded(sock, p.address, p.port)) return Fail(sock, message, "无法连接代理服务器。", 2);
  switch (proxyType) {
    case kProxySocks5:
      return Socks5(sock, p, host, port, message);
    case kProxySocks4:
      return Socks4(sock, host, port, message);
    default:
      return HttpConnect(sock, p, host, port, message);
  }
}

int ConnectServer(ESock& sock, const char* host, unsigned port, std::string& message) {
  const std::string userIni = UserServerIni();
  const int proxy = static_cast<int>(GetPrivateProfileInt("ProxyServer", "UseProxy", 0, userIni.c_str()));
  const bool greenWay = GetPrivateProfileInt("ProxyServer", "GreenWay", 0, userIni.c_str()) != 0;
  const std::string relayHost = ReadIniText("Server", "GC", 63, kServerIni);
  const unsigned relayPort = GetPrivateProfileInt("Server", "GCPort", 0, kServerIni) & 0xFFFF;
  // The relay is used only when it is switched on and both its host and port are set.
  const bool relay = greenWay && !relayHost.empty() && relayPort != 0;
  std::string target = host;
  // Host and port are replaced together, so a proxy in use is asked for the relay, not for the
  // server.
  if (relay) {
    target = relayHost;
    port = relayPort;
  }
  // Set before connecting, so the handshakes' sends and receives are already under the limit. The
  // socket must have been created by the caller.
  SetSocketTimeouts(sock, NetTimeoutMs());
  int result = 0;
  if (proxy != 0) {
    result = ConnectViaProxy(sock, target.c_str(), port, proxy, message);
  } else if (!ConnectBounded(sock, target, port)) {
    // A failed direct connection leaves the socket open for the caller to close.
    result = 1;
  }
  if (!relay || result != 0) return result;
  return RelayHandshake(sock, message);
}
