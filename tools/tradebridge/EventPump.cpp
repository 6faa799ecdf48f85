/*
 * Runs queued jobs one at a time on a worker thread and sends their events to a window as posted
 * messages. Each event buffer is entered in live_ before it is sent and leaves it exactly once:
 * through the receiver's Free, through discard when it isn't delivered, or through ReclaimAll. The
 * mutex mu_ guards the queues, live_ and the counters, but is released while a job runs, so that a
 * job can queue and post in turn.
 */
#include "EventPump.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/windows/MessageQueue.h"
#include "trade/TradeBridgeApi.h"

namespace tradebridge {
namespace {

// An event that names a temporary file and never arrived: nobody else will delete the file.
void removeNamedFile(int code, int high, const char* buffer) {
  // Only an event with a zero high word is taken to name a file.
  if (high != 0) return;
  // The login event holds the file name in a record field; for the codes on the next line the
  // buffer itself is the path.
  if (code == teLoginInfo) std::remove(reinterpret_cast<const TradeLoginRecord*>(buffer)->NoticeFile);
  if (code == teSettlementInfo || code == teTradingAccount || code == teBankTransferDetail) std::remove(buffer);
}

}  // namespace

void EventPump::Start(std::uintptr_t window, unsigned message) {
  std::lock_guard lock(mu_);
  window_ = window;
  message_ = message;
  // On a running pump only the target changes; deliver reads it anew for each event.
  if (running_) return;
  stopping_ = false;
  running_ = true;
  thread_ = std::thread([this] { run(); });
}

// Must not be called from a job, since a thread can't join itself.
void EventPump::Stop() {
  {
    std::lock_guard lock(mu_);
    if (!running_) return;
    running_ = false;
    stopping_ = true;
    jobs_.clear();
    // Delayed and held events own buffers that nobody will receive now, so they are discarded
    // together with their files.
    for (auto* pending : {&timed_, &held_}) {
      for (const Pending& p : *pending)
        if (p.buffer != nullptr) discard(p.code, p.high, p.buffer);
      pending->clear();
    }
  }
  cv_.notify_all();
  // Joined without mu_, which the worker needs to see stopping_ and which the job in progress may
  // need to post.
  thread_.join();
  std::lock_guard lock(mu_);
  busy_ = false;
  idleCv_.notify_all();
}

// Takes back what the receiver never freed. It belongs after Stop, because delayed or held events
// would otherwise still point at the memory freed here.
void EventPump::ReclaimAll() {
  std::lock_guard lock(mu_);
  for (const auto& [buffer, event] : live_) {
    ++counters_.reclaimed;
    removeNamedFile(event.first, event.second, static_cast<const char*>(buffer));
    std::free(buffer);
  }
  live_.clear();
}

void EventPump::Queue(std::function<void()> job) {
  {
    std::lock_guard lock(mu_);
    if (!running_) return;
    jobs_.push_back(std::move(job));
  }
  cv_.notify_one();
}

void EventPump::QueueAfter(int ms, std::function<void()> job) {
  {
    std::lock_guard lock(mu_);
    if (!running_) return;
    timed_.push_back({Clock::now() + std::chrono::milliseconds(ms), std::move(job)});
  }
  cv_.notify_one();
}

// A watch job runs when due like any other, but WaitIdle doesn't wait for it.
void EventPump::QueueWatch(int ms, std::function<void()> job) {
  {
    std::lock_guard lock(mu_);
    if (!running_) return;
    Pending p{Clock::now() + std::chrono::milliseconds(ms), std::move(job)};
    p.watch = true;
    timed_.push_back(std::move(p));
  }
  cv_.notify_one();
}

// The caller holds mu_. Events in held_ don't count as work, as they wait for another post and not
// for the worker.
bool EventPump::idleLocked() const {
  return jobs_.empty() && std::all_of(timed_.begin(), timed_.end(), [](const Pending& p) { return p.watch; });
}

// busy_ covers the last job, already off the queue but still able to add more. A job must not call
// this: it would wait for its own end.
void EventPump::WaitIdle() {
  std::unique_lock lock(mu_);
  idleCv_.wait(lock, [this] { return !running_ || (idleLocked() && !busy_); });
}

void EventPump::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mu_);
      busy_ = false;
      for (;;) {
        if (stopping_) return;
        // Late work whose time has come goes first, then the queue in order.
        const auto next = std::min_element(timed_.begin(), timed_.end(),
                                           [](const Pending& a, const Pending& b) { return a.due < b.due; });
        // Among due entries the earliest goes first. With none due, the queue is served, so a job
        // due in 50 ms doesn't hold up ordinary ones.
        if (next != timed_.end() && next->due <= Clock::now()) {
          job = std::move(next->job);
          timed_.erase(next);
          break;
        }
        if (!jobs_.empty()) {
          job = std::move(jobs_.front());
          jobs_.pop_front();
          break;
        }
        if (idleLocked()) idleCv_.notify_all();
        if (timed_.empty()) {
          // No condition is needed here: the loop checks everything again after each wake-up, even
          // a spurious one.
          cv_.wait(lock);
        } else {
          cv_.wait_until(lock, next->due);
        }
      }
      // Set before mu_ is released, so WaitIdle can't see an empty queue and an idle worker
      // between taking the job and running it.
      busy_ = true;
    }
    job();
  }
}

// The caller holds mu_. A buffer no longer in live_ has been given back already and is left alone,
// which prevents a double free. The file goes first because its name is in the buffer.
void EventPump::discard(int code, int high, void* buffer) {
  if (live_.erase(buffer) == 0) return;
  ++counters_.dropped;
  removeNamedFile(code, high, static_cast<const char*>(buffer));
  std::free(buffer);
}

void EventPump::post(int code, int high, std::intptr_t lParam, void* buffer, std::size_t size) {
  // Sleeps on the calling thread without the lock, so inside a job it also holds back the jobs
  // behind it.
  if (const int delay = delayMs_.load(); delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  const PushFate fate = faults_ != nullptr ? faults_->OnPush(code) : PushFate{};
  switch (fate.kind) {
    case PushFate::kLose: {
      std::lock_guard lock(mu_);
      if (buffer != nullptr) discard(code, high, buffer);
      return;
    }
    case PushFate::kDelay: {
      std::lock_guard lock(mu_);
      // The buffer is stored beside the job so that Stop can discard it if the job never runs. The
      // job calls deliver, not post, so the event isn't put to the fault script a second time.
      timed_.push_back({Clock::now() + std::chrono::milliseconds(fate.ms),
                        [this, code, high, lParam, buffer] { deliver(code, high, lParam, buffer); }, code, high, lParam,
                        buffer});
      return;
    }
    case PushFate::kReorder: {
      std::lock_guard lock(mu_);
      // Held until a later event passes through the end of post: with A held and B posted, the
      // window gets B, then A.
      held_.push_back({{}, {}, code, high, lParam, buffer});
      return;
    }
    case PushFate::kTwice:
      // The same record again, in a buffer of its own.
      if (buffer == nullptr) {
        deliver(code, high, lParam, nullptr);
      } else if (void* copy = newBuffer(code, high, buffer, size)) {
        deliver(code, high, reinterpret_cast<std::intptr_t>(copy), copy);
      }
      break;
    case PushFate::kPost:
      break;
  }
  deliver(code, high, lParam, buffer);
  std::vector<Pending> overtaken;
  {
    std::lock_guard lock(mu_);
    // Swapped out under the lock and sent after it, since deliver takes mu_ itself.
    overtaken.swap(held_);
  }
  for (const Pending& p : overtaken) deliver(p.code, p.high, p.lParam, p.buffer);
}

void EventPump::deliver(int code, int high, std::intptr_t lParam, void* buffer) {
  std::uintptr_t window;
  unsigned message;
  {
    std::lock_guard lock(mu_);
    window = window_;
    message = message_;
    ++counters_.events;
  }
  // The code fills the low 16 bits and high the next 16: code 22 with high 1 gives 0x10016. Once
  // posted, the buffer is the receiver's to return through Free.
  if (PostMessage(window, message, (static_cast<WPARAM>(code) & 0xFFFF) | (static_cast<WPARAM>(high & 0xFFFF) << 16),
                  lParam))
    return;
  if (buffer == nullptr) return;
  std::lock_guard lock(mu_);
  discard(code, high, buffer);
}

void* EventPump::newBuffer(int code, int high, const void* data, std::size_t size) {
  // At least one byte, because calloc may return null for size 0 and that would look like a
  // failure.
  void* buffer = std::calloc(1, size == 0 ? 1 : size);
  if (buffer == nullptr) return nullptr;
  if (size != 0) std::memcpy(buffer, data, size);
  std::lock_guard lock(mu_);
  // The code and high word are kept so that ReclaimAll can tell whether the buffer names a file.
  live_.emplace(buffer, std::make_pair(code, high));
  ++counters_.allocated;
  return buffer;
}

void EventPump::PostBuffer(int code, int high, const void* data, std::size_t size) {
  void* buffer = newBuffer(code, high, data, size);
  if (buffer == nullptr) {
    // Without memory the event still goes out, with high word 1 and no buffer, so the receiver
    // isn't left waiting.
    post(code, 1, 0, nullptr, 0);
    return;
  }
  post(code, high, reinterpret_cast<std::intptr_t>(buffer), buffer, size);
}

void EventPump::PostText(int code, int high, const std::string& text) {
  // The extra byte carries the terminating zero, which removeNamedFile needs to read a path.
  PostBuffer(code, high, text.c_str(), text.size() + 1);
}

// The number travels in lParam itself, so there is nothing to free.
void EventPump::PostNumber(int code, int high, std::intptr_t number) { post(code, high, number, nullptr, 0); }

// Unlike discard, this leaves a file named in the buffer in place.
void EventPump::Free(void* buffer) {
  if (buffer == nullptr) return;
  std::lock_guard lock(mu_);
  if (live_.erase(buffer) == 0) {
    ++counters_.badFrees;  // never ours, or given back twice: leave it alone
    return;
  }
  ++counters_.freed;
  std::free(buffer);
}

// Copied under the lock, so the figures belong together: allocated less freed, dropped and
// reclaimed is what is still out.
BufferCounters EventPump::Counters() const {
  std::lock_guard lock(mu_);
  return counters_;
}

}  // namespace tradebridge
