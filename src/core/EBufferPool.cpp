/*
 * Maps chunks of equal slots and serves buffers from the current chunk of each list in rotation. A
 * chunk that runs out is swapped for a queued one or a newly mapped one, and then only chunks_ and
 * its slots' owner pointers still refer to it. The first buffer freed into it puts it on the
 * queue, from which Alloc takes it again. The destructor unmaps every chunk, so no buffer may be
 * used after the pool is gone.
 */
#include "core/EBufferPool.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <thread>

#include "core/MemAlloc.h"

namespace {

constexpr std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

std::size_t SystemPageSize() {
  const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

// hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
int ProcessorCount() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

}  // namespace

EBufferPool::EBufferPool(std::size_t bufferSize, int buffersPerChunk, int listCount, bool pageAligned)
    : bufferSize_(bufferSize), buffersPerChunk_(std::max(buffersPerChunk, 0)) {
  if (pageAligned) pageSize_ = SystemPageSize();
  // A size no chunk could hold gets no lists (and no rounding that could wrap).
  if (bufferSize_ > std::numeric_limits<std::size_t>::max() / 4) return;
  // With a 16-byte slot header the plain default is 4080 bytes; with 4096-byte pages a request for
  // 5000 grows to 8176.
  if (bufferSize_ == 0) {
    bufferSize_ = (pageAligned ? pageSize_ : kDefaultSlotBytes) - kSlotHeaderSize;
  } else if (pageAligned) {
    // A buffer with its slot header fills whole pages.
    bufferSize_ = RoundUp(bufferSize_ + kSlotHeaderSize, pageSize_) - kSlotHeaderSize;
  }
  if (listCount <= 0) listCount = ProcessorCount() + 2;
  listCount = std::min(listCount, kMaxLists);
  // Stops at the first failure, so the lists below listCount_ all have a chunk. With none, Alloc's
  // loop never runs and its modulo never sees zero.
  for (int list = 0; list < listCount; ++list) {
    current_[list] = ReserveChunk();
    if (current_[list] == nullptr) break;
    listCount_ = list + 1;
  }
}

EBufferPool::~EBufferPool() {
  const std::size_t head = HeadBytes();
  for (int i = 0; i < chunks_.GetCount(); ++i) {
    // The header ends where the first slot begins, so going forward by its size and back by the
    // head gives the address mmap returned.
    auto* base = reinterpret_cast<unsigned char*>(chunks_.GetItem(i)) + sizeof(EBufferPoolBlock) - head;
    munmap(base, ChunkBytes());
  }
}

// Room before the first slot: a whole page for page-aligned pools, else just
// the chunk header rounded to the buffers' alignment. The header ends there.
std::size_t EBufferPool::HeadBytes() const {
  return pageSize_ != 0 ? pageSize_ : RoundUp(sizeof(EBufferPoolBlock), kAlignment);
}

// Rounding the slot to the alignment keeps every later slot aligned too: a 100-byte buffer with a
// 16-byte header takes 128 bytes.
std::size_t EBufferPool::SlotBytes() const { return RoundUp(kSlotHeaderSize + bufferSize_, kAlignment); }

std::size_t EBufferPool::ChunkBytes() const { return HeadBytes() + SlotBytes() * buffersPerChunk_; }

EBufferPoolBlock* EBufferPool::ReserveChunk() {
  const std::size_t slotBytes = SlotBytes();
  // Dividing tests the chunk size before ChunkBytes multiplies it out, where it could wrap; the
  // first condition avoids dividing by zero.
  if (buffersPerChunk_ > 0 && slotBytes > (std::numeric_limits<std::size_t>::max() - HeadBytes()) / buffersPerChunk_)
    return nullptr;
  if (AllocationShouldFail()) return nullptr;
  const std::size_t bytes = ChunkBytes();
  void* region = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) return nullptr;
  auto* base = static_cast<unsigned char*>(region);
  auto* chunk = reinterpret_cast<EBufferPoolBlock*>(base + HeadBytes() - sizeof(EBufferPoolBlock));
  chunk->capacity = static_cast<std::uint32_t>(buffersPerChunk_);
  chunk->freeCount = chunk->capacity;
  chunk->freeHead = nullptr;
  chunk->next = nullptr;
  // Pushed in address order, so the last slot is handed out first.
  for (int i = 0; i < buffersPerChunk_; ++i) {
    auto* slot = reinterpret_cast<EBufferPoolSlot*>(base + HeadBytes() + slotBytes * i);
    slot->owner = chunk;
    slot->nextFree = chunk->freeHead;
    chunk->freeHead = slot;
  }
  // The destructor finds chunks only through this array, so one that cannot be recorded is
  // unmapped at once.
  if (chunks_.Add(chunk) < 0) {
    munmap(region, bytes);
    return nullptr;
  }
  return chunk;
}

EBufferPoolBlock* EBufferPool::TakeQueued() {
  EBufferPoolBlock* chunk = queueHead_;
  if (chunk == nullptr) return nullptr;
  queueHead_ = chunk->next;
  // Without this reset the next Enqueue would link its chunk behind the one just removed, and the
  // queue head would stay null.
  if (queueHead_ == nullptr) queueTail_ = nullptr;
  chunk->next = nullptr;
  return chunk;
}

// The chunk must not be queued already, since clearing its link would cut off those behind it.
void EBufferPool::Enqueue(EBufferPoolBlock* chunk) {
  chunk->next = nullptr;
  if (queueTail_ != nullptr) {
    queueTail_->next = chunk;
  } else {
    queueHead_ = chunk;
  }
  queueTail_ = chunk;
}

bool EBufferPool::IsCurrent(const EBufferPoolBlock* chunk) const {
  for (int list = 0; list < listCount_; ++list) {
    if (current_[list] == chunk) return true;
  }
  return false;
}

void* EBufferPool::Alloc() {
  for (int attempt = 0; attempt < listCount_; ++attempt) {
    const int list = static_cast<int>(callCounter_++ % static_cast<std::uint32_t>(listCount_));
    EBufferPoolBlock* chunk = current_[list];
    // An exhausted chunk stays current only when no replacement was found; the other list may
    // still have buffers.
    if (chunk->freeCount == 0) continue;
    EBufferPoolSlot* slot = chunk->freeHead;
    chunk->freeHead = slot->nextFree;
    --chunk->freeCount;
    // The swap happens as the last buffer leaves, so the next call on this list finds a chunk
    // ready. If it fails, buffers freed later refill this chunk in place.
    if (chunk->freeCount == 0) {
      EBufferPoolBlock* replacement = TakeQueued();
      if (replacement == nullptr) replacement = ReserveChunk();
      if (replacement != nullptr) current_[list] = replacement;
    }
    return reinterpret_cast<unsigned char*>(slot) + kSlotHeaderSize;
  }
  return nullptr;
}

void EBufferPool::Free(void* buffer) {
  if (buffer == nullptr) return;
  auto* slot = reinterpret_cast<EBufferPoolSlot*>(static_cast<unsigned char*>(buffer) - kSlotHeaderSize);
  // The owner is read from just ahead of the buffer, so the caller must not have written there.
  EBufferPoolBlock* chunk = slot->owner;
  slot->nextFree = chunk->freeHead;
  chunk->freeHead = slot;
  // A chunk that is still some list's current chunk (kept when a new chunk
  // could not be reserved) is never queued: it would then be reachable twice.
  if (chunk->freeCount == 0 && !IsCurrent(chunk)) Enqueue(chunk);
  // Raised only after the test above, which needs the old count: zero marks the one moment an
  // exhausted chunk becomes usable again.
  ++chunk->freeCount;
}
