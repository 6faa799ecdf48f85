#include "formula/VxIndexVariable.h"

#include <algorithm>
#include <cstring>

#include "formula/CVxIndexExpression.h"
#include "formula/FormulaMemory.h"

namespace {
constexpr std::uint32_t kBarRecordSize = 40;
constexpr std::uint32_t kTowerRecordSize = 20;
constexpr std::uint32_t kPointFigureRecordSize = 16;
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
      return kTowerRecordSize;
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
  results = nullptr;
  std::unique_ptr<CVxIndexVariable> tail = std::move(next);
  while (tail) tail = std::move(tail->next);
}
