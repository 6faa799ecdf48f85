// The compiler's items as the evaluator runs them: formula text in, values
// over a few bars out.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CompilerTestSupport.h"
#include "core/PackedTime.h"
#include "formula/CalculateIndex.h"
#include "formula/VxIndex.h"
#include "market/MarketRecords.h"

using namespace compiler_test;

namespace {

class CompileAndEvaluate : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&name_, 0, sizeof name_);
    std::strcpy(name_.code, "CU0805");
    name_.market = 5;
    name_.priceDivisor = 100;
    // With a divisor of 100 these closes read as 10, 12, 11 and 13 in a formula, and the open
    // below as 11 at each bar. The expected values in the tests are worked out from these.
    const std::uint32_t closes[] = {1000, 1200, 1100, 1300};
    for (std::uint32_t i = 0; i < 4; ++i) {
      KLineBar bar{};
      bar.time = MakePackedTime(2024, 3, 4 + i);
      bar.close = closes[i];
      bar.open = 1100;
      bar.high = closes[i] + 50;
      bar.low = 900;
      bars_.push_back(bar);
    }
  }

  // Values of variable `v` at every bar.
  std::vector<double> Values(const char* formula, int v) {
    // A new indicator for each call gives new result storage, so no value carries over from an
    // earlier formula. The self-reference test depends on this.
    CVxIndex index;
    CompileResult r = Compile(index, formula);
    EXPECT_TRUE(r.ok) << r.error << " @" << r.position;
    CalculateIndex(&index, 0, "CU0805", 7, 1, &name_, bars_.data(), static_cast<std::uint32_t>(bars_.size()), false,
                   false);
    std::vector<double> out;
    for (std::uint32_t i = 0; i < bars_.size(); ++i) out.push_back(index.GetVariable(v)->GetValue(i));
    return out;
  }

  STKNAME name_;
  std::vector<KLineBar> bars_;
};

using V = std::vector<double>;

TEST_F(CompileAndEvaluate, OperatorsSignsAndPrecedence) {
  // Multiplication binds first: at bar 0, 10 - 11 * 2 = -12. The next row shows the sign taking C
  // alone, -10 + 1 = -9, not -(10 + 1).
  EXPECT_EQ(Values("X:C-O*2;", 0), (V{-12, -10, -11, -9}));
  EXPECT_EQ(Values("X:-C+1;", 0), (V{-9, -11, -10, -12}));
  EXPECT_EQ(Values("X:(C-11)/(C-11);", 0), (V{1, 1, 0, 1})) << "division by zero gives 0";
  EXPECT_EQ(Values("X:C>O AND C>12;", 0), (V{0, 0, 0, 1}));
  EXPECT_EQ(Values("X:MAX(C,O)-ABS(-2);", 0), (V{9, 10, 9, 11}));
  EXPECT_EQ(Values("X:C<11 OR C=13;", 0), (V{1, 0, 0, 1}));
}

TEST_F(CompileAndEvaluate, IntermediateLinesAndSelfReference) {
  // The := line still takes ordinal 0, so B is variable 1: at bar 0, 10 * 2 + 1 = 21.
  EXPECT_EQ(Values("A:=C*2;B:A+1;", 1), (V{21, 25, 23, 27}));
  EXPECT_EQ(Values("A:A+C;", 0), (V{10, 12, 11, 13})) << "its own slot holds 0 in new storage";
}

}  // namespace
