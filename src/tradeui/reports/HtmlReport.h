// The account report page (XHTML, GBK, CR LF line ends): the head with the
// account lines and summary, the trade statistics, the positions at the end
// of the period, the close records and the notes. Texts taken from
// statements are escaped, so a statement cannot change the page.
#pragma once

#include <string>

#include "tradeui/reports/ReportTables.h"

namespace tradeui {

struct ReportHeading {
  std::string accountId;    // GBK
  std::string accountName;  // GBK
  std::string startDate;
  std::string endDate;
};

void WriteReportHeader(std::string& out, const ReportHeading& heading, const ReportTables& tables);
void WriteTradeStatistics(std::string& out, const ReportTables& tables);
void WritePositions(std::string& out, const ReportTables& tables, int backendKind);
void WriteCloseRecords(std::string& out, const ReportTables& tables);
void WriteReportFooter(std::string& out);
// The five in order.
std::string WriteAccountReport(const ReportHeading& heading, const ReportTables& tables, int backendKind);

// "<", ">", "&" and '"' as entities.
std::string EscapeHtml(std::string_view text);
// The default notation of a float ("%g").
std::string Plain(double v);

}  // namespace tradeui
