/*
 * Merges the bar times of several sources into one ascending list and extends it cheaply when bars
 * are only added at the end. Build copies the main times, then folds in the overlays one by one,
 * merging into a second buffer and swapping the two. It finishes by marking where each source
 * stopped; AppendNewTimes compares the sources with those marks, and on false the caller has to
 * run Build.
 */
#include "kline/TimeAxis.h"

#include <algorithm>
#include <utility>

#include "core/MemAlloc.h"

std::uint32_t LowerBoundTime(const std::uint32_t* values, std::uint32_t count, std::uint32_t key) {
  if (count == 0 || values[0] >= key) return 0;
  return static_cast<std::uint32_t>(std::lower_bound(values, values + count, key) - values);
}

namespace {

bool Ascending(AxisSource s) {
  for (std::uint32_t i = 1; i < s.count; ++i)
    if (s.bars[i].time < s.bars[i - 1].time) return false;
  return true;
}

// a (ascending, unique) merged with the bar times of b into out; returns the
// count. Times of b already in a, or repeated in b, take no new position.
std::uint32_t MergeUnique(const std::uint32_t* a, std::uint32_t n, AxisSource b, std::uint32_t* out) {
  std::uint32_t i = 0, j = 0, k = 0;
  while (i < n && j < b.count) {
    const std::uint32_t x = a[i], y = b.bars[j].time;
    if (x < y) {
      out[k++] = x;
      ++i;
    } else {
      // On a tie both sides advance but the time is written once. With 1, 3, 5 in a and 3, 3, 4 in
      // b the result is 1, 3, 4, 5: the second 3 equals the last value written and is skipped.
      if (x == y) ++i;
      if (k == 0 || out[k - 1] != y) out[k++] = y;
      ++j;
    }
  }
  while (i < n) out[k++] = a[i++];
  for (; j < b.count; ++j)
    if (k == 0 || out[k - 1] != b.bars[j].time) out[k++] = b.bars[j].time;
  return k;
}

}  // namespace

TimeAxis::~TimeAxis() {
  Free();
  MemFree(scratch_);
}

void TimeAxis::Free() {
  MemFree(data_);
  data_ = nullptr;
  count_ = capacity_ = 0;
  markCount_ = 0;
}

bool TimeAxis::Reserve(std::uint32_t n) {
  if (n <= capacity_) return true;
  // From a capacity of 100, a need for 250 gives 400. Above 0x3FFFFFFF the loop takes n itself, so
  // the doubling cannot wrap.
  std::uint32_t grown = capacity_ ? capacity_ : n;
  while (grown < n) grown = grown > 0x3FFFFFFF ? n : grown * 2;
  auto* block = static_cast<std::uint32_t*>(MemAlloc(std::size_t{grown} * sizeof(std::uint32_t)));
  if (!block) return false;
  std::copy(data_, data_ + count_, block);
  MemFree(data_);
  data_ = block;
  capacity_ = grown;
  return true;
}

bool TimeAxis::ReserveScratch(std::uint32_t n) {
  if (n <= scratchCapacity_) return true;
  // Old scratch contents are dropped, since a merge overwrites them. The new block is sized like
  // data_ because the swap in Build turns it into the axis buffer.
  MemFree(scratch_);
  scratch_ = static_cast<std::uint32_t*>(MemAlloc(std::size_t{capacity_} * sizeof(std::uint32_t)));
  scratchCapacity_ = scratch_ ? capacity_ : 0;
  return scratch_ != nullptr && scratchCapacity_ >= n;
}

bool TimeAxis::Build(AxisSource main, const AxisSource* overlays, int overlayCount, std::uint32_t minCapacity) {
  count_ = 0;
  // Summed in 64 bits so that the limit test sees an overflow instead of a wrapped total.
  std::uint64_t total = main.count;
  for (int i = 0; i < overlayCount; ++i) total += overlays[i].count;
  if (total > 0xFFFFFFFFull || !Reserve(std::max<std::uint32_t>(minCapacity, static_cast<std::uint32_t>(total)))) {
    Free();
    return false;
  }
  // Copied unchecked: the merges below rely on the main times being ascending and unique.
  for (std::uint32_t i = 0; i < main.count; ++i) data_[i] = main.bars[i].time;
  count_ = main.count;
  for (int s = 0; s < overlayCount; ++s) {
    AxisSource src = overlays[s];
    if (src.count == 0) continue;
    if (!ReserveScratch(count_ + src.count)) {
      Free();
      return false;
    }
    if (!Ascending(src)) {
      // Times out of order cannot be merged; insert them one by one instead.
      for (std::uint32_t j = 0; j < src.count; ++j) {
        const std::uint32_t t = src.bars[j].time;
        const std::uint32_t p = LowerBoundTime(data_, count_, t);
        if (p < count_ && data_[p] == t) continue;
        std::copy_backward(data_ + p, data_ + count_, data_ + count_ + 1);
        data_[p] = t;
        ++count_;
      }
      continue;
    }
    count_ = MergeUnique(data_, count_, src, scratch_);
    std::swap(data_, scratch_);
    std::swap(capacity_, scratchCapacity_);
  }
  Remember(main, overlays, overlayCount);
  return true;
}

void TimeAxis::Remember(AxisSource main, const AxisSource* overlays, int overlayCount) {
  // With too many sources markCount_ becomes 0, which cannot equal overlayCount + 1, so
  // AppendNewTimes refuses and the caller rebuilds.
  markCount_ = overlayCount + 1 <= kMaxSources ? overlayCount + 1 : 0;
  for (int s = 0; s < markCount_; ++s) {
    const AxisSource src = s == 0 ? main : overlays[s - 1];
    marks_[s] = Mark{src.bars, src.count, src.count ? src.bars[src.count - 1].time : 0};
  }
}

bool TimeAxis::AppendNewTimes(AxisSource main, const AxisSource* overlays, int overlayCount) {
  if (markCount_ != overlayCount + 1 || !data_) return false;
  const std::uint32_t last = count_ ? data_[count_ - 1] : 0;
  std::uint32_t added = 0;
  for (int s = 0; s < markCount_; ++s) {
    const AxisSource src = s == 0 ? main : overlays[s - 1];
    const Mark& m = marks_[s];
    // Every source is checked before anything is written, so a refusal leaves the axis untouched.
    if (src.bars != m.bars || src.count < m.count || (m.count > 0 && src.bars[m.count - 1].time != m.lastTime))
      return false;
    for (std::uint32_t i = m.count; i < src.count; ++i)
      if (src.bars[i].time <= last || (i > 0 && src.bars[i].time <= src.bars[i - 1].time)) return false;
    added += src.count - m.count;
  }
  if (added == 0) return true;
  if (!Reserve(count_ + added)) return false;
  // The few new times of every source, merged in place behind the old ones.
  const std::uint32_t start = count_;
  for (int s = 0; s < markCount_; ++s) {
    const AxisSource src = s == 0 ? main : overlays[s - 1];
    for (std::uint32_t i = marks_[s].count; i < src.count; ++i) data_[count_++] = src.bars[i].time;
  }
  // All new times are later than the old last one, so sorting the tail is enough. If one source
  // adds 101 and 102 and another adds 101, three slots are reserved and two positions remain.
  std::sort(data_ + start, data_ + count_);
  count_ = static_cast<std::uint32_t>(std::unique(data_ + start, data_ + count_) - data_);
  Remember(main, overlays, overlayCount);
  return true;
}
