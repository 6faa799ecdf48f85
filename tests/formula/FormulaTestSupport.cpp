/*
 * Builds the inputs of the formula tests and stands in for the market around them. Build splits a
 * text into tokens and BuildFrom turns these into items, calling itself for the arguments of a
 * call; AddVariable puts such an expression into an indicator, while FormulaValues goes through
 * the real compiler and a full calculation instead. Bars come from a plain list of closes or from
 * a seeded random walk laid over such bars. FakeMarket serves names and bars from one vector,
 * whose positions double as code indexes and agent numbers.
 */
#include "FormulaTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>

#include "formula/BuiltinFunctionTable.h"
#include "formula/CalculateIndex.h"
#include "formula/Evaluator.h"
#include "formula/FormulaCompiler.h"

namespace formula_test {

// Nothing here resets it; a test clears it before the evaluation it wants to count.
int countingCalls = 0;

double CountingEvaluator(const EvalContext& ctx, const CVxIndexFunctionParam* args) {
  ++countingCalls;
  return args ? EvaluateRpn(args, ctx) : 0.0;
}

// N is evaluated at the current bar and X at the earlier one, through a changed copy, so the
// caller's context keeps its index. At index 5 with N = 2, X is read at bar 3; a fractional N is
// cut, so 1.9 goes back one bar.
double RefEvaluator(const EvalContext& ctx, const CVxIndexFunctionParam* args) {
  if (!args || !args->next) return 0.0;
  const double n = EvaluateRpn(args->next, ctx);
  if (n < 0 || n > ctx.index) return 0.0;
  EvalContext earlier = ctx;
  earlier.index = ctx.index - static_cast<std::uint32_t>(n);
  return EvaluateRpn(args, earlier);
}

namespace {

const std::map<std::string, std::uint8_t>& Operators() {
  static const std::map<std::string, std::uint8_t> ops = {
      {"*", kOpMultiply}, {"/", kOpDivide},    {"+", kOpAdd},        {"-", kOpSubtract},
      {"<", kOpLess},     {">", kOpGreater},   {"<=", kOpLessEqual}, {">=", kOpGreaterEqual},
      {"=", kOpEqual},    {"<>", kOpNotEqual}, {"AND", kOpAnd},      {"OR", kOpOr}};
  return ops;
}

// The test evaluators are matched before the built-in table. An unknown name records a test
// failure and returns null, and the build goes on.
BuiltinEvaluator EvaluatorNamed(const std::string& name) {
  if (name == "CNT") return CountingEvaluator;
  if (name == "REF") return RefEvaluator;
  BuiltinEvaluator fn = FindBuiltinEvaluator(name.c_str());
  EXPECT_NE(fn, nullptr) << "unknown function " << name;
  return fn;
}

// Items of one expression up to a "," or ")" at its own level (not consumed).
void BuildFrom(CVxIndexExpression* expr, const std::vector<std::string>& toks, std::size_t& pos) {
  // Items are collected first because Reserve needs their final number before the first
  // AppendItem.
  std::vector<RpnItem> items;
  while (pos < toks.size() && toks[pos] != "," && toks[pos] != ")") {
    const std::string& t = toks[pos++];
    // Operators are looked up before anything else. A token such as "-5" is no operator and does
    // not start with a digit, so it would be taken for a function name; negative numbers are
    // written "0 5 -".
    auto op = Operators().find(t);
    if (op != Operators().end()) {
      items.push_back(RpnItem::Operator(op->second));
    } else if (t[0] == '$') {
      items.push_back(RpnItem::Ordinal(kRpnParameter, std::stoi(t.substr(1))));
    } else if (t == "@self") {
      items.push_back(RpnItem::Ordinal(kRpnVariable, -1));
    } else if (t[0] == '@') {
      items.push_back(RpnItem::Ordinal(kRpnVariable, std::stoi(t.substr(1))));
    } else if (t[0] == '#') {
      items.push_back(RpnItem::Ordinal(kRpnReference, std::stoi(t.substr(1))));
    } else if (t[0] == '\'') {
      // Drops the two quotes. The text cannot contain spaces, because Build has already split the
      // input at them.
      const std::string text = t.substr(1, t.size() - 2);
      items.push_back(RpnItem::String(text.data(), text.size()));
    } else if ((t[0] >= '0' && t[0] <= '9') || t[0] == '.') {
      items.push_back(RpnItem::Constant(std::stod(t)));
    } else {
      // The parenthesis has to touch the name, as in "MA(", to form one token; a name without it
      // becomes a call with no arguments.
      const bool withArgs = t.back() == '(';
      const std::string name = withArgs ? t.substr(0, t.size() - 1) : t;
      auto* call = new CVxIndexExpressionFunction;
      call->Bind(name.c_str(), EvaluatorNamed(name));
      // Each round builds one argument, which ends before its "," or ")", and then consumes that
      // token. "MA( C , 5 )" takes two rounds: the first ends at the comma, the second at the
      // parenthesis, which leaves the loop.
      while (withArgs) {
        auto* arg = new CVxIndexFunctionParam;
        BuildFrom(arg, toks, pos);
        call->AppendArgument(arg);
        ASSERT_LT(pos, toks.size()) << "unclosed call of " << name;
        if (toks[pos++] == ")") break;
      }
      // The item stores only the ordinal of the call within expr. Calls nested in an argument are
      // appended to that argument, so each expression numbers its own.
      items.push_back(RpnItem::Ordinal(kRpnFunction, expr->AppendCall(call)));
    }
  }
  ASSERT_TRUE(expr->Reserve(static_cast<std::uint32_t>(items.size())));
  for (const RpnItem& item : items) ASSERT_TRUE(expr->AppendItem(item));
}

}  // namespace

void Build(CVxIndexExpression* expr, const std::string& rpn) {
  std::istringstream in(rpn);
  std::vector<std::string> toks;
  for (std::string t; in >> t;) toks.push_back(t);
  std::size_t pos = 0;
  BuildFrom(expr, toks, pos);
  // BuildFrom stops at a "," or ")" outside any call, so "1 , 2" would leave two of its three
  // tokens unread.
  EXPECT_EQ(pos, toks.size()) << "stray tokens in " << rpn;
}

std::unique_ptr<CVxIndexExpression> Expr(const std::string& rpn) {
  auto expr = std::make_unique<CVxIndexExpression>();
  Build(expr.get(), rpn);
  return expr;
}

// Prices are unsigned, so open and low stay at 0 rather than wrap below it: a close of 1000 gives
// 999, 1002 and 998 for open, high and low, a close of 1 gives 0, 3 and 0.
std::vector<KLineBar> MakeBars(const std::vector<std::uint32_t>& closes) {
  std::vector<KLineBar> bars(closes.size());
  std::uint32_t day = 2;
  std::uint32_t month = 1;
  for (std::size_t i = 0; i < closes.size(); ++i) {
    KLineBar& b = bars[i];
    std::memset(&b, 0, sizeof b);
    b.time = MakePackedTime(2006, month, day, 15, 0);
    // Months end after day 28, which keeps every date valid without a table of month lengths.
    if (++day > 28) day = 1, month = month % 12 + 1;
    b.close = closes[i];
    b.open = closes[i] > 0 ? closes[i] - 1 : 0;
    b.high = closes[i] + 2;
    b.low = b.open > 0 ? b.open - 1 : 0;
    b.volume = static_cast<float>(100 + i);
    b.amount = static_cast<float>(1000 + i);
  }
  return bars;
}

// The standard fixes the output of mt19937, so a seed gives the same draws everywhere. Adding,
// removing or reordering a draw changes the bars that follow and any expectation built on them.
std::vector<KLineBar> RandomBars(std::uint32_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint32_t> closes(n);
  std::int64_t price = 350000;
  for (auto& c : closes) {
    // Each step lies between -1000 and +1000, and the price never falls below 1000. That floor
    // keeps the unsigned subtractions below from wrapping: open is at least 600 and low at least
    // 301.
    price = std::max<std::int64_t>(1000, price + static_cast<std::int64_t>(rng() % 2001) - 1000);
    c = static_cast<std::uint32_t>(price);
  }
  std::vector<KLineBar> bars = MakeBars(closes);
  for (std::uint32_t i = 0; i < n; ++i) {
    KLineBar& b = bars[i];
    b.open = closes[i] + rng() % 801 - 400;
    b.high = std::max(b.open, b.close) + rng() % 300;
    b.low = std::min(b.open, b.close) - rng() % 300;
    b.volume = static_cast<float>(1000 + rng() % 5000);
    // A gap keeps its time and amount; only the four prices and the volume become 0.
    if (rng() % 40 == 0) b.close = b.open = b.high = b.low = 0, b.volume = 0;
  }
  return bars;
}

STKNAME MakeName(std::uint8_t market, std::uint8_t cls, const char* code, std::uint32_t divisor,
                 std::uint16_t codeIndex) {
  STKNAME n;
  std::memset(&n, 0, sizeof n);
  n.market = market;
  n.cls = cls;
  // strncpy pads a short code with zeros but leaves no terminator when the code fills the field,
  // which is why look-ups here compare with strncmp and the field size.
  std::strncpy(n.code, code, sizeof n.code);
  n.priceDivisor = divisor;
  n.codeIndex = codeIndex;
  return n;
}

CVxIndexVariable* AddVariable(CVxIndex& ind, const std::string& rpn, BYTE style) {
  auto v = std::make_unique<CVxIndexVariable>();
  v->flags = kVarOutput;
  v->style = style;
  v->expression = Expr(rpn);
  // The pointer is taken before the move, which leaves v empty. The indicator owns the variable
  // from then on.
  CVxIndexVariable* raw = v.get();
  ind.AppendVariable(std::move(v));
  return raw;
}

double ValueAt(const CVxIndex& ind, int variable, std::uint32_t bar) {
  const CVxIndexVariable* v = ind.GetVariable(variable);
  // A missing variable gives an unlikely number instead of 0, which could pass for a real result.
  return v ? v->GetValue(bar) : -12345.0;
}

std::vector<double> FormulaValues(const std::string& formula, const std::vector<KLineBar>& bars, int var,
                                  std::uint32_t divisor) {
  const STKNAME name = MakeName(3, 0, "CU1009", divisor, 0);
  CVxIndex ind;
  EXPECT_TRUE(CompileFormula(&ind, formula.c_str(), true)) << formula << ": " << ind.errorText;
  const auto n = static_cast<std::uint32_t>(bars.size());
  CalculateIndex(&ind, 0, "CU1009", 7, 1, &name, bars.data(), n, false, false);
  std::vector<double> values(n);
  for (std::uint32_t i = 0; i < n; ++i) values[i] = ValueAt(ind, var, i);
  return values;
}

// Both hooks are set to this object, and the destructor clears them whoever set them last, so only
// one instance should be alive at a time.
FakeMarket::FakeMarket() {
  SetMarketLookup(this);
  SetFormulaDataSource(this);
}

FakeMarket::~FakeMarket() {
  SetMarketLookup(nullptr);
  SetFormulaDataSource(nullptr);
}

// Adding an instrument may move the vector, which invalidates name and bar pointers handed out
// before. Add all instruments first, then start calculations that keep such pointers.
STKPTR FakeMarket::AddInstrument(std::uint8_t market, const char* code, std::uint32_t divisor,
                                 std::vector<KLineBar> bars) {
  const auto index = static_cast<std::uint16_t>(instruments.size());
  instruments.push_back({MakeName(market, 0, code, divisor, index), std::move(bars)});
  return STKPTR{market, 0, index};
}

const STKNAME* FakeMarket::FindSecurityInMarket(const char* code, int market) {
  for (const Instrument& in : instruments) {
    if (in.name.market == market && std::strncmp(in.name.code, code, sizeof in.name.code) == 0) return &in.name;
  }
  return nullptr;
}

// Searches from the given market up to 47. The argument receives the market of the first match and
// stays unchanged when there is none.
const STKNAME* FakeMarket::FindSecurityFromMarket(const char* code, int& market) {
  for (int m = market; m < 48; ++m) {
    if (const STKNAME* n = FindSecurityInMarket(code, m)) {
      market = m;
      return n;
    }
  }
  return nullptr;
}

const STKNAME* FakeMarket::GetNameRecord(STKPTR instrument) {
  if (instrument.index >= instruments.size()) return nullptr;
  const STKNAME& n = instruments[instrument.index].name;
  // The market must match too, so a handle that combines a valid index with another market finds
  // nothing.
  return n.market == instrument.market ? &n : nullptr;
}

// The agent number is the instrument's index, so repeated subscriptions share one agent and raise
// its count. A refused one returns -1 and is not logged.
int FakeMarket::SubscribeAgent(STKPTR instrument, std::uint8_t, std::int32_t, HWND, int) {
  if (!GetNameRecord(instrument)) return -1;
  ++agentSubscribers[instrument.index];
  agentCalls.push_back("+" + std::to_string(instrument.index));
  return instrument.index;
}

void FakeMarket::UnsubscribeAgent(int agent, HWND, int) {
  // The entry stays in the map at 0, and a surplus release shows as a negative count.
  --agentSubscribers[agent];
  agentCalls.push_back("-" + std::to_string(agent));
}

bool FakeMarket::GetAgentBars(int agent, const KLineBar** bars, std::uint32_t* count) {
  // The sign is tested first because a negative agent would turn into a huge value in the cast. On
  // failure both outputs are left as they were.
  if (agent < 0 || static_cast<std::size_t>(agent) >= instruments.size()) return false;
  *bars = instruments[agent].bars.data();
  *count = static_cast<std::uint32_t>(instruments[agent].bars.size());
  return true;
}

void FakeMarket::ShowError(const char* text, const char* caption) {
  errors.push_back(std::string(caption) + "|" + text);
}

}  // namespace formula_test
