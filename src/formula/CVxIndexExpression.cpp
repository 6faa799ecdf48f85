/*
 * Builds, binds and frees compiled expression trees. Calls and references are each held twice, in
 * an owning linked list and in a table whose positions are the ordinals that items carry, so the
 * two must change together. Call arguments are expressions themselves, which makes subscribing and
 * instrument lookup recursive. A reference evaluates to 0 until Subscribe has found its instrument
 * and obtained an agent. Deleting an expression also releases the subscriptions of its nested
 * arguments.
 */
#include "formula/CVxIndexExpression.h"

#include <cstring>

#include "formula/BuiltinEvaluators.h"
#include "formula/Evaluator.h"
#include "formula/FormulaDataSource.h"
#include "formula/FormulaMemory.h"
#include "formula/MarketLookup.h"

namespace {

// The class byte follows from market and code index, so it is not compared;
// an unbound reference names no instrument and matches nothing.
bool SameInstrument(const STKPTR& bound, const STKPTR& wanted) {
  return !bound.IsNone() && bound.market == wanted.market && bound.index == wanted.index;
}

// Deletes the nodes after a node one by one: argument, call and reference
// chains are usually short, but a long one must not recurse through destructors.
template <typename Node>
void DeleteTail(Node*& next) {
  Node* rest = next;
  next = nullptr;
  while (rest) {
    Node* following = rest->next;
    // With its link cleared, the node's destructor finds an empty tail, so deletion stays one
    // level deep however long the chain is.
    rest->next = nullptr;
    delete rest;
    rest = following;
  }
}

}  // namespace

// ---- CVxIndexExpression ----

CVxIndexExpression::~CVxIndexExpression() {
  Clear();
  FormulaMemFree(items);
}

// Never shrinks: after Reserve(100) the block has space for 200 items, and Reserve(50) changes
// nothing. Growing moves the block, so pointers into items go stale; a failed allocation leaves
// the old block in use.
bool CVxIndexExpression::Reserve(std::uint32_t itemCount) {
  if (itemCount <= capacity_) return true;
  auto* block = static_cast<RpnItem*>(FormulaMemAlloc(sizeof(RpnItem) * 2 * std::size_t{itemCount}));
  if (!block) return false;
  // Only the finished items move; whatever the scratch half held is lost when the block grows.
  if (items) std::memcpy(block, items, sizeof(RpnItem) * count);
  FormulaMemFree(items);
  items = block;
  capacity_ = itemCount;
  return true;
}

bool CVxIndexExpression::AppendItem(const RpnItem& item) {
  // The limit is capacity_, not the doubled block size: with room for 10, the eleventh append
  // fails although 20 slots exist.
  if (count >= capacity_) return false;
  items[count++] = item;
  return true;
}

std::int32_t CVxIndexExpression::AppendCall(CVxIndexExpressionFunction* call) {
  call->next = nullptr;
  if (callTable_.empty()) {
    calls = call;
  } else {
    // The table's last entry is the list's tail, so linking needs no walk. The first call gets
    // ordinal 0, the next 1.
    callTable_.back()->next = call;
  }
  callTable_.push_back(call);
  return static_cast<std::int32_t>(callTable_.size() - 1);
}

std::int32_t CVxIndexExpression::AppendReference(CVxIndexRefother* ref) {
  ref->next = nullptr;
  if (referenceTable_.empty()) {
    references = ref;
  } else {
    referenceTable_.back()->next = ref;
  }
  referenceTable_.push_back(ref);
  return static_cast<std::int32_t>(referenceTable_.size() - 1);
}

void CVxIndexExpression::Clear() {
  count = 0;
  delete calls;  // each node deletes its tail
  calls = nullptr;
  // The table points at the nodes just deleted; emptying it makes CallAt return null instead of a
  // dangling pointer.
  callTable_.clear();
  delete references;  // each releases its agent before deleting its tail
  references = nullptr;
  referenceTable_.clear();
}

void CVxIndexExpression::SubscribeReferences(HWND window, std::uint8_t dataKind, std::int32_t unitCount) {
  for (auto it = referenceTable_.rbegin(); it != referenceTable_.rend(); ++it) {
    (*it)->Subscribe(window, dataKind, unitCount);
  }
  for (CVxIndexExpressionFunction* call : callTable_) {
    for (CVxIndexFunctionParam* arg = call->args; arg; arg = arg->next) {
      arg->SubscribeReferences(window, dataKind, unitCount);
    }
  }
}

// Compares against the instruments found by the last Subscribe, so before binding the answer is
// false.
bool CVxIndexExpression::ReferencesInstrument(STKPTR instrument) const {
  for (const CVxIndexRefother* ref : referenceTable_) {
    if (SameInstrument(ref->instrument, instrument)) return true;
  }
  for (const CVxIndexExpressionFunction* call : callTable_) {
    for (const CVxIndexFunctionParam* arg = call->args; arg; arg = arg->next) {
      if (arg->ReferencesInstrument(instrument)) return true;
    }
  }
  return false;
}

// ---- CVxIndexFunctionParam ----

CVxIndexFunctionParam::~CVxIndexFunctionParam() { DeleteTail(next); }

const char* CVxIndexFunctionParam::StringValue() const {
  // An empty argument, or a string combined with other items, does not count as a string.
  if (count != 1 || !items || items[0].kind != kRpnString) return nullptr;
  return items[0].text;
}

// ---- CVxIndexFunction ----

CVxIndexFunction::~CVxIndexFunction() { delete args; }

void CVxIndexFunction::Bind(const char* text, BuiltinEvaluator fn) {
  std::memset(name, 0, sizeof name);
  // strncpy adds no terminator when the text fills its limit; the zeroed last byte provides it.
  // Null text leaves an empty name.
  if (text) std::strncpy(name, text, sizeof name - 1);
  evaluator = fn;
  // Derived from fn, so replacing the evaluator without Bind would leave the offset of the former
  // one.
  barPriceOffset = static_cast<std::int8_t>(BarPriceOffsetOf(fn));
}

void CVxIndexFunction::AppendArgument(CVxIndexFunctionParam* arg) {
  arg->next = nullptr;
  // Starting from the address of args lets the empty list and a later link be filled by the same
  // assignment.
  CVxIndexFunctionParam** tail = &args;
  while (*tail) tail = &(*tail)->next;
  *tail = arg;
}

std::uint32_t CVxIndexFunction::ArgumentCount() const {
  std::uint32_t n = 0;
  for (const CVxIndexFunctionParam* a = args; a; a = a->next) ++n;
  return n;
}

CVxIndexExpressionFunction::~CVxIndexExpressionFunction() { DeleteTail(next); }

// ---- CVxIndexRefother ----

CVxIndexRefother::~CVxIndexRefother() {
  Release();
  DeleteTail(next);
}

void CVxIndexRefother::Release() {
  // A negative agent means no subscription, so a repeated Release does nothing. The instrument
  // stays bound.
  if (agent < 0) return;
  if (FormulaDataSource* source = GetFormulaDataSource()) source->UnsubscribeAgent(agent, window, 0);
  agent = -1;
}

void CVxIndexRefother::Subscribe(HWND newWindow, std::uint8_t dataKind, std::int32_t unitCount) {
  // The old agent and window are kept aside because both members are overwritten before the old
  // subscription is released.
  const std::int32_t oldAgent = agent;
  const HWND oldWindow = window;
  agent = -1;
  FormulaDataSource* source = GetFormulaDataSource();
  auto releaseOld = [&] {
    if (oldAgent >= 0 && source) source->UnsubscribeAgent(oldAgent, oldWindow, 0);
  };
  if (code[0] == '\0') {
    releaseOld();
    return;
  }
  window = newWindow;
  const STKNAME* record = nullptr;
  int where = market;
  if (MarketLookup* lookup = GetMarketLookup()) {
    if (market == kAnyMarket) {
      // A bare code is searched from the first non-stock market on, so a
      // six-digit stock code binds only when written with its exchange prefix.
      where = kFirstMarketForBareCode;
      record = lookup->FindSecurityFromMarket(code, where);
      // The found market replaces kAnyMarket, so a later Subscribe looks only there; a failed
      // search leaves it open for another full search.
      if (record) market = static_cast<std::uint8_t>(where);
    } else {
      record = lookup->FindSecurityInMarket(code, market);
    }
  }
  if (record) {
    instrument = STKPTR(static_cast<std::uint8_t>(where), 0, record->codeIndex);
    priceDivisor = static_cast<std::int32_t>(record->priceDivisor);
    if (source) agent = source->SubscribeAgent(instrument, dataKind, unitCount, window, 0);
  } else {
    // With the instrument unbound and agent still -1, Evaluate gives 0 and ReferencesInstrument no
    // longer matches.
    instrument = STKPTR();
  }
  // Released only now, so an unchanged subscription is never dropped in between.
  releaseOld();
}

double CVxIndexRefother::Evaluate(const EvalContext& ctx) const {
  if (agent < 0 || !typeEvaluator) return 0.0;
  FormulaDataSource* source = GetFormulaDataSource();
  if (!source || !ctx.bars || ctx.index >= ctx.barCount) return 0.0;
  const KLineBar* otherBars = nullptr;
  std::uint32_t otherCount = 0;
  if (!source->GetAgentBars(agent, &otherBars, &otherCount) || !otherBars) return 0.0;
  // The two instruments' bars need not line up, so they are matched by time, not index: with other
  // bars at times 100, 105 and 110, a calling bar at 107 uses the one at 105. A negative result
  // means that none is early enough.
  const int found = FindBarAtOrBefore(otherBars, otherCount, ctx.bars[ctx.index].time);
  if (found < 0) return 0.0;
  EvalContext other;
  other.dataKind = ctx.dataKind;
  other.unitCount = ctx.unitCount;
  std::memcpy(other.code, code, sizeof other.code);
  other.instrument = source->GetNameRecord(instrument);
  other.bars = otherBars;
  other.barCount = otherCount;
  other.index = static_cast<std::uint32_t>(found);
  // Prices must be scaled by the referenced instrument's divisor: raw 12345 with divisor 100 is
  // 123.45, whatever divisor the caller uses.
  other.priceDivisor = priceDivisor;
  other.indicator = ctx.indicator;
  other.calcSerial = NextCalcSerial();
  return typeEvaluator(other, nullptr);
}
