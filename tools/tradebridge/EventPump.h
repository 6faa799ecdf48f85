// The stand-in library's own thread. Requests queue jobs; each job runs on
// this thread and posts trade events to the window the terminal gave at
// login. Every event buffer is allocated here, counted, and given back once
// through TraderDllFree. A buffer stays the library's until it is given
// back: one never posted (the window gone, a push lost, held or late) is
// freed here at once or when the session ends, and one posted but not given
// back by the end of the session (TradeFinalize) is reclaimed then; the
// terminal drops the events still queued when it ends the session and never
// reads them. Thread-safe.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <thread>
#include <vector>

#include "FaultScript.h"

namespace tradebridge {

struct BufferCounters {
  std::int64_t allocated = 0;
  std::int64_t freed = 0;     // given back through TraderDllFree
  std::int64_t badFrees = 0;  // unknown pointer or second free
  std::int64_t dropped = 0;   // freed by the library after a post failed
  std::int64_t reclaimed = 0;  // posted, never given back, freed as the session ended
  std::int64_t events = 0;    // events posted
};

class EventPump {
 public:
  EventPump() = default;
  ~EventPump() {
    Stop();
    ReclaimAll();
  }

  // Where events go; starts the thread when it is not running.
  void Start(std::uintptr_t window, unsigned message);
  // Drops jobs not yet run and joins the thread.
  void Stop();
  // The session is over (after Stop): every buffer not given back is freed,
  // with the temporary file it names.
  void ReclaimAll();
  void Queue(std::function<void()> job);
  // Job thread: runs job on this thread ms milliseconds from now; WaitIdle waits for it.
  void QueueAfter(int ms, std::function<void()> job);
  // The same for a watch that may wait for hours (the next session's open):
  // WaitIdle does not wait for it; Stop drops it.
  void QueueWatch(int ms, std::function<void()> job);
  // The faults that decide the fate of each push (lost, late, overtaken); null: none.
  void SetFaults(FaultPlan* faults) { faults_ = faults; }
  // Blocks until every queued job has run.
  void WaitIdle();
  void SetDelayMs(int ms) { delayMs_.store(ms); }

  // Job thread: post one event. data is copied into a new buffer.
  // high: the high word of wParam (the error flag, or the server index of event 3).
  void PostBuffer(int code, int high, const void* data, std::size_t size);
  void PostText(int code, int high, const std::string& text);
  void PostNumber(int code, int high, std::intptr_t number);
  void PostNull(int code, int high) { PostNumber(code, high, 0); }

  // TraderDllFree.
  void Free(void* buffer);
  BufferCounters Counters() const;

 private:
  using Clock = std::chrono::steady_clock;
  // A push held back by a fault, or a job to run later.
  struct Pending {
    Clock::time_point due;
    std::function<void()> job;
    int code = 0;
    int high = 0;
    std::intptr_t lParam = 0;
    void* buffer = nullptr;
    bool watch = false;  // a QueueWatch job: nobody waits for it
  };
  // Under mu_: no job or timed work that WaitIdle waits for.
  bool idleLocked() const;
  void run();
  void post(int code, int high, std::intptr_t lParam, void* buffer, std::size_t size);
  // A new buffer holding size bytes of data, counted as live; null when memory ran out.
  void* newBuffer(int code, int high, const void* data, std::size_t size);
  void deliver(int code, int high, std::intptr_t lParam, void* buffer);
  // Frees a buffer that will never be delivered (caller holds mu_).
  void discard(int code, int high, void* buffer);

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::condition_variable idleCv_;
  std::deque<std::function<void()>> jobs_;
  std::vector<Pending> timed_;  // late jobs and pushes, by due time
  std::vector<Pending> held_;   // pushes that go out after the next one
  FaultPlan* faults_ = nullptr;
  std::thread thread_;
  bool stopping_ = false;
  bool busy_ = false;
  std::uintptr_t window_ = 0;
  unsigned message_ = 0;
  std::atomic<int> delayMs_{0};
  bool running_ = false;  // the thread accepts jobs
  // Buffers not given back yet, with the event code and error flag they went with.
  std::map<void*, std::pair<int, int>> live_;
  BufferCounters counters_;
};

}  // namespace tradebridge
