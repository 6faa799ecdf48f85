// A buffer of plain records from MemAlloc (zero-filled), owned and freed with
// its holder. The chart models allocate their buffers once and reuse them, so
// a render allocates nothing once a chart has been drawn.
#pragma once

#include <cstring>
#include <type_traits>

#include "core/MemAlloc.h"

namespace charts {

template <class T>
class MemArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  MemArray() = default;
  ~MemArray() { MemFree(items_); }
  MemArray(const MemArray&) = delete;
  MemArray& operator=(const MemArray&) = delete;

  // Makes room for n records: a smaller buffer is freed and replaced (its
  // records are not kept). False, with no buffer left, when memory runs out.
  bool Ensure(int n) {
    if (items_ && capacity_ >= n) return true;
    Free();
    if (n <= 0) return false;
    items_ = static_cast<T*>(MemAlloc(sizeof(T) * static_cast<std::size_t>(n)));
    if (!items_) return false;
    capacity_ = n;
    return true;
  }
  // Grows to n records keeping the first `keep`; false (buffer unchanged) on failure.
  bool Grow(int n, int keep) {
    if (capacity_ >= n) return true;
    T* fresh = static_cast<T*>(MemAlloc(sizeof(T) * static_cast<std::size_t>(n)));
    if (!fresh) return false;
    if (items_ && keep > 0) std::memcpy(fresh, items_, sizeof(T) * static_cast<std::size_t>(keep));
    MemFree(items_);
    items_ = fresh;
    capacity_ = n;
    return true;
  }
  void Free() {
    MemFree(items_);
    items_ = nullptr;
    capacity_ = 0;
  }
  void Zero() {
    if (items_) std::memset(static_cast<void*>(items_), 0, sizeof(T) * static_cast<std::size_t>(capacity_));
  }
  // Zeroes the first n records (at most the capacity).
  void Zero(int n) {
    if (items_ && n > 0)
      std::memset(static_cast<void*>(items_), 0, sizeof(T) * static_cast<std::size_t>(n < capacity_ ? n : capacity_));
  }

  T* Data() const { return items_; }
  int Capacity() const { return capacity_; }
  explicit operator bool() const { return items_ != nullptr; }
  T& operator[](int i) const { return items_[i]; }

 private:
  T* items_ = nullptr;
  int capacity_ = 0;
};

}  // namespace charts
