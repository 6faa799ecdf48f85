/*
 * Checks that a bar lookup by packed time returns the index of the exactly matching bar and -1 for
 * anything else, never the nearest bar.
 */
#include "core/FindBarByTime.h"

#include <gtest/gtest.h>

#include "MarketFixtures.h"
#include "market/MarketRecords.h"

using fixtures::Packed;

TEST(FindBarByTime, ExactTimesOnly) {
  KLineBar bars[5] = {};
  std::uint32_t days[5] = {Packed(2013, 8, 1), Packed(2013, 8, 2), Packed(2013, 8, 5), Packed(2013, 8, 6),
                           Packed(2013, 8, 7)};
  for (int i = 0; i < 5; ++i) bars[i].time = days[i];
  // The misses cover a gap between bars (August 3), both ends, and a listed day with 10:00 added.
  // Count 0 hides even the first bar.
  struct Row {
    int count;
    std::uint32_t time;
    int index;
  } rows[] = {{5, Packed(2013, 8, 1), 0},         {5, Packed(2013, 8, 7), 4},   {5, Packed(2013, 8, 5), 2},
              {5, Packed(2013, 8, 3), -1},        {5, Packed(2013, 7, 31), -1}, {5, Packed(2013, 8, 8), -1},
              {5, Packed(2013, 8, 5, 10, 0), -1}, {0, Packed(2013, 8, 1), -1},  {1, Packed(2013, 8, 1), 0}};
  for (const Row& r : rows) EXPECT_EQ(FindBarByTime(bars, r.count, r.time), r.index) << std::hex << r.time;
  // The template argument is spelled out because nullptr gives no bar type to deduce.
  EXPECT_EQ(FindBarByTime<KLineBar>(nullptr, 5, Packed(2013, 8, 1)), -1);
}
