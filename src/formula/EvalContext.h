// The evaluation context every expression evaluation and every built-in
// evaluator receives. Evaluators never change the context they are given: to
// look at another bar they copy it and change index (or barCount) in the copy.
#pragma once

#include <cstdint>

#include "market/MarketRecords.h"

class CVxIndex;
class CVxIndexVariable;

struct EvalContext {
  std::uint8_t dataKind = 0;   // bar data kind of the chart (6 minutes, 7 days, ...)
  std::int32_t unitCount = 0;  // base units per bar (N of N minutes or N days)
  char code[32] = {};          // code of the instrument being calculated
  const STKNAME* instrument = nullptr;
  const KLineBar* bars = nullptr;  // the bar series, oldest first
  std::uint32_t barCount = 0;      // evaluators never read at or beyond it
  std::uint32_t index = 0;         // the bar being evaluated
  std::int32_t priceDivisor = 0;   // bar prices are integers scaled by it
  CVxIndex* indicator = nullptr;   // whose parameters and variables the items name
  // Number of this calculation pass; state caches of stateful built-ins key on
  // it. 64-bit unsigned so the process-wide counter can never wrap into an
  // earlier pass's number.
  std::uint64_t calcSerial = 0;
  // The indicator's variables' per-bar values by ordinal, when the caller
  // built the table (a calculation pass does, after sizing the arrays); null
  // makes variable items go through the indicator's list.
  const struct VariableValues* variableTable = nullptr;
  std::uint32_t variableTableCount = 0;
  // An incremental pass: bars before resumeBefore are unchanged since the
  // indicator's earlier passes of the same calculation epoch (a full
  // calculation starts a new epoch), so a recursion may resume from a value
  // such a pass left (0: never).
  std::uint32_t resumeBefore = 0;
  std::uint64_t resumeEpoch = 0;
};

// Where one variable's values are during a pass: null values for a variable
// whose results are not numbers (they read as 0).
struct VariableValues {
  const double* values;
  std::uint32_t capacity;  // elements the block holds
};

// A context over one bar series of one indicator (no serial, no variable table).
EvalContext MakeEvalContext(CVxIndex* indicator, const char* code, std::uint8_t dataKind, std::int32_t unitCount,
                            const STKNAME* instrument, const KLineBar* bars, std::uint32_t barCount,
                            std::int32_t priceDivisor);

// Takes the next number from the process-wide calculation serial counter
// (starts at 1, only grows). GUI thread only.
std::uint64_t NextCalcSerial();
