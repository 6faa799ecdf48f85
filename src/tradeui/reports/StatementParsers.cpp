/*
 * Turns the text of a settlement statement into rows and points of the report tables, with one
 * parser class per layout. An entry point builds a parser for a single text; its Parse empties a
 * position table and then takes the text line by line, where tests on the line open a section,
 * close it or hand the line to a row method. Section flags live in the caller's ParserState and
 * outlast the parser, while the date, the column layout and the sums start afresh with each text.
 * The line that holds the date has to come before the rows stamped with it. The general bill
 * parser may stop midway and give the whole text to the futures one.
 */
#include "tradeui/reports/StatementParsers.h"

#include <cmath>
#include <cstdlib>
#include <functional>

#include "tradeui/reports/StatementText.h"

namespace tradeui {
namespace {

// Joins product and contract columns as the records keep them.
std::string Joined(std::string_view a, std::string_view b) {
  std::string s(a);
  s += b;
  return s;
}

// The copy of at most 32 bytes gives atoll a terminated string. Reading ends at the first
// character that is no digit, so "20240105 x" gives 20240105, and text without leading digits
// gives 0.
long long DateNumber(std::string_view text) { return std::atoll(std::string(text.substr(0, 32)).c_str()); }

double TokenNumber(std::string_view token) { return ScanFields(token, "%lf").Number(0); }
std::int32_t TokenWhole(std::string_view token) { return ScanFields(token, "%d").Integer(0); }

// Names the account from a line with both the id and the name labels.
void ReadAccountLine(std::string_view line, const char* idLabel, const char* nameLabel, ReportAccount& account) {
  // The name label splits the line in two: the name is scanned from there on, the id in the part
  // before it, so neither scan can run into the other's column.
  const std::size_t at = line.find(W("客户名称"));
  if (at == std::string_view::npos) return;
  // The label is a literal part of the scan format and has to match byte for byte before %s reads.
  // If it does not, Count() is 0 and the account keeps the name it had.
  const ScanFields name(line.substr(at), W(nameLabel) + "%s");
  if (name.Count() > 0) CopyField(account.Name, name.Text(0));
  const ScanFields id(line.substr(0, at), W(idLabel) + "%s");
  if (id.Count() > 0) CopyField(account.Id, id.Text(0));
}

// Reads the table layout whose cells stand between bars. Trades and closes add up over the
// statements, while positions are replaced by those of the latest text. Line returns false to stop
// the whole text, which happens when DateLine meets a day already taken.
class PipeParser {
 public:
  explicit PipeParser(StatementTarget t) : t_(t), tables_(t.tables), s_(t.state) {}

  void Parse(std::string_view text) {
    tables_.ChiCangMingXi.clear();
    LineReading how;
    // A longer line is cut to this many bytes, handed on, and then ends the reading of the text.
    how.maxLine = 4095;
    ForEachStatementLine(text, how, [this](std::string_view line) { return Line(line); });
  }

 private:
  bool Line(std::string_view line) {
    if (Contains(line, W("客户号"))) {
      if (!Contains(line, W("客户名称"))) return true;
      ReadAccountLine(line, "客户号：", "客户名称：", t_.account);
      // The rest of the chain sees just the part before the name, so the text of a name cannot
      // pass for a section title or a header.
      line = line.substr(0, line.find(W("客户名称")));
    }
    // A title opens its section and is done at once; otherwise the row call two lines below would
    // store the title as a trade. A row does not end the chain: the line goes on to the later
    // titles and labels.
    if (StartsWith(line, W("成交"))) return Open(s_.tradeOpen);
    if (s_.tradeOpen && Section(line, s_.tradeOpen, "成交日期")) return true;
    if (s_.tradeOpen) TradeRow(line);
    if (StartsWith(line, W("平仓明"))) return Open(s_.closeOpen);
    if (s_.closeOpen && Section(line, s_.closeOpen, "平仓日期")) return true;
    if (s_.closeOpen) CloseRow(line);
    if (StartsWith(line, W("持仓汇总"))) return Open(s_.positionOpen);
    if (s_.positionOpen && Section(line, s_.positionOpen, "品种")) return true;
    if (s_.positionOpen) PositionRow(line);
    if (StartsWith(line, W("日期"))) return DateLine(line);
    if (StartsWith(line, W("期初结存"))) OpeningLine(line);
    if (StartsWith(line, W("持仓盯市盈亏"))) PositionPnlLine(line);
    if (StartsWith(line, W("平仓盈亏"))) ClosePnlLine(line);
    if (StartsWith(line, W("手 续 费"))) FeeLine(line);
    if (StartsWith(line, W("出 入 金"))) return FundLine(line), true;
    return true;
  }

  static bool Open(bool& flag) {
    flag = true;
    return true;
  }
  // The end line closes the section; the header and the rules are skipped.
  // True when the line is done.
  static bool Section(std::string_view line, bool& open, const char* header) {
    if (StartsWith(line, "|" + W("共"))) {
      open = false;
      return true;
    }
    // Rows of this layout begin with a bar, so the header word is looked for anywhere in the line,
    // not at its start.
    return Contains(line, W(header)) || StartsWith(line, "-");
  }

  void TradeRow(std::string_view line) {
    // Padding goes first, so cells hold bare values. The indexes below count conversions: 0 to 5
    // are texts, 6 is the price, 7 the volume, 12 the trade number. A cell left empty ends the
    // scan, and the columns after it are not read either.
    const ScanFields f(RemoveSpaces(line), "|%[^|]|%[^|]|%[^|]|%[^|]|%[^|]|%[^|]|%lf|%d|%lf|%[^|]|%lf|%lf|%[^|]|");
    TradeRecord r{};
    CopyField(r.StatementDate, date_);
    CopyField(r.TradeDate, f.Text(0));
    CopyField(r.Exchange, f.Text(1));
    CopyField(r.Contract, Joined(f.Text(2), f.Text(3)));
    CopyField(r.Side, f.Text(4));
    CopyField(r.Hedge, f.Text(5));
    r.Price = f.Number(6);
    r.Volume = f.Integer(7);
    r.Amount = f.Number(8);
    CopyField(r.OpenClose, f.Text(9));
    r.Fee = f.Number(10);
    r.ClosePnl = f.Number(11);
    CopyField(r.TradeNumber, f.Text(12));
    tables_.ChengJiaoJiLu.push_back(r);
  }

  void CloseRow(std::string_view line) {
    const ScanFields f(RemoveSpaces(line), "|%[^|]|%[^|]|%[^|]|%[^|]|%[^|]|%[^|]|%d|%lf|%lf|%lf|%lf|");
    CloseRecord r{};
    CopyField(r.CloseDate, f.Text(0));
    CopyField(r.Exchange, f.Text(1));
    CopyField(r.Contract, Joined(f.Text(2), f.Text(3)));
    CopyField(r.OpenDate, f.Text(4));
    CopyField(r.Side, f.Text(5));
    r.Volume = f.Integer(6);
    r.OpenPrice = f.Number(7);
    r.PrevSettle = f.Number(8);
    r.ClosePrice = f.Number(9);
    r.ClosePnl = f.Number(10);
    tables_.PingCangMingXi.push_back(r);
  }

  void PositionRow(std::string_view line) {
    // Conversions 6 and 7 are not kept, but they must stay in the format: the scan works from left
    // to right and reaches profit (8) and margin (9) through them.
    const ScanFields f(RemoveSpaces(line), "|%[^|]|%[^|]|%d|%lf|%d|%lf|%lf|%lf|%lf|%lf|%[^|]");
    PositionRecord r{};
    CopyField(r.Contract, Joined(f.Text(0), f.Text(1)));
    r.BuyVolume = f.Integer(2);
    r.BuyAverage = f.Number(3);
    r.SellVolume = f.Integer(4);
    r.SellAverage = f.Number(5);
    r.Pnl = f.Number(8);
    r.Margin = f.Number(9);
    CopyField(r.Hedge, f.Text(10));
    tables_.ChiCangMingXi.push_back(r);
  }

  // False (stop the file) when this day was taken before.
  bool DateLine(std::string_view line) {
    // Lengths are GBK bytes: the two characters of the label take 4 and a full-width colon 2, so 6
    // bytes are skipped. The size test keeps substr from throwing on a shorter line.
    const std::string_view text = line.size() > 6 ? line.substr(6) : std::string_view();
    const long long value = DateNumber(text);
    // Days are compared as numbers, so what follows the digits does not matter. Returning false
    // ends the text here, and the rows below a day already taken are not added twice.
    for (const std::string& taken : tables_.TongJiRiQi)
      if (DateNumber(taken) == value) return false;
    char field[12];
    CopyField(field, text);
    date_ = FieldText(field);
    tables_.TongJiRiQi.push_back(date_);
    return true;
  }

  void OpeningLine(std::string_view line) {
    for (std::string_view token : SplitTokens(line)) {
      const double v = LeadingNumber(token);
      // A label has no leading digits and counts as 0, so the first token above 1 in size is the
      // balance. In "期初结存 1000.50" the first token gives 0 and the second 1000.5.
      if (std::fabs(v) > 1) {
        // Just the first statement supplies an opening balance. Later points in this table are the
        // closing balances that FundLine appends.
        if (tables_.PriceBegin.empty()) tables_.PriceBegin.push_back(MakePoint(date_, v));
        return;
      }
    }
  }

  void PositionPnlLine(std::string_view line) {
    for (std::string_view token : SplitTokens(line)) {
      const double v = LeadingNumber(token);
      // The first token of at least 1 in size is the amount. A line without one, such as a profit
      // of 0.00, leaves the table as it was.
      if (std::fabs(v) >= 1) return SetValue(tables_.ChiCangYingKui, v);
    }
  }

  void ClosePnlLine(std::string_view line) {
    for (std::string_view token : SplitTokens(line)) {
      // The next column's label begins here. Without this stop a closing profit of 0.00 would be
      // skipped and that column's number taken in its place.
      if (StartsWith(token, W("质"))) return;
      const double v = LeadingNumber(token);
      if (std::fabs(v) >= 1) return tables_.PingCangYingKui.push_back(v);
    }
  }

  void FeeLine(std::string_view line) {
    const auto tokens = SplitTokens(line);
    // True once the fee is taken or can no longer come. For "手 续 费 12.50 保证金占用 3000.00" the first
    // three tokens count as 0, 12.5 becomes the fee, and the label then leads to the margin of
    // 3000.
    bool marker = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (StartsWith(tokens[i], W("保证金占用"))) {
        // Set even if no fee was found: with a fee of 0.00 the margin amount behind this label
        // would otherwise be stored as the fee.
        marker = true;
        // Uses the outer index, so the outer loop resumes where the margin search ended. The
        // search gives up at the next label, whose amount is a different one.
        for (; i < tokens.size(); ++i) {
          if (StartsWith(tokens[i], W("基础保证金"))) break;
          const double v = LeadingNumber(tokens[i]);
          if (std::fabs(v) > 1) {
            SetValue(tables_.BaoZhengJin, v);
            break;
          }
        }
        // No margin amount was found up to the end of the line, and tokens[i] below would lie
        // outside the vector.
        if (i >= tokens.size()) return;
      }
      const double v = LeadingNumber(tokens[i]);
      if (std::fabs(v) >= 1 && !marker) {
        tables_.ShouXuFei.push_back(v);
        marker = true;
      }
    }
  }

  void FundLine(std::string_view line) {
    const auto tokens = SplitTokens(line);
    bool marker = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      double v = LeadingNumber(tokens[i]);
      if (std::fabs(v) >= 1 && !marker) {
        tables_.ChuRuJin.push_back(v);
        marker = true;
      }
      if (StartsWith(tokens[i], W("期末结存"))) {
        // From here on an amount is a balance. Without the flag, a line whose fund movement is
        // 0.00 would book the closing balance as a movement.
        marker = true;
        if (++i >= tokens.size()) return;
        v = LeadingNumber(tokens[i]);
        if (std::fabs(v) > 1) {
          // The closing balance goes into both tables: it ends this day and is the starting point
          // for the next. An opening of 1000 and closings of 1100 and 1050 leave 1000, 1100, 1050
          // in PriceBegin.
          tables_.PriceBegin.push_back(MakePoint(date_, v));
          SetValue(tables_.PriceEnd, MakePoint(date_, v));
        }
      }
      if (StartsWith(tokens[i], W("可用资金"))) {
        if (++i >= tokens.size()) return;
        v = LeadingNumber(tokens[i]);
        if (std::fabs(v) > 1) return SetValue(tables_.KeYongZiJin, v);
      }
    }
  }

  StatementTarget t_;
  ReportTables& tables_;
  // Refers to the caller's state, so a section still open at the end of one text is open when the
  // next text starts.
  ParserState& s_;
  // Empty until DateLine has run; trades stored before that carry an empty statement date.
  std::string date_;
};

// Reads the layout whose columns are set apart by spaces. Rows are split into tokens and columns
// found by token position, while the summary lines are matched label by label. Unlike PipeParser
// it does not look for days already taken and reads every text to its end.
class ColumnParser {
 public:
  explicit ColumnParser(StatementTarget t) : t_(t), tables_(t.tables), s_(t.state) {}

  void Parse(std::string_view text) {
    tables_.ChiCangMingXiJsd.clear();
    // Puts an element in place before the first row, because PositionRow adds to back(), which
    // needs a vector that is not empty.
    SetValue(tables_.ChiCangYingKui, 0.0);
    LineReading how;
    how.maxLine = 1023;
    ForEachStatementLine(text, how, [this](std::string_view line) {
      Line(line);
      return true;
    });
  }

 private:
  void Line(std::string_view line) {
    if (Contains(line, W("客户号:"))) {
      if (!Contains(line, W("客户名称"))) return;
      ReadAccountLine(line, "客户号:", "客户名称:", t_.account);
      line = line.substr(0, line.find(W("客户名称")));
    }
    if (StartsWith(line, W("成交记录"))) s_.tradeOpen = true;
    if (s_.tradeOpen) {
      // Trade rows start with their date, as in 20240105, so the leading 2 tells them from titles,
      // headers and rules. Close rows are found the same way.
      if (StartsWith(line, "2")) TradeRow(SplitTokens(line));
      if (StartsWith(line, W("共"))) s_.tradeOpen = false;
    }
    if (StartsWith(line, W("平仓明"))) s_.closeOpen = true;
    if (s_.closeOpen) {
      if (StartsWith(line, "2")) CloseRow(SplitTokens(line));
      if (StartsWith(line, W("共"))) s_.closeOpen = false;
    }
    if (StartsWith(line, W("持仓汇"))) {
      s_.positionOpen = true;
      return;
    }
    if (s_.positionOpen) {
      if (StartsWith(line, W("共"))) {
        s_.positionOpen = false;
        return;
      }
      // Position rows begin with the exchange and have no date to go by, so the header and the
      // rules are excluded by name and what remains is a row.
      if (StartsWith(line, W("交易所")) || StartsWith(line, "-")) return;
      PositionRow(SplitTokens(line));
    }
    if (StartsWith(line, W("日  期"))) {
      char field[12];
      // In GBK bytes the label takes 6, two characters of 2 bytes with two spaces between them,
      // and the colon 1. "日  期:20240105" therefore leaves "20240105".
      CopyField(field, line.size() > 7 ? line.substr(7) : std::string_view());
      date_ = FieldText(field);
      tables_.TongJiRiQi.push_back(date_);
    }
    // The formats below hold labels and numbers without gaps, so padding has to go first: "手续费:
    // 5.00  保证金占用: 300.00" becomes "手续费:5.00保证金占用:300.00". The first number ends where the next
    // label begins.
    const std::string packed = RemoveSpaces(line);
    if (StartsWith(line, W("出入金")))
      tables_.ChuRuJin.push_back(
          ScanFields(packed, W("出入金:") + "%lf" + W("客户权益:") + "%lf" + W("风险度:") + "%lf").Number(0));
    if (StartsWith(line, W("手续费"))) {
      const ScanFields f(packed, W("手续费:") + "%lf" + W("保证金占用:") + "%lf" + W("追加保证金:") + "%lf");
      tables_.ShouXuFei.push_back(f.Number(0));
      // The margin is the second number, reached only if the fee was read and its own label
      // matches right behind it.
      SetValue(tables_.BaoZhengJin, f.Number(1));
    }
    if (StartsWith(line, W("平仓盈亏")))
      tables_.PingCangYingKui.push_back(
          ScanFields(packed, W("平仓盈亏:") + "%lf" + W("交割保证金:") + "%lf" + W("追加保证金:") + "%lf").Number(0));
    if (StartsWith(line, W("上日结存"))) BalanceLine(SplitTokens(line));
  }

  static std::string_view At(const std::vector<std::string_view>& t, std::size_t i) {
    // A row with too few tokens gives empty text for the missing columns instead of an access
    // outside the vector.
    return i < t.size() ? t[i] : std::string_view();
  }

  void TradeRow(const std::vector<std::string_view>& t) {
    TradeRecord r{};
    CopyField(r.StatementDate, date_);
    CopyField(r.TradeDate, At(t, 0));
    CopyField(r.Exchange, At(t, 1));
    CopyField(r.Contract, Joined(At(t, 2), At(t, 3)));
    CopyField(r.Side, At(t, 4));
    r.Price = TokenNumber(At(t, 5));
    r.Volume = TokenWhole(At(t, 6));
    CopyField(r.OpenClose, At(t, 7));
    r.Amount = TokenNumber(At(t, 8));
    r.Fee = TokenNumber(At(t, 9));
    CopyField(r.Hedge, At(t, 10));
    r.ClosePnl = TokenNumber(At(t, 11));
    tables_.ChengJiaoJiLu.push_back(r);
  }

  void CloseRow(const std::vector<std::string_view>& t) {
    // Token 4 is not kept, so the side comes from token 5.
    CloseRecord r{};
    CopyField(r.StatementDate, date_);
    CopyField(r.CloseDate, At(t, 0));
    CopyField(r.Exchange, At(t, 1));
    CopyField(r.Contract, Joined(At(t, 2), At(t, 3)));
    CopyField(r.Side, At(t, 5));
    r.ClosePrice = TokenNumber(At(t, 6));
    CopyField(r.OpenDate, At(t, 7));
    r.OpenPrice = TokenNumber(At(t, 8));
    r.Volume = TokenWhole(At(t, 9));
    r.PrevSettle = TokenWhole(At(t, 10));
    r.ClosePnl = TokenNumber(At(t, 11));
    tables_.PingCangMingXi.push_back(r);
  }

  void PositionRow(const std::vector<std::string_view>& t) {
    PositionRecordJsd r{};
    CopyField(r.StatementDate, date_);
    CopyField(r.Exchange, At(t, 0));
    CopyField(r.Contract, Joined(At(t, 1), At(t, 2)));
    r.BuyVolume = TokenWhole(At(t, 3));
    r.BuyAverage = TokenNumber(At(t, 4));
    r.SellVolume = TokenWhole(At(t, 5));
    r.SellAverage = TokenNumber(At(t, 6));
    r.SettlePrice = TokenNumber(At(t, 8));
    r.Pnl = TokenNumber(At(t, 9));
    r.Further = TokenNumber(At(t, 10));
    r.Margin = TokenNumber(At(t, 11));
    CopyField(r.Hedge, At(t, 12));
    tables_.ChiCangMingXiJsd.push_back(r);
    // Adds up the position profit row by row, on top of the 0 that Parse put there.
    tables_.ChiCangYingKui.back() += r.Pnl;
  }

  void BalanceLine(const std::vector<std::string_view>& t) {
    // Asked before the loop, which fills PriceBegin itself. With an empty table, "上日结存: 1000 当日结存:
    // 1100 可用资金: 800" adds 1000 without a date, then 1100 with the statement's date, and sets 800
    // as available funds. On later statements the 1000 is passed over.
    const bool beginEmpty = tables_.PriceBegin.empty();
    for (std::size_t i = 1; i < t.size(); ++i) {
      const bool first = i == 1;
      if (StartsWith(t[i], W("当日结存:"))) {
        // Label and amount are separate tokens, so the index moves on to the amount. A label at
        // the end of the line has none.
        if (++i >= t.size()) return;
        const double v = TokenNumber(t[i]);
        SetValue(tables_.PriceEnd, MakePoint(date_, v));
        tables_.PriceBegin.push_back(MakePoint(date_, v));
      }
      if (StartsWith(t[i], W("可用资金:"))) {
        if (++i >= t.size()) return;
        SetValue(tables_.KeYongZiJin, TokenNumber(t[i]));
      }
      if (beginEmpty && first) tables_.PriceBegin.push_back(MakePoint("", TokenNumber(t[i])));
    }
  }

  StatementTarget t_;
  ReportTables& tables_;
  ParserState& s_;
  std::string date_;
};

// What both customer-bill layouts share: reading, the account block and rows.
class BillParserBase {
 protected:
  explicit BillParserBase(StatementTarget t) : t_(t), tables_(t.tables), s_(t.state) {}

  static LineReading Reading() {
    LineReading how;
    // Bill lines are cut at 199 bytes, and a line that long is the last one read. Empty lines are
    // not handed on, so the row methods need no test for them.
    how.maxLine = 199;
    how.replaceLeadingDot = true;
    how.emptyLinesToo = false;
    return how;
  }

  // The account block; true when the line was taken.
  bool AccountLine(std::string_view line) {
    if (StartsWith(line, W("资产帐号"))) {
      // Behind a title line the first header of this kind just clears the flag, and the second
      // announces the account row. Without a title before it, the first header announces the row.
      if (s_.accountTitleSeen)
        s_.accountTitleSeen = false;
      else
        s_.accountRowDue = true;
      return true;
    }
    if (!s_.accountRowDue) return false;
    // The rule between header and row is used up here while accountRowDue stays set, so the next
    // line is still read as the account row.
    if (StartsWith(line, "-")) return true;
    const ScanFields f(CollapseSpaces(line, '|'), "%[^|]|%[^|]|%[^|]|%s");
    if (f.Count() > 0) CopyField(t_.account.Id, f.Text(0));
    if (f.Count() > 1) CopyField(t_.account.Name, f.Text(1));
    char field[12];
    CopyField(field, f.Text(2));
    // The third column is the statement date. Trades, closes and positions of a bill are stamped
    // with it, so the account block has to come before them.
    date_ = FieldText(field);
    s_.accountRowDue = false;
    return true;
  }

  TradeRecord NewTrade() const {
    TradeRecord r{};
    CopyField(r.StatementDate, date_);
    return r;
  }
  // A close row: date, exchange, contract, the closing trade's number when
  // `numbered`, then buy/sell, close and open price, volume, previous
  // settlement, profit and loss.
  CloseRecord CloseRow(const ScanFields& f, bool numbered) const {
    // The number column moves everything behind it by one: the side is field 3 and the profit
    // field 8 without it, 4 and 9 with it. The caller's format must agree with `numbered`.
    const std::size_t o = numbered ? 1 : 0;
    CloseRecord r{};
    CopyField(r.StatementDate, date_);
    CopyField(r.CloseDate, f.Text(0));
    CopyField(r.Exchange, f.Text(1));
    CopyField(r.Contract, f.Text(2));
    if (numbered) CopyField(r.TradeNumber, f.Text(3));
    CopyField(r.Side, f.Text(3 + o));
    r.ClosePrice = f.Number(4 + o);
    r.OpenPrice = f.Number(5 + o);
    r.Volume = f.Integer(6 + o);
    r.PrevSettle = f.Number(7 + o);
    r.ClosePnl = f.Number(8 + o);
    return r;
  }

  // A position row whose first column is not kept; returns its profit and loss.
  double NumberedPositionRow(const std::string& row) {
    // Field 0 is the number that is not kept, and field 7 is read just to get to profit (8) and
    // margin (9).
    const ScanFields f(row, "%[^|]|%[^|]|%d|%lf|%d|%lf|%lf|%lf|%lf|%lf");
    PositionRecordJsd r{};
    CopyField(r.StatementDate, date_);
    CopyField(r.Contract, f.Text(1));
    r.BuyVolume = f.Integer(2);
    r.BuyAverage = f.Number(3);
    r.SellVolume = f.Integer(4);
    r.SellAverage = f.Number(5);
    r.SettlePrice = f.Number(6);
    r.Pnl = f.Number(8);
    r.Margin = f.Number(9);
    tables_.ChiCangMingXiJsd.push_back(r);
    return r.Pnl;
  }

  StatementTarget t_;
  ReportTables& tables_;
  ParserState& s_;
  std::string date_;
};

// Reads the general customer bill. An open section takes each line that reaches it, so a later
// title is recognised only after the section has closed. Position and closing profits are summed
// in members and stored once the text is through.
class BillParser : BillParserBase {
 public:
  explicit BillParser(StatementTarget t) : BillParserBase(t) {}

  void Parse(std::string_view text) {
    tables_.ChiCangMingXiJsd.clear();
    tables_.ChiCangYingKui.clear();
    ForEachStatementLine(text, Reading(), [this](std::string_view line) { return Line(line); });
    // The text belongs to the futures layout and is parsed again from its start. Leaving here
    // keeps the two sums of this parser out of the tables, where the futures parser enters its own
    // figures.
    if (handOver_) return ParseFuturesBillText(t_, text);
    tables_.ChiCangYingKui.push_back(positionSum_);
    // One entry per statement, added to those of earlier ones, whereas the position profit above
    // was cleared first and holds this statement's sum alone.
    tables_.PingCangYingKui.push_back(closeSum_);
  }

 private:
  bool Line(std::string_view line) {
    if (StartsWith(line, W("交易结算单（浮动）"))) {
      handOver_ = true;
      return false;
    }
    if (StartsWith(line, W("客户帐单_交易编码"))) {
      s_.accountTitleSeen = true;
      return true;
    }
    if (AccountLine(line)) return true;
    if (StartsWith(line, W("客户帐单_资金清单"))) {
      s_.fundListOpen = true;
      return true;
    }
    // The comma expression calls the void method and still returns true, so reading goes on.
    if (s_.fundListOpen) return FundRow(line), true;
    if (Contains(line, W("成交记录"))) {
      s_.tradeOpen = true;
      return true;
    }
    if (s_.tradeOpen) return TradeLine(line), true;
    if (Contains(line, W("平仓盈亏单"))) {
      s_.closeOpen = true;
      return true;
    }
    if (s_.closeOpen) return CloseLine(line), true;
    if (Contains(line, W("持仓盈亏单"))) {
      s_.positionOpen = true;
      return true;
    }
    if (s_.positionOpen) PositionLine(line);
    return true;
  }

  void FundRow(std::string_view line) {
    for (const char* skip : {"-", "期初权益", "期初结存", "上日权益", "━"})
      if (StartsWith(line, W(skip))) return;
    std::string row = CollapseSpaces(line, '|');
    const std::size_t percent = row.find('%');
    // A number followed by '%' would not be followed by the bar the format expects, and the scan
    // would end there. "12.5%|300" becomes "12.5|300", and both are read.
    if (percent != std::string::npos) row.erase(percent, 1);
    const ScanFields n(row, "%lf|%lf|%lf|%lf|%lf|%lf|%lf|%lf|%lf|%lf|%lf");
    if (n.Number(1) > 0) tables_.ChuRuJin.push_back(n.Number(1));
    // Money paid out is stored with its sign turned: 500 in and 200 out give the entries 500 and
    // -200. A column of 0 adds nothing.
    if (n.Number(2) > 0) tables_.ChuRuJin.push_back(0 - n.Number(2));
    tables_.ShouXuFei.push_back(n.Number(3));
    SetValue(tables_.BaoZhengJin, n.Number(8));
    SetValue(tables_.KeYongZiJin, n.Number(6));
    // Has to run before the closing balance is appended, or the table would not be empty any more.
    // A first bill going from 1000 to 1100 adds both values; a second one adds just its closing
    // balance.
    if (tables_.PriceBegin.empty()) tables_.PriceBegin.push_back(MakePoint(date_, n.Number(0)));
    SetValue(tables_.PriceEnd, MakePoint(date_, n.Number(5)));
    tables_.PriceBegin.push_back(MakePoint(date_, n.Number(5)));
    // The fund list has a single row of figures, so the section ends with it and not on a total
    // line.
    s_.fundListOpen = false;
  }

  void TradeLine(std::string_view line) {
    if (StartsWith(line, W("合计"))) {
      s_.tradeOpen = false;
      return;
    }
    if (StartsWith(line, "-") || StartsWith(line, W("━"))) return;
    if (StartsWith(line, W("成交日期"))) {
      // The header decides how the rows below it are read. Until one has been seen, rows are taken
      // to have no amount column.
      amountColumn_ = Contains(line, W("成交金额"));
      return;
    }
    const std::string row = CollapseSpaces(line, '|');
    TradeRecord r = NewTrade();
    const ScanFields f(row, amountColumn_ ? "%[^|]|%[^|]|%[^|]|%[^|]|%[^|]|%lf|%d|%lf|%[^|]|%lf"
                                          : "%[^|]|%[^|]|%[^|]|%[^|]|%[^|]|%lf|%d|%[^|]|%lf");
    CopyField(r.TradeDate, f.Text(0));
    CopyField(r.Exchange, f.Text(1));
    CopyField(r.Contract, f.Text(2));
    CopyField(r.TradeNumber, f.Text(3));
    CopyField(r.Side, f.Text(4));
    r.Price = f.Number(5);
    r.Volume = f.Integer(6);
    // The optional amount sits at 7 and moves the rest: open/close and fee are fields 8 and 9 with
    // it, 7 and 8 without it.
    const std::size_t next = amountColumn_ ? 8 : 7;
    if (amountColumn_) r.Amount = f.Number(7);
    CopyField(r.OpenClose, f.Text(next));
    r.Fee = f.Number(next + 1);
    tables_.ChengJiaoJiLu.push_back(r);
  }

  void CloseLine(std::string_view line) {
    if (StartsWith(line, W("合计"))) {
      s_.closeOpen = false;
      return;
    }
    if (StartsWith(line, "-") || StartsWith(line, W("━"))) return;
    if (StartsWith(line, W("平仓日期"))) {
      numberColumn_ = Contains(line, W("平仓编号"));
      return;
    }
    const ScanFields f(CollapseSpaces(line, '|'), numberColumn_
                                                      ? "%[^|]|%[^|]|%[^|]|%[^|]|%[^|]|%lf|%lf|%d|%lf|%lf|%[^|]|%[^|]"
                                                      : "%[^|]|%[^|]|%[^|]|%[^|]|%lf|%lf|%d|%lf|%lf|%[^|]|%[^|]");
    CloseRecord r = CloseRow(f, numberColumn_);
    // The open date is the last column, one further right when the number column is present. The
    // column before it is read but not kept.
    CopyField(r.OpenDate, f.Text(numberColumn_ ? 11 : 10));
    tables_.PingCangMingXi.push_back(r);
    closeSum_ += r.ClosePnl;
  }

  void PositionLine(std::string_view line) {
    if (StartsWith(line, W("合计"))) {
      s_.positionOpen = false;
      return;
    }
    if (StartsWith(line, "-") || StartsWith(line, W("成交编号"))) return;
    if (StartsWith(line, W("合约"))) {
      // The header tells which of two row shapes follows. One that starts with the contract has no
      // leading number column, so its fields lie one to the left: profit is 7 here and 8 in
      // NumberedPositionRow.
      contractFirst_ = true;
      return;
    }
    if (StartsWith(line, W("━"))) return;
    const std::string row = CollapseSpaces(line, '|');
    if (!contractFirst_) {
      positionSum_ += NumberedPositionRow(row);
      return;
    }
    const ScanFields f(row, "%[^|]|%d|%lf|%d|%lf|%lf|%lf|%lf|%lf");
    PositionRecordJsd r{};
    CopyField(r.StatementDate, date_);
    CopyField(r.Contract, f.Text(0));
    r.BuyVolume = f.Integer(1);
    r.BuyAverage = f.Number(2);
    r.SellVolume = f.Integer(3);
    r.SellAverage = f.Number(4);
    r.SettlePrice = f.Number(5);
    r.Pnl = f.Number(7);
    r.Margin = f.Number(8);
    tables_.ChiCangMingXiJsd.push_back(r);
    positionSum_ += r.Pnl;
  }

  // These members start afresh with each text, unlike the flags in s_, so a header of an earlier
  // bill has no effect on this one.
  bool handOver_ = false;
  bool amountColumn_ = false;
  bool numberColumn_ = false;
  bool contractFirst_ = false;
  double positionSum_ = 0;
  double closeSum_ = 0;
};

// Reads the futures customer bill. It shares the account block and row helpers with BillParser,
// but takes its fund figures from labels and adds position profits straight to the table. Here too
// an open section takes the lines until it closes.
class FuturesBillParser : BillParserBase {
 public:
  explicit FuturesBillParser(StatementTarget t) : BillParserBase(t) {}

  void Parse(std::string_view text) {
    tables_.ChiCangMingXiJsd.clear();
    // PositionLine adds to back(), so there must be an element before the first row.
    SetValue(tables_.ChiCangYingKui, 0.0);
    ForEachStatementLine(text, Reading(), [this](std::string_view line) {
      Line(line);
      return true;
    });
  }

 private:
  void Line(std::string_view line) {
    if (StartsWith(line, W("期货客户帐单_交易编码"))) {
      s_.accountTitleSeen = true;
      return;
    }
    if (AccountLine(line)) return;
    if (StartsWith(line, W("期货客户帐单_资金清单"))) {
      s_.fundListOpen = true;
      return;
    }
    if (s_.fundListOpen) return FundLine(line);
    if (Contains(line, W("成交记录单"))) {
      s_.tradeOpen = true;
      return;
    }
    if (s_.tradeOpen) return TradeLine(line);
    if (Contains(line, W("平仓盈亏单"))) {
      s_.closeOpen = true;
      return;
    }
    if (s_.closeOpen) return CloseLine(line);
    if (Contains(line, W("持仓盈亏单"))) {
      s_.positionOpen = true;
      return;
    }
    if (s_.positionOpen) PositionLine(line);
  }

  // The number right behind a label, when the line has the label.
  static bool Labelled(std::string_view line, const char* label, double* value) {
    const std::size_t at = line.find(W(label));
    if (at == std::string_view::npos) return false;
    *value = ScanFields(line.substr(at + W(label).size()), "%lf").Number(0);
    return true;
  }

  void FundLine(std::string_view line) {
    if (StartsWith(line, W("━"))) return;
    if (StartsWith(line, "-")) {
      s_.fundListOpen = false;
      return;
    }
    // Shared by the labels below; its value is used only after Labelled has returned true. A
    // single line may hold several labels, so the tests do not exclude one another.
    double v = 0;
    // The test for an empty table must come before the closing balance is appended below, so that
    // just the first statement adds an opening point.
    if (Labelled(line, "上日帐面资金:", &v) && tables_.PriceBegin.empty())
      tables_.PriceBegin.push_back(MakePoint(date_, v));
    if (Labelled(line, "期末权益:", &v)) {
      SetValue(tables_.PriceEnd, MakePoint(date_, v));
      tables_.PriceBegin.push_back(MakePoint(date_, v));
    }
    if (Labelled(line, "期间入金:", &v) && v != 0) tables_.ChuRuJin.push_back(v);
    if (Labelled(line, "期间出金:", &v) && v != 0) tables_.ChuRuJin.push_back(0 - v);
    if (Labelled(line, "期间手续费:", &v)) tables_.ShouXuFei.push_back(v);
    if (Labelled(line, "持仓保证金:", &v)) SetValue(tables_.BaoZhengJin, v);
    if (Labelled(line, "浮动平仓盈亏:", &v)) tables_.PingCangYingKui.push_back(v);
    if (Labelled(line, "可用资金:", &v)) SetValue(tables_.KeYongZiJin, v);
  }

  static bool Skipped(std::string_view line, const char* header) {
    return StartsWith(line, "-") || StartsWith(line, W(header)) || StartsWith(line, W("━"));
  }

  void TradeLine(std::string_view line) {
    // Trades and closes end at a line that starts with 0. Rows begin with a date such as 20240105
    // and are not mistaken for it.
    if (StartsWith(line, "0")) {
      s_.tradeOpen = false;
      return;
    }
    if (Skipped(line, "成交日期")) return;
    // Field 5 is read but not kept, so the price is field 6 here and not 5 as in the general bill.
    const ScanFields f(CollapseSpaces(line, '|'), "%[^|]|%[^|]|%[^|]|%[^|]|%[^|]|%[^|]|%lf|%d|%lf|%[^|]|%lf");
    TradeRecord r = NewTrade();
    CopyField(r.TradeDate, f.Text(0));
    CopyField(r.Exchange, f.Text(1));
    CopyField(r.Contract, f.Text(2));
    CopyField(r.TradeNumber, f.Text(3));
    CopyField(r.Side, f.Text(4));
    r.Price = f.Number(6);
    r.Volume = f.Integer(7);
    r.Amount = f.Number(8);
    CopyField(r.OpenClose, f.Text(9));
    r.Fee = f.Number(10);
    tables_.ChengJiaoJiLu.push_back(r);
  }

  void CloseLine(std::string_view line) {
    if (StartsWith(line, "0")) {
      s_.closeOpen = false;
      return;
    }
    if (Skipped(line, "平仓日期")) return;
    const ScanFields f(CollapseSpaces(line, '|'), "%[^|]|%[^|]|%[^|]|%[^|]|%[^|]|%lf|%lf|%d|%lf|%lf");
    const CloseRecord r = CloseRow(f, true);
    tables_.PingCangMingXi.push_back(r);
  }

  void PositionLine(std::string_view line) {
    if (StartsWith(line, W("合计"))) {
      s_.positionOpen = false;
      return;
    }
    if (Skipped(line, "成交编号")) return;
    // Each row's profit goes onto the 0 that Parse set, so no member is needed for the sum.
    tables_.ChiCangYingKui.back() += NumberedPositionRow(CollapseSpaces(line, '|'));
  }
};

}  // namespace

// Each call makes a new parser, so nothing but the target's tables, account and state passes from
// one text to the next.
void ParsePipeText(StatementTarget target, std::string_view text) { PipeParser(target).Parse(text); }
void ParseColumnText(StatementTarget target, std::string_view text) { ColumnParser(target).Parse(text); }
void ParseBillText(StatementTarget target, std::string_view text) { BillParser(target).Parse(text); }
void ParseFuturesBillText(StatementTarget target, std::string_view text) { FuturesBillParser(target).Parse(text); }

void ParseStatementText(int backendKind, StatementTarget target, std::string_view text) {
  if (backendKind == 0)
    ParsePipeText(target, text);
  else if (backendKind == 1)
    ParseColumnText(target, text);
  else
    ParseBillText(target, text);
}

namespace {
// A statement file that cannot be read adds nothing.
void FromFile(const std::string& path, const std::function<void(std::string_view)>& parse) {
  // Owns the bytes during the call; the view that `parse` receives ends with it.
  std::string text;
  if (ReadWholeFile(path, &text)) parse(text);
}
}  // namespace

void ParsePipeStatement(StatementTarget t, const std::string& path) {
  // Capturing by reference works because FromFile calls the lambda before it returns.
  FromFile(path, [&](std::string_view s) { ParsePipeText(t, s); });
}
void ParseColumnStatement(StatementTarget t, const std::string& path) {
  FromFile(path, [&](std::string_view s) { ParseColumnText(t, s); });
}
void ParseBillStatement(StatementTarget t, const std::string& path) {
  FromFile(path, [&](std::string_view s) { ParseBillText(t, s); });
}
void ParseFuturesBillStatement(StatementTarget t, const std::string& path) {
  FromFile(path, [&](std::string_view s) { ParseFuturesBillText(t, s); });
}
void ParseStatement(int backendKind, StatementTarget t, const std::string& path) {
  FromFile(path, [&](std::string_view s) { ParseStatementText(backendKind, t, s); });
}

}  // namespace tradeui
