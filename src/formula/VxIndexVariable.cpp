/*
 * Fills a statement's per-bar results block. Calculate first checks that the block already reaches
 * bar first + n, then branches on the style: the bar styles copy the input records, TOWERSTICK
 * derives each record from the one before it, and the numeric styles pass through CalculateNumbers
 * to the column or the per-bar evaluator. The style alone decides how the block is read, so after
 * a change of style the block must be sized and calculated again before use.
 */
#include "formula/VxIndexVariable.h"

#include <algorithm>
#include <cstring>

#include "formula/CVxIndexExpression.h"
#include "formula/ColumnEvaluator.h"
#include "formula/Evaluator.h"
#include "formula/FormulaMemory.h"
#include "formula/VariableTable.h"
#include "formula/VxIndex.h"

namespace {

constexpr std::uint32_t kBarRecordSize = 40;
constexpr std::uint32_t kPointFigureRecordSize = 16;

// Bars of the previous run a restarted TOWERSTICK run goes back over.
constexpr std::uint32_t kTowerRestartBars = 32;

// ---- TOWERSTICK ----

void StartTowerRun(TowerRecord& r, const KLineBar& bar) {
  // The first bar has no predecessor, so its own open and close give the range. Open 10 and close
  // 12 make kind 1 with an up range of 10 to 12; equal prices fill both ranges and leave the
  // direction to the next bar.
  const std::uint32_t c = bar.close;
  const std::uint32_t o = bar.open;
  if (c > o) {
    r.kind = 1, r.upUpper = c, r.upLower = o;
  } else if (c < o) {
    r.kind = 4, r.downLower = c, r.downUpper = o;
  } else {
    r.kind = 0, r.upUpper = c, r.upLower = o, r.downLower = c, r.downUpper = o;
  }
}

// The new range stacks on the old top: up 10 to 12 and a close of 13 give 12 to 13.
void Rising(TowerRecord& r, const TowerRecord& p, std::uint32_t c) {  // kind 1
  r.kind = 1, r.upUpper = c, r.upLower = p.upUpper;
}
// The top stays and the bottom moves to the close: up 10 to 12 and a close of 11 give 11 to 12.
// From then on a close below 11, no longer below 10, turns the run down.
void RisingHold(TowerRecord& r, const TowerRecord& p, std::uint32_t c) {  // kind 2
  r.kind = 2, r.upUpper = p.upUpper, r.upLower = c;
}
// Keeps the up range and hangs a down range under it: up 10 to 12 and a close of 9 add a down
// range of 9 to 10.
void TurnDown(TowerRecord& r, const TowerRecord& p, std::uint32_t c) {  // kind 3
  r.kind = 3, r.upUpper = p.upUpper, r.upLower = p.upLower, r.downLower = c, r.downUpper = p.upLower;
}
void Falling(TowerRecord& r, const TowerRecord& p, std::uint32_t c) {  // kind 4
  r.kind = 4, r.downLower = c, r.downUpper = p.downLower;
}
// Mirrors RisingHold: down 8 to 10 and a close of 9 give 8 to 9.
void FallingHold(TowerRecord& r, const TowerRecord& p, std::uint32_t c) {  // kind 5
  r.kind = 5, r.downLower = p.downLower, r.downUpper = c;
}
void TurnUp(TowerRecord& r, const TowerRecord& p, std::uint32_t c) {  // kind 6
  r.kind = 6, r.downLower = p.downUpper, r.downUpper = p.downLower, r.upUpper = c, r.upLower = p.downUpper;
}

// One later bar of a run; fields a kind does not set keep what the slot held.
void NextTower(TowerRecord& r, const TowerRecord& p, std::uint32_t c, bool secondOfRun) {
  // A case may read only the prices that its kind sets, because the others can be leftovers in the
  // slot.
  std::uint32_t kind = p.kind;
  // A flat first bar joins the rising cases: after open and close at 10, a close of 11 rises, 9
  // turns down and 10 holds.
  if (kind == 0 && secondOfRun) kind = 1;
  switch (kind) {
    case 1:
    case 2:
      if (c > p.upUpper) return Rising(r, p, c);
      if (c < p.upLower) return TurnDown(r, p, c);
      return RisingHold(r, p, c);
    case 4:
      if (c < p.downLower) return Falling(r, p, c);
      if (c > p.downUpper) return TurnUp(r, p, c);
      return FallingHold(r, p, c);
    case 3:
      if (c > p.upLower) return TurnUp(r, p, c);
      if (c < p.downLower) return Falling(r, p, c);
      return FallingHold(r, p, c);
    case 5:
      if (c > p.downUpper) return TurnUp(r, p, c);
      if (c < p.downLower) return Falling(r, p, c);
      return FallingHold(r, p, c);
    case 6:
      if (c < p.upLower) return TurnDown(r, p, c);
      if (c > p.upUpper) return Rising(r, p, c);
      return RisingHold(r, p, c);
    default:  // kind 0 from the third bar on: the record is not changed
      return;
  }
}

// An incremental pass restarts the run up to 32 bars before `first` and puts
// those bars' records back afterwards, so only the new bars change.
void CalculateTowers(TowerRecord* towers, const KLineBar* bars, std::uint32_t first, std::uint32_t n) {
  // With first 100 and n 5 the run restarts at bar 68, uses records 68 to 99 as scratch and ends
  // at 104. With first 0 nothing is saved and bar 0 starts the run.
  const std::uint32_t w = std::min(first, kTowerRestartBars);
  const std::uint32_t from = first - w;
  TowerRecord saved[kTowerRestartBars];
  std::copy(towers + from, towers + first, saved);
  const std::uint32_t end = first + n;
  StartTowerRun(towers[from], bars[from]);
  for (std::uint32_t i = from + 1; i < end; ++i) {
    NextTower(towers[i], towers[i - 1], bars[i].close, i == from + 1);
  }
  std::copy(saved, saved + w, towers + from);
}

}  // namespace

CVxIndexVariable::CVxIndexVariable() = default;

CVxIndexVariable::~CVxIndexVariable() {
  FormulaMemFree(results);
  // Unlinked one by one, so a formula of many statements cannot exhaust the stack.
  std::unique_ptr<CVxIndexVariable> tail = std::move(next);
  while (tail) tail = std::move(tail->next);
}

bool CVxIndexVariable::HasNumericResults(BYTE style) {
  return style <= kStyleCircleDot || (style >= kStyleStick && style <= kStyleSslInternal);
}

std::uint32_t CVxIndexVariable::ResultElementSize(BYTE style) {
  switch (style) {
    case kStyleKStick:
    case kStyleBarStick:
      return kBarRecordSize;
    case kStyleTowerStick:
      return sizeof(TowerRecord);
    case kStylePointFigure:
      return kPointFigureRecordSize;
    default:
      return sizeof(double);
  }
}

double CVxIndexVariable::GetValue(std::uint32_t i) const {
  if (!results || !HasNumericResults(style) || i >= FormulaMemSize(results) / sizeof(double)) return 0.0;
  return static_cast<const double*>(results)[i];
}

void CVxIndexVariable::SetValue(std::uint32_t i, double value) {
  if (!results || !HasNumericResults(style) || i >= FormulaMemSize(results) / sizeof(double)) return;
  static_cast<double*>(results)[i] = value;
}

void CVxIndexVariable::SetName(const char* text, std::size_t length) {
  std::memset(name, 0, sizeof name);
  if (text) std::memcpy(name, text, std::min(length, sizeof name - 1));
}

void CVxIndexVariable::Clear() {
  flags = 0;
  style = kStyleLine;
  colour = 0;
  thickness = 1;
  std::memset(name, 0, sizeof name);
  expression.reset();
  FormulaMemFree(results);
  // The destructor frees this pointer too, so the old address must not stay here.
  results = nullptr;
  // Each node hands over its `next` before it is deleted, so its own destructor finds no list to
  // walk.
  std::unique_ptr<CVxIndexVariable> tail = std::move(next);
  while (tail) tail = std::move(tail->next);
}

void CVxIndexVariable::Calculate(CVxIndex* indicator, const char* code, BYTE dataKind, std::int32_t unitCount,
                                 const STKNAME* instrument, const KLineBar* bars, std::uint32_t first, std::uint32_t n,
                                 std::int32_t priceDivisor) {
  if (n == 0 || !bars || !results) return;
  const std::uint32_t end = first + n;
  // The first test catches a 32-bit wrap of first + n; without it a small `end` would pass the
  // size test.
  if (end < first || FormulaMemSize(results) < std::size_t{ResultElementSize(style)} * end) return;
  switch (style) {
    case kStyleKStick:
    case kStyleBarStick:
      std::memcpy(static_cast<KLineBar*>(results) + first, bars + first, sizeof(KLineBar) * n);
      return;
    case kStyleTowerStick:
      CalculateTowers(static_cast<TowerRecord*>(results), bars, first, n);
      return;
    default:
      break;
  }
  if (!HasNumericResults(style)) return;  // POINTFIGURE gets storage only

  EvalContext ctx = MakeEvalContext(indicator, code, dataKind, unitCount, instrument, bars, end, priceDivisor);
  ctx.resumeBefore = first;
  ctx.resumeEpoch = indicator ? indicator->calcEpoch : 0;
  const VariableTable table(indicator);
  table.AttachTo(ctx);
  CalculateNumbers(ctx, first, n);
}

// Takes the context by value, so the serial, bar count and index set here stay out of the caller's
// copy.
void CVxIndexVariable::CalculateNumbers(EvalContext ctx, std::uint32_t first, std::uint32_t n) {
  const std::uint32_t end = first + n;
  if (n == 0 || end < first || !results || !HasNumericResults(style) ||
      FormulaMemSize(results) < sizeof(double) * std::size_t{end}) {
    return;
  }
  // One serial covers the whole pass, whichever evaluator runs.
  ctx.calcSerial = NextCalcSerial();
  ctx.barCount = end;
  auto* out = static_cast<double*>(results);
  const CVxIndexExpression* expr = expression.get();
  // When the column evaluator returns false, the loop below computes the whole range again from
  // `first`.
  if (n >= kMinColumnBars && EvaluateRpnColumns(expr, ctx, first, end, out)) return;
  for (std::uint32_t i = first; i < end; ++i) {
    ctx.index = i;
    out[i] = EvaluateRpn(expr, ctx);
  }
}
