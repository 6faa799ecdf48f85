#include "formula/Evaluator.h"

#include <cstring>

#include "formula/BuiltinEvaluators.h"
#include "formula/GuiThread.h"
#include "formula/Operators.h"
#include "formula/VxIndex.h"

namespace {

std::uint64_t calcSerialCounter = 1;

double VariableValue(const EvalContext& ctx, std::int32_t ordinal) {
  if (ordinal >= 0 && static_cast<std::uint32_t>(ordinal) < ctx.variableTableCount) {
    const VariableValues& slot = ctx.variableTable[ordinal];
    return slot.values && ctx.index < slot.capacity ? slot.values[ctx.index] : 0.0;
  }
  const CVxIndexVariable* var = ctx.indicator ? ctx.indicator->GetVariable(ordinal) : nullptr;
  return var ? var->GetValue(ctx.index) : 0.0;
}

double ParameterValue(const EvalContext& ctx, std::int32_t ordinal) {
  const CVxIndex* ind = ctx.indicator;
  if (!ind || ordinal < 0 || static_cast<std::uint32_t>(ordinal) >= ind->paramCount || ordinal >= kMaxIndexParams) {
    return 0.0;
  }
  return ind->params[ordinal].current;
}

double CallValue(const CVxIndexExpression* expr, std::int32_t ordinal, const EvalContext& ctx) {
  const CVxIndexExpressionFunction* call = expr->CallAt(ordinal);
  if (!call) return 0.0;
  if (call->barPriceOffset >= 0) {
    // The same value as the price evaluator, without the call.
    if (!ctx.bars || ctx.index >= ctx.barCount) return 0.0;
    std::uint32_t raw;
    std::memcpy(&raw, reinterpret_cast<const char*>(&ctx.bars[ctx.index]) + call->barPriceOffset, sizeof raw);
    return BarPrice(ctx, raw);
  }
  return call->Call(ctx);
}

// The commonest operands inline; the rest through EvaluateRpnItem.
inline double Operand(const CVxIndexExpression* expr, const RpnItem& item, const EvalContext& ctx) {
  switch (item.kind) {
    case kRpnConstant:
      return item.value;
    case kRpnFunction:
      return CallValue(expr, item.ordinal, ctx);
    case kRpnVariable:
      return VariableValue(ctx, item.ordinal);
    default:
      return EvaluateRpnItem(expr, item, ctx);
  }
}

}  // namespace

std::uint64_t NextCalcSerial() {
  AssertFormulaThread("NextCalcSerial");
  return calcSerialCounter++;
}

EvalContext MakeEvalContext(CVxIndex* indicator, const char* code, std::uint8_t dataKind, std::int32_t unitCount,
                            const STKNAME* instrument, const KLineBar* bars, std::uint32_t barCount,
                            std::int32_t priceDivisor) {
  EvalContext ctx;
  ctx.dataKind = dataKind;
  ctx.unitCount = unitCount;
  if (code) std::strncpy(ctx.code, code, sizeof ctx.code - 1);
  ctx.instrument = instrument;
  ctx.bars = bars;
  ctx.barCount = barCount;
  ctx.priceDivisor = priceDivisor;
  ctx.indicator = indicator;
  return ctx;
}

double EvaluateRpnItem(const CVxIndexExpression* expr, const RpnItem& item, const EvalContext& ctx) {
  switch (item.kind) {
    case kRpnConstant:
      return item.value;
    case kRpnParameter:
      return ParameterValue(ctx, item.ordinal);
    case kRpnFunction:
      return CallValue(expr, item.ordinal, ctx);
    case kRpnVariable:
      return VariableValue(ctx, item.ordinal);
    case kRpnReference: {
      const CVxIndexRefother* ref = expr->ReferenceAt(item.ordinal);
      return ref ? ref->Evaluate(ctx) : 0.0;
    }
    default:  // strings and operators have no value of their own
      return 0.0;
  }
}

// The items are scanned left to right with the scratch half of the item block
// as a stack of operands not yet evaluated (pointers to their items) and of
// operator results: an operator takes the two operands before it, evaluates
// them as it needs them and leaves its result in their place. Each operand
// item is evaluated at most once, when its operator is reached.
double EvaluateRpn(const CVxIndexExpression* expr, const EvalContext& ctx) {
  if (!expr || expr->count == 0 || !expr->items || expr->count > expr->Capacity()) return 0.0;
  const RpnItem* items = expr->items;
  const std::uint32_t n = expr->count;
  if (n == 1) return Operand(expr, items[0], ctx);

  // The scratch half holds Capacity() items of 16 bytes: room for as many
  // pointers followed by as many doubles. A null pointer marks a result.
  static_assert(sizeof(RpnItem) >= sizeof(const RpnItem*) + sizeof(double));
  auto** pending = reinterpret_cast<const RpnItem**>(expr->items + expr->Capacity());
  auto* results = reinterpret_cast<double*>(pending + expr->Capacity());
  auto value = [&](std::uint32_t slot) { return pending[slot] ? Operand(expr, *pending[slot], ctx) : results[slot]; };
  std::uint32_t top = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const RpnItem& item = items[i];
    if (item.kind != kRpnOperator) {
      pending[top++] = &item;
      continue;
    }
    if (top < 2) return 0.0;  // malformed: an operator without two operands
    const std::uint32_t l = top - 2;
    const std::uint32_t r = top - 1;
    double v;
    // "/", AND and OR skip the operand that cannot change their value.
    switch (item.op) {
      case kOpDivide: {
        const double rv = value(r);
        v = rv == 0.0 ? 0.0 : ApplyOperator<kOpDivide>(value(l), rv);
        break;
      }
      case kOpAnd: {
        const double lv = value(l);
        v = lv == 0.0 ? 0.0 : ApplyOperator<kOpAnd>(lv, value(r));
        break;
      }
      case kOpOr: {
        const double lv = value(l);
        v = lv != 0.0 ? 1.0 : ApplyOperator<kOpOr>(lv, value(r));
        break;
      }
      default: {
        const double lv = value(l);
        v = ApplyOperator(item.op, lv, value(r));
      }
    }
    pending[l] = nullptr;
    results[l] = v;
    top = r;
  }
  return top ? value(top - 1) : 0.0;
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
