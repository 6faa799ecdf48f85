// Floating values turned into integers at the edges of each target's range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/CheckedConversion.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CheckedConversion, EdgesOfEachRange) {
  struct Row {
    double v;
    bool fits64;
    std::int64_t as64;
    bool fits32;
    bool fitsU32;
  };
  // The fit is judged after truncation: 2147483647.9 becomes 2147483647 and still fits a signed
  // 32-bit target, while 2147483648.0 fits only the unsigned and the 64-bit ones. Likewise -0.9
  // becomes 0, so even the unsigned target takes it.
  const Row rows[] = {
      {0.0, true, 0, true, true},
      {-0.9, true, 0, true, true},  // truncated toward zero
      {2147483647.9, true, 2147483647, true, true},
      {2147483648.0, true, 2147483648, false, true},
      {-2147483648.0, true, -2147483648LL, true, false},
      {-2147483649.0, true, -2147483649LL, false, false},
      {4294967295.5, true, 4294967295LL, false, true},
      {4294967296.0, true, 4294967296LL, false, false},
      {9.2e18, true, 9200000000000000000LL, false, false},
      {std::ldexp(1.0, 63), false, 0, false, false},  // 2^63: one past the largest
      {-std::ldexp(1.0, 63), true, std::numeric_limits<std::int64_t>::min(), false, false},
      {1e19, false, 0, false, false},
      {kInf, false, 0, false, false},
      {-kInf, false, 0, false, false},
      {kNaN, false, 0, false, false},
  };
  for (const Row& r : rows) {
    // No row expects 7, so a refused conversion that wrote to its output anyway would show up in
    // the check of i64.
    std::int64_t i64 = 7;
    std::int32_t i32 = 7;
    std::uint32_t u32 = 7;
    EXPECT_EQ(core::TruncateChecked(r.v, &i64), r.fits64) << r.v;
    EXPECT_EQ(i64, r.fits64 ? r.as64 : 7) << r.v << ": untouched when refused";
    EXPECT_EQ(core::TruncateChecked(r.v, &i32), r.fits32) << r.v;
    EXPECT_EQ(core::TruncateChecked(r.v, &u32), r.fitsU32) << r.v;
  }
  // Clamping refuses nothing: a value out of range ends at the nearer limit, and infinity does the
  // same. NaN has no nearer limit and gives 0.
  EXPECT_EQ(core::TruncateClamped<int>(1e300), std::numeric_limits<int>::max());
  EXPECT_EQ(core::TruncateClamped<int>(-kInf), std::numeric_limits<int>::min());
  EXPECT_EQ(core::TruncateClamped<int>(kNaN), 0);
  EXPECT_EQ(core::TruncateClamped<std::int64_t>(-12.7), -12);
}

}  // namespace
