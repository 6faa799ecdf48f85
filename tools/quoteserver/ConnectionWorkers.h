// The threads of a test listener: owns the wake-up pipe, the stopping flag,
// the accept thread, one worker thread per accepted connection and the list of
// descriptors those workers are blocked on. The owner keeps its listening
// sockets, its accept loop and what is done on a connection.
//
// Threads: open(), startAccepting() and stop() belong to the owning thread;
// spawn() to the accept thread; stopping(), wakeFd(), track() and untrack() may
// be called from any of them.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quoteserver {

class ConnectionWorkers {
 public:
  ConnectionWorkers() = default;
  ~ConnectionWorkers();
  ConnectionWorkers(const ConnectionWorkers&) = delete;
  ConnectionWorkers& operator=(const ConnectionWorkers&) = delete;

  // Creates the wake-up pipe; false with errno set.
  bool open();
  // Runs `loop` on the accept thread. It should poll wakeFd() with its
  // listeners and return once that is readable.
  void startAccepting(std::function<void()> loop);
  int wakeFd() const { return wake_[0]; }
  bool stopping() const { return stopping_.load(); }

  // Tracks `fd` and serves it on a worker thread of its own.
  void spawn(int fd, std::function<void()> work);
  // A descriptor stop() must shut down to unblock its worker. Untrack it
  // before closing it, so stop() never touches a number the kernel reused.
  void track(int fd);
  void untrack(int fd);

  // Wakes and joins the accept thread, shuts down every tracked descriptor,
  // joins the workers and closes the pipe. Safe to repeat; no restart.
  void stop();

 private:
  int wake_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<int> liveFds_;
};

}  // namespace quoteserver
