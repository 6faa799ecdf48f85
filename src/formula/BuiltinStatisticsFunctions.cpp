// Window statistics: AVEDEV, DEVSQ, VAR, VARP, STD, STDP over the last N
// bars. A statistics-pool block carries up to 8192 of the window's values;
// every bar the statistic is taken afresh over them, oldest first, exactly
// as from scratch.
#include <cmath>

#include "formula/BuiltinEvaluators.h"
#include "formula/EvalStateCache.h"

namespace {

enum class Stat { kAvedev, kDevsq, kVar, kVarp };

// The window's values oldest first, in a block's ring.
struct RingValues {
  const double* data;
  std::uint32_t start;
  std::uint32_t size;
  double operator[](std::uint32_t j) const { return data[(start + j) % kStatisticsRing]; }
};

// The window's values evaluated where they are needed, for a window without
// a block (AVEDEV and DEVSQ read each value twice). Nothing is shared, so an
// argument may hold further statistics computed the same way.
struct EvaluatedValues {
  const CVxIndexFunctionParam* x;
  const EvalContext& ctx;
  std::uint32_t from;
  std::uint32_t size;
  double operator[](std::uint32_t j) const { return EvalArgAt(x, ctx, from + j); }
};

template <typename Values>
double Statistic(Stat stat, const Values& v) {
  const std::uint32_t k = v.size;
  if (k == 0) return 0.0;
  const double kd = k;
  if (stat == Stat::kVar || stat == Stat::kVarp) {
    double sum = 0, squares = 0;
    for (std::uint32_t j = 0; j < k; ++j) {
      const double x = v[j];
      sum += x;
      squares += x * x;
    }
    if (stat == Stat::kVar) return k == 1 ? 0.0 : (kd * squares - sum * sum) / (kd * (kd - 1));
    return (kd * squares - sum * sum) / (kd * kd);
  }
  double sum = 0;
  for (std::uint32_t j = 0; j < k; ++j) sum += v[j];
  const double mean = sum / kd;
  double dev = 0;
  for (std::uint32_t j = 0; j < k; ++j) {
    const double d = v[j] - mean;
    dev += stat == Stat::kAvedev ? std::fabs(d) : d * d;
  }
  return stat == Stat::kAvedev ? dev / kd : dev;
}

StateList ListOf(Stat stat) {
  switch (stat) {
    case Stat::kAvedev:
      return StateList::kAvedev;
    case Stat::kDevsq:
      return StateList::kDevsq;
    case Stat::kVar:
      return StateList::kVar;
    default:
      return StateList::kVarp;
  }
}

double WindowStatistic(const EvalContext& ctx, const CVxIndexFunctionParam* x, Stat stat) {
  std::uint64_t n;
  if (!CountArgument(EvalArg(NextArg(x), ctx), &n)) return 0.0;
  const std::uint32_t i = ctx.index;
  const std::uint64_t k = n == 0 || n > i ? std::uint64_t{i} + 1 : n;  // values in the window
  const bool fits = k <= kStatisticsRing && n <= kStatisticsRing;
  const StateList list = ListOf(stat);
  auto* st = reinterpret_cast<StatisticsState*>(FindCarriedState(list, ctx, x));
  if (st && (st->count != n || !fits)) {
    DropState(list, &st->head);
    st = nullptr;
  }
  if (st) {
    if (n != 0 && st->filled == n) {
      st->ringStart = (st->ringStart + 1) % kStatisticsRing;
      --st->filled;
    }
    st->ring[(st->ringStart + st->filled++) % kStatisticsRing] = EvalArg(x, ctx);
    const double r = Statistic(stat, RingValues{st->ring, st->ringStart, st->filled});
    FinishState(list, &st->head, ctx);
    return r;
  }

  const auto from = static_cast<std::uint32_t>(i + 1 - k);
  if (fits) st = reinterpret_cast<StatisticsState*>(NewState(list, StatePool::kStatistics, ctx, x));
  if (!st) return Statistic(stat, EvaluatedValues{x, ctx, from, static_cast<std::uint32_t>(k)});
  st->count = static_cast<std::uint32_t>(n);
  st->ringStart = 0;
  st->filled = static_cast<std::uint32_t>(k);
  for (std::uint32_t j = 0; j < k; ++j) st->ring[j] = EvalArgAt(x, ctx, from + j);
  const double r = Statistic(stat, RingValues{st->ring, 0, st->filled});
  FinishState(list, &st->head, ctx);
  return r;
}

double Root(double variance) { return variance > 0 ? std::sqrt(variance) : 0.0; }

}  // namespace

double BuiltinAvedev(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return WindowStatistic(c, a, Stat::kAvedev);
}
double BuiltinDevsq(const EvalContext& c, const CVxIndexFunctionParam* a) {
  return WindowStatistic(c, a, Stat::kDevsq);
}
double BuiltinVar(const EvalContext& c, const CVxIndexFunctionParam* a) { return WindowStatistic(c, a, Stat::kVar); }
double BuiltinVarp(const EvalContext& c, const CVxIndexFunctionParam* a) { return WindowStatistic(c, a, Stat::kVarp); }
double BuiltinStd(const EvalContext& c, const CVxIndexFunctionParam* a) { return Root(BuiltinVar(c, a)); }
double BuiltinStdp(const EvalContext& c, const CVxIndexFunctionParam* a) { return Root(BuiltinVarp(c, a)); }
