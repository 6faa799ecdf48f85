// What drawing statements show at each bar: a condition bit and up to four
// values per bar, computed after the variables over the same bars. Painting
// them is the pane drawing's job.
#include <cstring>

#include "formula/BitSet.h"
#include "formula/CalculateIndex.h"
#include "formula/DrawKindTable.h"
#include "formula/Evaluator.h"
#include "formula/FormulaMemory.h"
#include "formula/VariableTable.h"
#include "formula/VxIndex.h"

namespace {

struct DrawPass {
  CVxIndexDraw* draw;
  std::uint32_t startBar;
  std::uint32_t barCount;
  const EvalContext* base;  // everything but index and serial

  // A context for one pass over the bars: its own serial, so the evaluator
  // caches see consecutive bars.
  EvalContext NewContext() const {
    EvalContext ctx = *base;
    ctx.calcSerial = NextCalcSerial();
    return ctx;
  }
  bool BitSet(std::uint32_t i) const { return draw->conditionBits && TestBit(draw->conditionBits, i); }
  void SetBit(std::uint32_t i, bool on) const { ::SetBit(draw->conditionBits, i, on); }
};

bool Covers(const void* block, std::size_t bytes) { return block && FormulaMemSize(block) >= bytes; }

void ConditionPass(const DrawPass& pass) {
  CVxIndexDraw* d = pass.draw;
  if (!DrawStorageOf(d->kind).conditionBits || !Covers(d->conditionBits, (pass.barCount + 7) / 8)) return;
  EvalContext ctx = pass.NewContext();
  for (std::uint32_t i = pass.startBar; i < pass.barCount; ++i) {
    ctx.index = i;
    pass.SetBit(i, EvaluateRpn(d->condition.get(), ctx) != 0.0);
  }
}

void ValuePasses(const DrawPass& pass) {
  CVxIndexDraw* d = pass.draw;
  const DrawKindStorage storage = DrawStorageOf(d->kind);
  for (int k = 0; k < kDrawArgSlots; ++k) {
    double* values = d->argValues[k];
    if (!(storage.valueArrays & (1u << k)) || !Covers(values, sizeof(double) * pass.barCount)) continue;
    EvalContext ctx = pass.NewContext();
    for (std::uint32_t i = pass.startBar; i < pass.barCount; ++i) {
      if (!storage.valuesAtEveryBar && !pass.BitSet(i)) continue;
      ctx.index = i;
      values[i] = EvaluateRpn(d->args[k].get(), ctx);
    }
  }
}

// DRAWLINE(CON1, P1, CON2, P2, EXP): set bits alternate between start bars
// (CON1, value 1 = P1) and end bars (CON2, value 3 = P2, value 4 = EXP). CON2
// is not tested at the bar that started the line, CON1 not while it is open.
void DrawLinePass(const DrawPass& pass) {
  CVxIndexDraw* d = pass.draw;
  const std::size_t valueBytes = sizeof(double) * pass.barCount;
  if (!Covers(d->conditionBits, (pass.barCount + 7) / 8) || !Covers(d->argValues[0], valueBytes) ||
      !Covers(d->argValues[2], valueBytes) || !Covers(d->argValues[3], valueBytes)) {
    return;
  }
  EvalContext con1 = pass.NewContext();
  EvalContext p1 = pass.NewContext();
  EvalContext con2 = pass.NewContext();
  EvalContext p2 = pass.NewContext();
  EvalContext exp = pass.NewContext();
  bool started = false;
  for (std::uint32_t i = pass.startBar; i < pass.barCount; ++i) {
    con1.index = p1.index = con2.index = p2.index = exp.index = i;
    if (!started) {
      if (EvaluateRpn(d->condition.get(), con1) != 0.0) {
        started = true;
        pass.SetBit(i, true);
        d->argValues[0][i] = EvaluateRpn(d->args[0].get(), p1);
      }
    } else if (EvaluateRpn(d->args[1].get(), con2) != 0.0) {
      started = false;
      pass.SetBit(i, true);
      d->argValues[2][i] = EvaluateRpn(d->args[2].get(), p2);
      d->argValues[3][i] = EvaluateRpn(d->args[3].get(), exp);
    }
  }
}

}  // namespace

void EvaluateDrawStatement(CVxIndexDraw* draw, CVxIndex* indicator, const char* code, std::uint8_t dataKind,
                           std::int32_t unitCount, const STKNAME* instrument, const KLineBar* bars,
                           std::uint32_t startBar, std::uint32_t barCount, std::int32_t priceDivisor) {
  if (!draw || barCount == 0 || !bars || draw->kind == kDrawBkBmp || draw->kind == kDrawGbk) return;
  if (startBar >= barCount) return;
  EvalContext base = MakeEvalContext(indicator, code, dataKind, unitCount, instrument, bars, barCount, priceDivisor);
  const VariableTable table(indicator);
  table.AttachTo(base);
  // Bars before startBar are those of the indicator's earlier passes, so the
  // recursions may go on from what those passes kept, as the variables do.
  base.resumeBefore = startBar;
  base.resumeEpoch = indicator ? indicator->calcEpoch : 0;
  const DrawPass pass{draw, startBar, barCount, &base};
  if (draw->kind == kDrawLine) {
    DrawLinePass(pass);
    return;
  }
  ConditionPass(pass);
  ValuePasses(pass);
}

void EvaluateDrawStatementAt(const CVxIndexDraw* draw, CVxIndex* indicator, const char* code, std::uint8_t dataKind,
                             std::int32_t unitCount, const STKNAME* instrument, const KLineBar* bars,
                             std::uint32_t barCount, std::uint32_t bar, std::int32_t priceDivisor, double* condition,
                             double args[4]) {
  *condition = 0.0;
  for (int k = 0; k < kDrawArgSlots; ++k) args[k] = 0.0;
  if (!draw || !bars || bar >= barCount) return;
  EvalContext base = MakeEvalContext(indicator, code, dataKind, unitCount, instrument, bars, barCount, priceDivisor);
  const VariableTable table(indicator);
  table.AttachTo(base);
  const auto at = [&](const CVxIndexExpression* expr) {
    EvalContext ctx = base;
    ctx.calcSerial = NextCalcSerial();
    ctx.index = bar;
    return EvaluateRpn(expr, ctx);
  };
  *condition = at(draw->condition.get());
  for (int k = 0; k < kDrawArgSlots; ++k)
    if (draw->args[k]) args[k] = at(draw->args[k].get());
}
