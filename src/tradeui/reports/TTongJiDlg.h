// TTongJiDlg: "交易及账户报告", the account report over the last week, the
// last month or two picked days. It walks the trading days of the range,
// takes each day's settlement statement from the account's settle cache or
// asks the trade library for it, parses it into the report tables, and when
// the walk is over writes the HTML report and shows it. At most one exists;
// while it does, the trade event handler hands it the statements.
// GUI thread only.
#pragma once

#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QTextBrowser>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/XPButton.h"
#include "controls/XPRadioButton.h"
#include "platform/windows/TForm.h"
#include "trade/SettlementReceiver.h"
#include "tradeui/reports/ReportWalk.h"
#include "tradeui/reports/StatementParsers.h"

namespace tradeui {

// Where the report reads and writes, and the market's calendar.
struct ReportSetup {
  std::string dataPrefix;                         // user data folder, ends with a separator
  std::string programFolder;                      // report files and pictures (".\\" in the program)
  std::function<std::uint32_t()> dateLimit;       // packed date: days from it on have no statement
  std::function<bool(std::uint32_t)> nonTrading;  // packed date
};
// The program's setup: the market table's futures date and the holiday lists.
ReportSetup DefaultReportSetup(const std::string& dataPrefix);

// A text browser for the local report: GBK pages, pictures and the style
// sheet named with Windows paths relative to the page. A clicked web address
// goes to the user's browser; no other link is followed.
class ReportBrowser : public QTextBrowser {
 public:
  explicit ReportBrowser(QWidget* parent);
  bool ShowReport(const std::string& path);

 protected:
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  std::string folder_;
};

class TTongJiDlg : public platform::TForm, public SettlementReceiver {
 public:
  TTongJiDlg(QWidget* owner, ReportSetup setup);
  ~TTongJiDlg() override;

  void XPRadioButton2Click() { rangeChoice_ = 2; }
  void XPRadioButton3Click() { rangeChoice_ = 3; }
  void XPRadioButton4Click() { rangeChoice_ = 4; }
  void XPButton1Click();

  bool Awaits(const StatementQuery& asked) const override;
  void OnSettlementStatement(const std::string& fileOrText) override;
  HWND SettlementWindow() const override { return Handle(); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // State for the report and its tests.
  const ReportAccount& Account() const { return account_; }
  const ReportRange& Range() const { return walk_.Range(); }
  const ReportWalk& Walk() const { return walk_; }
  std::string CacheFile(const std::string& day) const;
  std::string ReportFile() const { return setup_.programFolder + "toji.txt"; }

  QFrame* Panel1;
  QLabel* Label1;
  controls::TXPRadioButton* XPRadioButton2;
  controls::TXPRadioButton* XPRadioButton3;
  controls::TXPRadioButton* XPRadioButton4;
  QDateEdit* DateTimePicker1;
  QLabel* Label3;
  QDateEdit* DateTimePicker2;
  controls::TXPButton* XPButton1;
  ReportBrowser* CppWebBrowser1;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool FixRange(ReportRange* range);
  // Runs the walk from the current day: cached days at once, then one query.
  void Continue();
  void TakeStatement(const std::string& file);
  // The day a statement names ("yyyymmdd"; empty when it names none).
  std::string StatementDay(const std::string& statement) const;
  void OnWalkOver();
  void OnQueryFailed(WPARAM text);
  // The day's answer did not come in time: the day is given up, the walk goes on.
  void OnAnswerTimeOut();
  void WaitForAnswer(bool on);
  void SetBusy(bool busy);
  void Box(const char* textUtf8, const char* captionUtf8, UINT type);

  ReportSetup setup_;
  ReportAccount account_{};
  ParserState parserState_;
  ReportWalk walk_;
  std::string investorId_;
  int rangeChoice_ = 2;
  std::uint64_t walkId_ = 0;  // names this dialog's current walk in its queries
  bool awaiting_ = false;     // a query of the walk is out and unanswered
  // Days of this walk without a statement in the report, each with why
  // (UTF-8); told to the trader with the report.
  std::vector<std::string> missed_;
};

// Opens the report dialog modally (the trading panel's report entry, while
// an account is logged in).
int ShowAccountReport(QWidget* owner, const ReportSetup& setup);

}  // namespace tradeui
