#include "tradeui/OrderPricing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tradeui {
namespace {

// The value of a word before any offset; the opposite and own-side words fall
// back to the previous close only when the book is empty on both sides.
double WordValue(int word, bool buy, const OrderQuote& q, bool useLastClose) {
  switch (word) {
    case 0:
    case 1: {
      if (useLastClose && q.bid1 == 0 && q.ask1 == 0) return q.prevClose;
      const bool askSide = (word == 0) == buy;
      return askSide ? q.ask1 : q.bid1;
    }
    default: {
      const double v = word == 2 ? q.last : word == 3 ? q.limitUp : q.limitDown;
      return useLastClose && v == 0 ? q.prevClose : v;
    }
  }
}

const char* ZeroMessage(int word, bool buy) {
  switch (word) {
    case 0:
      return buy ? "卖一价为 0 ，请手工设定下单价格。" : "买一价为 0 ，请手工设定下单价格。";
    case 1:
      return buy ? "买一价为 0 ，请手工设定下单价格。" : "卖一价为 0 ，请手工设定下单价格。";
    case 2:
      return "最新价为 0 ，请手工设定下单价格。";
    case 3:
      return "涨停价为 0 ，请手工设定下单价格。";
    default:
      return "跌停价为 0 ，请手工设定下单价格。";
  }
}

}  // namespace

int PriceWordIndex(const std::string& utf8) {
  for (int i = 0; i < 5; ++i) {
    if (utf8 == kPriceWords[i]) return i;
  }
  return -1;
}

PricingResult ResolveOrderPrice(const PricingInput& in, const OrderQuote& quote) {
  PricingResult r;
  if (in.market) {
    r.ok = true;
    r.price = -1.0;
    return r;
  }
  // A tick of 0 (or not a number) would let any price through the multiple check.
  if (!(in.tick > 0) || !std::isfinite(in.tick)) {
    r.message = "合约的最小变动价位无效，无法检查下单价格。  ";
    return r;
  }
  double typed = 0;
  if (ParsePlainDecimal(in.text, &typed) && typed > 0.0001) {
    const double n = std::floor(typed / in.tick + 0.0000001);
    if (std::fabs(typed - n * in.tick) > 0.0001) {
      char format[64];
      std::snprintf(format, sizeof format, "下单价格应为 %%.%if 的倍数。  ", in.decimals);
      char text[128];
      std::snprintf(text, sizeof text, format, in.tick);
      r.message = text;
      return r;
    }
    r.ok = true;
    r.price = typed;
    return r;
  }
  const int word = PriceWordIndex(in.text);
  if (word < 0) {
    r.message = "请填入正确的下单价格。  ";
    return r;
  }
  double price = WordValue(word, in.buy, quote, in.useLastClose);
  if (!(price > 0.0001)) {
    r.message = ZeroMessage(word, in.buy);
    return r;
  }
  // Offsets apply to the quote-following words, not to the limit prices.
  if (word <= 2) {
    const double sign = in.buy ? 1.0 : -1.0;
    price += sign * in.manualOffset * in.tick + 0.0000001;
    price += sign * in.autoAdjustPrice * in.tick;
  }
  r.ok = true;
  r.price = price;
  return r;
}

PriceHints PriceWordHints(int word, const OrderQuote& quote, bool useLastClose) {
  if (word < 0 || word > 4) return {};
  return {WordValue(word, true, quote, useLastClose), WordValue(word, false, quote, useLastClose)};
}

std::string HintText(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "^%.*f", decimals, value + 0.000001);
  return text;
}

}  // namespace tradeui
