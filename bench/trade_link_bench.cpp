// The loopback trade link's quote forwarding, which the stop engine calls for
// every quote: its cost without a peer (the usual case) and with one, beside
// a bare sendto of the same 188 bytes on a plain socket as the anchor.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "trade/TradeLink.h"
#include "tradelinkpeer/TradeLinkPeer.h"

namespace {

class FixedCode final : public LinkCodeSource {
 public:
  std::string ShortCodeOf(std::uint32_t) override { return "IF2501"; }
};

STKREAL SampleQuote() {
  STKREAL q{};
  q.prevClose = 352100, q.open = 352200, q.high = 353000, q.low = 351000, q.last = 352500;
  q.volume = 12345.0f, q.amount = 67890.0f;
  for (int i = 0; i < 5; ++i) q.bids[i] = {352400u - i, 10.0f + i}, q.asks[i] = {352600u + i, 20.0f + i};
  return q;
}

void BM_SendLinkQuoteNoPeer(benchmark::State& state) {
  FixedCode codes;
  TradeLink link(0, codes);
  link.Start(0);
  const STKREAL q = SampleQuote();
  for (auto _ : state) {
    link.SendQuote(0x10001, q);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SendLinkQuoteNoPeer);

void BM_SendLinkQuoteToPeer(benchmark::State& state) {
  FixedCode codes;
  TradeLink link(0, codes);
  link.Start(0);
  tradelinkpeer::TradeLinkPeer peer(link.Port());
  peer.Register(7);
  if (!peer.ReceiveTag("ACP|", 5000)) {
    state.SkipWithError("the link did not accept the peer");
    return;
  }
  const STKREAL q = SampleQuote();
  for (auto _ : state) link.SendQuote(0x10001, q);
}
BENCHMARK(BM_SendLinkQuoteToPeer);

// Anchor: one 188-byte datagram to a loopback port with a plain socket.
void BM_PlainSendto188(benchmark::State& state) {
  const int receiver = ::socket(AF_INET, SOCK_DGRAM, 0), sender = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  ::bind(receiver, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(receiver, reinterpret_cast<sockaddr*>(&a), &length);
  char datagram[188] = {};
  for (auto _ : state) {
    ::sendto(sender, datagram, sizeof datagram, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ::close(sender);
  ::close(receiver);
}
BENCHMARK(BM_PlainSendto188);

}  // namespace
