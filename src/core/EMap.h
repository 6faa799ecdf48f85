// The hash map for window handles, procedures and object pointers. Keys and
// values are pointer-sized (they carry handles and pointers on a 64-bit build).
// Nodes are carved from blocks of MemAlloc and recycled through a free list;
// an emptied map gives all of its memory back. Not thread-safe.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "core/MemAlloc.h"

class EMapTestPeer;

template <typename K, typename V>
class EMap {
  static_assert(sizeof(K) <= sizeof(std::uintptr_t) && std::is_trivially_copyable_v<K>, "keys are handle-sized values");
  static_assert(sizeof(V) <= sizeof(std::uintptr_t) && std::is_trivially_copyable_v<V>,
                "values are handle-sized values");

 public:
  explicit EMap(int blockSize = 10) : blockSize_(blockSize > 0 ? blockSize : 10) {}
  ~EMap() { RemoveAll(); }

  EMap(const EMap&) = delete;
  EMap& operator=(const EMap&) = delete;

  int GetCount() const { return count_; }
  int GetBucketCount() const { return bucketCount_; }

  // Sets the bucket count (allocating the table now when `allocate`). Only
  // before the first insertion: entries are not rehashed.
  void InitHashTable(int buckets, bool allocate = true) {
    assert(count_ == 0 && "InitHashTable on a map with entries");
    if (buckets < 1) return;
    MemFree(buckets_);
    buckets_ = nullptr;
    bucketCount_ = buckets;
    if (allocate) buckets_ = static_cast<Node**>(MemAlloc(sizeof(Node*) * static_cast<std::size_t>(buckets)));
  }

  bool Lookup(K key, V& value) const {
    const Node* node = Find(key);
    if (node == nullptr) return false;
    value = node->value;
    return true;
  }

  // The value slot of `key`, inserting it with a zero value when absent.
  // Throws std::bad_alloc when memory runs out, as there is no slot to return.
  V& operator[](K key) {
    if (Node* node = Find(key)) return node->value;
    if (buckets_ == nullptr) InitHashTable(bucketCount_, true);
    Node* node = buckets_ != nullptr ? TakeFreeNode() : nullptr;
    if (node == nullptr) throw std::bad_alloc();
    const std::size_t bucket = BucketOf(key);
    node->bucket = static_cast<std::uint32_t>(bucket);
    node->key = key;
    node->next = buckets_[bucket];
    buckets_[bucket] = node;
    ++count_;
    return node->value;
  }

  bool RemoveKey(K key) {
    if (buckets_ == nullptr) return false;
    for (Node** link = &buckets_[BucketOf(key)]; *link != nullptr; link = &(*link)->next) {
      Node* node = *link;
      if (!SameKey(node->key, key)) continue;
      *link = node->next;
      node->next = freeList_;
      freeList_ = node;
      if (--count_ == 0) RemoveAll();
      return true;
    }
    return false;
  }

  // Frees the bucket table and every node block.
  void RemoveAll() {
    MemFree(buckets_);
    buckets_ = nullptr;
    FreeNodeBlocks(blocks_);
    blocks_ = nullptr;
    freeList_ = nullptr;
    count_ = 0;
  }

 private:
  friend class EMapTestPeer;

  struct Node {
    Node* next;
    std::uint32_t bucket;
    K key;
    V value;
  };
  // A block is one MemAlloc region: the link to the previous block, then the nodes.
  struct BlockLink {
    BlockLink* previous;
  };
  static constexpr std::size_t kNodesOffset = (sizeof(BlockLink) + alignof(Node) - 1) / alignof(Node) * alignof(Node);

  static std::uintptr_t Bits(K key) {
    if constexpr (std::is_pointer_v<K>) {
      return reinterpret_cast<std::uintptr_t>(key);
    } else {
      return static_cast<std::uintptr_t>(key);
    }
  }
  static bool SameKey(K a, K b) { return Bits(a) == Bits(b); }
  std::size_t BucketOf(K key) const { return (Bits(key) / 16) % static_cast<std::uintptr_t>(bucketCount_); }

  Node* Find(K key) const {
    if (buckets_ == nullptr) return nullptr;
    for (Node* node = buckets_[BucketOf(key)]; node != nullptr; node = node->next) {
      if (SameKey(node->key, key)) return node;
    }
    return nullptr;
  }

  static BlockLink* AllocNodeBlock(BlockLink*& chain, std::size_t count, std::size_t size) {
    auto* block = static_cast<BlockLink*>(MemAlloc(kNodesOffset + count * size));
    if (block == nullptr) return nullptr;
    block->previous = chain;
    chain = block;
    return block;
  }

  static void FreeNodeBlocks(BlockLink* chain) {
    while (chain != nullptr) {
      BlockLink* previous = chain->previous;
      MemFree(chain);
      chain = previous;
    }
  }

  // A fresh block's nodes go on the free list so that its first node is handed out first.
  Node* TakeFreeNode() {
    if (freeList_ == nullptr) {
      BlockLink* block = AllocNodeBlock(blocks_, static_cast<std::size_t>(blockSize_), sizeof(Node));
      if (block == nullptr) return nullptr;
      auto* nodes = reinterpret_cast<Node*>(reinterpret_cast<unsigned char*>(block) + kNodesOffset);
      for (int i = blockSize_ - 1; i >= 0; --i) {
        nodes[i].next = freeList_;
        freeList_ = &nodes[i];
      }
    }
    Node* node = freeList_;
    freeList_ = node->next;
    node->key = K{};
    node->value = V{};
    return node;
  }

  Node** buckets_ = nullptr;
  int bucketCount_ = 17;
  int count_ = 0;
  Node* freeList_ = nullptr;
  BlockLink* blocks_ = nullptr;
  int blockSize_;
};
