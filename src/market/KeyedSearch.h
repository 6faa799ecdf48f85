// Lower bound over records of any size whose first 32 bits are an unsigned key
// in ascending order: the news index and the multi-day trend file use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// 0 for no records or when the first key is at least `key`; the count when the
// last key is below it; else the index of an equal key or the first greater one.
inline int KeyedLowerBound(const void* records, int count, std::size_t stride, std::uint32_t key) {
  const auto* base = static_cast<const std::uint8_t*>(records);
  auto keyOf = [&](int i) {
    std::uint32_t k;
    std::memcpy(&k, base + static_cast<std::size_t>(i) * stride, sizeof k);
    return k;
  };
  if (!records || count <= 0 || keyOf(0) >= key) return 0;
  if (keyOf(count - 1) < key) return count;
  int lo = 0, hi = count - 1;  // keyOf(lo) < key <= keyOf(hi)
  while (hi - lo > 1) {
    int mid = lo + (hi - lo) / 2;
    if (keyOf(mid) < key) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return hi;
}
