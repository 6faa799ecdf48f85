// References to other bars (REF, REFX), event functions (VALUEWHEN,
// BARSLAST, BARSSINCE) and recursive averages (SMA, DMA, EMA). The event and
// recursive functions carry their previous result in a small-state block;
// from scratch they run the same recursion from bar 0 (or search back), so
// both roads give the same value.
#include <algorithm>
#include <cmath>

#include "formula/BuiltinEvaluators.h"
#include "formula/EvalStateCache.h"
#include "formula/FormulaMemory.h"

namespace {

RecursiveState* Carried(StateList list, const EvalContext& ctx, const CVxIndexFunctionParam* key) {
  return reinterpret_cast<RecursiveState*>(FindCarriedState(list, ctx, key));
}

// Keeps `value` as the site's previous result for the next bar.
double Keep(StateList list, RecursiveState* st, const EvalContext& ctx, const CVxIndexFunctionParam* key, double value,
            double n = 0, double m = 0) {
  if (!st) st = reinterpret_cast<RecursiveState*>(NewState(list, StatePool::kSmall, ctx, key));
  if (st) {
    st->previous = value;
    st->n = n;
    st->m = m;
  }
  FinishState(list, st ? &st->head : nullptr, ctx);
  return value;
}

// EMA's step with the count of its bar (negative counts as 0).
// The recursions divide by a reciprocal taken apart from the previous value,
// so a step waits on a multiplication instead of a division.
double EmaStep(double x, double y, double nv) {
  const double n = nv > 0 ? std::trunc(nv) : 0.0;
  return (2 * x + (n - 1) * y) * (1 / (n + 1));
}

double DmaStep(double x, double y, double a) { return a > 0 && a <= 1 ? a * x + (1 - a) * y : y; }

// The recursion of EMA or DMA, whose parameter is read at each bar.
template <double (*Step)(double, double, double)>
double Recursion(const EvalContext& ctx, const CVxIndexFunctionParam* x, StateList list) {
  const CVxIndexFunctionParam* p = NextArg(x);
  if (RecursiveState* st = Carried(list, ctx, x)) {
    const double xv = EvalArg(x, ctx);
    const double y = Step(xv, st->previous, EvalArg(p, ctx));
    KeepCheckpoint(ctx, x, y);
    return Keep(list, st, ctx, x, y);
  }
  double y;
  std::uint32_t j = 1;
  if (FindCheckpoint(ctx, x, &y)) {
    j = ctx.index;
  } else {
    y = EvalArgAt(x, ctx, 0);
  }
  for (; j <= ctx.index; ++j) {
    const double xv = EvalArgAt(x, ctx, j);
    y = Step(xv, y, EvalArgAt(p, ctx, j));
  }
  KeepCheckpoint(ctx, x, y);
  return Keep(list, nullptr, ctx, x, y);
}

}  // namespace

double BuiltinRef(const EvalContext& ctx, const CVxIndexFunctionParam* x) {
  std::uint64_t n;
  if (!CountArgument(EvalArg(NextArg(x), ctx), &n)) return 0.0;
  return EvalArgAt(x, ctx, n < ctx.index ? static_cast<std::uint32_t>(ctx.index - n) : 0);
}

double BuiltinRefx(const EvalContext& ctx, const CVxIndexFunctionParam* x) {
  std::uint64_t n;
  if (!CountArgument(EvalArg(NextArg(x), ctx), &n) || ctx.barCount == 0) return 0.0;
  const std::uint64_t bar = ctx.index + n;
  return EvalArgAt(x, ctx, bar < ctx.barCount ? static_cast<std::uint32_t>(bar) : ctx.barCount - 1);
}

double BuiltinValueWhen(const EvalContext& ctx, const CVxIndexFunctionParam* x) {
  const CVxIndexFunctionParam* a = NextArg(x);
  if (RecursiveState* st = Carried(StateList::kValueWhen, ctx, x)) {
    const double r = EvalArg(x, ctx) != 0 ? EvalArg(a, ctx) : st->previous;
    return Keep(StateList::kValueWhen, st, ctx, x, r);
  }
  double r = 0;
  for (std::uint32_t j = ctx.index + 1; j-- > 0;) {
    if (EvalArgAt(x, ctx, j) != 0) {
      r = EvalArgAt(a, ctx, j);
      break;
    }
  }
  return Keep(StateList::kValueWhen, nullptr, ctx, x, r);
}

// Bars since X last held; bar 0 counts as found.
double BuiltinBarsLast(const EvalContext& ctx, const CVxIndexFunctionParam* x) {
  if (RecursiveState* st = Carried(StateList::kBarsLast, ctx, x)) {
    return Keep(StateList::kBarsLast, st, ctx, x, EvalArg(x, ctx) != 0 ? 0.0 : st->previous + 1);
  }
  std::uint32_t j = ctx.index;
  while (j > 0 && EvalArgAt(x, ctx, j) == 0) --j;
  return Keep(StateList::kBarsLast, nullptr, ctx, x, static_cast<double>(ctx.index - j));
}

// Bars from the first bar where X held up to now, both counted; 0 while X
// has never held. Bar 0 is examined like every other bar.
double BuiltinBarsSince(const EvalContext& ctx, const CVxIndexFunctionParam* x) {
  if (RecursiveState* st = Carried(StateList::kBarsSince, ctx, x)) {
    double r = st->previous + 1;
    if (st->previous == 0) r = EvalArg(x, ctx) != 0 ? 1.0 : 0.0;
    return Keep(StateList::kBarsSince, st, ctx, x, r);
  }
  double r = 0;
  for (std::uint32_t j = 0; j <= ctx.index; ++j) {
    if (EvalArgAt(x, ctx, j) != 0) {
      r = static_cast<double>(ctx.index - j) + 1;
      break;
    }
  }
  return Keep(StateList::kBarsSince, nullptr, ctx, x, r);
}

namespace {

double SmaStep(double x, double y, double n, double m) { return (m * x + (n - m) * y) * (1 / n); }

// X's values of bars 0 .. i into the block's own storage, those before bar i
// first (a recursion nested in X then goes on from bar to bar instead of
// starting again), *xi the value at bar i; false when the storage cannot be had.
bool KeepSmaValues(SmaState& st, const CVxIndexFunctionParam* x, const EvalContext& ctx, double* xi) {
  if (st.kept == 0) {
    auto* values = static_cast<double*>(FormulaMemAlloc(sizeof(double) * std::size_t{ctx.barCount}));
    if (!values) return false;
    st.head.owned = values;
    for (std::uint32_t j = 0; j < ctx.index; ++j) values[j] = EvalArgAt(x, ctx, j);
  } else if (FormulaMemSize(st.head.owned) < sizeof(double) * (std::size_t{ctx.index} + 1)) {
    return false;  // the pass's bar count grew under the site
  }
  *xi = EvalArg(x, ctx);
  static_cast<double*>(st.head.owned)[ctx.index] = *xi;
  st.kept = ctx.index + 1;
  return true;
}

// The site's recursion for (n, m) carried to bar i: stepped on from the
// bar its pair was last at, or run from bar 0 over the kept values for a
// new pair. False (nothing changed) when X's values cannot be kept.
bool CarrySma(SmaState& st, const CVxIndexFunctionParam* x, const EvalContext& ctx, double n, double m, double* y) {
  const std::uint32_t i = ctx.index;
  SmaState::Pair* p = nullptr;
  for (std::uint32_t k = 0; k < st.pairs; ++k) {
    if (st.pair[k].n == n && st.pair[k].m == m) p = &st.pair[k];
  }
  double xi;
  if (st.kept != 0 || !p || p->bar + 1 != i) {
    if (!KeepSmaValues(st, x, ctx, &xi)) return false;
  } else {
    xi = EvalArg(x, ctx);
  }
  if (p && p->bar + 1 == i) {
    p->y = SmaStep(xi, p->y, n, m);
  } else {
    const auto* values = static_cast<const double*>(st.head.owned);
    std::uint32_t from = 1;
    if (!p) {
      p = &st.pair[0];
      if (st.pairs < kSmaPairs) {
        p = &st.pair[st.pairs++];
      } else {
        for (std::uint32_t k = 1; k < kSmaPairs; ++k) p = st.pair[k].used < p->used ? &st.pair[k] : p;
      }
      *p = {n, m, values[0], 0, 0};
    } else {
      from = p->bar + 1;
    }
    for (std::uint32_t j = from; j <= i; ++j) p->y = SmaStep(values[j], p->y, n, m);
  }
  p->bar = p->used = i;
  *y = p->y;
  return true;
}

// A bar whose N or M gives 0: X's value is still kept, so the site's block
// carries on to the next bar instead of every later bar recomputing the
// recursion from bar 0 (evaluating X, and whatever it nests, at every bar
// again).
double SmaKeepThrough(const EvalContext& ctx, const CVxIndexFunctionParam* x) {
  auto* st = reinterpret_cast<SmaState*>(FindCarriedState(StateList::kSma, ctx, x));
  if (!st) {
    st = reinterpret_cast<SmaState*>(NewState(StateList::kSma, StatePool::kSmall, ctx, x));
    if (!st) return 0.0;
    st->pairs = 0;
    st->kept = 0;
  }
  double xi;
  if (!KeepSmaValues(*st, x, ctx, &xi)) {
    DropState(StateList::kSma, &st->head);
    return 0.0;
  }
  FinishState(StateList::kSma, &st->head, ctx);
  return 0.0;
}

}  // namespace

// Y = (M X + (N - M) Y') / N from bar 0, with the N and M of the current bar.
double BuiltinSma(const EvalContext& ctx, const CVxIndexFunctionParam* x) {
  const CVxIndexFunctionParam* nArg = NextArg(x);
  const double nv = EvalArg(nArg, ctx);
  const double m = EvalArg(NextArg(nArg), ctx);
  if (!(nv > 0) || !(m > 0) || std::trunc(nv) == 0 || m > std::trunc(nv)) return SmaKeepThrough(ctx, x);
  const double n = std::trunc(nv);
  auto* st = reinterpret_cast<SmaState*>(FindCarriedState(StateList::kSma, ctx, x));
  double y;
  if (st && CarrySma(*st, x, ctx, n, m, &y)) {
    KeepCheckpoint(ctx, x, y, n, m);
    FinishState(StateList::kSma, &st->head, ctx);
    return y;
  }
  if (st) DropState(StateList::kSma, &st->head);
  std::uint32_t j = 1;
  if (FindCheckpoint(ctx, x, &y, n, m)) {
    j = ctx.index;
  } else {
    y = EvalArgAt(x, ctx, 0);
  }
  for (; j <= ctx.index; ++j) y = SmaStep(EvalArgAt(x, ctx, j), y, n, m);
  KeepCheckpoint(ctx, x, y, n, m);
  st = reinterpret_cast<SmaState*>(NewState(StateList::kSma, StatePool::kSmall, ctx, x));
  if (st) {
    st->pairs = 1;
    st->kept = 0;
    st->pair[0] = {n, m, y, ctx.index, ctx.index};
  }
  FinishState(StateList::kSma, st ? &st->head : nullptr, ctx);
  return y;
}

double BuiltinDma(const EvalContext& ctx, const CVxIndexFunctionParam* x) {
  return Recursion<DmaStep>(ctx, x, StateList::kDma);
}

double BuiltinEma(const EvalContext& ctx, const CVxIndexFunctionParam* x) {
  return Recursion<EmaStep>(ctx, x, StateList::kEma);
}

namespace {

// The value a live update resumes from, when the block holds the bar it is
// kept at.
void KeepBlockCheckpoint(const ColumnLane& lane, double n, double m) {
  const EvalContext& ctx = lane.ctx;
  const std::uint32_t from = ctx.index;
  if (ctx.barCount >= 3 && ctx.barCount - 3 >= from && ctx.barCount - 3 < from + lane.count) {
    EvalContext at = ctx;
    at.index = ctx.barCount - 3;
    KeepCheckpoint(at, lane.x, lane.out[at.index - from], n, m);
  }
}

// The block's steps of a recursion from lane.y (the value at the bar before
// the block; ignored at bar 0, where Y = X).
template <typename Step>
void RunRecursion(ColumnLane& lane, std::uint32_t begin, std::uint32_t end, Step step) {
  const double* xs = lane.xs;
  double* out = lane.out;
  double y = lane.y;
  std::uint32_t j = begin;
  if (j < end && lane.ctx.index + j == 0) out[j++] = y = xs[0];
  for (; j < end; ++j) out[j] = y = step(j, y);
  lane.y = y;
}

void RunEmaLane(ColumnLane& lane, std::uint32_t begin, std::uint32_t end) {
  const double* xs = lane.xs;
  const double* ps = lane.ps;
  RunRecursion(lane, begin, end, [&](std::uint32_t j, double y) { return EmaStep(xs[j], y, ps[j]); });
}

// EMA with the same N at every bar: EmaStep's factors taken once.
void RunFixedEmaLane(ColumnLane& lane, std::uint32_t begin, std::uint32_t end) {
  const double* xs = lane.xs;
  const double n = lane.n > 0 ? std::trunc(lane.n) : 0.0;
  const double keep = n - 1;
  const double scale = 1 / (n + 1);
  RunRecursion(lane, begin, end, [&](std::uint32_t j, double y) { return (2 * xs[j] + keep * y) * scale; });
}

void RunDmaLane(ColumnLane& lane, std::uint32_t begin, std::uint32_t end) {
  const double* xs = lane.xs;
  const double* ps = lane.ps;
  RunRecursion(lane, begin, end, [&](std::uint32_t j, double y) { return DmaStep(xs[j], y, ps[j]); });
}

void RunFixedDmaLane(ColumnLane& lane, std::uint32_t begin, std::uint32_t end) {
  const double* xs = lane.xs;
  const double a = lane.n;
  RunRecursion(lane, begin, end, [&](std::uint32_t j, double y) { return DmaStep(xs[j], y, a); });
}

void RunSmaLane(ColumnLane& lane, std::uint32_t begin, std::uint32_t end) {
  const double* xs = lane.xs;
  const double n = lane.n;
  const double m = lane.m;
  RunRecursion(lane, begin, end, [&](std::uint32_t j, double y) { return SmaStep(xs[j], y, n, m); });
}

// Two EMA lanes of fixed N in one loop, the first's step before the second's
// at each bar (the second may read the first's values), each with its own
// steps, while the processor overlaps the two chains. Not at the pass's
// first bar, where the recursion starts from X.
void RunFixedEmaPair(ColumnLane& a, ColumnLane& b, std::uint32_t begin, std::uint32_t end) {
  const double* xa = a.xs;
  const double* xb = b.xs;
  double* oa = a.out;
  double* ob = b.out;
  const double na = a.n > 0 ? std::trunc(a.n) : 0.0, nb = b.n > 0 ? std::trunc(b.n) : 0.0;
  const double keepA = na - 1, scaleA = 1 / (na + 1), keepB = nb - 1, scaleB = 1 / (nb + 1);
  double ya = a.y, yb = b.y;
  for (std::uint32_t j = begin; j < end; ++j) {
    oa[j] = ya = (2 * xa[j] + keepA * ya) * scaleA;
    ob[j] = yb = (2 * xb[j] + keepB * yb) * scaleB;
  }
  a.y = ya;
  b.y = yb;
}

bool PairsAsFixedEma(const ColumnLane& a, const ColumnLane& b, std::uint32_t begin, std::uint32_t end) {
  return a.run == RunFixedEmaLane && b.run == RunFixedEmaLane && a.ctx.index + begin != 0 && b.ctx.index + begin != 0 &&
         LanesApart(b.out, a.xs, begin, end);
}

void FinishRecursionLane(ColumnLane& lane) {
  KeepBlockCheckpoint(lane, 0, 0);
  EvalContext at = lane.ctx;
  at.index = lane.ctx.index + lane.count - 1;
  Keep(static_cast<StateList>(lane.list), static_cast<RecursiveState*>(lane.state), at, lane.x, lane.y);
}

void FinishSmaLane(ColumnLane& lane) {
  KeepBlockCheckpoint(lane, lane.n, lane.m);
  EvalContext at = lane.ctx;
  at.index = lane.ctx.index + lane.count - 1;
  auto* st = static_cast<SmaState*>(lane.state);
  if (!st) st = reinterpret_cast<SmaState*>(NewState(StateList::kSma, StatePool::kSmall, at, lane.x));
  if (st) {
    st->pairs = 1;
    st->kept = 0;
    st->pair[0] = {lane.n, lane.m, lane.y, at.index, at.index};
  }
  FinishState(StateList::kSma, st ? &st->head : nullptr, at);
}

void RunZeros(ColumnLane& lane, std::uint32_t begin, std::uint32_t end) {
  std::fill(lane.out + begin, lane.out + end, 0.0);
}

}  // namespace

bool StartRecursionLane(BuiltinEvaluator e, const EvalContext& ctx, const CVxIndexFunctionParam* x, const double* xs,
                        const double* ps, double p, std::uint32_t count, double* out, ColumnLane* lane) {
  if (count == 0) return false;
  const bool ema = e == BuiltinEma;
  if (!ema && e != BuiltinDma) return false;
  const StateList list = ema ? StateList::kEma : StateList::kDma;
  RecursiveState* st = Carried(list, ctx, x);
  if (!st && ctx.index != 0) return false;
  const auto run = ps ? (ema ? RunEmaLane : RunDmaLane) : (ema ? RunFixedEmaLane : RunFixedDmaLane);
  *lane = ColumnLane{run, FinishRecursionLane,    ctx, x, xs, ps, out, count, st, static_cast<int>(list),
                     p,  // the fixed N or A, when ps is null
                     0,   st ? st->previous : 0.0};
  return true;
}

bool StartSmaLane(const EvalContext& ctx, const CVxIndexFunctionParam* x, double nv, double m, const double* xs,
                  std::uint32_t count, double* out, ColumnLane* lane) {
  if (count == 0) return false;
  *lane = ColumnLane{RunZeros, nullptr, ctx, x, xs, nullptr, out, count, nullptr, 0, 0, 0, 0};
  // As bar by bar: 0, the site's block untouched.
  if (!(nv > 0) || !(m > 0) || std::trunc(nv) == 0 || m > std::trunc(nv)) return true;
  const double n = std::trunc(nv);
  auto* st = reinterpret_cast<SmaState*>(FindCarriedState(StateList::kSma, ctx, x));
  SmaState::Pair* p = nullptr;
  if (st && st->kept == 0 && st->pairs == 1 && st->pair[0].n == n && st->pair[0].m == m) p = &st->pair[0];
  if (st && !p) {
    DropState(StateList::kSma, &st->head);
    st = nullptr;
  }
  if (!st && ctx.index != 0) return false;
  lane->run = RunSmaLane;
  lane->finish = FinishSmaLane;
  lane->state = st;
  lane->n = n;
  lane->m = m;
  lane->y = p ? p->y : 0.0;
  return true;
}

namespace {
// Bars of each lane in turn: enough for the processor to overlap the
// recursions of several lanes, few enough that the values a later lane
// reads from an earlier one are still at hand.
constexpr std::uint32_t kLaneBars = 16;
}  // namespace

namespace {

constexpr std::size_t kSmaGroup = 4;

// SMA lanes in one loop, in their order at each bar (a later one may read
// an earlier one's values), each with its own steps.
template <std::size_t N>
void RunSmaGroup(ColumnLane* const* group, std::uint32_t begin, std::uint32_t end) {
  const double* xs[N];
  double* out[N];
  double n[N], m[N], y[N];
  for (std::size_t g = 0; g < N; ++g) {
    xs[g] = group[g]->xs;
    out[g] = group[g]->out;
    n[g] = group[g]->n;
    m[g] = group[g]->m;
    y[g] = group[g]->y;
  }
  for (std::uint32_t j = begin; j < end; ++j) {
    for (std::size_t g = 0; g < N; ++g) out[g][j] = y[g] = SmaStep(xs[g][j], y[g], n[g], m[g]);
  }
  for (std::size_t g = 0; g < N; ++g) group[g]->y = y[g];
}

bool GroupsAsSma(const ColumnLane& lane) { return lane.run == RunSmaLane; }

// Whether lane `later` may run before `earlier` over the block: neither
// reads what the other writes.
bool Independent(const ColumnLane& earlier, const ColumnLane& later) {
  const std::uint32_t bars = earlier.count;
  auto apart = [&](const double* in, const double* out) { return !in || LanesApart(in, out, 0, bars); };
  return apart(later.xs, earlier.out) && apart(later.ps, earlier.out) && apart(earlier.xs, later.out) &&
         apart(earlier.ps, later.out);
}

// The order lanes run in within each chunk: every SMA lane gathers the later
// SMA lanes (up to kSmaGroup) that may overtake the lanes between them, to
// run with it in one loop; the rest run in turn. A step is `size` lanes
// from members[first].
struct LanePlan {
  struct Step {
    std::uint8_t first;
    std::uint8_t size;
  };
  std::uint8_t members[kMaxWaitingLanes];
  Step steps[kMaxWaitingLanes];
  std::size_t count = 0;
  bool grouped = false;
  bool fromBarZero = false;  // a lane's block starts the pass

  void Make(ColumnLane* lanes, std::size_t n) {
    bool placed[kMaxWaitingLanes] = {};
    for (std::size_t k = 0; k < n; ++k) fromBarZero = fromBarZero || lanes[k].ctx.index == 0;
    std::size_t used = 0;
    for (std::size_t k = 0; k < n; ++k) {
      if (placed[k]) continue;
      Step& step = steps[count++];
      step.first = static_cast<std::uint8_t>(used);
      step.size = 1;
      members[used++] = static_cast<std::uint8_t>(k);
      placed[k] = true;
      if (!GroupsAsSma(lanes[k])) continue;
      for (std::size_t j = k + 1; j < n && step.size < kSmaGroup; ++j) {
        if (placed[j] || !GroupsAsSma(lanes[j])) continue;
        bool free = true;
        for (std::size_t i = k + 1; i < j && free; ++i) free = placed[i] || Independent(lanes[i], lanes[j]);
        if (!free) continue;
        members[used++] = static_cast<std::uint8_t>(j);
        placed[j] = true;
        ++step.size;
        grouped = true;
      }
    }
  }
};

void RunInOrder(ColumnLane* lanes, std::size_t count, std::uint32_t begin, std::uint32_t end) {
  for (std::size_t k = 0; k < count; ++k) {
    if (k + 1 < count && PairsAsFixedEma(lanes[k], lanes[k + 1], begin, end)) {
      RunFixedEmaPair(lanes[k], lanes[k + 1], begin, end);
      ++k;
    } else if (k + 1 < count && RunWindowPair(lanes[k], lanes[k + 1], begin, end)) {
      ++k;
    } else {
      lanes[k].run(lanes[k], begin, end);
    }
  }
}

void RunPlan(ColumnLane* lanes, const LanePlan& plan, std::uint32_t begin, std::uint32_t end) {
  for (std::size_t s = 0; s < plan.count; ++s) {
    const LanePlan::Step& step = plan.steps[s];
    ColumnLane* group[kSmaGroup];
    for (std::size_t g = 0; g < step.size; ++g) group[g] = &lanes[plan.members[step.first + g]];
    switch (step.size) {
      case 4:
        RunSmaGroup<4>(group, begin, end);
        continue;
      case 3:
        RunSmaGroup<3>(group, begin, end);
        continue;
      case 2:
        RunSmaGroup<2>(group, begin, end);
        continue;
      default:
        break;
    }
    // A lane alone: with the one after it when that one follows it in the
    // block's order too and the two pair.
    ColumnLane& lane = *group[0];
    if (s + 1 < plan.count && plan.steps[s + 1].size == 1) {
      ColumnLane& after = lanes[plan.members[plan.steps[s + 1].first]];
      if (&after == &lane + 1) {
        if (PairsAsFixedEma(lane, after, begin, end)) {
          RunFixedEmaPair(lane, after, begin, end);
          ++s;
          continue;
        }
        if (RunWindowPair(lane, after, begin, end)) {
          ++s;
          continue;
        }
      }
    }
    lane.run(lane, begin, end);
  }
}

}  // namespace

void RunLanes(ColumnLane* lanes, std::size_t count) {
  if (count == 0) return;
  const std::uint32_t bars = lanes[0].count;
  if (count == 1) {
    lanes[0].run(lanes[0], 0, bars);
  } else {
    LanePlan plan;
    if (count <= kMaxWaitingLanes) plan.Make(lanes, count);
    for (std::uint32_t begin = 0; begin < bars; begin += kLaneBars) {
      const std::uint32_t end = std::min(bars, begin + kLaneBars);
      // The pass's first bar starts each recursion from X: the lanes in
      // their order there.
      if (plan.grouped && (begin != 0 || !plan.fromBarZero)) {
        RunPlan(lanes, plan, begin, end);
      } else {
        RunInOrder(lanes, count, begin, end);
      }
    }
  }
  for (std::size_t k = 0; k < count; ++k) {
    if (lanes[k].finish) lanes[k].finish(lanes[k]);
  }
}
