// The command-line test quote service measured from outside: the program is
// started as a process of its own (simulated clock, one minute of market time
// per step of its clock thread, 30 trades a minute), 16 real-time connections
// log in and each subscribes to 256 contracts of the round-the-clock foreign
// futures market, and the clients count what reaches them over loopback.
//
// BM_ProcessFirstSubscriptions: the 16 subscriptions go out at once, then a
// version query on a further information connection; `version_ms` is how long
// that query waited, `first_ms` how long until every connection had its 256
// first quotes, `peak_MB` the process's peak resident size at that point.
// BM_ProcessPush16Connections: sustained pushes; `pushes/s` are type-8 packets
// carrying quote records, `records/s` the records themselves.
//
// The first argument 0 is the small default market (the anchor: the 256
// entries repeat its few contracts), 5000 is `--instruments 5000`; the second
// is `--data-mb`, the budget of instrument data (2048 is the default).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "QuotePushClient.h"

extern char** environ;

namespace {

using quoteserver::bench::Drained;
using quoteserver::bench::login64;
using quoteserver::test::Bytes;
using quoteserver::test::WireClient;
using Clock = std::chrono::steady_clock;

constexpr int kConnections = 16;
constexpr int kEntries = 256;
constexpr int kMarket = 7;  // foreign futures: one session round the clock
// 2026-12-14 09:00 market time, a Monday.
constexpr long long kStartSeconds = 1797206400LL + 3600;

class ServiceProcess {
 public:
  ServiceProcess(int instruments, int dataMb) {
    int out[2];
    if (::pipe(out) != 0) return;
    const std::vector<std::string> args = {QUOTESERVER_PROGRAM,
                                           "--address-port",
                                           "0",
                                           "--info-port",
                                           "0",
                                           "--realtime-port",
                                           "0",
                                           "--clock",
                                           std::to_string(kStartSeconds),
                                           "--clock-speed",
                                           "600",
                                           "--rate",
                                           "30",
                                           "--instruments",
                                           std::to_string(instruments),
                                           "--data-mb",
                                           std::to_string(dataMb)};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    log_ = ::fdopen(out[0], "r");
    // "listening: address A, information I, real-time R"
    char line[512];
    while (pid_ > 0 && log_ && std::fgets(line, sizeof line, log_)) {
      unsigned a = 0, i = 0, r = 0;
      if (std::sscanf(line, "quoteserver: listening: address %u, information %u, real-time %u", &a, &i, &r) == 3) {
        info_ = static_cast<std::uint16_t>(i);
        realtime_ = static_cast<std::uint16_t>(r);
        break;
      }
    }
    // The service logs each login: keep its pipe from filling.
    if (log_)
      drain_ = std::thread([f = log_] {
        char rest[512];
        while (std::fgets(rest, sizeof rest, f)) {
        }
      });
  }
  ~ServiceProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (drain_.joinable()) drain_.join();
    if (log_) std::fclose(log_);
  }
  bool running() const { return pid_ > 0 && realtime_ != 0; }
  std::uint16_t infoPort() const { return info_; }
  std::uint16_t realtimePort() const { return realtime_; }
  // Peak resident size so far, in megabytes.
  double peakMb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string key;
    long kb = 0;
    while (status >> key) {
      if (key == "VmHWM:") {
        status >> kb;
        break;
      }
    }
    return static_cast<double>(kb) / 1024.0;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* log_ = nullptr;
  std::thread drain_;
  std::uint16_t info_ = 0, realtime_ = 0;
};

struct Session {
  std::unique_ptr<WireClient> info;
  std::unique_ptr<WireClient> live;
};

// Logs in on both ports; the subscription is sent later.
bool logIn(const ServiceProcess& service, Session& s) {
  s.info = std::make_unique<WireClient>(service.infoPort());
  s.info->send(3, login64());
  auto reply = s.info->read(30000);
  if (!reply || reply->body.size() != 528) return false;
  s.live = std::make_unique<WireClient>(service.realtimePort());
  s.live->send(0x67, quoteserver::bench::liveLogin(quoteserver::test::le32(reply->body, 518)));
  return true;
}

// 256 contracts of the market by code index; neighbouring connections share 192.
Bytes subscription(int connection, int listed) {
  Bytes sub;
  for (int i = 0; i < kEntries; ++i) {
    sub.push_back(kMarket);
    quoteserver::test::put16(sub, static_cast<std::uint32_t>((connection * 64 + i) % listed));
  }
  quoteserver::test::put16(sub, kEntries);
  quoteserver::test::put16(sub, kEntries);
  quoteserver::test::put16(sub, 1);
  return sub;
}

int listedIn(int instruments) { return instruments == 0 ? 3 : instruments; }

void BM_ProcessFirstSubscriptions(benchmark::State& state) {
  const int instruments = static_cast<int>(state.range(0));
  double versionMs = 0, firstMs = 0, peakMb = 0;
  for (auto _ : state) {
    ServiceProcess service(instruments, static_cast<int>(state.range(1)));
    std::vector<Session> sessions(kConnections);
    bool ok = service.running();
    for (Session& s : sessions) ok = ok && logIn(service, s);
    WireClient probe(service.infoPort());
    probe.send(3, login64());
    ok = ok && probe.read(30000).has_value();
    if (!ok) {
      state.SkipWithError("service did not start or log in");
      return;
    }
    const auto sent = Clock::now();
    for (int k = 0; k < kConnections; ++k)
      sessions[static_cast<std::size_t>(k)].live->send(100, subscription(k, listedIn(instruments)));
    probe.send(202, {});
    if (!probe.read(120000)) {
      state.SkipWithError("no version reply");
      return;
    }
    versionMs += std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    Drained packets;
    for (Session& s : sessions) {
      if (!quoteserver::bench::drain(*s.live, kEntries, packets, 120000)) {
        state.SkipWithError("no first quotes");
        return;
      }
    }
    const double first = std::chrono::duration<double>(Clock::now() - sent).count();
    state.SetIterationTime(first);
    firstMs += first * 1000;
    peakMb = std::max(peakMb, service.peakMb());
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["version_ms"] = versionMs / n;
  state.counters["first_ms"] = firstMs / n;
  state.counters["peak_MB"] = peakMb;
}
BENCHMARK(BM_ProcessFirstSubscriptions)
    ->Args({0, 2048})
    ->Args({5000, 2048})
    ->Args({5000, 256})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void BM_ProcessPush16Connections(benchmark::State& state) {
  const int instruments = static_cast<int>(state.range(0));
  ServiceProcess service(instruments, static_cast<int>(state.range(1)));
  std::vector<Session> sessions(kConnections);
  bool ok = service.running();
  for (Session& s : sessions) ok = ok && logIn(service, s);
  Drained packets;
  for (int k = 0; ok && k < kConnections; ++k) {
    Session& s = sessions[static_cast<std::size_t>(k)];
    s.live->send(100, subscription(k, listedIn(instruments)));
    ok = quoteserver::bench::drain(*s.live, kEntries, packets, 120000);
  }
  if (!ok) {
    state.SkipWithError("service did not start or serve");
    return;
  }
  packets = {};
  std::int64_t records = 0;
  // One iteration: every connection gets a further 256 records (about one step of the service's clock).
  for (auto _ : state) {
    for (Session& s : sessions) {
      if (!quoteserver::bench::drain(*s.live, kEntries, packets, 120000)) {
        state.SkipWithError("push stalled");
        return;
      }
      records += kEntries;
    }
  }
  state.counters["pushes/s"] = benchmark::Counter(static_cast<double>(packets.packets), benchmark::Counter::kIsRate);
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
  state.counters["peak_MB"] = service.peakMb();
}
BENCHMARK(BM_ProcessPush16Connections)
    ->Args({0, 2048})
    ->Args({5000, 2048})
    ->Args({5000, 256})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(50);

}  // namespace
