/*
 * Counts heap allocations by replacing the global operators with ones on the C allocator that bump
 * one atomic counter. The throwing forms go through the nothrow forms, so a request counts once
 * either way, even when it fails.
 */
#include "HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// (GCC cannot see that these replace the global operators, hence the warning off.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<std::size_t> heapAllocations{0};
}

std::size_t BenchHeapAllocations() { return heapAllocations.load(std::memory_order_relaxed); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which the throwing form would turn into bad_alloc.
  return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size) {
  if (void* p = operator new(size, std::nothrow)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t a = static_cast<std::size_t>(align);
  // aligned_alloc wants a multiple of the alignment: 100 bytes at alignment 64 become 163 / 64 *
  // 64 = 128.
  return std::aligned_alloc(a, (size + a - 1) / a * a);
}
void* operator new(std::size_t size, std::align_val_t align) {
  if (void* p = operator new(size, align, std::nothrow)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
