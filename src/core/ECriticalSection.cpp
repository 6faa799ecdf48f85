/*
 * Forwards to a recursive mutex; EAutoLock takes Lock's 1 as held.
 */
#include "core/ECriticalSection.h"

int ECriticalSection::Lock() {
  mutex_.lock();
  return 1;
}

void ECriticalSection::Unlock() { mutex_.unlock(); }
