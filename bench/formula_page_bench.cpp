// A standard chart page written as formulas (MA with four lines, VOL with two
// averages, MACD, KDJ, RSI): full calculation, the live update of one tick,
// and the same lines computed by a hand-written loop in the same run; and the
// patterns that are correct but slow (a recursion inside IF, a window beyond
// the ring), kept visible.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "formula/CalculateIndex.h"
#include "formula/FormulaCompiler.h"
#include "formula/FormulaMemory.h"
#include "formula/VxIndex.h"

std::size_t BenchHeapAllocations();  // formula_bench.cpp counts every operator new

namespace {

const char* const kPage[] = {
    "MA1:MA(C,5);MA2:MA(C,10);MA3:MA(C,20);MA4:MA(C,60);",
    "VOLUME:VOL;MAVOL1:MA(VOL,5);MAVOL2:MA(VOL,10);",
    "DIF:EMA(C,12)-EMA(C,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2;",
    "RSV:=(C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100;K:SMA(RSV,3,1);D:SMA(K,3,1);J:3*K-2*D;",
    "LC:=REF(C,1);RSI1:SMA(MAX(C-LC,0),6,1)/SMA(ABS(C-LC),6,1)*100;"
    "RSI2:SMA(MAX(C-LC,0),12,1)/SMA(ABS(C-LC),12,1)*100;RSI3:SMA(MAX(C-LC,0),24,1)/SMA(ABS(C-LC),24,1)*100;",
};
constexpr int kPageIndicators = 5;

std::vector<KLineBar> WalkBars(std::uint32_t n) {
  std::vector<KLineBar> bars(n);
  std::uint32_t x = 7, price = 350000;
  for (std::uint32_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    price += (x >> 16) % 201 - 100;
    KLineBar& b = bars[i];
    std::memset(&b, 0, sizeof b);
    b.time = (2000u + i / 300) << 20 | 1u << 16 | 1u << 11;
    b.close = price;
    b.open = price + (x >> 8) % 61 - 30;
    b.high = std::max(b.close, b.open) + (x >> 4) % 40;
    b.low = std::min(b.close, b.open) - (x >> 12) % 40;
    b.volume = static_cast<float>(1000 + (x >> 10) % 5000);
  }
  return bars;
}

STKNAME Instrument() {
  STKNAME n;
  std::memset(&n, 0, sizeof n);
  n.market = 3;
  std::strcpy(n.code, "CU1009");
  n.priceDivisor = 10;
  return n;
}

struct Page {
  std::unique_ptr<CVxIndex> indicators[kPageIndicators];
  STKNAME name = Instrument();

  bool Compile() {
    for (int k = 0; k < kPageIndicators; ++k) {
      indicators[k] = std::make_unique<CVxIndex>();
      if (!CompileFormula(indicators[k].get(), kPage[k], true)) return false;
    }
    return true;
  }
  void Calculate(const std::vector<KLineBar>& bars, std::uint32_t n, bool incremental) {
    for (auto& ind : indicators) {
      CalculateIndex(ind.get(), 0, "CU1009", 7, 1, &name, bars.data(), n, false, incremental);
    }
  }
  double Value(int indicator, int variable, std::uint32_t bar) const {
    return indicators[indicator]->GetVariable(variable)->GetValue(bar);
  }
};

// The page's lines by hand, bar by bar, with the formula language's
// definitions (recursions start at bar 0, x/0 = 0).
struct HandWrittenPage {
  std::vector<double> ma[4], vol[3], macd[3], kdj[3], rsi[3];

  void Resize(std::uint32_t n) {
    for (auto& v : ma) v.resize(n);
    for (auto& v : vol) v.resize(n);
    for (auto& v : macd) v.resize(n);
    for (auto& v : kdj) v.resize(n);
    for (auto& v : rsi) v.resize(n);
  }

  void Run(const KLineBar* bars, std::uint32_t n, double divisor) {
    static constexpr int kMa[4] = {5, 10, 20, 60};
    static constexpr int kRsi[3] = {6, 12, 24};
    double maSum[4] = {}, volSum[2] = {};
    double ema12 = 0, ema26 = 0, dea = 0, k = 0, d = 0, gain[3] = {}, move[3] = {};
    for (std::uint32_t i = 0; i < n; ++i) {
      const double c = bars[i].close / divisor, v = bars[i].volume;
      for (int m = 0; m < 4; ++m) {
        maSum[m] += c - (i >= std::uint32_t(kMa[m]) ? bars[i - kMa[m]].close / divisor : 0.0);
        ma[m][i] = maSum[m] / std::min<double>(i + 1, kMa[m]);
      }
      vol[0][i] = v;
      for (int m = 0; m < 2; ++m) {
        const int w = m == 0 ? 5 : 10;
        volSum[m] += v - (i >= std::uint32_t(w) ? bars[i - w].volume : 0.0);
        vol[m + 1][i] = volSum[m] / std::min<double>(i + 1, w);
      }
      ema12 = i == 0 ? c : (2 * c + 11 * ema12) / 13;
      ema26 = i == 0 ? c : (2 * c + 25 * ema26) / 27;
      const double dif = ema12 - ema26;
      dea = i == 0 ? dif : (2 * dif + 8 * dea) / 10;
      macd[0][i] = dif, macd[1][i] = dea, macd[2][i] = (dif - dea) * 2;
      double hh = bars[i].high / divisor, ll = bars[i].low / divisor;
      for (std::uint32_t j = i >= 8 ? i - 8 : 0; j < i; ++j) {
        hh = std::max(hh, bars[j].high / divisor), ll = std::min(ll, bars[j].low / divisor);
      }
      const double range = hh - ll;
      const double rsv = range == 0 ? 0.0 : (c - ll) / range * 100;
      k = i == 0 ? rsv : (rsv + 2 * k) / 3;
      d = i == 0 ? k : (k + 2 * d) / 3;
      kdj[0][i] = k, kdj[1][i] = d, kdj[2][i] = 3 * k - 2 * d;
      const double lc = i == 0 ? c : bars[i - 1].close / divisor;
      for (int r = 0; r < 3; ++r) {
        const double up = std::max(c - lc, 0.0), abs = std::fabs(c - lc), w = kRsi[r];
        gain[r] = i == 0 ? up : (up + (w - 1) * gain[r]) / w;
        move[r] = i == 0 ? abs : (abs + (w - 1) * move[r]) / w;
        rsi[r][i] = move[r] == 0 ? 0.0 : gain[r] / move[r] * 100;
      }
    }
  }
};

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

// The formula page against the hand-written one at the last bar.
bool SameAtLastBar(const Page& page, const HandWrittenPage& hand, std::uint32_t n) {
  const std::uint32_t i = n - 1;
  bool same = true;
  for (int m = 0; m < 4; ++m) same &= Near(page.Value(0, m, i), hand.ma[m][i]);
  for (int m = 0; m < 3; ++m) same &= Near(page.Value(1, m, i), hand.vol[m][i]);
  for (int m = 0; m < 3; ++m) same &= Near(page.Value(2, m, i), hand.macd[m][i]);
  for (int m = 0; m < 3; ++m) same &= Near(page.Value(3, m + 1, i), hand.kdj[m][i]);
  for (int m = 0; m < 3; ++m) same &= Near(page.Value(4, m + 1, i), hand.rsi[m][i]);
  return same;
}

void CountPerPass(benchmark::State& state, std::size_t heapBefore, std::size_t blocksBefore, std::uint32_t n) {
  const double passes = static_cast<double>(state.iterations());
  state.counters["allocs_per_pass"] =
      (BenchHeapAllocations() - heapBefore + FormulaMemAllocCount() - blocksBefore) / passes;
  state.counters["ns_per_bar"] =
      benchmark::Counter(passes * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_StandardPageFull(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::vector<KLineBar> bars = WalkBars(n);
  Page page;
  if (!page.Compile()) return state.SkipWithError("compile");
  page.Calculate(bars, n, false);  // sizes the arrays and warms the pools
  HandWrittenPage hand;
  hand.Resize(n);
  hand.Run(bars.data(), n, 10.0);
  if (!SameAtLastBar(page, hand, n)) return state.SkipWithError("values differ from the hand-written loop");
  const std::size_t heap = BenchHeapAllocations(), blocks = FormulaMemAllocCount();
  for (auto _ : state) page.Calculate(bars, n, false);
  CountPerPass(state, heap, blocks, n);
}
BENCHMARK(BM_StandardPageFull)->Arg(15000)->Arg(50000)->Unit(benchmark::kMillisecond);

// One tick: the last bar's close moves; the page is updated from two bars
// before the end, as the chart does on live data.
void BM_StandardPageTick(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  std::vector<KLineBar> bars = WalkBars(n);
  Page page;
  if (!page.Compile()) return state.SkipWithError("compile");
  page.Calculate(bars, n, false);
  page.Calculate(bars, n, true);
  const std::size_t heap = BenchHeapAllocations(), blocks = FormulaMemAllocCount();
  std::uint32_t tick = 0;
  for (auto _ : state) {
    bars[n - 1].close += (tick++ & 1) ? 1 : -1;
    page.Calculate(bars, n, true);
  }
  CountPerPass(state, heap, blocks, 2);
  HandWrittenPage hand;
  hand.Resize(n);
  hand.Run(bars.data(), n, 10.0);
  if (!SameAtLastBar(page, hand, n)) state.SkipWithError("values differ after the ticks");
}
BENCHMARK(BM_StandardPageTick)->Arg(15000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_StandardPageHandWritten(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::vector<KLineBar> bars = WalkBars(n);
  HandWrittenPage hand;
  hand.Resize(n);
  for (auto _ : state) {
    hand.Run(bars.data(), n, 10.0);
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_bar"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StandardPageHandWritten)->Arg(15000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Correct but slow: each of these recomputes from scratch at many bars.
void BM_Pathological(benchmark::State& state, const char* formula) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::vector<KLineBar> bars = WalkBars(n);
  const STKNAME name = Instrument();
  CVxIndex ind;
  if (!CompileFormula(&ind, formula, true)) return state.SkipWithError("compile");
  for (auto _ : state) CalculateIndex(&ind, 0, "CU1009", 7, 1, &name, bars.data(), n, false, false);
  state.counters["ns_per_bar"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_Pathological, EmaInsideIf, "X:IF(C>O,EMA(C,12),0);")
    ->Arg(2000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pathological, Hhv2000, "X:HHV(H,2000);")->Arg(15000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pathological, NestedStd9000, "X:STD(STD(C,9000),9000);")
    ->Arg(15000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pathological, SmaCountPerBar, "X:SMA(C,MOD(BARPOS,7)+2,1);")
    ->Arg(15000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Pathological, Hhv1000, "X:HHV(H,1000);")->Arg(15000)->Unit(benchmark::kMillisecond);

// Formulas whose cost per bar must not grow with the bars: a parabolic stop
// looking back over all bars, windows whose count changes at every bar, and
// a recursion whose count is invalid now and then. Compare each figure at
// 50,000 bars with the one at 15,000 (linear: 3.3).
void BM_LinearPass(benchmark::State& state, const char* formula) { BM_Pathological(state, formula); }
BENCHMARK_CAPTURE(BM_LinearPass, SarHugeN, "X:SAR(99999999999,2,20);")
    ->Arg(15000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LinearPass, HhvBarpos, "X:HHV(H,BARPOS);")->Arg(15000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LinearPass, MaMod3Plus4000, "X:MA(C,MOD(BARPOS,3)+4000);")
    ->Arg(15000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
// Anchors of the same run: the same functions with a count that stays put.
BENCHMARK_CAPTURE(BM_LinearPass, Sar10, "X:SAR(10,2,20);")->Arg(15000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LinearPass, Ma4000, "X:MA(C,4000);")->Arg(15000)->Arg(50000)->Unit(benchmark::kMillisecond);
// N varies with the volume at every bar: each bar's recursion is its own
// (quadratic in plain arithmetic over kept values, no re-evaluation).
BENCHMARK_CAPTURE(BM_LinearPass, SmaOfSmaInvalidCounts, "X:SMA(SMA(C,V,1),EMA(C,0),5);")
    ->Arg(2040)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond);

// One tick of an EMA drawn as a line against the same EMA inside a drawing
// statement: a live update should cost them the same.
void BM_TickOf(benchmark::State& state, const char* formula) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  std::vector<KLineBar> bars = WalkBars(n);
  const STKNAME name = Instrument();
  CVxIndex ind;
  if (!CompileFormula(&ind, formula, true)) return state.SkipWithError("compile");
  CalculateIndex(&ind, 0, "CU1009", 7, 1, &name, bars.data(), n, false, false);
  std::uint32_t tick = 0;
  for (auto _ : state) {
    bars[n - 1].close += (tick++ & 1) ? 1 : -1;
    CalculateIndex(&ind, 0, "CU1009", 7, 1, &name, bars.data(), n, false, true);
  }
}
BENCHMARK_CAPTURE(BM_TickOf, EmaLine, "X:EMA(C,12);")->Arg(15000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TickOf, EmaInStickLine, "STICKLINE(1,EMA(C,12),0,1,0);")
    ->Arg(15000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
