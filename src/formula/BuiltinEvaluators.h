// The evaluators behind the built-in function table, by family. Each follows
// the calling convention of CVxIndexExpression.h. Internal to the formula folder.
#pragma once

#include "formula/CVxIndexExpression.h"
#include "formula/Evaluator.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#define KALO_BUILTIN(name) double name(const EvalContext& ctx, const CVxIndexFunctionParam* args)

// Bar data, time and instrument.
KALO_BUILTIN(BuiltinClose);
KALO_BUILTIN(BuiltinOpen);
KALO_BUILTIN(BuiltinHigh);
KALO_BUILTIN(BuiltinLow);
KALO_BUILTIN(BuiltinSettle);
KALO_BUILTIN(BuiltinVol);
KALO_BUILTIN(BuiltinAmount);
KALO_BUILTIN(BuiltinIsUp);
KALO_BUILTIN(BuiltinIsDown);
KALO_BUILTIN(BuiltinIsEqual);
KALO_BUILTIN(BuiltinIsLastBar);
KALO_BUILTIN(BuiltinBarPos);
KALO_BUILTIN(BuiltinBarStatus);
KALO_BUILTIN(BuiltinDataCount);
KALO_BUILTIN(BuiltinBarsCount);
KALO_BUILTIN(BuiltinDate);
KALO_BUILTIN(BuiltinYear);
KALO_BUILTIN(BuiltinMonth);
KALO_BUILTIN(BuiltinDay);
KALO_BUILTIN(BuiltinHour);
KALO_BUILTIN(BuiltinMinute);
KALO_BUILTIN(BuiltinTime);
KALO_BUILTIN(BuiltinTime0);
KALO_BUILTIN(BuiltinWeekday);
KALO_BUILTIN(BuiltinCurrentDate);
KALO_BUILTIN(BuiltinCurrentTime);
KALO_BUILTIN(BuiltinT0ToTime);
KALO_BUILTIN(BuiltinTimeToT0);
KALO_BUILTIN(BuiltinDataPeriod);
KALO_BUILTIN(BuiltinStkType);
KALO_BUILTIN(BuiltinIsStock);

// Arithmetic, mathematical, colour and logical.
KALO_BUILTIN(BuiltinAbs);
KALO_BUILTIN(BuiltinCeiling);
KALO_BUILTIN(BuiltinFloor);
KALO_BUILTIN(BuiltinIntPart);
KALO_BUILTIN(BuiltinFracPart);
KALO_BUILTIN(BuiltinReverse);
KALO_BUILTIN(BuiltinSgn);
KALO_BUILTIN(BuiltinMod);
KALO_BUILTIN(BuiltinMax);
KALO_BUILTIN(BuiltinMin);
KALO_BUILTIN(BuiltinSin);
KALO_BUILTIN(BuiltinCos);
KALO_BUILTIN(BuiltinTan);
KALO_BUILTIN(BuiltinAsin);
KALO_BUILTIN(BuiltinAcos);
KALO_BUILTIN(BuiltinAtan);
KALO_BUILTIN(BuiltinExp);
KALO_BUILTIN(BuiltinSqrt);
KALO_BUILTIN(BuiltinLn);
KALO_BUILTIN(BuiltinLog);
KALO_BUILTIN(BuiltinPow);
KALO_BUILTIN(BuiltinColorRgb);
KALO_BUILTIN(BuiltinIf);
KALO_BUILTIN(BuiltinNot);
KALO_BUILTIN(BuiltinRange);
KALO_BUILTIN(BuiltinBetween);

// Window functions (state cache, window pool).
KALO_BUILTIN(BuiltinCross);
KALO_BUILTIN(BuiltinLongCross);
KALO_BUILTIN(BuiltinHhv);
KALO_BUILTIN(BuiltinLlv);
KALO_BUILTIN(BuiltinSum);
KALO_BUILTIN(BuiltinCount);
KALO_BUILTIN(BuiltinMa);
KALO_BUILTIN(BuiltinWma);

// Window statistics (statistics pool).
KALO_BUILTIN(BuiltinAvedev);
KALO_BUILTIN(BuiltinDevsq);
KALO_BUILTIN(BuiltinVar);
KALO_BUILTIN(BuiltinVarp);
KALO_BUILTIN(BuiltinStd);
KALO_BUILTIN(BuiltinStdp);

// References to other bars and recursive averages.
KALO_BUILTIN(BuiltinRef);
KALO_BUILTIN(BuiltinRefx);
KALO_BUILTIN(BuiltinValueWhen);
KALO_BUILTIN(BuiltinBarsLast);
KALO_BUILTIN(BuiltinBarsSince);
KALO_BUILTIN(BuiltinSma);
KALO_BUILTIN(BuiltinDma);
KALO_BUILTIN(BuiltinEma);

// Parabolic stops and whole-series functions.
KALO_BUILTIN(BuiltinSar);
KALO_BUILTIN(BuiltinSarKalo);
KALO_BUILTIN(BuiltinZig);
KALO_BUILTIN(BuiltinBackset);
KALO_BUILTIN(BuiltinFilter);

#undef KALO_BUILTIN

// The root of a variance, 0 where it is not above 0 (rounding can leave a
// variance of equal values slightly below 0).
inline double StandardDeviation(double variance) { return variance > 0 ? std::sqrt(variance) : 0.0; }

// ---- The column road: a pass from bar 0 evaluated a block of bars at a time ----
// A lane is one call's column over a block: it takes the argument values of
// bars ctx.index .. ctx.index + count - 1 and writes the function's values
// there into out. The call site's state is carried from the block before (or
// made at bar 0), through the same cache and with the same steps as bar by
// bar. Lanes are set up first and run later, several side by side: each
// keeps its own operations in its own order, so its values are those it
// would give alone, while the processor overlaps the waits of their
// recursions. A Start function returns false, with nothing changed, when the
// call cannot go as a column: it is then evaluated bar by bar.
struct ColumnLane {
  void (*run)(ColumnLane& lane, std::uint32_t begin, std::uint32_t end);  // the values of block bars begin .. end - 1
  void (*finish)(ColumnLane& lane);                                       // after the last bar: the state kept
  EvalContext ctx;                                                        // at the block's first bar
  const CVxIndexFunctionParam* x;
  const double* xs;  // X at each bar
  const double* ps;  // EMA's N, DMA's A at each bar
  double* out;
  std::uint32_t count;
  void* state;
  int list;
  double n, m, y;
};

// HHV, LLV, SUM, COUNT, MA, WMA, EMA2, AVEDEV, DEVSQ, VAR, VARP, STD, STDP.
bool IsWindowEvaluator(BuiltinEvaluator evaluator);
bool StartWindowLane(BuiltinEvaluator evaluator, const EvalContext& ctx, const CVxIndexFunctionParam* x, double n,
                     const double* xs, std::uint32_t count, double* out, ColumnLane* lane);
// EMA (ps: N at each bar) and DMA (ps: A at each bar); ps null: `p` at every bar.
bool StartRecursionLane(BuiltinEvaluator evaluator, const EvalContext& ctx, const CVxIndexFunctionParam* x,
                        const double* xs, const double* ps, double p, std::uint32_t count, double* out,
                        ColumnLane* lane);
// SMA with the same N and M at every bar of the block.
bool StartSmaLane(const EvalContext& ctx, const CVxIndexFunctionParam* x, double n, double m, const double* xs,
                  std::uint32_t count, double* out, ColumnLane* lane);
// Two MA lanes of full windows in one loop, each with its own steps in its
// own order; false, nothing run, when the pair does not qualify.
bool RunWindowPair(ColumnLane& a, ColumnLane& b, std::uint32_t begin, std::uint32_t end);
// Whether the values p and q hold for bars begin .. end - 1 lie apart.
inline bool LanesApart(const double* p, const double* q, std::uint32_t begin, std::uint32_t end) {
  const auto pb = reinterpret_cast<std::uintptr_t>(p + begin), qb = reinterpret_cast<std::uintptr_t>(q + begin);
  const std::uintptr_t bytes = (end - begin) * sizeof(double);
  return pb + bytes <= qb || qb + bytes <= pb;
}
// Lanes that wait at most, side by side.
inline constexpr std::size_t kMaxWaitingLanes = 64;
// Runs lanes of one block side by side, a few bars of each in turn, in their
// order (a lane may read the values of an earlier one at the same bars),
// then finishes them in that order.
void RunLanes(ColumnLane* lanes, std::size_t count);

// A raw bar price divided by the context's (unsigned) price divisor.
inline double BarPrice(const EvalContext& ctx, std::uint32_t raw) {
  return static_cast<double>(raw) / static_cast<double>(static_cast<std::uint32_t>(ctx.priceDivisor));
}

// Offset in KLineBar of the raw price an evaluator returns divided by the
// price divisor (the price evaluators above), -1 for every other evaluator.
int BarPriceOffsetOf(BuiltinEvaluator evaluator);

// The value of an argument at the context's bar; 0 for a missing argument.
inline double EvalArg(const CVxIndexFunctionParam* arg, const EvalContext& ctx) {
  if (!arg) return 0.0;
  // Counts and factors are mostly constants: read them without the evaluator.
  if (arg->count == 1 && arg->Capacity() != 0 && arg->items[0].kind == kRpnConstant) return arg->items[0].value;
  return EvaluateRpn(arg, ctx);
}
inline const CVxIndexFunctionParam* NextArg(const CVxIndexFunctionParam* arg) { return arg ? arg->next : nullptr; }

// Arguments evaluated at a bar other than their caller's (GUI thread only):
// the work a call site's carried state saves, counted so tests can show that
// a pass stays linear in its bars.
inline std::uint64_t gOtherBarEvaluations = 0;

// The value of an argument at another bar, through a copy of the context.
inline double EvalArgAt(const CVxIndexFunctionParam* arg, const EvalContext& ctx, std::uint32_t bar) {
  ++gOtherBarEvaluations;
  EvalContext at = ctx;
  at.index = bar;
  return EvalArg(arg, at);
}

// A count argument truncated toward zero; false for a negative or NaN value
// (the function's result is then 0). Values beyond 2^32 - 1 are clamped.
inline bool CountArgument(double value, std::uint64_t* n) {
  if (!(value >= 0)) return false;
  *n = value >= 4294967295.0 ? 4294967295u : static_cast<std::uint64_t>(value);
  return true;
}

// trunc(value + 0.5) as a signed count, clamped to +/- 2^31 - 1; 0 for NaN.
inline std::int64_t RoundedCount(double value) {
  const double r = std::trunc(value + 0.5);
  if (!(r == r)) return 0;
  if (r > 2147483647.0) return 2147483647;
  if (r < -2147483647.0) return -2147483647;
  return static_cast<std::int64_t>(r);
}
