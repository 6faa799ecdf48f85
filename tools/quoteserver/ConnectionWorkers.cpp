/*
 * Runs one accept thread and a worker thread per connection, and ends them in an order that leaves
 * none blocked or unjoined.
 */
#include "quoteserver/ConnectionWorkers.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace quoteserver {

ConnectionWorkers::~ConnectionWorkers() { stop(); }

bool ConnectionWorkers::open() { return ::pipe2(wake_, O_CLOEXEC) == 0; }

void ConnectionWorkers::startAccepting(std::function<void()> loop) { acceptThread_ = std::thread(std::move(loop)); }

void ConnectionWorkers::spawn(int fd, std::function<void()> work) {
  // The descriptor and its thread are added under one lock, so stop() cannot find a worker whose
  // descriptor is missing from the list.
  std::lock_guard lock(mutex_);
  liveFds_.push_back(fd);
  workers_.emplace_back(std::move(work));
}

void ConnectionWorkers::track(int fd) {
  std::lock_guard lock(mutex_);
  liveFds_.push_back(fd);
}

void ConnectionWorkers::untrack(int fd) {
  std::lock_guard lock(mutex_);
  liveFds_.erase(std::remove(liveFds_.begin(), liveFds_.end(), fd), liveFds_.end());
}

void ConnectionWorkers::stop() {
  stopping_ = true;
  if (wake_[1] >= 0) {
    const char c = 0;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &c, 1);
  }
  // The accept thread is joined first, so no connection can be spawned after the descriptors below
  // are shut down.
  if (acceptThread_.joinable()) acceptThread_.join();
  {
    std::lock_guard lock(mutex_);
    for (int fd : liveFds_) ::shutdown(fd, SHUT_RDWR);
  }
  // Workers untrack themselves under the mutex as they finish, so join outside it.
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (std::thread& t : workers) t.join();
  for (int& fd : wake_) {
    if (fd >= 0) ::close(fd);
    // Resetting to -1 lets a second stop(), such as the destructor's, skip the pipe.
    fd = -1;
  }
}

}  // namespace quoteserver
