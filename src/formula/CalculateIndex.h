// Calculation of indicators over the bars of a chart: per-variable results,
// drawing-statement values, full and incremental passes. GUI thread only.
#pragma once

#include <cstdint>

#include "formula/VxIndexVariable.h"  // the variables' result records
#include "market/MarketRecords.h"
#include "market/STKPTR.h"
#include "platform/windows/WinTypes.h"

class CVxIndex;
class CVxIndexVariable;
class CVxIndexDraw;

// Per-bar arrays grow in steps of this many bars.
inline constexpr std::uint32_t kCalcStorageStep = 2048;

// Bind and subscribe the cross-instrument references of a variable's
// expression, or of a drawing statement's condition and arguments, for
// `window` (nested call arguments included).
void SubscribeVariableReferences(CVxIndexVariable* variable, HWND window, std::uint8_t dataKind,
                                 std::int32_t unitCount);
void SubscribeDrawReferences(CVxIndexDraw* draw, HWND window, std::uint8_t dataKind, std::int32_t unitCount);
// Whether those expressions hold a reference bound to `instrument`.
bool VariableReferencesInstrument(const CVxIndexVariable* variable, STKPTR instrument);
bool DrawReferencesInstrument(const CVxIndexDraw* draw, STKPTR instrument);

// Computes `indicator` (and with withChain every indicator behind it) over
// `bars`; incremental recomputes from the previous barsComputed - 2.
void CalculateIndex(CVxIndex* indicator, HWND window, const char* code, std::uint8_t dataKind, std::int32_t unitCount,
                    const STKNAME* instrument, const KLineBar* bars, std::uint32_t barCount, bool withChain,
                    bool incremental);

// Condition bits and argument values of one drawing statement for bars
// startBar .. barCount - 1; its storage must already cover them.
void EvaluateDrawStatement(CVxIndexDraw* draw, CVxIndex* indicator, const char* code, std::uint8_t dataKind,
                           std::int32_t unitCount, const STKNAME* instrument, const KLineBar* bars,
                           std::uint32_t startBar, std::uint32_t barCount, std::int32_t priceDivisor);

// A background statement's condition and arguments at one bar (each with a
// new calculation serial), for the pane painter, which decides at the last
// visible bar. The values of absent arguments are 0.
void EvaluateDrawStatementAt(const CVxIndexDraw* draw, CVxIndex* indicator, const char* code, std::uint8_t dataKind,
                             std::int32_t unitCount, const STKNAME* instrument, const KLineBar* bars,
                             std::uint32_t barCount, std::uint32_t bar, std::int32_t priceDivisor, double* condition,
                             double args[4]);
