/*
 * Hands out zeroed heap blocks laid out as a 16-byte front header, the user's bytes and a closing
 * guard. MemFree and MemSize step back over the header from the user's pointer, so they need the
 * exact pointer MemAlloc returned, or null. The failure hook is a shared atomic counter consulted
 * before the heap is asked.
 */
#include "core/MemAlloc.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr char kGuard[4] = {'$', '$', '$', '$'};
constexpr std::size_t kGuardSize = sizeof(kGuard);
// The front header holds the size and ends in the guard, so the user's pointer
// keeps the heap's 16-byte alignment (every 8-byte type stays aligned).
constexpr std::size_t kAlignment = 16;
constexpr std::size_t kFrontSize = 16;
static_assert(sizeof(std::size_t) + kGuardSize <= kFrontSize);

std::atomic<long> failAfter{-1};

unsigned char* FrontOf(const void* p) { return static_cast<unsigned char*>(const_cast<void*>(p)) - kFrontSize; }

}  // namespace

void SetAllocationFailureAfter(long successes) { failAfter.store(successes); }

bool AllocationShouldFail() {
  long left = failAfter.load();
  while (left >= 0) {
    if (left == 0) return true;
    // A failed exchange reloads `left` and the loop tries again. Set to 2, the counter goes 2, 1,
    // 0 and stays at 0, failing the rest.
    if (failAfter.compare_exchange_weak(left, left - 1)) return false;
  }
  return false;
}

void* MemAlloc(std::size_t n) {
  if (n > SIZE_MAX - kFrontSize - kGuardSize || AllocationShouldFail()) return nullptr;
  // For n = 10 the block is 30 bytes: size from byte 0, guard at 12-15, user bytes at 16-25, guard
  // at 26-29.
  const std::size_t total = kFrontSize + n + kGuardSize;
  auto* block = static_cast<unsigned char*>(::operator new (total, std::align_val_t{kAlignment}, std::nothrow));
  if (block == nullptr) return nullptr;
  std::memset(block, 0, total);
  std::memcpy(block, &n, sizeof(n));
  std::memcpy(block + kFrontSize - kGuardSize, kGuard, kGuardSize);
  std::memcpy(block + kFrontSize + n, kGuard, kGuardSize);
  return block + kFrontSize;
}

void MemFree(void* p) {
  if (p == nullptr) return;
  ::operator delete (FrontOf(p), std::align_val_t{kAlignment});
}

std::size_t MemSize(const void* p) {
  std::size_t n = 0;
  if (p == nullptr) return n;
  std::memcpy(&n, FrontOf(p), sizeof(n));
  return n;
}
