// Sustained push of full quotes from the test quote service to 16 subscribed
// clients on loopback, each with 256 futures contracts. Each step moves the
// simulated clock one minute, so every entry of every client changes and is
// pushed again; the service wakes on the clock move. Run with the small
// default market (the anchor) and with 5000 contracts per futures market.
// Besides the rate, the service's own CPU time per pushed record and per
// client push (its event-loop thread only) is reported.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "QuotePushClient.h"
#include "quoteserver/QuoteServer.h"

namespace {

using quoteserver::bench::drain;
using quoteserver::bench::Drained;
using quoteserver::bench::login64;
using quoteserver::test::Bytes;
using quoteserver::test::WireClient;

constexpr int kClients = 16;
constexpr int kEntries = 256;
// Monday 09:00 market time: the futures day session runs to 10:15, 75 one-minute steps.
constexpr std::int64_t kNineMs = (1797206400LL + 1 * 3600) * 1000;

struct Session {
  std::unique_ptr<WireClient> info;
  std::unique_ptr<WireClient> live;
};

void BM_PushFullQuotes16Clients(benchmark::State& state) {
  quoteserver::ServerOptions o;
  o.simulatedStartMs = kNineMs;
  o.futuresInstruments = static_cast<int>(state.range(0));
  quoteserver::QuoteServer server(o);
  if (!server.start()) {
    state.SkipWithError("server did not start");
    return;
  }
  // Contracts of the two commodity exchanges whose day session is trading;
  // the clients' lists overlap like traders watching the busy contracts.
  std::vector<const quoteserver::Instrument*> moving = server.market().instrumentsOf(2);
  for (const auto* inst : server.market().instrumentsOf(3))
    if (inst->cls == 0) moving.push_back(inst);
  std::vector<Session> sessions(kClients);
  Drained bytes;
  for (int k = 0; k < kClients; ++k) {
    Session& s = sessions[static_cast<std::size_t>(k)];
    s.info = std::make_unique<WireClient>(server.infoPort());
    s.info->send(3, login64());
    auto reply = s.info->read();
    if (!reply || reply->body.size() != 528) {
      state.SkipWithError("login failed");
      return;
    }
    s.live = std::make_unique<WireClient>(server.realtimePort());
    s.live->send(0x67, quoteserver::bench::liveLogin(quoteserver::test::le32(reply->body, 518)));
    Bytes sub;
    for (int i = 0; i < kEntries; ++i) {
      const auto* inst = moving[static_cast<std::size_t>(k * 64 + i) % moving.size()];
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
  bytes = {};
  std::int64_t records = 0, pushes = 0;
  const std::int64_t cpuBefore = server.loopCpuNs();
  for (auto _ : state) {
    server.clock().advance(60000);
    for (Session& s : sessions) {
      if (!drain(*s.live, kEntries, bytes)) {
        state.SkipWithError("push stalled");
        return;
      }
      records += kEntries;
      ++pushes;
    }
  }
  const double cpuNs = static_cast<double>(server.loopCpuNs() - cpuBefore);
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  state.counters["pushes/s"] = benchmark::Counter(static_cast<double>(pushes), benchmark::Counter::kIsRate);
  state.counters["bytes/s"] = benchmark::Counter(static_cast<double>(bytes.bytes), benchmark::Counter::kIsRate);
  state.counters["svc_us/push"] = cpuNs / 1000.0 / static_cast<double>(pushes);
  state.counters["svc_ns/record"] = cpuNs / static_cast<double>(records);
  server.stop();
}
BENCHMARK(BM_PushFullQuotes16Clients)->Arg(0)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(60);

// Start to listening and back: the market's tables, files and news are made
// at start; instrument data waits for its first use.
void BM_StartAndStop(benchmark::State& state) {
  for (auto _ : state) {
    quoteserver::ServerOptions o;
    o.simulatedStartMs = kNineMs;
    o.futuresInstruments = static_cast<int>(state.range(0));
    quoteserver::QuoteServer server(o);
    if (!server.start()) {
      state.SkipWithError("server did not start");
      return;
    }
    server.stop();
  }
}
BENCHMARK(BM_StartAndStop)->Arg(0)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
