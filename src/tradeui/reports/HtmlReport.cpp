/*
 * Builds an account report as one HTML page, appended piece by piece to a string in GBK.
 * WriteAccountReport runs the section writers in page order; the header opens containers that the
 * footer closes, so the two belong together and the sections between them must be balanced. The
 * statistics, positions and close records each write nothing when the table they test is empty.
 * The section writers go through a small Page helper that converts literals but appends values
 * unchanged, so text from the tables has to pass through Esc before it gets there.
 */
#include "tradeui/reports/HtmlReport.h"

#include <cstdio>

#include "tradeui/reports/StatementText.h"

namespace tradeui {
namespace {

const char* const kEol = "\r\n";

// Two decimals in each case: 1234.5 becomes 1234.50. The summary and the averages of the total row
// use this, other figures use Plain.
std::string Fixed2(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// Lines of the page: literals are the system's texts (converted once),
// values are GBK or ASCII already.
class Page {
 public:
  // Holds a reference to the caller's string and appends to it, so the string must outlive the
  // Page. The methods return the Page itself, which is what allows a row to be written as one
  // chain.
  explicit Page(std::string& out) : out_(out) {}
  // One line of literal text.
  Page& L(const char* utf8) {
    out_ += W(utf8);
    out_ += kEol;
    return *this;
  }
  // One line of parts: literals and values alternate, starting with a literal.
  Page& Cell(const char* open, std::string_view value, const char* close) {
    // Only the two outer parts are converted. The value goes in as it is and must already be GBK,
    // with its markup characters escaped if it comes from data.
    out_ += W(open);
    out_ += value;
    out_ += W(close);
    out_ += kEol;
    return *this;
  }
  Page& Head(const char* text) {
    // The heading is a literal handed over as the value, which Cell does not convert, so it is
    // converted here.
    return Cell("<td bgcolor=\"#13658c\"><span class=\"write\">", W(text), "</span></td>");
  }
  // The basis of the coloured cells: Blank, Strong, Span and Pnl end here. Neither argument is
  // converted or escaped, which lets Strong and Span pass markup as the value.
  Page& Colour(const char* colour, std::string_view value) {
    out_ += "<td bgcolor=\"";
    out_ += colour;
    out_ += "\">";
    out_ += value;
    out_ += "</td>";
    out_ += kEol;
    return *this;
  }
  // The non-breaking space gives the cell content, so it is still drawn with its background and
  // the columns stay aligned.
  Page& Blank(const char* colour) { return Colour(colour, "&nbsp;"); }
  Page& Strong(const char* colour, std::string_view value) {
    return Colour(colour, "<strong>" + std::string(value) + "</strong>");
  }
  Page& Span(const char* colour, const char* cls, std::string_view value) {
    return Colour(colour, std::string("<span class=\"") + cls + "\">" + std::string(value) + "</span>");
  }
  // Red marks a gain, as is usual in Chinese markets. Zero is not above zero and so comes out
  // green like a loss.
  Page& Pnl(const char* colour, double v) { return Span(colour, v > 0 ? "red" : "green", Plain(v)); }

 private:
  std::string& out_;
};

template <class T>
std::string_view Text(const T& field) {
  return FieldText(field);
}
std::string Esc(std::string_view gbk) { return EscapeHtml(gbk); }

// One label and value row of the account summary. A missing value is written as a bare 0, which
// differs from a real zero shown as 0.00. The wide opening tag is used only with a value, the
// plain one without.
void SummaryRow(Page& page, const char* label, const char* openWide, const char* openPlain, bool hasValue, double value,
                const char* close) {
  page.L("<tr>").L(label);
  page.Cell(hasValue ? openWide : openPlain, hasValue ? Fixed2(value) : "0", close).L("</tr>");
}

// Writes five cells: number of closes, lots, profit, profit per close and profit per lot. For 2
// closes of 4 lots in total with a profit of 300 the averages are 150 and 75. The caller writes
// the three cells before these to fill the eight columns.
void StatisticsRow(Page& page, const char* colour, const CloseGroup& g, bool strong) {
  auto number = [&](const std::string& v) { strong ? page.Strong(colour, v) : page.Colour(colour, v); };
  number(std::to_string(g.Count));
  number(std::to_string(g.Volume));
  number(Plain(g.Pnl));
  // A group without closes would divide by zero, so its averages are fixed texts.
  number(g.Count == 0 ? "0.0" : Plain(g.Pnl / g.Count));
  number(g.Volume == 0 ? "0.0" : Plain(g.Pnl / g.Volume));
}

}  // namespace

// Works byte by byte on GBK text. The second byte of a GBK character is 0x40 or higher, above the
// codes of the four characters replaced here, so half of a Chinese character is never mistaken for
// one. Single quotes pass unchanged, so the result suits text and double-quoted attributes.
std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// %g keeps six significant digits and drops trailing zeros: 3512.50 becomes 3512.5, and 1234567
// becomes 1.23457e+06.
std::string Plain(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Leaves the body and two outer containers open for the sections that follow; WriteReportFooter
// closes them. Its own tables and inner containers are closed before it returns.
void WriteReportHeader(std::string& out, const ReportHeading& h, const ReportTables& t) {
  Page page(out);
  page.L("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">")
      .L("<html xmlns=\"http://www.w3.org/1999/xhtml\">")
      .L("<head>")
      .L("<meta http-equiv=\"Content-Type\" content=\"text/html\" />")
      .L("<title>交易及账户报告</title>")
      .L("<link href=\"style.css\"rel=\"stylesheet\" type=\"text/css\" />")
      .L("</head>")
      .L("<body>")
      .L("<div class=\"report_main\">")
      .L("<div class=\"report_bt\">交易账户报告</div>")
      .L("<div class=\"report_contect\">")
      .L("<div class=\"report_contect_title\">")
      .L("<table width=\"100%\" border=\"0\" align=\"center\" cellpadding=\"0\" cellspacing=\"0\">");
  page.L("<tr>").L("<td width=\"4%\"><br /></td>");
  page.Cell("<td width=\"59%%\">账号: ", Esc(h.accountId), "<br/></td>");
  page.L("<td width=\"37%\">&nbsp;</td>").L("</tr>");
  page.L("<tr>").L("<td>&nbsp;</td>").Cell("<td>姓名: ", Esc(h.accountName), "</td>");
  page.Cell("<td>统计区间: ", Esc(h.startDate) + "-" + Esc(h.endDate), "</td>");
  page.L("</tr>").L("</table>").L("</div>");
  page.L("<div class=\"report_contect_nav\">账户概要</div>")
      .L("<div class=\"report_contect_zi report_tab1\">")
      .L("<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">")
      .L("<tr>")
      .L("<td width=\"41%\"><table width=\"95%\" border=\"0\" cellspacing=\"1\" cellpadding=\"0\" "
         "style=\"background:#dcdcdc;\">");
  const char* wide = "<td width=\"39%\" bgcolor=\"#FFFFFF\">";
  const char* plain = "<td bgcolor=\"#FFFFFF\">";
  // Yields 0 for an empty table, since front on an empty container is undefined. The row still
  // learns from its own flag that the value is missing.
  auto first = [](const auto& table) { return table.empty() ? 0.0 : table.front(); };
  // Both tags are the wide one here, so the first row sets the column width whether or not there
  // is a value.
  SummaryRow(page, "<td width=\"61%\" bgcolor=\"#FFFFFF\">最初账户净值</td>", wide, wide, !t.PriceBegin.empty(),
             t.PriceBegin.empty() ? 0 : t.PriceBegin.front().Value, "</td>");
  SummaryRow(page, "<td bgcolor=\"#FFFFFF\">期末账户净值</td>", wide, plain, !t.PriceEnd.empty(),
             t.PriceEnd.empty() ? 0 : t.PriceEnd.front().Value, "</td>");
  SummaryRow(page, "<td bgcolor=\"#FFFFFF\">可用资金</td>", wide, plain, !t.KeYongZiJin.empty(), first(t.KeYongZiJin),
             "</td>");
  SummaryRow(page, "<td bgcolor=\"#FFFFFF\">持仓占用保证金</td>", wide, plain, !t.BaoZhengJin.empty(),
             first(t.BaoZhengJin), "</td>");
  SummaryRow(page, "<td bgcolor=\"#FFFFFF\">盯市盈亏汇总</td>", wide, plain, !t.DingShiYingKuiHuiZong.empty(),
             first(t.DingShiYingKuiHuiZong), "</td>");
  // From here on the amounts are summed over the table, where the rows above take the first entry
  // as a single figure. The floating profit below goes back to the first entry.
  SummaryRow(page, "<td bgcolor=\"#FFFFFF\">平仓盈亏</td>", plain, plain, !t.PingCangYingKui.empty(),
             Sum(t.PingCangYingKui), "</td>");
  SummaryRow(page, "<td bgcolor=\"#FFFFFF\">手续费</td>", plain, plain, !t.ShouXuFei.empty(), Sum(t.ShouXuFei),
             "</td>");
  SummaryRow(page, "<td bgcolor=\"#FFFFFF\">出入金</td>", plain, plain, !t.ChuRuJin.empty(), Sum(t.ChuRuJin), "</td>");
  SummaryRow(page, "<td bgcolor=\"#FFFFFF\"><font color=\"#AAAAAA\">持仓浮动盈亏</font></td>",
             "<td width=\"39%\" bgcolor=\"#FFFFFF\"><font color=\"#AAAAAA\">",
             "<td bgcolor=\"#FFFFFF\"><font color=\"#AAAAAA\">", !t.ChiCangYingKui.empty(), first(t.ChiCangYingKui),
             "</font></td>");
  page.L("</table>").L("</td>");
  page.L("<td width=\"59%\" align=\"right\" valign=\"middle\"><img src=\".\\images\\Report_05.bmp\"/> </td>");
  page.L("</tr>").L("</table>").L("</div>");
}

// The section depends on the trade records, while its rows come from the close statistics. With
// trades but no closes it still appears, holding the headings and a total row of zeros.
void WriteTradeStatistics(std::string& out, const ReportTables& t) {
  if (t.ChengJiaoJiLu.empty()) return;
  Page page(out);
  page.L("<div class=\"report_contect_nav\">交易统计</div>")
      .L("<div class=\"report_contect_zi report_tab2\">")
      .L("<table border=\"1\" cellpadding=\"0\" cellspacing=\"0\" width=\"100%\" id=\"table5\">")
      .L("<tr>");
  for (const char* h : {"品种", "多空", "盈亏", "交易次数", "手数", "净利润", "平均每次利润", "平均每手利润"})
    page.Head(h);
  page.L("</tr>");
  CloseGroup total{};
  // Each contract takes seven rows, matching the seven groups: 0 for the contract as a whole, 1 to
  // 3 for long with its gains and losses, 4 to 6 for short in the same way. The order of the
  // groups is fixed by these indexes.
  for (const CloseStatistics& s : t.PingCangTongJi) {
    const char* yellow = "#f7f5be";
    const char* grey = "#f5f5f5";
    const char* white = "#FFFFFF";
    page.L("<tr>").Strong(yellow, Esc(Text(s.Contract))).Blank(yellow).Blank(yellow);
    StatisticsRow(page, yellow, s.Groups[0], true);
    page.L("</tr>");
    page.L("<tr>").Blank(grey).L("<td bgcolor=\"#f5f5f5\"><span class=\"red\"><strong>多头</strong></span></td>");
    page.Blank(grey);
    StatisticsRow(page, grey, s.Groups[1], false);
    page.L("</tr>");
    page.L("<tr>").Blank(white).Blank(white).L("<td bgcolor=\"#FFFFFF\"><span class=\"red\">盈利</span></td>");
    StatisticsRow(page, white, s.Groups[2], false);
    page.L("</tr>");
    page.L("<tr>").Blank(grey).Blank(grey).L("<td bgcolor=\"#f5f5f5\"><span class=\"green\">亏损</span></td>");
    StatisticsRow(page, grey, s.Groups[3], false);
    page.L("</tr>");
    page.L("<tr>").Blank(white).L("<td bgcolor=\"#FFFFFF\"><span class=\"green\"><strong>空头</strong></span></td>");
    page.Blank(white);
    StatisticsRow(page, white, s.Groups[4], false);
    page.L("</tr>");
    page.L("<tr>").Blank(grey).Blank(grey).L("<td bgcolor=\"#f5f5f5\"><span class=\"red\">盈利</span></td>");
    StatisticsRow(page, grey, s.Groups[5], false);
    page.L("</tr>");
    page.L("<tr>").Blank(white).Blank(white).L("<td bgcolor=\"#FFFFFF\"><span class=\"green\">亏损</span></td>");
    StatisticsRow(page, white, s.Groups[6], false);
    page.L("</tr>");
    // The total takes group 0 alone, because the other groups split the same closes by side and
    // result.
    total.Count += s.Groups[0].Count;
    total.Volume += s.Groups[0].Volume;
    total.Pnl += s.Groups[0].Pnl;
  }
  const char* blue = "#ecf9ff";
  page.L("<tr>").L("<td bgcolor=\"#ecf9ff\"><strong>总计</strong></td>").Blank(blue).Blank(blue);
  page.Strong(blue, std::to_string(total.Count)).Strong(blue, std::to_string(total.Volume));
  page.Strong(blue, Plain(total.Pnl));
  // The averages come from the summed figures, not from averaging the rows: a profit of 100 over 3
  // closes gives 33.33. A zero count gives 0.00 instead of a division.
  page.Strong(blue, Fixed2(total.Count == 0 ? 0 : total.Pnl / total.Count));
  page.Strong(blue, Fixed2(total.Volume == 0 ? 0 : total.Pnl / total.Volume));
  page.L("</tr>").L("</table>").L("</div>");
}

// The backend kind decides both which position table is read and the layout. Kind 0 gives eight
// columns with one row per position; other kinds give ten columns with two rows per position. The
// emptiness test looks at the table that will be used.
void WritePositions(std::string& out, const ReportTables& t, int backendKind) {
  const bool pipe = backendKind == 0;
  if (pipe ? t.ChiCangMingXi.empty() : t.ChiCangMingXiJsd.empty()) return;
  Page page(out);
  page.L("<div class=\"report_contect_nav\">期末持仓</div>")
      .L("<div class=\"report_contect_zi report_tab2\">")
      .L("<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">")
      .L("<tr>");
  const char* blue = "#ecf9ff";
  double pnl = 0, margin = 0;
  if (pipe) {
    for (const char* h : {"合约", "买持", "买均价", "卖持", "卖均价", "持仓盈亏", "占用保证金", "投保"}) page.Head(h);
    page.L("</tr>");
    bool odd = true;
    for (const PositionRecord& r : t.ChiCangMingXi) {
      // The background alternates with each position, starting with grey.
      const char* c = odd ? "#f5f5f5" : "#FFFFFF";
      odd = !odd;
      page.L("<tr>").Colour(c, Esc(Text(r.Contract)));
      // A side without lots gets two blank cells for volume and average price, so the later
      // columns stay in place.
      if (r.BuyVolume > 0)
        page.Colour(c, std::to_string(r.BuyVolume)).Colour(c, Plain(r.BuyAverage));
      else
        page.Blank(c).Blank(c);
      if (r.SellVolume > 0)
        page.Colour(c, std::to_string(r.SellVolume)).Colour(c, Plain(r.SellAverage));
      else
        page.Blank(c).Blank(c);
      page.Pnl(c, r.Pnl).Colour(c, Plain(r.Margin)).Colour(c, Esc(Text(r.Hedge))).L("</tr>");
      pnl += r.Pnl;
      margin += r.Margin;
    }
    page.L("<tr>").L("<td bgcolor=\"#ecf9ff\"><strong>合计</strong></td>");
    // The label, four blanks and the three closing cells make up the eight columns. The other
    // layout needs six blanks for its ten.
    for (int i = 0; i < 4; ++i) page.Blank(blue);
  } else {
    for (const char* h :
         {"交易所", "合约", "买持", "卖持", "日期", "买均价", "卖均价", "持仓盈亏", "占用保证金", "投保"})
      page.Head(h);
    page.L("</tr>");
    for (const PositionRecordJsd& r : t.ChiCangMingXiJsd) {
      const char* g = "#f5f5f5";
      const char* w = "#FFFFFF";
      page.L("<tr>").Colour(g, Esc(Text(r.Exchange))).Colour(g, Esc(Text(r.Contract)));
      r.BuyVolume > 0 ? page.Colour(g, std::to_string(r.BuyVolume)) : page.Blank(g);
      r.SellVolume > 0 ? page.Colour(g, std::to_string(r.SellVolume)) : page.Blank(g);
      page.Colour(g, Esc(Text(r.StatementDate)));
      r.BuyVolume > 0 ? page.Colour(g, Plain(r.BuyAverage)) : page.Blank(g);
      r.SellVolume > 0 ? page.Colour(g, Plain(r.SellAverage)) : page.Blank(g);
      // The profit cell stays blank in the first row because the figure stands in the second, next
      // to the settlement price.
      page.Blank(g).Colour(g, Plain(r.Margin)).Colour(g, Esc(Text(r.Hedge))).L("</tr>");
      page.L("<tr>").Blank(w).Blank(w).Blank(w).Blank(w).L("<td bgcolor=\"#FFFFFF\">期末结算价</td>");
      // The settlement price appears under the average price of the side that is held, so the two
      // can be compared column by column.
      r.BuyVolume > 0 ? page.Colour(w, Plain(r.SettlePrice)) : page.Blank(w);
      r.SellVolume > 0 ? page.Colour(w, Plain(r.SettlePrice)) : page.Blank(w);
      page.Pnl(w, r.Pnl).Blank(w).Blank(w).L("</tr>");
      pnl += r.Pnl;
      margin += r.Margin;
    }
    page.L("<tr>").L("<td bgcolor=\"#ecf9ff\"><strong>合计</strong></td>");
    for (int i = 0; i < 6; ++i) page.Blank(blue);
  }
  page.Strong(blue, Plain(pnl)).Strong(blue, Plain(margin)).Blank(blue).L("</tr>");
  page.L("</table>").L("</div>");
}

// Each close takes two rows, the opening above and the closing below, with each price under the
// column of the side it was traded on.
void WriteCloseRecords(std::string& out, const ReportTables& t) {
  if (t.PingCangMingXi.empty()) return;
  Page page(out);
  page.L("<div class=\"report_contect_nav\">平仓记录</div>")
      .L("<div class=\"report_contect_zi report_tab2\">")
      .L("<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">")
      .L("<tr>");
  for (const char* h : {"交易所", "合约", "手数", "日期", "买入", "昨结", "卖出", "平仓盈亏"}) page.Head(h);
  page.L("</tr>");
  double total = 0;
  for (const CloseRecord& r : t.PingCangMingXi) {
    const char* g = "#f5f5f5";
    const char* w = "#FFFFFF";
    // The side is GBK text, so the searched word is converted as well. A close by buying belongs
    // to a position opened by selling: opened at 3500 and bought back at 3480, the first row shows
    // 3500 under sold and the second 3480 under bought.
    const bool boughtBack = Contains(Text(r.Side), W("买"));
    page.L("<tr>").Colour(g, Esc(Text(r.Exchange))).Colour(g, Esc(Text(r.Contract)));
    page.Colour(g, std::to_string(r.Volume));
    Text(r.OpenDate).empty() ? page.Blank(g) : page.Colour(g, Esc(Text(r.OpenDate)));
    if (boughtBack)
      page.Blank(g).Blank(g).Colour(g, Plain(r.OpenPrice)).Blank(g);
    else
      page.Colour(g, Plain(r.OpenPrice)).Blank(g).Blank(g).Blank(g);
    page.L("</tr>");
    page.L("<tr>").Blank(w).Blank(w).Blank(w).Colour(w, Esc(Text(r.CloseDate)));
    // The previous settlement is shown only when the position was closed on another day than it
    // was opened; equal dates leave the cell blank.
    auto prevSettle = [&] {
      Text(r.CloseDate) == Text(r.OpenDate) ? page.Blank(w) : page.Colour(w, Plain(r.PrevSettle));
    };
    // The settlement cell sits between bought and sold, so it is written in the middle in both
    // cases and only the price changes its place.
    if (boughtBack) {
      page.Colour(w, Plain(r.ClosePrice));
      prevSettle();
      page.Blank(w);
    } else {
      page.Blank(w);
      prevSettle();
      page.Colour(w, Plain(r.ClosePrice));
    }
    page.Pnl(w, r.ClosePnl).L("</tr>");
    total += r.ClosePnl;
  }
  const char* blue = "#ecf9ff";
  page.L("<tr>").L("<td bgcolor=\"#ecf9ff\"><strong>合计</strong></td>");
  for (int i = 0; i < 6; ++i) page.Blank(blue);
  page.Strong(blue, Plain(total)).L("</tr>").L("</table>").L("</div>");
}

// After closing its own box it closes the two containers left open by WriteReportHeader, then the
// page. It must come last.
void WriteReportFooter(std::string& out) {
  Page page(out);
  page.L("<div class=\"report_contect_bot\">")
      .L("<p class=\"report_contect_bot_sm\"><strong>报告说明:</strong></p>")
      .L("<p>1.本报告仅供参考，所有数据应以结算单为准。 </p>")
      .L("<p>2.【平仓记录】及【交易统计】中的平仓盈亏指一个持仓从开仓起至平仓止之间产生的盈亏；【 "
         "帐户概要】中的平仓盈亏只计算持仓在选定范围内的盈亏。如前者与后者之间不相等也可能为正常情况。</p>")
      .L("</div>")
      .L("</div>")
      .L("</div>")
      .L("</body>")
      .L("</html>");
}

// The order of the calls is the order on the page. The string starts empty and each writer appends
// to it.
std::string WriteAccountReport(const ReportHeading& heading, const ReportTables& tables, int backendKind) {
  std::string out;
  WriteReportHeader(out, heading, tables);
  WriteTradeStatistics(out, tables);
  WritePositions(out, tables, backendKind);
  WriteCloseRecords(out, tables);
  WriteReportFooter(out);
  return out;
}

}  // namespace tradeui
