// Statements, line items and reference lines, and the compiler's one error
// boundary (CompileFormula).
#include "formula/FormulaCompiler.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "formula/CVxIndexExpression.h"
#include "formula/CompileState.h"
#include "formula/CompilerMessages.h"
#include "formula/EditText.h"
#include "formula/FormulaLexer.h"
#include "formula/ResumableCalls.h"
#include "formula/VxIndex.h"
#include "platform/text/GbkCodec.h"

namespace formula {

// Ends the compile from any depth. Unwinding frees the half-built objects and runs the scope
// guards up to CompileStatements, which records the message and range. Position and length are
// bytes of the formula text.
void Fail(const char* message, std::size_t position, std::size_t length) {
  throw CompileError{message, position, length};
}

// At the end of the text there is no byte to mark, so the length is 0 there and 1 elsewhere.
void FailAt(const char* message, const char* text, std::size_t position) {
  Fail(message, position, text[position] == '\0' ? 0 : 1);
}

namespace {

struct StyleKeyword {
  const char* word;
  BYTE style;
};

// Matched by prefix in this order, so "COLORSTICK" wins over "COLOR" and
// "KSTICK" over "STICK".
constexpr StyleKeyword kStyleKeywords[] = {
    {"KSTICK", kStyleKStick},
    {"BARSTICK", kStyleBarStick},
    {"TOWERSTICK", kStyleTowerStick},
    {"VOLSTICK", kStyleVolStick},
    {"COLORSTICK", kStyleColorStick},
    {"CIRCLEDOT", kStyleCircleDot},
    {"CROSSDOT", kStyleCrossDot},
    {"POINTDOT", kStylePointDot},
    {"STICK", kStyleStick},
    {"POINTFIGURE", kStylePointFigure},
    {"SSL_KALOINTERNAL", kStyleSslInternal},
};

constexpr std::int32_t kMaxPrecision = 6;
constexpr std::uint32_t kMaxLineThickness = 7;

// Clears the indicator's statement pointer however the statement ends.
class CurrentVariableScope {
 public:
  // The destructor sets null and does not restore an earlier pointer, so these scopes must not be
  // nested on one index. The index must not keep the pointer after a failure, because the
  // statement is then destroyed.
  CurrentVariableScope(CVxIndex* index, CVxIndexVariable* v) : index_(index) { index_->currentVariable = v; }
  ~CurrentVariableScope() { index_->currentVariable = nullptr; }
  CurrentVariableScope(const CurrentVariableScope&) = delete;
  CurrentVariableScope& operator=(const CurrentVariableScope&) = delete;

 private:
  CVxIndex* index_;
};

[[noreturn]] void FailUnknownItem(const CompileState& st, std::size_t pos) {
  Fail(msg::kUnknownItem, pos, WordEnd(st.text, pos) - pos);
}

// The decimal number of a line item (PRECIS n, LINETHICK n) within [0, max].
std::uint32_t LineItemNumber(const CompileState& st, std::size_t itemPos, std::size_t pos, std::uint32_t max,
                             std::size_t* end) {
  // The number must follow the keyword directly. Two digits at most keep the value below 100, so
  // it cannot overflow. PRECIS02 gives 2, while LINETHICK8 exceeds its maximum of 7; every failure
  // marks the whole item, not just the digits.
  std::size_t numberEnd = WordEnd(st.text, pos);
  if (numberEnd == pos || numberEnd - pos > 2) FailUnknownItem(st, itemPos);
  std::uint32_t value = 0;
  for (std::size_t i = pos; i < numberEnd; ++i) {
    if (!IsDigit(ByteAt(st.text, i))) FailUnknownItem(st, itemPos);
    value = value * 10 + (st.text[i] - '0');
  }
  if (value > max) FailUnknownItem(st, itemPos);
  *end = numberEnd;
  return value;
}

// line item: style | "PRECIS" n | "COLOR" colour | "LINETHICK" n
std::size_t ParseLineItem(CompileState& st, std::size_t pos, CVxIndexVariable* v) {
  const char* text = st.text;
  for (const StyleKeyword& k : kStyleKeywords) {
    if (!StartsWith(text, pos, k.word)) continue;
    std::size_t end = pos + std::strlen(k.word);
    // The first matching prefix settles the style. Trailing characters, as in STICKX, are a syntax
    // error and no other item is tried.
    if (!IsStatementStop(ByteAt(text, end))) FailAt(msg::kSyntax, text, end);
    v->style = k.style;
    return end;
  }
  std::size_t end = pos;
  if (StartsWith(text, pos, "PRECIS")) {
    v->precision = static_cast<std::int32_t>(LineItemNumber(st, pos, pos + 6, kMaxPrecision, &end));
  } else if (StartsWith(text, pos, "COLOR")) {
    ColourWord colour = ParseColourWord(st, pos + 5, &end);
    v->colour = colour.value;
    // The slot bit is cleared first, so that a later COLOR item with a plain colour fully replaces
    // an earlier SYSCOLOR one.
    v->flags = (v->flags & ~kVarColourIsSlot) | kVarColourGiven | (colour.isSchemeSlot ? kVarColourIsSlot : 0);
  } else if (StartsWith(text, pos, "LINETHICK")) {
    v->thickness = LineItemNumber(st, pos, pos + 9, kMaxLineThickness, &end);
  } else {
    FailUnknownItem(st, pos);
  }
  return end;
}

// items: {"," item} (";" | end)
std::size_t ParseLineItems(CompileState& st, std::size_t pos, CVxIndexVariable* v) {
  // Returns behind the ";" or on the terminator, which is where the next ParseStatement starts or
  // the statement loop ends. A repeated item simply overwrites the earlier one.
  for (;;) {
    pos = SkipBlanksAndComments(st.text, pos);
    if (st.text[pos] == '\0') return pos;
    if (st.text[pos] == ';') return pos + 1;
    if (st.text[pos] != ',') FailAt(msg::kSyntax, st.text, pos);
    pos = ParseLineItem(st, SkipBlanksAndComments(st.text, pos + 1), v);
  }
}

// line statement: [NAME ":" ["="]] expression items
std::size_t ParseLineStatement(CompileState& st, std::size_t namePos, std::size_t nameLength, std::size_t exprPos,
                               bool output) {
  auto v = std::make_unique<CVxIndexVariable>();
  v->SetName(st.text + namePos, nameLength);
  v->flags = output ? kVarOutput : 0;
  v->expression = std::make_unique<CVxIndexExpression>();
  // Reset for each statement; AppendBoundCall raises it while the expression is compiled, and it
  // is copied to the statement's flags below.
  st.lookAhead = false;
  std::size_t end;
  {
    CurrentVariableScope scope(st.index, v.get());
    end = ParseExpression(st, exprPos, v->expression.get());
    end = ParseLineItems(st, end, v.get());
  }
  if (st.lookAhead) v->flags |= kVarLookAhead;
  // Appended only when complete: a failed statement never enters the list, and an expression finds
  // earlier statements only. The scope above has ended by now, so currentVariable is already null
  // when ownership moves.
  st.index->AppendVariable(std::move(v));
  return end;
}

// named statement: NAME ":" ["="] expression items | "REFLINE" ":" values
std::size_t ParseNamedStatement(CompileState& st, std::size_t namePos, std::size_t nameEnd, std::size_t colon) {
  const char* name = st.text + namePos;
  std::size_t length = nameEnd - namePos;
  if (length > kMaxNameLength) Fail(msg::kNameTooLong, namePos, length);
  // Tested before the name lookups, so REFLINE followed by ":" never becomes an ordinary
  // statement.
  if (EqualsWord(name, length, "REFLINE")) {
    if (st.refLineSeen) Fail(msg::kRefLineTwice, namePos, length);
    st.refLineSeen = true;
    return ParseRefLineList(st, colon + 1);
  }
  if (st.index->FindParam(name, length) >= 0) Fail(msg::kNameIsParam, namePos, length);
  if (st.index->FindVariable(name, length) >= 0) Fail(msg::kNameIsVariable, namePos, length);
  // The "=" must touch the colon. In A: =B the "=" belongs to the expression, which refuses it for
  // lack of a left operand.
  bool intermediate = st.text[colon + 1] == '=';
  std::size_t exprPos = colon + (intermediate ? 2 : 1);
  // Caught here so that the error marks the name; ParseExpression could only point at the empty
  // place after it.
  if (IsStatementStop(ByteAt(st.text, SkipBlanksAndComments(st.text, exprPos)))) {
    Fail(msg::kEmptyRightSide, namePos, length);
  }
  return ParseLineStatement(st, namePos, length, exprPos, !intermediate);
}

// For 12.50 the length is 5 and the point is at offset 2, which gives 2 decimals; 12. gives 0.
std::size_t DecimalsOf(const char* number, std::size_t length) {
  const void* point = std::memchr(number, '.', length);
  return point ? length - (static_cast<const char*>(point) - number) - 1 : 0;
}

}  // namespace

// statement: empty | named statement | drawing statement | expression items
std::size_t ParseStatement(CompileState& st, std::size_t pos) {
  pos = SkipBlanksAndComments(st.text, pos);
  char c = st.text[pos];
  if (c == '\0') return pos;
  if (c == ';') return pos + 1;
  if (c == ',') Fail(msg::kSyntax, pos, 1);
  std::size_t nameEnd = IdentifierEnd(st.text, pos);
  if (nameEnd > pos) {
    std::size_t after = SkipBlanksAndComments(st.text, nameEnd);
    // The colon is tested before the drawing names, so a drawing function's name followed by ":"
    // starts a named statement.
    if (st.text[after] == ':') return ParseNamedStatement(st, pos, nameEnd, after);
    int kind = IsDrawFunctionName(st.text + pos, nameEnd - pos);
    if (kind != 0) return ParseDrawStatement(st, nameEnd, kind);
  }
  // Name length 0 makes an unnamed statement, and it is an output like one written with ":".
  return ParseLineStatement(st, pos, 0, pos, true);
}

// reference lines: [value {"," value}] (";" | end)
std::size_t ParseRefLineList(CompileState& st, std::size_t pos) {
  // The end is accepted at the top of every round, so an empty list and a trailing comma, as in
  // 1,2,; are both valid.
  for (;;) {
    pos = SkipBlanksAndComments(st.text, pos);
    if (st.text[pos] == '\0') return pos;
    if (st.text[pos] == ';') return pos + 1;
    std::size_t valueStart = pos;
    pos = SkipBlanksAndComments(st.text, ParseRefLineValue(st, pos));
    if (st.text[pos] == ',') {
      ++pos;
    } else if (!IsStatementStop(ByteAt(st.text, pos))) {
      // For 12X the line for 12 has already been added when this is raised; CompileStatements then
      // calls Clear on the index.
      Fail(msg::kBadNumber, valueStart, WordEnd(st.text, valueStart) - valueStart);
    }
  }
}

// value: ["+" | "-"] digits with at most one point
std::size_t ParseRefLineValue(CompileState& st, std::size_t pos) {
  const char* text = st.text;
  std::size_t start = pos;
  std::uint8_t c = ByteAt(text, pos);
  if (!IsDigit(c) && c != '+' && c != '-' && c != '.') {
    // WordEnd may not move at all on a punctuation mark, so at least one byte is marked.
    Fail(msg::kRefLineNeedsNumber, start, std::max<std::size_t>(WordEnd(text, start) - start, 1));
  }
  // The sign is kept apart from the digits, and blanks or comments may follow it. For - 2.50 the
  // number text is 2.50, and the line is stored as -2.5 with 2 decimals.
  bool negative = c == '-';
  if (c == '+' || c == '-') pos = SkipBlanksAndComments(text, pos + 1);
  std::size_t numberStart = pos;
  while (IsDigit(ByteAt(text, pos)) || text[pos] == '.') ++pos;
  std::size_t length = pos - numberStart;
  if (!IsNumberText(text + numberStart, length)) {
    Fail(msg::kBadNumber, start, std::max<std::size_t>(WordEnd(text, start) - start, 1));
  }
  double value = ParseNumberText(text + numberStart, length);
  // Beyond 16 lines the rest are dropped without an error.
  st.index->AddRefLine(negative ? -value : value, static_cast<std::int32_t>(DecimalsOf(text + numberStart, length)));
  return pos;
}

}  // namespace formula

namespace {

void StoreError(CVxIndex* index, const char* messageUtf8, std::size_t position, std::size_t length) {
  std::string gbk = platform::GBK(messageUtf8);
  index->SetError(gbk.c_str(), static_cast<std::int32_t>(position), static_cast<std::int32_t>(length));
}

bool CompileStatements(CVxIndex* index, bool skipInstrumentCheck) {
  formula::CompileState st;
  st.index = index;
  // The scan reads the index's own copy of the formula, so error positions are offsets into that
  // copy.
  st.text = index->formula.data();
  st.checkInstruments = !skipInstrumentCheck;
  std::size_t pos = 0;
  try {
    while (st.text[pos] != '\0') pos = formula::ParseStatement(st, pos);
  } catch (const formula::CompileError& e) {
    StoreError(index, e.message, e.position, e.length);
    index->Clear();
    return false;
  } catch (const std::bad_alloc&) {
    // pos changes only when ParseStatement returns, so it still holds the start of the statement
    // that ran out of memory. It is declared outside the try block for this use.
    StoreError(index, formula::msg::kOutOfMemory, pos, 0);
    index->Clear();
    return false;
  }
  return true;
}

// ResolveName does not pass the mark on to a statement that reads a marked one; one marked
// statement is enough for the index as a whole.
bool AnyStatementLooksAhead(const CVxIndex* index) {
  for (const CVxIndexVariable* v = index->variables.get(); v; v = v->next.get()) {
    if (v->flags & kVarLookAhead) return true;
  }
  for (const CVxIndexDraw* d = index->draws.get(); d; d = d->next.get()) {
    if (d->flags & kDrawLookAhead) return true;
  }
  return false;
}

}  // namespace

bool CompileFormula(CVxIndex* index, const char* text, bool skipInstrumentCheck) {
  index->refLineCount = 0;
  index->currentVariable = nullptr;
  // Earlier results are dropped before the new text is examined, so a failed compile does not
  // leave the previous statements in place.
  index->DeleteCompiledParts();
  index->SetError("", 0, 0);
  if (!text) text = "";
  std::size_t start = formula::SkipBlanksAndComments(text, 0);
  // Blanks and comments alone count as empty, and so does a null text. A single ";" does not: it
  // compiles to no statements and succeeds.
  if (text[start] == '\0') {
    StoreError(index, formula::msg::kEmptyFormula, 0, 0);
    return false;
  }
  if (!index->formula.Assign(text, std::strlen(text))) {
    StoreError(index, formula::msg::kOutOfMemory, 0, 0);
    return false;
  }
  // Must come before the compile, since keywords and hexadecimal digits are compared in upper
  // case.
  formula::UpperCaseFormula(index->formula.data(), start);
  if (!CompileStatements(index, skipInstrumentCheck)) return false;
  // Runs only on a successful compile, when the index holds all its statements.
  MarkResumableCalls(index);
  if (AnyStatementLooksAhead(index)) index->flags |= kIndexLookAhead;
  return true;
}

// The local string keeps the text alive during the call; CompileFormula reads it up to the first
// zero byte.
bool CompileFormulaFromEdit(CVxIndex* index, HWND edit, bool skipInstrumentCheck) {
  std::string text = ReadEditText(edit);
  return CompileFormula(index, text.c_str(), skipInstrumentCheck);
}
