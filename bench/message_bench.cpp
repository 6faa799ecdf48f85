// Posted messages from a worker thread to the GUI thread: how many per second
// get through, and how long one takes from PostMessage to the window
// procedure when the GUI thread is idle. Measured on the core's own waiting
// loop and on the production Qt loop.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/qt/QtLoop.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/Window.h"
#include "platform/windows/WindowRegistry.h"

namespace {

constexpr UINT UM_BENCH = WM_USER + 1;
constexpr int kBatch = 100'000;

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "kalo_bench_messages";
  static char* argv[] = {name, nullptr};
  static auto* instance = new QCoreApplication(argc, argv);
  return *instance;
}

// Counts arrivals; for latency, keeps the delay of each (lParam = post time in ns).
class SinkWindow : public platform::Window {
 public:
  SinkWindow() { CreateHandle({}); }
  ~SinkWindow() override { DestroyHandle(); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg != UM_BENCH) return Window::WndProc(msg, wParam, lParam);
    if (lParam != 0) delays.push_back(nowNs() - lParam);
    received.fetch_add(1, std::memory_order_release);
    if (onArrival) onArrival();
    return 0;
  }
  std::atomic<int> received{0};
  std::vector<std::int64_t> delays;
  std::function<void()> onArrival;
};

// The GUI thread waits on the queue itself (no toolkit underneath).
void waitAndDrain(SinkWindow& sink, int target) {
  while (sink.received.load(std::memory_order_acquire) < target) {
    platform::MessageQueue::Instance().WaitForWork(1000);
    platform::ProcessPending();
  }
}

void BM_PostThroughput_CoreLoop(benchmark::State& state) {
  platform::BindGuiThread();
  SinkWindow sink;
  for (auto _ : state) {
    sink.received = 0;
    std::thread worker([&] {
      for (int i = 0; i < kBatch; ++i) PostMessage(sink.Handle(), UM_BENCH, i, 0);
    });
    waitAndDrain(sink, kBatch);
    worker.join();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PostThroughput_CoreLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: the same 100,000 messages through a plain queue, a deque under
// a mutex with a condition variable, one lock a message on each side and a
// notification a post. Everything else is as PostMessage and the loop do it
// (the window checked and the time stamped on posting, the message
// dispatched through the window registry), so the two differ by their queue
// alone.
void BM_PostThroughput_DequeMutexAnchor(benchmark::State& state) {
  platform::BindGuiThread();
  SinkWindow sink;
  std::mutex mu;
  std::condition_variable cv;
  std::deque<MSG> queue;
  for (auto _ : state) {
    sink.received = 0;
    std::thread worker([&] {
      for (int i = 0; i < kBatch; ++i) {
        if (!IsWindow(sink.Handle())) continue;
        const MSG msg{sink.Handle(), UM_BENCH, static_cast<WPARAM>(i), 0, GetTickCount(), POINT{0, 0}};
        {
          std::lock_guard lock(mu);
          queue.push_back(msg);
        }
        cv.notify_one();
      }
    });
    for (int got = 0; got < kBatch; ++got) {
      MSG msg;
      {
        std::unique_lock lock(mu);
        cv.wait(lock, [&] { return !queue.empty(); });
        msg = queue.front();
        queue.pop_front();
      }
      platform::DispatchQueuedMessage(msg);
    }
    worker.join();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PostThroughput_DequeMutexAnchor)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostThroughput_QtLoop(benchmark::State& state) {
  app();
  platform::QtLoop loop;
  SinkWindow sink;
  QEventLoop events;
  sink.onArrival = [&] {
    if (sink.received.load() == kBatch) events.quit();
  };
  for (auto _ : state) {
    sink.received = 0;
    std::thread worker([&] {
      for (int i = 0; i < kBatch; ++i) PostMessage(sink.Handle(), UM_BENCH, i, 0);
    });
    events.exec();
    worker.join();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_PostThroughput_QtLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// One message at a time: the worker posts, the idle GUI thread wakes and
// handles it, then the worker posts the next. Reports the delays' spread.
void reportDelays(benchmark::State& state, std::vector<std::int64_t>& delays) {
  if (delays.empty()) return;
  std::sort(delays.begin(), delays.end());
  const auto at = [&](double q) {
    return static_cast<double>(delays[static_cast<std::size_t>(q * (delays.size() - 1))]) / 1000.0;
  };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = at(1.0);
}

constexpr int kPings = 2000;

void BM_PostLatency_CoreLoop(benchmark::State& state) {
  platform::BindGuiThread();
  SinkWindow sink;
  for (auto _ : state) {
    sink.received = 0;
    std::thread worker([&] {
      for (int i = 0; i < kPings; ++i) {
        PostMessage(sink.Handle(), UM_BENCH, i, static_cast<LPARAM>(nowNs()));
        while (sink.received.load(std::memory_order_acquire) <= i) std::this_thread::yield();
      }
    });
    waitAndDrain(sink, kPings);
    worker.join();
  }
  reportDelays(state, sink.delays);
}
BENCHMARK(BM_PostLatency_CoreLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PostLatency_QtLoop(benchmark::State& state) {
  app();
  platform::QtLoop loop;
  SinkWindow sink;
  QEventLoop events;
  sink.onArrival = [&] {
    if (sink.received.load() == kPings) events.quit();
  };
  for (auto _ : state) {
    sink.received = 0;
    std::thread worker([&] {
      for (int i = 0; i < kPings; ++i) {
        PostMessage(sink.Handle(), UM_BENCH, i, static_cast<LPARAM>(nowNs()));
        while (sink.received.load(std::memory_order_acquire) <= i) std::this_thread::yield();
      }
    });
    events.exec();
    worker.join();
  }
  reportDelays(state, sink.delays);
}
BENCHMARK(BM_PostLatency_QtLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
