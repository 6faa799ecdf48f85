#include "formula/Evaluator.h"

#include "formula/VxIndex.h"

namespace {

std::uint64_t calcSerialCounter = 1;

CVxIndexVariable* VariableAt(const EvalContext& ctx, std::int32_t ordinal) {
  if (ordinal >= 0 && static_cast<std::uint32_t>(ordinal) < ctx.variableTableCount) {
    return ctx.variableTable[ordinal];
  }
  return ctx.indicator ? ctx.indicator->GetVariable(ordinal) : nullptr;
}

double ParameterValue(const EvalContext& ctx, std::int32_t ordinal) {
  const CVxIndex* ind = ctx.indicator;
  if (!ind || ordinal < 0 || static_cast<std::uint32_t>(ordinal) >= ind->paramCount || ordinal >= kMaxIndexParams) {
    return 0.0;
  }
  return ind->params[ordinal].current;
}

inline double Truth(bool b) { return b ? 1.0 : 0.0; }

// One binary operator over two operand slots of the scratch stack. Operands
// are evaluated only here, so "/" can skip its left operand when the right one
// is 0 and AND/OR can skip the right one when the left decides.
double ApplyOperator(const CVxIndexExpression* expr, std::uint8_t op, const RpnItem& left, const RpnItem& right,
                     const EvalContext& ctx) {
  switch (op) {
    case kOpDivide: {
      const double r = EvaluateRpnItem(expr, right, ctx);
      if (r == 0.0) return 0.0;
      return EvaluateRpnItem(expr, left, ctx) / r;
    }
    case kOpAnd:
      if (EvaluateRpnItem(expr, left, ctx) == 0.0) return 0.0;
      return Truth(EvaluateRpnItem(expr, right, ctx) != 0.0);
    case kOpOr:
      if (EvaluateRpnItem(expr, left, ctx) != 0.0) return 1.0;
      return Truth(EvaluateRpnItem(expr, right, ctx) != 0.0);
    default:
      break;
  }
  const double l = EvaluateRpnItem(expr, left, ctx);
  const double r = EvaluateRpnItem(expr, right, ctx);
  switch (op) {
    case kOpMultiply:
      return l * r;
    case kOpAdd:
      return l + r;
    case kOpSubtract:
      return l - r;
    case kOpLess:
      return Truth(l < r);
    case kOpGreater:
      return Truth(l > r);
    case kOpLessEqual:
      return Truth(l <= r);
    case kOpGreaterEqual:
      return Truth(l >= r);
    case kOpEqual:
      return Truth(l == r);
    case kOpNotEqual:
      return Truth(l != r);
    default:
      return 0.0;
  }
}

}  // namespace

std::uint64_t NextCalcSerial() { return calcSerialCounter++; }

double EvaluateRpnItem(const CVxIndexExpression* expr, const RpnItem& item, const EvalContext& ctx) {
  switch (item.kind) {
    case kRpnConstant:
      return item.value;
    case kRpnParameter:
      return ParameterValue(ctx, item.ordinal);
    case kRpnFunction: {
      const CVxIndexExpressionFunction* call = expr->CallAt(item.ordinal);
      return call ? call->Call(ctx) : 0.0;
    }
    case kRpnVariable: {
      const CVxIndexVariable* var = VariableAt(ctx, item.ordinal);
      return var ? var->GetValue(ctx.index) : 0.0;
    }
    case kRpnReference: {
      const CVxIndexRefother* ref = expr->ReferenceAt(item.ordinal);
      return ref ? ref->Evaluate(ctx) : 0.0;
    }
    default:  // strings and operators have no value of their own
      return 0.0;
  }
}

// The items are scanned left to right with the scratch half of the item block
// as a stack of operand items not yet evaluated: an operator takes the two
// operands before it, evaluates them as it needs them and leaves a constant
// holding its result. Each operand item is evaluated at most once.
double EvaluateRpn(const CVxIndexExpression* expr, const EvalContext& ctx) {
  if (!expr || expr->count == 0 || !expr->items || expr->count > expr->Capacity()) return 0.0;
  const RpnItem* items = expr->items;
  const std::uint32_t n = expr->count;
  if (n == 1) return EvaluateRpnItem(expr, items[0], ctx);

  RpnItem* stack = expr->items + expr->Capacity();
  std::uint32_t top = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const RpnItem& item = items[i];
    if (item.kind != kRpnOperator) {
      stack[top++] = item;
      continue;
    }
    if (top < 2) return 0.0;  // malformed: an operator without two operands
    const double v = ApplyOperator(expr, item.op, stack[top - 2], stack[top - 1], ctx);
    --top;
    stack[top - 1].kind = kRpnConstant;
    stack[top - 1].value = v;
  }
  return top ? EvaluateRpnItem(expr, stack[top - 1], ctx) : 0.0;
}

int FindBarAtOrBefore(const KLineBar* bars, std::uint32_t count, std::uint32_t time) {
  if (!bars || count == 0 || time < bars[0].time) return -1;
  if (bars[count - 1].time <= time) return static_cast<int>(count - 1);
  // Invariant: bars[lo].time <= time < bars[hi].time.
  std::uint32_t lo = 0;
  std::uint32_t hi = count - 1;
  while (hi - lo > 1) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (bars[mid].time <= time) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return static_cast<int>(lo);
}
