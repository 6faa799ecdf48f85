// Floating values from outside (the wire, files, formulas, settings) turned
// into integers. A plain cast of a NaN, an infinity or a value beyond the
// target's range is undefined behaviour; these conversions never are.
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

namespace core {

// v truncated toward zero into *out. False, with *out untouched, when v is
// NaN, infinite or its integer part does not fit Int.
template <class Int>
bool TruncateChecked(double v, Int* out) {
  static_assert(std::is_integral_v<Int>);
  if (!std::isfinite(v)) return false;
  const double t = std::trunc(v);
  // The lowest value is 0 or -2^(n-1), both exact; max + 1 is 2^n (or
  // 2^(n-1)) in double whether or not max itself is exact.
  constexpr double kLow = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double kEnd = static_cast<double>(std::numeric_limits<Int>::max()) + 1.0;
  if (!(t >= kLow && t < kEnd)) return false;
  *out = static_cast<Int>(t);
  return true;
}

// v truncated toward zero and clamped into Int's range; NaN gives 0.
template <class Int>
Int TruncateClamped(double v) {
  Int out{};
  if (TruncateChecked(v, &out)) return out;
  if (std::isnan(v)) return 0;
  return v > 0 ? std::numeric_limits<Int>::max() : std::numeric_limits<Int>::min();
}

}  // namespace core
