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

// The highest or lowest raw price of any range of bars in O(1): the extreme
// of each 16-bar piece up to and from every bar, and a table of the pieces'
// extremes over runs of 2^k pieces. Built in O(bars); a range inside one
// piece is scanned.
class RangeExtreme {
 public:
  static constexpr std::uint32_t kPiece = 16;

  // Storage for `bars` bars of one price, from FormulaMemAlloc; false when it fails.
  bool Build(const KLineBar* bars, std::uint32_t count, std::uint32_t KLineBar::*price, bool highest) {
    highest_ = highest;
    count_ = count;
    const std::uint32_t pieces = (count + kPiece - 1) / kPiece;
    levels_ = 1;
    while ((1u << levels_) <= pieces) ++levels_;
    const std::size_t words = std::size_t{count} * 3 + std::size_t{pieces} * levels_;
    if (!(raw_ = static_cast<std::uint32_t*>(FormulaMemAlloc(words * sizeof(std::uint32_t))))) return false;
    upTo_ = raw_ + count;
    from_ = upTo_ + count;
    table_ = from_ + count;
    for (std::uint32_t j = 0; j < count; ++j) raw_[j] = bars[j].*price;
    for (std::uint32_t j = 0; j < count; ++j) upTo_[j] = j % kPiece == 0 ? raw_[j] : Pick(upTo_[j - 1], raw_[j]);
    for (std::uint32_t j = count; j-- > 0;) {
      from_[j] = j % kPiece == kPiece - 1 || j + 1 == count ? raw_[j] : Pick(from_[j + 1], raw_[j]);
    }
    for (std::uint32_t p = 0; p < pieces; ++p) table_[p] = from_[p * kPiece];
    for (std::uint32_t k = 1; k < levels_; ++k) {
      const std::uint32_t* below = table_ + std::size_t{k - 1} * pieces;
      std::uint32_t* level = table_ + std::size_t{k} * pieces;
      for (std::uint32_t p = 0; p + (1u << k) <= pieces; ++p) level[p] = Pick(below[p], below[p + (1u << (k - 1))]);
    }
    pieces_ = pieces;
    return true;
  }
  ~RangeExtreme() { FormulaMemFree(raw_); }

  // The extreme raw price of bars from .. to (from <= to < count).
  std::uint32_t Of(std::uint32_t from, std::uint32_t to) const {
    const std::uint32_t a = from / kPiece, b = to / kPiece;
    if (a == b) {
      std::uint32_t v = raw_[from];
      for (std::uint32_t j = from + 1; j <= to; ++j) v = Pick(v, raw_[j]);
      return v;
    }
    std::uint32_t v = Pick(from_[from], upTo_[to]);
    if (a + 1 < b) {
      const std::uint32_t span = b - a - 1;
      const std::uint32_t k = 31 - static_cast<std::uint32_t>(__builtin_clz(span));
      const std::uint32_t* level = table_ + std::size_t{k} * pieces_;
      v = Pick(v, Pick(level[a + 1], level[b - (1u << k)]));
    }
    return v;
  }

 private:
  std::uint32_t Pick(std::uint32_t x, std::uint32_t y) const { return highest_ ? std::max(x, y) : std::min(x, y); }

  bool highest_ = true;
  std::uint32_t count_ = 0;
  std::uint32_t pieces_ = 0;
  std::uint32_t levels_ = 0;
  std::uint32_t* raw_ = nullptr;
  std::uint32_t* upTo_ = nullptr;  // extreme of the bar's piece up to the bar
  std::uint32_t* from_ = nullptr;  // extreme of the bar's piece from the bar on
  std::uint32_t* table_ = nullptr;
};

struct Bars {
  const EvalContext& ctx;
  // Long look-backs read the extremes from these when the divisor is a
  // positive number: dividing by it keeps the order of the raw prices, so
  // the extreme of the quotients is the quotient of the extreme.
  const RangeExtreme* highs = nullptr;
  const RangeExtreme* lows = nullptr;
  static constexpr std::uint32_t kScanned = 2 * RangeExtreme::kPiece;

  double High(std::uint32_t j) const { return BarPrice(ctx, ctx.bars[j].high); }
  double Low(std::uint32_t j) const { return BarPrice(ctx, ctx.bars[j].low); }
  double Open(std::uint32_t j) const { return BarPrice(ctx, ctx.bars[j].open); }
  double Close(std::uint32_t j) const { return BarPrice(ctx, ctx.bars[j].close); }
  double MaxHigh(std::uint32_t from, std::uint32_t to) const {
    if (highs && to - from >= kScanned) return BarPrice(ctx, highs->Of(from, to));
    double v = High(from);
    for (std::uint32_t j = from + 1; j <= to; ++j) v = std::max(v, High(j));
    return v;
  }
  double MinLow(std::uint32_t from, std::uint32_t to) const {
    if (lows && to - from >= kScanned) return BarPrice(ctx, lows->Of(from, to));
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
  Bars bars{ctx};
  // The range tables pay off once some look-back is long; a short one is scanned.
  RangeExtreme highs, lows;
  if (static_cast<std::uint32_t>(ctx.priceDivisor) != 0 && ctx.barCount > Bars::kScanned &&
      highs.Build(ctx.bars, ctx.barCount, &KLineBar::high, true) &&
      lows.Build(ctx.bars, ctx.barCount, &KLineBar::low, false)) {
    bars.highs = &highs;
    bars.lows = &lows;
  }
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
