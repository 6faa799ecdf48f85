// The operators of the formula language on numbers, one definition for every
// road that evaluates them (bar by bar and by columns). True is 1, false 0;
// x / 0 is 0; AND and OR take a value as true when it is not 0. The bar-by-bar
// evaluator also skips an operand whose value cannot matter ("/" by 0, AND
// after a false, OR after a true); the result is the same.
#pragma once

#include <cstdint>

#include "formula/RpnItem.h"

template <std::uint8_t op>
inline double ApplyOperator(double l, double r) {
  if constexpr (op == kOpMultiply) return l * r;
  if constexpr (op == kOpDivide) return r == 0.0 ? 0.0 : l / r;
  if constexpr (op == kOpAdd) return l + r;
  if constexpr (op == kOpSubtract) return l - r;
  if constexpr (op == kOpLess) return l < r ? 1.0 : 0.0;
  if constexpr (op == kOpGreater) return l > r ? 1.0 : 0.0;
  if constexpr (op == kOpLessEqual) return l <= r ? 1.0 : 0.0;
  if constexpr (op == kOpGreaterEqual) return l >= r ? 1.0 : 0.0;
  if constexpr (op == kOpEqual) return l == r ? 1.0 : 0.0;
  if constexpr (op == kOpNotEqual) return l != r ? 1.0 : 0.0;
  if constexpr (op == kOpAnd) return l == 0.0 ? 0.0 : (r != 0.0 ? 1.0 : 0.0);
  if constexpr (op == kOpOr) return l != 0.0 ? 1.0 : (r != 0.0 ? 1.0 : 0.0);
  return 0.0;
}

// Calls f with the operator's function as a template argument, for a loop
// that runs without a switch per value. Unknown codes give 0.
template <typename F>
inline decltype(auto) WithOperator(std::uint8_t op, F&& f) {
  switch (op) {
    case kOpMultiply:
      return f([](double l, double r) { return ApplyOperator<kOpMultiply>(l, r); });
    case kOpDivide:
      return f([](double l, double r) { return ApplyOperator<kOpDivide>(l, r); });
    case kOpAdd:
      return f([](double l, double r) { return ApplyOperator<kOpAdd>(l, r); });
    case kOpSubtract:
      return f([](double l, double r) { return ApplyOperator<kOpSubtract>(l, r); });
    case kOpLess:
      return f([](double l, double r) { return ApplyOperator<kOpLess>(l, r); });
    case kOpGreater:
      return f([](double l, double r) { return ApplyOperator<kOpGreater>(l, r); });
    case kOpLessEqual:
      return f([](double l, double r) { return ApplyOperator<kOpLessEqual>(l, r); });
    case kOpGreaterEqual:
      return f([](double l, double r) { return ApplyOperator<kOpGreaterEqual>(l, r); });
    case kOpEqual:
      return f([](double l, double r) { return ApplyOperator<kOpEqual>(l, r); });
    case kOpNotEqual:
      return f([](double l, double r) { return ApplyOperator<kOpNotEqual>(l, r); });
    case kOpAnd:
      return f([](double l, double r) { return ApplyOperator<kOpAnd>(l, r); });
    case kOpOr:
      return f([](double l, double r) { return ApplyOperator<kOpOr>(l, r); });
    default:
      return f([](double, double) { return 0.0; });
  }
}

// One operator on two values.
inline double ApplyOperator(std::uint8_t op, double l, double r) {
  return WithOperator(op, [&](auto f) { return f(l, r); });
}
