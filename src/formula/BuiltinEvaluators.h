// The evaluators behind the built-in function table, by family. Each follows
// the calling convention of CVxIndexExpression.h. Internal to the formula folder.
#pragma once

#include "formula/CVxIndexExpression.h"
#include "formula/Evaluator.h"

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

// Functions over earlier or later bars (window, statistics, reference,
// parabolic and whole-series families) come with the evaluator state cache;
// until then their records point here and give 0.
KALO_BUILTIN(BuiltinPending);

#undef KALO_BUILTIN

// A raw bar price divided by the context's (unsigned) price divisor.
inline double BarPrice(const EvalContext& ctx, std::uint32_t raw) {
  return static_cast<double>(raw) / static_cast<double>(static_cast<std::uint32_t>(ctx.priceDivisor));
}

// Offset in KLineBar of the raw price an evaluator returns divided by the
// price divisor (the price evaluators above), -1 for every other evaluator.
int BarPriceOffsetOf(BuiltinEvaluator evaluator);

// The value of an argument at the context's bar; 0 for a missing argument.
inline double EvalArg(const CVxIndexFunctionParam* arg, const EvalContext& ctx) {
  return arg ? EvaluateRpn(arg, ctx) : 0.0;
}
inline const CVxIndexFunctionParam* NextArg(const CVxIndexFunctionParam* arg) { return arg ? arg->next : nullptr; }
