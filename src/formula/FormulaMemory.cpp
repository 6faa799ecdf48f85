#include "formula/FormulaMemory.h"

#include <cstdlib>
#include <cstring>

namespace {

// The size is kept in a header in front of the block, padded so the block
// stays aligned for doubles.
struct alignas(16) BlockHeader {
  std::size_t size;
};

unsigned failCountdown = 0;
std::size_t allocCount = 0;

BlockHeader* HeaderOf(const void* block) { return static_cast<BlockHeader*>(const_cast<void*>(block)) - 1; }

}  // namespace

void* FormulaMemAlloc(std::size_t size) {
  if (failCountdown != 0 && --failCountdown == 0) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  header->size = size;
  ++allocCount;
  return header + 1;
}

void FormulaMemFree(void* block) {
  if (block) std::free(HeaderOf(block));
}

std::size_t FormulaMemSize(const void* block) { return block ? HeaderOf(block)->size : 0; }

void FormulaMemFailAfter(unsigned n) { failCountdown = n; }

std::size_t FormulaMemAllocCount() { return allocCount; }
