// The header of one chunk of an EBufferPool. It sits just before the chunk's
// first buffer slot; every slot starts with an EBufferPoolSlot that names its
// owning chunk, so a buffer finds its way home in constant time.
#pragma once

#include <cstdint>

struct EBufferPoolSlot;

struct EBufferPoolBlock {
  std::uint32_t capacity;   // buffers in the chunk
  std::uint32_t freeCount;  // buffers on the chunk's free list
  EBufferPoolSlot* freeHead;
  EBufferPoolBlock* next;  // next chunk in the pool's queue of chunks with free buffers
};

struct EBufferPoolSlot {
  EBufferPoolBlock* owner;
  EBufferPoolSlot* nextFree;
};
