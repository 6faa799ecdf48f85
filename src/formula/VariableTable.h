// A pass-long table of where an indicator's variables keep their values, by
// ordinal, so that variable items are read without walking the list at every
// bar. Valid while no array is resized, that is for one evaluation pass. Lives on the stack of
// the pass; variables past its size are still found through the list.
#pragma once

#include <cstdint>

#include "formula/EvalContext.h"
#include "formula/FormulaMemory.h"
#include "formula/VxIndex.h"

class VariableTable {
 public:
  explicit VariableTable(const CVxIndex* indicator) {
    if (!indicator) return;
    for (const CVxIndexVariable* v = indicator->variables.get(); v && count_ < kSlots; v = v->next.get()) {
      VariableValues& slot = slots_[count_++];
      const bool numeric = v->results && CVxIndexVariable::HasNumericResults(v->style);
      slot.values = numeric ? static_cast<const double*>(v->results) : nullptr;
      slot.capacity = numeric ? static_cast<std::uint32_t>(FormulaMemSize(v->results) / sizeof(double)) : 0;
    }
  }
  void AttachTo(EvalContext& ctx) const {
    ctx.variableTable = slots_;
    ctx.variableTableCount = count_;
  }

 private:
  static constexpr std::uint32_t kSlots = 128;
  VariableValues slots_[kSlots];
  std::uint32_t count_ = 0;
};
