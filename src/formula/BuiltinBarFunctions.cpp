// Bar data, time and instrument functions. None keeps state between bars.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/PackedTime.h"
#include "formula/BuiltinEvaluators.h"
#include "platform/clock/Clock.h"

namespace {

// The bar being computed, or null when the context has no bar there.
inline const KLineBar* BarOrNull(const EvalContext& ctx) {
  // Tests the pointer and the index, so an empty series gives null and the bar field functions
  // answer 0.
  return ctx.bars && ctx.index < ctx.barCount ? &ctx.bars[ctx.index] : nullptr;
}

// X truncated toward zero and taken modulo 2^32, as an unsigned count of
// seconds or an hhmmss time. Only called with finite values.
std::uint32_t TruncToUint32(double x) {
  // fmod keeps the sign of its first argument: -1.5 truncates to -1 and ends as 4294967295. The
  // value must be in range before the cast, because converting an out-of-range double to an
  // integer is undefined.
  double m = std::fmod(std::trunc(x), 4294967296.0);
  if (m < 0) m += 4294967296.0;
  return static_cast<std::uint32_t>(m);
}

// Uses the market's UTC offset, so the result does not depend on the machine's time zone.
SYSTEMTIME MarketNow() { return platform::SystemTimeFromUtcMs(platform::UtcNowMs(), platform::kMarketUtcOffsetHours); }

}  // namespace

// `expr` is evaluated only when `bar` is not null, so the expressions below may use it unchecked.
#define BAR_FIELD_BUILTIN(fn, expr)                                 \
  double fn(const EvalContext& ctx, const CVxIndexFunctionParam*) { \
    const KLineBar* bar = BarOrNull(ctx);                           \
    return bar ? (expr) : 0.0;                                      \
  }

// Prices pass through BarPrice, while BuiltinIsUp, BuiltinIsDown and BuiltinIsEqual compare the
// stored fields directly. Dates count years from 1900: 15 March 2024 gives 124 * 10000 + 3 * 100 +
// 15 = 1240315. At 14:35 BuiltinTime gives 143500 and BuiltinTime0 the seconds since midnight, 14
// * 3600 + 35 * 60 = 52500.
BAR_FIELD_BUILTIN(BuiltinClose, BarPrice(ctx, bar->close))
BAR_FIELD_BUILTIN(BuiltinOpen, BarPrice(ctx, bar->open))
BAR_FIELD_BUILTIN(BuiltinHigh, BarPrice(ctx, bar->high))
BAR_FIELD_BUILTIN(BuiltinLow, BarPrice(ctx, bar->low))
BAR_FIELD_BUILTIN(BuiltinSettle, BarPrice(ctx, bar->settle))
BAR_FIELD_BUILTIN(BuiltinVol, static_cast<double>(bar->volume))
BAR_FIELD_BUILTIN(BuiltinAmount, static_cast<double>(bar->amount))
BAR_FIELD_BUILTIN(BuiltinIsUp, bar->close > bar->open ? 1.0 : 0.0)
BAR_FIELD_BUILTIN(BuiltinIsDown, bar->close < bar->open ? 1.0 : 0.0)
BAR_FIELD_BUILTIN(BuiltinIsEqual, bar->close == bar->open ? 1.0 : 0.0)
BAR_FIELD_BUILTIN(BuiltinDate,
                  (PackedYear(bar->time) - 1900.0) * 10000 + PackedMonth(bar->time) * 100.0 + PackedDay(bar->time))
BAR_FIELD_BUILTIN(BuiltinYear, PackedYear(bar->time))
BAR_FIELD_BUILTIN(BuiltinMonth, PackedMonth(bar->time))
BAR_FIELD_BUILTIN(BuiltinDay, PackedDay(bar->time))
BAR_FIELD_BUILTIN(BuiltinHour, PackedHour(bar->time))
BAR_FIELD_BUILTIN(BuiltinMinute, PackedMinute(bar->time))
BAR_FIELD_BUILTIN(BuiltinTime, PackedHour(bar->time) * 10000.0 + PackedMinute(bar->time) * 100.0)
BAR_FIELD_BUILTIN(BuiltinTime0, PackedHour(bar->time) * 3600.0 + PackedMinute(bar->time) * 60.0)
BAR_FIELD_BUILTIN(BuiltinWeekday, PackedDayOfWeek(bar->time))

#undef BAR_FIELD_BUILTIN

int BarPriceOffsetOf(BuiltinEvaluator evaluator) {
  // Recognises a price function by its address and answers with the byte offset of the field it
  // reads; -1 covers the rest, BuiltinVol included. A price function added above needs its own
  // line here to be recognised.
  if (evaluator == BuiltinClose) return offsetof(KLineBar, close);
  if (evaluator == BuiltinOpen) return offsetof(KLineBar, open);
  if (evaluator == BuiltinHigh) return offsetof(KLineBar, high);
  if (evaluator == BuiltinLow) return offsetof(KLineBar, low);
  if (evaluator == BuiltinSettle) return offsetof(KLineBar, settle);
  return -1;
}

double BuiltinIsLastBar(const EvalContext& ctx, const CVxIndexFunctionParam*) {
  return ctx.barCount != 0 && ctx.index == ctx.barCount - 1 ? 1.0 : 0.0;
}

double BuiltinBarPos(const EvalContext& ctx, const CVxIndexFunctionParam*) { return ctx.index + 1.0; }

double BuiltinBarStatus(const EvalContext& ctx, const CVxIndexFunctionParam*) {
  // The first bar wins: in a series of one bar the status is 1, not 2.
  if (ctx.index == 0) return 1.0;
  return ctx.index + 1 == ctx.barCount ? 2.0 : 0.0;
}

double BuiltinDataCount(const EvalContext& ctx, const CVxIndexFunctionParam*) { return ctx.barCount; }

// The optional argument is accepted but never evaluated.
double BuiltinBarsCount(const EvalContext& ctx, const CVxIndexFunctionParam*) { return ctx.barCount; }

double BuiltinCurrentDate(const EvalContext&, const CVxIndexFunctionParam*) {
  const SYSTEMTIME now = MarketNow();
  return (now.wYear - 1900.0) * 10000 + now.wMonth * 100.0 + now.wDay;
}

double BuiltinCurrentTime(const EvalContext&, const CVxIndexFunctionParam*) {
  const SYSTEMTIME now = MarketNow();
  // Carries seconds, while BuiltinTime ends in 00 because bars are packed to the minute.
  return now.wHour * 10000.0 + now.wMinute * 100.0 + now.wSecond;
}

// A non-finite argument stays the result: it has no integer to convert to.
double BuiltinT0ToTime(const EvalContext& ctx, const CVxIndexFunctionParam* args) {
  const double x = EvalArg(args, ctx);
  if (!std::isfinite(x)) return x;
  const std::uint32_t s = TruncToUint32(x);
  // 52530 gives 143530. Hours are not wrapped at 24, so 90000 gives 250000.
  return (s / 3600) * 10000.0 + (s % 3600 / 60) * 100.0 + s % 60;
}

double BuiltinTimeToT0(const EvalContext& ctx, const CVxIndexFunctionParam* args) {
  const double x = EvalArg(args, ctx);
  if (!std::isfinite(x)) return x;
  const std::uint32_t t = TruncToUint32(x);
  // 143530 gives 14 * 3600 + 35 * 60 + 30 = 52530. Digit pairs above 59 are added up like the
  // others: 1290 gives 12 * 60 + 90 = 810.
  return (t / 10000) * 3600.0 + (t % 10000 / 100) * 60.0 + t % 100;
}

double BuiltinDataPeriod(const EvalContext& ctx, const CVxIndexFunctionParam*) {
  const std::int32_t units = ctx.unitCount;
  // The unit count matters for kinds 5, 6 and 7 alone; a count not listed there falls to 17, 11 or
  // 10, and an unlisted kind gives 50. The result 10 stands both for kind 10 and for kind 7 with a
  // count other than 1.
  switch (ctx.dataKind) {
    case 1:
      return 0;
    case 3:
      return 12;
    case 5:
      switch (units) {
        case 1:
          return 13;
        case 5:
          return 14;
        case 15:
          return 15;
        case 30:
          return 16;
        default:
          return 17;
      }
    case 6:
      switch (units) {
        case 1:
          return 1;
        case 5:
          return 2;
        case 15:
          return 3;
        case 30:
          return 4;
        case 60:
          return 5;
        default:
          return 11;
      }
    case 7:
      return units == 1 ? 6 : 10;
    case 8:
      return 7;
    case 9:
      return 8;
    case 10:
      return 10;
    case 11:
      return 9;
    default:
      return 50;
  }
}

double BuiltinStkType(const EvalContext& ctx, const CVxIndexFunctionParam*) {
  // Without an instrument the answer is the same 5 as for an unlisted market. The class counts for
  // markets 0 and 1 alone.
  if (!ctx.instrument) return 5;
  switch (ctx.instrument->market) {
    case 0:
    case 1:
      return ctx.instrument->cls != 0 ? 1 : 0;
    case 3:
      return 7;
    case 4:
      return 6;
    default:
      return 5;
  }
}

// 'CU' matches CU and CU1009 but not CUX: the code must go on with its end or a digit.
double BuiltinIsStock(const EvalContext& ctx, const CVxIndexFunctionParam* args) {
  if (!args || args->next) return 0;
  const char* x = args->StringValue();
  if (!x) return 0;
  const std::size_t n = std::strlen(x);
  // Refusing a text as long as the code array keeps the comparison and the read of code[n] inside
  // it. Letter case must match.
  if (n >= sizeof ctx.code || std::memcmp(ctx.code, x, n) != 0) return 0;
  const char after = ctx.code[n];
  return after == '\0' || (after >= '0' && after <= '9') ? 1 : 0;
}
