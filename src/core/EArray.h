// The growable array that holds every list of records. Elements are plain
// records stored packed and copied bytewise; the array never runs their
// destructors. Memory comes from MemAlloc (zero-filled). Not thread-safe.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "core/MemAlloc.h"

template <typename T>
class EArray {
  static_assert(std::is_trivially_destructible_v<T>, "EArray never runs element destructors");

 public:
  // Allocates `step` elements at once (128 when step <= 0) and keeps the step.
  explicit EArray(int step) : step_(step) {
    const int first = step > 0 ? step : kDefaultCapacity;
    items_ = Allocate(first);
    if (items_ != nullptr) capacity_ = first;
  }
  virtual ~EArray() { MemFree(items_); }

  EArray(const EArray&) = delete;
  EArray& operator=(const EArray&) = delete;

  int GetCount() const { return count_; }
  int GetCapacity() const { return capacity_; }
  T* GetData() const { return items_; }
  // No bounds check: callers keep 0 <= i < GetCount().
  T GetItem(int i) const { return items_[i]; }

  // Index of the new element, or -1 (array unchanged) when the buffer cannot grow.
  int Add(const T& item) {
    if (count_ == capacity_ && !Grow()) return -1;
    items_[count_] = item;
    return count_++;
  }

  // Makes the count n; above the capacity the buffer grows to n + step
  // elements. When that fails the count becomes the old capacity.
  void SetSize(int n) {
    if (n < 0) n = 0;
    if (n > capacity_) {
      const std::int64_t wanted = std::int64_t{n} + (step_ > 0 ? step_ : 0);
      if (!Reallocate(wanted)) {
        count_ = capacity_;
        return;
      }
    }
    count_ = n;
  }

  // Removes n elements from index i; a range past the end truncates to i.
  void RemoveAt(int i, int n) {
    if (n <= 0 || i < 0 || i >= count_) return;
    if (std::int64_t{i} + n < count_) {
      std::memmove(static_cast<void*>(items_ + i), items_ + i + n, sizeof(T) * (count_ - i - n));
      count_ -= n;
    } else {
      count_ = i;
    }
  }

  void RemoveAll() { count_ = 0; }

 private:
  static constexpr int kDefaultCapacity = 128;
  static constexpr std::int64_t kMaxCapacity =
      std::min<std::int64_t>(std::numeric_limits<int>::max(), std::numeric_limits<std::size_t>::max() / sizeof(T));

  static T* Allocate(std::int64_t n) { return static_cast<T*>(MemAlloc(sizeof(T) * static_cast<std::size_t>(n))); }

  // capacity + step, after which the step becomes the new capacity, so each
  // later growth doubles. A step of zero or below doubles from the start.
  bool Grow() {
    const std::int64_t increase = step_ > 0 ? step_ : (capacity_ > 0 ? capacity_ : kDefaultCapacity);
    const std::int64_t wanted = std::int64_t{capacity_} + increase;
    if (!Reallocate(wanted)) return false;
    step_ = capacity_;
    return true;
  }

  bool Reallocate(std::int64_t wanted) {
    if (wanted > kMaxCapacity) return false;
    T* fresh = Allocate(wanted);
    if (fresh == nullptr) return false;
    if (count_ > 0) std::memcpy(static_cast<void*>(fresh), items_, sizeof(T) * count_);
    MemFree(items_);
    items_ = fresh;
    capacity_ = static_cast<int>(wanted);
    return true;
  }

  T* items_ = nullptr;
  int capacity_ = 0;
  int count_ = 0;
  int step_;
};
