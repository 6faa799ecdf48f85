// Socket read-to-handler latency on loopback: from the peer's send of one
// byte to the moment the ESock's OnRead has read it, through readiness
// detection, the posted notification (message 883), the socket window's
// queue and the FIONREAD gate. Measured on the production Qt loop (socket
// notifiers) and on the fake loop the tests use (polling between messages).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <vector>

#include "net/ESock.h"
#include "platform/qt/QtLoop.h"
#include "platform/sockets/WinSock.h"
#include "platform/windows/MessageLoop.h"

namespace {

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "kalo_bench_socket";
  static char* argv[] = {name, nullptr};
  static auto* instance = new QCoreApplication(argc, argv);
  return *instance;
}

class ReadProbe final : public ESock {
 public:
  void OnRead(int) override {
    char buffer[64];
    while (Receive(buffer, sizeof buffer) > 0) {
    }
    readAt = nowNs();
  }
  void OnWrite(int) override {}
  void OnOutOfBand(int) override {}
  void OnAccept(int) override {}
  void OnConnect(int) override {}
  void OnClose(int) override {}
  std::int64_t readAt = 0;
};

// A selected ESock connected to a plain POSIX peer on 127.0.0.1.
struct Connection {
  int listener = -1;
  int peer = -1;
  ReadProbe probe;

  Connection() {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 1);
    socklen_t l = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &l);
    probe.Create();
    probe.Connect("127.0.0.1", ntohs(a.sin_port));
    peer = ::accept(listener, nullptr, nullptr);
    const int one = 1;
    ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    probe.SelectEvents(FD_READ | FD_CLOSE);
  }
  ~Connection() {
    probe.Close();
    ::close(peer);
    ::close(listener);
  }
};

void Report(benchmark::State& state, std::vector<std::int64_t>& delays) {
  std::sort(delays.begin(), delays.end());
  auto at = [&](double q) {
    if (delays.empty()) return 0.0;
    return delays[std::min(delays.size() - 1, static_cast<size_t>(q * delays.size()))] / 1000.0;
  };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = at(1.0);
}

template <typename Pump>
void MeasureReads(benchmark::State& state, Connection& c, Pump pump) {
  std::vector<std::int64_t> delays;
  for (auto _ : state) {
    c.probe.readAt = 0;
    const std::int64_t sentAt = nowNs();
    ::send(c.peer, "x", 1, 0);
    while (c.probe.readAt == 0) pump();
    const std::int64_t delay = c.probe.readAt - sentAt;
    delays.push_back(delay);
    state.SetIterationTime(static_cast<double>(delay) / 1e9);
  }
  Report(state, delays);
}

void BM_SocketReadToHandler_QtLoop(benchmark::State& state) {
  app();
  platform::QtLoop loop;
  platform::UseQtSocketNotifiers();
  Connection c;
  QCoreApplication::processEvents();
  MeasureReads(state, c, [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); });
}
BENCHMARK(BM_SocketReadToHandler_QtLoop)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The fake loop has no readiness wake-up: it polls the selected sockets each round.
void BM_SocketReadToHandler_PollingLoop(benchmark::State& state) {
  platform::BindGuiThread();
  Connection c;
  platform::ProcessPending();
  MeasureReads(state, c, [] { platform::ProcessPending(); });
}
BENCHMARK(BM_SocketReadToHandler_PollingLoop)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
