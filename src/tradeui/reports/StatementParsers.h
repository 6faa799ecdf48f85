// The settlement statement parsers of the account report, one per layout the
// broker back ends write: the pipe-table layout (back-end kind 0), the
// space-column layout (kind 1) and the customer bill (any other kind), which
// hands a futures customer bill on to its own parser. Each parses one
// statement file into the report tables and names the account when the
// statement does. A file that cannot be read adds nothing. GUI thread only.
#pragma once

#include <string>
#include <string_view>

#include "tradeui/reports/ReportTables.h"

namespace tradeui {

struct ReportAccount {
  char Name[32];
  char Id[16];
};

// What the parsers carry from one statement to the next.
struct ParserState {
  bool tradeOpen = false;
  bool closeOpen = false;
  bool positionOpen = false;
  bool accountTitleSeen = false;
  bool accountRowDue = false;
  bool fundListOpen = false;
};

struct StatementTarget {
  ReportTables& tables;
  ReportAccount& account;
  ParserState& state;
};

void ParsePipeStatement(StatementTarget target, const std::string& path);
void ParseColumnStatement(StatementTarget target, const std::string& path);
void ParseBillStatement(StatementTarget target, const std::string& path);
void ParseFuturesBillStatement(StatementTarget target, const std::string& path);
// The parser of the back-end kind: 0 pipe table, 1 space columns, else the customer bill.
void ParseStatement(int backendKind, StatementTarget target, const std::string& path);

// The same on statement text already in memory (a day read back from the cache).
void ParsePipeText(StatementTarget target, std::string_view text);
void ParseColumnText(StatementTarget target, std::string_view text);
void ParseBillText(StatementTarget target, std::string_view text);
void ParseFuturesBillText(StatementTarget target, std::string_view text);
void ParseStatementText(int backendKind, StatementTarget target, std::string_view text);

}  // namespace tradeui
