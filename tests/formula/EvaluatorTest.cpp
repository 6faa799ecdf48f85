/*
 * Checks how compiled reverse-Polish items are evaluated against a bar context: operator results,
 * skipped operands, scratch space, parameters and non-finite values. The fixture turns a short
 * text into an expression through Expr, pairs it with a context that points at its own bars, name
 * and indicator, and passes both to EvaluateRpn. Call counts go through the global countingCalls,
 * which has to be zeroed before each measurement. Two further groups test the calculation serial
 * and the search for a bar by time without the fixture.
 */
#include "formula/Evaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>

#include "FormulaTestSupport.h"

using namespace formula_test;

namespace {

// With divisor 100 the closes read as 10.00, 10.10 and 9.90. MakeBars puts each open one unit
// below its close, so O is 9.99 at bar 0.
struct EvalFixture : ::testing::Test {
  std::vector<KLineBar> bars = MakeBars({1000, 1010, 990});
  STKNAME name = MakeName(3, 0, "CU1009", 100, 0);
  CVxIndex indicator;

  // The context only points into the fixture, so it must not outlive the test, and bars must not
  // be resized while one is in use. Each call takes a new serial; a test that needs two
  // evaluations under the same serial has to keep one context, as
  // ExpressionEvaluatesAgainAfterAPass does.
  EvalContext Context(std::uint32_t index = 0) {
    EvalContext ctx;
    std::strcpy(ctx.code, "CU1009");
    ctx.instrument = &name;
    ctx.bars = bars.data();
    ctx.barCount = static_cast<std::uint32_t>(bars.size());
    ctx.index = index;
    ctx.priceDivisor = 100;
    ctx.indicator = &indicator;
    ctx.calcSerial = NextCalcSerial();
    return ctx;
  }
  double Eval(const std::string& rpn, std::uint32_t index = 0) {
    auto expr = Expr(rpn);
    return EvaluateRpn(expr.get(), Context(index));
  }
};

struct OperatorRow {
  const char* rpn;
  double expected;
};

// Dividing by zero gives 0, not infinity, which "C H H - /" also reaches through a computed
// divisor. AND and OR accept any nonzero operand as true, such as -1 or 0.5, but return exactly 1
// or 0.
TEST_F(EvalFixture, OperatorsOverNumbers) {
  const OperatorRow rows[] = {
      {"6 3 *", 18},
      {"7 2 /", 3.5},
      {"5 0 /", 0},
      {"0 0 /", 0},
      {"2 3 +", 5},
      {"2 3 -", -1},
      {"2 3 <", 1},
      {"3 3 <", 0},
      {"3 2 >", 1},
      {"3 3 <=", 1},
      {"2 3 >=", 0},
      {"3 3 =", 1},
      {"3 4 <>", 1},
      {"3 3 <>", 0},
      {"2 0 AND", 0},
      {"2 0 1 - AND", 1},
      {"0 0 OR", 0},
      {"0 0.5 OR", 1},
      {"7", 7},
      {"", 0},
      // Precedence is the compiler's; the items apply in order: 1 + 2 * 3 and (1 + 2) * 3.
      {"1 2 3 * +", 7},
      {"1 2 + 3 *", 9},
      {"0 4 -", -4},
      {"C H H - /", 0},
      {"C O -", 0.01},
  };
  for (const OperatorRow& row : rows) {
    EXPECT_NEAR(Eval(row.rpn, 0), row.expected, 1e-12) << row.rpn;
  }
}

TEST_F(EvalFixture, UnknownOperatorAndStringItemsGiveZero) {
  auto expr = Expr("1 2 +");
  // Item 2 is the "+", since the operands come first in the list.
  expr->items[2].op = 3;  // no such operator
  EXPECT_EQ(EvaluateRpn(expr.get(), Context()), 0.0);
  EXPECT_EQ(Eval("'CU'"), 0.0);
  EXPECT_EQ(EvaluateRpn(nullptr, Context()), 0.0);
}

// Which operands an operator evaluates: "/" skips its left operand when the
// right one is 0, AND and OR skip the right one when the left one decides.
TEST_F(EvalFixture, OperatorsEvaluateOnlyTheOperandsThatMatter) {
  const struct {
    const char* rpn;
    int calls;
  } rows[] = {
      {"0 CNT( 1 ) AND", 0},
      {"1 CNT( 1 ) AND", 1},
      {"1 CNT( 1 ) OR", 0},
      {"0 CNT( 1 ) OR", 1},
      {"CNT( 5 ) 0 /", 0},
      {"CNT( 5 ) 2 /", 1},
      {"CNT( 1 ) CNT( 2 ) CNT( 3 ) * +", 3},
  };
  for (const auto& row : rows) {
    // The counter is global and keeps the calls of the previous row unless it is cleared.
    countingCalls = 0;
    Eval(row.rpn);
    EXPECT_EQ(countingCalls, row.calls) << row.rpn;
  }
}

TEST_F(EvalFixture, SingleItemLeavesTheScratchHalfUntouched) {
  auto expr = Expr("42");
  // The scratch half starts Capacity() items after the first one. A marker of -1 placed there must
  // survive, which shows that a lone item is evaluated without being copied.
  RpnItem* scratch = expr->items + expr->Capacity();
  scratch[0] = RpnItem::Constant(-1);
  EXPECT_EQ(EvaluateRpn(expr.get(), Context()), 42.0);
  EXPECT_EQ(scratch[0].kind, kRpnConstant);
  EXPECT_EQ(scratch[0].value, -1.0);
}

TEST_F(EvalFixture, ExpressionEvaluatesAgainAfterAPass) {
  auto expr = Expr("C 2 * O -");
  const EvalContext c0 = Context(0);
  const double first = EvaluateRpn(expr.get(), c0);
  EXPECT_DOUBLE_EQ(EvaluateRpn(expr.get(), c0), first);  // the scratch copy does not consume the items
  // At bar 0 this is 10.00 * 2 - 9.99 = 10.01.
  EXPECT_DOUBLE_EQ(first, 10.0 * 2 - 9.99);
}

TEST_F(EvalFixture, ParameterItemsReadTheCurrentValue) {
  CVxIndexParam p{};
  std::strcpy(p.name, "N");
  p.current = 12.5;
  ASSERT_TRUE(indicator.AddParam(p));
  EXPECT_EQ(Eval("$0 2 *"), 25.0);
  EXPECT_EQ(Eval("$1"), 0.0);  // beyond the parameter count
}

// ACOS(2) and ASIN(3) lie outside their domain and give NaN, and EXP(1000) overflows to infinity.
// Both must pass through conversions that work with whole numbers instead of turning into some
// ordinary value.
TEST_F(EvalFixture, NonFiniteValuesStayValues) {
  EXPECT_TRUE(std::isnan(Eval("ACOS( 2 )")));
  EXPECT_TRUE(std::isnan(Eval("T0TOTIME( ACOS( 2 ) )")));
  EXPECT_TRUE(std::isnan(Eval("TIMETOT0( ASIN( 3 ) )")));
  EXPECT_TRUE(std::isnan(Eval("INTPART( ACOS( 2 ) )")));
  EXPECT_TRUE(std::isnan(Eval("COLORRGB( ACOS( 2 ) , 0 , 0 )")));
  EXPECT_TRUE(std::isinf(Eval("T0TOTIME( EXP( 1000 ) )")));
  EXPECT_TRUE(std::isinf(Eval("COLORRGB( 0 , EXP( 1000 ) , 0 )")));
  // Ordinary floating-point comparisons: NaN is unordered and not equal to 0.
  EXPECT_EQ(Eval("ACOS( 2 ) 1 <"), 0.0);
  EXPECT_EQ(Eval("ACOS( 2 ) 1 >"), 0.0);
  EXPECT_EQ(Eval("ACOS( 2 ) ACOS( 2 ) <>"), 1.0);
  EXPECT_EQ(Eval("ACOS( 2 ) 1 AND"), 1.0);
}

TEST(CalcSerial, IsAnUnsignedSixtyFourBitCounterThatOnlyGrows) {
  static_assert(std::is_same_v<decltype(EvalContext::calcSerial), std::uint64_t>);
  static_assert(std::is_same_v<decltype(NextCalcSerial()), std::uint64_t>);
  const std::uint64_t a = NextCalcSerial();
  const std::uint64_t b = NextCalcSerial();
  EXPECT_GE(a, 1u);
  // Exact succession holds only while nothing else takes a serial between the two calls.
  EXPECT_EQ(b, a + 1);
}

// Bars are a day apart, so t2 + 1 falls between bars 2 and 3 and must give the earlier one. The
// last row passes a count of 1 with the time of bar 3: the search has to stop at the count and
// answer 0, although later bars lie in the same array.
TEST(FindBarAtOrBefore, Boundaries) {
  std::vector<KLineBar> bars = MakeBars({1, 2, 3, 4});
  const std::uint32_t t0 = bars[0].time, t2 = bars[2].time, t3 = bars[3].time;
  const struct {
    const char* name;
    std::uint32_t count;
    std::uint32_t time;
    int expected;
  } rows[] = {
      {"empty", 0, t0, -1},           {"before first", 4, t0 - 1, -1},
      {"first exactly", 4, t0, 0},    {"between 2 and 3", 4, t2 + 1, 2},
      {"exact middle", 4, t2, 2},     {"last exactly", 4, t3, 3},
      {"after last", 4, t3 + 100, 3}, {"one bar, after", 1, t3, 0},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(FindBarAtOrBefore(bars.data(), row.count, row.time), row.expected) << row.name;
  }
}

}  // namespace
