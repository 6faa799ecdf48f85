/*
 * Resolves hosts, measures their response time and downloads a file over plain HTTP, all with
 * blocking sockets. A ping tries ICMP first and times a TCP connection only where the system
 * refuses the ICMP socket. A download connects to the host or to the environment's proxy, collects
 * the header, then streams the body into a save transaction that is committed once the stated
 * length has arrived and the caller's check, if given, accepts it. Addresses stay in network byte
 * order from the lookup to the connection.
 */
#include "net/NetUtil.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/clock/Clock.h"
#include "platform/files/SaveFile.h"
#include "platform/sockets/WinSock.h"

namespace net {

namespace {

constexpr int kResolveTries = 3;
constexpr DWORD kResolvePauseMs = 500;
constexpr std::size_t kEchoBytes = 44;
constexpr std::size_t kReplyBuffer = 320;
constexpr DWORD kHttpTimeoutMs = 10000;
constexpr std::size_t kHttpBuffer = 4096;
// A body kept for its check is a small settings file; anything bigger is not one.
constexpr std::size_t kCheckedBodyLimit = 1 << 20;

// Started once for the process: these routines run on their own threads,
// possibly before anything else has started the socket library.
void EnsureWinSock() {
  // The initialiser of a function-local static runs once even when several threads arrive
  // together; the others wait until the start-up call has returned.
  static const int started = [] {
    WSADATA_WS data{};
    return winsock::WSAStartup(0x0202, &data);
  }();
  (void)started;
}

// Closes a platform socket when the routine leaves.
class SocketGuard {
 public:
  explicit SocketGuard(SOCKET s) : s_(s) {}
  ~SocketGuard() {
    if (s_ != INVALID_SOCKET) winsock::closesocket(s_);
  }
  // A copy would close the same socket a second time, perhaps after its number had been reused.
  SocketGuard(const SocketGuard&) = delete;
  SocketGuard& operator=(const SocketGuard&) = delete;
  SOCKET get() const { return s_; }

 private:
  SOCKET s_;
};

bool SetTimeout(SOCKET s, int option, DWORD ms) {
  return winsock::setsockopt(s, SOL_SOCKET_WS, option, reinterpret_cast<const char*>(&ms), sizeof ms) == 0;
}

// "host[:port]" split; port stays as given when there is none.
bool SplitHostPort(const std::string& text, std::string* host, std::uint16_t* port) {
  const auto colon = text.find(':');
  *host = text.substr(0, colon);
  // The port is left untouched here, so callers must preset it: the download starts from 80, the
  // proxy lookup from 0 to recognise a missing one.
  if (colon == std::string::npos) return true;
  char* end = nullptr;
  const long value = std::strtol(text.c_str() + colon + 1, &end, 10);
  // Refuses an empty port, trailing characters and values outside 1 to 65535, so "host:",
  // "host:80x" and "host:65536" all fail.
  if (end == text.c_str() + colon + 1 || *end != 0 || value <= 0 || value > 65535) return false;
  *port = static_cast<std::uint16_t>(value);
  return true;
}

// Opens a blocking TCP connection with the given send/receive time-outs.
SOCKET ConnectTcp(std::uint32_t address, std::uint16_t port, DWORD timeoutMs) {
  EnsureWinSock();
  const SOCKET s = winsock::socket(AF_INET_WS, SOCK_STREAM_WS, IPPROTO_TCP_WS);
  if (s == INVALID_SOCKET) return INVALID_SOCKET;
  SOCKADDR_IN_WS to{};
  to.sin_family = AF_INET_WS;
  to.sin_port = winsock::htons(port);
  to.sin_addr = address;
  // Both time-outs are in place before connecting; a socket that does not accept them is closed
  // rather than used without a bound.
  if (!SetTimeout(s, SO_SNDTIMEO_WS, timeoutMs) || !SetTimeout(s, SO_RCVTIMEO_WS, timeoutMs) ||
      winsock::connect(s, &to, sizeof to) != 0) {
    winsock::closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

// ICMP echo over a datagram socket. The kernel sets the identifier to the
// socket's local port, so binding to it keeps the caller's identifier.
// -2 when the system does not offer such a socket to this user.
int PingIcmp(std::uint32_t address, std::uint16_t identifier) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  // Kept apart from -1 because PingHost falls back to TCP on this value alone; a ping that was
  // possible but failed is final.
  if (fd < 0) return -2;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(identifier);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return -1;
  // The limit is split into seconds and microseconds: 1500 ms would become 1 s and 500000 us.
  timeval tv{kPingTimeoutMs / 1000, (kPingTimeoutMs % 1000) * 1000};
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return -1;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address;
  const std::string request = EchoRequest(identifier);
  const std::uint64_t start = platform::MonotonicMs();
  if (::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) !=
      static_cast<ssize_t>(request.size()))
    return -1;
  unsigned char reply[kReplyBuffer];
  // A datagram that the identifier check turns down does not end the ping; the loop waits for
  // another until the total time is used up.
  for (;;) {
    const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
    if (n < 0) return -1;
    // Each read restarts the socket's time-out: the whole wait is bounded here.
    const std::uint64_t elapsed = platform::MonotonicMs() - start;
    if (elapsed >= kPingTimeoutMs) return -1;
    if (IsEchoReplyFor(reply, static_cast<std::size_t>(n), 4, identifier)) return static_cast<int>(elapsed);
  }
}

// The time taken to establish the connection stands in for the echo's round trip; no data is sent,
// and the guard closes the socket on return.
int PingTcp(std::uint32_t address, std::uint16_t port) {
  const std::uint64_t start = platform::MonotonicMs();
  SocketGuard s(ConnectTcp(address, port, kPingTimeoutMs));
  if (s.get() == INVALID_SOCKET) return -1;
  const std::uint64_t elapsed = platform::MonotonicMs() - start;
  return elapsed >= kPingTimeoutMs ? -1 : static_cast<int>(elapsed);
}

bool SendAll(SOCKET s, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // One send may accept only part of the bytes, so the rest is offered again from where it
    // stopped.
    const int n = winsock::send(s, bytes.data() + done, static_cast<int>(bytes.size() - done), 0);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The proxy of the environment: "http://host:port/" or "host:port". No port, no proxy.
bool ProxyFromEnvironment(std::string* host, std::uint16_t* port) {
  const char* value = std::getenv("http_proxy");
  if (value == nullptr) return false;
  std::string text(value);
  if (text.rfind("http://", 0) == 0) text.erase(0, 7);
  text = text.substr(0, text.find('/'));
  const auto at = text.rfind('@');
  if (at != std::string::npos) text.erase(0, at + 1);  // never send the credentials anywhere
  if (text.find(':') == std::string::npos) return false;
  *port = 0;
  return SplitHostPort(text, host, port) && !host->empty() && *port != 0;
}

std::uint64_t ParseContentLength(const std::string& header, bool* present) {
  static constexpr char kKey[] = "Content-Length: ";
  const auto at = header.find(kKey);
  *present = at != std::string::npos;
  // The separate flag tells a missing length from a stated length of 0, which is a complete, empty
  // body.
  if (!*present) return 0;
  return std::strtoull(header.c_str() + at + sizeof kKey - 1, nullptr, 10);
}

}  // namespace

std::uint16_t InternetChecksum(const void* data, std::size_t length) {
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint32_t sum = 0;
  std::size_t i = 0;
  // Bytes are summed as 16-bit words, low byte first, with an odd last byte counted as a low byte.
  // Carries are then folded back until none is left, which can take two rounds: 0x1FFFF gives
  // 0x10000, then 1.
  for (; i + 1 < length; i += 2) sum += static_cast<std::uint32_t>(p[i] | p[i + 1] << 8);
  if (i < length) sum += p[i];
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(~sum);
}

bool ResolveHost(const std::string& host, std::uint32_t* address) {
  EnsureWinSock();
  const std::uint32_t dotted = winsock::inet_addr(host.c_str());
  // 0xFFFFFFFF is how inet_addr reports text that is not a dotted address; anything else needs no
  // name lookup.
  if (dotted != 0xFFFFFFFFu) {
    *address = dotted;
    return true;
  }
  for (int attempt = 0; attempt < kResolveTries; ++attempt) {
    const HOSTENT_WS* entry = winsock::gethostbyname(host.c_str());
    if (entry != nullptr && entry->h_addr_list != nullptr && entry->h_addr_list[0] != nullptr) {
      std::memcpy(address, entry->h_addr_list[0], 4);
      return true;
    }
    // Pauses only between tries, so a name that never resolves adds two pauses, 1000 ms, to the
    // lookups themselves.
    if (attempt + 1 < kResolveTries) Sleep(kResolvePauseMs);
  }
  return false;
}

std::string EchoRequest(std::uint16_t identifier) {
  std::string packet(kEchoBytes, '\0');
  packet[0] = 8;  // echo request, code 0
  std::memcpy(&packet[4], &identifier, 2);
  std::memcpy(&packet[6], &identifier, 2);
  // The checksum field must still be zero while the sum is taken. On a little-endian machine
  // identifier 0x1234 sums to 8 + 0x1234 + 0x1234 = 0x2470, whose complement 0xDB8F is stored as
  // 8F DB, the byte order InternetChecksum reads.
  const std::uint16_t sum = InternetChecksum(packet.data(), packet.size());
  packet[2] = static_cast<char>(sum & 0xFF);
  packet[3] = static_cast<char>(sum >> 8);
  return packet;
}

bool IsEchoReplyFor(const void* packet, std::size_t length, std::size_t idOffset, std::uint16_t identifier) {
  // The two identifier bytes must lie inside the packet: with offset 4, at least 6 bytes are
  // needed.
  if (length < idOffset + 2) return false;
  std::uint16_t id;
  std::memcpy(&id, static_cast<const unsigned char*>(packet) + idOffset, 2);
  return id == identifier;
}

int PingHost(const std::string& host, std::uint16_t identifier, std::uint16_t tcpPort) {
  std::uint32_t address = 0;
  if (!ResolveHost(host, &address)) return -1;
  const int icmp = PingIcmp(address, identifier);
  if (icmp != -2) return icmp;
  return PingTcp(address, tcpPort);
}

// Returns 0 on failure. 1 means the server answered with a 200, not that the destination was
// replaced: a body refused by the check, or one without a stated length, also gives 1 and leaves
// the old file.
int HttpGetToFile(const std::string& host, const std::string& path, const std::string& destination,
                  const BodyCheck& check) {
  std::string proxyHost;
  std::uint16_t proxyPort = 0;
  const bool viaProxy = ProxyFromEnvironment(&proxyHost, &proxyPort);
  std::string peerHost;
  std::uint16_t peerPort = 80;
  // With a proxy only its address is resolved here; the wanted host goes unsplit into the request
  // line as part of a full URL.
  if (viaProxy) {
    peerHost = proxyHost;
    peerPort = proxyPort;
  } else if (!SplitHostPort(host, &peerHost, &peerPort)) {
    return 0;
  }
  std::uint32_t address = 0;
  if (!ResolveHost(peerHost, &address)) return 0;
  SocketGuard s(ConnectTcp(address, peerPort, kHttpTimeoutMs));
  if (s.get() == INVALID_SOCKET) return 0;

  // The path is given without a leading slash, as one is added here. Asking as HTTP/1.0 matters
  // because the reading below knows no chunked bodies.
  const std::string request =
      viaProxy ? "GET http://" + host + "/" + path + " HTTP/1.0\r\nHost: " + host +
                     "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\nAccept: */*\r\n"
                     "Accept-Language: zh-cn\r\nProxy-Connection: Keep-Alive\r\n\r\n"
               : "GET /" + path +
                     " HTTP/1.0\r\nAccept: */*\r\nAccept-Language: zh-cn\r\nUser-Agent: Mozilla/4.0 (compatible; "
                     "MSIE 6.0; Windows NT 5.0)\r\nHost: " +
                     host + "\r\nConnection: Keep-Alive\r\n\r\n";
  if (!SendAll(s.get(), request)) return 0;

  // The body goes into a save transaction on the destination: it replaces the
  // destination only once complete, and disappears otherwise.
  platform::SaveFile out(destination);
  std::string header;
  bool inBody = false;
  bool haveLength = false;
  std::uint64_t expected = 0;
  std::uint64_t written = 0;
  std::string kept;  // the body, when a check must see it
  char buffer[kHttpBuffer];

  auto takeBody = [&](const char* data, std::size_t n) {
    written += n;
    if (!haveLength) return true;  // never lands anywhere: the transfer's end is unknown
    if (check) {
      // Passing the limit fails the whole download before the commit, so an oversized answer
      // cannot replace the file.
      if (kept.size() + n > kCheckedBodyLimit) return false;
      kept.append(data, n);
    }
    return out.write(data, n);
  };
  auto finish = [&]() -> int {
    if (check && !check(kept)) return 1;  // answered, but not what we asked for: keep the old file
    return out.commit() ? 1 : 0;
  };

  for (;;) {
    // Tested before reading again: the server may hold the connection open after the last byte,
    // and another receive would then wait for the time-out. A stated length of 0 also finishes
    // here.
    if (inBody && haveLength && written >= expected) return finish();
    const int n = winsock::recv(s.get(), buffer, sizeof buffer, 0);
    if (n < 0) return 0;
    if (n == 0) return inBody ? 1 : 0;  // closed: done, without a known end nothing is replaced
    if (inBody) {
      std::size_t take = static_cast<std::size_t>(n);
      // Bytes beyond the stated length are dropped: with 100 expected and 90 written, a read of 20
      // contributes 10.
      if (haveLength && written + take > expected) take = static_cast<std::size_t>(expected - written);
      if (!takeBody(buffer, take)) return 0;
      continue;
    }
    header.append(buffer, static_cast<std::size_t>(n));
    // The blank line may be split between two reads, so the search covers everything collected so
    // far, not just the newest piece.
    const auto end = header.find("\r\n\r\n");
    if (end == std::string::npos) {
      if (header.size() >= kHttpBuffer) return 0;  // no header fits our buffer
      continue;
    }
    const std::string head = header.substr(0, end + 4);
    if (head.find(" 200 OK") == std::string::npos) return 0;
    expected = ParseContentLength(head, &haveLength);
    // Opened only for a 200 answer with a known length; takeBody writes under the same length
    // condition, so it never writes to an unopened save.
    if (haveLength && !out.open()) return 0;
    inBody = true;
    // The read that completed the header may already hold the start of the body, which must be
    // taken before the next receive.
    std::string rest = header.substr(end + 4);
    if (haveLength && rest.size() > expected) rest.resize(static_cast<std::size_t>(expected));
    if (!takeBody(rest.data(), rest.size())) return 0;
  }
}

}  // namespace net
