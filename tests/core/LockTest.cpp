#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/EAutoLock.h"
#include "core/ECriticalSection.h"

TEST(EAutoLock, ReentrantAndReleasedAtScopeEnd) {
  ECriticalSection section;
  std::atomic<int> counter{0};
  {
    EAutoLock outer(&section);
    EAutoLock inner(&section);  // the same thread may enter again
    EXPECT_TRUE(outer.IsHeld());
    EXPECT_TRUE(inner.IsHeld());
    counter = 1;
  }
  // Another thread can take it now; it would block forever if a level were still held.
  std::thread other([&] {
    EAutoLock lock(&section);
    counter = 2;
  });
  other.join();
  EXPECT_EQ(counter, 2);
}

TEST(EAutoLock, UnheldGuardLeavesNothing) {
  ECriticalSection section;
  section.Lock();
  { EAutoLock none(nullptr); }
  // Still held exactly once by this thread: one Unlock frees it for others.
  section.Unlock();
  std::thread other([&] {
    EXPECT_EQ(section.Lock(), 1);
    section.Unlock();
  });
  other.join();
}
