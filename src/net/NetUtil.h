// Small blocking network routines for worker threads: the quote servers'
// speed test (ping), a plain HTTP/1.0 GET into a file, and the host look-up
// they share. Each call owns its socket; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace net {

// The Internet checksum over 16-bit little-endian words (an odd last byte is
// added as it is). Stored little-endian into a packet, the packet sums to zero.
std::uint16_t InternetChecksum(const void* data, std::size_t length);

// The IPv4 address (network order) of a dotted host, else the first address
// of a name look-up, tried three times with a 500 ms pause between tries.
bool ResolveHost(const std::string& host, std::uint32_t* address);

inline constexpr int kPingTimeoutMs = 2000;

// Round-trip time in ms to host, or -1. An ICMP echo when the system lets
// this user open an ICMP datagram socket, else the time to open a TCP
// connection to tcpPort (the server's own port), on the same scale.
int PingHost(const std::string& host, std::uint16_t identifier, std::uint16_t tcpPort);

// The echo request of a ping: 44 bytes, type 8, identifier and sequence both
// the given value, checksummed.
std::string EchoRequest(std::uint16_t identifier);
// True when packet is an echo reply carrying identifier; idOffset is where
// the identifier lies (24 behind an IP header, 4 on a datagram socket).
bool IsEchoReplyFor(const void* packet, std::size_t length, std::size_t idOffset, std::uint16_t identifier);

// Decides whether a complete download may replace the destination.
using BodyCheck = std::function<bool(const std::string& body)>;

// GET http://host/path (host may carry ":port") through the proxy named by the
// http_proxy environment variable, or directly. 1 when a "200 OK" reply
// arrived and was read to its end, else 0. Only a body of the announced
// Content-Length (and, with a check, one it accepts) replaces destination,
// atomically; a reply without a length leaves it as it was.
int HttpGetToFile(const std::string& host, const std::string& path, const std::string& destination,
                  const BodyCheck& check = {});

}  // namespace net
