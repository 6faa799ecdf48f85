// Window functions: HHV, LLV, SUM, COUNT, MA, WMA (EMA2) over the last N bars,
// and CROSS, LONGCROSS over the recent order of two series. Each carries a
// window-pool block from bar to bar; from scratch it evaluates its argument
// at the window's bars. Both roads fold the same values in the same order.
#include <algorithm>
#include <cmath>

#include "formula/BuiltinEvaluators.h"
#include "formula/EvalStateCache.h"

namespace {

enum class Agg { kMax, kMin, kSum, kCount, kMean, kWeighted };

// Sums carried by adding the new value and subtracting the dropped one are
// summed afresh from the ring once per window length, so rounding cannot
// build up: the carried sum stays within a few units in the last place of
// the sum taken from scratch.
template <Agg agg>
constexpr bool RunningSum() {
  return agg == Agg::kSum || agg == Agg::kCount || agg == Agg::kMean;
}

// One value into the fold; `position` is its 1-based place in the window.
template <Agg agg>
inline double Fold(double acc, double v, std::uint64_t position) {
  switch (agg) {
    case Agg::kMax:
      return position == 1 || v > acc ? v : acc;
    case Agg::kMin:
      return position == 1 || v < acc ? v : acc;
    case Agg::kCount:
      return acc + (v != 0 ? 1.0 : 0.0);
    case Agg::kWeighted:
      return acc + static_cast<double>(position) * v;
    default:
      return acc + v;
  }
}

// The function's value from the fold of k values.
template <Agg agg>
double Result(double acc, std::uint64_t k) {
  const double kd = static_cast<double>(k);
  switch (agg) {
    case Agg::kMean:
      return acc / kd;
    case Agg::kWeighted:
      return acc / (kd * (kd + 1) / 2);
    default:
      return acc;
  }
}

// The first bar of bar i's window of n bars (n = 0: all bars).
std::uint32_t WindowStart(std::uint32_t i, std::uint64_t n) {
  return n == 0 || n > i ? 0 : static_cast<std::uint32_t>(i + 1 - n);
}

double RingAt(const WindowState& st, std::uint32_t j) { return st.ring[(st.ringStart + j) % kWindowRing]; }

template <Agg agg>
double FoldRing(const WindowState& st) {
  double acc = 0;
  for (std::uint32_t j = 0; j < st.filled; ++j) acc = Fold<agg>(acc, RingAt(st, j), j + 1);
  return acc;
}

// The carried step: the new value enters, the oldest leaves a full window.
template <Agg agg>
double CarryWindow(WindowState& st, double v, std::uint32_t i) {
  if (st.count == 0) {
    st.running = Fold<agg>(st.running, v, std::uint64_t{i} + 1);
    return Result<agg>(st.running, std::uint64_t{i} + 1);
  }
  bool full = st.filled == st.count;
  const double dropped = full ? st.ring[st.ringStart] : 0.0;
  if (full) {
    st.ringStart = (st.ringStart + 1) % kWindowRing;
    --st.filled;
  }
  st.ring[(st.ringStart + st.filled) % kWindowRing] = v;
  ++st.filled;
  if (!RunningSum<agg>()) return Result<agg>(FoldRing<agg>(st), st.filled);
  if (!full) {
    st.running = Fold<agg>(st.running, v, st.filled);  // still growing: as from scratch
  } else if (++st.sinceResum >= st.count) {
    st.running = FoldRing<agg>(st);
    st.sinceResum = 0;
  } else {
    st.running = Fold<agg>(st.running, v, st.filled) - Fold<agg>(0.0, dropped, 1);
  }
  return Result<agg>(st.running, st.filled);
}

template <Agg agg>
double WindowFunction(const EvalContext& ctx, const CVxIndexFunctionParam* x, StateList list) {
  std::uint64_t n;
  if (!CountArgument(EvalArg(NextArg(x), ctx), &n)) return 0.0;
  const std::uint32_t i = ctx.index;
  auto* st = reinterpret_cast<WindowState*>(n <= kWindowRing ? FindCarriedState(list, ctx, x) : nullptr);
  if (st && st->count != n) {  // the count changed: the ring no longer fits
    DropState(list, &st->head);
    st = nullptr;
  }
  if (st) {
    const double r = CarryWindow<agg>(*st, EvalArg(x, ctx), i);
    FinishState(list, &st->head, ctx);
    return r;
  }

  const std::uint32_t from = WindowStart(i, n);
  if (n <= kWindowRing) st = reinterpret_cast<WindowState*>(NewState(list, StatePool::kWindow, ctx, x));
  if (st) {
    st->count = static_cast<std::uint32_t>(n);
    st->filled = 0;
    st->ringStart = 0;
    st->sinceResum = 0;
  }
  double acc = 0;
  for (std::uint32_t j = from; j <= i; ++j) {
    const double v = EvalArgAt(x, ctx, j);
    acc = Fold<agg>(acc, v, j - from + 1);
    if (st && n != 0) st->ring[st->filled++] = v;
  }
  if (st) st->running = acc;
  FinishState(list, st ? &st->head : nullptr, ctx);
  return Result<agg>(acc, std::uint64_t{i} - from + 1);
}

// ---- CROSS and LONGCROSS: the order of A and B at recent bars ----

constexpr std::uint32_t kCrossReach = kCrossRing - 1;  // bars looked back

// -1 A below B, 0 equal, 1 above, 2 unordered (a NaN): differing, neither below nor above.
double Order(double a, double b) {
  if (a < b) return -1;
  if (a > b) return 1;
  return a == b ? 0 : 2;
}

double OrderAt(const CVxIndexFunctionParam* a, const EvalContext& ctx, std::uint32_t bar) {
  const double av = EvalArgAt(a, ctx, bar);
  return Order(av, EvalArgAt(NextArg(a), ctx, bar));
}

// The orders of bars max(0, i - 511) .. i, newest last, in the block's ring.
struct OrderHistory {
  const WindowState& st;
  double back(std::uint32_t k) const {  // k bars before the newest
    return st.ring[(st.ringStart + st.filled - 1 - k) % kCrossRing];
  }
};

void PushOrder(WindowState& st, double order) {
  if (st.filled == kCrossRing) {
    st.ringStart = (st.ringStart + 1) % kCrossRing;
    --st.filled;
  }
  st.ring[(st.ringStart + st.filled++) % kCrossRing] = order;
}

// The orders of bars max(0, i - 511) .. i from scratch.
void FillOrders(WindowState& st, const CVxIndexFunctionParam* a, const EvalContext& ctx) {
  st.filled = 0;
  st.ringStart = 0;
  const std::uint32_t from = ctx.index >= kCrossReach ? ctx.index - kCrossReach : 0;
  for (std::uint32_t j = from; j <= ctx.index; ++j) st.ring[st.filled++] = OrderAt(a, ctx, j);
}

// A block of its own on the stack, for the last bar or an empty pool: the
// arguments may hold further crossings computed the same way.
template <typename Decide>
double OrdersWithoutBlock(const EvalContext& ctx, const CVxIndexFunctionParam* a, Decide decide) {
  WindowState local;
  FillOrders(local, a, ctx);
  return decide(OrderHistory{local});
}

// The site's order history carried or rebuilt up to bar i, then decided.
template <typename Decide>
double OrderFunction(StateList list, const EvalContext& ctx, const CVxIndexFunctionParam* a, Decide decide) {
  auto* st = reinterpret_cast<WindowState*>(FindCarriedState(list, ctx, a));
  if (st) {
    PushOrder(*st, OrderAt(a, ctx, ctx.index));
  } else {
    st = reinterpret_cast<WindowState*>(NewState(list, StatePool::kWindow, ctx, a));
    if (!st) return OrdersWithoutBlock(ctx, a, decide);
    FillOrders(*st, a, ctx);
  }
  const double r = decide(OrderHistory{*st});
  FinishState(list, &st->head, ctx);
  return r;
}

// Above now, and below at the nearest earlier bar where the two differ.
double CrossFrom(const OrderHistory& h) {
  if (h.back(0) != 1) return 0.0;
  for (std::uint32_t k = 1; k < h.st.filled; ++k) {
    const double o = h.back(k);
    if (o != 0) return o == -1 ? 1.0 : 0.0;
  }
  return 0.0;
}

// Above now, not above at the n - 1 bars before, and below exactly n bars
// back; whether carried or from scratch, that bar decides.
double LongCrossFrom(const OrderHistory& h, std::uint32_t n) {
  if (n == 0 || n >= h.st.filled || h.back(0) != 1) return 0.0;
  for (std::uint32_t k = 1; k < n; ++k) {
    const double o = h.back(k);
    if (o != -1 && o != 0) return 0.0;
  }
  return h.back(n) == -1 ? 1.0 : 0.0;
}

}  // namespace

double BuiltinHhv(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return WindowFunction<Agg::kMax>(c, a, StateList::kHhv);
}
double BuiltinLlv(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return WindowFunction<Agg::kMin>(c, a, StateList::kLlv);
}
double BuiltinSum(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return WindowFunction<Agg::kSum>(c, a, StateList::kSum);
}
double BuiltinCount(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return WindowFunction<Agg::kCount>(c, a, StateList::kCount);
}
double BuiltinMa(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return WindowFunction<Agg::kMean>(c, a, StateList::kMa);
}
double BuiltinWma(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return WindowFunction<Agg::kWeighted>(c, a, StateList::kWma);
}

double BuiltinCross(const EvalContext& ctx, const CVxIndexFunctionParam* a) {
  return OrderFunction(StateList::kCross, ctx, a, [](const OrderHistory& h) { return CrossFrom(h); });
}

// N above 511, or negative (taken unsigned), counts as 511.
double BuiltinLongCross(const EvalContext& ctx, const CVxIndexFunctionParam* a) {
  const double nv = EvalArg(NextArg(NextArg(a)), ctx);
  std::uint32_t n = kCrossReach;
  if (nv == nv && nv > -1 && nv < kCrossReach) n = static_cast<std::uint32_t>(nv);
  if (!(nv == nv)) n = 0;
  return OrderFunction(StateList::kLongCross, ctx, a, [n](const OrderHistory& h) { return LongCrossFrom(h, n); });
}
