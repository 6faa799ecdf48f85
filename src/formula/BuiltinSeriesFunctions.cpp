// Whole-series functions ZIG, BACKSET and FILTER: a bar's value depends on
// bars after it, so each call site computes all bars at its first call of a
// pass and answers every later call of the pass from that result.
#include <algorithm>

#include "formula/BitSet.h"
#include "formula/BuiltinEvaluators.h"
#include "formula/EvalStateCache.h"
#include "formula/FormulaMemory.h"

namespace {

// ---- ZIG ----

struct ZigPoint {
  std::uint32_t bar;
  std::uint32_t price;  // the bar record's raw price
};

constexpr std::int64_t kZigHighLow = 4;  // K: highs on rising legs, lows on falling ones

// The turning points of ZIG(K, N) over the context's bars.
class ZigBuilder {
 public:
  ZigBuilder(const EvalContext& ctx, std::int64_t k, double threshold, ZigPoint* points)
      : bars_(ctx.bars), count_(ctx.barCount), k_(k), threshold_(threshold), points_(points) {}

  std::uint32_t Build() {
    if (count_ < 3) {
      for (std::uint32_t j = 0; j < count_; ++j) Append(j, k_ == kZigHighLow ? bars_[j].close : Price(j));
      return size_;
    }
    if (k_ == kZigHighLow) {
      const bool fallingFirst = bars_[1].close < bars_[0].close;
      Append(0, fallingFirst ? bars_[0].high : bars_[0].low);
      Append(1, fallingFirst ? bars_[1].low : bars_[1].high);
    } else {
      Append(0, Price(0));
      Append(1, Price(1));
    }
    std::uint32_t previous = 0;
    std::uint32_t candidate = 1;
    for (std::uint32_t j = 2; j < count_; ++j) {
      const bool rising = bars_[previous].close <= bars_[candidate].close;
      const double top = Extreme(candidate, rising);
      const std::uint32_t turn = Turn(j, rising);
      if (Reverses(top, turn, rising)) {
        Append(j, turn);
        previous = candidate;
        candidate = j;
        continue;
      }
      const std::uint32_t further = Extreme(j, rising);
      if (j + 1 == count_) {
        // The line ends at the last bar: a new point when the leg has not
        // gone further there, else the leg's extreme moves to it.
        const bool stopsShort = rising ? top > further : top < further;
        if (stopsShort) {
          Append(j, turn);
        } else {
          points_[size_ - 1] = {j, further};
        }
      } else if (rising ? further >= top : further <= top) {
        points_[size_ - 1] = {j, further};
        candidate = j;
      }
    }
    return size_;
  }

 private:
  std::uint32_t Price(std::uint32_t j) const {
    switch (k_) {
      case 0:
        return bars_[j].open;
      case 1:
        return bars_[j].high;
      case 2:
        return bars_[j].low;
      default:
        return bars_[j].close;
    }
  }
  // The price that extends a leg: the high of a rising leg, the low of a falling one.
  std::uint32_t Extreme(std::uint32_t j, bool rising) const {
    if (k_ != kZigHighLow) return Price(j);
    return rising ? bars_[j].high : bars_[j].low;
  }
  // The price that turns a leg: the low after a rising leg, the high after a falling one.
  std::uint32_t Turn(std::uint32_t j, bool rising) const { return Extreme(j, !rising); }
  // Computed in double, so prices on either side of the candidate compare by
  // their sign. A candidate without data (price 0) ends a falling leg at the
  // next bar with a price (an infinite rise), as the division says; were it
  // never to turn, the leg would hold at 0 to the end of the series.
  bool Reverses(double top, double turn, bool rising) const {
    const double change = rising ? (top - turn) / top : (turn - top) / top;
    return change >= threshold_;
  }
  void Append(std::uint32_t bar, std::uint32_t price) { points_[size_++] = {bar, price}; }

  const KLineBar* bars_;
  std::uint32_t count_;
  std::int64_t k_;
  double threshold_;
  ZigPoint* points_;
  std::uint32_t size_ = 0;
};

bool BuildZig(SeriesState& series, const EvalContext& ctx, const CVxIndexFunctionParam* args) {
  std::int64_t k = RoundedCount(EvalArg(args, ctx));
  if (k < 0 || k > kZigHighLow) k = 3;
  const double threshold = EvalArg(NextArg(args), ctx) * 0.01;
  auto* points = static_cast<ZigPoint*>(FormulaMemAlloc(sizeof(ZigPoint) * std::size_t{ctx.barCount}));
  if (!points) return false;
  series.data = points;
  series.itemCount = ZigBuilder(ctx, k, threshold, points).Build();
  return true;
}

// The line through the turning points at bar i, in raw price units.
double ZigAt(const ZigPoint* p, std::uint32_t count, std::uint32_t i) {
  if (i <= p[0].bar) return p[0].price;
  if (i >= p[count - 1].bar) return p[count - 1].price;
  // The last point at or before i.
  const ZigPoint* b =
      std::upper_bound(p, p + count, i, [](std::uint32_t bar, const ZigPoint& q) { return bar < q.bar; });
  const ZigPoint* a = b - 1;
  if (a->bar == i) return a->price;
  const double pa = a->price;
  const double pb = b->price;
  return pa + (static_cast<double>(i) - a->bar) * (pb - pa) / (static_cast<double>(b->bar) - a->bar);
}

// ---- BACKSET and FILTER: one bit per bar ----

unsigned char* NewBits(SeriesState& series, std::uint32_t count) {
  auto* bits = static_cast<unsigned char*>(FormulaMemAlloc((std::size_t{count} + 7) / 8));
  series.data = bits;
  return bits;
}

// Every bar where X holds marks itself and the n - 1 bars before it.
bool BuildBackset(SeriesState& series, const EvalContext& ctx, const CVxIndexFunctionParam* x) {
  const std::int64_t n = RoundedCount(EvalArg(NextArg(x), ctx));
  unsigned char* bits = NewBits(series, ctx.barCount);
  if (!bits) return false;
  for (std::uint32_t k = 0; k < ctx.barCount; ++k) SetBit(bits, k, EvalArgAt(x, ctx, k) != 0);
  // Backwards, each bar's condition bit is read before its result replaces it.
  std::int64_t marking = 0;
  for (std::uint32_t k = ctx.barCount; k-- > 0;) {
    if (TestBit(bits, k)) marking = std::max(marking, n);
    SetBit(bits, k, marking > 0);
    if (marking > 0) --marking;
  }
  return true;
}

// A signal stays and the signals of the next n bars are dropped. A negative n
// drops nothing (it would otherwise hold or reverse the scan).
bool BuildFilter(SeriesState& series, const EvalContext& ctx, const CVxIndexFunctionParam* x) {
  const std::int64_t skip = std::max<std::int64_t>(0, RoundedCount(EvalArg(NextArg(x), ctx)));
  unsigned char* bits = NewBits(series, ctx.barCount);
  if (!bits) return false;
  for (std::uint64_t k = 0; k < ctx.barCount; ++k) {
    const auto bar = static_cast<std::uint32_t>(k);
    if (EvalArgAt(x, ctx, bar) != 0) {
      SetBit(bits, bar, true);
      k += static_cast<std::uint64_t>(skip);
    }
  }
  return true;
}

double BitValue(const EvalContext& ctx, const CVxIndexFunctionParam* x, StateList list, SeriesBuilder build) {
  SeriesState* series = SeriesOf(list, ctx, x, build);
  if (!series) return 0.0;
  const double r = ctx.index < series->barCount && TestBit(static_cast<const unsigned char*>(series->data), ctx.index);
  FinishSeriesState(list, series, ctx);
  return r;
}

}  // namespace

double BuiltinZig(const EvalContext& ctx, const CVxIndexFunctionParam* args) {
  SeriesState* series = SeriesOf(StateList::kZig, ctx, args, BuildZig);
  if (!series) return 0.0;
  double r = 0;
  if (series->itemCount != 0 && ctx.index < series->barCount) {
    const double raw = ZigAt(static_cast<const ZigPoint*>(series->data), series->itemCount, ctx.index);
    r = raw / static_cast<double>(static_cast<std::uint32_t>(ctx.priceDivisor));
  }
  FinishSeriesState(StateList::kZig, series, ctx);
  return r;
}

double BuiltinBackset(const EvalContext& ctx, const CVxIndexFunctionParam* x) {
  return BitValue(ctx, x, StateList::kBackset, BuildBackset);
}

double BuiltinFilter(const EvalContext& ctx, const CVxIndexFunctionParam* x) {
  return BitValue(ctx, x, StateList::kFilter, BuildFilter);
}
