/*
 * Turns a socket's byte stream into request packets and sends reply messages back, altering,
 * splitting, delaying or dropping them as the connection's faults ask. Incoming bytes gather in
 * in_ through readAvailable() and leave as whole packets through nextPacket(). Outgoing messages
 * pass send(), which plays the faults on a whole message, then sendNow() for those on one packet,
 * then queue() and flush(). packetsSent_ numbers the packets and decides which faults are due, so
 * a change to how it counts moves the faults.
 */
#include "quoteserver/Connection.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "quoteserver/LzwEncoder.h"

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
  // With Nagle's algorithm on, the kernel could hold back small writes and merge them, which would
  // undo the chunks queue() cuts.
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

Connection::~Connection() {
  // close() leaves descriptor_ set, so the number is released here whether or not the connection
  // was closed before.
  if (descriptor_ >= 0) {
    ::shutdown(descriptor_, SHUT_RDWR);
    ::close(descriptor_);
  }
}

// Only shuts the socket down: the descriptor number stays ours until the
// destructor, so nothing else can be handed the same number meanwhile.
void Connection::close() {
  if (fd_ >= 0) {
    ::shutdown(fd_, SHUT_RDWR);
    fd_ = -1;
  }
  out_.clear();
}

bool Connection::has(FaultKind kind) const {
  return std::any_of(faults_.begin(), faults_.end(), [kind](const Fault& f) { return f.kind == kind; });
}

const Fault* Connection::find(FaultKind kind) const {
  for (const Fault& f : faults_)
    if (f.kind == kind) return &f;
  return nullptr;
}

const Fault* Connection::due(FaultKind kind, int packet) const {
  for (const Fault& f : faults_)
    if (f.kind == kind && f.atPacket == packet) return &f;
  return nullptr;
}

bool Connection::readAvailable() {
  if (fd_ < 0) return false;
  std::uint8_t buf[16384];
  for (;;) {
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n == 0) return false;
    // An empty socket buffer or an interrupted call is no failure: what was read so far stays in
    // in_ and the next call goes on.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    in_.insert(in_.end(), buf, buf + n);
    // A read that does not fill the buffer has drained the socket; a full one may have left more
    // behind, so the loop reads again.
    if (static_cast<std::size_t>(n) < sizeof buf) return true;
  }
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
  // Nothing is taken out of in_ until the body is complete, so the same header is parsed again on
  // the next call.
  if (in_.size() < PacketHeader::kSize + h.length) return std::nullopt;
  Packet p;
  p.header = h;
  p.body.assign(in_.begin() + PacketHeader::kSize, in_.begin() + PacketHeader::kSize + h.length);
  in_.erase(in_.begin(), in_.begin() + PacketHeader::kSize + h.length);
  return p;
}

bool Connection::send(const std::vector<Packet>& packets) {
  if (fd_ < 0) return false;
  if (packets.empty()) return true;
  const int first = packetsSent_ + 1;
  // A dropped message still uses up its numbers: if one of 3 packets is dropped at packet 1, the
  // next message starts at 4.
  if (due(FaultKind::DropReply, first)) {
    packetsSent_ += static_cast<int>(packets.size());
    return true;
  }
  // One message is held at a time. A swap that falls due while another message waits is passed
  // over.
  if (due(FaultKind::SwapReplies, first) && held_.empty()) {
    held_ = packets;
    heldFirst_ = first;
    packetsSent_ += static_cast<int>(packets.size());
    return true;
  }
  if (!sendNow(packets)) return false;
  if (!held_.empty()) {
    // The held message goes out behind the one that overtook it, under its own numbers.
    std::vector<Packet> held;
    held.swap(held_);
    // The count is wound back for the held message and then restored. If packets 1-2 were held and
    // packet 3 overtook them, the count goes from 3 to 0, the held packets count as 1 and 2 and
    // meet the faults due there, and the count returns to 3.
    const int next = packetsSent_;
    packetsSent_ = heldFirst_ - 1;
    const bool ok = sendNow(held);
    packetsSent_ = next;
    return ok;
  }
  return true;
}

bool Connection::sendNow(const std::vector<Packet>& packets) {
  for (const Packet& original : packets) {
    if (stalled_) return true;
    const int n = ++packetsSent_;
    // A stall reports success, so the connection stays open but silent. Later calls return at the
    // check above without counting their packets.
    if (due(FaultKind::Stall, n)) {
      stalled_ = true;
      return true;
    }
    // The notice is a bare header queued in front of packet n and takes no number of its own.
    if (due(FaultKind::SlowNotice, n)) {
      PacketHeader notice;
      notice.magic = PacketHeader::kSlowMagic;
      notice.type = 8;
      std::vector<std::uint8_t> bytes;
      notice.appendTo(bytes);
      queue(bytes);
    }
    if (const Fault* kick = due(FaultKind::Kick, n)) {
      Packet k;
      k.header.type = 52;
      if (kickBody_) k.body = kickBody_();
      // With a value, the record names another session: the client must let it pass.
      const bool other = kick->value != 0 && k.body.size() >= 4;
      // The value overwrites the first four body bytes, low byte first: 0x01020304 becomes 04 03
      // 02 01. Packet n then follows as usual, while a kick without a value ends the connection
      // before packet n.
      if (other)
        for (int i = 0; i < 4; ++i)
          k.body[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(kick->value) >> (8 * i));
      k.header.length = static_cast<std::uint16_t>(k.body.size());
      queue(k.bytes());
      if (!other) return false;
    }
    Packet p = original;
    if (due(FaultKind::BadMagic, n)) p.header.magic = 0x41;
    if (due(FaultKind::BadIndex, n)) p.header.index = p.header.count;
    if (const Fault* f = due(FaultKind::WrongType, n))
      p.header.type = static_cast<std::uint8_t>(f->value != 0 ? f->value : 250);
    if (due(FaultKind::EmptyReply, n)) {
      p.body.clear();
      p.header.compressed = 0;
    }
    if (due(FaultKind::BadBody, n)) {
      // Neither an LZW stream nor a zlib one.
      p.body = {0x57, 0x4D, 0x43, 0x31, 0x36, 0xFF, 0xFF, 0xFF};
      p.header.compressed = 1;
    }
    if (due(FaultKind::OversizeBody, n)) {
      // A small LZW body that unpacks to twice the largest plain body a reader allows.
      std::vector<std::uint8_t> plain(2 * 16384, 0x20);
      std::copy(p.body.begin(), p.body.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(p.body.size(), 64)),
                plain.begin());
      p.body = LzwEncoder().encode(plain);
      p.header.compressed = 1;
    }
    // The length is set after the faults that replace the body, so that the header agrees with
    // what is sent.
    p.header.length = static_cast<std::uint16_t>(p.body.size());
    std::vector<std::uint8_t> bytes = p.bytes();
    // Patched in the finished bytes, since the header has to claim a length the body does not
    // have: 01 20 read low byte first is 0x2001, or 8193.
    if (due(FaultKind::Length8193, n)) {
      bytes[6] = 0x01;
      bytes[7] = 0x20;
    }
    queue(bytes);
    for (const Fault& f : faults_) {
      // The test is "at least", not "equal", because a dropped message can carry the count past
      // the value.
      if (f.kind == FaultKind::CloseAfter && n >= f.value) return false;
    }
  }
  return true;
}

void Connection::queue(const std::vector<std::uint8_t>& bytes) {
  // When both split faults are set, single bytes win.
  const bool everyByte = has(FaultKind::SplitBytes);
  const bool random = has(FaultKind::SplitRandom);
  if (!everyByte && !random) {
    out_.push_back(bytes);
    flush();
    return;
  }
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t chunk =
        everyByte ? 1 : std::min<std::size_t>(bytes.size() - at, static_cast<std::size_t>(rng_.range(1, 17)));
    out_.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + chunk));
    at += chunk;
  }
  flush();
}

bool Connection::flush() {
  while (fd_ >= 0 && !out_.empty()) {
    const std::vector<std::uint8_t>& front = out_.front();
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE would
    // end the process by default.
    const ssize_t n = ::send(fd_, front.data() + outAt_, front.size() - outAt_, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      return false;
    }
    ++writeCalls_;
    if (writeCounter_) ++*writeCounter_;
    // A partial write leaves the entry in front, and outAt_ marks where the next call resumes.
    outAt_ += static_cast<std::size_t>(n);
    if (outAt_ == front.size()) {
      out_.pop_front();
      outAt_ = 0;
    }
  }
  return fd_ >= 0;
}

}  // namespace quoteserver
