/*
 * Checks a chained hash map from the outside through Lookup, operator[] and RemoveKey, and from
 * the inside through a peer class that reads its buckets, blocks and free list. The inside view
 * shows what the public calls can't: the order within a chain, and whether the map holds memory
 * before its first insertion and after its last removal. Injected allocation failures show what an
 * insertion leaves behind when it throws.
 */
#include "core/EMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/MemAlloc.h"

// Looks inside a map: bucket chains and held memory.
class EMapTestPeer {
 public:
  // Lists the keys of one bucket from head to tail. A map without a bucket array yields an empty
  // list; the bucket number must otherwise be below the bucket count, as it isn't checked.
  template <typename K, typename V>
  static std::vector<std::uintptr_t> Chain(const EMap<K, V>& map, int bucket) {
    std::vector<std::uintptr_t> keys;
    if (map.buckets_ == nullptr) return keys;
    for (auto* node = map.buckets_[bucket]; node != nullptr; node = node->next) keys.push_back(map.Bits(node->key));
    return keys;
  }
  template <typename K, typename V>
  static bool HoldsMemory(const EMap<K, V>& map) {
    return map.buckets_ != nullptr || map.blocks_ != nullptr || map.freeList_ != nullptr;
  }
};

namespace {
using HandleMap = EMap<std::uintptr_t, std::uintptr_t>;
}

TEST(EMap, CollidingKeysChainLastInsertedFirst) {
  HandleMap map;
  // The two keys differ by 272 and both land in bucket 16, so the chain order shows that a new
  // node goes in at the head.
  map[65536] = 1;
  map[65808] = 2;
  EXPECT_EQ(EMapTestPeer::Chain(map, 16), (std::vector<std::uintptr_t>{65808, 65536}));
  std::uintptr_t value = 0;
  ASSERT_TRUE(map.Lookup(65536, value));
  EXPECT_EQ(value, 1u);
  ASSERT_TRUE(map.Lookup(65808, value));
  EXPECT_EQ(value, 2u);
  EXPECT_EQ(map.GetCount(), 2);
}

TEST(EMap, KeysAndValuesKeepAll64Bits) {
  EMap<void*, void*> map;
  int a = 0, b = 0;
  // Shares its lower 32 bits, 0x00001000, with the key looked up last; a map that cut keys to 32
  // bits would take the two for one.
  auto* high = reinterpret_cast<void*>(std::uintptr_t{0x7FFF00001000});
  map[&a] = &b;
  map[high] = &a;
  void* value = nullptr;
  ASSERT_TRUE(map.Lookup(&a, value));
  EXPECT_EQ(value, &b);
  ASSERT_TRUE(map.Lookup(high, value));
  EXPECT_EQ(value, &a);
  // A key differing only in the upper half is another key.
  EXPECT_FALSE(map.Lookup(reinterpret_cast<void*>(std::uintptr_t{0x1000}), value));
}

TEST(EMap, OperatorIndexInsertsZeroOnce) {
  HandleMap map;
  // Reading through operator[] already inserts the key, which is why the count is 1 at the end
  // although nothing was assigned before.
  EXPECT_EQ(map[42], 0u);
  map[42] += 5;
  map[42] += 5;
  EXPECT_EQ(map[42], 10u);
  EXPECT_EQ(map.GetCount(), 1);
}

TEST(EMap, EmptiedMapFreesItsMemoryAndAllocatesAgain) {
  HandleMap map(2);
  map[7] = 70;
  EXPECT_TRUE(EMapTestPeer::HoldsMemory(map));
  // A failed removal must leave the only entry alone; removing key 7 then empties the map and
  // gives up buckets, blocks and free list together.
  EXPECT_FALSE(map.RemoveKey(8));
  EXPECT_TRUE(map.RemoveKey(7));
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_FALSE(EMapTestPeer::HoldsMemory(map));
  map[9] = 90;
  std::uintptr_t value = 0;
  EXPECT_TRUE(map.Lookup(9, value));
  EXPECT_EQ(value, 90u);
  EXPECT_FALSE(map.Lookup(7, value));
}

TEST(EMap, LookupOnANeverUsedMapAllocatesNothing) {
  HandleMap map;
  std::uintptr_t value = 5;
  EXPECT_FALSE(map.Lookup(1, value));
  // A miss leaves the caller's variable as it was.
  EXPECT_EQ(value, 5u);
  EXPECT_FALSE(map.RemoveKey(1));
  EXPECT_FALSE(EMapTestPeer::HoldsMemory(map));
}

TEST(EMap, ManyEntriesAcrossBlocksAndRemovalsInAnyOrder) {
  HandleMap map(3);
  map.InitHashTable(131);
  for (std::uintptr_t k = 0; k < 200; ++k) map[k * 16] = k + 1;  // consecutive buckets
  // With 131 buckets, k and k + 131 share a chain and one of them is even. Removing k = 0 unlinks
  // the node behind 131, while removing k = 132 unlinks the head in front of 1, so both positions
  // in a chain are covered.
  for (std::uintptr_t k = 0; k < 200; k += 2) ASSERT_TRUE(map.RemoveKey(k * 16));
  EXPECT_EQ(map.GetCount(), 100);
  for (std::uintptr_t k = 0; k < 200; ++k) {
    std::uintptr_t value = 0;
    EXPECT_EQ(map.Lookup(k * 16, value), k % 2 == 1) << k;
    if (k % 2 == 1) {
      EXPECT_EQ(value, k + 1);
    }
  }
  // Freed nodes are reused before a new block is carved.
  for (std::uintptr_t k = 0; k < 200; k += 2) map[k * 16] = 1;
  EXPECT_EQ(map.GetCount(), 200);
  EXPECT_EQ(map.GetBucketCount(), 131);
}

TEST(EMap, InsertionWithoutMemoryThrowsAndKeepsTheMap) {
  HandleMap map;
  map[1] = 1;
  SetAllocationFailureAfter(0);
  bool threw = false;
  try {
    // Key 1 has already used one node of the first block. Keys 2 to 10 take the other nine, and
    // key 11 needs a second block, which can't be had.
    for (std::uintptr_t k = 2; k < 100; ++k) map[k] = k;
  } catch (const std::bad_alloc&) {
    threw = true;
  }
  SetAllocationFailureAfter(-1);
  EXPECT_TRUE(threw);
  EXPECT_EQ(map.GetCount(), 10);  // the first block of 10 nodes was filled
  std::uintptr_t value = 0;
  EXPECT_TRUE(map.Lookup(1, value));
}
