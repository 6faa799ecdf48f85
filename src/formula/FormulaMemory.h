// Heap blocks of the formula engine's per-bar arrays and item blocks: the
// general library's MemAlloc (zero-filled, with a size query), plus a hook
// that makes exactly the Nth allocation fail, so each failure path of a
// calculation can be reached on its own.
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
