#include "formula/ColumnEvaluator.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "formula/BuiltinEvaluators.h"
#include "formula/VxIndex.h"

namespace {

constexpr std::uint32_t kMaxDepth = 24;  // deeper expressions go bar by bar

using Column = double[kColumnBlockBars];

// A stack entry: a column of values (in its own buffer or viewed in place:
// a price column, a variable's values), or one value for every bar
// (constants and parameters, kept unexpanded until combined with a column).
struct Entry {
  bool uniform;
  double value;
  const double* data;
};

int PriceSlot(int offset) {
  switch (offset) {
    case offsetof(KLineBar, close):
      return 0;
    case offsetof(KLineBar, open):
      return 1;
    case offsetof(KLineBar, high):
      return 2;
    case offsetof(KLineBar, low):
      return 3;
    default:
      return 4;  // settle
  }
}

void LoadOperand(const CVxIndexExpression* expr, const RpnItem& item, const EvalContext& ctx, BlockPrices& prices,
                 Entry& entry, double* own) {
  entry.uniform = false;
  const std::uint32_t from = prices.from();
  const std::uint32_t n = prices.size();
  switch (item.kind) {
    case kRpnConstant:
    case kRpnParameter:
      entry.uniform = true;
      entry.value = EvaluateRpnItem(expr, item, ctx);
      return;
    case kRpnVariable: {
      const VariableValues& slot = ctx.variableTable[item.ordinal];
      if (slot.values && from + n <= slot.capacity) {
        entry.data = slot.values + from;
        return;
      }
      for (std::uint32_t j = 0; j < n; ++j) {
        const std::uint32_t bar = from + j;
        own[j] = slot.values && bar < slot.capacity ? slot.values[bar] : 0.0;
      }
      entry.data = own;
      return;
    }
    default:  // a bar price
      entry.data = prices.Column(ctx, expr->CallAt(item.ordinal)->barPriceOffset);
  }
}

// Applies f bar by bar into `out` (the left entry's own buffer).
template <typename F>
void Combine(Entry& le, double* out, const Entry& re, std::uint32_t n, F f) {
  if (le.uniform && re.uniform) {
    le.value = f(le.value, re.value);
    return;
  }
  if (le.uniform) {
    const double a = le.value;
    for (std::uint32_t j = 0; j < n; ++j) out[j] = f(a, re.data[j]);
  } else if (re.uniform) {
    const double b = re.value;
    for (std::uint32_t j = 0; j < n; ++j) out[j] = f(le.data[j], b);
  } else {
    for (std::uint32_t j = 0; j < n; ++j) out[j] = f(le.data[j], re.data[j]);
  }
  le.uniform = false;
  le.data = out;
}

inline double Truth(bool b) { return b ? 1.0 : 0.0; }

// The operators as EvaluateRpn applies them; evaluating a pure operand that
// "/", AND or OR would skip changes nothing.
void ApplyColumns(std::uint8_t op, Entry& le, double* out, const Entry& re, std::uint32_t n) {
  auto apply = [&](auto f) { Combine(le, out, re, n, f); };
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

const double* BlockPrices::Column(const EvalContext& ctx, int offset) {
  const int slot = PriceSlot(offset);
  double* col = columns_[slot];
  if (!(loaded_ & (1u << slot))) {
    const auto* base = reinterpret_cast<const char*>(ctx.bars + from_) + offset;
    for (std::uint32_t j = 0; j < n_; ++j) {
      std::uint32_t raw;
      std::memcpy(&raw, base + j * sizeof(KLineBar), sizeof raw);
      col[j] = BarPrice(ctx, raw);
    }
    loaded_ |= 1u << slot;
  }
  return col;
}

bool ColumnsQualify(const CVxIndexExpression* expr, const EvalContext& ctx, std::uint32_t end, const double* out) {
  if (!expr || expr->count < 2 || !expr->items || expr->count > expr->Capacity() || !ctx.bars || end > ctx.barCount) {
    return false;
  }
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
      case kRpnVariable:
        if (item.ordinal < 0 || static_cast<std::uint32_t>(item.ordinal) >= ctx.variableTableCount) return false;
        if (ctx.variableTable[item.ordinal].values == out) return false;
        break;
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

void EvaluateColumnBlock(const CVxIndexExpression* expr, const EvalContext& ctx, BlockPrices& prices, double* out) {
  Column buffers[kMaxDepth];
  Entry entries[kMaxDepth];
  const std::uint32_t n = prices.size();
  std::uint32_t top = 0;
  for (std::uint32_t i = 0; i < expr->count; ++i) {
    const RpnItem& item = expr->items[i];
    if (item.kind == kRpnOperator) {
      ApplyColumns(item.op, entries[top - 2], buffers[top - 2], entries[top - 1], n);
      --top;
    } else {
      LoadOperand(expr, item, ctx, prices, entries[top], buffers[top]);
      ++top;
    }
  }
  double* dest = out + prices.from();
  if (entries[0].uniform) {
    std::fill(dest, dest + n, entries[0].value);
  } else {
    std::copy(entries[0].data, entries[0].data + n, dest);
  }
}

bool EvaluateRpnColumns(const CVxIndexExpression* expr, const EvalContext& ctx, std::uint32_t first, std::uint32_t end,
                        double* out) {
  if (first >= end || !ColumnsQualify(expr, ctx, end, out)) return false;
  BlockPrices prices;
  for (std::uint32_t from = first; from < end; from += kColumnBlockBars) {
    prices.Reset(from, std::min(kColumnBlockBars, end - from));
    EvaluateColumnBlock(expr, ctx, prices, out);
  }
  return true;
}
