/*
 * Wraps the general allocator and keeps two process-wide counters, neither of them locked.
 */
#include "formula/FormulaMemory.h"

#include "core/MemAlloc.h"

namespace {

unsigned failCountdown = 0;
std::size_t allocCount = 0;

}  // namespace

void* FormulaMemAlloc(std::size_t size) {
  // Armed with 2, the first call passes and the second returns null, leaving 0, disarmed.
  if (failCountdown != 0 && --failCountdown == 0) return nullptr;
  void* block = MemAlloc(size);
  if (block) ++allocCount;
  return block;
}

void FormulaMemFree(void* block) { MemFree(block); }

std::size_t FormulaMemSize(const void* block) { return block ? MemSize(block) : 0; }

void FormulaMemFailAfter(unsigned n) { failCountdown = n; }

std::size_t FormulaMemAllocCount() { return allocCount; }
