// Calculation of an indicator over the bars of a chart: full and incremental
// passes, the sizing of their storage, and the variables evaluated together
// by blocks.
#include "formula/CalculateIndex.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "formula/BitSet.h"
#include "formula/BuiltinFunctionTable.h"
#include "formula/ColumnEvaluator.h"
#include "formula/CompileState.h"
#include "formula/DrawKindTable.h"
#include "formula/Evaluator.h"
#include "formula/FormulaDataSource.h"
#include "formula/FormulaMemory.h"
#include "formula/VariableTable.h"
#include "formula/VxIndex.h"

namespace {

std::uint32_t RoundedCapacity(std::uint32_t barCount) {
  return (barCount + kCalcStorageStep - 1) / kCalcStorageStep * kCalcStorageStep;
}

void ReportOutOfMemory() {
  if (FormulaDataSource* source = GetFormulaDataSource()) {
    source->ShowError("内存不足，无法计算指标。  ", "错误");
  }
}

// Makes `*block` hold at least `need` bytes. A new block of `capacity` bytes
// takes over the first `keep` bytes of the old one (zero-filled beyond). On
// failure the old block is freed and left missing, and false is returned.
bool EnsureBlock(void** block, std::size_t need, std::size_t capacity, std::size_t keep, bool* replaced) {
  *replaced = false;
  if (*block && FormulaMemSize(*block) >= need) return true;
  void* fresh = FormulaMemAlloc(capacity);
  if (!fresh) {
    FormulaMemFree(*block);
    *block = nullptr;
    return false;
  }
  if (*block) std::memcpy(fresh, *block, std::min({keep, FormulaMemSize(*block), capacity}));
  FormulaMemFree(*block);
  *block = fresh;
  *replaced = true;
  return true;
}

bool SizeVariableStorage(CVxIndex* ind, std::uint32_t barCount, std::uint32_t start, bool incremental) {
  const std::uint32_t capacity = RoundedCapacity(barCount);
  for (CVxIndexVariable* v = ind->variables.get(); v; v = v->next.get()) {
    if (barCount == 0) continue;  // nothing to hold; existing arrays stay
    const std::size_t elem = CVxIndexVariable::ResultElementSize(v->style);
    const std::size_t keep = incremental ? elem * start : 0;
    bool replaced = false;
    if (!EnsureBlock(&v->results, elem * barCount, elem * capacity, keep, &replaced)) return false;
  }
  return true;
}

bool SizeDrawBlock(void** block, std::size_t elemBits, std::uint32_t barCount, std::uint32_t start, bool incremental) {
  const std::uint32_t capacity = RoundedCapacity(barCount);
  const bool isBits = elemBits == 1;
  const std::size_t need = isBits ? (barCount + 7) / 8 : sizeof(double) * barCount;
  const std::size_t full = isBits ? capacity / 8 : sizeof(double) * capacity;
  bool replaced = false;
  if (!EnsureBlock(block, need, full, incremental ? FormulaMemSize(*block) : 0, &replaced)) return false;
  if (replaced && !incremental) return true;  // a new block starts zero-filled
  // Clear what this pass recomputes: from the start bar on when incremental,
  // the first barCount bars on a full pass.
  const std::uint32_t from = incremental ? std::min(start, barCount) : 0;
  if (isBits) {
    if (incremental) {
      ClearBits(static_cast<BYTE*>(*block), from, barCount);
    } else {
      std::memset(*block, 0, need);
    }
  } else {
    std::fill(static_cast<double*>(*block) + from, static_cast<double*>(*block) + barCount, 0.0);
  }
  return true;
}

bool SizeDrawStorage(CVxIndex* ind, std::uint32_t barCount, std::uint32_t start, bool incremental) {
  if (barCount == 0) return true;
  for (CVxIndexDraw* d = ind->draws.get(); d; d = d->next.get()) {
    const DrawKindStorage storage = DrawStorageOf(d->kind);
    if (storage.conditionBits) {
      void* block = d->conditionBits;
      const bool ok = SizeDrawBlock(&block, 1, barCount, start, incremental);
      d->conditionBits = static_cast<BYTE*>(block);
      if (!ok) return false;
    }
    for (int k = 0; k < kDrawArgSlots; ++k) {
      if (!(storage.valueArrays & (1u << k))) continue;
      void* block = d->argValues[k];
      const bool ok = SizeDrawBlock(&block, 64, barCount, start, incremental);
      d->argValues[k] = static_cast<double*>(block);
      if (!ok) return false;
    }
  }
  return true;
}

// Consecutive variables whose expressions qualify for block evaluation are
// computed together block by block, so each block's prices are divided once
// for all of them. Values are those of computing them one after the other:
// a variable reads the earlier ones of its run at the bar being computed or
// at bars before it, which earlier blocks have finished. One that reads an
// earlier variable of the run within a look-ahead call (at bars no block has
// reached yet) starts a run of its own, after that variable is complete.
// (The compiler lets a statement name earlier statements only.)
constexpr std::uint32_t kMaxBlockRun = 64;

bool LooksAhead(const CVxIndexFunction& call) {
  BuiltinFunction fn;
  return !FindBuiltinFunction(call.name, &fn) || (fn.flags & kBuiltinLookAhead) != 0;
}

// The lowest ordinal of a variable that `expr` reads within a look-ahead
// call (`ahead`: within one already), INT64_MAX when none.
std::int64_t FirstReadAhead(const CVxIndexExpression* expr, bool ahead, int level) {
  std::int64_t first = INT64_MAX;
  if (!expr || level > formula::kMaxCallDepth + 1) return first;
  for (std::uint32_t i = 0; i < expr->count; ++i) {
    const RpnItem& item = expr->items[i];
    if (item.kind == kRpnVariable && ahead) {
      first = std::min<std::int64_t>(first, item.ordinal);
    } else if (item.kind == kRpnFunction) {
      const CVxIndexExpressionFunction* call = expr->CallAt(item.ordinal);
      if (!call) continue;
      const bool callAhead = ahead || LooksAhead(*call);
      for (const CVxIndexFunctionParam* a = call->args; a; a = a->next)
        first = std::min(first, FirstReadAhead(a, callAhead, level + 1));
    }
  }
  return first;
}

bool BlockEvaluable(const CVxIndexVariable* v, const EvalContext& ctx, std::uint32_t end) {
  return v->results && CVxIndexVariable::HasNumericResults(v->style) &&
         FormulaMemSize(v->results) >= sizeof(double) * std::size_t{end} &&
         ColumnsQualify(v->expression.get(), ctx, end, static_cast<const double*>(v->results));
}

void CalculateVariables(CVxIndex* ind, const char* code, std::uint8_t dataKind, std::int32_t unitCount,
                        const STKNAME* instrument, const KLineBar* bars, std::uint32_t start, std::uint32_t barCount,
                        std::int32_t divisor) {
  EvalContext ctx = MakeEvalContext(ind, code, dataKind, unitCount, instrument, bars, barCount, divisor);
  ctx.resumeBefore = start;
  ctx.resumeEpoch = ind->calcEpoch;
  const VariableTable table(ind);
  table.AttachTo(ctx);

  CVxIndexVariable* v = ind->variables.get();
  std::int64_t ordinal = 0;  // v's
  while (v) {
    CVxIndexVariable* run[kMaxBlockRun];
    std::uint32_t runLength = 0;
    const std::int64_t runFirst = ordinal;
    while (v && runLength < kMaxBlockRun && barCount - start >= kMinColumnBars && BlockEvaluable(v, ctx, barCount)) {
      if (runLength > 0) {
        const std::int64_t ahead = FirstReadAhead(v->expression.get(), false, 0);
        if (ahead >= runFirst && ahead < ordinal) break;
      }
      run[runLength++] = v;
      v = v->next.get();
      ++ordinal;
    }
    if (runLength == 0) {
      ind->currentVariable = v;
      if (CVxIndexVariable::HasNumericResults(v->style)) {
        v->CalculateNumbers(ctx, start, barCount - start);
      } else {
        v->Calculate(ind, code, dataKind, unitCount, instrument, bars, start, barCount - start, divisor);
      }
      ind->currentVariable = nullptr;
      v = v->next.get();
      ++ordinal;
      continue;
    }
    ctx.calcSerial = NextCalcSerial();
    for (std::uint32_t k = 1; k < runLength; ++k) NextCalcSerial();  // one pass number per variable, as singly
    BlockPrices prices;
    for (std::uint32_t from = start; from < barCount; from += kColumnBlockBars) {
      prices.Reset(from, std::min(kColumnBlockBars, barCount - from));
      ColumnBlock block(ctx, prices, start);
      for (std::uint32_t k = 0; k < runLength; ++k) {
        ind->currentVariable = run[k];
        block.Evaluate(run[k]->expression.get(), static_cast<double*>(run[k]->results));
      }
    }
    ind->currentVariable = nullptr;
  }
}

// One indicator of the chain; false when the chain must not be visited.
bool CalculateOne(CVxIndex* ind, HWND window, const char* code, std::uint8_t dataKind, std::int32_t unitCount,
                  const STKNAME* instrument, const KLineBar* bars, std::uint32_t barCount, bool incremental) {
  // Look-ahead indicators change their earlier values with every new bar, so
  // a live update leaves them to the next full calculation.
  if (incremental && (ind->flags & kIndexLookAhead)) return true;
  if (!incremental) {
    for (CVxIndexVariable* v = ind->variables.get(); v; v = v->next.get()) {
      SubscribeVariableReferences(v, window, dataKind, unitCount);
    }
    for (CVxIndexDraw* d = ind->draws.get(); d; d = d->next.get())
      SubscribeDrawReferences(d, window, dataKind, unitCount);
  }
  ind->instrument = instrument;
  std::uint32_t start = 0;
  if (incremental && ind->barsComputed > 2) start = ind->barsComputed - 2;
  start = std::min(start, barCount);
  if (start == 0) ind->calcEpoch = NextCalcSerial();
  ind->barsComputed = 0;
  if (!instrument) return false;

  if (!SizeVariableStorage(ind, barCount, start, incremental) || !SizeDrawStorage(ind, barCount, start, incremental)) {
    ReportOutOfMemory();
    return false;
  }

  ind->barsComputed = barCount;
  const auto divisor = static_cast<std::int32_t>(instrument->priceDivisor);
  CalculateVariables(ind, code, dataKind, unitCount, instrument, bars, start, barCount, divisor);
  for (CVxIndexDraw* d = ind->draws.get(); d; d = d->next.get()) {
    EvaluateDrawStatement(d, ind, code, dataKind, unitCount, instrument, bars, start, barCount, divisor);
  }
  return true;
}

}  // namespace

void SubscribeVariableReferences(CVxIndexVariable* variable, HWND window, std::uint8_t dataKind,
                                 std::int32_t unitCount) {
  if (variable && variable->expression) variable->expression->SubscribeReferences(window, dataKind, unitCount);
}

void SubscribeDrawReferences(CVxIndexDraw* draw, HWND window, std::uint8_t dataKind, std::int32_t unitCount) {
  if (!draw) return;
  if (draw->condition) draw->condition->SubscribeReferences(window, dataKind, unitCount);
  for (auto& arg : draw->args) {
    if (arg) arg->SubscribeReferences(window, dataKind, unitCount);
  }
}

bool VariableReferencesInstrument(const CVxIndexVariable* variable, STKPTR instrument) {
  return variable && variable->expression && variable->expression->ReferencesInstrument(instrument);
}

bool DrawReferencesInstrument(const CVxIndexDraw* draw, STKPTR instrument) {
  if (!draw) return false;
  if (draw->condition && draw->condition->ReferencesInstrument(instrument)) return true;
  for (const auto& arg : draw->args) {
    if (arg && arg->ReferencesInstrument(instrument)) return true;
  }
  return false;
}

void CalculateIndex(CVxIndex* indicator, HWND window, const char* code, std::uint8_t dataKind, std::int32_t unitCount,
                    const STKNAME* instrument, const KLineBar* bars, std::uint32_t barCount, bool withChain,
                    bool incremental) {
  for (CVxIndex* ind = indicator; ind; ind = withChain ? ind->next.get() : nullptr) {
    if (!CalculateOne(ind, window, code, dataKind, unitCount, instrument, bars, barCount, incremental)) return;
  }
}
