// Test support for the compiler: GBK conversion of UTF-8 test literals, a
// printable form of compiled items, and a stand-in for the market tables.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formula/MarketLookup.h"
#include "formula/VxIndex.h"
#include "market/MarketRecords.h"

namespace compiler_test {

std::string G(std::string_view utf8);  // UTF-8 -> GBK
std::string U(std::string_view gbk);   // GBK -> UTF-8

// Items of an expression, space-separated, in reverse-Polish order:
//   numbers as %g, operators as written ("*", "<=", "AND"), P<n> parameter,
//   V<n> variable (V-1 the statement itself), 'text' string,
//   NAME(arg; arg) a call with its argument expressions printed the same way,
//   "<market>:<code>$<type>" a reference (market 255 for any).
std::string ListItems(const CVxIndexExpression* expr);

struct CompileResult {
  bool ok;
  std::string error;  // UTF-8
  int position;
  int length;
};

// Compiles a UTF-8 formula (converted to GBK) into `index`.
CompileResult Compile(CVxIndex& index, std::string_view utf8Formula, bool skipInstrumentCheck = true);

// The only variable's items, after compiling "X:<expression>;".
std::string ItemsOf(std::string_view expression);

CVxIndexParam MakeParam(const char* name, double value);

// Market tables in memory: (market, code) pairs and scheme colours. Installs
// itself on construction and uninstalls on destruction.
class StubMarket : public MarketLookup {
 public:
  StubMarket();
  ~StubMarket() override;
  void Add(int market, const char* code);
  const STKNAME* FindSecurityInMarket(const char* code, int market) override;
  const STKNAME* FindSecurityFromMarket(const char* code, int& market) override;
  COLORREF SchemeColour(int slot) override { return 0x010000u * static_cast<COLORREF>(slot) + 0x42; }

  std::vector<std::pair<int, STKNAME>> records;
};

}  // namespace compiler_test
