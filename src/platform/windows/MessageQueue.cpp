#include "platform/windows/MessageQueue.h"

#include <chrono>
#include <thread>

#include "platform/clock/Clock.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WindowRegistry.h"

namespace platform {

namespace {
constexpr std::size_t kKeptItems = 1 << 16;

// Posts made from threads other than the GUI thread, counted without the
// lock so the GUI thread can watch for the next one (the queue is one per
// process).
std::atomic<std::uint64_t> gForeignPosts{0};

// How long the GUI thread watches for a worker's next post before it calls
// the queue idle: a few microseconds, about ten posts of a worker posting
// flat out. While posts keep coming it never sleeps, so they need no wake-up
// (no system call) and the loop runs no idle round (sources, timers, paints)
// between them.
constexpr int kWatchRounds = 256;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

void NoteForeignPost() {
  if (!IsGuiThread()) gForeignPosts.fetch_add(1, std::memory_order_release);
}

// GUI thread: whether a post from another thread (or a call) came since
// `seen`, within a short watch.
bool ForeignPostSoon(std::uint64_t seen, const std::atomic<std::size_t>& calls) {
  for (int round = 0; round < kWatchRounds; ++round) {
    if (gForeignPosts.load(std::memory_order_acquire) != seen || calls.load(std::memory_order_acquire) != 0) {
      return true;
    }
    CpuRelax();
  }
  return gForeignPosts.load(std::memory_order_acquire) != seen;
}

// GUI thread only: whether the last batch taken held posts from other
// threads, and the foreign-post count when it was taken.
bool gStreaming = false;
std::uint64_t gStreamMark = 0;

// GUI thread only: the next post of the batch taken, on a cache line of its
// own. The queue's own fields share one with the flag senders read at each
// post, and a write there at every message would pull it back and forth
// between the two threads' caches.
struct alignas(64) TakenCursor {
  std::size_t next = 0;
};
TakenCursor gCursor;
}  // namespace

MessageQueue& MessageQueue::Instance() {
  static MessageQueue* queue = new MessageQueue;  // outlives every thread that may still post
  return *queue;
}

void MessageQueue::notify() {
  cv_.notify_all();
  WakeLoop();
}

bool MessageQueue::wakeFor() {
  if (!idle_) return false;
  idle_ = false;
  return true;
}

void MessageQueue::Post(const MSG& msg) {
  bool wake;
  {
    std::lock_guard lock(mu_);
    items_.emplace_back().msg = msg;
    wake = wakeFor();
  }
  NoteForeignPost();
  if (wake) notify();
}

void MessageQueue::PostTask(std::function<void()> task) {
  bool wake;
  {
    std::lock_guard lock(mu_);
    items_.push_back(Item{MSG{}, std::make_unique<std::function<void()>>(std::move(task))});
    wake = wakeFor();
  }
  NoteForeignPost();
  if (wake) notify();
}

bool MessageQueue::CallAndWait(std::function<void()> fn) {
  auto call = std::make_shared<Call>();
  call->fn = std::move(fn);
  {
    std::lock_guard lock(mu_);
    if (!acceptingCalls_) return false;
    calls_.push_back(call);
    callCount_.fetch_add(1, std::memory_order_release);
    idle_ = false;
  }
  notify();  // a call always wakes: its caller is blocked until it runs
  std::unique_lock lock(call->mu);
  call->cv.wait(lock, [&] { return call->finished; });
  return call->ran;
}

std::shared_ptr<MessageQueue::Call> MessageQueue::TakeCall() {
  if (callCount_.load(std::memory_order_acquire) == 0) return nullptr;
  std::lock_guard lock(mu_);
  if (calls_.empty()) return nullptr;
  auto call = calls_.front();
  calls_.pop_front();
  callCount_.fetch_sub(1, std::memory_order_relaxed);
  return call;
}

bool MessageQueue::TakeItem(Item& out) {
  if (gCursor.next == taken_.size()) {
    taken_.clear();  // keeps its storage for the senders, unless a burst left it huge
    if (taken_.capacity() > kKeptItems) std::vector<Item>().swap(taken_);
    gCursor.next = next_ = 0;
    takenCount_.store(0, std::memory_order_relaxed);
    // A batch just served while other threads post: their next post is
    // probably a moment away, so watch for it before calling the queue idle.
    const std::uint64_t seen = gForeignPosts.load(std::memory_order_acquire);
    std::unique_lock lock(mu_);
    if (items_.empty() && gStreaming && calls_.empty()) {
      lock.unlock();
      ForeignPostSoon(seen, callCount_);
      lock.lock();
    }
    if (items_.empty()) {
      gStreaming = false;
      idle_ = true;
      return false;
    }
    const std::uint64_t mark = gForeignPosts.load(std::memory_order_acquire);
    gStreaming = mark != gStreamMark;
    gStreamMark = mark;
    taken_.swap(items_);
    takenCount_.store(taken_.size(), std::memory_order_relaxed);
  }
  out = std::move(taken_[gCursor.next++]);
  return true;
}

void MessageQueue::LeaveItems() {
  bool left;
  {
    std::lock_guard lock(mu_);
    left = gCursor.next != taken_.size() || !items_.empty() || !calls_.empty();
    if (left) idle_ = false;
  }
  if (left) notify();
}

void MessageQueue::Finish(Call& call, bool ran) {
  std::lock_guard lock(call.mu);
  call.ran = ran;
  call.finished = true;
  call.cv.notify_all();
}

bool MessageQueue::WaitForWork(int timeoutMs) {
  std::unique_lock lock(mu_);
  const auto work = [&] { return !items_.empty() || !calls_.empty() || gCursor.next != taken_.size(); };
  if (work()) return true;
  idle_ = true;
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), work);
}

bool MessageQueue::Empty() const { return PostedCount() == 0 && callCount_.load(std::memory_order_acquire) == 0; }

std::size_t MessageQueue::PostedCount() const {
  std::lock_guard lock(mu_);
  // The GUI thread knows how much of its batch is left; other threads see the
  // whole batch until the GUI thread is through it.
  const std::size_t taken = IsGuiThread() ? taken_.size() - gCursor.next : takenCount_.load(std::memory_order_relaxed);
  return items_.size() + taken;
}

void MessageQueue::SetAcceptingCalls(bool accepting) {
  std::lock_guard lock(mu_);
  acceptingCalls_ = accepting;
}

void MessageQueue::Clear() {
  std::deque<std::shared_ptr<Call>> calls;
  std::vector<Item> items;
  std::vector<Item> taken;
  {
    std::lock_guard lock(mu_);
    calls.swap(calls_);
    items.swap(items_);
    taken.swap(taken_);
    gCursor.next = next_ = 0;
    takenCount_.store(0, std::memory_order_relaxed);
    callCount_.store(0, std::memory_order_relaxed);
    idle_ = true;
    gStreaming = false;
  }
  for (auto& call : calls) Finish(*call, false);
}

}  // namespace platform

using platform::MessageQueue;

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd != 0 && !platform::WindowRegistry::Instance().IsAlive(hwnd)) return FALSE;
  MessageQueue::Instance().Post(MSG{hwnd, msg, wParam, lParam, GetTickCount(), POINT{0, 0}});
  return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& registry = platform::WindowRegistry::Instance();
  if (!registry.IsAlive(hwnd)) return 0;
  if (platform::IsGuiThread()) return registry.Deliver(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  MessageQueue::Instance().CallAndWait([&] { result = registry.Deliver(hwnd, msg, wParam, lParam); });
  return result;
}
