#include "formula/ColumnEvaluator.h"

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

TEST_F(ColumnFixture, LeavesImpureOrDeepExpressionsToBarByBarEvaluation) {
  VariableTable table(&indicator);
  const EvalContext ctx = Context(table);
  std::string deep = "1";
  for (int i = 0; i < 30; ++i) deep += " 1";
  for (int i = 0; i < 30; ++i) deep += " +";
  const std::string rows[] = {
      "@self 1 +",     // its own values change during the pass
      "@0 1 +",        // the same, named by ordinal (the output block is variable 0's)
      "CNT( 1 ) 2 +",  // a call that is not a bar price
      "REF( C , 1 ) C -",
      "C",       // one item: EvaluateRpn's own fast path
      "@5 1 +",  // no such variable in the table
      deep,      // deeper than the block stack
  };
  auto* own = static_cast<double*>(indicator.GetVariable(0)->results);
  for (const std::string& rpn : rows) {
    auto expr = Expr(rpn);
    std::vector<double> scratch(300, 0.0);
    double* out = rpn == "@0 1 +" ? own : scratch.data();
    EXPECT_FALSE(EvaluateRpnColumns(expr.get(), ctx, 0, 300, out)) << rpn;
  }
}

}  // namespace
