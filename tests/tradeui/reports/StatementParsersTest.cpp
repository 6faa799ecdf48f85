// The statement parsers against the four layouts the stand-in broker library
// sends, against hand-written statements for each rule that decides a value,
// and against hostile statements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "ReportFixture.h"
#include "StatementWriter.h"
#include "tradeui/reports/ReportBuilder.h"
#include "tradeui/reports/StatementParsers.h"

namespace tradeui {
namespace {

using testing::Parsed;
using testing::StatementFiles;
using testing::U;
using tradebridge::StatementLayout;

// Drops the dates, so a test can compare the balances and their order in one expression.
std::vector<double> Values(const std::vector<EquityPoint>& points) {
  std::vector<double> v;
  for (const auto& p : points) v.push_back(p.Value);
  return v;
}

// One day whose funds add up: 100000 + 5000 - 12.5 + 300 - 150 = 105137.5, and the fee is the sum
// of the two trade fees, 5 + 7.5. The fund totals 300 and -150 differ on purpose from the 1500 and
// 200 in the detail rows, so a test can tell which source a parser used.
tradebridge::StatementData Day() {
  tradebridge::StatementData d;
  d.accountId = "80001";
  d.accountNameUtf8 = "模拟账户";
  d.date = "20230901";
  d.opening = 100000;
  d.deposit = 5000;
  d.fee = 12.5;
  d.closePnl = 300;
  d.positionPnl = -150;
  d.closing = 105137.5;
  d.available = 90000;
  d.margin = 15000;
  // T1 buys to open and T2 sells to close; the close detail below refers to T2 and earns (67300 -
  // 67000) * 5 = 1500.
  d.trades = {{"SHFE", "cu", "2309", "T1", true, true, 67000, 1, 335000, 5},
              {"SHFE", "cu", "2309", "T2", false, false, 67300, 1, 336500, 7.5}};
  d.closes = {{"SHFE", "cu", "2309", "T2", false, 1, 67000, 67300, 67100, 1500}};
  d.positions = {{"SHFE", "rb", "2310", 2, 3700, 0, 0, 3690, 3710, 200, 1500}};
  return d;
}

// Pairs a layout with the back-end kind that selects its parser. Two layouts share kind 2, so
// there the parser has to tell them apart by the text.
struct LayoutCase {
  StatementLayout layout;
  int backend;
  double closePnl;  // PingCangYingKui: the fund line's, or the bill's close sum
};

class StandInLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(StandInLayouts, EveryLayoutGivesTheSameAccountFundsAndRecords) {
  const LayoutCase c = GetParam();
  StatementFiles files;
  Parsed p;
  // The same data is written in the layout under test and read back through the dispatcher, so
  // differences in the results come from the layout or its parser.
  ParseStatement(c.backend, p.target(), files.Raw(tradebridge::WriteStatement(c.layout, Day())));
  const ReportTables& t = p.tables;
  EXPECT_STREQ(p.account.Id, "80001");
  EXPECT_EQ(U(p.account.Name), "模拟账户");
  // The first statement puts both its opening and its closing balance here, while PriceEnd takes
  // the closing one only; this list is therefore one entry longer.
  EXPECT_EQ(Values(t.PriceBegin), (std::vector<double>{100000, 105137.5}));
  ASSERT_EQ(t.PriceEnd.size(), 1u);
  EXPECT_EQ(t.PriceEnd[0].Value, 105137.5);
  EXPECT_STREQ(t.PriceEnd[0].Date, "20230901");
  EXPECT_EQ(t.ChuRuJin, (std::vector<double>{5000}));
  EXPECT_EQ(t.ShouXuFei, (std::vector<double>{12.5}));
  EXPECT_EQ(t.BaoZhengJin, (std::vector<double>{15000}));
  EXPECT_EQ(t.KeYongZiJin, (std::vector<double>{90000}));
  EXPECT_EQ(t.PingCangYingKui, (std::vector<double>{c.closePnl}));
  ASSERT_EQ(t.ChengJiaoJiLu.size(), 2u);
  const TradeRecord& close = t.ChengJiaoJiLu[1];
  EXPECT_STREQ(close.Contract, "cu2309");
  EXPECT_EQ(U(close.Side), "卖");
  EXPECT_EQ(U(close.OpenClose), "平");
  EXPECT_EQ(close.Price, 67300);
  EXPECT_EQ(close.Volume, 1);
  EXPECT_EQ(close.Fee, 7.5);
  EXPECT_STREQ(close.StatementDate, "20230901");
  ASSERT_EQ(t.PingCangMingXi.size(), 1u);
  const CloseRecord& detail = t.PingCangMingXi[0];
  EXPECT_STREQ(detail.Contract, "cu2309");
  EXPECT_EQ(detail.Volume, 1);
  EXPECT_EQ(detail.OpenPrice, 67000);
  EXPECT_EQ(detail.ClosePrice, 67300);
  EXPECT_EQ(detail.PrevSettle, 67100);
  EXPECT_EQ(detail.ClosePnl, 1500);
  // Back-end 0 keeps positions in its own table and takes the total from the fund line, -150. The
  // other kinds fill the table with settlement prices, and their total equals the position row's
  // 200.
  if (c.backend == 0) {
    ASSERT_EQ(t.ChiCangMingXi.size(), 1u);
    EXPECT_STREQ(t.ChiCangMingXi[0].Contract, "rb2310");
    EXPECT_EQ(t.ChiCangMingXi[0].BuyVolume, 2);
    EXPECT_EQ(t.ChiCangMingXi[0].Pnl, 200);
    EXPECT_EQ(t.ChiCangMingXi[0].Margin, 1500);
    EXPECT_EQ(t.ChiCangYingKui, (std::vector<double>{-150}));
  } else {
    ASSERT_EQ(t.ChiCangMingXiJsd.size(), 1u);
    EXPECT_STREQ(t.ChiCangMingXiJsd[0].Contract, "rb2310");
    EXPECT_EQ(t.ChiCangMingXiJsd[0].BuyVolume, 2);
    EXPECT_EQ(t.ChiCangMingXiJsd[0].BuyAverage, 3700);
    EXPECT_EQ(t.ChiCangMingXiJsd[0].SettlePrice, 3710);
    EXPECT_EQ(t.ChiCangYingKui, (std::vector<double>{200}));
  }
}

// "nan", "inf" and numbers too long for a double are no amounts: nothing
// non-finite reaches the tables or the totals built from them.
TEST_P(StandInLayouts, NonFiniteAmountsNeverReachTheTables) {
  const LayoutCase c = GetParam();
  tradebridge::StatementData d = Day();
  d.closing = std::numeric_limits<double>::quiet_NaN();
  d.available = std::numeric_limits<double>::infinity();
  d.fee = -std::numeric_limits<double>::infinity();
  std::string text = tradebridge::WriteStatement(c.layout, d);
  // A number of 400 digits lies beyond the largest double, about 1.8e308, so a plain conversion
  // would give infinity.
  const std::string opening = "100000.00", huge = std::string(400, '9') + ".00";
  int replaced = 0;
  // The search resumes behind the inserted digits, so replaced text is not scanned again.
  for (std::size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + huge.size())) {
    text.replace(at, opening.size(), huge);
    ++replaced;
  }
  // Without a replacement the layout would print the opening balance differently and the overflow
  // case would go untested.
  ASSERT_GT(replaced, 0);
  StatementFiles files;
  Parsed p;
  ParseStatement(c.backend, p.target(), files.Raw(text));
  ReportTables& t = p.tables;
  // An empty list passes too: a parser may leave a bad amount out or store a finite value for it.
  auto finite = [](const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
  };
  for (const auto* table :
       {&t.KeYongZiJin, &t.ChuRuJin, &t.ShouXuFei, &t.PingCangYingKui, &t.BaoZhengJin, &t.ChiCangYingKui})
    EXPECT_TRUE(finite(*table));
  EXPECT_TRUE(finite(Values(t.PriceBegin)));
  EXPECT_TRUE(finite(Values(t.PriceEnd)));
  for (const TradeRecord& r : t.ChengJiaoJiLu) EXPECT_TRUE(finite({r.Price, r.ClosePnl, r.Amount, r.Fee}));
  // The summary adds and subtracts these tables, so a single infinity or NaN in them would show up
  // in its result.
  ComputeMarkToMarketSummary(t);
  EXPECT_TRUE(finite(t.DingShiYingKuiHuiZong));
}

// The last number is the expected close profit. Only the customer bill yields 1500, the sum of its
// close rows; the others report the 300 of the fund line.
INSTANTIATE_TEST_SUITE_P(Layouts, StandInLayouts,
                         ::testing::Values(LayoutCase{StatementLayout::kPipe, 0, 300},
                                           LayoutCase{StatementLayout::kColumn, 1, 300},
                                           LayoutCase{StatementLayout::kBill, 2, 1500},
                                           LayoutCase{StatementLayout::kFuturesBill, 2, 300}));

TEST(PipeStatement, TokenThresholdsTheDuplicateDateAndEmptyRows) {
  StatementFiles files;
  Parsed p;
  // Small numbers stand before the real ones as bait. The margin scan skips 0.80 and takes 300;
  // the position scan skips 0.20 and takes -35, so a negative amount passes the threshold and the
  // 9.00 after it is not reached.
  const std::string first = files.Utf8(
      "日期：20230901\n期初结存 0.50 1000.00\n手 续 费 0.50 保证金占用 0.80 300.00 基础保证金 0\n"
      "平仓盈亏 0.00 质押金 500.00\n持仓盯市盈亏 0.20 -35.00 9.00\n出 入 金 0.00 期末结存 1200.00 可用资金 900.00\n"
      "成交记录\n|20230901|SHFE|cu|2309|买|投|67000|1|335000|开|5|0|T1|\n\n|共1条|\n");
  ParsePipeStatement(p.target(), first);
  const ReportTables& t = p.tables;
  EXPECT_EQ(Values(t.PriceBegin), (std::vector<double>{1000, 1200}));  // the first number above 1
  EXPECT_TRUE(t.ShouXuFei.empty());                                    // 0.50 is under the threshold
  EXPECT_EQ(t.BaoZhengJin, (std::vector<double>{300}));
  EXPECT_TRUE(t.PingCangYingKui.empty());  // the scan stops at the pledge
  EXPECT_EQ(t.ChiCangYingKui, (std::vector<double>{-35}));
  // The zero movement adds no entry, and the scan does not run on to the closing balance 1200 in
  // the same line.
  EXPECT_TRUE(t.ChuRuJin.empty());
  EXPECT_EQ(t.KeYongZiJin, (std::vector<double>{900}));
  // The empty line inside the open section is a row of empty fields with the statement date.
  ASSERT_EQ(t.ChengJiaoJiLu.size(), 2u);
  EXPECT_STREQ(t.ChengJiaoJiLu[1].StatementDate, "20230901");
  EXPECT_STREQ(t.ChengJiaoJiLu[1].Contract, "");
  EXPECT_EQ(t.ChengJiaoJiLu[1].Volume, 0);

  // A later day: its opening line is ignored; the same day again stops at its date line.
  ParsePipeStatement(p.target(), files.Utf8("日期：20230904\n期初结存 5000.00\n出 入 金 -300.00 期末结存 1300.00\n"));
  // The date is already known when this file names it. The 700 above the date line is stored by
  // then, while the 900 below it is never read.
  ParsePipeStatement(p.target(), files.Utf8("出 入 金 700.00\n日期：20230904\n出 入 金 900.00\n"));
  // The second day adds only its closing balance 1300; its opening 5000 is dropped.
  EXPECT_EQ(Values(t.PriceBegin), (std::vector<double>{1000, 1200, 1300}));
  EXPECT_EQ(t.ChuRuJin, (std::vector<double>{-300, 700}));
  EXPECT_EQ(t.TongJiRiQi, (std::vector<std::string>{"20230901", "20230904"}));
}

TEST(ColumnStatement, ThePreviousSettlementIsAWholeNumber) {
  StatementFiles files;
  Parsed p;
  ParseColumnStatement(p.target(),
                       files.Utf8("日  期:20230901\n平仓明细\n"
                                  "20230901 SHFE cu 2309 T9 卖 67300 20230831 67000 2 2345.60 600\n共1条\n"));
  ASSERT_EQ(p.tables.PingCangMingXi.size(), 1u);
  // The fraction is cut off, not rounded: 2345.60 would round to 2346.
  EXPECT_EQ(p.tables.PingCangMingXi[0].PrevSettle, 2345);
  EXPECT_EQ(p.tables.PingCangMingXi[0].Volume, 2);
  EXPECT_STREQ(p.tables.PingCangMingXi[0].OpenDate, "20230831");
  // The total line must close the section, because this state is carried into the next statement
  // and an open section would take its lines as rows.
  EXPECT_FALSE(p.state.closeOpen);
}

TEST(BillStatement, FundRowsPercentAndHeaderVariants) {
  StatementFiles files;
  Parsed p;
  const char* head =
      "客户帐单_交易编码\n资产帐号 交易编码\n资产帐号 客户名称 日期 币种\n----\n80001 张三 20230901 人民币\n";
  // The fund row balances: 1000 + 200 - 50 - 3 = 1147. The percentage and the 77 behind it must
  // not end up in the tables checked below.
  ParseBillStatement(
      p.target(),
      files.Utf8(std::string(head) + "客户帐单_资金清单\n期初权益 入金\n1000 200 50 3 0 1147 800 0 100 12.5% 77\n"
                                     "成交记录\n成交日期 交易所 合约 成交编号 买卖 成交价 手数 开平 手续费\n"
                                     "20230901 SHFE cu2309 T1 买 67000 1 开 5\n合计 1\n"));
  const ReportTables& t = p.tables;
  // Deposit and withdrawal become two entries, the withdrawal with its sign turned.
  EXPECT_EQ(t.ChuRuJin, (std::vector<double>{200, -50}));
  EXPECT_EQ(t.ShouXuFei, (std::vector<double>{3}));
  EXPECT_EQ(Values(t.PriceBegin), (std::vector<double>{1000, 1147}));
  EXPECT_EQ(t.BaoZhengJin, (std::vector<double>{100}));
  EXPECT_EQ(t.KeYongZiJin, (std::vector<double>{800}));
  ASSERT_EQ(t.ChengJiaoJiLu.size(), 1u);
  // Columns follow the header line. With no amount column the open/close mark and the fee move one
  // place forward, and both must still land in their own fields.
  EXPECT_EQ(t.ChengJiaoJiLu[0].Amount, 0);  // no amount column
  EXPECT_EQ(U(t.ChengJiaoJiLu[0].OpenClose), "开");
  EXPECT_EQ(t.ChengJiaoJiLu[0].Fee, 5);
  EXPECT_STREQ(t.ChengJiaoJiLu[0].StatementDate, "20230901");

  // Deposit and withdrawal 0: no money movement, but the fee and the equity point.
  ParseBillStatement(p.target(), files.Utf8("客户帐单_资金清单\n1147 0 0 2 0 1145 790 0 100 12.5%\n"));
  EXPECT_EQ(t.ChuRuJin, (std::vector<double>{200, -50}));
  EXPECT_EQ(t.ShouXuFei, (std::vector<double>{3, 2}));
  // Only the closing balance 1145 is added; the row's opening 1147 is already there as the
  // previous day's close.
  EXPECT_EQ(Values(t.PriceBegin), (std::vector<double>{1000, 1147, 1145}));
}

TEST(BillStatement, CloseAndPositionHeaderVariants) {
  StatementFiles files;
  Parsed p;
  // There is no fund list in this text, so the stored totals can only come from the detail rows.
  ParseBillStatement(
      p.target(), files.Utf8("平仓盈亏单\n平仓日期 交易所 合约 买卖 平仓价 开仓价 手数 昨结算 平仓盈亏 投保 开仓日期\n"
                             "20230901 SHFE cu2309 卖 67300 67000 2 67100 600 投 20230830\n合计\n"
                             "持仓盈亏单\n合约 买持 买均价 卖持 卖均价 结算价 昨结算 持仓盈亏 保证金\n"
                             "rb2310 2 3700 0 0 3710 3690 200 1500\n合计\n"));
  const ReportTables& t = p.tables;
  ASSERT_EQ(t.PingCangMingXi.size(), 1u);
  EXPECT_STREQ(t.PingCangMingXi[0].TradeNumber, "");  // no number column
  EXPECT_EQ(U(t.PingCangMingXi[0].Side), "卖");
  EXPECT_EQ(t.PingCangMingXi[0].Volume, 2);
  EXPECT_EQ(t.PingCangMingXi[0].ClosePnl, 600);
  EXPECT_STREQ(t.PingCangMingXi[0].OpenDate, "20230830");
  ASSERT_EQ(t.ChiCangMingXiJsd.size(), 1u);  // contract first
  EXPECT_STREQ(t.ChiCangMingXiJsd[0].Contract, "rb2310");
  EXPECT_EQ(t.ChiCangMingXiJsd[0].SettlePrice, 3710);
  EXPECT_EQ(t.ChiCangMingXiJsd[0].Margin, 1500);
  // The running sums are stored at the end of the statement.
  EXPECT_EQ(t.PingCangYingKui, (std::vector<double>{600}));
  EXPECT_EQ(t.ChiCangYingKui, (std::vector<double>{200}));
}

TEST(BillStatement, AFuturesBillIsHandedOverWhole) {
  StatementFiles files;
  Parsed p;
  // The futures heading contains the customer bill's heading as its tail, so a plain search for
  // the latter would match here as well; the futures layout has to win.
  ParseBillStatement(p.target(), files.Utf8("交易结算单（浮动）\n期货客户帐单_资金清单\n"
                                            "上日帐面资金:1000  期末权益:1100\n期间入金:0  期间出金:100  期间手续费:4\n"
                                            "浮动平仓盈亏:6\n--------\n"));
  const ReportTables& t = p.tables;
  EXPECT_EQ(Values(t.PriceBegin), (std::vector<double>{1000, 1100}));
  EXPECT_EQ(t.ChuRuJin, (std::vector<double>{-100}));  // 0 deposits add nothing
  EXPECT_EQ(t.ShouXuFei, (std::vector<double>{4}));
  // The futures rules' own sums only: the customer bill's running sums are not stored.
  EXPECT_EQ(t.PingCangYingKui, (std::vector<double>{6}));
  EXPECT_EQ(t.ChiCangYingKui, (std::vector<double>{0}));
  // Shows that the customer bill's fund section was not opened by the similar heading.
  EXPECT_FALSE(p.state.fundListOpen);
}

TEST(HostileStatements, FieldsStayInsideTheirRecords) {
  StatementFiles files;
  // Far longer than the fixed character arrays of the records, so each copy has to cut it.
  const std::string longWord(600, 'A');
  // Two of these bytes make one GBK character; the odd count leaves a lone lead byte at the end.
  const std::string longGbk(301, '\xB0');  // lead bytes without an end
  std::string binary;
  // The multiplier is odd, so each run of 256 bytes holds every byte value once, zero and line
  // feed included. The pattern is the same on each run of the test.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  const std::string statements[] = {
      files.Utf8("客户号：" + longWord + " 客户名称：" + longWord + "\n日期：" + longWord + "\n成交\n|" + longWord +
                 "|" + longWord + "|" + longWord + "|" + longWord + "|" + longWord + "|" + longWord +
                 "|1e999|99999999999|-1e999|" + longWord + "|nan|inf|" + longWord + "|\n"),
      files.Raw(platform::GBK("客户号:") + longGbk + platform::GBK(" 客户名称:") + longGbk + "\n" +
                platform::GBK("成交记录\n2") + longGbk + " " + longGbk + "\n"),
      files.Utf8("资产帐号\n" + longWord + "\n客户帐单_资金清单\n" + longWord + "%%%%\n持仓盈亏单\n合约\n" + longWord +
                 "\n"),
      files.Raw(binary),
      files.Utf8("成交记录\n" + std::string(5000, '|') + "\n平仓明细\n" + std::string(300, ' ') + "\n"),
  };
  for (int backend : {0, 1, 2}) {
    for (const std::string& s : statements) {
      Parsed p;
      ParseStatement(backend, p.target(), s);
      // Runs on the tables and state the first parser left behind, so leftover open sections are
      // covered too. The direct call is needed because the dispatcher reaches these rules only for
      // texts recognised as futures bills.
      ParseFuturesBillStatement(p.target(), s);
      // strnlen returns the full size when it finds no terminator, so a smaller result proves the
      // zero byte lies inside the field.
      EXPECT_LT(strnlen(p.account.Name, sizeof p.account.Name), sizeof p.account.Name);
      EXPECT_LT(strnlen(p.account.Id, sizeof p.account.Id), sizeof p.account.Id);
      for (const TradeRecord& r : p.tables.ChengJiaoJiLu) {
        EXPECT_LT(strnlen(r.Contract, sizeof r.Contract), sizeof r.Contract);
        EXPECT_LT(strnlen(r.TradeNumber, sizeof r.TradeNumber), sizeof r.TradeNumber);
      }
      // The first statement offers a date of 600 letters; at most 11 characters of it may be kept.
      for (const std::string& d : p.tables.TongJiRiQi) EXPECT_LE(d.size(), 11u);
    }
  }
  // A cut field never ends inside a double-byte character.
  Parsed p;
  ParseColumnStatement(p.target(), statements[1]);
  // The name consists of double-byte characters only, so an odd length would mean that one was cut
  // in half.
  const std::size_t n = strnlen(p.account.Name, sizeof p.account.Name);
  EXPECT_EQ(n % 2, 0u);
  // A file that cannot be read adds nothing.
  Parsed none;
  // The customer bill parser stores its running sums at the end of a statement, so an empty table
  // shows that it returned before that step.
  ParseBillStatement(none.target(), files.Folder().path("missing"));
  EXPECT_TRUE(none.tables.PingCangYingKui.empty());
}

}  // namespace
}  // namespace tradeui
