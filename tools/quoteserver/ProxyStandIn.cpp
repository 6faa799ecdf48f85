/*
 * Accepts loopback connections, carries out one proxy handshake on each and then copies bytes both
 * ways until either side ends. The accept loop gives each socket to a worker running serve, and
 * handshake picks the dialogue by options_.kind. A dialogue returns a connected target socket, or
 * -1, and leaves closing the client socket to serve. It must take no tunnel bytes from the client
 * unless it passes them on, as relayByFirstPacket does. The loops watch workers_ to learn of a
 * stop.
 */
#include "quoteserver/ProxyStandIn.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace quoteserver {
namespace {

// Limits each single wait for more bytes, not the whole handshake: the time starts anew after
// every chunk.
constexpr int kHandshakeMs = 5000;

// Gathers exactly n bytes over as many receives as it takes. A timeout, a poll error or a closed
// peer gives false, with out perhaps partly filled. With n 0 it succeeds without touching the
// socket, which an empty user name or password needs.
bool readExact(int fd, std::uint8_t* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, kHandshakeMs) <= 0) return false;
    const ssize_t r = ::recv(fd, out + got, n - got, 0);
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

bool writeAll(int fd, const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (n > 0) {
    // MSG_NOSIGNAL makes a write to a closed peer fail here instead of raising SIGPIPE, which
    // would end the process. The call may take only part of the data, hence the loop.
    const ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

bool writeText(int fd, const std::string& s) { return writeAll(fd, s.data(), s.size()); }

// An HTTP request head up to the blank line, byte by byte so nothing of the tunnel is read.
bool readHead(int fd, std::string& head) {
  std::uint8_t c;
  // The cap stops a peer that never sends the blank line from growing the head without end.
  while (head.size() < 8192) {
    if (!readExact(fd, &c, 1)) return false;
    head.push_back(static_cast<char>(c));
    if (head.size() >= 4 && head.compare(head.size() - 4, 4, "\r\n\r\n") == 0) return true;
  }
  return false;
}

// Only loopback targets: the stand-in must never become an open proxy.
int connectLoopback(const std::string& host, std::uint16_t port) {
  in_addr addr{};
  if (host == "localhost")
    addr.s_addr = htonl(INADDR_LOOPBACK);
  else if (::inet_pton(AF_INET, host.c_str(), &addr) != 1)
    return -1;
  if ((ntohl(addr.s_addr) >> 24) != 127) return -1;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr = addr;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

ProxyStandIn::~ProxyStandIn() { stop(); }

std::string ProxyStandIn::base64(const std::string& text) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Three bytes form a 24-bit number that is cut into four 6-bit indexes from the top: "Man" is
  // 0x4D616E, giving 19, 22, 5, 46, or "TWFu".
  for (; i + 2 < text.size(); i += 3) {
    const std::uint32_t v = static_cast<std::uint8_t>(text[i]) << 16 | static_cast<std::uint8_t>(text[i + 1]) << 8 |
                            static_cast<std::uint8_t>(text[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out.push_back(kAlphabet[(v >> k) & 63]);
  }
  // One or two bytes remain. The missing bits count as zero and '=' fills the group up to four:
  // "M" gives "TQ==" and "Ma" gives "TWE=".
  if (i < text.size()) {
    std::uint32_t v = static_cast<std::uint8_t>(text[i]) << 16;
    if (i + 1 < text.size()) v |= static_cast<std::uint8_t>(text[i + 1]) << 8;
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(i + 1 < text.size() ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

bool ProxyStandIn::start(std::string* error) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the system picks a free one; getsockname reads it back below for port().
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
      ::listen(listener_, 16) != 0 || !workers_.open()) {
    // The text is made before stop(), whose calls could change errno.
    if (error) *error = std::string("cannot listen: ") + std::strerror(errno);
    stop();
    return false;
  }
  socklen_t len = sizeof sa;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&sa), &len);
  port_ = ntohs(sa.sin_port);
  workers_.startAccepting([this] { acceptLoop(); });
  return true;
}

void ProxyStandIn::stop() {
  // The workers stop first because acceptLoop polls listener_: a number closed under it could be
  // reused for another socket. The -1 afterwards lets a repeated call close nothing.
  workers_.stop();
  if (listener_ >= 0) ::close(listener_);
  listener_ = -1;
}

void ProxyStandIn::acceptLoop() {
  while (!workers_.stopping()) {
    // The poll has no timeout, so the wake descriptor is what gets an idle loop to end.
    pollfd fds[2] = {{listener_, POLLIN, 0}, {workers_.wakeFd(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at before accepting, so that no new connection is taken once a stop is under way.
    if (fds[1].revents) return;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    workers_.spawn(fd, [this, fd] { serve(fd); });
  }
}

// Closes both sockets whatever the outcome. Each is untracked before its close, since a closed
// number can be handed out again at once and would then stand for a different socket.
void ProxyStandIn::serve(int fd) {
  const int target = handshake(fd);
  if (target >= 0) {
    workers_.track(target);
    // Counted after the handshake, so refused connections do not show in tunnels().
    ++tunnels_;
    pipe(fd, target);
  }
  for (int f : {fd, target}) {
    if (f < 0) continue;
    workers_.untrack(f);
    ::close(f);
  }
}

int ProxyStandIn::handshake(int fd) {
  switch (options_.kind) {
    case ProxyKind::Socks5:
    case ProxyKind::Socks5Auth:
      return socks5(fd);
    case ProxyKind::Socks4:
      return socks4(fd);
    case ProxyKind::Http:
      return http(fd);
    case ProxyKind::Relay:
      return relay(fd);
  }
  return -1;
}

int ProxyStandIn::socks5(int fd) {
  std::uint8_t head[2];
  if (!readExact(fd, head, 2) || head[0] != 5) return -1;
  std::uint8_t methods[255];
  // head[1] is the number of methods that follow; as a single byte it cannot exceed the buffer's
  // 255.
  if (!readExact(fd, methods, head[1])) return -1;
  const bool auth = options_.kind == ProxyKind::Socks5Auth;
  // Method 0 is no authentication and 2 is user name with password. The answer 0xFF means that
  // none is acceptable, and the connection ends after it.
  const bool offered = std::find(methods, methods + head[1], auth ? 2 : 0) != methods + head[1];
  // With authentication the stand-in asks for it whatever was offered.
  const std::uint8_t choice[2] = {5, static_cast<std::uint8_t>(auth ? 2 : (offered ? 0 : 0xFF))};
  if (!writeAll(fd, choice, 2) || choice[1] == 0xFF) return -1;
  if (auth) {
    // The login has a version of its own, 1, followed by the user name and the password, each
    // after a length byte; ver[1] is the length of the name.
    std::uint8_t ver[2];
    if (!readExact(fd, ver, 2) || ver[0] != 1) return -1;
    std::string user(ver[1], '\0');
    std::uint8_t plen;
    if (!readExact(fd, reinterpret_cast<std::uint8_t*>(user.data()), user.size()) || !readExact(fd, &plen, 1))
      return -1;
    std::string password(plen, '\0');
    if (!readExact(fd, reinterpret_cast<std::uint8_t*>(password.data()), plen)) return -1;
    const bool ok = user == options_.user && password == options_.password;
    const std::uint8_t status[2] = {1, static_cast<std::uint8_t>(ok ? 0 : 1)};
    // The status goes out even on a refusal, so the client is told before the connection ends.
    if (!writeAll(fd, status, 2) || !ok) return -1;
  }
  std::uint8_t req[4];
  // The four bytes are version, command, a reserved byte and the address type. Only command 1,
  // CONNECT, is served; an address type other than 1 (IPv4) or 3 (name) ends the connection
  // without a reply.
  if (!readExact(fd, req, 4) || req[0] != 5 || req[1] != 1) return -1;
  std::string host;
  if (req[3] == 1) {
    std::uint8_t a[4];
    if (!readExact(fd, a, 4)) return -1;
    host = std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
  } else if (req[3] == 3) {
    std::uint8_t n;
    if (!readExact(fd, &n, 1)) return -1;
    host.assign(n, '\0');
    if (!readExact(fd, reinterpret_cast<std::uint8_t*>(host.data()), n)) return -1;
  } else {
    return -1;
  }
  std::uint8_t p[2];
  if (!readExact(fd, p, 2)) return -1;
  // The port comes high byte first: 0x1F 0x90 is 0x1F90, or 8080.
  const int target = connectLoopback(host, static_cast<std::uint16_t>(p[0] << 8 | p[1]));
  const std::uint8_t reply[10] = {5, static_cast<std::uint8_t>(target >= 0 ? 0 : 5), 0, 1, 0, 0, 0, 0, 0, 0};
  // When the connect failed, target is already -1 and is returned as it is. Only an opened target
  // has to be closed here, since serve never learns of it.
  if (!writeAll(fd, reply, sizeof reply) && target >= 0) {
    ::close(target);
    return -1;
  }
  return target;
}

int ProxyStandIn::socks4(int fd) {
  std::uint8_t req[8];
  if (!readExact(fd, req, 8) || req[0] != 4 || req[1] != 1) return -1;
  // Starts non-zero so that the loop reads at least one byte: the user id ends with a zero byte,
  // and an empty one is that byte alone. The id is not compared with options_.user.
  std::uint8_t c = 1;
  for (int i = 0; i < 256 && c != 0; ++i)
    if (!readExact(fd, &c, 1)) return -1;
  const std::string host = std::to_string(req[4]) + "." + std::to_string(req[5]) + "." + std::to_string(req[6]) + "." +
                           std::to_string(req[7]);
  // Here the port (bytes 2 and 3) comes before the address (bytes 4 to 7). In the reply 90 grants
  // the request and 91 rejects it.
  const int target = connectLoopback(host, static_cast<std::uint16_t>(req[2] << 8 | req[3]));
  const std::uint8_t reply[8] = {0, static_cast<std::uint8_t>(target >= 0 ? 90 : 91), 0, 0, 0, 0, 0, 0};
  if (!writeAll(fd, reply, sizeof reply) && target >= 0) {
    ::close(target);
    return -1;
  }
  return target;
}

int ProxyStandIn::http(int fd) {
  std::string head;
  if (!readHead(fd, head) || head.rfind("CONNECT ", 0) != 0) return -1;
  // 8 is the length of "CONNECT ": in "CONNECT localhost:8080 HTTP/1.1" the next space is at 22,
  // which leaves the 14 characters "localhost:8080".
  const std::size_t hostEnd = head.find(' ', 8);
  const std::string target = head.substr(8, hostEnd - 8);
  const std::size_t colon = target.rfind(':');
  if (colon == std::string::npos) return -1;
  bool authorised = options_.user.empty();
  if (!authorised) {
    // Matched as exact text, with no space after the colon. The line end is part of it, so a
    // longer value that merely begins the same does not pass.
    const std::string want = "Proxy-Authorization:Basic " + base64(options_.user + ":" + options_.password) + "\r\n";
    authorised = head.find(want) != std::string::npos;
  }
  if (options_.refuse407 || !authorised) {
    writeText(fd, "HTTP/1.0 407 Proxy Authentication Required\r\n\r\n");
    return -1;
  }
  int port = 0;
  try {
    port = std::stoi(target.substr(colon + 1));
  } catch (...) {
    return -1;
  }
  const int out = connectLoopback(target.substr(0, colon), static_cast<std::uint16_t>(port));
  if (out < 0) {
    writeText(fd, "HTTP/1.0 502 Bad Gateway\r\n\r\n");
    return -1;
  }
  if (!writeText(fd, "HTTP/1.0 200 Connection established\r\n\r\n")) {
    ::close(out);
    return -1;
  }
  return out;
}

int ProxyStandIn::relay(int fd) {
  std::string head;
  if (!readHead(fd, head) || head.rfind("CONNECT ", 0) != 0) return -1;
  // Each tunnel goes where its request line asks ("CONNECT host:port ..."), so
  // the information and real-time connections reach their own ports. Port 80
  // is the relay's own service: the configured target stands in for it.
  const std::size_t hostEnd = head.find_first_of(" \r", 8);
  const std::string target = head.substr(8, hostEnd - 8);
  const std::size_t colon = target.rfind(':');
  if (colon == std::string::npos) return -1;
  int port = 0;
  try {
    std::size_t used = 0;
    port = std::stoi(target.substr(colon + 1), &used);
    // used is how many characters stoi took. For "80x" it is 2 of 3, so trailing text is rejected
    // along with ports outside 1 to 65535.
    if (used != target.size() - colon - 1 || port <= 0 || port > 65535) return -1;
  } catch (...) {
    return -1;
  }
  // Setting any one of the three ports switches port 80 to routing by the first packet. With none
  // set, it goes to relayTarget, or stays 80 if that is 0.
  if (port == 80 && (options_.relayAddress != 0 || options_.relayInfo != 0 || options_.relayRealtime != 0)) {
    return target.substr(0, colon) == "127.0.0.1" ? relayByFirstPacket(fd) : -1;
  }
  if (port == 80 && options_.relayTarget != 0) port = options_.relayTarget;
  const int out = connectLoopback(target.substr(0, colon), static_cast<std::uint16_t>(port));
  if (out < 0) return -1;
  if (!writeText(fd, "HTTP/1.0 200 OK\r\n\r\n")) {
    ::close(out);
    return -1;
  }
  return out;
}

// Answers 200 before any target is connected, unlike the other dialogues, because the packet that
// decides the target arrives through the opened tunnel. A failure after that can only show as a
// closed connection.
int ProxyStandIn::relayByFirstPacket(int fd) {
  if (!writeText(fd, "HTTP/1.0 200 OK\r\n\r\n")) return -1;
  // The packet header: magic, then the type byte.
  std::uint8_t head[10];
  std::size_t got = 0;
  while (got < sizeof head && !workers_.stopping()) {
    pollfd p{fd, POLLIN, 0};
    // Waits in slices of 100 ms to notice a stop; there is no overall limit. After a timeout or an
    // interrupted poll, revents is 0 and the loop goes round again.
    if (::poll(&p, 1, 100) < 0 && errno != EINTR) return -1;
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t n = ::recv(fd, head + got, sizeof head - got, 0);
    if (n <= 0) return -1;
    got += static_cast<std::size_t>(n);
  }
  if (got < sizeof head) return -1;
  // The fallback for other packet types and for a type whose own port is not set. If it is 0 too,
  // the connection ends.
  std::uint16_t port = options_.relayTarget;
  switch (head[1]) {
    case 3:
    case 30:
      port = options_.relayAddress ? options_.relayAddress : port;
      break;
    case 207:
      port = options_.relayInfo ? options_.relayInfo : port;
      break;
    case 0x67:
      port = options_.relayRealtime ? options_.relayRealtime : port;
      break;
    default:
      break;
  }
  const int out = port != 0 ? connectLoopback("127.0.0.1", port) : -1;
  if (out < 0) return -1;
  // These ten bytes are already gone from the client socket, so they must reach the target before
  // pipe starts, or the service would miss the start of the stream.
  if (!writeAll(out, head, sizeof head)) {
    ::close(out);
    return -1;
  }
  return out;
}

void ProxyStandIn::pipe(int a, int b) {
  std::uint8_t buf[16384];
  while (!workers_.stopping()) {
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    if (::poll(fds, 2, 100) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up or error is read as well: recv then yields what data is left, or the 0 or error
      // that ends the tunnel.
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
      // Index 1 - i is the opposite side. The end of one direction ends both, and serve then
      // closes the two sockets.
      if (n <= 0 || !writeAll(fds[1 - i].fd, buf, static_cast<std::size_t>(n))) return;
    }
  }
}

}  // namespace quoteserver
