// A live chart: an indicator kept up to date by incremental calculations while
// bars arrive, the last bar ticks, a parameter is changed in place, the clock
// moves, another instrument's data change and a bar already computed is
// corrected. After every step the recomputed bars must hold what a full
// calculation over the same data gives, and each bar computed alone must hold
// what it holds in the full calculation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <utility>

#include "FormulaTestSupport.h"
#include "formula/CalculateIndex.h"
#include "formula/FormulaCompiler.h"
#include "formula/VxIndexDraw.h"
#include "platform/clock/Clock.h"

using namespace formula_test;

namespace {

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

// A random walk around 3500.00 (divisor 100), one bar a day in time order.
KLineBar WalkBar(std::mt19937& rng, std::uint32_t i, std::uint32_t previousClose) {
  KLineBar b;
  std::memset(&b, 0, sizeof b);
  b.time = MakePackedTime(2000 + i / 300, 1 + i % 300 / 28, 1 + i % 28, 15, 0);
  b.close = previousClose + rng() % 2001 - 1000;
  b.open = b.close + rng() % 801 - 400;
  b.high = std::max(b.open, b.close) + rng() % 300;
  b.low = std::min(b.open, b.close) - rng() % 300;
  b.volume = static_cast<float>(1000 + rng() % 5000);
  return b;
}

struct LiveChart {
  FakeMarket market;
  platform::ScopedFakeClock clock{1'700'000'000'000};
  STKNAME name = MakeName(3, 0, "CU1009", 100, 0);
  std::vector<KLineBar> bars;
  std::mt19937 rng;
  CVxIndex live;
  std::string formula;
  double param = 5;

  explicit LiveChart(std::uint32_t seed) : rng(seed) {
    bars.reserve(4096);  // the chart's array stays where it is, as on a live chart
    market.AddInstrument(3, "CU1009", 100);
    market.AddInstrument(3, "AU1009", 100);
    for (std::uint32_t i = 0; i < 300; ++i) Append();
    for (std::uint32_t i = 0; i < 300; ++i) AppendOther();
  }

  void Append() {
    bars.push_back(WalkBar(rng, static_cast<std::uint32_t>(bars.size()), bars.empty() ? 350000 : bars.back().close));
  }
  std::vector<KLineBar>& Other() { return market.instruments[1].bars; }
  void AppendOther() {
    auto& other = Other();
    other.push_back(
        WalkBar(rng, static_cast<std::uint32_t>(other.size()), other.empty() ? 420000 : other.back().close));
  }

  bool Compile(CVxIndex& ind) {
    CVxIndexParam p{};
    std::strcpy(p.name, "P");
    p.minimum = 0;
    p.maximum = 1000;
    p.defaultValue = param;
    p.current = param;
    ind.AddParam(p);
    return CompileFormula(&ind, formula.c_str(), true);
  }
  void Calculate(CVxIndex& ind, bool incremental) {
    CalculateIndex(&ind, 0, "CU1009", 7, 1, &name, bars.data(), static_cast<std::uint32_t>(bars.size()), false,
                   incremental);
  }
  void SetParam(double value) {
    param = value;
    live.params[0].current = value;
  }

  // Every numeric line and every drawing value at bars [from, count) of `a`
  // against `b`; the first few differences are reported.
  static void Compare(const CVxIndex& a, const CVxIndex& b, std::uint32_t from, std::uint32_t count, const char* road,
                      int* bad) {
    int k = 0;
    for (const CVxIndexVariable *va = a.variables.get(), *vb = b.variables.get(); va && vb;
         va = va->next.get(), vb = vb->next.get(), ++k) {
      for (std::uint32_t i = from; i < count; ++i) {
        if (!Near(va->GetValue(i), vb->GetValue(i)) && (*bad)++ < 4) {
          ADD_FAILURE() << road << ": line " << k << " at bar " << i << " of " << count << ": " << va->GetValue(i)
                        << " != " << vb->GetValue(i);
        }
      }
    }
    for (const CVxIndexDraw *da = a.draws.get(), *db = b.draws.get(); da && db;
         da = da->next.get(), db = db->next.get()) {
      for (int s = 0; s < kDrawArgSlots; ++s) {
        if (!da->argValues[s] || !db->argValues[s]) continue;
        for (std::uint32_t i = from; i < count; ++i) {
          if (!Near(da->argValues[s][i], db->argValues[s][i]) && (*bad)++ < 4) {
            ADD_FAILURE() << road << ": drawing value " << s << " at bar " << i << ": " << da->argValues[s][i]
                          << " != " << db->argValues[s][i];
          }
        }
      }
    }
  }

  // One step of live data, then the live indicator against a full calculation.
  void Step(int event, bool readsLines, int* bad) {
    if (readsLines && event == 5) event = 1;
    const auto n = static_cast<std::uint32_t>(bars.size());
    switch (event) {
      case 0:  // a new bar
        Append();
        break;
      case 1:  // a tick on the last bar
        bars.back().close += rng() % 41 - 20;
        bars.back().high = std::max(bars.back().high, bars.back().close);
        bars.back().low = std::min(bars.back().low, bars.back().close);
        break;
      case 2:  // the parameter changed in place
        SetParam(param == 5 ? 9 : 5);
        break;
      case 3:  // the clock moves on
        clock.clock().advance(3'600'000 + rng() % 600'000);
        break;
      case 4:  // the other instrument's data
        if (rng() % 2) {
          AppendOther();
        } else {
          Other()[Other().size() - 2].close += 5000;
        }
        break;
      default:  // the bar before the recomputed ones is corrected, its close kept
        bars[n - 3].high += 777;
        bars[n - 3].volume += 50;
        break;
    }
    const std::uint32_t start = live.barsComputed > 2 ? live.barsComputed - 2 : 0;
    Calculate(live, true);
    CVxIndex full;
    ASSERT_TRUE(Compile(full)) << full.errorText;
    Calculate(full, false);
    Compare(live, full, start, static_cast<std::uint32_t>(bars.size()), "incremental", bad);
  }
};

struct Property {
  const char* formula;
  bool barByBar;  // a bar's value does not depend on the bars after it
  // Reads lines computed earlier in the pass: their values before the
  // recomputed bars stay as computed, so a correction there is not seen
  // (a chart corrects history with a full calculation).
  bool readsLines = false;
};

const Property kFormulas[] = {
    // Arguments that depend on more than the bars: never resumed.
    {"X:EMA(C,IF(MOD(DATACOUNT,2)=0,2,8));", false},
    {"X:EMA(DATACOUNT,3);", false},
    {"X:SMA(C,IF(ISLASTBAR,3,8),1)+DMA(C,IF(ISLASTBAR,0.5,0.1));", false},
    {"X:EMA(C,P)+SMA(C,P,2)+DMA(C,P/100);", true},
    {"X:EMA(C+CURRENTTIME/10000,3);", false},
    {"X:EMA(\"AU1009$C\",5)+SMA(\"AU1009$C\",6,1);", true},
    {"X:EMA(H,5)+SMA(VOL,7,2);", true},
    {"X:EMA(C,MOD(BARPOS,7))+SMA(C,MOD(BARPOS,5)+1,1);", true},
    // Resumable, in every kind of place.
    {"DIF:EMA(C,12)-EMA(C,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2;", true, true},
    {"RSV:=(C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100;K:SMA(RSV,3,1);D:SMA(K,3,1);", true, true},
    {"X:IF(C>O,EMA(C,12),0)+REF(EMA(C,5),2)+EMA(REF(C,1),3);", true},
    {"X:EMA(EMA(C,5),7)+MA(EMA(C,3),1500)+HHV(SMA(C,4,1),1100);", true},
    {"X:C;STICKLINE(1,EMA(C,12),0,1,0);DRAWTEXT(C>O,SMA(C,5,1),'A');", true},
    {"X:STD(STD(C,1500),1500)+VAR(C,0)+DEVSQ(C,9000);", true},
};

TEST(LiveUpdate, EveryStepMatchesAFullCalculation) {
  std::uint32_t seed = 1;
  for (const Property& p : kFormulas) {
    SCOPED_TRACE(p.formula);
    LiveChart chart(seed++);
    chart.formula = p.formula;
    ASSERT_TRUE(chart.Compile(chart.live)) << chart.live.errorText;
    chart.Calculate(chart.live, false);
    int bad = 0;
    for (int step = 0; step < 60 && bad == 0; ++step) chart.Step(static_cast<int>(chart.rng() % 6), p.readsLines, &bad);
  }
}

// A value of bar i does not depend on later bars: each bar computed alone,
// with only the bars up to it, matches the full calculation.
TEST(LiveUpdate, EachBarAloneMatchesTheFullCalculation) {
  for (const Property& p : kFormulas) {
    if (!p.barByBar) continue;
    SCOPED_TRACE(p.formula);
    LiveChart chart(77);
    chart.formula = p.formula;
    CVxIndex full;
    ASSERT_TRUE(chart.Compile(full)) << full.errorText;
    chart.Calculate(full, false);
    const auto count = static_cast<std::uint32_t>(chart.bars.size());
    int bad = 0;
    for (std::uint32_t i : {0u, 1u, 2u, count / 2, count - 3, count - 1}) {
      CVxIndex alone;
      ASSERT_TRUE(chart.Compile(alone));
      CalculateIndex(&alone, 0, "CU1009", 7, 1, &chart.name, chart.bars.data(), i + 1, false, false);
      LiveChart::Compare(alone, full, i, i + 1, "alone", &bad);
    }
  }
}

// The whole-column road of a full calculation and the bar-by-bar road (taken
// by a statement that names itself) give the same values.
TEST(LiveUpdate, ColumnsAndBarByBarAgree) {
  LiveChart chart(9);
  while (chart.bars.size() < 2600) chart.Append();
  const char* const expressions[] = {
      "MA(C,5)+MA(VOL,10)",
      "EMA(C,12)-EMA(C,26)",
      "STD(STD(C,1500),1500)",
      "IF(C>O,EMA(C,12),HHV(H,1100))+LLV(L,2100)",
      "SMA(MAX(C-REF(C,1),0),6,1)/SMA(ABS(C-REF(C,1)),6,1)*100",
      "DMA(C,IF(C>O,0.3,0.6))+EMA(C,P)+SMA(C,P,2)",
      "EMA(C,MOD(BARPOS,7))+SMA(C,MOD(BARPOS,5)+1,1)",
      "WMA(C,2100)+AVEDEV(C,1300)+DEVSQ(C,0)+VAR(C,3000)",
      "C*0+\"AU1009$C\"-MA(\"AU1009$C\",10)",
      "CROSS(MA(C,5),MA(C,10))+COUNT(C>O,0)+SUM(C,1024)+MA(C,1025)",
      "ZIG(3,5)+BACKSET(C>O,3)+SAR(10,2,20)",
  };
  for (const char* e : expressions) {
    SCOPED_TRACE(e);
    CVxIndex columns, barByBar;
    chart.formula = std::string("X:") + e + ";";
    ASSERT_TRUE(chart.Compile(columns)) << columns.errorText;
    chart.formula = std::string("X:IF(0,X,") + e + ");";
    ASSERT_TRUE(chart.Compile(barByBar)) << barByBar.errorText;
    chart.Calculate(columns, false);
    chart.Calculate(barByBar, false);
    int bad = 0;
    LiveChart::Compare(columns, barByBar, 0, static_cast<std::uint32_t>(chart.bars.size()), "columns", &bad);
  }
}

// The recursions, windows and operators of a block's statements wait and
// run side by side; every line still holds, to the bit, what its statement
// gives bar by bar (each statement then names itself, which keeps it off the
// column road).
TEST(LiveUpdate, StatementsRunSideBySideKeepTheBarByBarBits) {
  LiveChart chart(21);
  while (chart.bars.size() < 1300) chart.Append();
  std::string many = "0";  // more lanes than wait at once
  for (int k = 2; k < 42; ++k) many += "+EMA(C," + std::to_string(k) + ")*" + std::to_string(k);
  const std::pair<std::string, std::string> statements[] = {
      {"A", "EMA(C,5)-EMA(C,9)"},  // an operator on two waiting recursions
      {"B", "EMA(A,4)"},           // a recursion of a waiting statement
      {"R", "A"},                  // a statement that only names a waiting one
      {"K", "SMA(B,3,1)"},
      {"D", "SMA(K,3,1)"},
      {"X", "(K-D)*2+HHV(H,9)-LLV(L,30)+MA(C,40)+STD(C,10)+HHV(H,1100)"},
      {"Y", "IF(C>O,K,D)+MAX(K,D,0)+ABS(A)"},  // reads that run what waits
      {"W", "REF(K,1)+BARSLAST(C>O)"},         // bar by bar, reading a waiting statement
      {"M", many},
  };
  std::string columns, barByBar;
  for (const auto& [name, e] : statements) {
    columns += name + ":" + e + ";";
    barByBar += name + ":IF(0," + name + "," + e + ");";
  }
  CVxIndex a, b;
  chart.formula = columns;
  ASSERT_TRUE(chart.Compile(a)) << a.errorText;
  chart.formula = barByBar;
  ASSERT_TRUE(chart.Compile(b)) << b.errorText;
  chart.Calculate(a, false);
  chart.Calculate(b, false);
  int k = 0, bad = 0;
  for (const CVxIndexVariable *va = a.variables.get(), *vb = b.variables.get(); va && vb;
       va = va->next.get(), vb = vb->next.get(), ++k) {
    for (std::uint32_t i = 0; i < chart.bars.size(); ++i) {
      const double x = va->GetValue(i), y = vb->GetValue(i);
      if (std::memcmp(&x, &y, sizeof x) != 0 && bad++ < 4) {
        ADD_FAILURE() << statements[k].first << " at bar " << i << ": " << x << " != " << y;
      }
    }
  }
  EXPECT_EQ(k, 9);
}

// A compiled formula starts without anything kept from the formula it
// replaces, even when its call sites land where the old ones were.
TEST(LiveUpdate, RecompilingForgetsKeptValues) {
  LiveChart chart(5);
  chart.formula = "X:EMA(C,5);";
  ASSERT_TRUE(chart.Compile(chart.live));
  chart.Calculate(chart.live, false);
  chart.Calculate(chart.live, true);
  ASSERT_TRUE(CompileFormula(&chart.live, "X:EMA(C*2,5);", true));
  chart.Calculate(chart.live, true);
  chart.formula = "X:EMA(C*2,5);";
  CVxIndex full;
  ASSERT_TRUE(chart.Compile(full));
  chart.Calculate(full, false);
  int bad = 0;
  const auto n = static_cast<std::uint32_t>(chart.bars.size());
  LiveChart::Compare(chart.live, full, n - 2, n, "recompiled", &bad);
}

}  // namespace
