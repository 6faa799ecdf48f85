// Formula evaluation speed: one expression at one bar, and a whole indicator
// over a chart's bars beside a hand-written loop computing the same values.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "formula/CalculateIndex.h"
#include "formula/Evaluator.h"
#include "formula/FormulaCompiler.h"
#include "formula/FormulaMemory.h"
#include "formula/VxIndex.h"

// Every heap allocation of the process is counted, so a benchmark can show
// that a calculation pass makes none once its arrays are sized.
// (GCC cannot see that these replace the global pair, hence the warning off.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<std::size_t> heapAllocations{0};
// malloc may return null for size 0, while operator new has to return a real pointer, hence at
// least one byte. The default new[] calls this function, so arrays are counted too. Relaxed order
// is enough because the counter guards no other data.
void* operator new(std::size_t size) {
  heapAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both forms of delete must release it
// with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
// The count never goes down on a delete. Callers take it before and after a loop and use the
// difference.
std::size_t BenchHeapAllocations() { return heapAllocations.load(); }

namespace {

// Fixed-seed bars for repeatable runs. The price moves by -100 to +100 a bar; the step is
// unsigned, so 40 - 100 wraps round and the addition wraps back, which lowers the price by 60.
std::vector<KLineBar> Bars(std::uint32_t n) {
  std::vector<KLineBar> bars(n);
  std::uint32_t x = 1, price = 350000;
  for (std::uint32_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    price += (x >> 16) % 201 - 100;
    KLineBar& b = bars[i];
    std::memset(&b, 0, sizeof b);
    // The top field starts at 2000 and rises by one every 300 bars while the lower fields stay at
    // 1. Time thus never runs backwards, but 300 bars in a row share one value.
    b.time = (2000u + i / 300) << 20 | 1u << 16 | 1u << 11;
    b.close = price;
    b.open = price + (x >> 8) % 61 - 30;
    // High starts from the larger of open and close and low from the smaller, so high is never
    // below low and H-L+1 in the formula is at least 1.
    b.high = std::max(b.close, b.open) + (x >> 4) % 40;
    b.low = std::min(b.close, b.open) - (x >> 12) % 40;
  }
  return bars;
}

STKNAME Instrument() {
  STKNAME n;
  std::memset(&n, 0, sizeof n);
  n.market = 3;
  std::strcpy(n.code, "CU1009");
  // Must agree with the 10.0 passed to HandWritten, or the check of the two results fails.
  n.priceDivisor = 10;
  return n;
}

// A ten-line arithmetic formula, and the same lines written by hand below.
const char kTenLines[] =
    "A:C*2-O;"
    "B:(H+L)/2;"
    "D:A-B;"
    "E:D*D+1;"
    "F:(O+C+H+L)/4;"
    "G:F/A;"
    "I:(C-L)/(H-L+1);"
    "J:G*100+I;"
    "K:(A+B+F)/3-C;"
    "M:K*K-J/2;";

// A zero divisor gives 0 instead of infinity or NaN.
inline double Div(double l, double r) { return r == 0 ? 0.0 : l / r; }

// The same ten lines written by hand.
void HandWritten(const KLineBar* bars, std::uint32_t n, double divisor, std::vector<double>* out) {
  for (std::uint32_t i = 0; i < n; ++i) {
    const double c = bars[i].close / divisor, o = bars[i].open / divisor;
    const double h = bars[i].high / divisor, l = bars[i].low / divisor;
    const double a = c * 2 - o;
    const double b = (h + l) / 2;
    const double d = a - b;
    const double e = d * d + 1;
    const double f = (o + c + h + l) / 4;
    const double g = Div(f, a);
    // Named ii because i is already the bar index; it is the formula's line I.
    const double ii = Div(c - l, h - l + 1);
    const double j = g * 100 + ii;
    const double k = (a + b + f) / 3 - c;
    const double m = k * k - j / 2;
    // The order follows the lines of kTenLines, because the check compares out[v] with variable v.
    // Reorder both together.
    const double values[10] = {a, b, d, e, f, g, ii, j, k, m};
    for (int v = 0; v < 10; ++v) out[v][i] = values[v];
  }
}

void BM_EvaluateRpn21Items(benchmark::State& state) {
  // 21 items (binary operators make the count odd).
  CVxIndex indicator;
  if (!CompileFormula(&indicator, "X:(C-O)*(H-L)+(C+O)/2-(H+L)/3*2;", true)) state.SkipWithError("compile");
  // The indicator owns the expression, so this pointer is good while the indicator lives and is
  // not compiled again.
  const CVxIndexExpression* expr = indicator.GetVariable(0)->expression.get();
  const std::vector<KLineBar> bars = Bars(1024);
  const STKNAME name = Instrument();
  EvalContext ctx;
  ctx.instrument = &name;
  ctx.bars = bars.data();
  ctx.barCount = 1024;
  ctx.priceDivisor = 10;
  ctx.indicator = &indicator;
  std::uint32_t i = 0;
  for (auto _ : state) {
    // The mask walks the bars in a circle: after 1023 comes 0. It works because the bar count,
    // 1024, is a power of two, so change both together.
    ctx.index = i++ & 1023;
    benchmark::DoNotOptimize(EvaluateRpn(expr, ctx));
  }
  // The rate is items per second, and inverting it gives seconds per item. A million iterations of
  // 21 items in 0.42 s is 50 million items a second, or 20 ns each.
  state.counters["ns_per_item"] = benchmark::Counter(static_cast<double>(state.iterations()) * expr->count,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["items"] = expr->count;
}
BENCHMARK(BM_EvaluateRpn21Items);

void BM_CalculateIndexTenLines(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::vector<KLineBar> bars = Bars(n);
  const STKNAME name = Instrument();
  CVxIndex indicator;
  if (!CompileFormula(&indicator, kTenLines, true)) state.SkipWithError("compile");
  CalculateIndex(&indicator, 0, "CU1009", 7, 1, &name, bars.data(), n, false, false);  // sizes the arrays
  // Spot check against the hand-written loop.
  std::vector<double> expected[10];
  for (auto& e : expected) e.resize(n);
  HandWritten(bars.data(), n, 10.0, expected);
  for (int v = 0; v < 10; ++v) {
    // Compares the last bar exactly, with no tolerance, so the hand-written loop must do its
    // arithmetic in the same order as the formula.
    if (indicator.GetVariable(v)->GetValue(n - 1) != expected[v][n - 1]) state.SkipWithError("values differ");
  }
  const std::size_t heapBefore = heapAllocations.load();
  // Formula memory has its own count beside the heap's, and both are read after the sizing pass.
  // Their growth is added up, so a pass that allocates nothing reports 0.
  const std::size_t blocksBefore = FormulaMemAllocCount();
  for (auto _ : state) {
    CalculateIndex(&indicator, 0, "CU1009", 7, 1, &name, bars.data(), n, false, false);
  }
  const double passes = static_cast<double>(state.iterations());
  state.counters["allocs_per_pass"] =
      (heapAllocations.load() - heapBefore + FormulaMemAllocCount() - blocksBefore) / passes;
  state.counters["ns_per_bar"] =
      benchmark::Counter(passes * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CalculateIndexTenLines)->Arg(15000)->Arg(50000)->Unit(benchmark::kMicrosecond);

void BM_HandWrittenTenLines(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const std::vector<KLineBar> bars = Bars(n);
  std::vector<double> out[10];
  for (auto& o : out) o.resize(n);
  for (auto _ : state) {
    HandWritten(bars.data(), n, 10.0, out);
    // Makes the compiler assume the output arrays are read, so it cannot drop the stores.
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_bar"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HandWrittenTenLines)->Arg(15000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
