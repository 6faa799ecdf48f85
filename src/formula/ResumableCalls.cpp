#include "formula/ResumableCalls.h"

#include <memory>
#include <vector>

#include "formula/BuiltinEvaluators.h"
#include "formula/BuiltinFunctionTable.h"
#include "formula/VxIndex.h"

namespace {

// Built-ins whose value at a bar depends on more than the bars up to it:
// the bar count and the position from the end, the clock, the chart's
// period and instrument. Look-ahead functions are found by their flag.
bool ReadsBeyondEarlierBars(const CVxIndexFunction& call) {
  const BuiltinEvaluator e = call.evaluator;
  if (e == BuiltinDataCount || e == BuiltinBarsCount || e == BuiltinIsLastBar || e == BuiltinBarStatus ||
      e == BuiltinBarPos || e == BuiltinCurrentDate || e == BuiltinCurrentTime || e == BuiltinDataPeriod ||
      e == BuiltinStkType || e == BuiltinIsStock) {
    return true;
  }
  BuiltinFunction fn;
  return !FindBuiltinFunction(call.name, &fn) || (fn.flags & kBuiltinLookAhead) != 0;
}

bool IsRecursion(BuiltinEvaluator e) { return e == BuiltinEma || e == BuiltinSma || e == BuiltinDma; }

class Marker {
 public:
  // Whether `expr` depends only on earlier bars and parameters; marks the
  // recursions inside it on the way.
  bool Visit(const CVxIndexExpression* expr) {
    if (!expr) return true;
    bool causal = true;
    for (std::uint32_t i = 0; i < expr->count; ++i) {
      const RpnItem& item = expr->items[i];
      switch (item.kind) {
        case kRpnVariable:
          causal &= item.ordinal >= 0 && static_cast<std::size_t>(item.ordinal) < variables_.size() &&
                    variables_[item.ordinal];
          break;
        case kRpnReference:
          causal = false;
          break;
        default:
          break;
      }
    }
    for (CVxIndexExpressionFunction* call = expr->calls; call; call = call->next) causal &= VisitCall(*call);
    return causal;
  }

  void AddVariable(bool causal) { variables_.push_back(causal); }

 private:
  bool VisitCall(CVxIndexFunction& call) {
    bool argsCausal = true;
    for (CVxIndexFunctionParam* arg = call.args; arg; arg = arg->next) argsCausal &= Visit(arg);
    if (call.args) {
      if (IsRecursion(call.evaluator) && argsCausal) {
        call.args->resume = std::make_unique<ResumePoint>();
      } else {
        call.args->resume.reset();
      }
    }
    return argsCausal && !ReadsBeyondEarlierBars(call);
  }

  std::vector<bool> variables_;  // by ordinal, the statements compiled so far
};

}  // namespace

void MarkResumableCalls(CVxIndex* indicator) {
  Marker marker;
  for (CVxIndexVariable* v = indicator->variables.get(); v; v = v->next.get()) {
    marker.AddVariable(marker.Visit(v->expression.get()));
  }
  for (CVxIndexDraw* d = indicator->draws.get(); d; d = d->next.get()) {
    marker.Visit(d->condition.get());
    for (auto& arg : d->args) marker.Visit(arg.get());
  }
}
