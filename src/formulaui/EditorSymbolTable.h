// What the function list offers beyond the built-in functions: drawing
// functions, line items, operators and punctuation, in the record layout of
// the built-in table (no evaluator), with the list's line texts and the call
// templates the editor inserts. Plain data and functions, no windows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formula/BuiltinFunctionTable.h"

namespace formulaui {

// Categories of the function list, by list position (0 shows every entry).
inline constexpr int kFunctionCategoryCount = 11;
// UTF-8 category names, by number.
const char* FunctionCategoryName(int category);

// The 43 rows of the editor's own symbols.
std::uint32_t EditorSymbolCount();
const BuiltinFunction& EditorSymbolAt(std::uint32_t index);

// A built-in function, else an editor symbol, by name (built-ins ignore
// ASCII case; symbols too). False when neither knows it.
bool FindFormulaSymbol(const std::string& name, BuiltinFunction* out);

// The list's lines (GBK) for a category: built-ins, then symbols, of that
// category (all for 0), each the name padded to 16 bytes and the first line of
// its help text, cut at 47 bytes; sorted as the list sorts them.
std::vector<std::string> FunctionListLines(int category);
// The name a list line stands for: its text up to the first blank, at most 15 bytes.
std::string FunctionNameOfLine(const std::string& line);

// The text to enter for a chosen entry and how many characters the caret
// then moves back to the left.
struct InsertTemplate {
  std::string text;
  int caretBack = 0;
};
InsertTemplate TemplateFor(const std::string& name, int maxArgs);

}  // namespace formulaui
