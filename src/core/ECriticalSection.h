// A re-entrant lock: the thread holding it may take it again, and must leave it
// as many times as it entered.
#pragma once

#include <mutex>

class ECriticalSection {
 public:
  ECriticalSection() = default;
  ECriticalSection(const ECriticalSection&) = delete;
  ECriticalSection& operator=(const ECriticalSection&) = delete;

  // Blocks until this thread holds the section; always returns 1.
  int Lock();
  void Unlock();

 private:
  std::recursive_mutex mutex_;
};
