// Standard deviations: the roots of the window variances (computed with the
// window functions), 0 where the variance is not above 0.
#include "formula/BuiltinEvaluators.h"

double BuiltinStd(const EvalContext& c, const CVxIndexFunctionParam* a) { return StandardDeviation(BuiltinVar(c, a)); }
double BuiltinStdp(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return StandardDeviation(BuiltinVarp(c, a));
}
