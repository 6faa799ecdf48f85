// The built-ins with state: window, statistics, reference, recursive,
// parabolic and whole-series functions. Worked cases, the definitions checked
// against a naive computation, and every evaluation road (carried bar to bar,
// from scratch inside IF or REF, incremental, one bar at a time) giving the
// same values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "FormulaTestSupport.h"
#include "core/MemAlloc.h"
#include "formula/CalculateIndex.h"
#include "formula/EvalStateCache.h"
#include "formula/FormulaCompiler.h"
#include "formula/FormulaMemory.h"

using namespace formula_test;

namespace {

// Bars from (open, close) pairs, divisor 1: high = max + 2, low = min - 2.
std::vector<KLineBar> OpenClose(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& oc) {
  std::vector<std::uint32_t> closes;
  for (const auto& p : oc) closes.push_back(p.second);
  std::vector<KLineBar> bars = MakeBars(closes);
  for (std::size_t i = 0; i < oc.size(); ++i) {
    bars[i].open = oc[i].first;
    bars[i].high = std::max(oc[i].first, oc[i].second) + 2;
    bars[i].low = std::min(oc[i].first, oc[i].second) - 2;
  }
  return bars;
}

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

struct Case {
  const char* formula;
  std::vector<std::uint32_t> closes;
  std::uint32_t bar;
  double expected;
};

void CheckCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::vector<double> v = FormulaValues(c.formula, MakeBars(c.closes), 0, 1);
    ASSERT_LT(c.bar, v.size()) << c.formula;
    EXPECT_NEAR(v[c.bar], c.expected, 1e-12) << c.formula << " at bar " << c.bar;
  }
}

TEST(WindowFunctions, WorkedCases) {
  const std::vector<std::uint32_t> one6 = {1, 2, 3, 4, 5, 6};
  CheckCases({
      {"X:MA(C,5);", one6, 2, 2.0},
      {"X:MA(C,5);", one6, 5, 4.0},
      {"X:MA(C,0);", one6, 4, 3.0},
      {"X:MA(C,-1);", one6, 4, 0.0},
      {"X:MA(C,100);", one6, 3, 2.5},  // N beyond the bars: all of them
      {"X:MA(C,1.9);", one6, 3, 4.0},  // truncated
      {"X:SUM(C,0);", one6, 3, 10.0},
      {"X:SUM(C,2);", one6, 3, 7.0},
      {"X:COUNT(C>O,0);", one6, 3, 4.0},
      {"X:COUNT(C>3,3);", one6, 4, 2.0},
      {"X:WMA(C,3);", one6, 2, 14.0 / 6},
      {"X:WMA(C,3);", one6, 1, 5.0 / 3},
      {"X:EMA2(C,3);", one6, 2, 14.0 / 6},
      {"X:WMA(C,0);", one6, 2, 14.0 / 6},
      {"X:HHV(C,2);", {5, 3, 4, 1}, 3, 4.0},
      {"X:HHV(C,0);", {5, 3, 4, 1}, 3, 5.0},
      {"X:LLV(C,3);", {5, 3, 4, 1}, 3, 1.0},
      {"X:LLV(C,3);", {5, 3, 4, 1}, 2, 3.0},
      // CROSS(A,B) with A-B = -1, 0, 0, +1 crosses at the fourth bar.
      {"X:CROSS(C,10);", {9, 10, 10, 11}, 3, 1.0},
      {"X:CROSS(C,10);", {11, 10, 11}, 2, 0.0},
      {"X:CROSS(C,0);", {11}, 0, 0.0},
      {"X:LONGCROSS(C,10,2);", {9, 9, 11}, 2, 1.0},
      {"X:LONGCROSS(C,10,2);", {9, 11, 9, 11}, 3, 0.0},
      {"X:LONGCROSS(C,10,0);", {9, 9, 11}, 2, 0.0},
      {"X:LONGCROSS(C,10,3);", {9, 9, 11}, 2, 0.0},   // the data begin too late
      {"X:LONGCROSS(C,10,-1);", {9, 9, 11}, 2, 0.0},  // taken unsigned: 511 bars, too many
      {"X:LONGCROSS(C,10,600);", {9, 9, 11}, 2, 0.0},
      // Equal at bar i - N: the definition wants A < B exactly there.
      {"X:LONGCROSS(C,10,2);", {9, 10, 10, 11}, 3, 0.0},
  });
}

TEST(WindowStatistics, WorkedCases) {
  const std::vector<std::uint32_t> one4 = {1, 2, 3, 4};
  CheckCases({
      {"X:AVEDEV(C,4);", one4, 3, 1.0},
      {"X:DEVSQ(C,4);", one4, 3, 5.0},
      {"X:VAR(C,4);", one4, 3, 5.0 / 3},
      {"X:VARP(C,4);", one4, 3, 1.25},
      {"X:STD(C,4);", one4, 3, std::sqrt(5.0 / 3)},
      {"X:STDP(C,4);", one4, 3, std::sqrt(1.25)},
      {"X:VAR(C,0);", one4, 3, 5.0 / 3},
      {"X:STD(C,-5);", one4, 3, 0.0},
      {"X:VAR(C,4);", one4, 0, 0.0},  // one value
      {"X:STD(C,1);", one4, 3, 0.0},
      {"X:AVEDEV(C,1);", one4, 2, 0.0},
      {"X:STDP(C,3);", {7, 7, 7, 7}, 3, 0.0},
      {"X:DEVSQ(C,10000);", one4, 3, 5.0},
  });
}

TEST(ReferenceFunctions, WorkedCases) {
  const std::vector<std::uint32_t> c = {3, 6, 9, 12, 15};
  CheckCases({
      {"X:REF(C,1);", c, 0, 3.0},
      {"X:REF(C,1);", c, 2, 6.0},
      {"X:REF(C,5);", c, 3, 3.0},
      {"X:REF(C,-1);", c, 3, 0.0},
      {"A:REF(A,1)+1;", c, 4, 5.0},  // reads its own results: 1, 2, 3, ... in new storage
      {"X:REFX(C,1);", c, 4, 15.0},
      {"X:REFX(C,2);", c, 0, 9.0},
      {"X:REFX(C,-2);", c, 0, 0.0},
      {"X:SMA(C,3,1);", c, 0, 3.0},
      {"X:SMA(C,3,1);", c, 1, 4.0},  // (6 + 2 * 3) / 3
      {"X:SMA(C,3,1);", c, 2, 17.0 / 3},
      {"X:SMA(C,3,4);", c, 2, 0.0},
      {"X:SMA(C,0,1);", c, 2, 0.0},
      {"X:SMA(C,3,0);", c, 2, 0.0},
      {"X:DMA(C,1);", c, 3, 12.0},
      {"X:DMA(C,0);", c, 3, 3.0},
      {"X:DMA(C,1.5);", c, 3, 3.0},
      {"X:DMA(C,0.5);", c, 1, 4.5},
      {"X:EMA(C,1);", c, 3, 12.0},
      {"X:EMA(C,12);", c, 0, 3.0},
      {"X:EMA(C,12);", c, 1, (2 * 6.0 + 11 * 3.0) / 13},
      {"X:EMA(C,0);", c, 1, 2 * 6.0 - 3.0},
      {"X:EMA(C,-4);", c, 1, 2 * 6.0 - 3.0},  // a negative count is 0
  });
}

TEST(ReferenceFunctions, EventFunctions) {
  // Falling, falling, rising, falling, rising.
  const std::vector<KLineBar> bars = OpenClose({{10, 9}, {10, 8}, {7, 9}, {10, 9}, {8, 12}});
  auto values = [&](const char* f) { return FormulaValues(f, bars, 0, 1); };
  EXPECT_EQ(values("X:BARSLAST(C>O);"), (std::vector<double>{0, 1, 0, 1, 0}));
  EXPECT_EQ(values("X:VALUEWHEN(C>O,C);"), (std::vector<double>{0, 0, 9, 9, 12}));
  // Counting from the first bar where X holds, that bar being 1; 0 means never.
  EXPECT_EQ(values("X:BARSSINCE(C>O);"), (std::vector<double>{0, 0, 1, 2, 3}));
  EXPECT_EQ(values("X:BARSSINCE(BARPOS=1);"), (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(values("X:BARSSINCE(0);"), (std::vector<double>{0, 0, 0, 0, 0}));
}

// ---- The definitions against a naive computation ----

enum class Fn { kMax, kMin, kSum, kCount, kMean, kWma, kAvedev, kDevsq, kVar, kVarp, kStd, kStdp };

double Naive(Fn fn, const std::vector<double>& x, std::uint32_t i, double nArg) {
  if (nArg < 0) return 0;
  const auto n = static_cast<std::uint64_t>(nArg);
  const std::uint32_t from = n == 0 || n > i ? 0 : static_cast<std::uint32_t>(i + 1 - n);
  const double k = i - from + 1.0;
  double mx = x[from], mn = x[from], sum = 0, cnt = 0, w = 0;
  for (std::uint32_t j = from; j <= i; ++j) {
    mx = std::max(mx, x[j]);
    mn = std::min(mn, x[j]);
    sum += x[j];
    cnt += x[j] != 0;
    w += (j - from + 1.0) * x[j];
  }
  const double mean = sum / k;
  double ad = 0, ds = 0;
  for (std::uint32_t j = from; j <= i; ++j) ad += std::fabs(x[j] - mean), ds += (x[j] - mean) * (x[j] - mean);
  // The variances from the deviations (the same as k Σx² - (Σx)² over k (k - 1)
  // or k², without its cancellation at real prices).
  const double var = k == 1 ? 0 : ds / (k - 1);
  const double varp = ds / k;
  switch (fn) {
    case Fn::kMax:
      return mx;
    case Fn::kMin:
      return mn;
    case Fn::kSum:
      return sum;
    case Fn::kCount:
      return cnt;
    case Fn::kMean:
      return mean;
    case Fn::kWma:
      return w / (k * (k + 1) / 2);
    case Fn::kAvedev:
      return ad / k;
    case Fn::kDevsq:
      return ds;
    case Fn::kVar:
      return var;
    case Fn::kVarp:
      return varp;
    case Fn::kStd:
      return var > 0 ? std::sqrt(var) : 0;
    default:
      return varp > 0 ? std::sqrt(varp) : 0;
  }
}

void CheckAgainstNaive(const std::vector<KLineBar>& bars, const std::vector<std::pair<const char*, Fn>>& fns,
                       const std::vector<double>& counts) {
  std::vector<double> closes;
  for (const KLineBar& b : bars) closes.push_back(b.close / 100.0);
  for (const auto& [name, fn] : fns) {
    for (double n : counts) {
      char formula[64];
      std::snprintf(formula, sizeof formula, "X:%s(C,%g);", name, n);
      const std::vector<double> v = FormulaValues(formula, bars);
      int bad = 0;
      for (std::uint32_t i = 0; i < bars.size() && bad < 3; ++i) {
        const double want = Naive(fn, closes, i, n);
        if (!Near(v[i], want)) {
          ++bad;
          ADD_FAILURE() << formula << " at bar " << i << ": " << v[i] << " != " << want;
        }
      }
    }
  }
}

// Windows across the ring sizes: 1024 values for the window functions,
// beyond it from scratch at every bar.
TEST(WindowFunctions, MatchTheirDefinitionsAcrossTheRing) {
  const std::vector<KLineBar> bars = RandomBars(1300, 7);
  CheckAgainstNaive(bars,
                    {{"HHV", Fn::kMax},
                     {"LLV", Fn::kMin},
                     {"SUM", Fn::kSum},
                     {"COUNT", Fn::kCount},
                     {"MA", Fn::kMean},
                     {"WMA", Fn::kWma}},
                    {-3, 0, 1, 2, 5, 26, 1023, 1024, 1025, 1500});
}

TEST(WindowStatistics, MatchTheirDefinitions) {
  const std::vector<std::pair<const char*, Fn>> fns = {{"AVEDEV", Fn::kAvedev}, {"DEVSQ", Fn::kDevsq},
                                                       {"VAR", Fn::kVar},       {"VARP", Fn::kVarp},
                                                       {"STD", Fn::kStd},       {"STDP", Fn::kStdp}};
  CheckAgainstNaive(RandomBars(1300, 8), fns, {-5, 0, 1, 2, 20, 1300, 8193, 10000});
}

// A constant window has no deviation at all, at real prices too: carried,
// from scratch, for every length, and after values that varied.
TEST(WindowStatistics, ConstantWindowsGiveExactlyZero) {
  for (const std::uint32_t price : {350013u, 99999999u}) {  // 3500.13 and 999999.99
    std::vector<std::uint32_t> closes(2400, price);
    for (std::uint32_t i = 0; i < 300; ++i) closes[i] = price - 5000 + (i * 7919) % 10000;  // varied first
    const std::vector<KLineBar> bars = MakeBars(closes);
    for (const char* fn : {"AVEDEV", "DEVSQ", "VAR", "VARP", "STD", "STDP"}) {
      for (const int n : {2, 20, 1100, 2100, 0}) {
        const std::string f = std::string("X:") + fn + "(C," + std::to_string(n) + ");";
        const std::vector<double> v = FormulaValues(f, bars);
        const std::uint32_t constantFrom = n == 0 ? 2400 : 300 + n - 1;
        for (std::uint32_t i = constantFrom; i < bars.size(); ++i) {
          ASSERT_EQ(v[i], 0.0) << f << " at " << price << ", bar " << i;
        }
        // The first bars are all one value too when the series starts flat.
        EXPECT_EQ(FormulaValues(f, MakeBars(std::vector<std::uint32_t>(50, price)))[49], 0.0) << f;
      }
    }
  }
}

// Windows longer than a block's own ring keep the values in storage of their
// own; they wrap, slide and match the definitions.
TEST(WindowFunctions, LongWindowsMatchTheirDefinitions) {
  const std::vector<KLineBar> bars = RandomBars(2600, 17);
  CheckAgainstNaive(bars,
                    {{"HHV", Fn::kMax},
                     {"LLV", Fn::kMin},
                     {"SUM", Fn::kSum},
                     {"MA", Fn::kMean},
                     {"WMA", Fn::kWma},
                     {"AVEDEV", Fn::kAvedev},
                     {"DEVSQ", Fn::kDevsq},
                     {"STD", Fn::kStd}},
                    {1100, 2048, 2100});
}

// The statistics ring of 8192 values wraps; a window of all bars outgrows it.
TEST(WindowStatistics, RingWrapsAndOutgrows) {
  CheckAgainstNaive(RandomBars(8300, 9), {{"STD", Fn::kStd}, {"AVEDEV", Fn::kAvedev}}, {50, 0});
}

// ---- Every evaluation road gives the same values ----

struct Roads : ::testing::Test {
  FakeMarket market;
  STKNAME name = MakeName(3, 0, "CU1009", 100, 0);
  std::vector<KLineBar> bars = RandomBars(1100, 11);

  void Full(CVxIndex& ind, std::uint32_t count) {
    CalculateIndex(&ind, 0, "CU1009", 7, 1, &name, bars.data(), count, false, false);
  }
  void Range(CVxIndex& ind, int var, std::uint32_t first, std::uint32_t end) {
    ind.GetVariable(var)->Calculate(&ind, "CU1009", 7, 1, &name, bars.data(), first, end - first, 100);
  }

  // F computed in a full pass; inside IF at every third bar; through REF;
  // inside HHV(F,3); inside HHV(F,2000), which evaluates F at every earlier
  // bar; recomputed from several bars on (incremental); and, unless F looks
  // ahead (its values then depend on the bar count), one bar at a time.
  void CheckRoads(const std::string& f, bool longWindow = true) {
    SCOPED_TRACE(f);
    const auto count = static_cast<std::uint32_t>(bars.size());
    const bool lookAhead = f.find("ZIG") != f.npos || f.find("BACKSET") != f.npos || f.find("FILTER") != f.npos ||
                           f.find("REFX") != f.npos;
    const std::string text = "F:" + f + ";G:IF(MOD(BARPOS,3)=1," + f + ",-12345);R:REF(" + f + ",2);H:HHV(" + f +
                             ",3);K:HHV(" + (longWindow ? f : std::string("0")) + ",2000);";
    CVxIndex ind;
    ASSERT_TRUE(CompileFormula(&ind, text.c_str(), true)) << ind.errorText;
    Full(ind, count);
    std::vector<double> full(count);
    for (std::uint32_t i = 0; i < count; ++i) full[i] = ValueAt(ind, 0, i);
    int bad = 0;
    auto expect = [&](const char* road, std::uint32_t i, double got, double want) {
      if (!Near(got, want) && bad++ < 3) ADD_FAILURE() << road << " at bar " << i << ": " << got << " != " << want;
    };
    double hhv = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      if (i % 3 == 0) expect("IF", i, ValueAt(ind, 1, i), full[i]);
      expect("REF", i, ValueAt(ind, 2, i), full[i >= 2 ? i - 2 : 0]);
      double h3 = full[i];
      for (std::uint32_t j = i >= 2 ? i - 2 : 0; j < i; ++j) h3 = std::max(h3, full[j]);
      expect("HHV", i, ValueAt(ind, 3, i), h3);
      hhv = i == 0 ? full[0] : std::max(hhv, full[i]);
      if (longWindow && i % 97 == 0) expect("HHV from scratch", i, ValueAt(ind, 4, i), hhv);
    }
    for (std::uint32_t first : {count - 1, count - 2, count / 2, 1u}) {
      Range(ind, 0, first, count);
      for (std::uint32_t i = first; i < count; ++i) expect("incremental", i, ValueAt(ind, 0, i), full[i]);
    }
    for (std::uint32_t i : {0u, 1u, 2u, count / 2, count - 1}) {
      if (lookAhead && i + 1 != count) continue;
      Range(ind, 0, i, i + 1);  // a pass of one bar computes it from scratch
      expect("single bar", i, ValueAt(ind, 0, i), full[i]);
    }
  }
};

TEST_F(Roads, RandomFormulasAgreeOnEveryRoad) {
  const char* templates[] = {
      "MA(C,%d)",
      "HHV(H,%d)",
      "LLV(L,%d)",
      "SUM(V,%d)",
      "COUNT(C>O,%d)",
      "WMA(C,%d)",
      "AVEDEV(C,%d)",
      "DEVSQ(C,%d)",
      "VAR(C,%d)",
      "STDP(C,%d)",
      "EMA(C,%d)",
      "SMA(C,%d,%d)",
      "DMA(C,%d/100)",
      "REF(C,%d)",
      "CROSS(C,MA(C,%d))",
      "LONGCROSS(C,MA(C,%d),%d)",
      "SAR(%d,2,20)",
      "SAR_KALO(%d,2,20)",
      "MA(EMA(C,%d),%d)",
      "ZIG(3,%d)",
      // Values that compare neither way: the first of a window stays, later ones are passed over.
      "HHV(SQRT(C-3500),%d)",
      "LLV(LN(C-3500),%d)",
      "AVEDEV(C,%d)+VARP(C,%d)",
      "BACKSET(C>O,%d)",
      "FILTER(C>O,%d)",
      "REFX(C,%d)",
      "STD(SMA(C,%d,%d),5)",
  };
  const int counts[] = {0, 1, 2, 3, 5, 9, 26, 100, 1023, 1024, 1025, 1500, 2100, -2};
  std::mt19937 rng(2026);
  for (const char* t : templates) {
    for (int draw = 0; draw < 2; ++draw) {
      const int a = counts[rng() % std::size(counts)];
      const int b = 1 + static_cast<int>(rng() % 8);
      char f[96];
      std::snprintf(f, sizeof f, t, a < 0 && draw == 0 ? a : std::abs(a), b);
      CheckRoads(f, false);
    }
  }
}

// The functions whose carried and from-scratch values used to differ.
TEST_F(Roads, EventRecursiveAndParabolicFunctions) {
  bars = RandomBars(400, 12);  // HHV(F,2000) evaluates F at every earlier bar
  for (const char* f :
       {"SAR(10,2,20)", "SAR_KALO(10,2,20)", "SAR(3,5,10)", "BARSSINCE(C>REF(C,1)*1.01)", "BARSSINCE(BARPOS=1)",
        "BARSLAST(C<O)", "VALUEWHEN(CROSS(C,MA(C,5)),C)", "EMA(C,MOD(BARPOS,7))", "MA(C,MOD(BARPOS,7))",
        "SMA(C,12,MOD(BARPOS,3)+1)", "SAR(MOD(BARPOS,4),2,20)", "EMA(SAR(10,2,20),3)"}) {
    CheckRoads(f);
  }
}

// A full pass gives every block back at its last bar.
TEST(StateCache, AFullPassReturnsItsBlocks) {
  ReleaseStateBlocks();  // an earlier test's pass may have left blocks this pass would drop
  const std::uint32_t before = StateBlocksInUse();
  const std::vector<KLineBar> bars = RandomBars(300, 3);
  FormulaValues("X:MA(C,5)+HHV(H,10)+EMA(C,3)+STD(C,20)+SAR(10,2,20)+ZIG(3,5)+CROSS(C,O)+BACKSET(C>O,2);", bars);
  EXPECT_EQ(StateBlocksInUse(), before);
}

// ---- Parabolic stops ----

TEST(ParabolicStop, StartsRisesAndTurns) {
  // Closes 10, 11, 12, 13: lows close - 2, highs close + 2 (opens close - 1).
  const std::vector<double> rise = FormulaValues("X:SAR(3,2,20);", MakeBars({10, 11, 12, 13}), 0, 1);
  EXPECT_DOUBLE_EQ(rise[0], 8.0);   // bar 0 rising: its low
  EXPECT_DOUBLE_EQ(rise[1], 8.08);  // 8 + (12 - 8) * 0.02
  EXPECT_DOUBLE_EQ(rise[2], 8.08 + (13 - 8.08) * 0.04);
  // A crash through the level gives it once, then the highest high of the
  // three bars before (bars 2 to 4: 14, 15, 7).
  const std::vector<double> crash = FormulaValues("X:SAR(3,2,20);", MakeBars({10, 11, 12, 13, 5, 5}), 0, 1);
  EXPECT_GT(crash[4], 5.0);
  EXPECT_DOUBLE_EQ(crash[5], 15.0);
  // Bar 0 falling (close below open): its high.
  EXPECT_DOUBLE_EQ(FormulaValues("X:SAR(10,2,20);", OpenClose({{12, 10}}), 0, 1)[0], 14.0);
  for (const char* f : {"X:SAR(0,2,20);", "X:SAR(-3,2,20);", "X:SAR_KALO(0,2,20);"}) {
    for (double v : FormulaValues(f, MakeBars({10, 11, 12}), 0, 1)) EXPECT_EQ(v, 0.0) << f;
  }
}

TEST(ParabolicStop, KaloTurnsUpAtTheFirstCloseAboveItsLevel) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> oc;
  for (std::uint32_t p = 60; p > 30; --p) oc.push_back({p + 1, p});  // falling closes
  oc.push_back({30, 50});
  const std::vector<KLineBar> bars = OpenClose(oc);
  const std::vector<double> v = FormulaValues("X:SAR_KALO(10,2,20);", bars, 0, 1);
  for (std::size_t i = 1; i + 1 < v.size(); ++i) EXPECT_GE(v[i], bars[i].close) << i;  // above the falling closes
  EXPECT_LT(v.back(), 50.0);                                                           // the close of 50 breaks it
}

// ---- Whole-series functions ----

TEST(WholeSeries, ZigZag) {
  EXPECT_EQ(FormulaValues("X:ZIG(3,5);", MakeBars({100, 110, 104, 120}), 0, 1),
            (std::vector<double>{100, 110, 104, 120}));
  EXPECT_EQ(FormulaValues("X:ZIG(7,5);", MakeBars({100, 110, 104, 120}), 0, 1),
            (std::vector<double>{100, 110, 104, 120}));
  // A 3 % move is below the 5 % threshold: the line is straight to the end.
  EXPECT_EQ(FormulaValues("X:ZIG(3,5);", MakeBars({100, 110, 107, 120}), 0, 1),
            (std::vector<double>{100, 100 + 20.0 / 3, 100 + 40.0 / 3, 120}));
  EXPECT_EQ(FormulaValues("X:ZIG(3,5);", MakeBars({123}), 0, 1), (std::vector<double>{123}));
  // A bar without data (price 0) ends a falling leg; the next bar with a
  // price turns it, and the legs after it turn as anywhere else.
  EXPECT_EQ(FormulaValues("X:ZIG(3,5);", MakeBars({100, 0, 0, 50}), 0, 1), (std::vector<double>{100, 50, 0, 50}));
  EXPECT_EQ(FormulaValues("X:ZIG(3,5);", MakeBars({100, 110, 104, 0, 90, 120, 60, 130}), 0, 1),
            (std::vector<double>{100, 110, 55, 0, 60, 120, 60, 130}));
  EXPECT_EQ(FormulaValues("X:ZIG(3,5);", MakeBars({0, 0, 0, 0}), 0, 1), (std::vector<double>{0, 0, 0, 0}));
}

TEST(WholeSeries, BacksetAndFilter) {
  auto bits = [](const char* f, std::uint32_t n) {
    std::vector<int> on;
    const std::vector<double> v = FormulaValues(f, MakeBars(std::vector<std::uint32_t>(n, 10)), 0, 1);
    for (std::uint32_t i = 0; i < n; ++i) {
      if (v[i] != 0) on.push_back(static_cast<int>(i));
    }
    return on;
  };
  EXPECT_EQ(bits("X:BACKSET(BARPOS=11,3);", 15), (std::vector<int>{8, 9, 10}));
  EXPECT_EQ(bits("X:BACKSET(BARPOS=2,3);", 15), (std::vector<int>{0, 1}));
  EXPECT_EQ(bits("X:BACKSET(BARPOS=11,0);", 15), (std::vector<int>{}));
  EXPECT_EQ(bits("X:BACKSET(BARPOS=5 OR BARPOS=7,3);", 15), (std::vector<int>{2, 3, 4, 5, 6}));
  EXPECT_EQ(bits("X:FILTER(BARPOS<=10,2);", 12), (std::vector<int>{0, 3, 6, 9}));
  EXPECT_EQ(bits("X:FILTER(BARPOS<=4,0);", 12), (std::vector<int>{0, 1, 2, 3}));
  // A negative N drops nothing and the scan ends.
  EXPECT_EQ(bits("X:FILTER(BARPOS<=4,-1);", 12), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(bits("X:FILTER(BARPOS<=4,-5);", 12), (std::vector<int>{0, 1, 2, 3}));
}

// No array for the series at bar 0: 0 there, and the user is told.
TEST(WholeSeries, OutOfMemoryGivesZeroAndTellsTheUser) {
  FakeMarket market;
  const STKNAME name = MakeName(3, 0, "CU1009", 1, 0);
  const std::vector<KLineBar> bars = MakeBars({100, 110, 104, 120});
  CVxIndex ind;
  ASSERT_TRUE(CompileFormula(&ind, "X:ZIG(3,5);", true));
  CalculateIndex(&ind, 0, "CU1009", 7, 1, &name, bars.data(), 4, false, false);  // sizes the results
  FormulaMemFailAfter(1);
  CalculateIndex(&ind, 0, "CU1009", 7, 1, &name, bars.data(), 4, false, false);
  FormulaMemFailAfter(0);
  // Bar 0 goes without; the next bar builds the series afresh.
  const double expected[] = {0, 110, 104, 120};
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ValueAt(ind, 0, i), expected[i]) << i;
  EXPECT_EQ(market.errors, (std::vector<std::string>{"错误|内存不足，无法计算指标。  "}));
}

}  // namespace

namespace {

// A live update resumes a recursion from the value the previous pass left at
// the bar before; a value left before the last full calculation is never
// taken, even where the bar it was kept at looks the same.
TEST_F(Roads, IncrementalResumesOnlyWithinOneFullCalculation) {
  const auto count = static_cast<std::uint32_t>(bars.size());
  for (std::uint32_t i = 0; i < count; ++i) bars[i].open = bars[i].close - 1;  // C>O everywhere
  CVxIndex ind;
  ASSERT_TRUE(CompileFormula(&ind, "X:IF(C>O,EMA(C,5),0);", true));
  Full(ind, count);                                                    // keeps EMA's value at bar count - 3
  for (std::uint32_t i = 0; i + 3 < count; ++i) bars[i].close += 500;  // other data, same bar count - 3
  bars[count - 3].open = bars[count - 3].close + 1;                    // EMA not reached there now
  Full(ind, count);
  const double expected = ValueAt(ind, 0, count - 2);
  CalculateIndex(&ind, 0, "CU1009", 7, 1, &name, bars.data(), count, false, true);
  EXPECT_EQ(ValueAt(ind, 0, count - 2), expected);
}

}  // namespace

namespace {

// With no block left in the pools the calls go on from scratch, with the
// same values: more call sites than the pools hold, and no new chunks.
TEST(StateCache, AnEmptyPoolChangesNoValue) {
  FakeMarket market;
  const STKNAME name = MakeName(3, 0, "CU1009", 100, 0);
  const std::uint32_t count = 60;
  const std::vector<KLineBar> bars = RandomBars(count, 5);
  std::string f = "X:0";
  for (int n = 2; n < 302; ++n) f += "+STD(C," + std::to_string(n) + ")+MA(C," + std::to_string(n) + ")";
  f += ";";
  CVxIndex ind;
  ASSERT_TRUE(CompileFormula(&ind, f.c_str(), true));
  CalculateIndex(&ind, 0, "CU1009", 7, 1, &name, bars.data(), 1, false, false);  // sizes the results
  SetAllocationFailureAfter(0);
  CalculateIndex(&ind, 0, "CU1009", 7, 1, &name, bars.data(), count, false, false);
  SetAllocationFailureAfter(-1);
  std::vector<double> closes;
  for (const KLineBar& b : bars) closes.push_back(b.close / 100.0);
  for (std::uint32_t i = 0; i < count; ++i) {
    double want = 0;
    for (int n = 2; n < 302; ++n) want += Naive(Fn::kStd, closes, i, n) + Naive(Fn::kMean, closes, i, n);
    EXPECT_TRUE(Near(ValueAt(ind, 0, i), want)) << i;
  }
}

}  // namespace

namespace {

// A bar computed as the last one (no block is kept there) has the value it
// has with more bars behind it, also when the arguments hold the same
// function computed without a block.
TEST(StateCache, TheLastBarIsComputedLikeAnyOther) {
  const std::vector<KLineBar> more = RandomBars(201, 21);
  const std::vector<KLineBar> bars(more.begin(), more.end() - 1);
  for (const char* f : {"X:CROSS(CROSS(C,O),0.5)+CROSS(C,MA(C,3));", "X:LONGCROSS(LONGCROSS(C,O,2),0.5,3);",
                        "X:STD(STD(C,9000),9000);", "X:AVEDEV(AVEDEV(C,10),10)+DEVSQ(DEVSQ(C,9000),9000);",
                        "X:MA(MA(C,2000),2000)+WMA(WMA(C,5),5);", "X:HHV(HHV(H,1500),1500)+LLV(LLV(L,4),4);",
                        "X:EMA(EMA(C,5),5)+SMA(SMA(C,5,1),5,1)+BARSSINCE(BARSSINCE(C>O)>3);"}) {
    const std::vector<double> last = FormulaValues(f, bars);
    const std::vector<double> inner = FormulaValues(f, more);
    for (std::size_t i = 0; i < bars.size(); i += 37) EXPECT_TRUE(Near(last[i], inner[i])) << f << " at " << i;
    EXPECT_TRUE(Near(last.back(), inner[bars.size() - 1]))
        << f << ": " << last.back() << " vs " << inner[bars.size() - 1];
  }
}

}  // namespace

namespace {

// Look-ahead functions change earlier values when a bar arrives.
TEST(WholeSeries, ANewBarChangesEarlierValues) {
  EXPECT_EQ(FormulaValues("X:REFX(C,1);", MakeBars({3, 6, 9}), 0, 1), (std::vector<double>{6, 9, 9}));
  EXPECT_EQ(FormulaValues("X:REFX(C,1);", MakeBars({3, 6, 9, 12}), 0, 1), (std::vector<double>{6, 9, 12, 12}));
  // 120 then 100 ends the rise at 120 and turns the line down.
  EXPECT_EQ(FormulaValues("X:ZIG(3,5);", MakeBars({100, 110, 120}), 0, 1), (std::vector<double>{100, 110, 120}));
  EXPECT_EQ(FormulaValues("X:ZIG(3,5);", MakeBars({100, 110, 120, 100}), 0, 1),
            (std::vector<double>{100, 110, 120, 100}));
  EXPECT_EQ(FormulaValues("X:ZIG(3,5);", MakeBars({100, 110, 120, 125}), 0, 1),
            (std::vector<double>{100, 100 + 25.0 / 3, 100 + 50.0 / 3, 125}));
}

}  // namespace
