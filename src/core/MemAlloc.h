// The everyday allocator: zero-filled blocks framed by "$$$$" guard words, so a
// memory dump shows where a block ends and an overrun is easy to spot.
#pragma once

#include <cstddef>

// n zeroed bytes, 16-byte aligned; null when the heap cannot supply them.
void* MemAlloc(std::size_t n);
// Releases a block of MemAlloc; null is ignored.
void MemFree(void* p);
// The size asked for when the block was allocated.
std::size_t MemSize(const void* p);

// Test hook shared by MemAlloc and the buffer pools' chunk reservations: after
// `successes` more allocations succeed, every further one fails; -1 switches
// the fault off. Lets tests reach the out-of-memory paths.
void SetAllocationFailureAfter(long successes);
// True when the hook says the current allocation must fail (and counts it).
bool AllocationShouldFail();
