/*
 * Fills fixed text fields, empties the report's tables and holds their one shared instance,
 * created at the first call of Tables().
 */
#include "tradeui/reports/ReportTables.h"

#include <cstring>

namespace tradeui {

void CopyField(char* field, std::size_t size, std::string_view text) {
  if (size == 0) return;
  std::size_t n = std::min(text.size(), size - 1);
  // Do not leave the lead byte of a GBK character without its trail byte.
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const std::size_t width = c >= 0x81 && c <= 0xFE ? 2 : 1;
    // With size 4 and two GBK characters, n is 3: the first fits, the second would end at 4, so 2
    // bytes are copied.
    if (i + width > n) break;
    i += width;
  }
  n = i;
  // The field is cleared before the copy, so text must not point into it.
  std::memset(field, 0, size);
  if (n > 0) std::memcpy(field, text.data(), n);
}

void ReportTables::Clear() {
  // A new table needs its clear in one of these two methods, or its rows stay for the next report.
  ClearAfterReport();
  PriceBegin.clear();
  PriceEnd.clear();
}

void ReportTables::ClearAfterReport() {
  ChengJiaoJiLu.clear();
  PingCangMingXi.clear();
  ChiCangMingXi.clear();
  ChiCangMingXiJsd.clear();
  PingCangTongJi.clear();
  TongJiRiQi.clear();
  KeYongZiJin.clear();
  ChuRuJin.clear();
  ShouXuFei.clear();
  PingCangYingKui.clear();
  BaoZhengJin.clear();
  ChiCangYingKui.clear();
  DingShiYingKuiHuiZong.clear();
}

double Sum(const std::vector<double>& table) {
  double sum = 0;
  for (double v : table) sum += v;
  return sum;
}

EquityPoint MakePoint(std::string_view date, double value) {
  EquityPoint p{};
  CopyField(p.Date, date);
  p.Value = value;
  return p;
}

ReportTables& Tables() {
  static ReportTables tables;
  return tables;
}

}  // namespace tradeui
