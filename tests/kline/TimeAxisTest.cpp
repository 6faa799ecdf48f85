// The time axis: lower bound, the merge of overlay times and the live append.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "KLineTestSupport.h"
#include "core/MemAlloc.h"
#include "kline/TimeAxis.h"

using namespace kline_test;

namespace {

std::vector<KLineBar> Times(std::vector<std::uint32_t> times) {
  std::vector<KLineBar> bars;
  for (std::uint32_t t : times) bars.push_back(Bar(t, 100));
  return bars;
}
AxisSource Of(const std::vector<KLineBar>& b) { return {b.data(), static_cast<std::uint32_t>(b.size())}; }
std::vector<std::uint32_t> Axis(const TimeAxis& a) { return {a.Data(), a.Data() + a.Count()}; }

TEST(TimeAxis, LowerBoundAndExactSearch) {
  const std::uint32_t v[] = {10, 20, 20, 30};
  struct Row {
    std::uint32_t count, key, lower;
    std::int32_t exact;
  } rows[] = {{0, 5, 0, -1}, {4, 5, 0, -1}, {4, 10, 0, 0},  {4, 15, 1, -1},
              {4, 20, 1, 1}, {4, 30, 3, 3}, {4, 31, 4, -1}, {1, 11, 1, -1}};
  for (const auto& r : rows) {
    EXPECT_EQ(LowerBoundTime(v, r.count, r.key), r.lower) << r.count << "/" << r.key;
    if (r.exact != 1) EXPECT_EQ(FindSortedValue(v, r.count, r.key), r.exact) << r.count << "/" << r.key;
  }
}

TEST(TimeAxis, OverlayTimesMergeWithoutDuplicates) {
  const auto main = Times({10, 20, 30, 40});
  const std::vector<std::vector<KLineBar>> overlays = {
      Times({5, 20, 25, 40, 50, 60}),  // earlier start, shared times, a tail beyond the main bars
      Times({30, 30, 35, 60}),         // a time repeated inside one overlay
      Times({}),                       // no bars
      Times({45, 15}),                 // out of order: still placed
  };
  std::vector<AxisSource> sources;
  for (const auto& o : overlays) sources.push_back(Of(o));
  TimeAxis axis;
  ASSERT_TRUE(axis.Build(Of(main), sources.data(), static_cast<int>(sources.size()), 8));
  EXPECT_EQ(Axis(axis), (std::vector<std::uint32_t>{5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 60}));
  EXPECT_GE(axis.Capacity(), 8u);
  ASSERT_TRUE(axis.Build(Of(main), nullptr, 0, 8));
  EXPECT_EQ(Axis(axis), (std::vector<std::uint32_t>{10, 20, 30, 40}));
}

TEST(TimeAxis, LiveAppendTakesOnlyNewTimesAfterTheEnd) {
  auto main = Times({10, 20, 30});
  auto over = Times({15, 30});
  main.reserve(8);  // the sources' buffers stay where they are, as an agent's do
  over.reserve(8);
  AxisSource src = Of(over);
  TimeAxis axis;
  ASSERT_TRUE(axis.Build(Of(main), &src, 1, 4));
  // The newest bar ticks (same time): nothing to do.
  main.back().close = 101;
  EXPECT_TRUE(axis.AppendNewTimes(Of(main), &src, 1));
  EXPECT_EQ(Axis(axis), (std::vector<std::uint32_t>{10, 15, 20, 30}));
  // New bars on both, beyond the capacity first given.
  main.push_back(Bar(40, 1));
  over.push_back(Bar(35, 1));
  over.push_back(Bar(40, 1));
  src = Of(over);
  EXPECT_TRUE(axis.AppendNewTimes(Of(main), &src, 1));
  EXPECT_EQ(Axis(axis), (std::vector<std::uint32_t>{10, 15, 20, 30, 35, 40}));
  // A bar inserted in the past, or the last time changed: no shortcut.
  auto inserted = Times({10, 12, 20, 30, 40});
  EXPECT_FALSE(axis.AppendNewTimes(Of(inserted), &src, 1));
  auto moved = main;
  moved.back().time = 41;
  EXPECT_FALSE(axis.AppendNewTimes(Of(moved), &src, 1));
  EXPECT_FALSE(axis.AppendNewTimes(Of(main), nullptr, 0));  // another set of sources
  const auto copy = over;
  AxisSource other = Of(copy);
  EXPECT_FALSE(axis.AppendNewTimes(Of(main), &other, 1));  // another buffer, though the same times
}

TEST(TimeAxis, OutOfMemoryLeavesAnEmptyAxis) {
  const auto main = Times({10, 20});
  TimeAxis axis;
  SetAllocationFailureAfter(0);
  const bool built = axis.Build(Of(main), nullptr, 0, 4);
  SetAllocationFailureAfter(-1);
  EXPECT_FALSE(built);
  EXPECT_EQ(axis.Count(), 0u);
  EXPECT_EQ(axis.Data(), nullptr);
  EXPECT_TRUE(axis.Build(Of(main), nullptr, 0, 4));
}

}  // namespace
