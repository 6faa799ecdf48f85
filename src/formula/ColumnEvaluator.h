// Evaluation of one expression over a range of bars a block of bars at a
// time, item by item, instead of bar by bar. Used only for expressions whose
// operands have no effects and do not depend on the bars being computed now
// (constants, parameters, bar prices, other variables' finished values), where
// it gives exactly the values of EvaluateRpn at each bar.
#pragma once

#include <cstdint>

#include "formula/CVxIndexExpression.h"
#include "formula/EvalContext.h"

// Values of `expr` at bars first .. end - 1 into out[first .. end). False,
// with nothing written, when the expression does not qualify; the caller then
// evaluates bar by bar. `out` is the block being filled: a variable item that
// reads it (a statement naming itself) disqualifies the expression.
bool EvaluateRpnColumns(const CVxIndexExpression* expr, const EvalContext& ctx, std::uint32_t first, std::uint32_t end,
                        double* out);
