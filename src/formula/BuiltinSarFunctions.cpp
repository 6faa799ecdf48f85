// Parabolic stops SAR and SAR_KALO (N, S, M): a trailing level that follows
// the trend and switches sides when price breaks it. Each bar's level depends
// on the whole path from bar 0, so a call site builds the levels of every bar
// at its first call of a pass and answers each bar from them: inside IF, REF
// or HHV, after a gap and in an incremental pass the values are those of the
// bar-to-bar walk of a full pass.
#include <algorithm>

#include "formula/BuiltinEvaluators.h"
#include "formula/EvalStateCache.h"
#include "formula/FormulaMemory.h"

namespace {

enum SarState : std::int32_t { kFalling = -2, kTurnedDown = -1, kTurnedUp = 1, kRising = 2 };

struct Bars {
  const EvalContext& ctx;
  double High(std::uint32_t j) const { return BarPrice(ctx, ctx.bars[j].high); }
  double Low(std::uint32_t j) const { return BarPrice(ctx, ctx.bars[j].low); }
  double Open(std::uint32_t j) const { return BarPrice(ctx, ctx.bars[j].open); }
  double Close(std::uint32_t j) const { return BarPrice(ctx, ctx.bars[j].close); }
  double MaxHigh(std::uint32_t from, std::uint32_t to) const {
    double v = High(from);
    for (std::uint32_t j = from + 1; j <= to; ++j) v = std::max(v, High(j));
    return v;
  }
  double MinLow(std::uint32_t from, std::uint32_t to) const {
    double v = Low(from);
    for (std::uint32_t j = from + 1; j <= to; ++j) v = std::min(v, Low(j));
    return v;
  }
};

// What one bar i sees: its look-back window e .. i - 1 (bar 0 alone at bar 0)
// and the step and limit of the acceleration factor.
struct SarBar {
  const Bars& bars;
  const EvalContext& ctx;
  const CVxIndexFunctionParam* stepArg;
  std::uint32_t i;
  std::uint32_t e;
  double hmax;
  double lmin;

  double Step() const { return EvalArgAt(stepArg, ctx, i) * 0.01; }
  double Limit() const { return EvalArgAt(NextArg(stepArg), ctx, i) * 0.01; }
  double StartFactor() const {
    const double s = Step();
    return std::min(s, Limit());
  }
  double Raise(double factor) const {
    const double s = Step();
    return std::min(factor + s, Limit());
  }
  // The extreme of bars e + 1 .. i (bar i alone when e + 1 >= i).
  double RecentHigh() const { return bars.MaxHigh(e + 1 >= i ? i : e + 1, i); }
  double RecentLow() const { return bars.MinLow(e + 1 >= i ? i : e + 1, i); }
  bool FallingStart() const { return bars.Close(i == 0 ? 0 : i - 1) < bars.Open(e); }
};

// ---- SAR ----

void SarFallingLeg(SarStep& st, const SarBar& b) {  // a falling leg starts, unless bar i breaks its level at once
  st.level = b.hmax;
  if (b.bars.High(b.i) > st.level) {
    st.state = kTurnedUp;
  } else {
    st.state = kFalling;
    st.factor = b.StartFactor();
    st.extreme = b.RecentLow();
  }
}

void SarRisingLeg(SarStep& st, const SarBar& b) {
  st.level = b.lmin;
  if (b.bars.Low(b.i) >= st.level) {
    st.state = kRising;
    st.factor = b.StartFactor();
    st.extreme = b.RecentHigh();
  } else {
    st.state = kTurnedDown;
  }
}

void SarFirst(SarStep& st, const SarBar& b) {
  if (b.FallingStart()) {
    SarFallingLeg(st, b);
  } else {
    SarRisingLeg(st, b);
  }
}

void SarNext(SarStep& st, const SarBar& b) {
  switch (st.state) {
    case kTurnedUp:
      return SarRisingLeg(st, b);
    case kTurnedDown:
      return SarFallingLeg(st, b);
    case kRising: {
      const double extreme = st.extreme;
      st.level += (extreme - st.level) * st.factor;
      if (st.level > b.bars.Low(b.i)) {
        st.state = kTurnedDown;
        return;
      }
      if (b.bars.High(b.i) > extreme) st.factor = b.Raise(st.factor);
      st.extreme = b.RecentHigh();
      return;
    }
    case kFalling: {
      const double extreme = st.extreme;
      st.level += (extreme - st.level) * st.factor;
      if (b.bars.High(b.i) > st.level) {
        st.state = kTurnedUp;
        return;
      }
      if (b.bars.Low(b.i) < extreme) st.factor = b.Raise(st.factor);
      st.extreme = b.RecentLow();
      return;
    }
    default:
      return SarFirst(st, b);
  }
}

// ---- SAR_KALO: levels against closes, the factor stepping toward the
// look-back extreme; the falling side mirrors the rising side. ----

void KaloRisingStart(SarStep& st, const SarBar& b) {
  st.factor = b.StartFactor();
  st.level = b.lmin + st.factor * (b.hmax - b.lmin);
  st.state = st.level <= b.bars.Close(b.i) ? kRising : kTurnedDown;
}

void KaloFallingStart(SarStep& st, const SarBar& b) {
  st.factor = b.StartFactor();
  st.level = b.hmax + st.factor * (b.lmin - b.hmax);
  st.state = b.bars.Close(b.i) <= st.level ? kFalling : kTurnedUp;
}

void KaloFirst(SarStep& st, const SarBar& b) {
  if (b.FallingStart()) {
    KaloFallingStart(st, b);
  } else {
    KaloRisingStart(st, b);
  }
}

void KaloNext(SarStep& st, const SarBar& b) {
  const std::uint32_t i = b.i;
  switch (st.state) {
    case kTurnedUp:
      return KaloRisingStart(st, b);
    case kTurnedDown:
      return KaloFallingStart(st, b);
    case kRising:
      if (i == 0 || b.bars.High(i - 1) < b.bars.High(i)) st.factor = b.Raise(st.factor);
      st.level += (b.hmax - st.level) * st.factor;
      st.state = st.level <= b.bars.Close(i) ? kRising : kTurnedDown;
      return;
    case kFalling:
      if (i == 0 || b.bars.Low(i) < b.bars.Low(i - 1)) st.factor = b.Raise(st.factor);
      st.level += (b.lmin - st.level) * st.factor;
      st.state = b.bars.Close(i) <= st.level ? kFalling : kTurnedUp;
      return;
    default:
      return KaloFirst(st, b);
  }
}

using SarRule = void (*)(SarStep&, const SarBar&);

// The walk of a full pass: bar 0 (and the bar after one whose N was not
// valid) from scratch, every other bar from the bar before.
template <SarRule First, SarRule Next>
bool BuildLevels(SeriesState& series, const EvalContext& ctx, const CVxIndexFunctionParam* nArg) {
  auto* levels = static_cast<double*>(FormulaMemAlloc(sizeof(double) * std::size_t{ctx.barCount}));
  if (!levels) return false;
  series.data = levels;
  const Bars bars{ctx};
  SarStep st{};
  bool carried = false;
  for (std::uint32_t i = 0; i < ctx.barCount; ++i) {
    std::uint64_t n = 0;
    if (!CountArgument(EvalArgAt(nArg, ctx, i), &n) || n == 0) {
      levels[i] = 0;
      carried = false;
      continue;
    }
    const std::uint32_t e = n < i ? static_cast<std::uint32_t>(i - n) : 0;
    const std::uint32_t last = i == 0 ? 0 : i - 1;
    const SarBar b{bars, ctx, NextArg(nArg), i, e, bars.MaxHigh(e, last), bars.MinLow(e, last)};
    if (carried) {
      Next(st, b);
    } else {
      First(st, b);
    }
    carried = true;
    levels[i] = st.level;
  }
  return true;
}

double SarValue(const EvalContext& ctx, const CVxIndexFunctionParam* nArg, StateList list, SeriesBuilder build) {
  SeriesState* series = SeriesOf(list, ctx, nArg, build);
  if (!series) return 0.0;
  const double r = ctx.index < series->barCount ? static_cast<const double*>(series->data)[ctx.index] : 0.0;
  FinishSeriesState(list, series, ctx);
  return r;
}

}  // namespace

double BuiltinSar(const EvalContext& ctx, const CVxIndexFunctionParam* args) {
  return SarValue(ctx, args, StateList::kSar, BuildLevels<SarFirst, SarNext>);
}

double BuiltinSarKalo(const EvalContext& ctx, const CVxIndexFunctionParam* args) {
  return SarValue(ctx, args, StateList::kSarKalo, BuildLevels<KaloFirst, KaloNext>);
}
