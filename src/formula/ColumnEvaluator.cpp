#include "formula/ColumnEvaluator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "formula/BuiltinEvaluators.h"
#include "formula/CompileState.h"
#include "formula/GuiThread.h"
#include "formula/Operators.h"
#include "formula/VxIndex.h"

namespace {

constexpr std::uint32_t kMaxDepth = 24;  // deeper expressions go bar by bar

// Columns of one block, taken while its statements are evaluated and given
// back after them: after the first passes nothing is allocated. Columns are
// laid out downwards, a cache line apart beyond their length: a column taken
// after its operands (an operator's values) then never lies a few values past
// one of them modulo the page size, where the processor would take the
// loop's stores for hazards of its loads and hold them back. GUI thread only.
class ColumnArena {
 public:
  double* Take() {
    if (top_ == slabs_.size() * kPerSlab) slabs_.push_back(std::make_unique<Slab>());
    const std::size_t k = top_++;
    return slabs_[k / kPerSlab]->values + (kPerSlab - 1 - k % kPerSlab) * kStride;
  }
  std::size_t Mark() const { return top_; }
  void Release(std::size_t mark) { top_ = mark; }

 private:
  static constexpr std::size_t kStride = kColumnBlockBars + 8;
  static constexpr std::size_t kPerSlab = 32;
  struct Slab {
    double values[kPerSlab * kStride];
  };
  std::vector<std::unique_ptr<Slab>> slabs_;  // each stays where it is as more are added
  std::size_t top_ = 0;
};

ColumnArena& Arena() {
  AssertFormulaThread("the column arena");
  static ColumnArena arena;
  return arena;
}

// A value for every bar of the block: a column (of its own or viewed in
// place: a price, a variable's values), or one value for all of them
// (constants and parameters, kept unexpanded until combined with a column).
// A column may still be waiting for its lane to run (`pending`): whatever
// reads its values runs the waiting lanes first.
struct Entry {
  bool uniform;
  double value;
  const double* data;
  bool pending = false;
};

constexpr Entry Uniform(double v) { return {true, v, nullptr}; }
constexpr Entry OfColumn(const double* data) { return {false, 0.0, data}; }
constexpr Entry OfLane(const double* data) { return {false, 0.0, data, true}; }

// Lanes set up and not yet run, of the blocks being evaluated (a nested
// evaluation stacks its own above). GUI thread only.
class WaitingLanes {
 public:
  static constexpr std::size_t kMax = kMaxWaitingLanes;
  std::size_t size() const { return count_; }
  ColumnLane* Add() {
    if (count_ == kMax) return nullptr;
    placed_[count_] = false;
    return &lanes_[count_++];
  }
  void Unadd() { --count_; }
  // A lane whose values go to a column of the block (not yet to a
  // statement's values) writes them to `to` instead.
  bool Place(std::size_t base, const double* from, double* to) {
    for (std::size_t k = count_; k-- > base;) {
      if (lanes_[k].out == from && !placed_[k]) {
        lanes_[k].out = to;
        placed_[k] = true;
        return true;
      }
    }
    return false;
  }
  // Runs the lanes from `base` on, side by side.
  void Run(std::size_t base) {
    if (count_ <= base) return;
    const std::size_t n = count_ - base;
    count_ = base;  // a lane's finish may evaluate nothing, but be safe against re-entry
    RunLanes(lanes_ + base, n);
  }
  // The lane from `base` on whose values go to `out`, if one waits.
  ColumnLane* Writing(std::size_t base, const double* out) {
    for (std::size_t k = count_; k-- > base;) {
      if (lanes_[k].out == out) return &lanes_[k];
    }
    return nullptr;
  }

 private:
  ColumnLane lanes_[kMax];
  bool placed_[kMax] = {};  // writing to a statement's values already
  std::size_t count_ = 0;
};

WaitingLanes& Waiting() {
  static WaitingLanes lanes;
  return lanes;
}

// An operator whose operands wait in lanes waits as a lane as well, so the
// lanes of a whole statement (and of the statements after it) run side by
// side. Operands: columns lane.xs and lane.ps, or the values lane.n and
// lane.m when uniform (`shape` 1: the left one, 2: the right one).
template <std::uint8_t op, int shape>
void RunOperator(ColumnLane& lane, std::uint32_t begin, std::uint32_t end) {
  const double* l = lane.xs;
  const double* r = lane.ps;
  const double a = lane.n;
  const double b = lane.m;
  double* out = lane.out;
  for (std::uint32_t j = begin; j < end; ++j) {
    out[j] = ApplyOperator<op>(shape == 1 ? a : l[j], shape == 2 ? b : r[j]);
  }
}

template <std::uint8_t op>
void (*OperatorRun(int shape))(ColumnLane&, std::uint32_t, std::uint32_t) {
  if (shape == 1) return RunOperator<op, 1>;
  if (shape == 2) return RunOperator<op, 2>;
  return RunOperator<op, 0>;
}

void (*OperatorLaneRun(std::uint8_t op, int shape))(ColumnLane&, std::uint32_t, std::uint32_t) {
  switch (op) {
    case kOpMultiply:
      return OperatorRun<kOpMultiply>(shape);
    case kOpDivide:
      return OperatorRun<kOpDivide>(shape);
    case kOpAdd:
      return OperatorRun<kOpAdd>(shape);
    case kOpSubtract:
      return OperatorRun<kOpSubtract>(shape);
    case kOpLess:
      return OperatorRun<kOpLess>(shape);
    case kOpGreater:
      return OperatorRun<kOpGreater>(shape);
    case kOpLessEqual:
      return OperatorRun<kOpLessEqual>(shape);
    case kOpGreaterEqual:
      return OperatorRun<kOpGreaterEqual>(shape);
    case kOpEqual:
      return OperatorRun<kOpEqual>(shape);
    case kOpNotEqual:
      return OperatorRun<kOpNotEqual>(shape);
    case kOpAnd:
      return OperatorRun<kOpAnd>(shape);
    case kOpOr:
      return OperatorRun<kOpOr>(shape);
    default:
      return nullptr;
  }
}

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

// Whether an argument is the same at every bar without evaluating it: made of
// constants, parameters and operators only. A count of any other kind is
// left to the bar-by-bar call: evaluated as a column first, only to be found
// changing, its functions would run twice and lose the state they carry
// from bar to bar.
bool FixedArgument(const CVxIndexFunctionParam* a) {
  if (!a) return false;
  for (std::uint32_t i = 0; i < a->count; ++i) {
    const std::uint8_t kind = a->items[i].kind;
    if (kind != kRpnConstant && kind != kRpnParameter && kind != kRpnOperator) return false;
  }
  return true;
}

std::uint32_t ArgumentCount(const CVxIndexFunctionParam* a) {
  std::uint32_t n = 0;
  for (; a; a = a->next) ++n;
  return n;
}

class BlockEvaluator {
 public:
  BlockEvaluator(const EvalContext& ctx, BlockPrices& prices, bool stateful, std::size_t laneBase)
      : ctx_(ctx), prices_(prices), n_(prices.size()), stateful_(stateful), laneBase_(laneBase) {}

  // Runs the lanes this block left waiting.
  void RunWaiting() { Waiting().Run(laneBase_); }
  // The entry's values, once computed.
  Entry Ready(const Entry& e) {
    if (e.pending) RunWaiting();
    return e;
  }
  // Lets the lane of a statement's result write straight into the
  // statement's values; false when the result is no waiting lane's.
  bool Retarget(const Entry& e, double* dest) { return e.pending && Waiting().Place(laneBase_, e.data, dest); }

  Entry Evaluate(const CVxIndexExpression* expr) {
    if (!expr || expr->count == 0) return Uniform(0.0);
    if (expr->count == 1) return Operand(expr, expr->items[0]);
    Entry stack[kMaxDepth];
    std::uint32_t top = 0;
    for (std::uint32_t i = 0; i < expr->count; ++i) {
      const RpnItem& item = expr->items[i];
      if (item.kind == kRpnOperator) {
        stack[top - 2] = Operator(item.op, stack[top - 2], stack[top - 1]);
        --top;
      } else {
        stack[top++] = Operand(expr, item);
      }
    }
    return stack[0];
  }

  // The entry as a column.
  const double* Expand(const Entry& e) {
    if (!e.uniform) return e.data;
    double* col = Arena().Take();
    std::fill(col, col + n_, e.value);
    return col;
  }

 private:
  Entry Operand(const CVxIndexExpression* expr, const RpnItem& item) {
    switch (item.kind) {
      case kRpnConstant:
      case kRpnParameter:
        return Uniform(EvaluateRpnItem(expr, item, ctx_));
      case kRpnVariable:
        return Variable(item.ordinal);
      case kRpnReference: {
        const CVxIndexRefother* ref = expr->ReferenceAt(item.ordinal);
        if (!ref) return Uniform(0.0);
        return PerBar([ref](const EvalContext& at) { return ref->Evaluate(at); });
      }
      case kRpnFunction: {
        const CVxIndexExpressionFunction* call = expr->CallAt(item.ordinal);
        if (!call || !call->evaluator) return Uniform(0.0);
        if (call->barPriceOffset >= 0) return OfColumn(prices_.Column(ctx_, call->barPriceOffset));
        return Call(*call);
      }
      default:  // strings have no value of their own
        return Uniform(0.0);
    }
  }

  Entry Variable(std::int32_t ordinal) {
    const VariableValues& slot = ctx_.variableTable[ordinal];
    const std::uint32_t from = prices_.from();
    if (slot.values && from + n_ <= slot.capacity) {
      // An earlier statement of the block whose lane still waits.
      if (Waiting().Writing(laneBase_, slot.values + from)) return OfLane(slot.values + from);
      return OfColumn(slot.values + from);
    }
    RunWaiting();
    double* own = Arena().Take();
    for (std::uint32_t j = 0; j < n_; ++j) {
      const std::uint32_t bar = from + j;
      own[j] = slot.values && bar < slot.capacity ? slot.values[bar] : 0.0;
    }
    return OfColumn(own);
  }

  // f at each bar of the block, in increasing order, into a column.
  // (Whatever waits runs first: f may read the statements' values.)
  template <typename F>
  Entry PerBar(F f) {
    RunWaiting();
    double* col = Arena().Take();
    EvalContext at = ctx_;
    for (std::uint32_t j = 0; j < n_; ++j) {
      at.index = prices_.from() + j;
      col[j] = f(at);
    }
    return OfColumn(col);
  }

  Entry Call(const CVxIndexFunction& call) {
    const BuiltinEvaluator e = call.evaluator;
    const CVxIndexFunctionParam* a = call.args;
    const std::uint32_t argc = ArgumentCount(a);
    if (e == BuiltinIf && argc == 3) return Select(Evaluate(a), Evaluate(a->next), Evaluate(a->next->next));
    if ((e == BuiltinMax || e == BuiltinMin) && argc >= 1) return Extreme(e == BuiltinMax, a);
    if (e == BuiltinAbs && argc == 1) {
      const Entry x = Ready(Evaluate(a));
      if (x.uniform) return Uniform(std::fabs(x.value));
      double* col = Arena().Take();
      for (std::uint32_t j = 0; j < n_; ++j) col[j] = std::fabs(x.data[j]);
      return OfColumn(col);
    }
    if ((e == BuiltinVol || e == BuiltinAmount) && argc == 0) {
      double* col = Arena().Take();
      const KLineBar* bar = ctx_.bars + prices_.from();
      for (std::uint32_t j = 0; j < n_; ++j) {
        col[j] = static_cast<double>(e == BuiltinVol ? bar[j].volume : bar[j].amount);
      }
      return OfColumn(col);
    }
    if (e == BuiltinRef && argc == 2) {
      // A bar price some bars back, read straight from the bars.
      const CVxIndexExpressionFunction* price =
          a->count == 1 && a->items[0].kind == kRpnFunction ? a->CallAt(a->items[0].ordinal) : nullptr;
      const Entry back = Evaluate(a->next);
      std::uint64_t n;
      if (price && price->barPriceOffset >= 0 && back.uniform) {
        if (!CountArgument(back.value, &n)) return Uniform(0.0);
        double* col = Arena().Take();
        const double* inBlock = prices_.Column(ctx_, price->barPriceOffset);  // bars of the block, divided
        for (std::uint32_t j = 0; j < n_; ++j) {
          const std::uint32_t i = prices_.from() + j;
          const std::uint32_t bar = n < i ? static_cast<std::uint32_t>(i - n) : 0;
          if (bar >= prices_.from()) {
            col[j] = inBlock[bar - prices_.from()];
            continue;
          }
          std::uint32_t raw;
          std::memcpy(&raw, reinterpret_cast<const char*>(&ctx_.bars[bar]) + price->barPriceOffset, sizeof raw);
          col[j] = BarPrice(ctx_, raw);
        }
        return OfColumn(col);
      }
    }
    if (stateful_) {
      EvalContext from = ctx_;
      from.index = prices_.from();
      Entry result;
      if (IsWindowEvaluator(e) && argc == 2 && FixedArgument(a->next)) {
        const Entry count = Evaluate(a->next);
        if (count.uniform) {
          const double* xs = Expand(Evaluate(a));
          if (Lane([&](double* out,
                       ColumnLane* lane) { return StartWindowLane(e, from, a, count.value, xs, n_, out, lane); },
                   &result)) {
            return result;
          }
        }
      } else if ((e == BuiltinEma || e == BuiltinDma) && argc == 2) {
        const double* xs = Expand(Evaluate(a));
        const Entry p = Evaluate(a->next);
        const double* ps = p.uniform ? nullptr : p.data;
        if (Lane([&](double* out,
                     ColumnLane* lane) { return StartRecursionLane(e, from, a, xs, ps, p.value, n_, out, lane); },
                 &result)) {
          return result;
        }
      } else if (e == BuiltinSma && argc == 3 && FixedArgument(a->next) && FixedArgument(a->next->next)) {
        const Entry n = Evaluate(a->next);
        const Entry m = Evaluate(a->next->next);
        if (n.uniform && m.uniform) {
          const double* xs = Expand(Evaluate(a));
          if (Lane([&](double* out,
                       ColumnLane* lane) { return StartSmaLane(from, a, n.value, m.value, xs, n_, out, lane); },
                   &result)) {
            return result;
          }
        }
      }
    }
    return PerBar([&call](const EvalContext& at) { return call.Call(at); });
  }

  // A call's lane set up to run later with the block's other lanes; bar by
  // bar when it cannot be.
  template <typename StartLane>
  bool Lane(StartLane start, Entry* result) {
    if (Waiting().size() == WaitingLanes::kMax) RunWaiting();
    ColumnLane* lane = Waiting().Add();
    if (!lane) return false;
    double* out = Arena().Take();
    if (!start(out, lane)) {
      Waiting().Unadd();
      return false;
    }
    *result = OfLane(out);
    return true;
  }

  // IF: the second argument where the first is not 0, else the third. Each
  // is taken at every bar: they have no effects, and what they are worth at
  // a bar does not depend on the bars they are taken at.
  Entry Select(const Entry& c, const Entry& t, const Entry& f) {
    if (c.uniform) return c.value != 0 ? t : f;
    if (c.pending || t.pending || f.pending) RunWaiting();
    const double* tv = Expand(t);
    const double* fv = Expand(f);
    double* col = Arena().Take();
    for (std::uint32_t j = 0; j < n_; ++j) col[j] = c.data[j] != 0 ? tv[j] : fv[j];
    return OfColumn(col);
  }

  // MAX and MIN of their arguments, folded as bar by bar (a NaN met first
  // stays for MIN and is passed over by MAX).
  Entry Extreme(bool max, const CVxIndexFunctionParam* a) {
    double* col = Arena().Take();
    const double* first = Expand(Ready(Evaluate(a)));
    std::copy(first, first + n_, col);
    for (a = a->next; a; a = a->next) {
      const Entry v = Ready(Evaluate(a));
      // Written as selects, not conditional stores, so that the loops run
      // without branches and several values at a time: the choice at each
      // bar is the same.
      if (v.uniform) {
        const double c = v.value;
        if (max) {
          for (std::uint32_t j = 0; j < n_; ++j) col[j] = col[j] >= c ? col[j] : c;
        } else {
          for (std::uint32_t j = 0; j < n_; ++j) col[j] = col[j] > c ? c : col[j];
        }
        continue;
      }
      const double* d = v.data;
      if (max) {
        for (std::uint32_t j = 0; j < n_; ++j) col[j] = col[j] >= d[j] ? col[j] : d[j];
      } else {
        for (std::uint32_t j = 0; j < n_; ++j) col[j] = col[j] > d[j] ? d[j] : col[j];
      }
    }
    return OfColumn(col);
  }

  // An operator on two entries: waiting in a lane when an operand waits.
  Entry Operator(std::uint8_t op, const Entry& l, const Entry& r) {
    if (l.pending || r.pending) {
      const int shape = l.uniform ? 1 : r.uniform ? 2 : 0;
      const auto run = OperatorLaneRun(op, shape);
      if (run && Waiting().size() < WaitingLanes::kMax) {
        ColumnLane* lane = Waiting().Add();
        double* out = Arena().Take();
        *lane = ColumnLane{run, nullptr, ctx_, nullptr, l.data, r.data, out, n_, nullptr, 0, l.value, r.value, 0};
        return OfLane(out);
      }
    }
    return Combine(op, Ready(l), Ready(r));
  }

  Entry Combine(std::uint8_t op, const Entry& l, const Entry& r) {
    return WithOperator(op, [&](auto f) {
      if (l.uniform && r.uniform) return Uniform(f(l.value, r.value));
      double* col = Arena().Take();
      if (l.uniform) {
        const double a = l.value;
        for (std::uint32_t j = 0; j < n_; ++j) col[j] = f(a, r.data[j]);
      } else if (r.uniform) {
        const double b = r.value;
        for (std::uint32_t j = 0; j < n_; ++j) col[j] = f(l.data[j], b);
      } else {
        for (std::uint32_t j = 0; j < n_; ++j) col[j] = f(l.data[j], r.data[j]);
      }
      return OfColumn(col);
    });
  }

  const EvalContext& ctx_;
  BlockPrices& prices_;
  const std::uint32_t n_;
  const bool stateful_;         // a pass from bar 0: the functions with state run as columns
  const std::size_t laneBase_;  // the waiting lanes from here on are this block's
};

// Whether `expr` and its calls' arguments are fit for blocks.
bool Qualifies(const CVxIndexExpression* expr, const EvalContext& ctx, const double* out, int level) {
  if (!expr || expr->count == 0) return true;
  if (!expr->items || expr->count > expr->Capacity() || level > formula::kMaxCallDepth + 1) return false;
  std::uint32_t depth = 0;
  for (std::uint32_t i = 0; i < expr->count; ++i) {
    const RpnItem& item = expr->items[i];
    switch (item.kind) {
      case kRpnOperator:
        if (item.op < kOpMultiply || item.op > kOpOr || depth < 2) return false;
        --depth;
        continue;
      case kRpnVariable:
        if (item.ordinal < 0 || static_cast<std::uint32_t>(item.ordinal) >= ctx.variableTableCount) return false;
        if (ctx.variableTable[item.ordinal].values == out) return false;
        break;
      case kRpnFunction:
        if (const CVxIndexExpressionFunction* call = expr->CallAt(item.ordinal)) {
          for (const CVxIndexFunctionParam* a = call->args; a; a = a->next) {
            if (!Qualifies(a, ctx, out, level + 1)) return false;
          }
        }
        break;
      default:
        break;
    }
    if (++depth > kMaxDepth) return false;
  }
  return depth == 1;
}

}  // namespace

const double* BlockPrices::Column(const EvalContext& ctx, int offset) {
  const int slot = PriceSlot(offset);
  double* col = columns_[slot];
  if (!(loaded_ & (1u << slot))) {
    // The raw prices first, then converted and divided in a loop of their
    // own, which the compiler runs several values at a time: each value is
    // still the exact raw price divided once by the divisor (BarPrice).
    const auto* base = reinterpret_cast<const char*>(ctx.bars + from_) + offset;
    std::uint32_t raw[kColumnBlockBars];
    for (std::uint32_t j = 0; j < n_; ++j) std::memcpy(&raw[j], base + j * sizeof(KLineBar), sizeof raw[j]);
    const double divisor = static_cast<double>(static_cast<std::uint32_t>(ctx.priceDivisor));
    for (std::uint32_t j = 0; j < n_; ++j) {
      // raw as a double, exactly, by way of a signed conversion
      const double price = static_cast<double>(static_cast<std::int32_t>(raw[j] ^ 0x80000000u)) + 2147483648.0;
      col[j] = price / divisor;
    }
    loaded_ |= 1u << slot;
  }
  return col;
}

bool ColumnsQualify(const CVxIndexExpression* expr, const EvalContext& ctx, std::uint32_t end, const double* out) {
  if (!expr || expr->count == 0 || !ctx.bars || end > ctx.barCount) return false;
  return Qualifies(expr, ctx, out, 0);
}

ColumnBlock::ColumnBlock(const EvalContext& ctx, BlockPrices& prices, std::uint32_t passStart)
    : ctx_(ctx), prices_(prices), passStart_(passStart), mark_(Arena().Mark()), laneBase_(Waiting().size()) {}

void ColumnBlock::Evaluate(const CVxIndexExpression* expr, double* out) {
  BlockEvaluator block(ctx_, prices_, passStart_ == 0, laneBase_);
  const Entry r = block.Evaluate(expr);
  double* dest = out + prices_.from();
  if (r.uniform) {
    std::fill(dest, dest + prices_.size(), r.value);
  } else if (!block.Retarget(r, dest)) {
    block.Ready(r);
    std::copy(r.data, r.data + prices_.size(), dest);
  }
}

void ColumnBlock::Finish() {
  if (finished_) return;
  finished_ = true;
  Waiting().Run(laneBase_);
  Arena().Release(mark_);
}

bool EvaluateRpnColumns(const CVxIndexExpression* expr, const EvalContext& ctx, std::uint32_t first, std::uint32_t end,
                        double* out) {
  if (first >= end || !ColumnsQualify(expr, ctx, end, out)) return false;
  BlockPrices prices;
  for (std::uint32_t from = first; from < end; from += kColumnBlockBars) {
    prices.Reset(from, std::min(kColumnBlockBars, end - from));
    ColumnBlock(ctx, prices, first).Evaluate(expr, out);
  }
  return true;
}
