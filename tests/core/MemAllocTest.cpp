/*
 * Checks an allocator whose blocks are zeroed, know their size and carry four guard bytes on
 * either side, even at size 0. Failure is a null pointer, both for impossible sizes and for
 * injected faults.
 */
#include "core/MemAlloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(MemAlloc, ZeroedBlockFramedByGuards) {
  for (std::size_t n : {0u, 1u, 10u, 4096u}) {
    auto* p = static_cast<unsigned char*>(MemAlloc(n));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MemSize(p), n);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << "8-byte values must stay aligned";
    EXPECT_EQ(std::memcmp(p - 4, "$$$$", 4), 0);
    EXPECT_EQ(std::memcmp(p + n, "$$$$", 4), 0);
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(p[i], 0) << i;
    MemFree(p);
  }
}

TEST(MemAlloc, FailsCleanly) {
  EXPECT_EQ(MemAlloc(SIZE_MAX - 8), nullptr);
  // One allocation may still succeed; the one after it fails.
  SetAllocationFailureAfter(1);
  void* first = MemAlloc(8);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(MemAlloc(8), nullptr);
  SetAllocationFailureAfter(-1);
  MemFree(first);
  MemFree(nullptr);
  EXPECT_EQ(MemSize(nullptr), 0u);
}
