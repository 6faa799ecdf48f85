// The table of the formula language's 93 built-in functions: one record per
// name in ascending case-insensitive order, with argument counts, look-ahead
// flags, the evaluator, the function dialog's category and the help text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formula/CVxIndexExpression.h"

// Function reads bars after the current one or keeps a whole-series state: an
// indicator using it is marked look-ahead (0x400) by the compiler.
inline constexpr std::int32_t kBuiltinLookAhead = 0x2;
// Set on REFX, BACKSET and ZIG only; nothing tests it.
inline constexpr std::int32_t kBuiltinFutureMark = 0x1;

struct BuiltinFunction {
  char name[16];  // upper case
  std::int32_t flags;
  std::int32_t minArgs;
  std::int32_t maxArgs;
  BuiltinEvaluator evaluator;
  std::uint8_t category;  // 1-10, the function dialog's category
  // UTF-8 help text (converted to GBK where it is shown); lines split by "\n".
  const char* help;
};

std::uint32_t BuiltinFunctionCount();
// Copies the record at `index` (table order); false when index is above 92.
bool GetBuiltinFunction(std::uint32_t index, BuiltinFunction* out);
// The record whose name equals `name` ignoring ASCII case.
bool FindBuiltinFunction(const char* name, BuiltinFunction* out);
// The first `length` bytes of `text` as a name; false when length is above 15.
bool FindBuiltinFunctionN(const char* text, std::size_t length, BuiltinFunction* out);
BuiltinEvaluator FindBuiltinEvaluator(const char* name);
BuiltinEvaluator FindBuiltinEvaluatorN(const char* text, std::size_t length);
