// Heap blocks of per-bar arrays: zero-filled, with a size query, and a test
// hook that makes the Nth allocation fail. Stands in for the general library's
// MemAlloc/MemFree/MemSize until it lands; every per-bar array of the formula
// engine goes through here so allocation failures can be tested.
#pragma once

#include <cstddef>

// Zero-filled block of `size` bytes, or null when the heap refuses.
void* FormulaMemAlloc(std::size_t size);
// Frees a block from FormulaMemAlloc; null is ignored.
void FormulaMemFree(void* block);
// Usable size of a block in bytes; 0 for null.
std::size_t FormulaMemSize(const void* block);

// Test hook: the `n`th allocation from now fails (1 = the next one); 0 disarms.
void FormulaMemFailAfter(unsigned n);
// Number of successful allocations so far (benchmarks check that a pass makes none).
std::size_t FormulaMemAllocCount();
