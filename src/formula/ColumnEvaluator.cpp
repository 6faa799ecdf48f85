#include "formula/ColumnEvaluator.h"

#include <algorithm>
#include <cstring>

#include "formula/BuiltinEvaluators.h"
#include "formula/VxIndex.h"

namespace {

constexpr std::uint32_t kBlockBars = 128;
constexpr std::uint32_t kMaxDepth = 24;  // deeper expressions go bar by bar

using Column = double[kBlockBars];

// A stack entry: a column of values, or one value for every bar (constants
// and parameters, kept unexpanded until combined with a column).
struct Entry {
  bool uniform;
  double value;
};

// True when every item is a pure operand or a known operator, the stack stays
// within kMaxDepth and the expression is well formed.
bool Qualifies(const CVxIndexExpression* expr, const EvalContext& ctx, const double* out) {
  if (!expr || expr->count < 2 || !expr->items || expr->count > expr->Capacity() || !ctx.bars) return false;
  std::uint32_t depth = 0;
  for (std::uint32_t i = 0; i < expr->count; ++i) {
    const RpnItem& item = expr->items[i];
    switch (item.kind) {
      case kRpnOperator:
        if (item.op < kOpMultiply || item.op > kOpOr || depth < 2) return false;
        --depth;
        continue;
      case kRpnConstant:
      case kRpnParameter:
        break;
      case kRpnVariable: {
        if (item.ordinal < 0 || static_cast<std::uint32_t>(item.ordinal) >= ctx.variableTableCount) return false;
        if (ctx.variableTable[item.ordinal].values == out) return false;
        break;
      }
      case kRpnFunction: {
        const CVxIndexExpressionFunction* call = expr->CallAt(item.ordinal);
        if (!call || call->barPriceOffset < 0) return false;
        break;
      }
      default:
        return false;
    }
    if (++depth > kMaxDepth) return false;
  }
  return depth == 1;
}

void LoadOperand(const CVxIndexExpression* expr, const RpnItem& item, const EvalContext& ctx, std::uint32_t from,
                 std::uint32_t n, Entry& entry, double* col) {
  entry.uniform = false;
  switch (item.kind) {
    case kRpnConstant:
    case kRpnParameter:
      entry.uniform = true;
      entry.value = EvaluateRpnItem(expr, item, ctx);
      return;
    case kRpnVariable: {
      const VariableValues& slot = ctx.variableTable[item.ordinal];
      if (slot.values && from + n <= slot.capacity) {
        std::copy(slot.values + from, slot.values + from + n, col);
        return;
      }
      for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint32_t bar = from + j;
        col[j] = slot.values && bar < slot.capacity ? slot.values[bar] : 0.0;
      }
      return;
    }
    default: {  // a bar price
      const int offset = expr->CallAt(item.ordinal)->barPriceOffset;
      const auto* base = reinterpret_cast<const char*>(ctx.bars + from) + offset;
      for (std::uint32_t j = 0; j < n; ++j) {
        std::uint32_t raw;
        std::memcpy(&raw, base + j * sizeof(KLineBar), sizeof raw);
        col[j] = BarPrice(ctx, raw);
      }
    }
  }
}

template <typename F>
void Combine(Entry& le, double* l, const Entry& re, const double* r, std::uint32_t n, F f) {
  if (le.uniform && re.uniform) {
    le.value = f(le.value, re.value);
  } else if (le.uniform) {
    const double a = le.value;
    for (std::uint32_t j = 0; j < n; ++j) l[j] = f(a, r[j]);
    le.uniform = false;
  } else if (re.uniform) {
    const double b = re.value;
    for (std::uint32_t j = 0; j < n; ++j) l[j] = f(l[j], b);
  } else {
    for (std::uint32_t j = 0; j < n; ++j) l[j] = f(l[j], r[j]);
  }
}

inline double Truth(bool b) { return b ? 1.0 : 0.0; }

// The operators as EvaluateRpn applies them; evaluating a pure operand that
// "/", AND or OR would skip changes nothing.
void ApplyColumns(std::uint8_t op, Entry& le, double* l, const Entry& re, const double* r, std::uint32_t n) {
  auto apply = [&](auto f) { Combine(le, l, re, r, n, f); };
  switch (op) {
    case kOpMultiply:
      return apply([](double a, double b) { return a * b; });
    case kOpDivide:
      return apply([](double a, double b) { return b == 0.0 ? 0.0 : a / b; });
    case kOpAdd:
      return apply([](double a, double b) { return a + b; });
    case kOpSubtract:
      return apply([](double a, double b) { return a - b; });
    case kOpLess:
      return apply([](double a, double b) { return Truth(a < b); });
    case kOpGreater:
      return apply([](double a, double b) { return Truth(a > b); });
    case kOpLessEqual:
      return apply([](double a, double b) { return Truth(a <= b); });
    case kOpGreaterEqual:
      return apply([](double a, double b) { return Truth(a >= b); });
    case kOpEqual:
      return apply([](double a, double b) { return Truth(a == b); });
    case kOpNotEqual:
      return apply([](double a, double b) { return Truth(a != b); });
    case kOpAnd:
      return apply([](double a, double b) { return a == 0.0 ? 0.0 : Truth(b != 0.0); });
    default:
      return apply([](double a, double b) { return a != 0.0 ? 1.0 : Truth(b != 0.0); });
  }
}

}  // namespace

bool EvaluateRpnColumns(const CVxIndexExpression* expr, const EvalContext& ctx, std::uint32_t first, std::uint32_t end,
                        double* out) {
  if (first >= end || end > ctx.barCount || !Qualifies(expr, ctx, out)) return false;
  Column stack[kMaxDepth];
  Entry entries[kMaxDepth];
  for (std::uint32_t from = first; from < end; from += kBlockBars) {
    const std::uint32_t n = std::min(kBlockBars, end - from);
    std::uint32_t top = 0;
    for (std::uint32_t i = 0; i < expr->count; ++i) {
      const RpnItem& item = expr->items[i];
      if (item.kind == kRpnOperator) {
        ApplyColumns(item.op, entries[top - 2], stack[top - 2], entries[top - 1], stack[top - 1], n);
        --top;
      } else {
        LoadOperand(expr, item, ctx, from, n, entries[top], stack[top]);
        ++top;
      }
    }
    if (entries[0].uniform) {
      std::fill(out + from, out + from + n, entries[0].value);
    } else {
      std::copy(stack[0], stack[0] + n, out + from);
    }
  }
  return true;
}
