// The price an order panel's entry turns into, shared by every order panel:
// a typed price checked against the contract's tick, or a price word taken
// from the live quote with the account's offsets; and the prices the buy and
// sell controls show for the word. Pure functions; texts are UTF-8.
#pragma once

#include <string>

#include "controls/PlainNumbers.h"

namespace tradeui {

// The five price words in index order (PriceKindStd, PriceKindKbd, DefaultPrice).
inline constexpr const char* kPriceWords[5] = {"对手价", "挂单价", "最新价", "涨停价", "跌停价"};
// A price as the price fields take it (the fields' one number rule).
using controls::ParsePlainDecimal;

// The index of the word the text is (a word with anything appended is none); -1 when none.
int PriceWordIndex(const std::string& utf8);

// The quote values of the order contract, in contract units (raw / divisor).
struct OrderQuote {
  double last = 0;
  double bid1 = 0;
  double ask1 = 0;
  double limitUp = 0;
  double limitDown = 0;
  double prevClose = 0;
};

struct PricingInput {
  std::string text;     // the price field
  bool market = false;  // "3.市价" chosen
  bool buy = true;
  double tick = 0;
  int decimals = 2;
  bool useLastClose = false;
  int manualOffset = 0;     // ticks
  int autoAdjustPrice = 0;  // ticks
};

struct PricingResult {
  bool ok = false;
  double price = 0;     // -1.0 for a market order
  std::string message;  // the refusal, caption "下单出错"
};

PricingResult ResolveOrderPrice(const PricingInput& in, const OrderQuote& quote);

// What the buy and sell controls show for a price word (0 when unknown).
struct PriceHints {
  double buy = 0;
  double sell = 0;
};
PriceHints PriceWordHints(int word, const OrderQuote& quote, bool useLastClose);

// "^" and the value with the decimals, as the buttons' second line shows it.
std::string HintText(double value, int decimals);

}  // namespace tradeui
