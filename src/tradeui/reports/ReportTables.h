// The tables of the account report: every settlement statement of a report
// is parsed into them, the report is built from them. Texts are GBK in fixed
// fields (NUL-terminated, cut to fit); the tables live for the whole run.
// GUI thread only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tradeui {

// Copies text into a fixed field, cut at size - 1 bytes (never inside a GBK
// character) and always terminated.
void CopyField(char* field, std::size_t size, std::string_view text);
template <std::size_t N>
void CopyField(char (&field)[N], std::string_view text) {
  CopyField(field, N, text);
}
// The text of a fixed field (up to its terminator or its end).
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return {field, n};
}

struct EquityPoint {
  char Date[16];
  double Value;
};

struct TradeRecord {
  char StatementDate[12];
  char TradeDate[12];
  char Exchange[16];
  char Contract[20];
  char Side[4];
  char Hedge[4];
  char TradeNumber[20];
  double Price;
  double ClosePnl;
  std::int32_t Volume;
  double Amount;
  char OpenClose[8];
  double Fee;
};

struct CloseRecord {
  char StatementDate[12];
  char TradeNumber[20];
  char CloseDate[12];
  char Exchange[16];
  char Contract[20];
  char OpenDate[12];
  char Side[4];
  std::int32_t Volume;
  double OpenPrice;
  double ClosePrice;
  double ClosePnl;
  double PrevSettle;
};

// A position row of the pipe-table layout.
struct PositionRecord {
  char Contract[32];
  char Hedge[8];
  std::int32_t BuyVolume;
  double BuyAverage;
  std::int32_t SellVolume;
  double SellAverage;
  double Pnl;
  double Margin;
};

// A position row of the other layouts.
struct PositionRecordJsd {
  char StatementDate[12];
  char Exchange[16];
  char Contract[20];
  char Hedge[4];
  std::int32_t BuyVolume;
  double BuyAverage;
  std::int32_t SellVolume;
  double SellAverage;
  double SettlePrice;
  double Pnl;
  double Further;
  double Margin;
};

// Count, volume and profit of one group of closes. The sums are 64-bit: the
// 32-bit volumes of a long range of statements add up past 2^31.
struct CloseGroup {
  std::int64_t Count;
  std::int64_t Volume;
  double Pnl;
};

// Close statistics of one contract: all, by selling (and its profit and loss
// groups), by buying (and its profit and loss groups).
struct CloseStatistics {
  char Contract[20];
  CloseGroup Groups[7];
};

struct ReportTables {
  std::vector<std::string> TongJiRiQi;  // statement dates, as written (at most 11 bytes each)
  std::vector<EquityPoint> PriceBegin;
  std::vector<EquityPoint> PriceEnd;
  std::vector<TradeRecord> ChengJiaoJiLu;
  std::vector<CloseRecord> PingCangMingXi;
  std::vector<PositionRecord> ChiCangMingXi;
  std::vector<PositionRecordJsd> ChiCangMingXiJsd;
  std::vector<double> KeYongZiJin;
  std::vector<double> ChuRuJin;
  std::vector<double> ShouXuFei;
  std::vector<double> PingCangYingKui;
  std::vector<double> BaoZhengJin;
  std::vector<double> ChiCangYingKui;
  std::vector<CloseStatistics> PingCangTongJi;
  std::vector<double> DingShiYingKuiHuiZong;

  // Every table (each report starts from nothing).
  void Clear();
  // Every table but the two equity tables (after a report was written).
  void ClearAfterReport();
};

// "Set": the table holds this one value afterwards.
template <class T>
void SetValue(std::vector<T>& table, const T& value) {
  table.clear();
  table.push_back(value);
}
double Sum(const std::vector<double>& table);
EquityPoint MakePoint(std::string_view date, double value);

// The process-wide tables of the report dialog.
ReportTables& Tables();

}  // namespace tradeui
