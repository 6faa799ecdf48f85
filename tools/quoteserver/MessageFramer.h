// Turns one reply into the packets of a message: indices 0..count-1, bodies of
// at most the packet limit, optionally LZW-compressed one by one (a body is
// sent plain when compressing would not make it fit).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "quoteserver/PacketHeader.h"

namespace quoteserver {

struct Packet {
  PacketHeader header;
  std::vector<std::uint8_t> body;  // as sent
  // Header and body, ready for the socket.
  std::vector<std::uint8_t> bytes() const;
};

class MessageFramer {
 public:
  // `maxBody` below 8192 forces multi-packet messages in tests.
  explicit MessageFramer(bool compress = false, std::size_t maxBody = PacketHeader::kMaxBody);

  // One packet with this body.
  std::vector<Packet> single(std::uint8_t type, std::vector<std::uint8_t> body) const;
  // A byte stream cut anywhere into packets (block files continue across packets).
  std::vector<Packet> stream(std::uint8_t type, const std::vector<std::uint8_t>& data) const;
  // Whole records behind a head repeated in every packet; `head` is asked for
  // each packet (packet index, first record, records in it) and may differ
  // per packet (the first packet of some replies carries more). At least one
  // packet is sent, holding only its head when there are no records.
  using HeadFn = std::function<std::vector<std::uint8_t>(std::size_t packet, std::size_t first, std::size_t n)>;
  std::vector<Packet> records(std::uint8_t type, const std::vector<std::uint8_t>& records, std::size_t recordSize,
                              std::size_t firstHeadSize, std::size_t headSize, const HeadFn& head) const;

  // The given bodies as the packets of one message.
  std::vector<Packet> message(std::uint8_t type, std::vector<std::vector<std::uint8_t>> bodies) const;

  std::size_t maxBody() const { return maxBody_; }

 private:
  bool compress_;
  std::size_t maxBody_;
};

}  // namespace quoteserver
