// Evaluation of compiled expressions at one bar. Nothing here allocates and
// nothing fails: division by zero, unknown items and missing data give 0.
#pragma once

#include <cstdint>

#include "formula/CVxIndexExpression.h"
#include "formula/EvalContext.h"

// The expression's value at ctx.index; 0 for a null or empty expression.
double EvaluateRpn(const CVxIndexExpression* expr, const EvalContext& ctx);
// The value of one operand item of `expr`.
double EvaluateRpnItem(const CVxIndexExpression* expr, const RpnItem& item, const EvalContext& ctx);

// Index of the bar with `time`, else of the last bar before it; -1 when the
// list is empty or time lies before the first bar.
int FindBarAtOrBefore(const KLineBar* bars, std::uint32_t count, std::uint32_t time);
