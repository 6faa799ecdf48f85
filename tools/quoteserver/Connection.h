// One accepted socket of the service: reads request packets, queues reply
// packets and plays the connection's faults on the way out. The socket is
// non-blocking: what the peer has not taken yet waits in the connection and
// goes out as the event loop finds the socket writable.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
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

  int fd() const { return fd_; }
  // Reads what has arrived without waiting; false when the peer closed or the socket failed.
  bool readAvailable();
  // The next complete request packet, if one is buffered. A bad header sets
  // `bad` (the caller closes).
  std::optional<Packet> nextPacket(bool& bad);
  // Queues a message's packets with the faults due; false when the connection
  // is to be closed once what is queued has gone out.
  bool send(const std::vector<Packet>& packets);
  // Writes what is queued as far as the socket takes it; false on a socket error.
  bool flush();
  bool pendingOutput() const { return !out_.empty(); }
  void close();

  bool open() const { return fd_ >= 0; }
  bool stalled() const { return stalled_; }
  bool has(FaultKind kind) const;
  // The connection's fault of that kind, if any.
  const Fault* find(FaultKind kind) const;
  // The fault of that kind due at the packet numbered `packet`, if any.
  const Fault* due(FaultKind kind, int packet) const;
  Port port() const { return port_; }
  int number() const { return number_; }
  int packetsSent() const { return packetsSent_; }
  int writeCalls() const { return writeCalls_; }
  // The body of the type-52 record a kick sends (real-time port); empty elsewhere.
  void setKickBody(std::function<std::vector<std::uint8_t>()> fn) { kickBody_ = std::move(fn); }

 private:
  bool sendNow(const std::vector<Packet>& packets);
  // Queues bytes as the write calls the split faults ask for.
  void queue(const std::vector<std::uint8_t>& bytes);

  int fd_;          // -1 once closed
  int descriptor_;  // released only by the destructor
  Port port_;
  int number_;
  std::vector<Fault> faults_;
  SplitMix rng_;
  std::vector<std::uint8_t> in_;
  std::deque<std::vector<std::uint8_t>> out_;  // one entry a send() call
  std::size_t outAt_ = 0;                      // bytes of out_.front() already sent
  int packetsSent_ = 0;
  int writeCalls_ = 0;
  std::atomic<long>* writeCounter_;
  bool stalled_ = false;
  std::vector<Packet> held_;  // a message sent after the next one
  int heldFirst_ = 0;         // the number of its first packet
  std::function<std::vector<std::uint8_t>()> kickBody_;
};

}  // namespace quoteserver
