/*
 * Builds the trade link's datagrams byte by byte and exchanges them with the terminal over one
 * loopback UDP socket. The encoders chain setters on a zero-filled buffer of fixed size, so a
 * field nobody sets goes out as zero bytes. Sending goes through Send, which addresses the link
 * port given at construction. Incoming data passes through Receive, which can also answer a check
 * before handing the datagram back. ReceiveTag repeats Receive until a deadline, and the accessors
 * of Received then pick fields out by offset.
 */
#include "tradelinkpeer/TradeLinkPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>

namespace tradelinkpeer {

namespace {

// Little-endian fields into a datagram of fixed size.
class Datagram {
 public:
  // The tag needs at least four characters and size must be at least 4, because exactly four bytes
  // are copied over the start.
  Datagram(const char* tag, std::size_t size) : bytes_(size, '\0') { bytes_.replace(0, 4, tag, 4); }
  // Keeps the low 16 bits, low byte first: 0x0102 is stored as 02 01, and 65537 is stored as 1.
  Datagram& u16(std::size_t at, std::uint32_t v) {
    bytes_[at] = static_cast<char>(v & 0xFF);
    bytes_[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    return *this;
  }
  Datagram& u32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return *this;
  }
  Datagram& i32(std::size_t at, std::int32_t v) { return u32(at, static_cast<std::uint32_t>(v)); }
  Datagram& ch(std::size_t at, char c) {
    bytes_[at] = c;
    return *this;
  }
  // The text as given (up to width bytes): tests may fill a field to the brim.
  Datagram& text(std::size_t at, std::size_t width, const std::string& s) {
    // Replaces as many bytes as it inserts, so the datagram keeps its size and later offsets stay
    // valid. A shorter text leaves zeros after it; one that fills the width has no terminator.
    bytes_.replace(at, std::min(width, s.size()), s, 0, std::min(width, s.size()));
    return *this;
  }
  // Moves the buffer out, so this is the last call on a Datagram.
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// A steady clock keeps deadlines right when the system time is changed.
std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

std::string EncodeLogin(std::uint32_t id) { return Datagram("LOG|", 8).u32(4, id).take(); }

std::string EncodeTag(const char* tag) { return Datagram(tag, 4).take(); }

// "POS|" then the 64-byte position record.
std::string EncodePosition(int total, int index, const PositionDesc& p) {
  // Offsets are written as 4 (the tag) plus the place in the record. The multiplier at 4 + 60
  // takes bytes 64 to 67 and so ends the 68 bytes exactly.
  return Datagram("POS|", 68)
      .u16(4, static_cast<std::uint32_t>(total))
      .u16(6, static_cast<std::uint32_t>(index))
      .text(4 + 16, 8, p.code)
      .ch(4 + 48, p.direction)
      .ch(4 + 49, p.dateKind)
      .i32(4 + 52, p.volume)
      .i32(4 + 56, p.price)
      .i32(4 + 60, p.multiplier)
      .take();
}

// "ODR|" then the 68-byte order record.
std::string EncodeOrder(int total, int index, const OrderDesc& o) {
  return Datagram("ODR|", 72)
      .u16(4, static_cast<std::uint32_t>(total))
      .u16(6, static_cast<std::uint32_t>(index))
      .text(4 + 4, 8, o.exchange)
      .text(4 + 16, 8, o.code)
      .i32(4 + 48, o.orderRef)
      .ch(4 + 52, o.direction)
      .ch(4 + 53, o.offset)
      .i32(4 + 56, o.volume)
      .i32(4 + 60, o.traded)
      .i32(4 + 64, o.price)
      .take();
}

// "SSB|" then 44-byte records, the code at +12 of each.
std::string EncodeSubscriptions(const std::vector<std::string>& codes) {
  // Two codes make 4 + 88 = 92 bytes, with the second code at 4 + 44 + 12 = 60. An empty list
  // leaves the bare tag.
  Datagram d("SSB|", 4 + 44 * codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) d.text(4 + 44 * i + 12, 32, codes[i]);
  return d.take();
}

// "COD|", 66 bytes, the code at +16.
std::string EncodePick(const std::string& code) { return Datagram("COD|", 66).text(16, 32, code).take(); }

std::uint32_t Received::U32(std::size_t at) const {
  if (at + 4 > bytes.size()) return 0;
  std::uint32_t v = 0;
  // Starts from the highest byte, so 07 01 00 00 gives 0x107 = 263.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return v;
}

std::string Received::Text(std::size_t at, std::size_t width) const {
  if (at >= bytes.size()) return {};
  const std::string field = bytes.substr(at, width);
  // Without a NUL in the field, find gives npos and the whole field is kept.
  return field.substr(0, field.find('\0'));
}

std::string Describe(const Received& d) {
  std::ostringstream out;
  const std::string tag = d.Tag();
  out << tag << " " << d.bytes.size() << " bytes";
  if (tag == "ACP|" || tag == "CHK|") {
    out << " id " << d.U32(4);
  } else if (tag == "COD|") {
    out << " code " << d.Text(16, 32) << " second " << d.Text(48, 8);
  } else if (tag == "QTE|") {
    // A datagram too short for these offsets still prints, with zeros and empty text in place of
    // the absent fields.
    out << " " << d.Text(8, 36) << " last " << d.U32(64) << " volume " << static_cast<std::int32_t>(d.U32(84))
        << " interest " << static_cast<std::int32_t>(d.U32(88)) << " bid " << d.U32(104) << "x"
        << static_cast<std::int32_t>(d.U32(108)) << " ask " << d.U32(144) << "x"
        << static_cast<std::int32_t>(d.U32(148)) << " end " << static_cast<std::int32_t>(d.U32(184));
  }
  return out.str();
}

TradeLinkPeer::TradeLinkPeer(int linkPort, int ownPort) : linkPort_(linkPort) {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(ownPort));
  socklen_t length = sizeof a;
  // getsockname fills in the port the kernel chose when ownPort is 0.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    ::close(fd_);
    // Makes Ok() false and keeps the destructor from closing the descriptor again.
    fd_ = -1;
    return;
  }
  port_ = ntohs(a.sin_port);
}

TradeLinkPeer::~TradeLinkPeer() {
  if (fd_ >= 0) ::close(fd_);
}

bool TradeLinkPeer::Send(const std::string& datagram) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<std::uint16_t>(linkPort_));
  return ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
         static_cast<ssize_t>(datagram.size());
}

bool TradeLinkPeer::SendPositions(const std::vector<PositionDesc>& list) {
  if (list.empty()) return Send(EncodePosition(0, 0, {}));
  bool ok = true;
  // A failed send doesn't stop the rest; the result is true only if each one succeeded.
  for (std::size_t i = 0; i < list.size(); ++i) ok &= Send(EncodePosition(int(list.size()), int(i), list[i]));
  return ok;
}

bool TradeLinkPeer::SendOrders(const std::vector<OrderDesc>& list) {
  if (list.empty()) return Send(EncodeOrder(0, 0, {}));
  bool ok = true;
  for (std::size_t i = 0; i < list.size(); ++i) ok &= Send(EncodeOrder(int(list.size()), int(i), list[i]));
  return ok;
}

std::optional<Received> TradeLinkPeer::Receive(int timeoutMs) {
  pollfd p{fd_, POLLIN, 0};
  // poll ignores a negative descriptor and would just sit out the timeout, hence the check before
  // it.
  if (fd_ < 0 || ::poll(&p, 1, timeoutMs) != 1) return std::nullopt;
  // Larger than the biggest UDP payload over IPv4 (65507 bytes), so nothing is cut off.
  char buffer[65536];
  const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
  if (n < 0) return std::nullopt;
  Received r{std::string(buffer, static_cast<std::size_t>(n))};
  // The answer goes to the link port, whichever port the check came from.
  if (answerChecks_ && r.Tag() == "CHK|") Send(EncodeTag("ASR|"));
  return r;
}

std::optional<Received> TradeLinkPeer::ReceiveTag(const std::string& tag, int timeoutMs) {
  const std::uint64_t end = NowMs() + static_cast<std::uint64_t>(timeoutMs);
  for (std::uint64_t now = NowMs(); now < end; now = NowMs()) {
    // Each wait gets only the time left, so skipped datagrams can't stretch the total. They are
    // consumed, though checks among them are still answered if that is switched on.
    auto r = Receive(static_cast<int>(end - now));
    if (r && r->Tag() == tag) return r;
  }
  return std::nullopt;
}

}  // namespace tradelinkpeer
