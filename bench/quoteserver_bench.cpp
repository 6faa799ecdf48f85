// Sustained push of full quotes from the test quote service to 10 subscribed
// clients on loopback. Each step moves the simulated clock one minute, so every
// one of the 256 entries of every client changes and is pushed again. The
// figure includes the server's 5 ms idle poll before it notices each step.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../tests/quoteserver/WireClient.h"
#include "quoteserver/QuoteServer.h"

namespace {

using quoteserver::test::Bytes;
using quoteserver::test::WireClient;

constexpr int kClients = 10;
constexpr int kEntries = 256;
constexpr std::int64_t kMorningMs = (1797206400LL + 1 * 3600 + 30 * 60) * 1000;  // 09:30 market time

struct Session {
  std::unique_ptr<WireClient> info;
  std::unique_ptr<WireClient> live;
};

Bytes login64() {
  Bytes b;
  quoteserver::test::putText(b, "demo", 16);
  quoteserver::test::putText(b, "demo", 12);
  b.resize(64, 0);
  return b;
}

// Reads packets until `records` quote records (120 bytes each, clock records included) have come.
bool drain(WireClient& c, std::size_t records, std::int64_t& bytes) {
  std::size_t got = 0;
  while (got < records) {
    auto p = c.read(5000);
    if (!p) return false;
    bytes += 10 + p->length;
    for (std::size_t at = 0; at + 120 <= p->body.size(); at += 120)
      if (p->body[at + 108] != 0) ++got;
  }
  return true;
}

void BM_PushFullQuotes10Clients(benchmark::State& state) {
  quoteserver::ServerOptions o;
  o.simulatedStartMs = kMorningMs;
  quoteserver::QuoteServer server(o);
  if (!server.start()) {
    state.SkipWithError("server did not start");
    return;
  }
  // Forex and foreign futures trade round the clock, so every step moves every entry.
  std::vector<const quoteserver::Instrument*> moving = server.market().instrumentsOf(6);
  for (const auto* inst : server.market().instrumentsOf(7)) moving.push_back(inst);
  std::vector<Session> sessions(kClients);
  std::int64_t bytes = 0;
  for (Session& s : sessions) {
    s.info = std::make_unique<WireClient>(server.infoPort());
    s.info->send(3, login64());
    auto reply = s.info->read();
    if (!reply || reply->body.size() != 528) {
      state.SkipWithError("login failed");
      return;
    }
    s.live = std::make_unique<WireClient>(server.realtimePort());
    Bytes g;
    quoteserver::test::put16(g, 8);
    quoteserver::test::put32(g, quoteserver::test::le32(reply->body, 518));
    quoteserver::test::putText(g, "demo", 16);
    g.resize(86, 0);
    s.live->send(0x67, g);
    Bytes sub;
    for (int i = 0; i < kEntries; ++i) {
      const auto* inst = moving[static_cast<std::size_t>(i) % moving.size()];
      sub.push_back(inst->market);
      quoteserver::test::put16(sub, inst->index);
    }
    quoteserver::test::put16(sub, kEntries);
    quoteserver::test::put16(sub, kEntries);
    quoteserver::test::put16(sub, 1);
    s.live->send(100, sub);
    if (!drain(*s.live, kEntries, bytes)) {
      state.SkipWithError("no first quotes");
      return;
    }
  }
  bytes = 0;
  std::int64_t records = 0;
  for (auto _ : state) {
    server.clock().advance(60000);
    for (Session& s : sessions) {
      if (!drain(*s.live, kEntries, bytes)) {
        state.SkipWithError("push stalled");
        return;
      }
      records += kEntries;
    }
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  state.counters["bytes/s"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kIsRate);
  server.stop();
}
BENCHMARK(BM_PushFullQuotes10Clients)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

}  // namespace
