#include "core/EBufferPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "core/MemAlloc.h"

namespace {

constexpr std::size_t kHeader = EBufferPool::kSlotHeaderSize;

std::size_t Page() { return EBufferPool(0, 1, 1, true).GetPageSize(); }

struct SizeCase {
  const char* name;
  std::size_t asked;
  bool pageAligned;
  std::size_t expected;
};

}  // namespace

TEST(EBufferPool, SlotHeaderHoldsTwoPointers) { EXPECT_GE(kHeader, 2 * sizeof(void*)); }

TEST(EBufferPool, BufferSizes) {
  const std::size_t page = Page();
  const SizeCase cases[] = {
      {"default, not page-aligned: buffer and header fill 4096", 0, false, 4096 - kHeader},
      {"default, page-aligned: one page", 0, true, page - kHeader},
      {"small, page-aligned: rounded up to one page", 100, true, page - kHeader},
      {"exactly one page with its header", page - kHeader, true, page - kHeader},
      {"one byte more takes two pages", page - kHeader + 1, true, 2 * page - kHeader},
      {"not page-aligned keeps the size", 8224, false, 8224},
      {"large, not page-aligned", 65560, false, 65560},
  };
  for (const auto& c : cases) {
    EBufferPool pool(c.asked, 3, 1, c.pageAligned);
    EXPECT_EQ(pool.GetBufferSize(), c.expected) << c.name;
    // Every byte of every buffer is usable without touching a neighbour's header.
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % EBufferPool::kAlignment, 0u) << c.name;
    std::memset(a, 0xA5, pool.GetBufferSize());
    std::memset(b, 0x5A, pool.GetBufferSize());
    pool.Free(a);
    pool.Free(b);
    EXPECT_EQ(pool.Alloc(), b) << c.name;
    EXPECT_EQ(pool.Alloc(), a) << c.name;
  }
}

TEST(EBufferPool, ListCount) {
  EXPECT_EQ(EBufferPool(64, 4, 8, false).GetListCount(), 2);
  EXPECT_EQ(EBufferPool(64, 4, 0, false).GetListCount(), 2);
  EXPECT_EQ(EBufferPool(64, 4, 1, false).GetListCount(), 1);
}

TEST(EBufferPool, LastSlotFirstAndEmptiedChunkReplacedByTheQueuedOne) {
  EBufferPool pool(64, 2, 1, false);
  EXPECT_EQ(pool.GetChunkCount(), 1);
  char* a = static_cast<char*>(pool.Alloc());
  char* b = static_cast<char*>(pool.Alloc());
  EXPECT_GT(a, b);                     // slots are handed out from the end of the chunk
  EXPECT_EQ(pool.GetChunkCount(), 2);  // the emptied chunk was replaced by a new one
  pool.Free(a);                        // the first chunk has a free buffer again: queued
  void* c = pool.Alloc();
  void* d = pool.Alloc();
  EXPECT_NE(c, a);
  EXPECT_NE(d, a);
  EXPECT_EQ(pool.GetChunkCount(), 2);  // the second chunk emptied: the queued one took over
  EXPECT_EQ(pool.Alloc(), a);
  EXPECT_EQ(pool.GetChunkCount(), 3);
}

TEST(EBufferPool, TwoListsTakeTurns) {
  EBufferPool pool(32, 4, 2, false);
  std::set<void*> seen;
  for (int i = 0; i < 20; ++i) {
    void* p = pool.Alloc();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(seen.insert(p).second);
  }
  for (void* p : seen) pool.Free(p);
  pool.Free(nullptr);
  // 20 freed buffers plus the unused current chunks cover 20 more without a new chunk.
  const int chunks = pool.GetChunkCount();
  std::set<void*> again;
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(again.insert(pool.Alloc()).second);
  EXPECT_EQ(again.count(nullptr), 0u);
  EXPECT_EQ(pool.GetChunkCount(), chunks);
}

TEST(EBufferPool, SurvivesAFailedReservation) {
  EBufferPool pool(16, 1, 1, false);
  void* x = pool.Alloc();  // empties the first chunk; a second is reserved
  SetAllocationFailureAfter(0);
  void* y = pool.Alloc();  // empties the second; no third: the empty one stays current
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(pool.Alloc(), nullptr);
  pool.Free(x);
  pool.Free(y);
  for (int round = 0; round < 3; ++round) {
    void* p = pool.Alloc();
    void* q = pool.Alloc();
    EXPECT_EQ((std::set<void*>{p, q}), (std::set<void*>{x, y})) << round;
    EXPECT_EQ(pool.Alloc(), nullptr) << round;
    pool.Free(q);
    pool.Free(p);
  }
  SetAllocationFailureAfter(-1);
  EXPECT_EQ(pool.GetChunkCount(), 2);
}

TEST(EBufferPool, ImpossibleSizesGetNoBuffer) {
  for (bool pageAligned : {false, true}) {
    EBufferPool huge(SIZE_MAX - 8, 2, 1, pageAligned);
    EXPECT_EQ(huge.GetListCount(), 0);
    EXPECT_EQ(huge.Alloc(), nullptr);
    EBufferPool tooMany(SIZE_MAX / 8, 64, 1, pageAligned);  // the chunk size would wrap
    EXPECT_EQ(tooMany.Alloc(), nullptr);
  }
}

TEST(EBufferPool, NoChunkMeansNoBuffer) {
  SetAllocationFailureAfter(0);
  EBufferPool pool(16, 4, 2, false);
  SetAllocationFailureAfter(-1);
  EXPECT_EQ(pool.GetListCount(), 0);
  EXPECT_EQ(pool.Alloc(), nullptr);
}
