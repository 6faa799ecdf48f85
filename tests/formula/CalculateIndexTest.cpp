/*
 * Runs whole indicators over series of bars and checks the stored results of their statements and
 * drawings. A test builds an indicator from reverse Polish items or compiled text, calls
 * CalculateIndex, and reads the values back per variable and bar. Results stay in the indicator
 * between calls, so many tests depend on the sequence: a full pass first, then incremental passes
 * over a growing bar count. Expected values come from a second indicator computed in another way,
 * from arithmetic repeated in the test, or from tables. The fake market supplies other instruments
 * and records subscriptions and error messages.
 */
#include "formula/CalculateIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "FormulaTestSupport.h"
#include "formula/BuiltinFunctionTable.h"
#include "formula/Evaluator.h"
#include "formula/FormulaCompiler.h"
#include "formula/FormulaMemory.h"
#include "formula/VariableTable.h"

using namespace formula_test;

namespace {

constexpr HWND kWindow = 77;

// Deterministic closes around 1000 with rising and falling bars.
std::vector<KLineBar> WalkBars(std::uint32_t n) {
  // The generator relies on 32-bit unsigned wraparound, so the series is the same on each run. A
  // step is (x >> 16) % 21 - 10, from -10 to 10; adding before subtracting keeps the unsigned
  // price from passing below zero while it is at least 10.
  std::vector<std::uint32_t> closes(n);
  std::uint32_t x = 12345;
  std::uint32_t price = 1000;
  for (std::uint32_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    price = price + (x >> 16) % 21 - 10;
    closes[i] = price;
  }
  std::vector<KLineBar> bars = MakeBars(closes);
  // Uses 16 bits of the final x as a pattern that repeats each 16 bars: a set bit puts the open 3
  // above the close (a falling bar), a clear bit 3 below it (a rising bar).
  for (std::uint32_t i = 0; i < n; ++i) bars[i].open = closes[i] + ((x >> (i % 16)) & 1 ? 3 : -3);
  return bars;
}

// The 2100 bars go past the 2048-bar storage step, so tests can make the result arrays grow by
// raising the count alone.
struct CalcFixture : ::testing::Test {
  FakeMarket market;
  STKNAME name = MakeName(3, 0, "CU1009", 100, 0);
  std::vector<KLineBar> bars = WalkBars(2100);

  // The count says how much of the series the calculation sees; raising it between calls plays the
  // part of new bars arriving. A null instrument is replaced by the fixture's own.
  void Calc(CVxIndex& ind, std::uint32_t count, bool incremental, bool withChain = false,
            const STKNAME* instrument = nullptr) {
    // CalculateIndex takes the chain flag before the incremental flag, the reverse of the order in
    // Calc.
    CalculateIndex(&ind, kWindow, "CU1009", 7, 1, instrument ? instrument : &name, bars.data(), count, withChain,
                   incremental);
  }
  // Sets the allocation failure count back to 0, so that one left over from a test that stopped
  // early cannot reach the next test.
  void TearDown() override { FormulaMemFailAfter(0); }
};

// A:REF(A,1)+1 reads its own results: bar 0 its slot (0 in new storage),
// later bars the value just computed for the bar before.
TEST_F(CalcFixture, SelfReferenceCountsAlongTheBars) {
  CVxIndex ind;
  AddVariable(ind, "REF( @self , 1 ) 1 +");
  AddVariable(ind, "@self 1 +");  // B:B+1 sees the previous calculation's value at each bar
  Calc(ind, 5, false);
  for (std::uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(ValueAt(ind, 0, i), i + 1.0) << i;
    EXPECT_EQ(ValueAt(ind, 1, i), 1.0) << i;
  }
  // The second full pass gives A the same values again, while B adds one to what the first pass
  // left in each slot and so goes from 1 to 2.
  Calc(ind, 5, false);
  EXPECT_EQ(ValueAt(ind, 0, 4), 5.0);
  EXPECT_EQ(ValueAt(ind, 1, 4), 2.0);
}

TEST_F(CalcFixture, DivisionByZeroGivesZeroAtEveryBar) {
  CVxIndex ind;
  AddVariable(ind, "C H H - /");
  AddVariable(ind, "5 0 /");
  Calc(ind, 50, false);
  for (std::uint32_t i = 0; i < 50; ++i) {
    EXPECT_EQ(ValueAt(ind, 0, i), 0.0);
    EXPECT_EQ(ValueAt(ind, 1, i), 0.0);
  }
}

// Variables see the complete results of earlier statements.
void AddWalkFormula(CVxIndex& ind) {
  AddVariable(ind, "C O - 2 *");
  AddVariable(ind, "@0 H L - +");
  // A running total of @1: an error at one bar would carry on into the bars after it, which makes
  // this statement sensitive to a wrong restart.
  AddVariable(ind, "REF( @self , 1 ) @1 +");
  AddVariable(ind, "IF( C O > , @2 , 0 @2 - )");
  AddVariable(ind, "@3 BARPOS /");
}

// The same formula is computed twice, in one full pass and in steps, and must agree at each bar,
// including bars settled many steps earlier. The row around 2048 makes the arrays grow in an
// incremental pass, so the old results have to survive the move.
TEST_F(CalcFixture, IncrementalPassesGiveTheValuesOfAFullPass) {
  const struct {
    const char* name;
    std::vector<std::uint32_t> steps;  // full pass over the first, then incremental passes
  } rows[] = {
      {"one bar at a time", {30, 31, 32, 33}}, {"same count (a new tick)", {40, 40, 40}},
      {"several bars at once", {10, 25, 60}},  {"across the 2048-bar step", {2040, 2047, 2048, 2049, 2060}},
      {"from one bar", {1, 2, 3, 9}},
  };
  for (const auto& row : rows) {
    CVxIndex full, live;
    AddWalkFormula(full);
    AddWalkFormula(live);
    const std::uint32_t last = row.steps.back();
    Calc(full, last, false);
    // The first step is a full pass, since there is nothing yet to continue from.
    for (std::size_t s = 0; s < row.steps.size(); ++s) Calc(live, row.steps[s], s != 0);
    EXPECT_EQ(live.barsComputed, last) << row.name;
    for (int v = 0; v < 5; ++v) {
      for (std::uint32_t i = 0; i < last; ++i) {
        // Exact equality, without a tolerance: an incremental pass must repeat the same
        // arithmetic, not merely come close.
        ASSERT_EQ(ValueAt(live, v, i), ValueAt(full, v, i)) << row.name << " variable " << v << " bar " << i;
      }
    }
  }
}

// Statements read earlier statements at the same bar as just computed and later
// ones as the previous calculation left them, whichever way they are computed.
TEST_F(CalcFixture, StatementsSeeEarlierResultsAndLaterPreviousOnes) {
  CVxIndex ind;
  AddVariable(ind, "C O - @2 +");          // A: reads C2, a later statement
  AddVariable(ind, "@0 2 * H +");          // B
  AddVariable(ind, "@1 @0 - 1 +");         // C2
  AddVariable(ind, "REF( @2 , 1 ) @0 +");  // D: a call, computed bar by bar
  AddVariable(ind, "@3 @1 *");             // E
  const std::uint32_t n = 700;
  // New storage holds zeros, so in the first pass A reads 0 for C2.
  std::vector<double> prevC2(n, 0.0);
  for (int pass = 0; pass < 2; ++pass) {
    Calc(ind, n, false);
    std::vector<double> c2(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const double c = bars[i].close / 100.0, o = bars[i].open / 100.0, h = bars[i].high / 100.0;
      const double a = c - o + prevC2[i];
      const double b = a * 2 + h;
      c2[i] = b - a + 1;
      // D stands after C2, so it reads the value this pass has just stored for the bar before; at
      // bar 0 there is no such bar and REF gives 0.
      const double d = (i >= 1 ? c2[i - 1] : 0.0) + a;
      ASSERT_EQ(ValueAt(ind, 0, i), a) << pass << " bar " << i;
      ASSERT_EQ(ValueAt(ind, 1, i), b) << pass << " bar " << i;
      ASSERT_EQ(ValueAt(ind, 2, i), c2[i]) << pass << " bar " << i;
      ASSERT_EQ(ValueAt(ind, 3, i), d) << pass << " bar " << i;
      ASSERT_EQ(ValueAt(ind, 4, i), d * b) << pass << " bar " << i;
    }
    // The next pass reads these values in A, which is why the second round expects different
    // numbers from the first.
    prevC2 = c2;
  }
}

// The statements of `ind` one after the other, each bar by bar over all bars:
// what a full pass must give, however it groups its statements.
void CalculateBarByBar(CVxIndex& ind, const STKNAME& name, const std::vector<KLineBar>& bars) {
  // Serves as the reference for the full pass. Each statement runs to the last bar before the next
  // begins, so a later statement can read an earlier one at any bar.
  const auto n = static_cast<std::uint32_t>(bars.size());
  for (CVxIndexVariable* v = ind.variables.get(); v; v = v->next.get()) {
    // Allocates a single storage step, so the series must not exceed kCalcStorageStep bars. An
    // existing array is kept, and a second instrument therefore starts over the values of the
    // first, as it does in CalculateIndex.
    if (!v->results) v->results = FormulaMemAlloc(sizeof(double) * kCalcStorageStep);
  }
  ind.instrument = &name;
  for (CVxIndexVariable* v = ind.variables.get(); v; v = v->next.get()) {
    EvalContext ctx =
        MakeEvalContext(&ind, name.code, 7, 1, &name, bars.data(), n, static_cast<std::int32_t>(name.priceDivisor));
    const VariableTable table(&ind);
    table.AttachTo(ctx);
    ctx.calcSerial = NextCalcSerial();
    // Marks the statement being computed for the time its bars run, and is cleared afterwards so
    // that nothing refers to it between statements.
    ind.currentVariable = v;
    for (std::uint32_t i = 0; i < n; ++i) {
      ctx.index = i;
      // The value is stored before the next bar is evaluated, so a statement that refers to itself
      // finds its own earlier bars complete.
      static_cast<double*>(v->results)[i] = EvaluateRpn(v->expression.get(), ctx);
    }
    ind.currentVariable = nullptr;
  }
}

// Statements that read another statement at other bars (back, ahead, or the
// whole series) see it complete, over several blocks of bars and on a second
// instrument after a first, as when each statement is computed bar by bar.
TEST_F(CalcFixture, StatementsReadingOtherBarsOfEarlierStatementsSeeThemComplete) {
  // A is the earlier statement in each formula, and the later ones read it behind the current bar
  // (REF), ahead of it (REFX, BACKSET) or over long windows such as 700 bars. The last formula
  // chains three such statements.
  const char* const formulas[] = {
      "A:C-O;B:REF(A,5)+REF(A,700);",
      "A:C-O;B:REFX(A,5);",
      "A:C-O;B:BACKSET(A>0,2);",
      "A:C-O;B:FILTER(A>0,3);",
      "A:C-O;B:HHV(A,20)+LLV(A,600);",
      "A:C-O;B:SUM(A,0)+SUM(A,700);",
      "A:C-O;B:BARSLAST(A>0)+BARSSINCE(A>3);",
      "A:C-O;B:VALUEWHEN(A>0,C)+COUNT(A>0,10);",
      "A:C-O;B:CROSS(A,0)+LONGCROSS(A,0,3);",
      "A:C-O;B:MA(A,5)+EMA(A,9)+SMA(A,7,2)+WMA(A,4)+DMA(A/100+0.5,0.3);",
      "A:C-O;B:ZIG(3,5)*(A>0)+SAR(10,2,20)*(A<0);",
      "A:C-O;B:MA(REFX(A,3),5);",
      "A:C-O;B:REFX(MA(A,3),5)+A;",
      "A:C-O;B:=EMA(A,5);D:REFX(B,3)+BACKSET(B>A,4);E:FILTER(D>0,2)+B;",
  };
  const STKNAME first = MakeName(3, 0, "CU1009", 100, 0);
  const STKNAME second = MakeName(3, 0, "AL1011", 100, 1);
  const std::vector<KLineBar> firstBars = RandomBars(1500, 11);
  const std::vector<KLineBar> secondBars = RandomBars(1500, 12);
  for (const char* formula : formulas) {
    // Two separate compilations of the same text, so that neither calculation can pick up results
    // stored by the other.
    CVxIndex blocks, single;
    ASSERT_TRUE(CompileFormula(&blocks, formula, true)) << formula << ": " << blocks.errorText;
    ASSERT_TRUE(CompileFormula(&single, formula, true)) << formula;
    // The second instrument runs on the same two indicators, whose storage still holds the first
    // one's results; values left over from it would show up as differences.
    for (const auto& [name, series] : {std::pair{&first, &firstBars}, std::pair{&second, &secondBars}}) {
      CalculateIndex(&blocks, kWindow, name->code, 7, 1, name, series->data(), 1500, false, false);
      CalculateBarByBar(single, *name, *series);
      int wrong = 0;
      for (int v = 0; blocks.GetVariable(v); ++v) {
        for (std::uint32_t i = 0; i < 1500; ++i) {
          const double got = ValueAt(blocks, v, i);
          const double want = ValueAt(single, v, i);
          // The tolerance is relative above 1 and absolute below it. The comparison is negated
          // because NaN makes it false: a NaN on one side counts as a difference, while NaN on
          // both sides is accepted.
          if (!(std::fabs(got - want) <= 1e-9 * std::max(1.0, std::fabs(want))) &&
              !(std::isnan(got) && std::isnan(want))) {
            // At most three bars are reported for each formula and instrument; the total is
            // checked after the loops.
            if (++wrong <= 3)
              ADD_FAILURE() << formula << " " << name->code << " variable " << v << " bar " << i << ": " << got
                            << ", bar by bar " << want;
          }
        }
      }
      EXPECT_EQ(wrong, 0) << formula << " " << name->code;
    }
  }
}

TEST_F(CalcFixture, IncrementalPassRecomputesFromTwoBarsBeforeThePreviousCount) {
  // With 100 bars before and 101 now, bars 98, 99 and 100 are evaluated, which makes 3. The start
  // cannot lie before bar 0, so going from 1 bar to 3 also takes 3 evaluations, and going from 0
  // to 4 takes 4.
  const struct {
    std::uint32_t previous, now;
    int evaluations;
  } rows[] = {{100, 100, 2}, {100, 101, 3}, {2, 2, 2}, {2, 3, 3}, {1, 3, 3}, {0, 4, 4}};
  for (const auto& row : rows) {
    CVxIndex ind;
    AddVariable(ind, "CNT( 1 )");
    Calc(ind, row.previous, false);
    countingCalls = 0;
    Calc(ind, row.now, true);
    EXPECT_EQ(countingCalls, row.evaluations) << row.previous << " -> " << row.now;
  }
}

TEST_F(CalcFixture, StorageGrowsInStepsOf2048Bars) {
  CVxIndex ind;
  CVxIndexVariable* v = AddVariable(ind, "C");
  auto d = std::make_unique<CVxIndexDraw>();
  d->kind = kDrawText;
  d->condition = Expr("1");
  d->args[0] = Expr("C");
  // The raw pointer has to be taken before the move, which leaves d empty; the indicator owns the
  // drawing from then on.
  CVxIndexDraw* draw = d.get();
  ind.AppendDraw(std::move(d));
  bars = WalkBars(4200);

  // 3000 bars need two steps, 4096 elements. Conditions take one bit per bar, hence 4096 / 8 = 512
  // bytes.
  Calc(ind, 3000, false);
  EXPECT_EQ(FormulaMemSize(v->results), 4096 * sizeof(double));
  EXPECT_EQ(FormulaMemSize(draw->conditionBits), 4096u / 8);
  EXPECT_EQ(FormulaMemSize(draw->argValues[0]), 4096 * sizeof(double));
  const void* before = v->results;
  // 4096 bars fill the storage exactly and the array stays at its address; one bar more adds a
  // third step, 6144 elements.
  Calc(ind, 4096, false);
  EXPECT_EQ(v->results, before);
  Calc(ind, 4097, false);
  EXPECT_EQ(FormulaMemSize(v->results), 6144 * sizeof(double));
  EXPECT_EQ(FormulaMemSize(draw->conditionBits), 6144u / 8);
}

// The style decides what an element is: copies of the bars for KSTICK and BARSTICK, tower records
// for TOWERSTICK, 16 bytes for point and figure. Code that reads these results as plain numbers
// would misread them.
TEST_F(CalcFixture, ElementSizeFollowsTheLineStyle) {
  CVxIndex ind;
  CVxIndexVariable* k = AddVariable(ind, "C", kStyleKStick);
  CVxIndexVariable* b = AddVariable(ind, "C", kStyleBarStick);
  CVxIndexVariable* p = AddVariable(ind, "C", kStylePointFigure);
  CVxIndexVariable* t = AddVariable(ind, "C", kStyleTowerStick);
  Calc(ind, 10, false);
  EXPECT_EQ(FormulaMemSize(k->results), 2048 * sizeof(KLineBar));
  EXPECT_EQ(FormulaMemSize(t->results), 2048 * sizeof(TowerRecord));
  EXPECT_EQ(FormulaMemSize(p->results), 2048 * 16u);
  EXPECT_EQ(std::memcmp(k->results, bars.data(), 10 * sizeof(KLineBar)), 0);
  EXPECT_EQ(std::memcmp(b->results, bars.data(), 10 * sizeof(KLineBar)), 0);
  const std::vector<char> zeros(16 * 10, 0);
  EXPECT_EQ(std::memcmp(p->results, zeros.data(), zeros.size()), 0);  // storage only
  // GetValue gives 0 for a style whose elements are not numbers.
  EXPECT_EQ(k->GetValue(3), 0.0);
}

TEST_F(CalcFixture, LookAheadIndicatorIsLeftToFullPassesButItsChainIsNot) {
  CVxIndex ind;
  AddVariable(ind, "C");
  ind.flags |= kIndexLookAhead;
  ind.next = std::make_unique<CVxIndex>();
  AddVariable(*ind.next, "C");
  Calc(ind, 50, false, true);
  // Alters a bar that both indicators have already computed. The chained one restarts at bar 48
  // and takes the new close; the one with the look-ahead flag keeps its old result and its count
  // of 50.
  bars[49].close += 500;
  Calc(ind, 51, true, true);
  EXPECT_EQ(ind.barsComputed, 50u);
  // Taking the 500 off again gives the close as it was in the full pass.
  EXPECT_EQ(ValueAt(ind, 0, 49), (bars[49].close - 500) / 100.0);
  EXPECT_EQ(ind.next->barsComputed, 51u);
  EXPECT_EQ(ValueAt(*ind.next, 0, 49), bars[49].close / 100.0);
}

TEST_F(CalcFixture, NoBarsOrNoInstrument) {
  CVxIndex ind;
  CVxIndexVariable* v = AddVariable(ind, "C");
  ind.next = std::make_unique<CVxIndex>();
  AddVariable(*ind.next, "C");
  Calc(ind, 20, false, true);
  const void* before = v->results;
  // With no bars the count of computed bars is reset, but the storage remains for the next
  // calculation.
  Calc(ind, 0, false, true);
  EXPECT_EQ(ind.barsComputed, 0u);
  EXPECT_EQ(v->results, before);  // arrays stay in place

  Calc(ind, 20, false, true);
  // Called directly, because Calc would put the fixture's instrument in place of the null pointer.
  CalculateIndex(&ind, kWindow, "CU1009", 7, 1, nullptr, bars.data(), 20, true, false);
  EXPECT_EQ(ind.barsComputed, 0u);
  EXPECT_EQ(ind.instrument, nullptr);
  EXPECT_EQ(ind.next->barsComputed, 20u);  // the chain was not visited
}

TEST_F(CalcFixture, AllocationFailureStopsTheCalculationAndTellsTheUser) {
  // 3000 bars exceed the first storage step, so the arrays made for 100 bars have to be allocated
  // again, which gives the injected failure something to hit.
  bars = WalkBars(3000);
  CVxIndex ind;
  CVxIndexVariable* first = AddVariable(ind, "C");
  CVxIndexVariable* second = AddVariable(ind, "O");
  ind.next = std::make_unique<CVxIndex>();
  AddVariable(*ind.next, "C");
  Calc(ind, 100, false, true);
  ASSERT_EQ(ind.next->barsComputed, 100u);

  FormulaMemFailAfter(2);  // the first array grows, the second cannot
  Calc(ind, 3000, false, true);
  ASSERT_EQ(market.errors.size(), 1u);
  EXPECT_EQ(market.errors[0], "错误|内存不足，无法计算指标。  ");
  // A count of 0 marks the results as not computed, even though the first array did grow.
  EXPECT_EQ(ind.barsComputed, 0u);
  EXPECT_NE(first->results, nullptr);
  EXPECT_EQ(second->results, nullptr);  // its old block was freed
  // The failure also ends the walk along the chain, so the next indicator keeps its earlier count.
  EXPECT_EQ(ind.next->barsComputed, 100u);

  Calc(ind, 3000, false, true);  // the next call allocates again
  EXPECT_EQ(ind.barsComputed, 3000u);
  EXPECT_EQ(ValueAt(ind, 1, 2999), bars[2999].open / 100.0);
  EXPECT_EQ(ind.next->barsComputed, 3000u);
}

// ---- TOWERSTICK ----

// Compares the fields a tower kind sets.
void ExpectTower(const TowerRecord& got, const TowerRecord& want, const std::string& where) {
  EXPECT_EQ(got.kind, want.kind) << where;
  // Kinds 1 and 2 use the up pair, 4 and 5 the down pair, and 0, 3 and 6 both. The zeros written
  // for an unused pair in the expected rows are not compared.
  const bool up = want.kind != 4 && want.kind != 5;
  const bool down = want.kind != 1 && want.kind != 2;
  if (up) {
    EXPECT_EQ(got.upUpper, want.upUpper) << where;
    EXPECT_EQ(got.upLower, want.upLower) << where;
  }
  if (down) {
    EXPECT_EQ(got.downLower, want.downLower) << where;
    EXPECT_EQ(got.downUpper, want.downUpper) << where;
  }
}

// Tower records hold the stored integer prices, without the division by 100. The state moves with
// each close: after the block 12 to 15, a close of 13 stays inside and raises the lower edge to
// 13, so the next close of 11 is below it and turns the tower down.
TEST_F(CalcFixture, TowerStateMachine) {
  bars = MakeBars({12, 15, 13, 11, 12, 9, 14, 16, 10, 15, 15, 8});
  bars[0].open = 10;
  const TowerRecord want[] = {
      {1, 12, 10, 0, 0},    // rising first bar: C > O
      {1, 15, 12, 0, 0},    // new high
      {2, 15, 13, 0, 0},    // holds inside the block
      {3, 15, 13, 11, 13},  // breaks below: turn down
      {5, 0, 0, 11, 12},    // from 3, inside
      {4, 0, 0, 9, 11},     // new low
      {6, 14, 11, 11, 9},   // breaks above: turn up
      {1, 16, 14, 0, 0},    // from 6, above the top
      {3, 16, 14, 10, 14},  // from 1, below the bottom
      {6, 15, 14, 14, 10},  // from 3, above upLower
      {2, 15, 15, 0, 0},    // from 6, inside
      {3, 15, 15, 8, 15},   // from 2, below
  };
  CVxIndex ind;
  CVxIndexVariable* v = AddVariable(ind, "C", kStyleTowerStick);
  Calc(ind, 12, false);
  const auto* got = static_cast<const TowerRecord*>(v->results);
  for (int i = 0; i < 12; ++i) ExpectTower(got[i], want[i], "bar " + std::to_string(i));
  EXPECT_EQ(v->GetValue(0), 0.0);  // not numbers
}

TEST_F(CalcFixture, TowerRunStartsFlatOrFalling) {
  bars = MakeBars({20, 21, 19, 30});
  bars[0].open = 20;  // C = O: kind 0 sets all four fields; the next bar uses the rising rules
  CVxIndex ind;
  CVxIndexVariable* v = AddVariable(ind, "C", kStyleTowerStick);
  Calc(ind, 4, false);
  const auto* got = static_cast<const TowerRecord*>(v->results);
  ExpectTower(got[0], {0, 20, 20, 20, 20}, "flat first bar");
  ExpectTower(got[1], {1, 21, 20, 0, 0}, "second bar rises");
  // Raising the first open above its close of 20 makes the run begin downwards. The second close,
  // 21, lies within 20 to 25, so it stays in the down block and lowers the upper edge to 21.
  bars[0].open = 25;
  Calc(ind, 4, false);
  ExpectTower(got[0], {4, 0, 0, 20, 25}, "falling first bar");
  ExpectTower(got[1], {5, 0, 0, 20, 21}, "inside");
}

// An incremental pass restarts the run 32 bars before its start bar and puts
// those 32 records back: only the new bars take the restarted run's values.
TEST_F(CalcFixture, TowerIncrementalRestart) {
  CVxIndex ind;
  CVxIndexVariable* v = AddVariable(ind, "C", kStyleTowerStick);
  Calc(ind, 100, false);
  // Copies the records, because the next pass writes to the same array and could move it.
  std::vector<TowerRecord> before(static_cast<const TowerRecord*>(v->results),
                                  static_cast<const TowerRecord*>(v->results) + 100);
  // The start bar is 100 - 2 = 98 and the restart bar 98 - 32 = 66.
  Calc(ind, 103, true);  // start bar 98, run restarted at 66
  const auto* got = static_cast<const TowerRecord*>(v->results);
  // A byte comparison of bars 0 to 97, which covers the 32 bars the restarted run passed through.
  EXPECT_EQ(std::memcmp(got, before.data(), 98 * sizeof(TowerRecord)), 0);

  // The restarted run, computed on its own from bar 66.
  CVxIndex alone;
  CVxIndexVariable* a = AddVariable(alone, "C", kStyleTowerStick);
  // Bars 66 to 102, 37 in all, so element i - 66 of the separate run belongs to bar i.
  const std::vector<KLineBar> tail(bars.begin() + 66, bars.begin() + 103);
  CalculateIndex(&alone, kWindow, "CU1009", 7, 1, &name, tail.data(), 37, false, false);
  const auto* want = static_cast<const TowerRecord*>(a->results);
  for (int i = 98; i < 103; ++i) ExpectTower(got[i], want[i - 66], "bar " + std::to_string(i));
}

// ---- cross-instrument references ----

struct ReferenceFixture : CalcFixture {
  // Adds three instruments to the fake market: the chart's own, AU1009 with a divisor of 10 and
  // six bars of its own, and 600100 in market 0 with three bars.
  STKPTR gold{};
  std::vector<KLineBar> goldBars;

  ReferenceFixture() {
    market.AddInstrument(3, "CU1009", 100, bars);
    goldBars = MakeBars({500, 510, 520, 530, 540, 550});
    // The six bars fall on the times of chart bars 4, 6, 8, 10, 12 and 14. That leaves chart bars
    // before the first of them, between two of them and after the last.
    for (std::size_t i = 0; i < goldBars.size(); ++i) goldBars[i].time = bars[4 + 2 * i].time;  // later, sparser
    gold = market.AddInstrument(3, "AU1009", 10, goldBars);
    market.AddInstrument(0, "600100", 100, MakeBars({800, 801, 802}));
  }
  // Builds by hand a variable that reads another instrument. "#0" stands for the first entry of
  // the expression's reference list, which is appended afterwards; that order works because the
  // list is not read until the calculation. The reference is handed to the expression and not
  // deleted here.
  CVxIndexVariable* AddReference(CVxIndex& ind, std::uint8_t marketSel, const char* code, const char* type) {
    CVxIndexVariable* v = AddVariable(ind, "#0");
    auto* ref = new CVxIndexRefother;
    ref->market = marketSel;
    std::strcpy(ref->code, code);
    ref->typeEvaluator = FindBuiltinEvaluator(type);
    v->expression->AppendReference(ref);
    return v;
  }
};

TEST_F(ReferenceFixture, ReadsTheOtherInstrumentAtOrBeforeEachBarTime) {
  CVxIndex ind;
  AddReference(ind, CVxIndexRefother::kAnyMarket, "AU1009", "CLOSE");
  Calc(ind, 20, false);
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ValueAt(ind, 0, i), 0.0) << "before its first bar, bar " << i;
  // The close of 500 is divided by the 10 of AU1009, not by the chart instrument's 100.
  EXPECT_EQ(ValueAt(ind, 0, 4), 50.0);  // exact time, divided by its own divisor
  EXPECT_EQ(ValueAt(ind, 0, 5), 50.0);  // the last bar before
  EXPECT_EQ(ValueAt(ind, 0, 6), 51.0);
  EXPECT_EQ(ValueAt(ind, 0, 19), 55.0);  // past its last bar
  EXPECT_TRUE(ind.ReferencesInstrument(gold.Value(), false));
  EXPECT_EQ(market.agentSubscribers[gold.index], 1);
}

// The same code is tried without a market and with market 0. Without one it stays unbound, with
// agent -1 and the value 0; with market 0 it finds the third bar, 802 / 100 = 8.02.
TEST_F(ReferenceFixture, BareStockCodeIsSearchedFromMarketTwoOnly) {
  CVxIndex bare, prefixed;
  AddReference(bare, CVxIndexRefother::kAnyMarket, "600100", "CLOSE");
  AddReference(prefixed, 0, "600100", "CLOSE");
  Calc(bare, 3, false);
  Calc(prefixed, 3, false);
  EXPECT_EQ(ValueAt(bare, 0, 2), 0.0);
  EXPECT_EQ(bare.GetVariable(0)->expression->references->agent, -1);
  EXPECT_EQ(ValueAt(prefixed, 0, 2), 8.02);
}

TEST_F(ReferenceFixture, FullPassesRebindWithoutLeakingSubscriptions) {
  {
    // The inner block destroys the indicator before the subscriber count is read for the last
    // time, so the release on destruction can be checked.
    CVxIndex ind;
    AddReference(ind, CVxIndexRefother::kAnyMarket, "AU1009", "VOL");
    Calc(ind, 10, false);
    Calc(ind, 10, false);
    Calc(ind, 11, true);  // incremental passes do not bind
    EXPECT_EQ(market.agentSubscribers[gold.index], 1);
    // Chart bar 10 has the time of the fourth gold bar, since 4 + 2 * 3 = 10.
    EXPECT_EQ(ValueAt(ind, 0, 10), goldBars[3].volume);
  }
  EXPECT_EQ(market.agentSubscribers[gold.index], 0);  // released with the expression
}

// A full pass subscribes anew before releasing the old subscription, so an
// unchanged subscription is never dropped in between; a code that no longer
// exists leaves the reference unbound and its value 0.
TEST_F(ReferenceFixture, RebindingSubscribesBeforeReleasing) {
  CVxIndex ind;
  AddReference(ind, CVxIndexRefother::kAnyMarket, "AU1009", "CLOSE");
  Calc(ind, 10, false);
  Calc(ind, 10, false);
  const std::string g = std::to_string(gold.index);
  // The first pass adds one subscription; the second adds another and then removes the old one, so
  // the subscriber count never reaches zero in between.
  EXPECT_EQ(market.agentCalls, (std::vector<std::string>{"+" + g, "+" + g, "-" + g}));

  // Renames the instrument inside the fake market, so the next binding no longer finds AU1009.
  // What remains is the release of the old subscription, with no new one.
  std::strcpy(market.instruments[gold.index].name.code, "AU1012");  // the code went away
  market.agentCalls.clear();
  Calc(ind, 10, false);
  EXPECT_EQ(market.agentCalls, (std::vector<std::string>{"-" + g}));
  EXPECT_EQ(ValueAt(ind, 0, 6), 0.0);
  EXPECT_FALSE(ind.ReferencesInstrument(gold.Value(), false));
}

TEST_F(ReferenceFixture, CompiledReferencesBindThroughTheDataAgents) {
  // The second row mixes both series at one bar: twice the gold close of 51 plus the chart's own
  // close, each scaled by its own divisor.
  const struct {
    const char* formula;
    double atBar6;
  } rows[] = {
      {"X:\"AU1009$CLOSE\";", 51.0},
      {"X:\"AU1009$C\"*2+C;", 102.0 + bars[6].close / 100.0},
      {"X:\"SH600100$CLOSE\";", 8.02},  // bars of 600100 end at its third; the last one holds
      {"X:\"600100$CLOSE\";", 0.0},     // a bare stock code never binds
  };
  for (const auto& row : rows) {
    CVxIndex ind;
    ASSERT_TRUE(CompileFormula(&ind, row.formula, true)) << row.formula << ": " << ind.errorText;
    Calc(ind, 10, false);
    EXPECT_DOUBLE_EQ(ValueAt(ind, 0, 6), row.atBar6) << row.formula;
  }
}

// The compiler's items evaluate as the statements read.
TEST_F(CalcFixture, CompiledStatementsEvaluateInOrder) {
  CVxIndex ind;
  // B is defined with := but still occupies a variable index, so X is variable 2 and Y variable 3.
  // In Y the division by zero gives 0 and MOD(-13,10) gives -3, which makes -3 at each bar.
  ASSERT_TRUE(CompileFormula(&ind, "A:C*2-O;B:=A+1;X:IF(C>O AND B>0,B,-B);Y:5/0+MOD(-13,10);", true)) << ind.errorText;
  Calc(ind, 30, false);
  for (std::uint32_t i = 0; i < 30; ++i) {
    const double c = bars[i].close / 100.0, o = bars[i].open / 100.0;
    const double a = c * 2 - o;
    const double b = a + 1;
    EXPECT_EQ(ValueAt(ind, 0, i), a) << i;
    EXPECT_EQ(ValueAt(ind, 1, i), b) << i;
    EXPECT_EQ(ValueAt(ind, 2, i), c > o && b > 0 ? b : 0 - b) << i;
    EXPECT_EQ(ValueAt(ind, 3, i), -3.0) << i;
  }
}

// ---- drawing statements ----

CVxIndexDraw* AddDraw(CVxIndex& ind, std::int32_t kind, const char* condition,
                      std::initializer_list<const char*> args) {
  // A null condition leaves the drawing without one, and the arguments fill args from index 0 in
  // the order given. The returned pointer stays usable after the move, as long as the indicator
  // keeps the drawing.
  auto d = std::make_unique<CVxIndexDraw>();
  d->kind = kind;
  if (condition) d->condition = Expr(condition);
  int k = 0;
  for (const char* a : args) d->args[k++] = Expr(a);
  CVxIndexDraw* raw = d.get();
  ind.AppendDraw(std::move(d));
  return raw;
}

// Eight bars share a byte, lowest bit first: bar 10 is bit 2 of byte 1. The drawing must have a
// condition, since without one conditionBits is null.
bool Bit(const CVxIndexDraw* d, std::uint32_t i) { return d->conditionBits[i >> 3] >> (i & 7) & 1; }

TEST_F(CalcFixture, DrawTextStoresItsValueWhereTheConditionHolds) {
  bars = MakeBars({10, 20, 30, 40, 50});
  for (auto& b : bars) b.open = b.close + 1;  // falling
  bars[1].open = 1;
  bars[3].open = 1;  // bars 1 and 3 rise
  CVxIndex ind;
  CVxIndexDraw* text = AddDraw(ind, kDrawText, "C O >", {"L"});
  CVxIndexDraw* part = AddDraw(ind, kPartLine, "C O >", {"C"});
  CVxIndexDraw* fill = AddDraw(ind, kFillRgn, "C O >", {"C", "O"});
  CVxIndexDraw* kline = AddDraw(ind, kDrawKLine, nullptr, {"H", "O", "L", "C"});
  CVxIndexDraw* vert = AddDraw(ind, kVertLine, "C O >", {});
  Calc(ind, 5, false);
  for (std::uint32_t i = 0; i < 5; ++i) {
    const bool rising = i == 1 || i == 3;
    EXPECT_EQ(Bit(text, i), rising) << i;
    EXPECT_EQ(Bit(vert, i), rising) << i;
    // For a text the value is stored at bars 1 and 3 and the other slots stay 0, unlike the part
    // line and the filled region below.
    EXPECT_EQ(text->argValues[0][i], rising ? bars[i].low / 100.0 : 0.0) << i;
    EXPECT_EQ(part->argValues[0][i], bars[i].close / 100.0) << i;  // every bar, whatever the condition
    EXPECT_EQ(fill->argValues[1][i], bars[i].open / 100.0) << i;
    EXPECT_EQ(kline->argValues[3][i], bars[i].close / 100.0) << i;
  }
  // Storage follows what the drawing has: no condition means no bits, and no arguments means no
  // value array.
  EXPECT_EQ(kline->conditionBits, nullptr);
  EXPECT_EQ(vert->argValues[0], nullptr);
}

TEST_F(CalcFixture, DrawLineAlternatesStartAndEndBars) {
  CVxIndex ind;
  // CON1 true at bars 2 and 3, CON2 true at bars 2 and 5.
  CVxIndexDraw* line = AddDraw(ind, kDrawLine, "BARPOS 3 = BARPOS 4 = OR",
                               {"BARPOS 10 *", "BARPOS 3 = BARPOS 6 = OR", "BARPOS 100 *", "7"});
  // The condition is CON1 and the second argument CON2. Bar 2 starts the line with value 3 * 10 =
  // 30, bar 3 is passed over because the line is open, and bar 5 ends it with 6 * 100 = 600. A bit
  // is set at both the start and the end bar.
  Calc(ind, 8, false);
  for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(Bit(line, i), i == 2 || i == 5) << i;
  EXPECT_EQ(line->argValues[0][2], 30.0);
  EXPECT_EQ(line->argValues[2][5], 600.0);
  EXPECT_EQ(line->argValues[3][5], 7.0);
  EXPECT_EQ(line->argValues[0][3], 0.0);  // CON1 is not looked at while the line is open
  EXPECT_EQ(line->argValues[2][2], 0.0);  // nor CON2 at the bar that started it
}

TEST_F(CalcFixture, IncrementalPassClearsAndRecomputesDrawingValuesFromItsStartBar) {
  CVxIndex full, live;
  for (CVxIndex* ind : {&full, &live}) {
    AddDraw(*ind, kStickLine, "C O >", {"H", "L", "1", "0"});
    AddDraw(*ind, kDrawNumber, "C O <", {"C", "O", "2"});
  }
  Calc(full, 2060, false);
  Calc(live, 2040, false);
  // The second pass restarts at bar 2038 and runs past 2048, so bits and values must be kept while
  // their arrays grow. Stale bits from bar 2038 on would differ from the full pass.
  Calc(live, 2050, true);
  Calc(live, 2060, true);
  for (int d = 0; d < 2; ++d) {
    const CVxIndexDraw* a = full.GetDraw(d);
    const CVxIndexDraw* b = live.GetDraw(d);
    for (std::uint32_t i = 0; i < 2060; ++i) {
      ASSERT_EQ(Bit(a, i), Bit(b, i)) << d << " bar " << i;
      // Compares three value arrays, because the number drawing has only three arguments and so
      // nothing stored for a fourth.
      for (int k = 0; k < 3; ++k) ASSERT_EQ(a->argValues[k][i], b->argValues[k][i]) << d << " bar " << i;
    }
  }
}

}  // namespace
