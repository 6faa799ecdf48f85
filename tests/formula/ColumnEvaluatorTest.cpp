#include "formula/ColumnEvaluator.h"
#include "formula/EvalStateCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "FormulaTestSupport.h"
#include "formula/CalculateIndex.h"
#include "formula/Evaluator.h"
#include "formula/VariableTable.h"

using namespace formula_test;

namespace {

// Block evaluation must give, bit for bit, what EvaluateRpn gives at each bar.
struct ColumnFixture : ::testing::Test {
  std::vector<KLineBar> bars;
  STKNAME name = MakeName(3, 0, "CU1009", 100, 0);
  CVxIndex indicator;

  ColumnFixture() {
    ReleaseStateBlocks();  // an earlier test's pass may have left blocks for the next pass to drop
    std::vector<std::uint32_t> closes;
    for (std::uint32_t i = 0; i < 300; ++i) closes.push_back(1000 + (i * 37) % 23);
    bars = MakeBars(closes);
    for (std::uint32_t i = 0; i < 300; i += 7) bars[i].high = bars[i].low;  // H-L = 0 now and then
    CVxIndexParam p{};
    std::strcpy(p.name, "N");
    p.current = 3;
    indicator.AddParam(p);
    AddVariable(indicator, "C O -");  // variable 0: finished before the expressions read it
    CalculateIndex(&indicator, 0, "CU1009", 7, 1, &name, bars.data(), 300, false, false);
  }
  EvalContext Context(const VariableTable& table) {
    EvalContext ctx;
    ctx.bars = bars.data();
    ctx.barCount = 300;
    ctx.priceDivisor = 100;
    ctx.indicator = &indicator;
    ctx.instrument = &name;
    table.AttachTo(ctx);
    return ctx;
  }
  // The block pass over bars first..299 and bar-by-bar evaluation of the same
  // bars, each under a calculation serial of its own; false when the pass refused.
  bool BothWays(const char* rpn, EvalContext& ctx, std::uint32_t first, std::vector<double>& columns,
                std::vector<double>& byBar) {
    auto expr = Expr(rpn);
    columns.assign(300, -1.0);
    byBar.assign(300, -1.0);
    ctx.calcSerial = NextCalcSerial();
    if (!EvaluateRpnColumns(expr.get(), ctx, first, 300, columns.data())) return false;
    EvalContext at = ctx;
    at.calcSerial = NextCalcSerial();
    for (std::uint32_t i = first; i < 300; ++i) {
      at.index = i;
      byBar[i] = EvaluateRpn(expr.get(), at);
    }
    return true;
  }
};

TEST_F(ColumnFixture, GivesTheValuesOfBarByBarEvaluation) {
  const char* const pure[] = {
      "C O - 2 *",
      "H L + 2 /",
      "C H L - /",  // division by zero where H = L
      "C O > C 10.1 < AND",
      "C O < H L = OR",
      "@0 $0 * C +",
      "1 2 +",  // uniform throughout
      "C 1 <> O 1 = OR $0 3 >= AND",
      "1e308 10 * 0 *",  // NaN stays a value
      "O C + H + L + 4 / 0 C - <=",
  };
  VariableTable table(&indicator);
  const EvalContext ctx = Context(table);
  for (const char* rpn : pure) {
    auto expr = Expr(rpn);
    std::vector<double> out(300, -1.0);
    ASSERT_TRUE(EvaluateRpnColumns(expr.get(), ctx, 5, 300, out.data())) << rpn;
    EXPECT_EQ(out[4], -1.0) << rpn;  // nothing before the range
    for (std::uint32_t i = 5; i < 300; ++i) {
      EvalContext at = ctx;
      at.index = i;
      const double want = EvaluateRpn(expr.get(), at);
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(out[i])) << rpn << " bar " << i;
      } else {
        ASSERT_EQ(out[i], want) << rpn << " bar " << i;
      }
    }
  }
}

// MAX and MIN keep bar-by-bar's choice to the bit: which of two zeros, and a
// NaN met first (MIN keeps it, MAX passes over it).
TEST_F(ColumnFixture, MaxAndMinChooseAsBarByBarToTheBit) {
  const char* const rows[] = {
      "MAX( C O - , 0 )",
      "MIN( C O - , 0 )",
      "MAX( C O - , O C - )",
      "MIN( H L - , 0 1 - 0 * )",  // H = L now and then: +0 against -0
      "MAX( 0 1 - 0 * , 0 )",
      "MIN( 0 , 0 1 - 0 * )",
      "MAX( 1e308 10 * 0 * , C )",  // NaN first
      "MIN( 1e308 10 * 0 * , C )",
      "MAX( C , 1e308 10 * 0 * , O )",
      "MIN( C O - , 1e308 10 * 0 * , H L - )",
  };
  VariableTable table(&indicator);
  const EvalContext ctx = Context(table);
  for (const char* rpn : rows) {
    auto expr = Expr(rpn);
    std::vector<double> out(300, -1.0);
    ASSERT_TRUE(EvaluateRpnColumns(expr.get(), ctx, 0, 300, out.data())) << rpn;
    for (std::uint32_t i = 0; i < 300; ++i) {
      EvalContext at = ctx;
      at.index = i;
      const double want = EvaluateRpn(expr.get(), at);
      ASSERT_EQ(std::memcmp(&out[i], &want, sizeof want), 0) << rpn << " bar " << i << ": " << out[i] << " " << want;
    }
  }
}

// SMA lanes next to each other run in one loop: each keeps its own values to
// the bit, also when one reads the other's, in a pass from bar 0 and in one
// carried on from a later bar.
TEST_F(ColumnFixture, NeighbouringSmaLanesGiveTheirOwnValuesToTheBit) {
  const char* const rows[] = {
      "SMA( MAX( C REF( C , 1 ) - , 0 ) , 6 , 1 ) SMA( ABS( C REF( C , 1 ) - ) , 6 , 1 ) / 100 *",
      "SMA( SMA( C , 3 , 1 ) , 3 , 1 )",
      "SMA( C , 5 , 2 ) SMA( O , 12 , 1 ) + SMA( H , 24 , 3 ) -",
  };
  VariableTable table(&indicator);
  EvalContext ctx = Context(table);
  for (const char* rpn : rows) {
    for (const std::uint32_t first : {0u, 130u}) {
      std::vector<double> out, byBar;
      ASSERT_TRUE(BothWays(rpn, ctx, first, out, byBar)) << rpn;
      for (std::uint32_t i = first; i < 300; ++i) {
        const double want = byBar[i];
        ASSERT_EQ(std::memcmp(&out[i], &want, sizeof want), 0)
            << rpn << " bar " << i << " from " << first << ": " << out[i] << " " << want;
      }
    }
  }
  EXPECT_EQ(StateBlocksInUse(), 0u);
}

TEST_F(ColumnFixture, LeavesImpureOrDeepExpressionsToBarByBarEvaluation) {
  VariableTable table(&indicator);
  const EvalContext ctx = Context(table);
  std::string deep = "1";
  for (int i = 0; i < 30; ++i) deep += " 1";
  for (int i = 0; i < 30; ++i) deep += " +";
  const std::string rows[] = {
      "@self 1 +",            // its own values change during the pass
      "@0 1 +",               // the same, named by ordinal (the output block is variable 0's)
      "MA( @self , 3 ) 1 +",  // its own values, read by a call
      "REF( @0 , 1 ) C -",
      "@5 1 +",  // no such variable in the table
      deep,      // deeper than the block stack
  };
  auto* own = static_cast<double*>(indicator.GetVariable(0)->results);
  for (const std::string& rpn : rows) {
    auto expr = Expr(rpn);
    std::vector<double> scratch(300, 0.0);
    double* out = rpn.find("@0") != rpn.npos ? own : scratch.data();
    EXPECT_FALSE(EvaluateRpnColumns(expr.get(), ctx, 0, 300, out)) << rpn;
  }
}

// Calls run as columns (the functions with state as one loop each, carried
// from block to block) or bar by bar into a column, with the values of
// bar-by-bar evaluation, in a pass from bar 0 and in one from a later bar.
TEST_F(ColumnFixture, CallsGiveTheValuesOfBarByBarEvaluation) {
  const char* const calls[] = {
      "C",
      "CNT( C ) 2 +",
      "REF( C , 1 ) C -",
      "MA( C , 5 ) HHV( H , 3 ) + LLV( L , 200 ) -",
      "IF( C O > , EMA( C , 4 ) , SMA( C , 5 , 2 ) )",
      "MAX( C O - , 0 ) MIN( H , L , O ) +",
      "STD( C , 20 ) VARP( C , 0 ) + DEVSQ( C , 7 ) + AVEDEV( C , 130 ) +",
      "DMA( C , 0.3 ) WMA( C , $0 ) + COUNT( C O > , 9 ) + SUM( C , 0 ) +",
      "SMA( C , 0 , 1 ) SMA( C , 3 , 5 ) + MA( C , 0 1 - ) +",  // invalid counts: 0
      "EMA( MA( C , 3 ) , CNT( 4 ) ) SMA( @0 , 6 , 1 ) +",      // a count that is not a constant
  };
  VariableTable table(&indicator);
  EvalContext ctx = Context(table);
  for (const char* rpn : calls) {
    for (const std::uint32_t first : {0u, 130u}) {
      std::vector<double> out, byBar;
      ASSERT_TRUE(BothWays(rpn, ctx, first, out, byBar)) << rpn;
      for (std::uint32_t i = first; i < 300; ++i) {
        const double want = byBar[i];
        ASSERT_NEAR(out[i], want, 1e-9 * std::max(1.0, std::fabs(want))) << rpn << " bar " << i << " from " << first;
      }
    }
  }
  EXPECT_EQ(StateBlocksInUse(), 0u);
}

}  // namespace
