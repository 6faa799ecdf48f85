// Settlement statements of the stand-in library, in the four layouts the
// trading panel's statement readers take: the pipe-table layout (back-end
// kind 0), the space-column layout (kind 1), the customer bill (kind 2) and
// the futures customer bill (chosen by the control file). Texts are written
// in UTF-8 here and returned as GBK.
#pragma once

#include <string>
#include <vector>

namespace tradebridge {

enum class StatementLayout { kPipe, kColumn, kBill, kFuturesBill };

struct StatementTrade {
  std::string exchange, product, month;  // "cu" + "2309"
  std::string tradeId;
  bool buy = true;
  bool open = true;
  double price = 0;
  int volume = 0;
  double amount = 0;
  double fee = 0;
};

struct StatementClose {
  std::string exchange, product, month;
  std::string tradeId;
  bool buy = true;  // of the closing trade
  int volume = 0;
  double openPrice = 0;
  double closePrice = 0;
  double prevSettle = 0;
  double pnl = 0;
};

struct StatementPosition {
  std::string exchange, product, month;
  int buyVolume = 0;
  double buyAverage = 0;
  int sellVolume = 0;
  double sellAverage = 0;
  double prevSettle = 0;
  double settle = 0;
  double pnl = 0;
  double margin = 0;
};

struct StatementData {
  std::string accountId;
  std::string accountNameUtf8;
  std::string date;  // yyyymmdd, or yyyymm for a monthly statement
  bool monthly = false;
  double opening = 0, deposit = 0, withdrawal = 0, fee = 0, closePnl = 0, positionPnl = 0;
  double closing = 0, available = 0, margin = 0;
  std::vector<StatementTrade> trades;
  std::vector<StatementClose> closes;
  std::vector<StatementPosition> positions;
};

// The statement as GBK text.
std::string WriteStatement(StatementLayout layout, const StatementData& data);
StatementLayout LayoutOfBackend(int backend);

}  // namespace tradebridge
