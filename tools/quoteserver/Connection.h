// One accepted socket of the service: reads request packets, writes reply
// packets and plays the connection's faults on the way out.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "quoteserver/FaultScript.h"
#include "quoteserver/MessageFramer.h"
#include "quoteserver/SplitMix.h"

namespace quoteserver {

class Connection {
 public:
  // `writeCounter`, when given, counts every send() call (tests show packets split on the wire).
  Connection(int fd, Port port, int number, std::vector<Fault> faults, std::uint64_t seed,
             std::atomic<long>* writeCounter = nullptr);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Waits up to `timeoutMs` for bytes and buffers them; false when the peer
  // closed or the socket failed.
  bool readAvailable(int timeoutMs);
  // The next complete request packet, if one is buffered. A bad header sets
  // `bad` (the caller closes).
  std::optional<Packet> nextPacket(bool& bad);
  // Sends a message's packets with the faults due; false when the connection
  // is to be closed now.
  bool send(const std::vector<Packet>& packets);
  void close();

  bool open() const { return fd_ >= 0; }
  bool stalled() const { return stalled_; }
  bool has(FaultKind kind) const;
  Port port() const { return port_; }
  int number() const { return number_; }
  int packetsSent() const { return packetsSent_; }
  int writeCalls() const { return writeCalls_; }
  // The body of the type-52 record a kick sends (real-time port); empty elsewhere.
  void setKickBody(std::function<std::vector<std::uint8_t>()> fn) { kickBody_ = std::move(fn); }

 private:
  const Fault* due(FaultKind kind, int packet) const;
  bool writeAll(const std::vector<std::uint8_t>& bytes);

  int fd_;          // -1 once closed
  int descriptor_;  // released only by the destructor
  Port port_;
  int number_;
  std::vector<Fault> faults_;
  SplitMix rng_;
  std::vector<std::uint8_t> in_;
  int packetsSent_ = 0;
  int writeCalls_ = 0;
  std::atomic<long>* writeCounter_;
  bool stalled_ = false;
  std::function<std::vector<std::uint8_t>()> kickBody_;
};

}  // namespace quoteserver
