// Settlement statements and settle cache entries: any bytes. The first byte
// picks the back-end kind and whether the rest is a cache entry (inflated
// first) or a statement; every parser then reads it twice (the section flags
// carry over), and the report is built and written from what was parsed.
// Every text field must stay terminated inside its record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tradeui/reports/HtmlReport.h"
#include "tradeui/reports/ReportBuilder.h"
#include "tradeui/reports/SettleCache.h"
#include "tradeui/reports/StatementParsers.h"

namespace {

template <std::size_t N>
void CheckTerminated(const char (&field)[N]) {
  if (strnlen(field, N) >= N) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int kind = data[0] & 3;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 4) {
    std::string statement;
    tradeui::UncompressSettlement(text, &statement);
    text = statement;
  }
  tradeui::ReportTables tables;
  tradeui::ReportAccount account{};
  tradeui::ParserState state;
  for (int pass = 0; pass < 2; ++pass) {
    tradeui::ParseStatementText(kind == 3 ? 2 : kind, {tables, account, state}, text);
    if (kind == 3) tradeui::ParseFuturesBillText({tables, account, state}, text);
  }
  CheckTerminated(account.Name);
  CheckTerminated(account.Id);
  for (const auto& r : tables.ChengJiaoJiLu) {
    CheckTerminated(r.Contract);
    CheckTerminated(r.TradeNumber);
    CheckTerminated(r.OpenClose);
  }
  for (const auto& r : tables.PingCangMingXi) CheckTerminated(r.CloseDate);
  tradeui::SortClosesByDate(tables);
  tradeui::BuildCloseStatistics(tables, kind);
  tradeui::ComputeMarkToMarketSummary(tables);
  std::vector<double> values;
  for (const auto& p : tables.PriceBegin) values.push_back(p.Value);
  tradeui::EquityChartScale(values);
  const std::string page = tradeui::WriteAccountReport({account.Id, account.Name, "", ""}, tables, kind);
  if (page.find("</html>") == std::string::npos) std::abort();
  return 0;
}
