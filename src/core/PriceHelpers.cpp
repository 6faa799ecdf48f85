#include "core/PriceHelpers.h"

float AveragePriceFromAmount(float volume, float amount, float reference) {
  if (!(volume >= 0.1f && amount >= 0.1f && reference >= 0.0001f && amount <= 1e15f)) return reference;
  float price = amount / volume;
  // The inputs bound the price to about 20 decades; the cap keeps a rounding
  // step at the range's edge from bouncing between the two factors forever.
  for (int step = 0; step < 64; ++step) {
    if (price > 5 * reference) {
      price *= 0.1f;
    } else if (price < 0.5f * reference) {
      price *= 10;
    } else {
      break;
    }
  }
  return price;
}
