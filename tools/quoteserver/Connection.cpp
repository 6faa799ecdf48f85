#include "quoteserver/Connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quoteserver {

Connection::Connection(int fd, Port port, int number, std::vector<Fault> faults, std::uint64_t seed,
                       std::atomic<long>* writeCounter)
    : fd_(fd),
      descriptor_(fd),
      port_(port),
      number_(number),
      faults_(std::move(faults)),
      rng_(seed),
      writeCounter_(writeCounter) {
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

Connection::~Connection() {
  if (descriptor_ >= 0) {
    ::shutdown(descriptor_, SHUT_RDWR);
    ::close(descriptor_);
  }
}

// Only shuts the socket down: the descriptor number stays ours until the
// destructor, after the worker list has let go of it, so a stop can never
// shut down another socket that was handed the same number meanwhile.
void Connection::close() {
  if (fd_ >= 0) {
    ::shutdown(fd_, SHUT_RDWR);
    fd_ = -1;
  }
}

bool Connection::has(FaultKind kind) const {
  return std::any_of(faults_.begin(), faults_.end(), [kind](const Fault& f) { return f.kind == kind; });
}

const Fault* Connection::due(FaultKind kind, int packet) const {
  for (const Fault& f : faults_)
    if (f.kind == kind && f.atPacket == packet) return &f;
  return nullptr;
}

bool Connection::readAvailable(int timeoutMs) {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  const int r = ::poll(&p, 1, timeoutMs);
  if (r < 0) return errno == EINTR;
  if (r == 0) return true;
  std::uint8_t buf[16384];
  const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
  if (n == 0) return false;
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  in_.insert(in_.end(), buf, buf + n);
  return true;
}

std::optional<Packet> Connection::nextPacket(bool& bad) {
  bad = false;
  if (in_.size() < PacketHeader::kSize) return std::nullopt;
  const PacketHeader h = PacketHeader::parse(in_.data());
  // Requests always carry '@'; the slow-network magic is the server's alone.
  if (h.magic != PacketHeader::kMagic || !h.valid()) {
    bad = true;
    return std::nullopt;
  }
  if (in_.size() < PacketHeader::kSize + h.length) return std::nullopt;
  Packet p;
  p.header = h;
  p.body.assign(in_.begin() + PacketHeader::kSize, in_.begin() + PacketHeader::kSize + h.length);
  in_.erase(in_.begin(), in_.begin() + PacketHeader::kSize + h.length);
  return p;
}

bool Connection::send(const std::vector<Packet>& packets) {
  if (fd_ < 0) return false;
  for (const Packet& original : packets) {
    if (stalled_) return true;
    const int n = ++packetsSent_;
    if (due(FaultKind::Stall, n)) {
      stalled_ = true;
      return true;
    }
    if (due(FaultKind::SlowNotice, n)) {
      PacketHeader notice;
      notice.magic = PacketHeader::kSlowMagic;
      notice.type = 8;
      std::vector<std::uint8_t> bytes;
      notice.appendTo(bytes);
      if (!writeAll(bytes)) return false;
    }
    if (due(FaultKind::Kick, n)) {
      Packet kick;
      kick.header.type = 52;
      if (kickBody_) kick.body = kickBody_();
      kick.header.length = static_cast<std::uint16_t>(kick.body.size());
      writeAll(kick.bytes());
      close();
      return false;
    }
    Packet p = original;
    if (due(FaultKind::BadMagic, n)) p.header.magic = 0x41;
    if (due(FaultKind::BadIndex, n)) p.header.index = p.header.count;
    if (due(FaultKind::BadBody, n)) {
      // Neither an LZW stream nor a zlib one.
      p.body = {0x57, 0x4D, 0x43, 0x31, 0x36, 0xFF, 0xFF, 0xFF};
      p.header.compressed = 1;
      p.header.length = static_cast<std::uint16_t>(p.body.size());
    }
    std::vector<std::uint8_t> bytes = p.bytes();
    if (due(FaultKind::Length8193, n)) {
      bytes[6] = 0x01;
      bytes[7] = 0x20;
    }
    if (!writeAll(bytes)) return false;
    for (const Fault& f : faults_) {
      if (f.kind == FaultKind::CloseAfter && n >= f.value) {
        close();
        return false;
      }
    }
  }
  return true;
}

bool Connection::writeAll(const std::vector<std::uint8_t>& bytes) {
  std::size_t at = 0;
  const bool everyByte = has(FaultKind::SplitBytes);
  const bool random = has(FaultKind::SplitRandom);
  while (at < bytes.size()) {
    std::size_t chunk = bytes.size() - at;
    if (everyByte)
      chunk = 1;
    else if (random)
      chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(rng_.range(1, 17)));
    const ssize_t n = ::send(fd_, bytes.data() + at, chunk, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      return false;
    }
    ++writeCalls_;
    if (writeCounter_) ++*writeCounter_;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace quoteserver
