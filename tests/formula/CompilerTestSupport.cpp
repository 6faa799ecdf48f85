/*
 * Turns compiled formulas into readable text and supplies a small market lookup, so that tests can
 * compare strings. A UTF-8 formula is converted to GBK and compiled into an index, and its items
 * are then written out in order, with call arguments listed recursively. The stub market is
 * registered for its own lifetime, so it has to exist before a compile that looks up instruments.
 */
#include "CompilerTestSupport.h"

#include <cstdio>
#include <cstring>

#include "formula/CVxIndexExpression.h"
#include "formula/FormulaCompiler.h"
#include "platform/text/GbkCodec.h"

namespace compiler_test {

std::string G(std::string_view utf8) { return platform::Utf8ToGbk(utf8); }
std::string U(std::string_view gbk) { return platform::GbkToUtf8(gbk); }

namespace {

// The table is indexed by distance from kOpMultiply, so its order must follow the operator codes
// up to kOpOr.
const char* OperatorText(std::uint8_t code) {
  static const char* const kText[] = {"*", "/", "+", "-", "<", ">", "<=", ">=", "=", "<>", "AND", "OR"};
  return code >= kOpMultiply && code <= kOpOr ? kText[code - kOpMultiply] : "?op";
}

std::string ItemText(const CVxIndexExpression* expr, const RpnItem& item) {
  char buf[64];
  switch (item.kind) {
    case kRpnOperator:
      return OperatorText(item.op);
    case kRpnConstant:
      std::snprintf(buf, sizeof buf, "%g", item.value);
      return buf;
    case kRpnParameter:
      return "P" + std::to_string(item.ordinal);
    case kRpnVariable:
      return "V" + std::to_string(item.ordinal);
    case kRpnString:
      return "'" + std::string(item.text) + "'";
    case kRpnFunction: {
      const CVxIndexExpressionFunction* call = expr->CallAt(item.ordinal);
      if (!call) return "?call";
      std::string s = std::string(call->name) + "(";
      // Each argument is an item list of its own, so ListItems and ItemText call each other once
      // per nesting level.
      for (const CVxIndexFunctionParam* a = call->args; a; a = a->next) {
        s += ListItems(a);
        if (a->next) s += "; ";
      }
      return s + ")";
    }
    case kRpnReference: {
      const CVxIndexRefother* ref = expr->ReferenceAt(item.ordinal);
      if (!ref) return "?ref";
      return "\"" + std::to_string(ref->market) + ":" + ref->code + "\"";
    }
    default:
      return "?kind";
  }
}

}  // namespace

std::string ListItems(const CVxIndexExpression* expr) {
  if (!expr) return "<null>";
  std::string s;
  for (std::uint32_t i = 0; i < expr->count; ++i) {
    if (i) s += ' ';
    s += ItemText(expr, expr->items[i]);
  }
  return s;
}

// The error text is returned as UTF-8, but position and length count bytes of the GBK text, where
// a Chinese character takes 2 bytes instead of 3.
CompileResult Compile(CVxIndex& index, std::string_view utf8Formula, bool skipInstrumentCheck) {
  bool ok = CompileFormula(&index, G(utf8Formula).c_str(), skipInstrumentCheck);
  char text[64];
  std::int32_t pos = 0, len = 0;
  index.GetError(text, &pos, &len);
  return {ok, U(text), pos, len};
}

std::string ItemsOf(std::string_view expression) {
  CVxIndex index;
  CompileResult r = Compile(index, "X:" + std::string(expression) + ";");
  if (!r.ok) return "error: " + r.error + " @" + std::to_string(r.position) + "+" + std::to_string(r.length);
  return ListItems(index.variables->expression.get());
}

CVxIndexParam MakeParam(const char* name, double value) {
  CVxIndexParam p{};
  std::strncpy(p.name, name, sizeof p.name - 1);
  p.minimum = 0;
  p.maximum = 1000;
  p.defaultValue = value;
  p.reserved = 1.0;
  p.current = value;
  return p;
}

StubMarket::StubMarket() { SetMarketLookup(this); }

// Unregisters the stub so that later lookups do not reach a destroyed object.
StubMarket::~StubMarket() { SetMarketLookup(nullptr); }

void StubMarket::Add(int market, const char* code) {
  STKNAME name{};
  name.market = static_cast<std::uint8_t>(market);
  std::strncpy(name.code, code, sizeof name.code - 1);
  name.priceDivisor = 100;
  name.codeIndex = static_cast<std::uint16_t>(records.size());
  records.emplace_back(market, name);
}

const STKNAME* StubMarket::FindSecurityInMarket(const char* code, int market) {
  for (const auto& [m, rec] : records) {
    if (m == market && std::strcmp(rec.code, code) == 0) return &rec;
  }
  return nullptr;
}

// Searches upward from the given market to 47 and changes market only on a match. With 600000
// stored in market 0, a search from 2 returns null.
const STKNAME* StubMarket::FindSecurityFromMarket(const char* code, int& market) {
  for (int m = market; m < 48; ++m) {
    if (const STKNAME* rec = FindSecurityInMarket(code, m)) {
      market = m;
      return rec;
    }
  }
  return nullptr;
}

}  // namespace compiler_test
