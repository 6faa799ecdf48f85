// Login instance values handed out by the address server and checked by the
// data server's ports.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace quoteserver {

class SessionRegistry {
 public:
  explicit SessionRegistry(std::uint64_t seed) : next_(static_cast<std::uint32_t>(seed * 2654435761u) | 1) {}

  std::uint32_t issue(const std::string& user) {
    std::lock_guard lock(mutex_);
    next_ = next_ * 1664525u + 1013904223u;
    if (next_ == 0) next_ = 1;
    sessions_[next_] = user;
    return next_;
  }
  bool check(std::uint32_t value, const std::string& user) const {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(value);
    return it != sessions_.end() && it->second == user;
  }
  // A live login is the session value the address login handed out: the name
  // beside it is the user's own, which need not be the login name (that may
  // carry the operator's prefix, or be the broker library's service account).
  bool known(std::uint32_t value) const {
    std::lock_guard lock(mutex_);
    return sessions_.count(value) != 0;
  }
  std::uint32_t latest(const std::string& user) const {
    std::lock_guard lock(mutex_);
    std::uint32_t found = 0;
    for (const auto& [value, name] : sessions_)
      if (name == user) found = value;
    return found;
  }

 private:
  mutable std::mutex mutex_;
  std::uint32_t next_;
  std::map<std::uint32_t, std::string> sessions_;
};

}  // namespace quoteserver
