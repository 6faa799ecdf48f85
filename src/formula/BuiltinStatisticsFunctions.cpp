// Standard deviations: the roots of the window variances (computed with the
// window functions), 0 where the variance is not above 0.
#include <cmath>

#include "formula/BuiltinEvaluators.h"

namespace {

double Root(double variance) { return variance > 0 ? std::sqrt(variance) : 0.0; }

}  // namespace

double BuiltinStd(const EvalContext& c, const CVxIndexFunctionParam* a) { return Root(BuiltinVar(c, a)); }
double BuiltinStdp(const EvalContext& c, const CVxIndexFunctionParam* a) { return Root(BuiltinVarp(c, a)); }
