// Expressions, function calls and cross-instrument references, compiled in
// one left-to-right scan: the syntax is checked token by token while operator
// precedence turns the tokens into reverse-Polish items.
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "formula/BuiltinFunctionTable.h"
#include "formula/CVxIndexExpression.h"
#include "formula/CompileState.h"
#include "formula/CompilerMessages.h"
#include "formula/FormulaLexer.h"
#include "formula/MarketLookup.h"
#include "formula/VxIndex.h"
#include "platform/text/GbkText.h"

namespace formula {
namespace {

// What the previous token of the expression was; signs depend on it.
enum class Token { kNone, kOpenParen, kCloseParen, kOperand, kArithmetic, kComparison, kEquality, kAnd, kOr };

// The length is how many source bytes the operator takes, which moves the scan on and sizes the
// error mark; the kind is what the sign rule in AllowsSign looks at afterwards.
struct OperatorToken {
  std::uint8_t code;
  std::size_t length;
  Token kind;
};

// Two-byte spellings first, so "<=" is not read as "<".
struct OperatorSpelling {
  const char* text;
  OperatorToken token;
};
constexpr OperatorSpelling kOperators[] = {
    {"<=", {kOpLessEqual, 2, Token::kComparison}}, {">=", {kOpGreaterEqual, 2, Token::kComparison}},
    {"<>", {kOpNotEqual, 2, Token::kComparison}},  {"*", {kOpMultiply, 1, Token::kArithmetic}},
    {"/", {kOpDivide, 1, Token::kArithmetic}},     {"+", {kOpAdd, 1, Token::kArithmetic}},
    {"-", {kOpSubtract, 1, Token::kArithmetic}},   {"<", {kOpLess, 1, Token::kComparison}},
    {">", {kOpGreater, 1, Token::kComparison}},    {"=", {kOpEqual, 1, Token::kEquality}},
};

// Takes the first table entry that matches, so table order decides between spellings that share a
// beginning. *op is written only on a match. AND and OR are not in the table;
// ExpressionParser::Name picks them out once it has the whole word.
bool ReadOperator(const char* text, std::size_t pos, OperatorToken* op) {
  for (const OperatorSpelling& spelling : kOperators) {
    if (StartsWith(text, pos, spelling.text)) {
      *op = spelling.token;
      return true;
    }
  }
  return false;
}

// A stacked operator moves to the output when its code is below this.
std::uint8_t PrecedenceThreshold(std::uint8_t code) {
  // A lower code binds tighter, and the thresholds rise with the codes. The tests must stay in
  // ascending order, since each one relies on the smaller codes having returned already.
  if (code <= kOpDivide) return 6;
  if (code <= kOpSubtract) return 8;
  if (code <= kOpGreaterEqual) return 12;
  if (code <= kOpNotEqual) return 14;
  return code == kOpAnd ? 15 : 16;
}

// "+" or "-" is a sign only after these tokens (or at the start).
bool AllowsSign(Token last) {
  // Arithmetic operators are left out on purpose: in A*-B the minus goes to Binary, which refuses
  // it because an operand is still due, while in A>-B it is a sign.
  return last == Token::kNone || last == Token::kOpenParen || last == Token::kComparison || last == Token::kEquality ||
         last == Token::kAnd || last == Token::kOr;
}

// Looks past a "+" or "-" to see whether it can be a sign. Quotes are not accepted here, so a sign
// before a string or a reference is handled as a binary operator and refused for want of a left
// operand.
bool BeginsOperand(const char* text, std::size_t pos) {
  std::uint8_t c = ByteAt(text, pos);
  return c == '(' || c == '_' || IsLetter(c) || IsDigit(c) || (c == '.' && IsDigit(ByteAt(text, pos + 1))) ||
         IsDoubleByteChar(text, pos);
}

// What may follow the "," between two arguments of a call.
bool BeginsArgument(const char* text, std::size_t pos) {
  // Without this test a call such as F(A,) would only fail inside the next expression. Quotes are
  // missing from the list, so a string or reference can open the first argument, which is not
  // tested here, but not a later one. A lone "." or a bad lead byte passes and is refused by
  // Operand.
  std::uint8_t c = ByteAt(text, pos);
  return IsLetter(c) || IsDigit(c) || c == '_' || c == '+' || c == '-' || c == '(' || c == '.' || IsLeadByte(c);
}

// Counts one level of call nesting for as long as the call is compiled.
class CallDepthGuard {
 public:
  // Calls recurse through ParseExpression, so this limit bounds the native stack; plain
  // parentheses do not recurse and are not counted. When the constructor throws, the destructor
  // does not run and callDepth stays raised, but the CompileState is a local of CompileStatements
  // and ends with the failed compile.
  CallDepthGuard(CompileState& st, std::size_t pos, std::size_t length) : st_(st) {
    if (++st_.callDepth > kMaxCallDepth) Fail(msg::kCallsTooDeep, pos, length);
  }
  ~CallDepthGuard() { --st_.callDepth; }
  CallDepthGuard(const CallDepthGuard&) = delete;
  CallDepthGuard& operator=(const CallDepthGuard&) = delete;

 private:
  CompileState& st_;
};

// Last step for both a call with parentheses and a bare built-in name. Ownership of the call
// passes to expr, and the returned ordinal is what the item refers to. lookAhead is only ever set
// here, so a nested call marks the whole statement; ParseLineStatement clears it before the next
// one.
std::int32_t AppendBoundCall(CompileState& st, const BuiltinFunction& fn,
                             std::unique_ptr<CVxIndexExpressionFunction> call, CVxIndexExpression* expr) {
  if (fn.flags & kBuiltinLookAhead) st.lookAhead = true;
  call->Bind(fn.name, fn.evaluator);
  return expr->AppendCall(call.release());
}

// function call: NAME "(" [expression {"," expression}] ")"
std::size_t ParseFunctionCall(CompileState& st, std::size_t namePos, std::size_t nameEnd, std::size_t parenPos,
                              CVxIndexExpression* expr, std::int32_t* ordinal) {
  const char* text = st.text;
  const char* name = text + namePos;
  std::size_t nameLength = nameEnd - namePos;
  // A drawing function is a statement of its own, recognised by ParseStatement at the start of a
  // statement, so it cannot supply a value here.
  if (IsDrawFunctionName(name, nameLength)) Fail(msg::kDrawInExpression, namePos, nameLength);
  BuiltinFunction fn;
  if (AsciiNameEnd(text, namePos) != nameEnd || !FindBuiltinFunctionN(name, nameLength, &fn)) {
    Fail(msg::kUnknownFunction, namePos, nameLength);
  }
  // A call never falls back to a statement or parameter of the same name: such a clash is an
  // error. Written without parentheses the same name is no error, because ResolveName lets the
  // parameter or statement win.
  if (st.index->FindVariable(name, nameLength) >= 0) Fail(msg::kFunctionIsVariable, namePos, nameLength);
  if (st.index->FindParam(name, nameLength) >= 0) Fail(msg::kFunctionIsParam, namePos, nameLength);
  CallDepthGuard depth(st, namePos, nameLength);

  // The call and each argument stay in unique_ptr until they are handed over, so a syntax error
  // thrown halfway through the list frees them.
  auto call = std::make_unique<CVxIndexExpressionFunction>();
  std::int32_t argCount = 0;
  std::size_t pos = SkipBlanksAndComments(text, parenPos + 1);
  if (text[pos] == ')') {
    ++pos;
  } else {
    for (;;) {
      std::size_t argStart = pos;
      auto arg = std::make_unique<CVxIndexFunctionParam>();
      // The argument is an expression of its own: calls and references inside it are appended to
      // arg, not to expr, and their ordinals count within arg.
      pos = ParseExpression(st, argStart, arg.get());
      // Tested after the argument is compiled, because only then does st.lastTokenEnd give its
      // end. If F takes one argument, F(1, 2 ) marks just the "2", without the blank after it. An
      // error inside the surplus argument is therefore reported first.
      if (++argCount > fn.maxArgs) Fail(msg::kTooManyArgs, argStart, st.lastTokenEnd - argStart);
      call->AppendArgument(arg.release());
      pos = SkipBlanksAndComments(text, pos);
      if (text[pos] == ')') {
        ++pos;
        break;
      }
      if (text[pos] != ',') FailAt(msg::kSyntax, text, pos);
      pos = SkipBlanksAndComments(text, pos + 1);
      if (!BeginsArgument(text, pos)) FailAt(msg::kSyntax, text, pos);
    }
  }
  // Also covers the empty list, which arrives here with argCount 0. No single argument is at
  // fault, so the function name is marked.
  if (argCount < fn.minArgs) Fail(msg::kTooFewArgs, namePos, nameLength);
  *ordinal = AppendBoundCall(st, fn, std::move(call), expr);
  return pos;
}

// The letters SH or SZ followed by digits only, at exactly the prefixed length. Anything else is
// treated as a bare code. The length test comes first so that the bytes read afterwards lie within
// the code.
bool IsPrefixedStockCode(const char* code, std::size_t length) {
  if (length != kPrefixedCodeLength || code[0] != 'S' || (code[1] != 'H' && code[1] != 'Z')) return false;
  for (std::size_t i = 2; i < length; ++i) {
    if (!IsDigit(static_cast<std::uint8_t>(code[i]))) return false;
  }
  return true;
}

// The compile-time check binds as the calculation will: a prefixed code in its
// own stock market only, a bare code from market 2 on (never a stock market).
bool InstrumentExists(std::uint8_t market, const char* code) {
  MarketLookup* lookup = GetMarketLookup();
  // Without a lookup each instrument counts as missing, so compiling references then needs the
  // check switched off through skipInstrumentCheck.
  if (!lookup) return false;
  if (market != CVxIndexRefother::kAnyMarket) return lookup->FindSecurityInMarket(code, market) != nullptr;
  int from = kFirstMarketForBareCode;
  return lookup->FindSecurityFromMarket(code, from) != nullptr;
}

// `end` is exclusive, and the result is never below `start`; an all-blank stretch comes back
// empty, which the callers report as a missing code or type.
std::size_t TrimBlanksBack(const char* text, std::size_t start, std::size_t end) {
  while (end > start && IsBlankChar(ByteAt(text, end - 1))) --end;
  return end;
}

// reference: '"' code "$" type '"'
std::size_t ParseReference(CompileState& st, std::size_t open, CVxIndexExpression* expr, std::int32_t* ordinal) {
  const char* text = st.text;
  // The search runs over the raw text, so a ";" or a comment mark between the quotes does not end
  // the reference.
  const char* closing = std::strchr(text + open + 1, '"');
  if (!closing) Fail(msg::kRefNoClosingQuote, open, 1);
  std::size_t close = closing - text;
  // Bounded by the closing quote; an open search could pick up the "$" of a later reference and
  // hide the error in this one.
  const void* dollarAt = std::memchr(text + open + 1, '$', close - open - 1);
  if (!dollarAt) Fail(msg::kRefNoDollar, open, 1);
  std::size_t dollar = static_cast<const char*>(dollarAt) - text;

  std::size_t codeStart = SkipBlanks(text, open + 1);
  std::size_t codeEnd = TrimBlanksBack(text, codeStart, dollar);
  std::size_t codeLength = codeEnd - codeStart;
  if (codeLength == 0) Fail(msg::kRefNoCode, dollar, 1);
  bool prefixed = IsPrefixedStockCode(text + codeStart, codeLength);
  // Only the prefixed form may be longer than kMaxPlainCode, because its two letters are dropped
  // before the code is stored.
  if (codeLength > kMaxPlainCode && !prefixed) Fail(msg::kRefCodeTooLong, codeStart, codeLength);

  auto ref = std::make_unique<CVxIndexRefother>();
  // The second letter selects the market and the digits alone are kept as the code. A bare code
  // leaves the market as the new object has it. memcpy adds no terminator in either branch, so
  // what follows the code is the object's own initial content.
  if (prefixed) {
    ref->market = text[codeStart + 1] == 'H' ? kMarketShanghai : kMarketShenzhen;
    std::memcpy(ref->code, text + codeStart + 2, codeLength - 2);
  } else {
    std::memcpy(ref->code, text + codeStart, codeLength);
  }
  // Done before the type is read, so an unknown instrument is reported ahead of a bad type.
  if (st.checkInstruments && !InstrumentExists(ref->market, ref->code)) {
    Fail(msg::kRefNoInstrument, codeStart, codeLength);
  }

  std::size_t typeStart = SkipBlanks(text, dollar + 1);
  std::size_t typeEnd = TrimBlanksBack(text, typeStart, close);
  std::size_t typeLength = typeEnd - typeStart;
  if (typeLength == 0) Fail(msg::kRefNoType, dollar, 1);
  BuiltinFunction fn;
  if (!FindBuiltinFunctionN(text + typeStart, typeLength, &fn)) Fail(msg::kRefUnknownType, typeStart, typeLength);
  // The quoted form has no place for arguments, so even optional ones rule a function out. This is
  // stricter than a bare name in ResolveName, where it is enough that none are required.
  if (fn.maxArgs != 0) Fail(msg::kRefTypeTakesArgs, typeStart, typeLength);
  ref->typeEvaluator = fn.evaluator;
  *ordinal = expr->AppendReference(ref.release());
  return close + 1;
}

// Run hands each token to a handler, and expectOperand_ says whose turn it is: a token out of turn
// is refused. Operands go straight to out_; operators wait on stack_ until a later operator's
// threshold, a ")" or the end releases them. In (A+B)*C the "(" stacks 0, "+" stacks above it, ")"
// outputs "+" and drops the 0, and "*" leaves at the end, giving A B + C *. Every argument of a
// call gets a parser of its own, so none of this state is shared between nested expressions.
class ExpressionParser {
 public:
  ExpressionParser(CompileState& st, CVxIndexExpression* expr) : st_(st), text_(st.text), expr_(expr) {}

  std::size_t Run(std::size_t pos) {
    for (;;) {
      pos = SkipBlanksAndComments(text_, pos);
      std::uint8_t c = ByteAt(text_, pos);
      OperatorToken op;
      // The stop byte is not consumed; the caller decides whether it fits. A ")" with no "(" open
      // in this expression closes the surrounding call, and in a plain statement such as A) it is
      // refused by ParseLineItems.
      if (IsStatementStop(c) || (c == ')' && depth_ == 0)) {
        Finish(pos);
        return pos;
      } else if (c == '(') {
        OpenParen(pos);
        ++pos;
      } else if (c == ')') {
        CloseParen(pos);
        ++pos;
      } else if (ReadOperator(text_, pos, &op)) {
        pos = Operator(pos, op);
      } else {
        pos = Operand(pos);
      }
    }
  }

 private:
  void OpenParen(std::size_t pos) {
    if (!expectOperand_) Fail(msg::kSyntax, pos, 1);
    // The 0 is a barrier: operators inside the parentheses cannot release those stacked before it.
    stack_.push_back(0);
    ++depth_;
    ++counted_;
    Advance(Token::kOpenParen, pos + 1);
  }

  void CloseParen(std::size_t pos) {
    // Refuses both () and (A+). Run comes here only with depth_ above 0, so a 0 is on the stack
    // and the loop below stops before the stack is empty.
    if (expectOperand_) Fail(msg::kSyntax, pos, 1);
    while (stack_.back() != 0) PopToOutput();
    stack_.pop_back();
    --depth_;
    Advance(Token::kCloseParen, pos + 1);
  }

  std::size_t Operator(std::size_t pos, const OperatorToken& op) {
    bool maybeSign = op.code == kOpAdd || op.code == kOpSubtract;
    if (maybeSign && AllowsSign(last_) && BeginsOperand(text_, SkipBlanksAndComments(text_, pos + 1))) {
      Sign(pos, op.code);
    } else {
      Binary(pos, op);
    }
    return pos + op.length;
  }

  // A plus sign is dropped; -X compiles as 0 - X.
  void Sign(std::size_t pos, std::uint8_t code) {
    if (!expectOperand_) Fail(msg::kSyntax, pos, 1);
    // For -A the output becomes 0, A, subtract: the constant goes out at once and the subtraction
    // waits on the stack like a binary one. These two extra items are what counted_ is raised by.
    // expectOperand_ stays true, since the operand itself is still to come.
    if (code == kOpSubtract) {
      out_.push_back(RpnItem::Constant(0.0));
      while (!stack_.empty() && stack_.back() >= 1 && stack_.back() <= kOpSubtract) PopToOutput();
      stack_.push_back(kOpSubtract);
      counted_ += 2;
    }
    sawOperator_ = true;
    last_ = Token::kArithmetic;  // a second sign right after is an operator, and refused
  }

  void Binary(std::size_t pos, const OperatorToken& op) {
    if (expectOperand_) Fail(msg::kSyntax, pos, op.length);
    // The loop must test for 0 separately, as 0 lies below any threshold and an open "(" would
    // otherwise be moved to the output as an operator.
    std::uint8_t threshold = PrecedenceThreshold(op.code);
    while (!stack_.empty() && stack_.back() != 0 && stack_.back() < threshold) PopToOutput();
    stack_.push_back(op.code);
    ++counted_;
    sawOperator_ = true;
    // Set directly and not through Advance, so lastTokenEnd_ still marks the last operand or
    // parenthesis. An expression cannot end on an operator anyway; Finish refuses it.
    expectOperand_ = true;
    last_ = op.kind;
  }

  std::size_t Operand(std::size_t pos) {
    std::uint8_t c = ByteAt(text_, pos);
    if (IsDigit(c) || (c == '.' && IsDigit(ByteAt(text_, pos + 1)))) return Number(pos);
    if (c == '.') FailAt(msg::kSyntax, text_, pos);
    if (c == '\'') return String(pos);
    if (c == '"') return Reference(pos);
    if (IsLetter(c) || c == '_' || IsDoubleByteChar(text_, pos)) return Name(pos);
    FailAt(msg::kBadChar, text_, pos);  // includes a lead byte with an invalid trail byte
  }

  // number: digits and at most one point
  std::size_t Number(std::size_t start) {
    std::size_t pos = start;
    std::size_t secondPoint = 0;
    int points = 0;
    for (; IsDigit(ByteAt(text_, pos)) || text_[pos] == '.'; ++pos) {
      // The scan swallows surplus points so that the error can mark the right byte: in 1.2.3 the
      // points are at offsets 1 and 3, and secondPoint becomes 3 from the start of the number.
      if (text_[pos] == '.' && ++points == 2) secondPoint = pos;
    }
    std::size_t length = pos - start;
    if (!expectOperand_) Fail(msg::kSyntax, start, length);
    // A number may start with a point only before the first operator or sign of its expression:
    // .5+1 compiles, 1+.5 and +.5 do not. sawOperator_ is never reset, but each call argument
    // starts afresh.
    if (text_[start] == '.' && sawOperator_) Fail(msg::kMisusedOperator, start, 1);
    if (points > 1) Fail(msg::kBadNumber, secondPoint, 1);
    if (length > kMaxNumberLength) Fail(msg::kNumberTooLong, start, length);
    PushOperand(RpnItem::Constant(ParseNumberText(text_ + start, length)), pos);
    return pos;
  }

  // string: "'" text "'", only as the first operand
  std::size_t String(std::size_t open) {
    // Only "(" can come before a string, since parentheses do not count as operands. A='X' is
    // refused because A has already been counted.
    if (!expectOperand_ || operands_ > 0) Fail(msg::kSyntax, open, 1);
    const char* closing = std::strchr(text_ + open + 1, '\'');
    if (!closing) Fail(msg::kNoClosingQuote, open, 1);
    std::size_t close = closing - text_;
    PushOperand(RpnItem::String(text_ + open + 1, close - open - 1), close + 1);
    return close + 1;
  }

  std::size_t Reference(std::size_t open) {
    if (!expectOperand_) Fail(msg::kSyntax, open, 1);
    std::int32_t ordinal = 0;
    std::size_t end = ParseReference(st_, open, expr_, &ordinal);
    // The reference object now belongs to expr_; the item carries just its ordinal.
    PushOperand(RpnItem::Ordinal(kRpnReference, ordinal), end);
    return end;
  }

  std::size_t Name(std::size_t start) {
    std::size_t end = IdentifierEnd(text_, start);
    std::size_t length = end - start;
    // AND and OR are tested before any lookup, so a statement with such a name cannot be read as
    // an operand.
    if (EqualsWord(text_ + start, length, "AND")) {
      Binary(start, {kOpAnd, 3, Token::kAnd});
      return end;
    }
    if (EqualsWord(text_ + start, length, "OR")) {
      Binary(start, {kOpOr, 2, Token::kOr});
      return end;
    }
    if (!expectOperand_) Fail(msg::kSyntax, start, length);
    std::size_t after = SkipBlanksAndComments(text_, end);
    // Blanks and comments may stand between the name and "(". Any name followed by "(" is a call,
    // even if it is also a parameter or statement.
    if (text_[after] == '(') {
      std::int32_t ordinal = 0;
      end = ParseFunctionCall(st_, start, end, after, expr_, &ordinal);
      PushOperand(RpnItem::Ordinal(kRpnFunction, ordinal), end);
    } else {
      PushOperand(ResolveName(start, length), end);
    }
    return end;
  }

  // name: a parameter, an earlier statement, a built-in without arguments, or
  // the statement being compiled, in that order
  RpnItem ResolveName(std::size_t start, std::size_t length) {
    const char* name = text_ + start;
    // ParseNamedStatement refuses longer names, so no statement can match one.
    if (length > kMaxNameLength) Fail(msg::kUndefined, start, length);
    int ordinal = st_.index->FindParam(name, length);
    if (ordinal >= 0) return RpnItem::Ordinal(kRpnParameter, ordinal);
    ordinal = st_.index->FindVariable(name, length);
    if (ordinal >= 0) return RpnItem::Ordinal(kRpnVariable, ordinal);
    BuiltinFunction fn;
    // A built-in whose arguments are all optional may be written without parentheses and is bound
    // with none. One that requires arguments is not accepted as a bare name.
    if (FindBuiltinFunctionN(name, length, &fn) && fn.minArgs == 0) {
      std::int32_t call = AppendBoundCall(st_, fn, std::make_unique<CVxIndexExpressionFunction>(), expr_);
      return RpnItem::Ordinal(kRpnFunction, call);
    }
    // The statement being compiled joins the list only when it is complete, so FindVariable cannot
    // see it; ordinal -1 stands for it instead. An unnamed statement has an empty name and cannot
    // refer to itself. A built-in of the same name that needs no arguments wins over it.
    const CVxIndexVariable* self = st_.index->currentVariable;
    if (self && self->name[0] != '\0' && platform::GbkEqualsNoCase(self->name, std::string_view(name, length))) {
      return RpnItem::Ordinal(kRpnVariable, -1);
    }
    Fail(msg::kUndefined, start, length);
  }

  // Real operands all pass through here. The constant 0 of a minus sign does not, so it neither
  // counts in operands_ nor ends the wait for an operand.
  void PushOperand(const RpnItem& item, std::size_t end) {
    out_.push_back(item);
    ++counted_;
    ++operands_;
    Advance(Token::kOperand, end);
  }

  void Advance(Token token, std::size_t end) {
    last_ = token;
    expectOperand_ = token == Token::kOpenParen;
    lastTokenEnd_ = end;
  }

  void PopToOutput() {
    out_.push_back(RpnItem::Operator(stack_.back()));
    stack_.pop_back();
  }

  void Finish(std::size_t pos) {
    if (last_ == Token::kNone) FailAt(msg::kSyntax, text_, pos);
    if (expectOperand_) FailAt(msg::kUnexpectedEnd, text_, pos);
    // With depth_ at 0 no "(" is left on the stack, so the loop below outputs nothing but
    // operators.
    if (depth_ > 0) FailAt(msg::kUnbalanced, text_, pos);
    while (!stack_.empty()) PopToOutput();
    // Items reach expr_ only once the whole expression is accepted, and the block is reserved in
    // one go. counted_ may exceed the number of items: (A+B)*C counts 6, its "(" included, and
    // appends 5.
    if (!expr_->Reserve(static_cast<std::uint32_t>(counted_))) Fail(msg::kOutOfMemory, pos, 0);
    for (const RpnItem& item : out_) expr_->AppendItem(item);
    // Overwrites what nested arguments left there, so the caller gets the end of this expression.
    st_.lastTokenEnd = lastTokenEnd_;
  }

  CompileState& st_;
  const char* text_;
  CVxIndexExpression* expr_;
  std::vector<RpnItem> out_;
  std::vector<std::uint8_t> stack_;  // operator codes; 0 is an open "("
  std::size_t counted_ = 0;          // items and "(" as the item block is sized
  std::size_t lastTokenEnd_ = 0;
  int depth_ = 0;
  int operands_ = 0;
  bool expectOperand_ = true;
  bool sawOperator_ = false;
  Token last_ = Token::kNone;
};

}  // namespace

// expression: operand {operator operand}, with signs and parentheses
std::size_t ParseExpression(CompileState& st, std::size_t pos, CVxIndexExpression* expr) {
  return ExpressionParser(st, expr).Run(pos);
}

}  // namespace formula
