// A small blocking client for the tests, written from the packet table: a
// 10-byte little-endian header (magic, type, count, index, length, compressed
// flag, reserved) and the body. Reads are bounded in time and never sleep.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace quoteserver::test {

using Bytes = std::vector<std::uint8_t>;

struct WirePacket {
  std::uint8_t magic = 0, type = 0, compressed = 0;
  std::uint16_t count = 0, index = 0, length = 0;
  Bytes body;
};

inline std::uint16_t le16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }
inline std::uint32_t le32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | static_cast<std::uint32_t>(b[at + 3])
                                                                                    << 24;
}
inline float lef(const Bytes& b, std::size_t at) {
  const std::uint32_t v = le32(b, at);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}
inline void put16(Bytes& b, std::uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
inline void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void putText(Bytes& b, const std::string& s, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) b.push_back(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
}

class WireClient {
 public:
  explicit WireClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
  }
  ~WireClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool connected() const { return connected_; }

  void sendRaw(const Bytes& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // One request packet: '@', type, count 1, index 0, length, flag 0.
  void send(std::uint8_t type, const Bytes& body) {
    Bytes b = {0x40, type, 1, 0, 0, 0};
    put16(b, static_cast<std::uint32_t>(body.size()));
    b.push_back(0);
    b.push_back(0);
    b.insert(b.end(), body.begin(), body.end());
    sendRaw(b);
  }

  // Exactly n bytes, or nothing when the peer closed or 5 s passed.
  std::optional<Bytes> readExact(std::size_t n, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (buf_.size() < n) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
      std::uint8_t tmp[65536];
      const ssize_t got = ::recv(fd_, tmp, sizeof tmp, 0);
      if (got <= 0) {
        closed_ = true;
        return std::nullopt;
      }
      ++reads_;
      buf_.insert(buf_.end(), tmp, tmp + got);
    }
    Bytes out(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(n));
    buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(n));
    return out;
  }

  std::optional<WirePacket> read(int timeoutMs = 5000) {
    auto h = readExact(10, timeoutMs);
    if (!h) return std::nullopt;
    WirePacket p;
    p.magic = (*h)[0];
    p.type = (*h)[1];
    p.count = le16(*h, 2);
    p.index = le16(*h, 4);
    p.length = le16(*h, 6);
    p.compressed = (*h)[8];
    if (p.length > 8192) return p;  // a header no reader accepts; the body is not read
    auto body = readExact(p.length, timeoutMs);
    if (!body) return std::nullopt;
    p.body = std::move(*body);
    return p;
  }
  // Every packet of one message.
  std::vector<WirePacket> readMessage(int timeoutMs = 5000) {
    std::vector<WirePacket> out;
    while (auto p = read(timeoutMs)) {
      out.push_back(*p);
      if (p->index + 1 >= p->count) break;
    }
    return out;
  }
  // True when the peer closes within the time (bytes before the close are dropped).
  bool waitClosed(int timeoutMs = 5000) {
    while (!closed_) {
      if (!readExact(buf_.size() + 1, timeoutMs)) break;
    }
    return closed_;
  }
  int reads() const { return reads_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  int reads_ = 0;
  Bytes buf_;
};

}  // namespace quoteserver::test
