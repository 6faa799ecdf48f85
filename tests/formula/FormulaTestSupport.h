// Test support for the evaluator: builds compiled expressions by hand from a
// small reverse-Polish text, a counting built-in, bar fixtures and stand-ins
// for the market look-ups and data agents.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/PackedTime.h"
#include "formula/CVxIndexExpression.h"
#include "formula/FormulaDataSource.h"
#include "formula/MarketLookup.h"
#include "formula/VxIndex.h"
#include "market/MarketRecords.h"
#include "market/STKPTR.h"

namespace formula_test {

// Evaluations of CNT(X) since the last reset; CNT returns X.
extern int countingCalls;
double CountingEvaluator(const EvalContext& ctx, const CVxIndexFunctionParam* args);
// REF(X,N) as the calling convention's worked example: N at the current bar,
// X at index - N through a copy of the context; 0 when N is negative or above index.
double RefEvaluator(const EvalContext& ctx, const CVxIndexFunctionParam* args);

// Fills `expr` from whitespace-separated tokens in reverse-Polish order:
//   3.5            constant            + - * / < > <= >= = <> AND OR   operators
//   $0             parameter 0         @1 variable 1, @self the one being calculated
//   'CU'           string              #0 reference 0 (added with AddReference)
//   C              built-in without arguments
//   MA( a , b )    call: arguments are token sequences separated by "," and closed by ")"
// CNT and REF name the test evaluators above; other names the built-in table.
void Build(CVxIndexExpression* expr, const std::string& rpn);
std::unique_ptr<CVxIndexExpression> Expr(const std::string& rpn);

// Bars with the given closes; open = close - 1 unless given; high/low around
// them; one day apart from 2006-01-02.
std::vector<KLineBar> MakeBars(const std::vector<std::uint32_t>& closes);
// A seeded random walk around 3500.00 (divisor 100) with gaps: about one bar
// in forty has no data (all prices and volume 0).
std::vector<KLineBar> RandomBars(std::uint32_t n, std::uint32_t seed);
STKNAME MakeName(std::uint8_t market, std::uint8_t cls, const char* code, std::uint32_t divisor,
                 std::uint16_t codeIndex);

// Adds a variable with the given style and expression to an indicator.
CVxIndexVariable* AddVariable(CVxIndex& ind, const std::string& rpn, BYTE style = kStyleLine);
double ValueAt(const CVxIndex& ind, int variable, std::uint32_t bar);

// Values of statement `var` of `formula` over `bars` from one full
// calculation (instrument CU1009 with the given price divisor).
std::vector<double> FormulaValues(const std::string& formula, const std::vector<KLineBar>& bars, int var = 0,
                                  std::uint32_t divisor = 100);

// Market tables, data agents and the message box, all in memory. Installs
// itself on construction and uninstalls on destruction.
class FakeMarket : public MarketLookup, public FormulaDataSource {
 public:
  FakeMarket();
  ~FakeMarket() override;

  // Adds an instrument; returns its handle.
  STKPTR AddInstrument(std::uint8_t market, const char* code, std::uint32_t divisor, std::vector<KLineBar> bars = {});

  const STKNAME* FindSecurityInMarket(const char* code, int market) override;
  const STKNAME* FindSecurityFromMarket(const char* code, int& market) override;
  COLORREF SchemeColour(int) override { return 0; }

  const STKNAME* GetNameRecord(STKPTR instrument) override;
  int SubscribeAgent(STKPTR instrument, std::uint8_t dataKind, std::int32_t unitCount, HWND window, int type) override;
  void UnsubscribeAgent(int agent, HWND window, int type) override;
  bool GetAgentBars(int agent, const KLineBar** bars, std::uint32_t* count) override;
  void ShowError(const char* text, const char* caption) override;

  struct Instrument {
    STKNAME name;
    std::vector<KLineBar> bars;
  };
  std::vector<Instrument> instruments;  // code index = position
  std::map<int, int> agentSubscribers;  // agent -> live subscriptions
  std::vector<std::string> errors;      // "caption|text" of each message box
  std::vector<std::string> agentCalls;  // "+agent" / "-agent" in call order
};

}  // namespace formula_test
