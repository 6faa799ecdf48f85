/*
 * Turns one instrument's live records into the text and colour slot of a single board cell.
 * BoardSourceOf collects the record pointers, the caller adds trend totals and conversion, and
 * FormatBoardValue picks a field by code and passes it to a helper that returns text and slot
 * together. Prices stay raw integers until FormatBoardPrice scales them, so most colours come from
 * comparing raw prices with the previous settlement. A cell starts as "---" and flat, so a branch
 * with nothing to show simply leaves it alone. Nothing is remembered between calls.
 */
#include "charts/QuoteBoard.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "charts/ChartInstrument.h"
#include "core/PriceHelpers.h"
#include "market/TMarketData.h"
#include "quotes/QuoteFields.h"

namespace charts {

namespace {

// The format must consume exactly one double. Output beyond 63 characters is cut, still
// terminated.
std::string Printf(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// The precision is held to 0 ... 10, so -1 prints like 0 and 12 like 10. Passed on unclamped, a
// negative precision would count as omitted and printf would print six decimals.
std::string Fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals < 0 ? 0 : (decimals > 10 ? 10 : decimals), v);
  return buf;
}

bool FuturesLike(int type) { return type == kMarketFutures || type == kMarketForeignFutures || type == kMarketSpot; }

// A missing name or a zero divisor gives 1, so the raw number is printed unscaled instead of being
// divided by zero.
double Divisor(const BoardSource& s) {
  return s.name != nullptr && s.name->priceDivisor != 0 ? static_cast<double>(s.name->priceDivisor) : 1.0;
}

double Unit(const BoardSource& s) {
  return s.name != nullptr && s.name->volumeUnit != 0 ? static_cast<double>(s.name->volumeUnit) : 1.0;
}

// A delivery contract of the gold exchange whose settlement is still an
// estimate: its average is labelled and printed apart.
bool DeliveryEstimate(const BoardSource& s) {
  // The pointers are tested before they are read. The last test looks at the final two digits of
  // the raw settlement: 45213 passes, 45200 does not.
  return s.instrument.market == 3 && s.name != nullptr && s.name->cls == 3 && s.quote != nullptr &&
         std::strncmp(s.name->code, "0401", 4) == 0 && s.quote->settle % 100 != 0;
}

struct Value {
  std::string text = kNoValue;
  int slot = kSlotFlat;
};

// A raw price of 0 means no price and keeps the "---" default.
Value PriceAgainst(const BoardSource& s, std::uint32_t raw, std::uint32_t reference) {
  Value v;
  if (raw == 0) return v;
  v.text = FormatBoardPrice(s, raw);
  v.slot = CompareSlot(raw, reference);
  return v;
}

// Unlike a price, a volume of 0 prints as "0". The quotient is rounded to a whole number: 260 with
// a unit of 100 prints "3".
Value Volume(double volume, double unit, int slot = kSlotNeutral) { return Value{Printf("%.0f", volume / unit), slot}; }

// The trend agent's average over the day, already in (converted) units.
Value TrendAverage(const BoardSource& s, std::uint32_t reference) {
  Value v;
  if (s.trendTotals == nullptr) return v;
  const double multiplier = s.converted ? s.multiplier : 1.0;
  // Raw steps per printed unit. With divisor 100 and no conversion it is 100: a price-volume sum
  // of 1000000 over a volume of 80 is 12500 raw and prints as 125.00.
  const double per = std::floor(Divisor(s) / multiplier);
  // A multiplier above the divisor leaves no whole step to divide by.
  if (!(per >= 1.0)) return v;
  const double sumVolume = s.trendTotals[3];
  const double average = sumVolume != 0 ? s.trendTotals[2] / sumVolume / per : 0.0;
  // Without conversion this reads the name record unchecked; FormatBoardValue has already ruled
  // out a null one.
  v.text = Fixed(average, s.converted ? s.convertedDecimals : s.name->decimals);
  v.slot = CompareSlot(average * Divisor(s), reference);
  return v;
}

// Needs a non-null quote. Futures and spot take the settlement, or `tail` while that is 0; stocks
// and Hong Kong derive the price from volume and amount; other market types use the trend totals.
Value Average(const BoardSource& s, std::uint32_t reference) {
  const STKREAL& q = *s.quote;
  Value v;
  if (s.marketType == kMarketFutures || s.marketType == kMarketSpot) {
    const std::uint32_t raw = q.settle != 0 ? q.settle : q.tail;
    if (raw == 0) return v;
    // An estimate is printed with two decimals whatever the name record or the conversion asks
    // for.
    v.text = DeliveryEstimate(s) ? Printf("%.2f", raw / Divisor(s)) : FormatBoardPrice(s, raw);
    v.slot = CompareSlot(raw, reference);
    return v;
  }
  if (s.marketType == kMarketStocks || s.marketType == kMarketHongKong) {
    const double raw = AveragePriceFromAmount(q.volume, q.amount, static_cast<float>(q.last));
    if (!(raw > 0)) return v;
    v.text = FormatBoardPrice(s, raw);
    v.slot = CompareSlot(raw, reference);
    return v;
  }
  return TrendAverage(s, reference);
}

}  // namespace

int CompareSlot(double value, double against) {
  if (value == 0 || value == against) return kSlotFlat;
  return value > against ? kSlotUp : kSlotDown;
}

// Leaves trendTotals null and conversion off, so a caller that adds nothing gets unconverted
// prices.
BoardSource BoardSourceOf(const STKPTR& instrument) {
  BoardSource s;
  s.instrument = instrument;
  s.name = NameOf(instrument);
  s.quote = QuoteOf(instrument);
  s.marketType = MarketTypeOf(instrument);
  s.indexClass = IsIndexClass(instrument);
  TMarketData* market = MarketOf(instrument);
  // The index is checked against the table's count before it is used. When the check fails finance
  // stays null, and codes 43 to 45 show "---".
  if (market != nullptr && market->Finance() != nullptr && !instrument.IsNone() && instrument.index < market->Count())
    s.finance = &market->Finance()[instrument.index];
  return s;
}

// Also takes signed differences, as the change item does. Raw 12345 with divisor 100 and
// multiplier 2 is 246.90; without a name record the divisor is 1 and two decimals are printed.
std::string FormatBoardPrice(const BoardSource& s, double raw) {
  const double multiplier = s.converted ? s.multiplier : 1.0;
  const int decimals = s.converted ? s.convertedDecimals : (s.name != nullptr ? s.name->decimals : 2);
  return Fixed(raw / Divisor(s) * multiplier, decimals);
}

// The scale is chosen before rounding: 123456789 gives 1.23亿, while 99999999 is still below 亿 and
// gives 10000.00万.
std::string FormatAmount(double amount) {
  if (amount >= 1e12) return Printf("%.2f万亿", amount * 1e-12);
  if (amount >= 1e8) return Printf("%.2f亿", amount * 1e-8);
  if (amount >= 10000) return Printf("%.2f万", amount * 1e-4);
  return Printf("%.2f", amount);
}

// Takes the item number, which is the value code plus one: item 27 is code 26, 卖一.
int QuoteItemGroup(int item) {
  if (item >= 27 && item <= 31) return 1;
  if (item >= 17 && item <= 21) return 2;
  if ((item >= 1 && item <= 16) || item == 37 || item == 38 || (item >= 43 && item <= 47)) return 3;
  if (item == 39 || item == 40) return 4;
  return 0;
}

std::string QuoteItemLabel(const BoardSource& s, int code) {
  static const char* const kLabels[kBoardCodes] = {
      "最新", "均价", "涨跌", "昨结", "幅度", "开盘", "总手", "最高", "现手", "最低", "金额", "量比",
      "外盘", "内盘", "委比", "委差", "买一", "买二", "买三", "买四", "买五", "",     "",     "",
      "",     "",     "卖一", "卖二", "卖三", "卖四", "卖五", "",     "",     "",     "",     "",
      "涨停", "跌停", "买均", "卖均", "",     "",     "昨收", "市盈", "市净", "换手", "均价"};
  if (code < 0 || code >= kBoardCodes) return "";
  std::string label = kLabels[code];
  if (s.marketType == kMarketSpot) {
    switch (code) {
      case 0:
        label = "现价";
        break;
      case 3:
        label = "前均";
        break;
      case 6:
        label = "成交量";
        break;
      case 8:
        label = "现量";
        break;
      case 10:
        label = "订货量";
        break;
      case 11:
        label = "订货差";
        break;
      default:
        break;
    }
  }
  if (s.marketType == kMarketFutures || s.marketType == kMarketForeignFutures) {
    if (code == 10) label = "持仓";
    if (code == 11) label = "仓差";
  }
  // Runs after the market-type labels and so overrides them: a spot instrument in one of these
  // markets shows 昨收, not 前均.
  if (code == 3) {
    static const int kCloseMarkets[] = {0, 1, 2, 4, 5, 8, 9, 11, 13, 14, 16};
    for (int m : kCloseMarkets)
      if (s.instrument.market == m) label = "昨收";
  }
  // Uses the same test as Average, so the label and the number's format change together.
  if (s.marketType == kMarketFutures && code == 1) label = DeliveryEstimate(s) ? "交割(估)" : "结算";
  return label;
}

// Both outputs are written on every path; a missing record or an unknown code yields "---" and
// flat.
void FormatBoardValue(const BoardSource& s, int code, std::string* text, int* slot) {
  Value v;
  if (s.name != nullptr && s.quote != nullptr && code >= 0 && code < kBoardCodes) {
    const STKREAL& q = *s.quote;
    const std::uint32_t ref = q.prevSettle;
    const double unit = Unit(s);
    const bool futuresLike = FuturesLike(s.marketType);
    // An index leaves both sums at 0, so code 14 shows "---" and code 15 shows a flat 0.
    double bidSum = 0, askSum = 0;
    if (!s.indexClass)
      for (int i = 0; i < 5; ++i) {
        bidSum += q.bids[i].volume;
        askSum += q.asks[i].volume;
      }
    const double lastUnits = q.last / Divisor(s);
    switch (code) {
      case 0:
        v = PriceAgainst(s, q.last, ref);
        break;
      case 1:
        v = Average(s, ref);
        break;
      case 2:
        if (q.last != 0 && ref != 0) {
          // Widened to double first because the reference is unsigned: 990 - 1000 must give -10,
          // not wrap to a huge number.
          v.text = FormatBoardPrice(s, static_cast<double>(q.last) - static_cast<double>(ref));
          v.slot = CompareSlot(q.last, ref);
        }
        break;
      case 3:
        v.text = q.prevSettle != 0 ? FormatBoardPrice(s, q.prevSettle) : kNoValue;
        break;
      case 4:
        // No reference, no range: never a division by zero.
        if (q.last != 0 && ref != 0) {
          v.text = Printf("%.2f%%", (static_cast<double>(q.last) - ref) * 100.0 / ref);
          v.slot = CompareSlot(q.last, ref);
        }
        break;
      case 5:
        v = PriceAgainst(s, q.open, ref);
        break;
      case 6:
        v = Volume(q.volume, unit);
        break;
      case 7:
        v = PriceAgainst(s, q.high, ref);
        break;
      case 8:
        v = Volume(q.currentVolume, unit);
        break;
      case 9:
        v = PriceAgainst(s, q.low, ref);
        break;
      case 10:
        // Futures-like markets print this field as a count in volume units; the others print it as
        // money.
        v = futuresLike ? Volume(q.amount, unit) : Value{FormatAmount(q.amount), kSlotNeutral};
        break;
      case 11: {
        double value = 0;
        if (GetQuoteFieldValue(s.instrument, futuresLike ? 30 : 13, &value))
          v = futuresLike ? Value{Printf("%.0f", value), kSlotNeutral} : Value{Printf("%.2f", value), kSlotFlat};
        break;
      }
      case 12:
        v = Volume(s.trendTotals != nullptr ? s.trendTotals[0] : 0.0, unit, kSlotUp);
        break;
      case 13:
        v = Volume(s.trendTotals != nullptr ? s.trendTotals[1] : 0.0, unit, kSlotDown);
        break;
      case 14:
        // An empty book has no ratio.
        if (bidSum + askSum != 0) {
          // Bids of 300 against asks of 100 give +50.00%.
          v.text = Printf("%+.2f%%", (bidSum - askSum) * 100.0 / (bidSum + askSum));
          v.slot = CompareSlot(bidSum, askSum);
        }
        break;
      case 15:
        v = Volume(bidSum - askSum, unit, CompareSlot(bidSum, askSum));
        break;
      case 36:
        v = PriceAgainst(s, q.limitUp, ref);
        break;
      case 37:
        v = PriceAgainst(s, q.limitDown, ref);
        break;
      case 42:
        v = PriceAgainst(s, q.prevClose, ref);
        break;
      case 43:
      case 44: {
        const float divide = s.finance != nullptr ? s.finance->values[code == 43 ? 3 : 1] : 0.0f;
        if (q.last != 0 && divide != 0) v = Value{Printf("%.2f", lastUnits / divide), kSlotNeutral};
        break;
      }
      case 45: {
        const float base = s.finance != nullptr ? s.finance->values[6] : 0.0f;
        if (base != 0) v = Value{Printf("%.2f%%", q.volume / (base * 100.0)), kSlotNeutral};
        break;
      }
      case 46:
        // For futures, code 1 shows the settlement, so class 3 contracts take the traded average
        // here; the rest repeat code 1.
        v = s.marketType == kMarketFutures && s.name->cls == 3 ? TrendAverage(s, ref) : Average(s, ref);
        break;
      default:
        // Each side has five prices followed by five volumes. Code 23 is 7 past 16, so it is the
        // volume at bid level index 2, the third bid.
        if (code >= 16 && code <= 35 && !s.indexClass) {
          const bool bid = code <= 25;
          const int level = (code - (bid ? 16 : 26)) % 5;
          const PriceLevel& l = bid ? q.bids[level] : q.asks[level];
          v = (code - (bid ? 16 : 26)) < 5 ? PriceAgainst(s, l.price, ref) : Volume(l.volume, unit);
        }
        break;  // 38-41 have no value
    }
  }
  *text = v.text;
  *slot = v.slot;
}

}  // namespace charts
