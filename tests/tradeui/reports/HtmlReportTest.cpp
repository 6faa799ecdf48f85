// The HTML report: a golden page for three statements, and the variants the
// page takes for empty tables, plain numbers and statement texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ReportFixture.h"
#include "tradeui/reports/HtmlReport.h"
#include "tradeui/reports/ReportBuilder.h"

namespace tradeui {
namespace {

using testing::StatementFiles;

// Builds one day in the pipe layout. The trades and closes arguments must end each row with a line
// feed themselves, because the total row "|共|" that ends their section is appended straight after
// them; an empty argument leaves a section with a header or title and a total only. The position
// row is fixed, so each day reports the same holding.
std::string Statement(const char* date, const char* funds, const char* trades, const char* closes) {
  return std::string("客户号：80001  客户名称：张三\n日期：") + date + "\n" + funds + "\n成交记录\n" +
         "|成交日期|交易所|品种|合约|买/卖|投/保|成交价|手数|成交额|开平|手续费|平仓盈亏|成交序号|\n" + trades +
         "|共|\n平仓明细\n" + closes + "|共|\n持仓汇总\n|cu|2311|1|67100|0|0|67000|67200|100|5000|投|\n|共|\n";
}

// The folder comes from the environment; without the variable the page is looked up in the current
// directory.
std::string Golden(const std::string& name) {
  const char* dir = std::getenv("KALO_TEST_DATA_DIR");
  return std::string(dir ? dir : ".") + "/" + name;
}

TEST(HtmlReport, ThreeStatementsGiveTheGoldenPage) {
  StatementFiles files;
  testing::Parsed p;
  const std::string days[] = {
      files.Utf8(Statement("20230904",
                           "期初结存 100000.00\n出 入 金 0.00 期末结存 100495.00 可用资金 95000.00\n"
                           "手 续 费 5.00 保证金占用 5000.00 基础保证金 0\n持仓盯市盈亏 500.00",
                           "|20230904|SHFE|cu|2311|买|投|67000|1|335000|开|5|0|T1|\n", "")),
      files.Utf8(Statement("20230905",
                           "出 入 金 2000.00 期末结存 103000.00 可用资金 98000.00\n平仓盈亏 500.00 质押金 0\n"
                           "手 续 费 5.00 保证金占用 5000.00 基础保证金 0",
                           "|20230905|SHFE|cu|2311|卖|投|67100|1|335500|平|5|500|T2|\n",
                           "|20230905|SHFE|cu|2311|20230904|卖|1|67000|66900|67100|500|\n")),
      files.Utf8(Statement("20230906",
                           "出 入 金 -1000.00 期末结存 101800.00 可用资金 96000.00\n平仓盈亏 -200.00 质押金 0\n"
                           "手 续 费 4.00 保证金占用 5000.00 基础保证金 0",
                           "|20230906|SHFE|cu|2311|买|投|67300|1|336500|平|4|-200|T3|\n",
                           "|20230906|SHFE|cu|2311|20230905|买|1|67100|67150|67300|-200|\n")),
  };
  // All days go through one set of tables and one parser state, oldest first: only the first
  // statement may supply the opening balance, later ones add their closing balance.
  for (const std::string& day : days) ParsePipeStatement(p.target(), day);
  ReportTables& t = p.tables;
  // The page writer only prints what the tables hold, so sorting, statistics and summary must be
  // finished before it runs.
  SortClosesByDate(t);
  BuildCloseStatistics(t, 0);
  ComputeMarkToMarketSummary(t);
  const ReportHeading heading{p.account.Id, p.account.Name, "20230904", "20230906"};
  const std::string page = WriteAccountReport(heading, t, 0);
  const std::string golden = Golden("three-statements.html");
  // In write mode the page replaces the golden file first and is then compared with itself. The
  // temporary stream is destroyed at the end of this statement, so the data is flushed before the
  // file is opened for reading.
  if (std::getenv("KALO_WRITE_GOLDEN")) std::ofstream(golden, std::ios::binary) << page;
  // Binary mode keeps the CR LF pairs and GBK bytes as they are. A missing file leaves the
  // expected text empty, which fails the comparison.
  std::ifstream in(golden, std::ios::binary);
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(page, expected.str());
}

// The page is GBK while the literals here are UTF-8, so the needle is converted before the search.
bool Has(const std::string& page, const std::string& utf8) {
  return page.find(platform::GBK(utf8)) != std::string::npos;
}

TEST(HtmlReport, EmptyTablesPlainNumbersAndEscapedTexts) {
  ReportTables t;
  std::string page = WriteAccountReport({"80001", "", "20230901", "20230901"}, t, 0);
  // Only the head with the summary and the notes.
  EXPECT_FALSE(Has(page, "\">交易统计</div>"));
  // The needle starts with the end of the opening tag, so the same words in running text would not
  // count as a section title.
  EXPECT_FALSE(Has(page, "\">期末持仓</div>"));
  EXPECT_FALSE(Has(page, "\">平仓记录</div>"));
  EXPECT_TRUE(Has(page, "报告说明"));
  EXPECT_TRUE(Has(page,
                  "<td width=\"61%\" bgcolor=\"#FFFFFF\">最初账户净值</td>\r\n<td width=\"39%\" "
                  "bgcolor=\"#FFFFFF\">0</td>"));
  EXPECT_TRUE(Has(page, "期末账户净值</td>\r\n<td bgcolor=\"#FFFFFF\">0</td>"));

  // The statistics section is written only when there are trades, so one nearly empty record is
  // enough to bring it out.
  TradeRecord trade{};
  CopyField(trade.Contract, "cu2309");
  t.ChengJiaoJiLu.push_back(trade);
  CloseStatistics s{};
  CopyField(s.Contract, "cu2309");
  // Filled by hand as count, volume and profit: group 0 is all closes, group 1 the closes by
  // selling. The groups for buying stay zero.
  s.Groups[0] = {1, 1, 1234567.5};
  s.Groups[1] = {1, 1, 1234567.5};
  t.PingCangTongJi.push_back(s);
  PositionRecord pos{};
  CopyField(pos.Contract, "<b>&\"x");
  // Only the short side is set; the zero buy volume and average must come out as blank cells,
  // while the zero profit is still printed as 0.
  pos.SellVolume = 2;
  pos.SellAverage = 3700.5;
  t.ChiCangMingXi.push_back(pos);
  page = WriteAccountReport({"<script>", "a&b", "20230901", "20230901"}, t, 0);
  // Six significant digits are kept, so 1234567.5 turns into 1.23457e+06.
  EXPECT_TRUE(Has(page, "<td bgcolor=\"#f7f5be\"><strong>1.23457e+06</strong></td>"));
  EXPECT_TRUE(Has(page, "<td bgcolor=\"#f5f5f5\">0.0</td>"));  // no closes by buying
  EXPECT_TRUE(
      Has(page,
          "<td bgcolor=\"#f5f5f5\">&lt;b&gt;&amp;&quot;x</td>\r\n<td bgcolor=\"#f5f5f5\">&nbsp;</td>\r\n"
          "<td bgcolor=\"#f5f5f5\">&nbsp;</td>\r\n<td bgcolor=\"#f5f5f5\">2</td>\r\n"
          "<td bgcolor=\"#f5f5f5\">3700.5</td>\r\n<td bgcolor=\"#f5f5f5\"><span class=\"green\">0</span></td>"));
  EXPECT_TRUE(Has(page, "账号: &lt;script&gt;<br/></td>"));
  EXPECT_TRUE(Has(page, "姓名: a&amp;b</td>"));
  // Searches the whole page, so an unescaped account id in any place would fail here.
  EXPECT_FALSE(Has(page, "<script>"));
}

}  // namespace
}  // namespace tradeui
