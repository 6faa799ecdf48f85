/*
 * Keeps one replaceable function pointer that is never null, since setting null puts
 * CalculateIndex back.
 */
#include "kline/IndicatorCalculator.h"

#include "formula/CalculateIndex.h"

namespace {
IndicatorCalculator g_calculator = &CalculateIndex;
}

IndicatorCalculator GetIndicatorCalculator() { return g_calculator; }
void SetIndicatorCalculator(IndicatorCalculator calculator) {
  g_calculator = calculator ? calculator : &CalculateIndex;
}
