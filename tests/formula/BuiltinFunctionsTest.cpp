// The stateless built-ins: bar data, time, instrument, arithmetic,
// mathematical, colour and logical functions, with their argument order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "FormulaTestSupport.h"
#include "formula/Evaluator.h"
#include "platform/clock/Clock.h"

using namespace formula_test;

namespace {

// Holds one instrument and three bars whose prices are stored as integers, 100 to the unit, so a
// close of 1234 reads as 12.34. Tests change the members between evaluations, which works because
// Context picks them up anew on each call.
struct BuiltinFixture : ::testing::Test {
  std::vector<KLineBar> bars;
  STKNAME name = MakeName(3, 0, "CU1009", 100, 0);
  CVxIndex indicator;
  std::uint8_t dataKind = 7;
  std::int32_t unitCount = 1;

  // The opens decide the direction of each bar: bar 0 rises (1200 to 1234), bar 1 is flat (1300 to
  // 1300) and bar 2 falls (1260 to 1250). Only bar 0 gets a settlement price here, and the rows
  // expect 0 for bar 1.
  BuiltinFixture() {
    bars = MakeBars({1234, 1300, 1250});
    bars[0].time = MakePackedTime(2006, 1, 2, 13, 1);
    bars[0].open = 1200;
    bars[0].high = 1250;
    bars[0].low = 1190;
    bars[0].settle = 1220;
    bars[0].volume = 56.5f;
    bars[0].amount = 7890.0f;
    bars[1].open = 1300;
    bars[2].open = 1260;
  }
  // The context points into the fixture's name, bars and indicator instead of holding copies. It
  // must be used before the bars vector grows, since growth may move the elements.
  EvalContext Context(std::uint32_t index, const char* code = "CU1009") {
    EvalContext ctx;
    ctx.dataKind = dataKind;
    ctx.unitCount = unitCount;
    std::strncpy(ctx.code, code, sizeof ctx.code - 1);
    ctx.instrument = &name;
    ctx.bars = bars.data();
    ctx.barCount = static_cast<std::uint32_t>(bars.size());
    ctx.index = index;
    ctx.priceDivisor = 100;
    ctx.indicator = &indicator;
    ctx.calcSerial = NextCalcSerial();
    return ctx;
  }
  // Evaluates one expression at one bar. The text is in reverse Polish order with blanks between
  // the tokens, so operands come before their operator and a negative number is written as a
  // subtraction: "0 1 -" is -1. The parsed expression lives until the function returns, long
  // enough for the evaluation.
  double Eval(const std::string& rpn, std::uint32_t index = 0, const char* code = "CU1009") {
    auto expr = Expr(rpn);
    return EvaluateRpn(expr.get(), Context(index, code));
  }
};

struct Row {
  const char* rpn;
  std::uint32_t bar;
  double expected;
};

// Bars are indexed from 0 while BARPOS counts from 1, so bar 2 gives 3. BARSTATUS is 1 for the
// first bar, 2 for the last and 0 in between.
TEST_F(BuiltinFixture, BarFieldsAndPositions) {
  const Row rows[] = {
      {"CLOSE", 0, 12.34}, {"C", 0, 12.34},        {"OPEN", 0, 12.0},   {"O", 0, 12.0},      {"HIGH", 0, 12.5},
      {"H", 0, 12.5},      {"LOW", 0, 11.9},       {"L", 0, 11.9},      {"SETTLE", 0, 12.2}, {"SETTLE", 1, 0},
      {"VOL", 0, 56.5},    {"V", 0, 56.5},         {"AMOUNT", 0, 7890}, {"ISUP", 0, 1},      {"ISUP", 1, 0},
      {"ISDOWN", 2, 1},    {"ISDOWN", 0, 0},       {"ISEQUAL", 1, 1},   {"ISEQUAL", 0, 0},   {"ISLASTBAR", 2, 1},
      {"ISLASTBAR", 1, 0}, {"ISLASTPERIOD", 2, 1}, {"BARPOS", 0, 1},    {"BARPOS", 2, 3},    {"BARSTATUS", 0, 1},
      {"BARSTATUS", 1, 0}, {"BARSTATUS", 2, 2},    {"DATACOUNT", 1, 3}, {"BARSCOUNT", 0, 3},
  };
  for (const Row& row : rows) {
    EXPECT_NEAR(Eval(row.rpn, row.bar), row.expected, 1e-9) << row.rpn << " at " << row.bar;
  }
}

// With one bar both conditions hold, and BARSTATUS reports the first bar (1) in preference to the
// last (2).
TEST_F(BuiltinFixture, SingleBarIsBothFirstAndLast) {
  bars.resize(1);
  EXPECT_EQ(Eval("BARSTATUS"), 1.0);
  EXPECT_EQ(Eval("ISLASTBAR"), 1.0);
  EXPECT_EQ(Eval("BARPOS"), 1.0);
}

TEST_F(BuiltinFixture, BarsCountDoesNotEvaluateItsArgument) {
  countingCalls = 0;
  EXPECT_EQ(Eval("BARSCOUNT( CNT( C ) )"), 3.0);
  EXPECT_EQ(countingCalls, 0);
}

// DATE is (year - 1900) * 10000 + month * 100 + day, so 2006 gives 1060102 and 1999 gives the
// shorter 991231. TIME packs the clock digits as 130100, while TIME0 counts seconds: 13 * 3600 +
// 60 = 46860.
TEST_F(BuiltinFixture, CalendarFieldsOfTheBar) {
  // 2006-01-02 13:01, a Monday.
  const Row rows[] = {
      {"DATE", 0, 1060102}, {"YEAR", 0, 2006},   {"MONTH", 0, 1},     {"DAY", 0, 2},     {"HOUR", 0, 13},
      {"MINUTE", 0, 1},     {"TIME", 0, 130100}, {"TIME0", 0, 46860}, {"WEEKDAY", 0, 1},
  };
  for (const Row& row : rows) EXPECT_EQ(Eval(row.rpn, row.bar), row.expected) << row.rpn;

  const struct {
    std::uint32_t y, m, d;
    int weekday;
  } days[] = {{2006, 1, 1, 0}, {2000, 2, 29, 2},  {1999, 12, 31, 5}, {2024, 3, 1, 5},
              {2100, 3, 1, 1}, {2026, 12, 14, 1}, {2006, 1, 7, 6}};
  // Sunday is 0 and Saturday 6. The dates include a leap day in 2000, which is divisible by 400,
  // and 1 March 2100, which follows a February of 28 days, so both century rules are exercised.
  for (const auto& d : days) {
    bars[0].time = MakePackedTime(d.y, d.m, d.d, 9, 30);
    EXPECT_EQ(Eval("WEEKDAY"), d.weekday) << d.y << "-" << d.m << "-" << d.d;
  }
  bars[0].time = MakePackedTime(1999, 12, 31, 23, 59);
  EXPECT_EQ(Eval("DATE"), 991231);
  EXPECT_EQ(Eval("TIME"), 235900);
}

TEST_F(BuiltinFixture, ClockFunctionsReadMarketTimeWhateverTheMachineZone) {
  // 2026-12-14 23:30:15 UTC is 2026-12-15 07:30:15 in the market (UTC+8).
  platform::FakeClock clock(platform::UtcMsFromSystemTime({2026, 12, 1, 14, 23, 30, 15, 0}));
  platform::SetClockSource(&clock);
  EXPECT_EQ(Eval("CURRENTDATE"), 1261215);
  EXPECT_EQ(Eval("CURRENTTIME"), 73015);
  // The clock is a local object, so the source has to be reset before it goes out of scope. The
  // checks above are EXPECT and not ASSERT, so a failure still reaches this line.
  platform::SetClockSource(nullptr);
}

TEST_F(BuiltinFixture, SecondsAndTimeConversions) {
  // The fraction of 3661.9 is cut off, not rounded. In the last row 4294967295 is split by its
  // decimal digits without a range check on the parts: 429496 hours, 72 minutes and 95 seconds.
  const Row rows[] = {
      {"T0TOTIME( 3661 )", 0, 10101},
      {"TIMETOT0( 10101 )", 0, 3661},
      {"T0TOTIME( 3661.9 )", 0, 10101},
      {"T0TOTIME( 0 )", 0, 0},
      {"TIMETOT0( 235959 )", 0, 86399},
      {"T0TOTIME( 86399 )", 0, 235959},
      // -1 is taken as 4294967295 seconds: 1193046 h 28 min 15 s.
      {"T0TOTIME( 0 1 - )", 0, 1193046.0 * 10000 + 28 * 100 + 15},
      {"TIMETOT0( 0 1 - )", 0, 429496.0 * 3600 + 72 * 60 + 95},
  };
  for (const Row& row : rows) EXPECT_EQ(Eval(row.rpn, row.bar), row.expected) << row.rpn;
}

// The unit count matters for kinds 5, 6 and 7: kind 6 with 15 units gives 3, while 3 units, which
// has no code of its own, gives 11. Kinds without a mapping, such as 0, 2 and 255, give 50.
TEST_F(BuiltinFixture, DataPeriodForEveryKind) {
  const struct {
    std::uint8_t kind;
    std::int32_t units;
    double code;
  } rows[] = {
      {1, 1, 0}, {1, 7, 0},   {3, 1, 12}, {5, 1, 13}, {5, 5, 14},   {5, 15, 15}, {5, 30, 16}, {5, 2, 17},   {6, 1, 1},
      {6, 5, 2}, {6, 15, 3},  {6, 30, 4}, {6, 60, 5}, {6, 120, 11}, {6, 3, 11},  {7, 1, 6},   {7, 3, 10},   {8, 1, 7},
      {9, 1, 8}, {10, 1, 10}, {11, 1, 9}, {0, 1, 50}, {2, 1, 50},   {4, 1, 50},  {12, 1, 50}, {255, 1, 50},
  };
  for (const auto& row : rows) {
    dataKind = row.kind;
    unitCount = row.units;
    EXPECT_EQ(Eval("DATAPERIOD"), row.code) << int(row.kind) << "/" << row.units;
  }
}

// In these rows the class changes the result for markets 0 and 1, where class 0 gives 0 and the
// other classes give 1.
TEST_F(BuiltinFixture, StockTypeFromMarketAndClass) {
  const struct {
    std::uint8_t market, cls;
    double type;
  } rows[] = {{0, 0, 0}, {0, 3, 1}, {1, 0, 0}, {1, 1, 1}, {2, 1, 5}, {3, 0, 7}, {4, 2, 6}, {6, 0, 5}, {47, 0, 5}};
  for (const auto& row : rows) {
    name.market = row.market;
    name.cls = row.cls;
    EXPECT_EQ(Eval("STKTYPE"), row.type) << int(row.market) << "/" << int(row.cls);
  }
}

// After the prefix the next character of the code decides: '1' follows CU in CU1009 and matches,
// 'X' follows it in CUX1009 and does not. The last rows show that the argument must be a single
// string literal; a number, an expression or a second argument gives 0.
TEST_F(BuiltinFixture, IsStockMatchesACodePrefixEndedByItsEndOrADigit) {
  const struct {
    const char* rpn;
    const char* code;
    double expected;
  } rows[] = {
      {"ISSTOCK( 'CU' )", "CU1009", 1},        {"ISSTOCK( 'CU' )", "CU", 1},
      {"ISSTOCK( 'CU' )", "CUX1009", 0},       {"ISSTOCK( 'CU' )", "AU1009", 0},
      {"ISCONTRACT( 'CU' )", "CU1009", 1},     {"ISSTOCK( '600100' )", "600100", 1},
      {"ISSTOCK( '600100' )", "6001001", 1},   {"ISSTOCK( '6001' )", "600100", 1},
      {"ISSTOCK( 'CU1009' )", "CU", 0},        {"ISSTOCK( 'cu' )", "CU1009", 0},  // case matters
      {"ISSTOCK( 5 )", "CU1009", 0},           {"ISSTOCK( 'CU' 1 + )", "CU1009", 0},
      {"ISSTOCK( 'CU' , 'AU' )", "CU1009", 0},
  };
  for (const auto& row : rows) EXPECT_EQ(Eval(row.rpn, 0, row.code), row.expected) << row.rpn << " on " << row.code;
}

// MOD takes the sign of the dividend, so -13 by 10 is -3 and 13 by -10 is 3. A zero divisor, the
// root of a negative number, a logarithm of zero or less and a zero base with a negative exponent
// give 0 here. LN is the natural logarithm and LOG the one to base 10.
TEST_F(BuiltinFixture, ArithmeticAndMathematical) {
  const Row rows[] = {
      {"MOD( 13 , 10 )", 0, 3},
      {"MOD( 0 13 - , 10 )", 0, -3},
      {"MOD( 13 , 0 10 - )", 0, 3},
      {"MOD( 5 , 0 )", 0, 0},
      {"MOD( 5.5 , 2 )", 0, 1.5},
      {"INTPART( 0 2.8 - )", 0, -2},
      {"INTPART( 2.8 )", 0, 2},
      {"FRACPART( 0 2.8 - )", 0, -0.8},
      {"FRACPART( 2.25 )", 0, 0.25},
      {"CEILING( 0 2.8 - )", 0, -2},
      {"CEILING( 2.1 )", 0, 3},
      {"FLOOR( 0 2.8 - )", 0, -3},
      {"FLOOR( 2.8 )", 0, 2},
      {"ABS( 0 17 - )", 0, 17},
      {"REVERSE( 8 )", 0, -8},
      {"SGN( 0.1 )", 0, 1},
      {"SGN( 0 )", 0, 0},
      {"SGN( 0 3 - )", 0, -1},
      {"MAX( 1 , 5 , 3 )", 0, 5},
      {"MIN( 4 , 2 , 3 )", 0, 2},
      {"MAX( C , O )", 0, 12.34},
      {"SQRT( 0 4 - )", 0, 0},
      {"SQRT( 0 )", 0, 0},
      {"SQRT( 16 )", 0, 4},
      {"LN( 0 )", 0, 0},
      {"LN( 1 )", 0, 0},
      {"LOG( 0 1 - )", 0, 0},
      {"LOG( 100 )", 0, 2},
      {"EXP( 0 )", 0, 1},
      {"POW( 0 , 0 1 - )", 0, 0},
      {"POW( 0 , 0 )", 0, 1},
      {"POW( 2 , 0 1 - )", 0, 0.5},
      {"POW( 2 , 10 )", 0, 1024},
      {"SIN( 0 )", 0, 0},
      {"COS( 0 )", 0, 1},
      {"TAN( 0 )", 0, 0},
      {"ASIN( 1 )", 0, M_PI / 2},
      {"ACOS( 1 )", 0, 0},
      {"ATAN( 1 )", 0, M_PI / 4},
  };
  for (const Row& row : rows) EXPECT_NEAR(Eval(row.rpn, row.bar), row.expected, 1e-12) << row.rpn;
  // NaN is not near any number, so this case cannot be a row of the table.
  EXPECT_TRUE(std::isnan(Eval("POW( 0 2 - , 0.5 )")));  // the platform's value outside the domain
}

TEST_F(BuiltinFixture, ColourAndLogical) {
  // Red is the lowest byte, then green times 256 and blue times 65536. The odd components fit
  // adding 0.5, cutting the fraction and keeping the low byte: 254.6 becomes 255, 256 becomes 0,
  // and -2 becomes -1.5, then -1, then 255. BETWEEN accepts its two limits in either order.
  const Row rows[] = {
      {"COLORRGB( 255 , 0 , 0 )", 0, 255},
      {"COLORRGB( 0 , 0 , 255 )", 0, 16711680},
      {"COLORRGB( 256 , 0 , 0 )", 0, 0},
      {"COLORRGB( 254.6 , 0 , 0 )", 0, 255},
      {"COLORRGB( 1 , 2 , 3 )", 0, 1 + 2 * 256 + 3 * 65536},
      {"COLORRGB( 0 2 - , 0 , 0 )", 0, 255},
      {"IF( 1 , 2 , 3 )", 0, 2},
      {"IF( 0 , 2 , 3 )", 0, 3},
      {"IFELSE( C O > , 1 , 2 )", 0, 1},
      {"NOT( 0 )", 0, 1},
      {"NOT( 0.5 )", 0, 0},
      {"RANGE( 5 , 5 , 6 )", 0, 1},
      {"RANGE( 6 , 5 , 6 )", 0, 1},
      {"RANGE( 7 , 5 , 6 )", 0, 0},
      {"RANGE( 4 , 5 , 6 )", 0, 0},
      {"BETWEEN( 5 , 6 , 4 )", 0, 1},
      {"BETWEEN( 5 , 4 , 6 )", 0, 1},
      {"BETWEEN( 7 , 4 , 6 )", 0, 0},
      {"BETWEEN( 4 , 4 , 4 )", 0, 1},
  };
  for (const Row& row : rows) EXPECT_EQ(Eval(row.rpn, row.bar), row.expected) << row.rpn;
}

// Which arguments each function evaluates; CNT counts its own evaluations.
TEST_F(BuiltinFixture, ArgumentsEvaluatedOnlyWhereAllowed) {
  // IF evaluates its condition and then one branch. RANGE leaves out the upper limit once the
  // lower one has failed. MOD looks at the divisor first and skips the dividend when it is zero.
  // The remaining functions in the table evaluate their arguments in full.
  const struct {
    const char* rpn;
    int calls;
  } rows[] = {
      {"IF( 1 , CNT( 2 ) , CNT( 3 ) )", 1},
      {"IF( 0 , CNT( 2 ) , CNT( 3 ) )", 1},
      {"IF( CNT( 0 ) , CNT( 2 ) , 7 )", 1},
      {"IF( CNT( 1 ) , CNT( 2 ) , 7 )", 2},
      {"RANGE( 5 , 6 , CNT( 9 ) )", 0},
      {"RANGE( 6 , 5 , CNT( 9 ) )", 1},
      {"RANGE( CNT( 6 ) , CNT( 5 ) , 9 )", 2},
      {"MOD( CNT( 5 ) , 0 )", 0},
      {"MOD( CNT( 5 ) , CNT( 2 ) )", 2},
      {"MOD( 5 , CNT( 0 ) )", 1},
      {"BETWEEN( CNT( 1 ) , CNT( 2 ) , CNT( 3 ) )", 3},
      {"MAX( CNT( 1 ) , CNT( 2 ) , CNT( 3 ) )", 3},
      {"POW( CNT( 0 ) , CNT( 0 1 - ) )", 2},
      {"COLORRGB( CNT( 1 ) , CNT( 2 ) , CNT( 3 ) )", 3},
  };
  for (const auto& row : rows) {
    // The counter is shared by the whole test program, so it must be cleared before each row.
    countingCalls = 0;
    Eval(row.rpn);
    EXPECT_EQ(countingCalls, row.calls) << row.rpn;
  }
}

}  // namespace
