// A stand-in for the outside trading program at the far end of the terminal's
// loopback trade link: it registers, answers checks, sends positions, orders,
// subscriptions and contract picks, and reads what the terminal sends.
//
// Datagrams are laid out byte by byte from the link's tables with plain POSIX
// sockets, never with the terminal's records or socket layer, so a layout or
// socket fault cannot hide on both sides. Only 127.0.0.1. One thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tradelinkpeer {

struct PositionDesc {
  std::string code;
  char direction = '0';  // '0' long, '1' short
  char dateKind = '0';
  std::int32_t volume = 0;
  std::int32_t price = 0;  // x 1000
  std::int32_t multiplier = 1;
};

struct OrderDesc {
  std::string exchange;
  std::string code;
  std::int32_t orderRef = 0;
  char direction = '0';  // '0' buy, '1' sell
  char offset = '0';
  std::int32_t volume = 0;
  std::int32_t traded = 0;
  std::int32_t price = 0;  // x 1000
};

// The encoders: whole datagrams, tag included.
std::string EncodeLogin(std::uint32_t id);
std::string EncodeTag(const char* tag);  // "ASR|", "ERR|" and the like
std::string EncodePosition(int total, int index, const PositionDesc& p);
std::string EncodeOrder(int total, int index, const OrderDesc& o);
std::string EncodeSubscriptions(const std::vector<std::string>& codes);
std::string EncodePick(const std::string& code);

// What the terminal sent, read at the link's offsets.
struct Received {
  std::string bytes;
  std::string Tag() const { return bytes.substr(0, 4); }
  std::uint32_t U32(std::size_t at) const;  // 0 past the end
  // A NUL-terminated text inside [at, at + width).
  std::string Text(std::size_t at, std::size_t width) const;
};
// One line for a person: the tag and the fields that matter.
std::string Describe(const Received& datagram);

class TradeLinkPeer {
 public:
  // Binds 127.0.0.1:ownPort (0: the kernel's choice) and talks to 127.0.0.1:linkPort.
  explicit TradeLinkPeer(int linkPort, int ownPort = 0);
  ~TradeLinkPeer();
  TradeLinkPeer(const TradeLinkPeer&) = delete;
  TradeLinkPeer& operator=(const TradeLinkPeer&) = delete;

  bool Ok() const { return fd_ >= 0; }
  int Port() const { return port_; }
  int Descriptor() const { return fd_; }

  bool Send(const std::string& datagram);
  bool Register(std::uint32_t id) { return Send(EncodeLogin(id)); }
  bool End() { return Send(EncodeTag("ERR|")); }
  // The whole list as the outside program sends it; an empty list is one record of total 0.
  bool SendPositions(const std::vector<PositionDesc>& list);
  bool SendOrders(const std::vector<OrderDesc>& list);

  // When set, every "CHK|" read is answered with "ASR|" (and still returned).
  void SetAnswerChecks(bool answer) { answerChecks_ = answer; }

  // The next datagram, waiting at most timeoutMs.
  std::optional<Received> Receive(int timeoutMs);
  // The next datagram with this tag, skipping others, waiting at most timeoutMs in all.
  std::optional<Received> ReceiveTag(const std::string& tag, int timeoutMs);

 private:
  int fd_ = -1;
  int port_ = 0;
  int linkPort_;
  bool answerChecks_ = false;
};

}  // namespace tradelinkpeer
