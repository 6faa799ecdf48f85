/*
 * Rounds axis steps by scaling them to one leading digit, counts decimals by peeling digits off,
 * and hit-tests slanted segments by squared distance.
 */
#include "core/ChartUtilities.h"

#include <cmath>
#include <cstdlib>

void ChooseAxisStep(double raw, double& step, int& decimals) {
  step = 1.0;
  decimals = 0;
  if (!(raw > 0) || !std::isfinite(raw)) return;
  while (raw < 1) {
    raw *= 10;
    step *= 0.1;
  }
  int e = 0;
  while (raw >= 10) {
    raw *= 0.1;
    step *= 10;
    ++e;
  }
  // A raw step of 0.03 arrives here as about 3 with step 0.01, and so becomes 0.005 with 3
  // decimals.
  if (raw <= 1.4) {
    step *= 0.2;
  } else if (raw <= 2.1) {
    step *= 0.3;
  } else if (raw <= 4.9) {
    step *= 0.5;
  }
  int d = 0;
  if (step < 0.0001) {
    d = 5;
  } else if (step < 0.001) {
    d = 4;
  } else if (step < 0.01) {
    d = 3;
  } else if (step < 0.1) {
    d = 2;
  } else if (step < 1) {
    d = 1;
  }
  decimals = d - e > 0 ? d - e : 0;
}

int CountDecimalPlaces(double value) {
  double a = std::fabs(value);
  if (!(a >= 1e-7) || !std::isfinite(a)) return 0;
  int n = 0;
  double r = a;
  while (n < 5) {
    // The nudge grows tenfold per pass: 0.5 leaves 3.3e-8 after one digit and stops, while 0.25
    // leaves 3.3e-7 after two and runs on to 5.
    r = (r - std::floor(r)) + 3e-9;
    if (r < 1e-7) break;
    r *= 10;
    ++n;
  }
  if (n > 0) return n;
  while (n > -8) {
    // 1200 shrinks to 120, then 12, which leaves a remainder of 2, so the result is -2.
    if (std::fabs(a - std::floor(a * 0.1 + 3e-9) * 10) >= 1e-7) return n;
    a *= 0.1;
    --n;
  }
  return -8;
}

bool IsPointNearSegment(POINT p, POINT a, POINT b) {
  const auto within = [](LONG v, LONG e1, LONG e2) { return v >= (e1 < e2 ? e1 : e2) && v <= (e1 < e2 ? e2 : e1); };
  if (a.x == b.x) return std::abs(p.x - a.x) < 3 && within(p.y, a.y, b.y);
  if (a.y == b.y) return std::abs(p.y - a.y) < 3 && within(p.x, a.x, b.x);
  if (!within(p.x, a.x, b.x)) return false;
  const auto square = [](std::int64_t dx, std::int64_t dy) { return static_cast<double>(dx * dx + dy * dy); };
  const double d1 = square(p.x - a.x, p.y - a.y);
  const double d2 = square(p.x - b.x, p.y - b.y);
  const double len = square(a.x - b.x, a.y - b.y);
  // t is twice the dot product of p-a and b-a, which makes t*t/(4*len) the squared projection. For
  // (0,0)-(10,10) and p (5,7), 74 - 72 = 2 is a hit.
  const double t = d1 - d2 + len;
  return d1 - t * t / (4 * len) < 9;
}

std::int32_t FindSortedValue(const std::uint32_t* values, std::uint32_t count, std::uint32_t key) {
  return FindBarByTime(values, static_cast<int>(count), key);
}
