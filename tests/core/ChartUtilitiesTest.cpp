// The chart utilities against worked vectors and their boundaries.
#include "core/ChartUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ChartUtilities, AxisStepRoundsTheMantissa) {
  struct Row {
    double raw, step;
    int decimals;
  } rows[] = {
      {0.37, 0.05, 2},    {3.2, 0.5, 1},    {72, 10, 0},       {130, 20, 0},  {1.4, 0.2, 1}, {1.41, 0.3, 1},
      {2.1, 0.3, 1},      {2.8, 0.5, 1},    {3.5, 0.5, 1},     {4.2, 0.5, 1}, {4.9, 0.5, 1}, {4.91, 1, 0},
      {5.6, 1, 0},        {6.3, 1, 0},      {7.0, 1, 0},       {1, 0.2, 1},   {10, 2, 0},    {0.0004, 0.00005, 5},
      {0.004, 0.0005, 4}, {0.04, 0.005, 3}, {70000, 10000, 0},
  };
  for (const Row& r : rows) {
    double step = 0;
    int decimals = -1;
    ChooseAxisStep(r.raw, step, decimals);
    // The tolerance scales with the step, since the steps run from 0.00005 to 10000 and one fixed
    // margin could not suit both.
    EXPECT_NEAR(step, r.step, r.step * 1e-9) << r.raw;
    EXPECT_EQ(decimals, r.decimals) << r.raw;
  }
  // Input the callers must not pass is refused with a harmless step.
  for (double bad : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    double step = 0;
    int decimals = -1;
    ChooseAxisStep(bad, step, decimals);
    EXPECT_EQ(step, 1.0);
    EXPECT_EQ(decimals, 0);
  }
}

// One decimal gives 1 and more than one gives 5. Whole numbers give their trailing zeros as a
// negative count, so 1200 is -2, stopping at -8. The sign does not matter, and 5e-8 counts as
// zero.
TEST(ChartUtilities, DecimalPlacesAndTrailingZeros) {
  struct Row {
    double value;
    int places;
  } rows[] = {
      {12.5, 1},
      {0.25, 5},
      {3.14, 5},
      {3, 0},
      {10, -1},
      {1200, -2},
      {100000000, -8},
      {1e12, -8},
      {-12.5, 1},
      {-1200, -2},
      {5e-8, 0},
      {0.5, 1},
      {0.01, 5},
      {0, 0},
      {20000, -4},
      {90000, -4},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 0},
  };
  for (const Row& r : rows) EXPECT_EQ(CountDecimalPlaces(r.value), r.places) << r.value;
}

// Near means less than 3 pixels from the line, compared as squares: 10,14 against the diagonal
// gives 4 * 4 / 2 = 8, under 9. The point must also lie within the segment's extent, so 22,22
// fails although it is on the line.
TEST(ChartUtilities, PointNearSegment) {
  struct Row {
    POINT p, a, b;
    bool near;
  } rows[] = {
      {{12, 5}, {10, 0}, {10, 20}, true},    // vertical, 2 px beside
      {{13, 5}, {10, 0}, {10, 20}, false},   // vertical, 3 px beside
      {{12, 22}, {10, 0}, {10, 20}, false},  // beside but beyond the end
      {{5, 2}, {0, 0}, {20, 0}, true},       // horizontal
      {{21, 0}, {0, 0}, {20, 0}, false},     // past its end
      {{10, 12}, {0, 0}, {20, 20}, true},    // slanted, about 1.4 px off
      {{10, 14}, {0, 0}, {20, 20}, true},    // squared distance 8, under 9
      {{22, 22}, {0, 0}, {20, 20}, false},   // on the extension past its x range
      {{10, 10}, {20, 20}, {0, 0}, true},    // ends in either order
  };
  for (const Row& r : rows) EXPECT_EQ(IsPointNearSegment(r.p, r.a, r.b), r.near) << r.p.x << "," << r.p.y;
  EXPECT_FALSE(IsPointNearSegment({10, 15}, {0, 0}, {20, 20}));  // squared distance 12.5
}

// Only the first count entries are searched, and a miss gives -1, whether the key lies outside the
// values or between two of them. A null array gives -1 even with a count of 3.
TEST(ChartUtilities, SortedValueSearch) {
  const std::uint32_t v[] = {10, 20, 30, 40, 50};
  struct Row {
    std::uint32_t count, key;
    std::int32_t index;
  } rows[] = {{0, 10, -1}, {5, 9, -1},  {5, 51, -1}, {5, 10, 0}, {5, 50, 4},
              {5, 30, 2},  {5, 25, -1}, {1, 10, 0},  {2, 15, -1}};
  for (const Row& r : rows) EXPECT_EQ(FindSortedValue(v, r.count, r.key), r.index) << r.count << "/" << r.key;
  EXPECT_EQ(FindSortedValue(nullptr, 3, 10), -1);
}

}  // namespace
