#include "platform/windows/MessageQueue.h"

#include <chrono>

#include "platform/clock/Clock.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WindowRegistry.h"

namespace platform {

MessageQueue& MessageQueue::Instance() {
  static MessageQueue* queue = new MessageQueue;  // outlives every thread that may still post
  return *queue;
}

void MessageQueue::notify() {
  cv_.notify_all();
  WakeLoop();
}

void MessageQueue::Post(const MSG& msg) {
  {
    std::lock_guard lock(mu_);
    items_.push_back(Item{msg, {}});
  }
  notify();
}

void MessageQueue::PostTask(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    items_.push_back(Item{MSG{}, std::move(task)});
  }
  notify();
}

bool MessageQueue::CallAndWait(std::function<void()> fn) {
  auto call = std::make_shared<Call>();
  call->fn = std::move(fn);
  {
    std::lock_guard lock(mu_);
    if (!acceptingCalls_) return false;
    calls_.push_back(call);
  }
  notify();
  std::unique_lock lock(call->mu);
  call->cv.wait(lock, [&] { return call->finished; });
  return call->ran;
}

std::shared_ptr<MessageQueue::Call> MessageQueue::TakeCall() {
  std::lock_guard lock(mu_);
  if (calls_.empty()) return nullptr;
  auto call = calls_.front();
  calls_.pop_front();
  return call;
}

bool MessageQueue::TakeItem(Item& out) {
  std::lock_guard lock(mu_);
  if (items_.empty()) return false;
  out = std::move(items_.front());
  items_.pop_front();
  return true;
}

void MessageQueue::Finish(Call& call, bool ran) {
  std::lock_guard lock(call.mu);
  call.ran = ran;
  call.finished = true;
  call.cv.notify_all();
}

bool MessageQueue::WaitForWork(int timeoutMs) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !items_.empty() || !calls_.empty(); });
}

bool MessageQueue::Empty() const {
  std::lock_guard lock(mu_);
  return items_.empty() && calls_.empty();
}

std::size_t MessageQueue::PostedCount() const {
  std::lock_guard lock(mu_);
  return items_.size();
}

void MessageQueue::SetAcceptingCalls(bool accepting) {
  std::lock_guard lock(mu_);
  acceptingCalls_ = accepting;
}

void MessageQueue::Clear() {
  std::deque<std::shared_ptr<Call>> calls;
  std::deque<Item> items;
  {
    std::lock_guard lock(mu_);
    calls.swap(calls_);
    items.swap(items_);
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
