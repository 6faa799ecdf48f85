/*
 * Lays out one set of settlement figures as report text in one of four table layouts.
 * WriteStatement puts a title line into a Text buffer, hands the buffer to the writer of the
 * chosen layout, and converts the whole to GBK at the end. Each writer appends the account's funds
 * first, then the trades, the closes and the positions, in an order of columns of its own. The
 * figures come ready from StatementData; only the net deposit, the risk percentage and the row
 * counts are worked out here. Nothing is kept between calls.
 */
#include "StatementWriter.h"

#include <cstdio>

#include "platform/text/GbkCodec.h"

namespace tradebridge {
namespace {

// Money takes the default two decimals, while trade, open and average prices ask for three:
// 68250.5 becomes 68250.50 or 68250.500. snprintf cuts a number too long for the buffer instead of
// writing past it.
std::string num(double v, int decimals = 2) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return buffer;
}

const char* side(bool buy) { return buy ? "买" : "卖"; }
const char* openClose(bool open) { return open ? "开" : "平"; }
// Margin as a percentage of closing equity: margin 25000 on closing 200000 gives 12.50%. A closing
// equity of zero or less gives 0.00%, which avoids dividing by zero or showing a negative risk.
std::string riskPercent(const StatementData& d) { return num(d.closing > 0 ? d.margin * 100 / d.closing : 0) + "%"; }

// Collects the statement in UTF-8. Both methods return the buffer itself, and each call adds one
// complete line.
class Text {
 public:
  // Ends the line with CR LF; called without an argument it adds a blank line.
  Text& line(const std::string& s = "") {
    text_ += s;
    text_ += "\r\n";
    return *this;
  }
  // A row of cells joined by the separator, with it at both ends when asked.
  Text& row(const std::vector<std::string>& cells, const char* separator, bool framed) {
    // Cells a and b with a bar become |a|b| when framed, and a|b when not. An empty cell still
    // gets its separators, so a framed row keeps its number of columns.
    std::string s = framed ? separator : "";
    for (std::size_t i = 0; i < cells.size(); ++i) {
      s += cells[i];
      if (framed || i + 1 < cells.size()) s += separator;
    }
    return line(s);
  }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// Here product and month are separate cells, such as cu and 2309, unlike in the two bills, which
// join them. The cells of each row must stay in the order of the heading row above them.
void writePipe(Text& t, const StatementData& d) {
  t.line("客户号：" + d.accountId + "  客户名称：" + d.accountNameUtf8);
  t.line("日期：" + d.date);
  t.line();
  t.line("期初结存 " + num(d.opening));
  t.line("出 入 金 " + num(d.deposit - d.withdrawal) + " 期末结存 " + num(d.closing) + " 可用资金 " + num(d.available));
  t.line("平仓盈亏 " + num(d.closePnl) + " 质押金 " + num(0));
  t.line("手 续 费 " + num(d.fee) + " 保证金占用 " + num(d.margin) + " 基础保证金 " + num(0));
  t.line("持仓盯市盈亏 " + num(d.positionPnl));
  t.line();
  t.line("成交记录");
  t.row({"成交日期", "交易所", "品种", "合约", "买/卖", "投/保", "成交价", "手数", "成交额", "开平", "手续费",
         "平仓盈亏", "成交序号"},
        "|", true);
  t.line("-----------------------------------------------------------------");
  for (const auto& x : d.trades) {
    // The close profit cell is a fixed zero because StatementTrade carries no profit; realised
    // profit is listed per close in the next table.
    t.row({d.date, x.exchange, x.product, x.month, side(x.buy), "投", num(x.price, 3), std::to_string(x.volume),
           num(x.amount), openClose(x.open), num(x.fee), num(0), x.tradeId},
          "|", true);
  }
  // The count is written even when there were no rows, so an empty table still ends with its
  // footer.
  t.line("|共" + std::to_string(d.trades.size()) + "条|");
  t.line("平仓明细");
  t.row({"平仓日期", "交易所", "品种", "合约", "开仓日期", "买/卖", "手数", "开仓价", "昨结算", "成交价", "平仓盈亏"},
        "|", true);
  for (const auto& x : d.closes) {
    t.row({d.date, x.exchange, x.product, x.month, d.date, side(x.buy), std::to_string(x.volume), num(x.openPrice, 3),
           num(x.prevSettle, 3), num(x.closePrice, 3), num(x.pnl)},
          "|", true);
  }
  t.line("|共" + std::to_string(d.closes.size()) + "条|");
  t.line("持仓汇总");
  t.row({"品种", "合约", "买持", "买均价", "卖持", "卖均价", "昨结算", "今结算", "持仓盯市盈亏", "保证金占用", "投/保"},
        "|", true);
  for (const auto& x : d.positions) {
    t.row({x.product, x.month, std::to_string(x.buyVolume), num(x.buyAverage, 3), std::to_string(x.sellVolume),
           num(x.sellAverage, 3), num(x.prevSettle, 3), num(x.settle, 3), num(x.pnl), num(x.margin), "投"},
          "|", true);
  }
  t.line("|共" + std::to_string(d.positions.size()) + "条|");
}

// Cells are parted by a single space and have no frame, so an empty cell or one containing a space
// would shift the columns for a reader that splits on blanks. Trades and closes have no heading
// row; only the positions do.
void writeColumn(Text& t, const StatementData& d) {
  t.line("客户号:" + d.accountId + " 客户名称:" + d.accountNameUtf8);
  t.line("日  期:" + d.date);
  t.line("上日结存 " + num(d.opening) + " 当日结存: " + num(d.closing) + " 可用资金: " + num(d.available));
  t.line("出入金:" + num(d.deposit - d.withdrawal) + " 客户权益:" + num(d.closing) + " 风险度:" + num(0));
  t.line("手续费:" + num(d.fee) + " 保证金占用:" + num(d.margin) + " 追加保证金:" + num(0));
  t.line("平仓盈亏:" + num(d.closePnl) + " 交割保证金:" + num(0) + " 追加保证金:" + num(0));
  t.line("成交记录");
  for (const auto& x : d.trades) {
    t.row({d.date, x.exchange, x.product, x.month, side(x.buy), num(x.price, 3), std::to_string(x.volume),
           openClose(x.open), num(x.amount), num(x.fee), "投", num(0)},
          " ", false);
  }
  t.line("共" + std::to_string(d.trades.size()) + "条");
  t.line("平仓明细");
  for (const auto& x : d.closes) {
    t.row({d.date, x.exchange, x.product, x.month, x.tradeId, side(x.buy), num(x.closePrice, 3), d.date,
           num(x.openPrice, 3), std::to_string(x.volume), num(x.prevSettle, 2), num(x.pnl)},
          " ", false);
  }
  t.line("共" + std::to_string(d.closes.size()) + "条");
  t.line("持仓汇总");
  t.line("交易所 品种 合约 买持 买均价 卖持 卖均价 昨结算 今结算 持仓盈亏 浮动盈亏 保证金 投保");
  for (const auto& x : d.positions) {
    // The same profit figure fills two columns, position profit and floating profit.
    t.row({x.exchange, x.product, x.month, std::to_string(x.buyVolume), num(x.buyAverage, 3),
           std::to_string(x.sellVolume), num(x.sellAverage, 3), num(x.prevSettle, 3), num(x.settle, 3), num(x.pnl),
           num(x.pnl), num(x.margin), "投"},
          " ", false);
  }
  t.line("共" + std::to_string(d.positions.size()) + "条");
}

// Shared by both bills, which differ only in the title they pass.
void writeAccountBlock(Text& t, const StatementData& d, const char* title) {
  t.line(title);
  t.line("资产帐号  交易编码");
  t.line("资产帐号  客户名称  日期  币种");
  t.line("--------------------------------");
  t.line(d.accountId + "  " + d.accountNameUtf8 + "  " + d.date + "  人民币");
}

void writeBill(Text& t, const StatementData& d) {
  writeAccountBlock(t, d, "客户帐单_交易编码");
  t.line("客户帐单_资金清单");
  t.line("期初权益 入金 出金 手续费 平仓盈亏 期末权益 可用资金 持仓盈亏 保证金 风险度");
  t.line("--------------------------------");
  t.row({num(d.opening), num(d.deposit), num(d.withdrawal), num(d.fee), num(d.closePnl), num(d.closing),
         num(d.available), num(d.positionPnl), num(d.margin), riskPercent(d)},
        "  ", false);
  t.line("成交记录");
  t.line("成交日期  交易所  合约  成交编号  买卖  成交价  手数  成交金额  开平  手续费");
  t.line("--------------------------------");
  for (const auto& x : d.trades) {
    // Product and month are joined into the full contract code: cu and 2309 give cu2309.
    t.row({d.date, x.exchange, x.product + x.month, x.tradeId, side(x.buy), num(x.price, 3), std::to_string(x.volume),
           num(x.amount), openClose(x.open), num(x.fee)},
          "  ", false);
  }
  // The three totals differ in kind: the number of trades here, then the realised profit after the
  // closes and the position profit after the positions.
  t.line("合计  " + std::to_string(d.trades.size()));
  t.line("平仓盈亏单");
  t.line("平仓日期  交易所  合约  平仓编号  买卖  平仓价  开仓价  手数  昨结算  平仓盈亏  投保  开仓日期");
  for (const auto& x : d.closes) {
    t.row({d.date, x.exchange, x.product + x.month, x.tradeId, side(x.buy), num(x.closePrice, 3), num(x.openPrice, 3),
           std::to_string(x.volume), num(x.prevSettle, 3), num(x.pnl), "投", d.date},
          "  ", false);
  }
  t.line("合计  " + num(d.closePnl));
  t.line("持仓盈亏单");
  t.line("成交编号  合约  买持  买均价  卖持  卖均价  结算价  昨结算  持仓盈亏  保证金");
  for (std::size_t i = 0; i < d.positions.size(); ++i) {
    const auto& x = d.positions[i];
    // StatementPosition has no trade number, so the first column holds a running number from 1.
    t.row({std::to_string(i + 1), x.product + x.month, std::to_string(x.buyVolume), num(x.buyAverage, 3),
           std::to_string(x.sellVolume), num(x.sellAverage, 3), num(x.settle, 3), num(x.prevSettle, 3), num(x.pnl),
           num(x.margin)},
          "  ", false);
  }
  t.line("合计  " + num(d.positionPnl));
}

// Writes its own title line, because WriteStatement leaves it out for this layout.
void writeFuturesBill(Text& t, const StatementData& d) {
  t.line("交易结算单（浮动）");
  writeAccountBlock(t, d, "期货客户帐单_交易编码");
  t.line("期货客户帐单_资金清单");
  t.line("━━━━━━━━━━━━━━━━");
  t.line("上日帐面资金:" + num(d.opening) + "  期末权益:" + num(d.closing));
  t.line("期间入金:" + num(d.deposit) + "  期间出金:" + num(d.withdrawal) + "  期间手续费:" + num(d.fee));
  t.line("持仓保证金:" + num(d.margin) + "  浮动平仓盈亏:" + num(d.closePnl) + "  可用资金:" + num(d.available));
  t.line("--------------------------------");
  t.line("成交记录单");
  t.line("成交日期  交易所  合约  成交编号  买卖  投保  成交价  手数  成交金额  开平  手续费");
  for (const auto& x : d.trades) {
    t.row({d.date, x.exchange, x.product + x.month, x.tradeId, side(x.buy), "投", num(x.price, 3),
           std::to_string(x.volume), num(x.amount), openClose(x.open), num(x.fee)},
          "  ", false);
  }
  // Trades and closes end with a bare 0 line here, and the positions with a total label that has
  // no figure, unlike the totals of writeBill.
  t.line("0");
  t.line("平仓盈亏单");
  t.line("平仓日期  交易所  合约  成交编号  买卖  平仓价  开仓价  手数  昨结算  平仓盈亏");
  for (const auto& x : d.closes) {
    t.row({d.date, x.exchange, x.product + x.month, x.tradeId, side(x.buy), num(x.closePrice, 3), num(x.openPrice, 3),
           std::to_string(x.volume), num(x.prevSettle, 3), num(x.pnl)},
          "  ", false);
  }
  t.line("0");
  t.line("持仓盈亏单");
  t.line("成交编号  合约  买持  买均价  卖持  卖均价  结算价  昨结算  持仓盈亏  保证金");
  for (std::size_t i = 0; i < d.positions.size(); ++i) {
    const auto& x = d.positions[i];
    t.row({std::to_string(i + 1), x.product + x.month, std::to_string(x.buyVolume), num(x.buyAverage, 3),
           std::to_string(x.sellVolume), num(x.sellAverage, 3), num(x.settle, 3), num(x.prevSettle, 3), num(x.pnl),
           num(x.margin)},
          "  ", false);
  }
  t.line("合计");
}

}  // namespace

// Kinds 0 and 1 have their own layouts and any other number gets the customer bill. kFuturesBill
// is never returned, so a caller has to choose it explicitly.
StatementLayout LayoutOfBackend(int backend) {
  return backend == 0 ? StatementLayout::kPipe : backend == 1 ? StatementLayout::kColumn : StatementLayout::kBill;
}

std::string WriteStatement(StatementLayout layout, const StatementData& data) {
  Text t;
  // The monthly flag changes only this title; the writers print the date as given, so a yyyymm
  // date also fills the date cells of the rows.
  if (layout != StatementLayout::kFuturesBill) t.line(data.monthly ? "月结算单" : "交易结算单");
  switch (layout) {
    case StatementLayout::kPipe:
      writePipe(t, data);
      break;
    case StatementLayout::kColumn:
      writeColumn(t, data);
      break;
    case StatementLayout::kBill:
      writeBill(t, data);
      break;
    case StatementLayout::kFuturesBill:
      writeFuturesBill(t, data);
      break;
  }
  // Converted once, after all the text is joined, so account names and other strings in the data
  // must be UTF-8 like the labels.
  return platform::Utf8ToGbk(t.str());
}

}  // namespace tradebridge
