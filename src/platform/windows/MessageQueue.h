// The GUI thread's message queue: posted messages, posted tasks and calls
// carried over from other threads (cross-thread SendMessage, MessageBox).
// Thread-safety: everything may be called from any thread, except that only
// the GUI thread takes items out (and clears). One queue, strictly FIFO, so
// each sender's posts keep their order; calls from other threads are served
// before posts.
//
// Wake-ups are batched: a post wakes the GUI thread only when it has said it
// found the queue empty, so a burst of posts to a busy GUI thread costs no
// system call per post; and the GUI thread takes every waiting post in one
// lock, so senders and the GUI thread rarely meet on it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/windows/WinTypes.h"

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

namespace platform {

class MessageQueue {
 public:
  // A call waiting for the GUI thread; the caller blocks on it.
  struct Call {
    std::function<void()> fn;
    std::mutex mu;
    std::condition_variable cv;
    bool finished = false;
    bool ran = false;
  };
  // A posted message or, when task is set, a posted task (kept apart, so a
  // message takes 48 bytes of the queue).
  struct Item {
    MSG msg{};
    std::unique_ptr<std::function<void()>> task;
  };

  static MessageQueue& Instance();

  void Post(const MSG& msg);
  void PostTask(std::function<void()> task);
  // Queues fn for the GUI thread and blocks until it ran; false (fn not run)
  // when the queue was cleared before the GUI thread came to it.
  bool CallAndWait(std::function<void()> fn);

  // GUI thread: take the next item. Calls first, then posts.
  std::shared_ptr<Call> TakeCall();
  bool TakeItem(Item& out);
  // Runs a taken call and wakes its caller.
  static void Finish(Call& call, bool ran);

  // Blocks until an item is queued or timeoutMs passed (real time); true when work is there.
  bool WaitForWork(int timeoutMs);
  // GUI thread: a loop stops taking items before the queue is empty (a modal
  // loop ending, a timed wait running out); what is left wakes the loop
  // underneath again.
  void LeaveItems();
  bool Empty() const;
  std::size_t PostedCount() const;
  // Drops every post and releases every waiting caller (their calls do not run).
  void Clear();
  // While closed (the loop has shut down) calls from other threads fail at
  // once instead of waiting for a GUI thread that will never come.
  void SetAcceptingCalls(bool accepting);

 private:
  MessageQueue() = default;
  void notify();
  // Under mu_: whether this post must wake the GUI thread.
  bool wakeFor();
  mutable std::mutex mu_;
  std::condition_variable cv_;
  // Posts in arrival order. It and taken_ trade their storage at each take,
  // so once both have grown, posting allocates nothing.
  std::vector<Item> items_;
  std::deque<std::shared_ptr<Call>> calls_;
  bool acceptingCalls_ = true;
  bool idle_ = true;  // the GUI thread found nothing to take: the next post wakes it
  // GUI thread only: the posts taken in one go, served one by one from `next_`.
  std::vector<Item> taken_;
  std::size_t next_ = 0;
  std::atomic<std::size_t> takenCount_{0};
  std::atomic<std::size_t> callCount_{0};
};

}  // namespace platform

// Queues a message for the window's procedure on the GUI thread. Any thread.
// FALSE when the window does not exist; hwnd 0 queues a message that only the
// pre-dispatch hook sees.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure and returns its result. On the GUI thread the
// call is direct; from another thread it waits until the GUI thread handled it
// (also while the GUI thread sits in a nested modal loop). 0 for a window that
// does not exist or is destroyed before its turn.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
