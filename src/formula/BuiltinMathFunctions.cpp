// Arithmetic, mathematical, colour and logical functions. Each evaluates its
// arguments at the current bar only; which arguments it evaluates, and in
// which order, is part of its definition. Non-finite values (NaN, infinity)
// pass through as values: nothing here converts them to integers.
#include <cmath>

#include "formula/BuiltinEvaluators.h"

namespace {

// Turns a plain function of one number into an evaluator. F is a template argument, so each use
// becomes a function of its own with no pointer passed at run time. A missing argument counts as 0
// through EvalArg.
template <double (*F)(double)>
double Unary(const EvalContext& ctx, const CVxIndexFunctionParam* args) {
  return F(EvalArg(args, ctx));
}

// These small wrappers give the template one exact double function to name, as the std versions
// are overloaded.
double Abs(double x) { return std::fabs(x); }
double Ceiling(double x) { return std::ceil(x); }
double Floor(double x) { return std::floor(x); }
// Cuts toward zero, so -2.8 gives -2 where Floor gives -3.
double IntPart(double x) { return x >= 0 ? std::floor(x) : std::ceil(x); }
// Keeps the sign of x: -2.8 - (-2) = -0.8. An infinite x gives NaN, as infinity minus infinity has
// no value.
double FracPart(double x) { return x >= 0 ? x - std::floor(x) : x - std::ceil(x); }
// Subtracting from 0 turns 0 into plain 0, where -x would give negative zero.
double Reverse(double x) { return 0 - x; }
double Sgn(double x) { return x > 0 ? 1.0 : (x == 0 ? 0.0 : -1.0); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
// Outside -1 to 1 the result is NaN. Asin and Acos do not replace it with 0 as Sqrt and the
// logarithms do.
double Asin(double x) { return std::asin(x); }
double Acos(double x) { return std::acos(x); }
double Atan(double x) { return std::atan(x); }
double Exp(double x) { return std::exp(x); }
// Written as x > 0 so that NaN, which fails the test, gives 0 like the negative values. Ln and
// Log10 work the same way.
double Sqrt(double x) { return x > 0 ? std::sqrt(x) : 0.0; }
double Ln(double x) { return x > 0 ? std::log(x) : 0.0; }
double Log10(double x) { return x > 0 ? std::log10(x) : 0.0; }
// NaN is not equal to 0 and so counts as true here, as it does for the condition of BuiltinIf.
double Not(double x) { return x == 0 ? 1.0 : 0.0; }

// trunc(component + 0.5) masked to 8 bits; only called with finite values.
std::uint32_t ColourByte(double component) {
  // The reduction is done in floating point because converting a double outside the integer's
  // range is undefined. 300 gives 44, and 255.5 rounds to 256 and gives 0.
  double m = std::fmod(std::trunc(component + 0.5), 256.0);
  // fmod keeps the sign of its first operand: -2 becomes trunc(-1.5) = -1, then 255.
  if (m < 0) m += 256.0;
  return static_cast<std::uint32_t>(m);
}

}  // namespace

double BuiltinAbs(const EvalContext& c, const CVxIndexFunctionParam* a) { return Unary<Abs>(c, a); }
double BuiltinCeiling(const EvalContext& c, const CVxIndexFunctionParam* a) { return Unary<Ceiling>(c, a); }
double BuiltinFloor(const EvalContext& c, const CVxIndexFunctionParam* a) { return Unary<Floor>(c, a); }
double BuiltinIntPart(const EvalContext& c, const CVxIndexFunctionParam* a) { return Unary<IntPart>(c, a); }
double BuiltinFracPart(const EvalContext& c, const CVxIndexFunctionParam* a) { return Unary<FracPart>(c, a); }
double BuiltinReverse(const EvalContext& c, const CVxIndexFunctionParam* a) { return Unary<Reverse>(c, a); }
double BuiltinSgn(const EvalContext& c, const CVxIndexFunctionParam* a) { return Unary<Sgn>(c, a); }
double BuiltinSin(const EvalContext& c, const CVxIndexFunctionParam* a) { return Unary<Sin>(c, a); }
double BuiltinCos(const EvalContext& c, const CVxIndexFunctionParam* a) { return Unary<Cos>(c, a); }
double BuiltinTan(const EvalContext& c, const CVxIndexFunctionParam* a) { return Unary<Tan>(c, a); }
double BuiltinAsin(const EvalContext& c, const CVxIndexFunctionParam* a) { return Unary<Asin>(c, a); }
double BuiltinAcos(const EvalContext& c, const CVxIndexFunctionParam* a) { return Unary<Acos>(c, a); }
double BuiltinAtan(const EvalContext& c, const CVxIndexFunctionParam* a) { return Unary<Atan>(c, a); }
double BuiltinExp(const EvalContext& c, const CVxIndexFunctionParam* a) { return Unary<Exp>(c, a); }
double BuiltinSqrt(const EvalContext& c, const CVxIndexFunctionParam* a) { return Unary<Sqrt>(c, a); }
double BuiltinLn(const EvalContext& c, const CVxIndexFunctionParam* a) { return Unary<Ln>(c, a); }
double BuiltinLog(const EvalContext& c, const CVxIndexFunctionParam* a) { return Unary<Log10>(c, a); }
double BuiltinNot(const EvalContext& c, const CVxIndexFunctionParam* a) { return Unary<Not>(c, a); }

// B first; A only when B is not 0.
double BuiltinMod(const EvalContext& ctx, const CVxIndexFunctionParam* args) {
  const double b = EvalArg(NextArg(args), ctx);
  // With B at 0, calls nested in A do not run at this bar.
  if (b == 0) return 0.0;
  // The result takes the sign of A and may have a fraction: MOD(-13,10) is -3 and MOD(5.5,2) is
  // 1.5.
  return std::fmod(EvalArg(args, ctx), b);
}

double BuiltinMax(const EvalContext& ctx, const CVxIndexFunctionParam* args) {
  double result = EvalArg(args, ctx);
  for (const CVxIndexFunctionParam* a = NextArg(args); a; a = a->next) {
    const double v = EvaluateRpn(a, ctx);
    // Not the same as result < v: a NaN on either side also makes v the result, so MAX(1,NaN,3)
    // goes 1, NaN, 3.
    if (!(result >= v)) result = v;
  }
  return result;
}

double BuiltinMin(const EvalContext& ctx, const CVxIndexFunctionParam* args) {
  double result = EvalArg(args, ctx);
  for (const CVxIndexFunctionParam* a = NextArg(args); a; a = a->next) {
    const double v = EvaluateRpn(a, ctx);
    // Here a NaN v is passed over, while a NaN first argument stays to the end, unlike in
    // BuiltinMax.
    if (result > v) result = v;
  }
  return result;
}

double BuiltinPow(const EvalContext& ctx, const CVxIndexFunctionParam* args) {
  const double a = EvalArg(args, ctx);
  const double b = EvalArg(NextArg(args), ctx);
  // std::pow would give an infinity here. A zero exponent is not caught, so POW(0,0) is 1.
  if (a == 0 && b < 0) return 0.0;
  return std::pow(a, b);
}

// A non-finite component has no colour byte; the result is then that value.
double BuiltinColorRgb(const EvalContext& ctx, const CVxIndexFunctionParam* args) {
  const CVxIndexFunctionParam* g = NextArg(args);
  const double r = EvalArg(args, ctx);
  const double gv = EvalArg(g, ctx);
  const double b = EvalArg(NextArg(g), ctx);
  for (double v : {r, gv, b}) {
    // When several are non-finite, the first in the order R, G, B is returned.
    if (!std::isfinite(v)) return v;
  }
  // Red is the lowest byte: (255,128,0) gives 255 + 128 * 256 = 33023.
  return ColourByte(r) + ColourByte(gv) * 256.0 + ColourByte(b) * 65536.0;
}

// X first; then only the branch it selects.
double BuiltinIf(const EvalContext& ctx, const CVxIndexFunctionParam* args) {
  const CVxIndexFunctionParam* a = NextArg(args);
  if (EvalArg(args, ctx) != 0) return EvalArg(a, ctx);
  return EvalArg(NextArg(a), ctx);
}

// A, then B; C only when B <= A.
double BuiltinRange(const EvalContext& ctx, const CVxIndexFunctionParam* args) {
  const CVxIndexFunctionParam* bArg = NextArg(args);
  const double a = EvalArg(args, ctx);
  const double b = EvalArg(bArg, ctx);
  // Negated so that a NaN in A or B also ends here with 0.
  if (!(b <= a)) return 0.0;
  return a <= EvalArg(NextArg(bArg), ctx) ? 1.0 : 0.0;
}

double BuiltinBetween(const EvalContext& ctx, const CVxIndexFunctionParam* args) {
  const CVxIndexFunctionParam* bArg = NextArg(args);
  const double a = EvalArg(args, ctx);
  const double b = EvalArg(bArg, ctx);
  const double c = EvalArg(NextArg(bArg), ctx);
  // B and C may come in either order: BETWEEN(5,10,1) is 1 through the second half, where
  // RANGE(5,10,1) is 0. Unlike RANGE, C is evaluated every time.
  return (b <= a && a <= c) || (c <= a && a <= b) ? 1.0 : 0.0;
}
