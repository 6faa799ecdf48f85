// Drawing statements: NAME "(" arguments ")" items, one CVxIndexDraw each.
#include <cstring>
#include <memory>

#include "formula/CVxIndexExpression.h"
#include "formula/CompileState.h"
#include "formula/CompilerMessages.h"
#include "formula/FormulaLexer.h"
#include "formula/MarketLookup.h"
#include "formula/VxIndex.h"

namespace formula {
namespace {

// Selects the parser and the destination of one argument: a condition goes to the statement's
// condition, an expression to its next free args slot, and the rest to its text or icon number.
enum class Arg { kCondition, kExpression, kText, kPicture, kIconNumber };

// Items a kind accepts besides ALIGN, VALIGN and COLOR.
enum DrawItemBits : unsigned { kItemLineThick = 1, kItemFontSize = 2, kItemDotStyle = 4 };

// argCount says how many entries of args count. The unused ones are zero-filled, which reads as
// kCondition, so a loop has to stop at argCount.
struct DrawSyntax {
  int kind;
  unsigned items;
  int argCount;
  Arg args[5];
};

using A = Arg;
// Arguments stand in the order they are written in the formula. A kind added to the language needs
// a row here, or SyntaxOf ends its compilation with the internal error.
constexpr DrawSyntax kDrawSyntax[] = {
    {kDrawText, kItemFontSize, 3, {A::kCondition, A::kExpression, A::kText}},
    {kDrawIcon, 0, 3, {A::kCondition, A::kExpression, A::kIconNumber}},
    {kDrawBmp, 0, 3, {A::kCondition, A::kExpression, A::kPicture}},
    {kDrawBkBmp, 0, 2, {A::kCondition, A::kPicture}},
    {kDrawGbk, 0, 4, {A::kCondition, A::kExpression, A::kExpression, A::kExpression}},
    {kDrawNumber, kItemFontSize, 4, {A::kCondition, A::kExpression, A::kExpression, A::kExpression}},
    {kFillRgn, 0, 3, {A::kCondition, A::kExpression, A::kExpression}},
    {kStickLine, 0, 5, {A::kCondition, A::kExpression, A::kExpression, A::kExpression, A::kExpression}},
    {kDrawKLine, 0, 4, {A::kExpression, A::kExpression, A::kExpression, A::kExpression}},
    {kPartLine, kItemLineThick | kItemDotStyle, 2, {A::kCondition, A::kExpression}},
    {kPolyLine, kItemLineThick, 2, {A::kCondition, A::kExpression}},
    {kDrawBarLine, 0, 4, {A::kExpression, A::kExpression, A::kExpression, A::kExpression}},
    {kDrawLine, kItemLineThick, 5, {A::kCondition, A::kExpression, A::kExpression, A::kExpression, A::kExpression}},
    {kDrawSl, kItemLineThick, 5, {A::kCondition, A::kExpression, A::kExpression, A::kExpression, A::kExpression}},
    {kVertLine, kItemLineThick, 1, {A::kCondition}},
};

// The reference points into the constant table and stays valid; Fail does not return, so no value
// is needed after the loop.
const DrawSyntax& SyntaxOf(int kind) {
  for (const DrawSyntax& s : kDrawSyntax) {
    if (s.kind == kind) return s;
  }
  Fail(msg::kInternal, 0, 0);
}

// A numeric item's range and its three error texts.
struct NumberItem {
  const char* word;
  std::uint32_t min;
  std::uint32_t max;
  const char* noDigit;
  const char* notInteger;
  const char* tooLong;
};
// ParseDrawItem skips these words by literal lengths (5, 6, 9 and 8), so a changed word needs its
// offset changed there too. Both ends of each range are allowed.
constexpr NumberItem kAlign = {"ALIGN", 0, 2, msg::kSyntax, msg::kAlignNotInteger, msg::kAlignTooLong};
constexpr NumberItem kValign = {"VALIGN", 0, 3, msg::kSyntax, msg::kValignNotInteger, msg::kValignTooLong};
constexpr NumberItem kLineThick = {"LINETHICK", 0, 7, msg::kThickNoDigit, msg::kThickNotInteger, msg::kThickTooLong};
constexpr NumberItem kFontSize = {"FONTSIZE", 8, 72, msg::kFontNoDigit, msg::kFontNotInteger, msg::kFontTooLong};
// Ten digits reach 9999999999, more than 32 bits hold, hence the 64-bit accumulator in the two
// number parsers.
constexpr std::size_t kMaxItemDigits = 10;

struct DotWord {
  const char* word;
  BYTE style;
};
constexpr DotWord kDotWords[] = {{"CIRCLEDOT", 3}, {"CROSSDOT", 10}, {"POINTDOT", 9}};

std::uint32_t ParseItemNumber(const CompileState& st, std::size_t pos, const NumberItem& item, std::size_t* end) {
  const char* text = st.text;
  // The number has to follow its word directly: FONTSIZE12 passes, while a blank before the 12
  // gives the noDigit error.
  if (!IsDigit(ByteAt(text, pos))) FailAt(item.noDigit, text, pos);
  *end = WordEnd(text, pos);
  std::uint64_t value = 0;
  for (std::size_t i = pos; i < *end; ++i) {
    if (!IsDigit(ByteAt(text, i))) Fail(item.notInteger, i, 1);
    // Digits past the tenth are left out so the value cannot overflow. The scan still goes on to
    // the end, so a stray letter in a long number is reported before its length.
    if (i - pos < kMaxItemDigits) value = value * 10 + (text[i] - '0');
  }
  std::size_t length = *end - pos;
  if (length > kMaxItemDigits) Fail(item.tooLong, pos, length);
  if (value < item.min || value > item.max) Fail(item.notInteger, pos, length);
  return static_cast<std::uint32_t>(value);
}

// draw item: "ALIGN" n | "VALIGN" n | "COLOR" colour | "LINETHICK" n | "FONTSIZE" n | dot style
std::size_t ParseDrawItem(CompileState& st, std::size_t pos, const DrawSyntax& syntax, CVxIndexDraw* d) {
  const char* text = st.text;
  std::size_t end = pos;
  if (StartsWith(text, pos, kAlign.word)) {
    d->align = static_cast<WORD>(ParseItemNumber(st, pos + 5, kAlign, &end));
  } else if (StartsWith(text, pos, kValign.word)) {
    d->valign = static_cast<WORD>(ParseItemNumber(st, pos + 6, kValign, &end));
  } else if (StartsWith(text, pos, "COLOR")) {
    // ParseColourWord gives either a colour or a scheme slot; a slot is resolved below, and
    // becomes colour 0 when there is no market lookup.
    ColourWord colour = ParseColourWord(st, pos + 5, &end);
    MarketLookup* lookup = GetMarketLookup();
    // A drawing statement keeps the slot's colour as it is now.
    if (colour.isSchemeSlot) colour.value = lookup ? lookup->SchemeColour(static_cast<int>(colour.value)) : 0;
    d->colour = static_cast<std::int32_t>(colour.value);
  } else if ((syntax.items & kItemLineThick) && StartsWith(text, pos, kLineThick.word)) {
    d->thickness = static_cast<BYTE>(ParseItemNumber(st, pos + 9, kLineThick, &end));
  } else if ((syntax.items & kItemFontSize) && StartsWith(text, pos, kFontSize.word)) {
    d->fontSize = static_cast<BYTE>(ParseItemNumber(st, pos + 8, kFontSize, &end));
  } else {
    for (const DotWord& dot : kDotWords) {
      // A kind without the dot-style bit skips all the words and falls through to the unknown-item
      // error.
      if (!(syntax.items & kItemDotStyle) || !StartsWith(text, pos, dot.word)) continue;
      end = pos + std::strlen(dot.word);
      // The prefix match alone would accept CIRCLEDOTX; requiring a stop after the word turns that
      // into a syntax error.
      if (!IsStatementStop(ByteAt(text, end))) FailAt(msg::kSyntax, text, end);
      d->dotStyle = dot.style;
      return end;
    }
    Fail(msg::kUnknownItem, pos, WordEnd(text, pos) - pos);
  }
  return end;
}

// Reads items until the end of the text or a ";", which it consumes, so the returned position is
// where the next statement starts. A repeated item overwrites the earlier one: ALIGN0,ALIGN2
// leaves 2.
std::size_t ParseDrawItems(CompileState& st, std::size_t pos, const DrawSyntax& syntax, CVxIndexDraw* d) {
  for (;;) {
    pos = SkipBlanksAndComments(st.text, pos);
    if (st.text[pos] == '\0') return pos;
    if (st.text[pos] == ';') return pos + 1;
    if (st.text[pos] != ',') FailAt(msg::kSyntax, st.text, pos);
    pos = ParseDrawItem(st, SkipBlanksAndComments(st.text, pos + 1), syntax, d);
  }
}

// 'text': the text of DRAWTEXT or the picture file of DRAWBMP / DRAWBKBMP
std::size_t ParseTextArgument(const CompileState& st, std::size_t pos, bool picture, CVxIndexDraw* d) {
  const char* text = st.text;
  if (text[pos] != '\'') FailAt(msg::kNeedString, text, pos);
  // The first quote found closes the string; there is no escape, so the text cannot contain a
  // quote itself.
  const char* closing = std::strchr(text + pos + 1, '\'');
  if (!closing) Fail(msg::kUnexpectedEnd, std::strlen(text), 0);
  // For 'UP' at position 10 the closing quote is at 13, the length is 2 and the returned position
  // is 14. Error lengths add 2 to cover both quotes.
  std::size_t length = closing - text - pos - 1;
  if (length == 0) Fail(picture ? msg::kEmptyPicture : msg::kEmptyText, pos, 2);
  if (length > kMaxDrawText) Fail(picture ? msg::kPictureTooLong : msg::kTextTooLong, pos, length + 2);
  std::memcpy(d->text, text + pos + 1, length);
  return pos + length + 2;
}

// n: the icon number, decimal digits only (its range is the painter's business)
std::size_t ParseIconArgument(const CompileState& st, std::size_t pos, CVxIndexDraw* d) {
  const char* text = st.text;
  std::size_t end = pos;
  while (!IsStatementStop(ByteAt(text, end)) && text[end] != ')' && !IsBlankChar(ByteAt(text, end))) ++end;
  // Reached when a stop, a blank or ")" comes at once, so an empty argument is an error and not
  // icon 0.
  if (end == pos) FailAt(msg::kIconNotInteger, text, pos);
  std::uint64_t value = 0;
  for (std::size_t i = pos; i < end; ++i) {
    if (!IsDigit(ByteAt(text, i))) Fail(msg::kIconNotInteger, i, 1);
    if (i - pos < kMaxItemDigits) value = value * 10 + (text[i] - '0');
  }
  if (end - pos > kMaxItemDigits) Fail(msg::kIconTooLong, pos, end - pos);
  d->SetIconNumber(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
  return end;
}

// The slot owns the expression before parsing begins, so an error thrown from inside it frees the
// expression together with the statement.
std::size_t ParseExpressionArgument(CompileState& st, std::size_t pos, std::unique_ptr<CVxIndexExpression>* slot) {
  *slot = std::make_unique<CVxIndexExpression>();
  return ParseExpression(st, pos, slot->get());
}

// arguments: argument {"," argument} ")", as the kind's syntax lists them
std::size_t ParseDrawArguments(CompileState& st, std::size_t pos, const DrawSyntax& syntax, CVxIndexDraw* d) {
  const char* text = st.text;
  // Counts expressions only, so they are packed from args[0] whatever stands between them:
  // STICKLINE fills its condition and args[0] to args[3], DRAWTEXT just args[0].
  int nextArg = 0;
  for (int i = 0; i < syntax.argCount; ++i) {
    if (i > 0) {
      pos = SkipBlanksAndComments(text, pos);
      // A ")" here means the list ended early, which gets its own message; any other character in
      // place of the comma is a syntax error.
      if (text[pos] == ')') Fail(msg::kTooFewArgs, pos, 1);
      if (text[pos] != ',') FailAt(msg::kSyntax, text, pos);
      ++pos;
    }
    pos = SkipBlanksAndComments(text, pos);
    switch (syntax.args[i]) {
      case Arg::kCondition:
        pos = ParseExpressionArgument(st, pos, &d->condition);
        break;
      case Arg::kExpression:
        pos = ParseExpressionArgument(st, pos, &d->args[nextArg++]);
        break;
      case Arg::kText:
        pos = ParseTextArgument(st, pos, false, d);
        break;
      case Arg::kPicture:
        pos = ParseTextArgument(st, pos, true, d);
        break;
      case Arg::kIconNumber:
        pos = ParseIconArgument(st, pos, d);
        break;
    }
  }
  pos = SkipBlanksAndComments(text, pos);
  // A surplus argument also ends up here, since its comma is found where the ")" should be.
  if (text[pos] != ')') FailAt(msg::kSyntax, text, pos);
  return pos + 1;
}

}  // namespace

// drawing statement: DRAWNAME "(" arguments ")" items
std::size_t ParseDrawStatement(CompileState& st, std::size_t nameEnd, int kind) {
  const DrawSyntax& syntax = SyntaxOf(kind);
  std::size_t pos = SkipBlanksAndComments(st.text, nameEnd);
  if (st.text[pos] != '(') FailAt(msg::kSyntax, st.text, pos);
  auto d = std::make_unique<CVxIndexDraw>();
  d->kind = kind;
  // Cleared before the arguments so that the flag read below reflects this statement's expressions
  // and not those of an earlier one.
  st.lookAhead = false;
  pos = ParseDrawArguments(st, pos + 1, syntax, d.get());
  pos = ParseDrawItems(st, pos, syntax, d.get());
  // POLYLINE and DRAWLINE get the flag whatever their arguments call.
  if (st.lookAhead || kind == kPolyLine || kind == kDrawLine) d->flags |= kDrawLookAhead;
  // Ownership passes to the index only after the arguments and items have parsed; an error before
  // this destroys the statement while unwinding, and the index gets no half-built one.
  st.index->AppendDraw(std::move(d));
  return pos;
}

}  // namespace formula
