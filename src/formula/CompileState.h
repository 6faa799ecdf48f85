// Internals of the formula compiler, shared by its source files. Every parse
// step takes the position where it starts and returns the position after what
// it consumed. The first error unwinds in one throw to CompileFormula, the one
// boundary that stores it on the indicator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/windows/WinTypes.h"

class CVxIndex;
class CVxIndexExpression;
class CVxIndexVariable;
class CVxIndexDraw;

namespace formula {

// Function calls nest by recursion in the compiler and in the evaluator; an
// untrusted formula must get an error, not a stack overflow.
inline constexpr int kMaxCallDepth = 32;
inline constexpr std::size_t kMaxNameLength = 15;
inline constexpr std::size_t kMaxNumberLength = 31;
inline constexpr std::size_t kMaxDrawText = 259;
inline constexpr std::size_t kMaxPlainCode = 6;
inline constexpr std::size_t kPrefixedCodeLength = 8;  // "SH" or "SZ" and six digits

// Thrown by Fail; positions count from the start of the formula text.
struct CompileError {
  const char* message;  // UTF-8, one of CompilerMessages.h
  std::size_t position;
  std::size_t length;
};

[[noreturn]] void Fail(const char* message, std::size_t position, std::size_t length);
// Error at one byte: length 1, or 0 at the end of the text.
[[noreturn]] void FailAt(const char* message, const char* text, std::size_t position);

struct CompileState {
  CVxIndex* index = nullptr;
  const char* text = nullptr;  // the indicator's upper-cased formula buffer
  bool checkInstruments = false;
  bool refLineSeen = false;
  bool lookAhead = false;  // the statement being compiled calls a look-ahead function
  int callDepth = 0;
  std::size_t lastTokenEnd = 0;  // end of the last token of the last expression parsed
};

// A colour item's word: a colour value, or a slot of the colour scheme.
struct ColourWord {
  COLORREF value = 0;
  bool isSchemeSlot = false;
};

std::size_t ParseStatement(CompileState& st, std::size_t pos);
std::size_t ParseDrawStatement(CompileState& st, std::size_t nameEnd, int kind);
// Compiles an expression into `expr`. It ends at the end of the text, ",", ";" or a ")" it did not open.
std::size_t ParseExpression(CompileState& st, std::size_t pos, CVxIndexExpression* expr);
std::size_t ParseRefLineList(CompileState& st, std::size_t pos);
std::size_t ParseRefLineValue(CompileState& st, std::size_t pos);
// The colour word from pos to the next blank, ",", ";" or end.
ColourWord ParseColourWord(const CompileState& st, std::size_t pos, std::size_t* end);

}  // namespace formula
