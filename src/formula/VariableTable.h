// A pass-long table of an indicator's variables by ordinal, so that variable
// items are read without walking the list at every bar. Lives on the stack of
// the pass; variables past its size are still found through the list.
#pragma once

#include <cstdint>

#include "formula/EvalContext.h"
#include "formula/VxIndex.h"

class VariableTable {
 public:
  explicit VariableTable(const CVxIndex* indicator) {
    if (!indicator) return;
    for (CVxIndexVariable* v = indicator->variables.get(); v && count_ < kSlots; v = v->next.get()) {
      slots_[count_++] = v;
    }
  }
  void AttachTo(EvalContext& ctx) const {
    ctx.variableTable = slots_;
    ctx.variableTableCount = count_;
  }

 private:
  static constexpr std::uint32_t kSlots = 128;
  CVxIndexVariable* slots_[kSlots];
  std::uint32_t count_ = 0;
};
