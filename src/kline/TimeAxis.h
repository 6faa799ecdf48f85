// The chart's time axis: one packed time per drawing position, ascending and
// without duplicates, made by merging the main bars' times with those of the
// overlaid instruments. The buffer comes from MemAlloc (so the allocation
// fault hook reaches it), holds at least the size it was first given and
// grows by doubling. GUI thread only.
#pragma once

#include <cstdint>

#include "core/ChartUtilities.h"
#include "market/MarketRecords.h"

// Index of the first value not below key in an ascending array (count when
// every value is below it).
std::uint32_t LowerBoundTime(const std::uint32_t* values, std::uint32_t count, std::uint32_t key);

// The bars of one source of the axis.
struct AxisSource {
  const KLineBar* bars;
  std::uint32_t count;
};

class TimeAxis {
 public:
  TimeAxis() = default;
  ~TimeAxis();
  TimeAxis(const TimeAxis&) = delete;
  TimeAxis& operator=(const TimeAxis&) = delete;

  // Rebuilds from the main bars' times merged with every overlay source.
  // minCapacity sizes a first buffer. False (the axis empty, its buffer
  // freed) when memory runs out.
  bool Build(AxisSource main, const AxisSource* overlays, int overlayCount, std::uint32_t minCapacity);
  // The live-update shortcut: when every source (the same buffers) kept the
  // times it had at the last build or update and only added times after the axis's last one, the
  // new times are appended and true is returned. False when that does not
  // hold; the caller then rebuilds.
  bool AppendNewTimes(AxisSource main, const AxisSource* overlays, int overlayCount);
  void Clear() { count_ = 0; }
  void Free();

  const std::uint32_t* Data() const { return data_; }
  std::uint32_t Count() const { return count_; }
  std::uint32_t Capacity() const { return capacity_; }
  std::int32_t Find(std::uint32_t time) const { return FindSortedValue(data_, count_, time); }

 private:
  // What a source held at the last build, to recognise a pure append.
  struct Mark {
    const KLineBar* bars = nullptr;  // another buffer is another source
    std::uint32_t count = 0;
    std::uint32_t lastTime = 0;
  };
  static constexpr int kMaxSources = 9;

  bool Reserve(std::uint32_t n);
  bool ReserveScratch(std::uint32_t n);
  void Remember(AxisSource main, const AxisSource* overlays, int overlayCount);

  std::uint32_t* data_ = nullptr;
  std::uint32_t count_ = 0;
  std::uint32_t capacity_ = 0;
  std::uint32_t* scratch_ = nullptr;  // merge target, swapped with data_
  std::uint32_t scratchCapacity_ = 0;
  Mark marks_[kMaxSources];
  int markCount_ = 0;
};
