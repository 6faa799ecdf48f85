// Fixed-size buffers carved from large chunks of virtual memory, handed out
// from at most two free lists in turn. Alloc and Free are constant time; a
// chunk goes back to the system only when the pool is destroyed. One thread at
// a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/EArray.h"
#include "core/EBufferPoolBlock.h"

class EBufferPool {
 public:
  // Buffers ahead of each handed-out buffer are this large (owner and link),
  // and every buffer starts on this alignment.
  static constexpr std::size_t kAlignment = 16;
  static constexpr std::size_t kSlotHeaderSize = (sizeof(EBufferPoolSlot) + kAlignment - 1) / kAlignment * kAlignment;
  // Default buffer size of a pool that is not page-aligned: a buffer with its
  // slot header fills 4096 bytes.
  static constexpr std::size_t kDefaultSlotBytes = 4096;
  static constexpr int kMaxLists = 2;

  // bufferSize 0 picks a default; page-aligned pools round each slot up to
  // whole pages. listCount 0 means processors + 2; at most kMaxLists are used.
  EBufferPool(std::size_t bufferSize, int buffersPerChunk, int listCount, bool pageAligned);
  virtual ~EBufferPool();
  EBufferPool(const EBufferPool&) = delete;
  EBufferPool& operator=(const EBufferPool&) = delete;

  // A buffer of GetBufferSize() bytes, or null when no list can supply one.
  void* Alloc();
  // Returns a buffer of this pool; null is ignored.
  void Free(void* buffer);

  std::size_t GetBufferSize() const { return bufferSize_; }
  int GetListCount() const { return listCount_; }
  int GetChunkCount() const { return chunks_.GetCount(); }
  std::size_t GetPageSize() const { return pageSize_; }

 private:
  std::size_t HeadBytes() const;
  std::size_t SlotBytes() const;
  std::size_t ChunkBytes() const;
  EBufferPoolBlock* ReserveChunk();
  EBufferPoolBlock* TakeQueued();
  void Enqueue(EBufferPoolBlock* chunk);
  bool IsCurrent(const EBufferPoolBlock* chunk) const;

  std::size_t pageSize_ = 0;  // the system page size when page-aligned, else 0
  std::size_t bufferSize_;
  int buffersPerChunk_;
  int listCount_ = 0;
  std::uint32_t callCounter_ = 0;
  EBufferPoolBlock* queueHead_ = nullptr;
  EBufferPoolBlock* queueTail_ = nullptr;
  EBufferPoolBlock* current_[kMaxLists] = {nullptr, nullptr};
  EArray<EBufferPoolBlock*> chunks_{16};
};
