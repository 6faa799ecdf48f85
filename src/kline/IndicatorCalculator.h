// The one road by which the K-line model computes indicators: the formula
// engine's CalculateIndex, replaceable by tests that record the calls.
// GUI thread only.
#pragma once

#include <cstdint>

#include "market/MarketRecords.h"
#include "platform/windows/WinTypes.h"

class CVxIndex;

using IndicatorCalculator = void (*)(CVxIndex* indicator, HWND window, const char* code, std::uint8_t dataKind,
                                     std::int32_t unitCount, const STKNAME* instrument, const KLineBar* bars,
                                     std::uint32_t barCount, bool withChain, bool incremental);

IndicatorCalculator GetIndicatorCalculator();
// Null restores CalculateIndex.
void SetIndicatorCalculator(IndicatorCalculator calculator);
