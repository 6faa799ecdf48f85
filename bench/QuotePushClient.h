// What the quote service benchmarks' clients share: the demo account's logins
// and reading pushes until a number of quote records came.
#pragma once

#include <cstdint>

#include "../tests/quoteserver/WireClient.h"

namespace quoteserver::bench {

inline test::Bytes login64() {
  test::Bytes b;
  test::putText(b, "demo", 16);
  test::putText(b, "demo", 12);
  b.resize(64, 0);
  return b;
}

// The real-time login of the demo account with the session value of its data login.
inline test::Bytes liveLogin(std::uint32_t session) {
  test::Bytes g;
  test::put16(g, 8);
  test::put32(g, session);
  test::putText(g, "demo", 16);
  g.resize(86, 0);
  return g;
}

// What came while draining: bytes with headers, and packets that carried quotes.
struct Drained {
  std::int64_t bytes = 0;
  std::int64_t packets = 0;
};

// Reads packets until `records` quote records (120 bytes each, clock records excluded) have come.
inline bool drain(test::WireClient& c, std::size_t records, Drained& d, int timeoutMs = 10000) {
  std::size_t got = 0;
  while (got < records) {
    auto p = c.read(timeoutMs);
    if (!p) return false;
    d.bytes += 10 + p->length;
    bool quotes = false;
    for (std::size_t at = 0; at + 120 <= p->body.size(); at += 120)
      if (p->body[at + 108] != 0) ++got, quotes = true;
    if (quotes) ++d.packets;
  }
  return true;
}

}  // namespace quoteserver::bench
