// Windows whose count changes from bar to bar, parabolic stops with long
// look-backs and recursions whose count is not valid at every bar: the values
// against the plain definitions on random series, and the work of a pass
// (arguments evaluated at other bars) growing with the bars, not faster.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "FormulaTestSupport.h"
#include "formula/BuiltinEvaluators.h"
#include "formula/EvalStateCache.h"

using namespace formula_test;

namespace {

bool Same(double a, double b) { return (a != a && b != b) || std::memcmp(&a, &b, sizeof a) == 0 || a == b; }

enum class Fn { kMax, kMin, kSum, kCount, kMean, kWma, kVar, kVarp, kDevsq };

// The definitions: the window's values folded from the oldest; the
// variances from the deviations about the mean (the same values as the
// definitions' k Σv² - (Σv)² without its cancellation).
double Plain(Fn fn, const std::vector<double>& x, std::uint32_t i, double nArg) {
  if (!(nArg >= 0)) return 0;
  const auto n = static_cast<std::uint64_t>(nArg);
  const std::uint32_t from = n == 0 || n > i ? 0 : static_cast<std::uint32_t>(i + 1 - n);
  const double k = i - from + 1.0;
  double acc = fn == Fn::kMax || fn == Fn::kMin ? x[from] : 0.0;
  for (std::uint32_t j = from; j <= i; ++j) {
    switch (fn) {
      case Fn::kMax:
        acc = x[j] > acc ? x[j] : acc;
        break;
      case Fn::kMin:
        acc = x[j] < acc ? x[j] : acc;
        break;
      case Fn::kCount:
        acc += x[j] != 0 ? 1 : 0;
        break;
      case Fn::kWma:
        acc += (j - from + 1.0) * x[j];
        break;
      default:
        acc += x[j];
    }
  }
  if (fn == Fn::kMean) return acc / k;
  if (fn == Fn::kWma) return acc / (k * (k + 1) / 2);
  if (fn == Fn::kVar || fn == Fn::kVarp || fn == Fn::kDevsq) {
    const double mean = acc / k;
    double ds = 0;
    for (std::uint32_t j = from; j <= i; ++j) ds += (x[j] - mean) * (x[j] - mean);
    if (fn == Fn::kDevsq) return ds;
    return fn == Fn::kVarp ? ds / k : k == 1 ? 0 : ds / (k - 1);
  }
  return acc;
}

struct Window {
  const char* name;
  Fn fn;
  bool exactOnIntegers;
};
constexpr Window kWindows[] = {{"HHV", Fn::kMax, true},     {"LLV", Fn::kMin, true},    {"SUM", Fn::kSum, true},
                               {"COUNT", Fn::kCount, true}, {"MA", Fn::kMean, true},    {"WMA", Fn::kWma, true},
                               {"VAR", Fn::kVar, false},    {"VARP", Fn::kVarp, false}, {"DEVSQ", Fn::kDevsq, false}};

// Counts that change from bar to bar: cycling, growing with the bars, jumping
// back and forth (0 among them), negative at first, long now and then.
const char* const kCounts[] = {
    "MOD(BARPOS,3)+40", "BARPOS", "MOD(BARPOS*7,23)", "BARPOS-50", "IF(MOD(BARPOS,50)=0,900,5)", "V/30",
};

// Each window function over `x` with each changing count against its
// definition: extremes and counts to the bit; sums and weighted sums to the
// bit as well when `exact` (sums of integers are exact on both roads),
// otherwise to their rounding; the variances to their rounding.
void CheckWindows(const std::vector<KLineBar>& bars, std::uint32_t divisor, const char* x, bool exact) {
  const std::vector<double> xs = FormulaValues(std::string("X:") + x + ";", bars, 0, divisor);
  for (const char* count : kCounts) {
    const std::vector<double> ns = FormulaValues(std::string("N:") + count + ";", bars, 0, divisor);
    for (const Window& w : kWindows) {
      const std::string f = std::string("X:") + w.name + "(" + x + "," + count + ");";
      const std::vector<double> v = FormulaValues(f, bars, 0, divisor);
      int bad = 0;
      for (std::uint32_t i = 0; i < bars.size() && bad < 3; ++i) {
        const double want = Plain(w.fn, xs, i, ns[i]);
        const bool variance = w.fn == Fn::kVar || w.fn == Fn::kVarp || w.fn == Fn::kDevsq;
        if (variance && !std::isfinite(want)) continue;  // deviations from an infinite mean mean nothing
        double bound = 0;
        if (w.fn != Fn::kMax && w.fn != Fn::kMin && w.fn != Fn::kCount && !(exact && w.exactOnIntegers)) {
          bound = 1e-12 * std::max(1.0, std::fabs(want)) * (i + 1);  // the fold's own rounding
          if (variance) bound = 1e-7 * std::max(1.0, std::fabs(want));
        }
        const bool ok = bound == 0 ? Same(v[i], want) : std::fabs(v[i] - want) <= bound;
        if (!ok) {
          ++bad;
          ADD_FAILURE() << f << " at bar " << i << ": " << v[i] << " != " << want;
        }
      }
    }
  }
}

TEST(VariableWindows, IntegerSeriesGiveTheDefinitionsBitForBit) {
  CheckWindows(RandomBars(1500, 3), 1, "C", true);
  CheckWindows(RandomBars(700, 4), 1, "C-O", true);  // signs mixed: a sum can cancel to 0
}

TEST(VariableWindows, PricesMatchTheDefinitions) {
  // Extremes and counts exactly; sums to their rounding.
  CheckWindows(RandomBars(1500, 5), 100, "C", false);
  // NaN (a root of a negative) and -inf (a logarithm of 0) inside windows.
  CheckWindows(RandomBars(600, 6), 100, "SQRT(C-3500)", false);
  CheckWindows(RandomBars(600, 7), 100, "LN(MAX(C-3500,0))", false);
}

// Work of a pass: arguments evaluated at bars other than their caller's.
std::uint64_t OtherBarWork(const std::string& formula, const std::vector<KLineBar>& bars) {
  const std::uint64_t before = gOtherBarEvaluations;
  FormulaValues(formula, bars);
  return gOtherBarEvaluations - before;
}

TEST(VariableWindows, APassStaysLinearInItsBars) {
  const std::vector<KLineBar> bars = RandomBars(3000, 8);
  for (const char* f : {"X:HHV(H,BARPOS);", "X:MA(C,MOD(BARPOS,3)+400);", "X:LLV(L,MOD(BARPOS*7,23));",
                        "X:SUM(C,IF(MOD(BARPOS,50)=0,900,5));", "X:COUNT(C>O,V/30);"}) {
    // Before, each bar whose count differed from the bar before rebuilt its
    // window: hundreds of evaluations a bar.
    EXPECT_LE(OtherBarWork(f, bars), 4 * bars.size()) << f;
  }
}

// ---- SMA whose N or M is not valid at some bars ----

// The definition: the recursion from bar 0 with the N and M of bar i.
std::vector<double> PlainSma(const std::vector<double>& x, const std::vector<double>& ns,
                             const std::vector<double>& ms) {
  std::vector<double> out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double n = std::trunc(ns[i]), m = ms[i];
    if (!(ns[i] > 0) || !(m > 0) || n == 0 || m > n) continue;
    double y = x[0];
    for (std::size_t j = 1; j <= i; ++j) y = (m * x[j] + (n - m) * y) * (1 / n);
    out[i] = y;
  }
  return out;
}

TEST(SmaCounts, InvalidBarsKeepTheSiteCarried) {
  const std::vector<KLineBar> bars = RandomBars(900, 9);
  const std::vector<double> c = FormulaValues("X:C;", bars);
  const std::vector<double> v = FormulaValues("X:V;", bars);
  const std::vector<double> inner = FormulaValues("X:SMA(C,V,1);", bars);
  const std::vector<double> ema0 = FormulaValues("X:EMA(C,0);", bars);
  const std::vector<double> mod4 = FormulaValues("X:MOD(BARPOS,4);", bars);
  const std::vector<double> ones(bars.size(), 1.0), fives(bars.size(), 5.0), twos(bars.size(), 2.0);
  struct Row {
    const char* formula;
    std::vector<double> want;
  } rows[] = {
      {"X:SMA(C,V,1);", PlainSma(c, v, ones)},
      {"X:SMA(SMA(C,V,1),EMA(C,0),5);", PlainSma(inner, ema0, fives)},
      {"X:SMA(C,MOD(BARPOS,4),2);", PlainSma(c, mod4, twos)},  // N of 0 and 1 give 0 every fourth bar
  };
  for (const Row& row : rows) {
    const std::vector<double> got = FormulaValues(row.formula, bars);
    int bad = 0;
    for (std::size_t i = 0; i < got.size() && bad < 3; ++i) {
      if (!Same(got[i], row.want[i])) {
        ++bad;
        ADD_FAILURE() << row.formula << " at bar " << i << ": " << got[i] << " != " << row.want[i];
      }
    }
  }
}

// The recursion with a count that is invalid now and then took seconds at
// 2,000 bars and minutes at 3,000: each valid bar after an invalid one ran
// the recursion from bar 0, evaluating X (itself such a recursion) afresh.
TEST(SmaCounts, APassEvaluatesItsArgumentsLinearly) {
  for (std::uint32_t n : {1000u, 3000u}) {
    const std::vector<KLineBar> bars = RandomBars(n, 10);
    EXPECT_LE(OtherBarWork("X:SMA(SMA(C,V,1),EMA(C,0),5);", bars), 3 * n) << n;
    EXPECT_LE(OtherBarWork("X:SMA(C,MOD(BARPOS,4),2);", bars), 3 * n) << n;
  }
}

// ---- Parabolic stops with long look-backs ----

// SAR by its definition, the extremes of each look-back scanned.
std::vector<double> PlainSar(const std::vector<KLineBar>& bars, const std::vector<double>& ns, double s, double m) {
  const auto price = [](std::uint32_t raw) { return raw / 100.0; };
  const auto hi = [&](std::uint32_t j) { return price(bars[j].high); };
  const auto lo = [&](std::uint32_t j) { return price(bars[j].low); };
  const auto maxHigh = [&](std::uint32_t a, std::uint32_t b) {
    double v = hi(a);
    for (std::uint32_t j = a + 1; j <= b; ++j) v = std::max(v, hi(j));
    return v;
  };
  const auto minLow = [&](std::uint32_t a, std::uint32_t b) {
    double v = lo(a);
    for (std::uint32_t j = a + 1; j <= b; ++j) v = std::min(v, lo(j));
    return v;
  };
  const double step = s * 0.01, limit = m * 0.01;
  std::vector<double> out(bars.size());
  int state = 0;
  double extreme = 0, factor = 0, level = 0;
  for (std::uint32_t i = 0; i < bars.size(); ++i) {
    if (!(ns[i] >= 0) || std::trunc(std::min(ns[i], 4294967295.0)) == 0) {
      state = 0;
      continue;
    }
    const auto n = static_cast<std::uint64_t>(std::min(ns[i], 4294967295.0));
    const std::uint32_t e = n < i ? static_cast<std::uint32_t>(i - n) : 0;
    const std::uint32_t last = i == 0 ? 0 : i - 1;
    const double hmax = maxHigh(e, last), lmin = minLow(e, last);
    const std::uint32_t recent = e + 1 >= i ? i : e + 1;
    auto fallingLeg = [&] {
      level = hmax;
      if (hi(i) > level) {
        state = 1;
      } else {
        state = -2, factor = std::min(step, limit), extreme = minLow(recent, i);
      }
    };
    auto risingLeg = [&] {
      level = lmin;
      if (lo(i) >= level) {
        state = 2, factor = std::min(step, limit), extreme = maxHigh(recent, i);
      } else {
        state = -1;
      }
    };
    if (state == 1) {
      risingLeg();
    } else if (state == -1) {
      fallingLeg();
    } else if (state == 2) {
      const double x = extreme;
      level += (x - level) * factor;
      if (level > lo(i)) {
        state = -1;
      } else {
        if (hi(i) > x) factor = std::min(factor + step, limit);
        extreme = maxHigh(recent, i);
      }
    } else if (state == -2) {
      const double x = extreme;
      level += (x - level) * factor;
      if (hi(i) > level) {
        state = 1;
      } else {
        if (lo(i) < x) factor = std::min(factor + step, limit);
        extreme = minLow(recent, i);
      }
    } else if (price(bars[i == 0 ? 0 : i - 1].close) < price(bars[e].open)) {
      fallingLeg();
    } else {
      risingLeg();
    }
    out[i] = level;
  }
  return out;
}

TEST(ParabolicStops, LongLookBacksMatchTheDefinition) {
  const std::vector<KLineBar> bars = RandomBars(1200, 11);
  for (const char* n : {"5", "40", "700", "99999999999", "MOD(BARPOS,90)+1", "IF(MOD(BARPOS,7)=0,0,BARPOS/2)"}) {
    const std::vector<double> ns = FormulaValues(std::string("N:") + n + ";", bars);
    const std::vector<double> want = PlainSar(bars, ns, 2, 20);
    const std::vector<double> got = FormulaValues(std::string("X:SAR(") + n + ",2,20);", bars);
    int bad = 0;
    for (std::size_t i = 0; i < got.size() && bad < 3; ++i) {
      if (!Same(got[i], want[i])) {
        ++bad;
        ADD_FAILURE() << "SAR(" << n << ",2,20) at bar " << i << ": " << got[i] << " != " << want[i];
      }
    }
  }
}

}  // namespace
