// Window functions: HHV, LLV, SUM, COUNT, MA, WMA (EMA2) and the window
// statistics AVEDEV, DEVSQ, VAR, VARP over the last N bars, and CROSS,
// LONGCROSS over the recent order of two series.
//
// A window function's call site carries a block from bar to bar: the
// window's values in a ring (owned storage when the window is longer than the
// block's own ring) and its running aggregates, so each bar costs O(1) work
// whatever N is (AVEDEV excepted: a mean absolute deviation rereads its
// window). Built from scratch, the block takes the window's values in the
// same order, so both roads fold the same values the same way.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>

#include "formula/BuiltinEvaluators.h"
#include "formula/EvalStateCache.h"
#include "formula/FormulaMemory.h"

namespace {

enum class Agg { kMax, kMin, kSum, kCount, kMean, kWeighted, kAvedev, kDevsq, kVar, kVarp };

template <Agg agg>
constexpr bool kExtreme = agg == Agg::kMax || agg == Agg::kMin;
template <Agg agg>
constexpr bool kRunningSum = agg == Agg::kSum || agg == Agg::kCount || agg == Agg::kMean;
template <Agg agg>
constexpr bool kStatistic = agg == Agg::kAvedev || agg == Agg::kDevsq || agg == Agg::kVar || agg == Agg::kVarp;

// One value into a fold from the oldest value on; `position` is its 1-based
// place in the window. The extremes keep the first of equal values, and a
// NaN met first stays (it compares neither way).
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

// The statistic of k values from the sums of their distances d from a
// reference value (Σd, Σd²): one pass, and exactly 0 for a constant window
// taken about one of its own values.
template <Agg agg>
double FromSums(double s, double s2, double k) {
  switch (agg) {
    case Agg::kVar:
      return k == 1 ? 0.0 : (k * s2 - s * s) / (k * (k - 1));
    case Agg::kVarp:
      return (k * s2 - s * s) / (k * k);
    default:  // kDevsq: a sum of squares, never below 0
      return std::max(0.0, s2 - s * s / k);
  }
}

// The first bar of bar i's window of n bars (n = 0: all bars).
std::uint32_t WindowStart(std::uint32_t i, std::uint64_t n) {
  return n == 0 || n > i ? 0 : static_cast<std::uint32_t>(i + 1 - n);
}

// ---- Without a block (the last bar, or no block to be had) ----

// The window's values evaluated where they are needed. Nothing is shared, so
// an argument may hold further window functions computed the same way.
template <Agg agg>
double FromScratch(const CVxIndexFunctionParam* x, const EvalContext& ctx, std::uint32_t from) {
  const std::uint32_t i = ctx.index;
  const double k = static_cast<double>(i - from) + 1;
  if constexpr (kStatistic<agg>) {
    const double reference = EvalArgAt(x, ctx, from);
    double s = 0, s2 = 0;
    bool constant = true;
    for (std::uint32_t j = from; j <= i; ++j) {
      const double v = j == from ? reference : EvalArgAt(x, ctx, j);
      constant &= v == reference;
      const double d = v - reference;
      s += d;
      s2 += d * d;
    }
    if (constant) return 0.0;
    if constexpr (agg != Agg::kAvedev) {
      return FromSums<agg>(s, s2, k);
    } else {
      const double mean = s / k;
      double deviation = 0;
      for (std::uint32_t j = from; j <= i; ++j) deviation += std::fabs(EvalArgAt(x, ctx, j) - reference - mean);
      return deviation / k;
    }
  } else {
    double acc = 0;
    for (std::uint32_t j = from; j <= i; ++j) acc = Fold<agg>(acc, EvalArgAt(x, ctx, j), j - from + 1);
    if (agg == Agg::kMean) return acc / k;
    if (agg == Agg::kWeighted) return acc / (k * (k + 1) / 2);
    return acc;
  }
}

// ---- Carried in a block ----

// Whether the function keeps the window's values: every window of N bars
// (the dropped value leaves the aggregates), and all bars for AVEDEV.
template <Agg agg>
bool KeepsValues(std::uint64_t n) {
  return n != 0 || agg == Agg::kAvedev;
}

// Bars the site's ring must hold during this pass.
std::uint32_t RingBars(std::uint64_t n, std::uint32_t barCount) {
  return static_cast<std::uint32_t>(n == 0 ? barCount : std::min<std::uint64_t>(n, barCount));
}

template <Agg agg>
WindowState* NewWindow(StateList list, const EvalContext& ctx, const CVxIndexFunctionParam* x, std::uint64_t n,
                       std::uint32_t from) {
  auto* st = reinterpret_cast<WindowState*>(NewState(list, StatePool::kWindow, ctx, x));
  if (!st) return nullptr;
  st->count = static_cast<std::uint32_t>(n);
  st->ranged = st->base = st->capacity = 0;
  st->filled = 0;
  st->nextBar = from;
  st->sinceResum = 0;
  st->run = 0;
  st->front = st->back = 0;
  st->sum = st->sum2 = st->reference = st->newest = 0;
  st->ring = {st->inlineRing, kWindowRing - 1};
  st->candidates = st->inlineCandidates;
  if (!KeepsValues<agg>(n)) return st;
  const std::uint32_t need = std::max(RingBars(n, ctx.barCount), ctx.index + 1 - from);
  if (need <= kWindowRing) return st;
  // A long window: a ring of its own, released with the block.
  constexpr std::uint32_t kLargestRing = 1u << 30;
  const std::uint32_t capacity = need <= kLargestRing ? std::bit_ceil(need) : 0;
  const std::size_t perBar = sizeof(double) + (kExtreme<agg> ? sizeof(std::uint32_t) : 0);
  if (capacity == 0 || !(st->head.owned = FormulaMemAlloc(perBar * capacity))) {
    DropState(list, &st->head);
    return nullptr;
  }
  st->ring = {static_cast<double*>(st->head.owned), capacity - 1};
  st->candidates = reinterpret_cast<std::uint32_t*>(st->ring.slots + capacity);
  return st;
}

// Whether a carried block still holds the window of bar i (it may not when a
// pass grows the bar count under a site).
template <Agg agg>
bool Holds(const WindowState& st, std::uint32_t i) {
  if (!KeepsValues<agg>(st.count)) return true;
  return std::uint64_t{WindowStart(i, st.count) == 0 ? i + 1 : st.count} <= std::uint64_t{st.ring.mask} + 1;
}

// The statistics' sums afresh from the ring, about the newest value: rounding
// left by values that came and went is gone, and distances stay small.
void ResumDistances(WindowState& st, std::uint32_t newest) {
  st.reference = st.ring[newest];
  st.sum = st.sum2 = 0;
  for (std::uint32_t b = newest + 1 - st.filled; b != newest + 1; ++b) {
    const double d = st.ring[b] - st.reference;
    st.sum += d;
    st.sum2 += d * d;
  }
  st.sinceResum = 0;
}

// HHV, LLV: bar's value v joins the candidates, taking the place of those it beats.
template <Agg agg>
void AddCandidate(WindowState& st, std::uint32_t bar, double v) {
  if (!(v == v)) return;
  auto beaten = [&](double c) { return agg == Agg::kMax ? c < v : c > v; };
  while (st.back != st.front && beaten(st.ring[st.candidates[(st.back - 1) & st.ring.mask]])) --st.back;
  st.candidates[st.back++ & st.ring.mask] = bar;
}

// The next bar's value into the block: it enters the window, and the oldest
// value leaves a full one.
template <Agg agg>
void Push(WindowState& st, double v) {
  const std::uint32_t bar = st.nextBar++;
  const bool full = st.count != 0 && st.filled == st.count;
  const double dropped = full ? st.ring[bar - st.count] : 0.0;  // the slot the new value may take
  if constexpr (kStatistic<agg>) {
    st.run = st.filled != 0 && v == st.newest ? st.run + 1 : 1;
    st.newest = v;
  }
  if (KeepsValues<agg>(st.count)) st.ring[bar] = v;
  if (!full) ++st.filled;

  if constexpr (kExtreme<agg>) {
    if (st.count == 0) {
      st.sum = Fold<agg>(st.sum, v, bar + std::uint64_t{1});
      return;
    }
    // Candidates: later bars whose value no earlier candidate beats, so the
    // front is the window's first extreme value. A NaN is never one.
    if (full && st.front != st.back && st.candidates[st.front & st.ring.mask] == bar - st.count) ++st.front;
    AddCandidate<agg>(st, bar, v);
  } else if constexpr (kRunningSum<agg>) {
    if (!full) {
      st.sum = Fold<agg>(st.sum, v, st.filled);
    } else {
      // Every N values the sum is taken afresh over the window, which then
      // holds exactly the values since the last time: summed as they come,
      // in the same order from 0, it is the same sum without a pass over the
      // window.
      st.sum2 = Fold<agg>(st.sum2, v, st.sinceResum + std::uint64_t{1});
      if (++st.sinceResum >= st.count) {
        st.sum = st.sum2;
        st.sum2 = 0;
        st.sinceResum = 0;
      } else {
        st.sum = Fold<agg>(st.sum, v, st.filled) - Fold<agg>(0.0, dropped, 1);
      }
    }
  } else if constexpr (agg == Agg::kWeighted) {
    if (st.count == 0) {
      st.sum2 = Fold<agg>(st.sum2, v, bar + std::uint64_t{1});
    } else if (!full) {
      st.sum += v;
      st.sum2 += static_cast<double>(st.filled) * v;
    } else if (++st.sinceResum >= st.count) {
      st.sum = st.sum2 = 0;
      for (std::uint32_t b = bar + 1 - st.count, j = 1; b != bar + 1; ++b, ++j) {
        st.sum += st.ring[b];
        st.sum2 += j * st.ring[b];
      }
      st.sinceResum = 0;
    } else {
      // Each value moves one place down: Σ j v_j loses Σ v_j, the new one weighs N.
      st.sum2 = st.sum2 - st.sum + static_cast<double>(st.count) * v;
      st.sum = st.sum - dropped + v;
    }
  } else {  // statistics
    if (st.filled == 1 && !full) st.reference = v;
    const double d = v - st.reference;
    if (!full) {
      st.sum += d;
      st.sum2 += d * d;
    } else if (++st.sinceResum >= st.count) {
      ResumDistances(st, bar);
    } else {
      const double od = dropped - st.reference;
      st.sum = st.sum - od + d;
      st.sum2 = st.sum2 - od * od + d * d;
    }
  }
}

// The function's value over the block's window, its newest bar being `bar`.
template <Agg agg>
double Value(const WindowState& st, std::uint32_t bar) {
  const double k = st.filled;
  if constexpr (kExtreme<agg>) {
    if (st.count == 0) return st.sum;
    const double oldest = st.ring[bar + 1 - st.filled];
    if (!(oldest == oldest) || st.front == st.back) return oldest;
    return st.ring[st.candidates[st.front & st.ring.mask]];
  } else if constexpr (agg == Agg::kMean) {
    return st.sum / k;
  } else if constexpr (kRunningSum<agg>) {
    return st.sum;
  } else if constexpr (agg == Agg::kWeighted) {
    return st.sum2 / (k * (k + 1) / 2);
  } else {
    if (st.run >= st.filled) return 0.0;  // a constant window
    if constexpr (agg != Agg::kAvedev) {
      return FromSums<agg>(st.sum, st.sum2, k);
    } else {
      const double mean = st.sum / k;
      double deviation = 0;
      for (std::uint32_t b = bar + 1 - st.filled; b != bar + 1; ++b) {
        deviation += std::fabs(st.ring[b] - st.reference - mean);
      }
      return deviation / k;
    }
  }
}

// ---- Windows whose count changes from bar to bar ----
// Once a site's count differs from the bar before, its block keeps every bar
// from `base` on and takes each window by range: the extremes from a stack of
// candidate bars (the first one inside the window is its first extreme value,
// found by binary search); the sums from prefix sums carried with their
// rounding error in a second double (of the values, and of the values
// weighted by bar or squared, for WMA and the variances), so a window's sum
// is its exact sum rounded once, and prefix counts of NaN and infinite
// values, which a subtraction could not take back out. O(log n) a bar for
// HHV and LLV, O(1) for the others, whatever the counts do. (AVEDEV rereads
// its window by definition and is not among them.)

template <Agg agg>
constexpr bool kRanged = agg != Agg::kAvedev;
template <Agg agg>
constexpr bool kSecondSum = agg == Agg::kWeighted || agg == Agg::kVar || agg == Agg::kVarp || agg == Agg::kDevsq;

// A double-double: the value is high + low, |low| within half an ulp of high.
struct Wide {
  double high;
  double low;
};

// a + b as the rounded sum and its exact error.
inline Wide TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// a * b as the rounded product and its exact error (halves by splitting,
// no fused multiply-add needed).
inline Wide TwoProduct(double a, double b) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double p = a * b;
  const double ca = kSplit * a, cb = kSplit * b;
  const double ah = ca - (ca - a), al = a - ah;
  const double bh = cb - (cb - b), bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline Wide Add(Wide a, Wide b) {
  const Wide s = TwoSum(a.high, b.high);
  const double low = s.low + a.low + b.low;
  const double high = s.high + low;
  return {high, low - (high - s.high)};
}
inline Wide Negate(Wide a) { return {-a.high, -a.low}; }
inline Wide Multiply(Wide a, double b) {
  const Wide p = TwoProduct(a.high, b);
  const double low = p.low + a.low * b;
  const double high = p.high + low;
  return {high, low - (high - p.high)};
}
inline Wide Multiply(Wide a, Wide b) {
  const Wide p = TwoProduct(a.high, b.high);
  const double low = p.low + (a.high * b.low + a.low * b.high);
  const double high = p.high + low;
  return {high, low - (high - p.high)};
}
inline double Round(Wide a) { return a.high + a.low; }

// The owned storage of a ranged block, by bar - base.
struct RangedArrays {
  double* values;        // the values (extremes, and folds of windows with non-finite values)
  std::uint32_t* stack;  // extremes: candidate bars, oldest first (`back` of them)
  Wide* sums;            // prefix sums of the values before j
  Wide* seconds;         // WMA: of (j - base + 1) times the value; variances: of the squares
  std::uint32_t* nans;   // prefix counts of NaN, +inf and -inf values
  std::uint32_t* ups;
  std::uint32_t* downs;
  std::uint32_t* changed;  // variances: the last bar up to j whose value differs from the one before
};

template <Agg agg>
std::size_t RangedBytes(std::uint32_t capacity) {
  const std::size_t c = capacity;
  if constexpr (kExtreme<agg>) return c * (sizeof(double) + sizeof(std::uint32_t));
  const std::size_t wides = kSecondSum<agg> ? 2 : 1;
  return c * sizeof(double) + (c + 1) * (wides * sizeof(Wide) + 4 * sizeof(std::uint32_t));
}

template <Agg agg>
RangedArrays Arrays(const WindowState& st) {
  RangedArrays a{};
  const std::size_t c = st.capacity;
  a.values = static_cast<double*>(st.head.owned);
  if constexpr (kExtreme<agg>) {
    a.stack = reinterpret_cast<std::uint32_t*>(a.values + c);
  } else {
    a.sums = reinterpret_cast<Wide*>(a.values + c);
    a.seconds = a.sums + c + 1;
    a.nans = reinterpret_cast<std::uint32_t*>(a.seconds + (kSecondSum<agg> ? c + 1 : 0));
    a.ups = a.nans + c + 1;
    a.downs = a.ups + c + 1;
    a.changed = a.downs + c + 1;
  }
  return a;
}

template <Agg agg>
void PushRanged(WindowState& st, double v) {
  const std::uint32_t j = st.nextBar++ - st.base;
  const RangedArrays a = Arrays<agg>(st);
  a.values[j] = v;
  if constexpr (kExtreme<agg>) {
    if (v == v) {
      auto beaten = [&](double c) { return agg == Agg::kMax ? c < v : c > v; };
      while (st.back != 0 && beaten(a.values[a.stack[st.back - 1] - st.base])) --st.back;
      a.stack[st.back++] = st.base + j;
    }
  } else {
    const double w = agg == Agg::kCount ? (v != 0 ? 1.0 : 0.0) : v;
    const bool nan = !(w == w), up = w == HUGE_VAL, down = w == -HUGE_VAL;
    const double finite = nan || up || down ? 0.0 : w;
    a.nans[j + 1] = a.nans[j] + nan;
    a.ups[j + 1] = a.ups[j] + up;
    a.downs[j + 1] = a.downs[j] + down;
    a.changed[j + 1] = j == 0 || v == a.values[j - 1] ? a.changed[j] : st.base + j;
    a.sums[j + 1] = Add(a.sums[j], Wide{finite, 0.0});
    if constexpr (agg == Agg::kWeighted) {
      a.seconds[j + 1] = Add(a.seconds[j], TwoProduct(static_cast<double>(j) + 1, finite));
    } else if constexpr (kSecondSum<agg>) {
      a.seconds[j + 1] = Add(a.seconds[j], TwoProduct(finite, finite));
    }
  }
}

// The window from..i of a ranged block whose newest bar is i.
template <Agg agg>
double RangedValue(const WindowState& st, std::uint32_t from, std::uint32_t i) {
  const RangedArrays a = Arrays<agg>(st);
  if constexpr (kExtreme<agg>) {
    const double oldest = a.values[from - st.base];
    if (!(oldest == oldest)) return oldest;  // a NaN met first stays
    const std::uint32_t* first = std::lower_bound(a.stack, a.stack + st.back, from);
    return first == a.stack + st.back ? oldest : a.values[*first - st.base];
  } else {
    const std::uint32_t lo = from - st.base, hi = i + 1 - st.base;
    const double k = static_cast<double>(i - from) + 1;
    if constexpr (kStatistic<agg>) {
      if (a.changed[hi] <= from) return 0.0;  // a constant window
    }
    const bool up = a.ups[hi] != a.ups[lo], down = a.downs[hi] != a.downs[lo];
    if (a.nans[hi] != a.nans[lo] || up || down) {
      if constexpr (kRunningSum<agg>) {
        if (a.nans[hi] != a.nans[lo] || (up && down)) return std::numeric_limits<double>::quiet_NaN();
        return up ? HUGE_VAL : -HUGE_VAL;
      } else {
        // Rare: fold the kept values as a window without a block would.
        double acc = 0, reference = a.values[lo], s = 0, s2 = 0;
        for (std::uint32_t j = lo; j < hi; ++j) {
          if constexpr (agg == Agg::kWeighted) {
            acc = Fold<agg>(acc, a.values[j], j - lo + 1);
          } else {
            const double d = a.values[j] - reference;
            s += d;
            s2 += d * d;
          }
        }
        if constexpr (agg == Agg::kWeighted) {
          return acc / (k * (k + 1) / 2);
        } else {
          return FromSums<agg>(s, s2, k);
        }
      }
    }
    const Wide sum = Add(a.sums[hi], Negate(a.sums[lo]));
    if constexpr (kRunningSum<agg>) {
      return agg == Agg::kMean ? Round(sum) / k : Round(sum);
    } else if constexpr (agg == Agg::kWeighted) {
      // Weights from base: take off (from - base) times the window's sum.
      const Wide weighted = Add(Add(a.seconds[hi], Negate(a.seconds[lo])), Negate(Multiply(sum, lo)));
      return Round(weighted) / (k * (k + 1) / 2);
    } else {
      const Wide squares = Add(a.seconds[hi], Negate(a.seconds[lo]));
      // k Σv² - (Σv)², exact but for the last rounding
      const Wide spread = Add(Multiply(squares, k), Negate(Multiply(sum, sum)));
      const double d = Round(spread);
      switch (agg) {
        case Agg::kVar:
          return k == 1 ? 0.0 : d / (k * (k - 1));
        case Agg::kVarp:
          return d / (k * k);
        default:  // kDevsq
          return std::max(0.0, d / k);
      }
    }
  }
}

// A ranged block for the site holding bars base .. i, the values evaluated
// at those bars; null when no block or storage can be had.
template <Agg agg>
WindowState* NewRanged(StateList list, const EvalContext& ctx, const CVxIndexFunctionParam* x, std::uint32_t base) {
  auto* st = reinterpret_cast<WindowState*>(NewState(list, StatePool::kWindow, ctx, x));
  if (!st) return nullptr;
  st->count = 0;
  st->ranged = 1;
  st->base = st->nextBar = base;
  st->capacity = ctx.barCount > base ? ctx.barCount - base : 0;
  st->filled = st->sinceResum = st->run = st->front = st->back = 0;
  st->sum = st->sum2 = st->reference = st->newest = 0;
  if (st->capacity <= ctx.index - base || !(st->head.owned = FormulaMemAlloc(RangedBytes<agg>(st->capacity)))) {
    DropState(list, &st->head);
    return nullptr;
  }
  for (std::uint32_t j = base; j <= ctx.index; ++j) PushRanged<agg>(*st, EvalArgAt(x, ctx, j));
  return st;
}

// A site whose count differs from the one its block was built for: carried
// by range from here on. A window reaching before the kept bars rebuilds the
// block from at least twice as far back, so going back costs O(1) a bar
// amortised as well.
template <Agg agg>
double RangedWindow(StateList list, const EvalContext& ctx, const CVxIndexFunctionParam* x, WindowState* st,
                    std::uint64_t n) {
  const std::uint32_t i = ctx.index;
  const std::uint32_t from = WindowStart(i, n);
  if (st->ranged && from >= st->base && i - st->base < st->capacity) {
    PushRanged<agg>(*st, EvalArg(x, ctx));
  } else {
    std::uint32_t base = from;
    if (st->ranged && from < st->base) base = std::min(from, i - std::min(i, 2 * (i - st->base)));
    DropState(list, &st->head);
    if (!(st = NewRanged<agg>(list, ctx, x, base))) return FromScratch<agg>(x, ctx, from);
  }
  const double r = RangedValue<agg>(*st, from, i);
  FinishState(list, &st->head, ctx);
  return r;
}

// The scaffold of every window function: N at the current bar, the site's
// block carried one bar on or built from the window's values, else the
// window evaluated without a block.
template <Agg agg>
double Windowed(const EvalContext& ctx, const CVxIndexFunctionParam* x, StateList list) {
  std::uint64_t n;
  if (!CountArgument(EvalArg(NextArg(x), ctx), &n)) return 0.0;
  const std::uint32_t i = ctx.index;
  auto* st = reinterpret_cast<WindowState*>(FindCarriedState(list, ctx, x));
  if constexpr (kRanged<agg>) {
    if (st && (st->ranged || st->count != n)) return RangedWindow<agg>(list, ctx, x, st, n);
  }
  if (st && (st->count != n || !Holds<agg>(*st, i))) {  // built for another count: the ring no longer fits
    DropState(list, &st->head);
    st = nullptr;
  }
  if (st) {
    Push<agg>(*st, EvalArg(x, ctx));
  } else {
    const std::uint32_t from = WindowStart(i, n);
    st = NewWindow<agg>(list, ctx, x, n, from);
    if (!st) return FromScratch<agg>(x, ctx, from);
    for (std::uint32_t j = from; j <= i; ++j) Push<agg>(*st, EvalArgAt(x, ctx, j));
  }
  const double r = Value<agg>(*st, i);
  FinishState(list, &st->head, ctx);
  return r;
}

// The column road: the block's values pushed through the site's block, which
// is carried from the block before or made at bar 0.
// Short windows of HHV and LLV are folded from their oldest value at every
// bar, which is the definition and costs less than keeping the candidates
// bar by bar; the candidates are made once at the block's end (lane.m set),
// from the window's values, as pushing them would have left them.
constexpr std::uint32_t kScannedWindow = 32;

template <Agg agg>
void RunScannedExtreme(ColumnLane& lane, std::uint32_t begin, std::uint32_t end) {
  WindowState& st = *static_cast<WindowState*>(lane.state);
  const BarRing ring = st.ring;
  const std::uint32_t n = st.count;
  const double* xs = lane.xs;
  double* out = lane.out;
  std::uint32_t j = begin;
  // Windows that reach before the block: from the ring.
  for (; j < end && j + 1 < n; ++j) {
    const std::uint32_t bar = st.nextBar++;
    ring[bar] = xs[j];
    if (st.filled < n) ++st.filled;
    double acc = ring[bar + 1 - st.filled];
    for (std::uint32_t b = bar + 2 - st.filled; b != bar + 1; ++b) acc = Fold<agg>(acc, ring[b], 2);
    out[j] = acc;
  }
  if (j == end) return;
  // Full windows inside the block: the same folds, one position of all the
  // windows at a time.
  for (std::uint32_t k = j; k < end; ++k) ring[st.nextBar++] = xs[k];
  st.filled = n;
  for (std::uint32_t k = j; k < end; ++k) out[k] = xs[k + 1 - n];
  for (std::uint32_t o = 1; o < n; ++o) {
    const double* v = xs + (static_cast<std::ptrdiff_t>(o) + 1 - static_cast<std::ptrdiff_t>(n));
    for (std::uint32_t k = j; k < end; ++k) out[k] = Fold<agg>(out[k], v[k], 2);
  }
}

// SUM, COUNT and MA over N bars: Push and Value's steps, with the block's
// fields held in registers for the run of bars.
template <Agg agg>
void RunRunningSum(ColumnLane& lane, std::uint32_t begin, std::uint32_t end) {
  WindowState& st = *static_cast<WindowState*>(lane.state);
  const BarRing ring = st.ring;
  const std::uint32_t n = st.count;
  std::uint32_t bar = st.nextBar;
  std::uint32_t filled = st.filled;
  std::uint32_t since = st.sinceResum;
  double sum = st.sum;
  double fresh = st.sum2;
  // A full window divides by N: done after the loop, several values at a time.
  const bool steady = filled == n;
  for (std::uint32_t j = begin; j < end; ++j, ++bar) {
    const double v = lane.xs[j];
    const bool full = filled == n;
    const double dropped = full ? ring[bar - n] : 0.0;
    ring[bar] = v;
    if (!full) {
      ++filled;
      sum = Fold<agg>(sum, v, filled);
    } else {
      fresh = Fold<agg>(fresh, v, since + std::uint64_t{1});
      if (++since >= n) {
        sum = fresh;
        fresh = 0;
        since = 0;
      } else {
        sum = Fold<agg>(sum, v, filled) - Fold<agg>(0.0, dropped, 1);
      }
    }
    lane.out[j] = agg == Agg::kMean && !steady ? sum / static_cast<double>(filled) : sum;
  }
  if (agg == Agg::kMean && steady) {
    const double k = n;
    for (std::uint32_t j = begin; j < end; ++j) lane.out[j] = lane.out[j] / k;
  }
  st.nextBar = bar;
  st.filled = filled;
  st.sinceResum = since;
  st.sum = sum;
  st.sum2 = fresh;
}

template <Agg agg>
void RemakeCandidates(WindowState& st) {
  const std::uint32_t newest = st.nextBar - 1;
  st.front = st.back = 0;
  for (std::uint32_t bar = newest + 1 - st.filled; bar != newest + 1; ++bar) AddCandidate<agg>(st, bar, st.ring[bar]);
}

template <Agg agg, bool root>
void RunWindowLane(ColumnLane& lane, std::uint32_t begin, std::uint32_t end) {
  WindowState& st = *static_cast<WindowState*>(lane.state);
  const std::uint32_t from = lane.ctx.index;
  if constexpr (kExtreme<agg>) {
    if (lane.m != 0) return RunScannedExtreme<agg>(lane, begin, end);
  } else if constexpr (kRunningSum<agg>) {
    if (st.count != 0) return RunRunningSum<agg>(lane, begin, end);
  }
  for (std::uint32_t j = begin; j < end; ++j) {
    Push<agg>(st, lane.xs[j]);
    const double v = Value<agg>(st, from + j);
    lane.out[j] = root ? StandardDeviation(v) : v;
  }
}

// One step of a full window's running sum, as RunRunningSum takes it.
struct MeanSteps {
  BarRing ring;
  std::uint32_t n;
  std::uint32_t since;
  double sum;
  double fresh;
  double Step(std::uint32_t bar, double v) {
    const double dropped = ring[bar - n];
    ring[bar] = v;
    fresh = Fold<Agg::kMean>(fresh, v, since + std::uint64_t{1});
    if (++since >= n) {
      sum = fresh;
      fresh = 0;
      since = 0;
    } else {
      sum = Fold<Agg::kMean>(sum, v, n) - Fold<Agg::kMean>(0.0, dropped, 1);
    }
    return sum;
  }
};

}  // namespace

bool RunWindowPair(ColumnLane& a, ColumnLane& b, std::uint32_t begin, std::uint32_t end) {
  constexpr auto kMeanLane = RunWindowLane<Agg::kMean, false>;
  if (a.run != kMeanLane || b.run != kMeanLane || a.state == b.state) return false;
  WindowState& sa = *static_cast<WindowState*>(a.state);
  WindowState& sb = *static_cast<WindowState*>(b.state);
  if (sa.count == 0 || sb.count == 0 || sa.filled != sa.count || sb.filled != sb.count || sa.nextBar != sb.nextBar)
    return false;
  // The sums are divided by N after the loop, so the second may not read
  // the first's values of these bars, nor write what the first reads.
  if (!LanesApart(b.xs, a.out, begin, end) || !LanesApart(b.out, a.xs, begin, end)) return false;
  MeanSteps ma{sa.ring, sa.count, sa.sinceResum, sa.sum, sa.sum2};
  MeanSteps mb{sb.ring, sb.count, sb.sinceResum, sb.sum, sb.sum2};
  const double* xa = a.xs;
  const double* xb = b.xs;
  double* oa = a.out;
  double* ob = b.out;
  std::uint32_t bar = sa.nextBar;
  for (std::uint32_t j = begin; j < end; ++j, ++bar) {
    oa[j] = ma.Step(bar, xa[j]);
    ob[j] = mb.Step(bar, xb[j]);
  }
  const double ka = ma.n, kb = mb.n;
  for (std::uint32_t j = begin; j < end; ++j) oa[j] = oa[j] / ka;
  for (std::uint32_t j = begin; j < end; ++j) ob[j] = ob[j] / kb;
  sa.nextBar = sb.nextBar = bar;
  sa.sinceResum = ma.since;
  sb.sinceResum = mb.since;
  sa.sum = ma.sum;
  sb.sum = mb.sum;
  sa.sum2 = ma.fresh;
  sb.sum2 = mb.fresh;
  return true;
}

namespace {

template <Agg agg>
void FinishWindowLane(ColumnLane& lane) {
  auto* st = static_cast<WindowState*>(lane.state);
  if constexpr (kExtreme<agg>) {
    if (lane.m != 0) RemakeCandidates<agg>(*st);
  }
  EvalContext at = lane.ctx;
  at.index = lane.ctx.index + lane.count - 1;
  FinishState(static_cast<StateList>(lane.list), &st->head, at);
}

void RunZeroLane(ColumnLane& lane, std::uint32_t begin, std::uint32_t end) {
  std::fill(lane.out + begin, lane.out + end, 0.0);
}

template <Agg agg, bool root = false>
bool StartWindow(StateList list, const EvalContext& ctx, const CVxIndexFunctionParam* x, double nValue,
                 ColumnLane* lane) {
  std::uint64_t n;
  if (!CountArgument(nValue, &n)) {
    lane->run = RunZeroLane;
    return true;
  }
  const std::uint32_t from = ctx.index;
  const std::uint32_t last = from + lane->count - 1;
  auto* st = reinterpret_cast<WindowState*>(FindCarriedState(list, ctx, x));
  if (st && (st->ranged || st->count != n || !Holds<agg>(*st, last))) {
    DropState(list, &st->head);
    st = nullptr;
  }
  if (!st && (from != 0 || !(st = NewWindow<agg>(list, ctx, x, n, 0)))) return false;
  lane->run = RunWindowLane<agg, root>;
  lane->finish = FinishWindowLane<agg>;
  lane->state = st;
  lane->list = static_cast<int>(list);
  if (kExtreme<agg> && n != 0 && n <= kScannedWindow) lane->m = 1;
  return true;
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

BarRing Orders(OrderState& st) { return {st.orders, kCrossRing - 1}; }

// The orders of bars max(0, i - 511) .. i, newest last.
struct OrderHistory {
  const OrderState& st;
  std::uint32_t bar;  // the newest
  std::uint32_t filled() const { return st.filled; }
  double back(std::uint32_t k) const { return st.orders[(bar - k) & (kCrossRing - 1)]; }  // k bars before
};

// The orders of bars max(0, i - 511) .. i from scratch.
void FillOrders(OrderState& st, const CVxIndexFunctionParam* a, const EvalContext& ctx) {
  const std::uint32_t from = ctx.index >= kCrossReach ? ctx.index - kCrossReach : 0;
  const BarRing ring = Orders(st);
  for (std::uint32_t j = from; j <= ctx.index; ++j) ring[j] = OrderAt(a, ctx, j);
  st.filled = ctx.index - from + 1;
}

// The site's order history carried or rebuilt up to bar i, then decided.
// Without a block (the last bar, an empty pool) one on the stack serves: the
// arguments may hold further crossings computed the same way.
template <typename Decide>
double OrderFunction(StateList list, const EvalContext& ctx, const CVxIndexFunctionParam* a, Decide decide) {
  auto* st = reinterpret_cast<OrderState*>(FindCarriedState(list, ctx, a));
  if (st) {
    Orders(*st)[ctx.index] = OrderAt(a, ctx, ctx.index);
    st->filled = std::min(st->filled + 1, kCrossRing);
  } else {
    st = reinterpret_cast<OrderState*>(NewState(list, StatePool::kOrder, ctx, a));
    if (!st) {
      OrderState local;
      FillOrders(local, a, ctx);
      return decide(OrderHistory{local, ctx.index});
    }
    FillOrders(*st, a, ctx);
  }
  const double r = decide(OrderHistory{*st, ctx.index});
  FinishState(list, &st->head, ctx);
  return r;
}

// Above now, and below at the nearest earlier bar where the two differ.
double CrossFrom(const OrderHistory& h) {
  if (h.back(0) != 1) return 0.0;
  for (std::uint32_t k = 1; k < h.filled(); ++k) {
    const double o = h.back(k);
    if (o != 0) return o == -1 ? 1.0 : 0.0;
  }
  return 0.0;
}

// Above now, not above at the n - 1 bars before, and below exactly n bars
// back; whether carried or from scratch, that bar decides.
double LongCrossFrom(const OrderHistory& h, std::uint32_t n) {
  if (n == 0 || n >= h.filled() || h.back(0) != 1) return 0.0;
  for (std::uint32_t k = 1; k < n; ++k) {
    const double o = h.back(k);
    if (o != -1 && o != 0) return 0.0;
  }
  return h.back(n) == -1 ? 1.0 : 0.0;
}

}  // namespace

double BuiltinHhv(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return Windowed<Agg::kMax>(c, a, StateList::kHhv);
}
double BuiltinLlv(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return Windowed<Agg::kMin>(c, a, StateList::kLlv);
}
double BuiltinSum(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return Windowed<Agg::kSum>(c, a, StateList::kSum);
}
double BuiltinCount(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return Windowed<Agg::kCount>(c, a, StateList::kCount);
}
double BuiltinMa(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return Windowed<Agg::kMean>(c, a, StateList::kMa);
}
double BuiltinWma(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return Windowed<Agg::kWeighted>(c, a, StateList::kWma);
}
double BuiltinAvedev(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return Windowed<Agg::kAvedev>(c, a, StateList::kAvedev);
}
double BuiltinDevsq(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return Windowed<Agg::kDevsq>(c, a, StateList::kDevsq);
}
double BuiltinVar(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return Windowed<Agg::kVar>(c, a, StateList::kVar);
}
double BuiltinVarp(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return Windowed<Agg::kVarp>(c, a, StateList::kVarp);
}

bool IsWindowEvaluator(BuiltinEvaluator e) {
  return e == BuiltinHhv || e == BuiltinLlv || e == BuiltinSum || e == BuiltinCount || e == BuiltinMa ||
         e == BuiltinWma || e == BuiltinAvedev || e == BuiltinDevsq || e == BuiltinVar || e == BuiltinVarp ||
         e == BuiltinStd || e == BuiltinStdp;
}

bool StartWindowLane(BuiltinEvaluator e, const EvalContext& ctx, const CVxIndexFunctionParam* x, double n,
                     const double* xs, std::uint32_t count, double* out, ColumnLane* lane) {
  if (count == 0) return false;
  *lane = ColumnLane{nullptr, nullptr, ctx, x, xs, nullptr, out, count, nullptr, 0, 0, 0, 0};
  if (e == BuiltinHhv) return StartWindow<Agg::kMax>(StateList::kHhv, ctx, x, n, lane);
  if (e == BuiltinLlv) return StartWindow<Agg::kMin>(StateList::kLlv, ctx, x, n, lane);
  if (e == BuiltinSum) return StartWindow<Agg::kSum>(StateList::kSum, ctx, x, n, lane);
  if (e == BuiltinCount) return StartWindow<Agg::kCount>(StateList::kCount, ctx, x, n, lane);
  if (e == BuiltinMa) return StartWindow<Agg::kMean>(StateList::kMa, ctx, x, n, lane);
  if (e == BuiltinWma) return StartWindow<Agg::kWeighted>(StateList::kWma, ctx, x, n, lane);
  if (e == BuiltinAvedev) return StartWindow<Agg::kAvedev>(StateList::kAvedev, ctx, x, n, lane);
  if (e == BuiltinDevsq) return StartWindow<Agg::kDevsq>(StateList::kDevsq, ctx, x, n, lane);
  if (e == BuiltinVar) return StartWindow<Agg::kVar>(StateList::kVar, ctx, x, n, lane);
  if (e == BuiltinVarp) return StartWindow<Agg::kVarp>(StateList::kVarp, ctx, x, n, lane);
  if (e == BuiltinStd) return StartWindow<Agg::kVar, true>(StateList::kVar, ctx, x, n, lane);
  if (e == BuiltinStdp) return StartWindow<Agg::kVarp, true>(StateList::kVarp, ctx, x, n, lane);
  return false;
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
