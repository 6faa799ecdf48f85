// The built-ins and the everyday indicators written in the formula language,
// checked against values computed by an outside technical-analysis package
// (data/make_golden.js says how they were made). Where this language defines
// an indicator otherwise by design, the case says so and pins the difference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "FormulaTestSupport.h"
#include "GoldenFile.h"

using namespace formula_test;

namespace {

GoldenFile& Walk() {
  static GoldenFile file("golden_walk.csv");
  return file;
}

// Values of statement `var` of a formula over the walk (divisor 100).
std::vector<double> Ours(const std::string& formula, int var = 0) { return FormulaValues(formula, Walk().bars, var); }

// Window functions agree from the first full window on.
TEST(Golden, WindowFunctionsAfterTheFirstWindow) {
  GoldenFile& g = Walk();
  Agree("MA(C,5)", Ours("X:MA(C,5);"), g["sma5"], 4);
  Agree("MA(C,20)", Ours("X:MA(C,20);"), g["sma20"], 19);
  Agree("WMA(C,10)", Ours("X:WMA(C,10);"), g["wma10"], 9);
  Agree("HHV(H,9)", Ours("X:HHV(H,9);"), g["hhv9"], 8);
  Agree("LLV(L,9)", Ours("X:LLV(L,9);"), g["llv9"], 8);
  Agree("SUM(C,10)", Ours("X:SUM(C,10);"), g["sum10"], 9);
  Agree("AVEDEV(C,20)", Ours("X:AVEDEV(C,20);"), g["avedev20"], 19);
}

// The package's deviation is the population one: STDP and VARP match it;
// STD and VAR are the sample estimates, larger by sqrt(N / (N - 1)).
TEST(Golden, DeviationsPopulationAndSample) {
  GoldenFile& g = Walk();
  std::vector<double> sd2 = g["sd20"];
  for (double& v : sd2) v *= v;
  Agree("STDP(C,20)", Ours("X:STDP(C,20);"), g["sd20"], 19);
  Agree("VARP(C,20)", Ours("X:VARP(C,20);"), sd2, 19);
  Agree("DEVSQ(C,20)", Ours("X:DEVSQ(C,20);"), sd2, 19, 20.0);
  Agree("VAR(C,20)", Ours("X:VAR(C,20);"), sd2, 19, 20.0 / 19);
  Agree("STD(C,20)", Ours("X:STD(C,20);"), g["sd20"], 19, std::sqrt(20.0 / 19));
}

// The package starts EMA from the average of its first N values, this
// language from the first value: they agree once that start has decayed.
TEST(Golden, RecursiveAveragesOnceTheStartHasDecayed) {
  GoldenFile& g = Walk();
  Agree("EMA(C,12)", Ours("X:EMA(C,12);"), g["ema12"], 300);
  Agree("EMA(C,26)", Ours("X:EMA(C,26);"), g["ema26"], 300);
  // SMA(X,13,2) and DMA(X,2/13) smooth by 2/13, as EMA(X,12) does.
  Agree("SMA(C,13,2)", Ours("X:SMA(C,13,2);"), g["ema12"], 300);
  Agree("DMA(C,2/13)", Ours("X:DMA(C,2/13);"), g["ema12"], 300);
  // Before that the starts show: the first value, against the first average.
  EXPECT_EQ(Ours("X:EMA(C,12);")[0], g.bars[0].close / 100.0);
  EXPECT_GT(std::fabs(Ours("X:EMA(C,12);")[11] - g["ema12"][11]), 1e-3);
}

// MACD: this language's bar is twice the package's histogram by design.
TEST(Golden, Macd) {
  GoldenFile& g = Walk();
  const std::string f = "DIF:EMA(C,12)-EMA(C,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2;";
  Agree("DIF", Ours(f, 0), g["macd"], 300);
  Agree("DEA", Ours(f, 1), g["macd_signal"], 300);
  Agree("MACD", Ours(f, 2), g["macd_hist"], 300, 2.0);
}

// KDJ: RSV is the raw stochastic; K and D smooth it by 1/3 (SMA(X,3,1)),
// which the package's EMA of period 5 does too.
TEST(Golden, Kdj) {
  GoldenFile& g = Walk();
  const std::string f = "RSV:=(C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100;K:SMA(RSV,3,1);D:SMA(K,3,1);J:3*K-2*D;R:RSV;";
  Agree("RSV", Ours(f, 4), g["stoch_k9"], 8);
  Agree("K", Ours(f, 1), g["kdj_k"], 300);
  Agree("D", Ours(f, 2), g["kdj_d"], 300);
  std::vector<double> j(g.bars.size());
  for (std::size_t i = 0; i < j.size(); ++i) j[i] = 3 * g["kdj_k"][i] - 2 * g["kdj_d"][i];
  Agree("J", Ours(f, 3), j, 300);
}

// RSI with Wilder's smoothing; this language starts it at bar 0 (a change of
// 0), the package from the first N changes: equal once that start has decayed.
TEST(Golden, Rsi) {
  GoldenFile& g = Walk();
  const std::string f =
      "LC:=REF(C,1);"
      "RSI1:SMA(MAX(C-LC,0),6,1)/SMA(ABS(C-LC),6,1)*100;"
      "RSI2:SMA(MAX(C-LC,0),12,1)/SMA(ABS(C-LC),12,1)*100;"
      "RSI3:SMA(MAX(C-LC,0),24,1)/SMA(ABS(C-LC),24,1)*100;";
  Agree("RSI6", Ours(f, 1), g["rsi6"], 700);
  Agree("RSI12", Ours(f, 2), g["rsi12"], 700);
  Agree("RSI24", Ours(f, 3), g["rsi24"], 700);
}

// BOLL as written in this language uses the sample deviation; the package's
// bands use the population one, which STDP gives.
TEST(Golden, Boll) {
  GoldenFile& g = Walk();
  const std::string f = "MID:MA(C,20);UPPER:MID+2*STD(C,20);LOWER:MID-2*STD(C,20);UP:MID+2*STDP(C,20);";
  Agree("MID", Ours(f, 0), g["boll_mid"], 19);
  Agree("UP (STDP)", Ours(f, 3), g["boll_up"], 19);
  std::vector<double> width(g.bars.size()), ourWidth(g.bars.size());
  const std::vector<double> mid = Ours(f, 0), upper = Ours(f, 1), lower = Ours(f, 2);
  for (std::size_t i = 0; i < width.size(); ++i) {
    width[i] = g["boll_up"][i] - g["boll_mid"][i];
    ourWidth[i] = upper[i] - mid[i];
    EXPECT_NEAR(mid[i] - lower[i], ourWidth[i], 1e-9) << i;
  }
  Agree("UPPER - MID (STD)", ourWidth, width, 19, std::sqrt(20.0 / 19));
}

// SAR: this language's extreme point is that of the last N bars and a new
// leg starts from the opposite extreme of the N bars before the turn, where
// the classic parabolic stop keeps the leg's extreme and starts at it. On a
// steady rise both follow the same recursion and agree once the start has
// decayed; on a random walk they differ by design.
TEST(Golden, SarOnASteadyRise) {
  GoldenFile rise("golden_rising.csv");
  Agree("SAR(10,2,20)", FormulaValues("X:SAR(10,2,20);", rise.bars), rise["psar"], 100);
  EXPECT_EQ(FormulaValues("X:SAR(10,2,20);", rise.bars)[0], rise["psar"][0]);  // both start at the first low
}

}  // namespace
