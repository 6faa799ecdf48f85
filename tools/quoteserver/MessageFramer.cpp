/*
 * Splits a reply into bodies and wraps each in a packet header. single(), stream() and records()
 * differ in how they cut the data; all three end in message(), which numbers the packets,
 * compresses them when asked and sets their lengths. maxBody_ limits bodies before compression,
 * while a compressed body is checked against the header's own maximum.
 */
#include "quoteserver/MessageFramer.h"

#include <algorithm>

#include "quoteserver/LzwEncoder.h"

namespace quoteserver {

std::vector<std::uint8_t> Packet::bytes() const {
  std::vector<std::uint8_t> out;
  out.reserve(PacketHeader::kSize + body.size());
  header.appendTo(out);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

MessageFramer::MessageFramer(bool compress, std::size_t maxBody)
    : compress_(compress), maxBody_(std::clamp<std::size_t>(maxBody, 64, PacketHeader::kMaxBody)) {}

std::vector<Packet> MessageFramer::single(std::uint8_t type, std::vector<std::uint8_t> body) const {
  std::vector<std::vector<std::uint8_t>> bodies;
  bodies.push_back(std::move(body));
  return message(type, std::move(bodies));
}

std::vector<Packet> MessageFramer::stream(std::uint8_t type, const std::vector<std::uint8_t>& data) const {
  std::vector<std::vector<std::uint8_t>> bodies;
  // The bodies.empty() test makes an empty stream still produce one packet, with an empty body.
  for (std::size_t at = 0; at < data.size() || bodies.empty(); at += maxBody_) {
    const std::size_t n = std::min(maxBody_, data.size() - at);
    bodies.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                        data.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  // Readers refuse a packet of 10 bytes or less: the last one borrows from the one before.
  if (bodies.size() > 1 && bodies.back().size() <= 10) {
    auto& prev = bodies[bodies.size() - 2];
    // With a limit of 64, 130 bytes are cut into 64, 64 and 2; 9 bytes then move over, giving 64,
    // 55 and 11. At most 10 bytes move, so the packet before keeps at least 54.
    const std::size_t move = 11 - bodies.back().size();
    bodies.back().insert(bodies.back().begin(), prev.end() - static_cast<std::ptrdiff_t>(move), prev.end());
    prev.resize(prev.size() - move);
  }
  return message(type, std::move(bodies));
}

std::vector<Packet> MessageFramer::records(std::uint8_t type, const std::vector<std::uint8_t>& records,
                                           std::size_t recordSize, std::size_t firstHeadSize, std::size_t headSize,
                                           const HeadFn& head) const {
  // recordSize must not be 0, and bytes after the last whole record are not sent.
  const std::size_t total = records.size() / recordSize;
  std::vector<std::vector<std::uint8_t>> bodies;
  std::size_t first = 0;
  do {
    // With a limit of 64, 10-byte heads and 20-byte records, the room of 54 takes 2 records, so 5
    // records go out as 2, 2 and 1. The sizes passed in must match what head() returns.
    const std::size_t room = maxBody_ - (bodies.empty() ? firstHeadSize : headSize);
    // At least one record a packet, even when a record is larger than a small test limit.
    const std::size_t n = std::min(std::max<std::size_t>(1, room / recordSize), total - first);
    std::vector<std::uint8_t> body = head(bodies.size(), first, n);
    body.insert(body.end(), records.begin() + static_cast<std::ptrdiff_t>(first * recordSize),
                records.begin() + static_cast<std::ptrdiff_t>((first + n) * recordSize));
    bodies.push_back(std::move(body));
    first += n;
  } while (first < total);
  return message(type, std::move(bodies));
}

std::vector<Packet> MessageFramer::message(std::uint8_t type, std::vector<std::vector<std::uint8_t>> bodies) const {
  std::vector<Packet> out;
  out.reserve(bodies.size());
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    Packet p;
    p.header.type = type;
    p.header.count = static_cast<std::uint16_t>(bodies.size());
    p.header.index = static_cast<std::uint16_t>(i);
    p.body = std::move(bodies[i]);
    if (compress_ && !p.body.empty()) {
      LzwEncoder encoder;
      std::vector<std::uint8_t> packed = encoder.encode(p.body);
      if (packed.size() <= PacketHeader::kMaxBody) {
        p.body = std::move(packed);
        p.header.compressed = 1;
      }
    }
    // The length is taken last because it counts the body as sent, after any compression.
    p.header.length = static_cast<std::uint16_t>(p.body.size());
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace quoteserver
