/*
 * Drives the account report dialog as a state machine between a button click and a finished HTML
 * page. A click clears the shared report tables and starts a walk; Continue then parses cached
 * days in a loop and returns to the message loop as soon as one query is out. The statement's
 * arrival or the answer timer moves the walk on by a day and calls Continue again. When no day is
 * left, a posted message leads to OnWalkOver, which turns the filled tables into the page. The
 * flag awaiting_, walkId_ and the walk's current day together identify the open query.
 */
#include "tradeui/reports/TTongJiDlg.h"

#include <QFile>
#include <QImage>
#include <QUrl>

#include "core/FileHelpers.h"
#include "core/PackedTime.h"
#include "market/MarketRecords.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/TradingCalendar.h"
#include "platform/clock/Clock.h"
#include "platform/clock/TimerTable.h"
#include "platform/files/FileApi.h"
#include "platform/files/SaveFile.h"
#include "platform/painting/GdiObject.h"
#include "platform/shell/DialogHost.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"
#include "trade/TraderDll.h"
#include "tradeui/reports/HtmlReport.h"
#include "tradeui/reports/ReportBuilder.h"
#include "tradeui/reports/SettleCache.h"
#include "tradeui/reports/StatementText.h"

namespace tradeui {
namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The negative height asks for the character height in pixels rather than the cell height. The
// description starts zeroed and the copy stops one byte short, so the face name stays terminated.
QFont SongFont(int pixelHeight) {
  LOGFONTA description{};
  description.lfHeight = -pixelHeight;
  description.lfWeight = 400;
  description.lfCharSet = 134;  // GB2312
  const std::string face = platform::GBK("宋体");
  std::strncpy(description.lfFaceName, face.c_str(), sizeof description.lfFaceName - 1);
  return platform::FontFromDescription(description);
}

// Zero padding gives eight characters for a four-digit year, so 5 March 2024 becomes "20240305"
// and text order equals date order.
std::string DayOf(const QDate& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", d.year(), d.month(), d.day());
  return text;
}

// Gives 0 when the trade library does not offer the function; the result selects how statements
// are parsed and how the statistics and page are built.
int BackendKind() {
  char name[12] = {};
  return TraderDll().GetShortNameOfTradeSystem ? TraderDll().GetShortNameOfTradeSystem(name, sizeof name) : 0;
}

// The buffer starts zeroed, so without the library function the id is empty. Dropped characters
// close the gap: "12.3/4" becomes "1234".
std::string InvestorId() {
  char id[kInvestorTextSize] = {};
  if (TraderDll().GetInvestor) TraderDll().GetInvestor(nullptr, 0, id, sizeof id, nullptr, 0);
  // The id names a folder: nothing that could leave the account's folder.
  std::string safe;
  for (const char* p = id; *p; ++p)
    if (*p != '\\' && *p != '/' && *p != '.' && *p != ':') safe += *p;
  return safe;
}

// Takes the first futures market that has a time. Clearing the low 11 bits removes the part below
// the date, so the limit compares as a whole day.
std::uint32_t FuturesDateLimit() {
  for (int i = 0; i < TDataIO::MarketCount(); ++i) {
    if (TDataIO::MarketRecord(i).type != kMarketFutures) continue;
    if (TMarketData* market = TDataIO::Market(i); market != nullptr && market->MarketTime() != 0)
      return market->MarketTime() & ~0x7FFu;
  }
  // Without a futures market the market's local today is the limit.
  SYSTEMTIME now;
  GetLocalTime(&now);
  return MakePackedTime(now.wYear, now.wMonth, now.wDay);
}

TTongJiDlg* g_openDialog = nullptr;

constexpr std::uintptr_t kAnswerTimer = 1;

}  // namespace

// The limit and the calendar are stored as functions, not values: the limit is worked out anew at
// each report start, so a dialog left open follows the market's date.
ReportSetup DefaultReportSetup(const std::string& dataPrefix) {
  ReportSetup setup;
  setup.dataPrefix = dataPrefix;
  setup.programFolder = ".\\";
  setup.dateLimit = FuturesDateLimit;
  setup.nonTrading = [](std::uint32_t packed) { return IsNonTradingDay(packed, 3) != 0; };
  return setup;
}

// With link opening off, a click does not make the browser load the target in place of the report;
// it just emits anchorClicked, and the handler decides.
ReportBrowser::ReportBrowser(QWidget* parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
    const std::string address = url.toString().toStdString();
    if (!platform::IsWebAddress(address)) return;
    if (platform::ShellHost* shell = platform::CurrentShellHost()) shell->OpenUrl(address);
  });
}

bool ReportBrowser::ShowReport(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  const std::string resolved = platform::ResolvePath(path);
  const std::size_t slash = resolved.rfind('/');
  // Must be set before setHtml, which can call loadResource for the page's style sheet and
  // pictures; they are looked up under this folder.
  folder_ = slash == std::string::npos ? std::string() : resolved.substr(0, slash + 1);
  setHtml(QString::fromStdString(platform::GbkToUtf8(bytes)));
  return true;
}

QVariant ReportBrowser::loadResource(int type, const QUrl& name) {
  // Only files beside the report: no scheme, no way above its folder.
  const std::string relative = platform::Utf8ToGbk(QUrl::fromPercentEncoding(name.toEncoded()).toStdString());
  // The name is percent-decoded before this test, so dots written as escapes are seen too. A
  // one-letter scheme passes, since a drive letter parses as one; the text is still appended to
  // folder_.
  if (name.scheme().size() > 1 || relative.find("..") != std::string::npos) return {};
  const std::string path = platform::ResolvePath(folder_ + platform::ToPosixSeparators(relative));
  if (type == QTextDocument::ImageResource) {
    QImage image(QString::fromStdString(path));
    return image.isNull() ? QVariant() : QVariant(image);
  }
  if (type == QTextDocument::StyleSheetResource) {
    std::string css;
    return ReadWholeFile(path, &css) ? QVariant(QString::fromStdString(platform::GbkToUtf8(css))) : QVariant();
  }
  return {};
}

TTongJiDlg::TTongJiDlg(QWidget* owner, ReportSetup setup) : platform::TForm(owner), setup_(std::move(setup)) {
  setObjectName("TTongJiDlg");
  setWindowTitle(Q("交易及账户报告"));
  resize(840, 660);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFont(SongFont(12));
  setStyleSheet("TTongJiDlg { background: white; }");
  Panel1 = new QFrame(this);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setGeometry(0, 0, 840, 77);
  Label1 = new QLabel(Q("时间范围:"), Panel1);
  Label1->setGeometry(16, 14, 70, 16);
  XPRadioButton2 = new controls::TXPRadioButton(Panel1);
  XPRadioButton2->setText(Q("最近一周"));
  XPRadioButton2->setGeometry(90, 12, 90, 20);
  // The handlers hang on clicked, which a call to setChecked does not emit, so this choice must
  // agree with the initial value 2 of rangeChoice_.
  XPRadioButton2->setChecked(true);
  XPRadioButton3 = new controls::TXPRadioButton(Panel1);
  XPRadioButton3->setText(Q("最近一月"));
  XPRadioButton3->setGeometry(190, 12, 90, 20);
  XPRadioButton4 = new controls::TXPRadioButton(Panel1);
  XPRadioButton4->setText(Q("从"));
  XPRadioButton4->setGeometry(90, 44, 40, 20);
  DateTimePicker1 = new QDateEdit(Panel1);
  DateTimePicker1->setCalendarPopup(true);
  DateTimePicker1->setDisplayFormat(Q("yyyy年M月d日"));
  DateTimePicker1->setGeometry(132, 42, 150, 22);
  Label3 = new QLabel(Q("到"), Panel1);
  Label3->setGeometry(290, 46, 20, 16);
  DateTimePicker2 = new QDateEdit(Panel1);
  DateTimePicker2->setCalendarPopup(true);
  DateTimePicker2->setDisplayFormat(Q("yyyy年M月d日"));
  DateTimePicker2->setGeometry(314, 42, 150, 22);
  XPButton1 = new controls::TXPButton(Panel1);
  XPButton1->setText(Q("生成报告"));
  XPButton1->setGeometry(500, 40, 120, 26);
  XPButton1->setDefault(true);
  CppWebBrowser1 = new ReportBrowser(this);
  CppWebBrowser1->setGeometry(0, 77, 840, 660 - 77);

  SYSTEMTIME now;
  GetLocalTime(&now);
  const QDate today(now.wYear, now.wMonth, now.wDay);
  DateTimePicker2->setDate(today);
  DateTimePicker1->setDate(today.addDays(-30));

  connect(XPRadioButton2, &QAbstractButton::clicked, this, [this] { XPRadioButton2Click(); });
  connect(XPRadioButton3, &QAbstractButton::clicked, this, [this] { XPRadioButton3Click(); });
  connect(XPRadioButton4, &QAbstractButton::clicked, this, [this] { XPRadioButton4Click(); });
  connect(XPButton1, &QPushButton::clicked, this, [this] { XPButton1Click(); });
  // Registered last, when the widgets a statement or a message could touch exist. The destructor
  // undoes both registrations, each just if it still points to this dialog.
  g_openDialog = this;
  SetSettlementReceiver(this);
}

TTongJiDlg::~TTongJiDlg() {
  if (CurrentSettlementReceiver() == this) SetSettlementReceiver(nullptr);
  if (g_openDialog == this) g_openDialog = nullptr;
}

void TTongJiDlg::resizeEvent(QResizeEvent* e) {
  platform::TForm::resizeEvent(e);
  Panel1->setGeometry(0, 0, width(), 77);
  CppWebBrowser1->setGeometry(0, 77, width(), height() - 77);
}

// Needs investorId_, which is set at the start of a report. With prefix "data\" and id 123, the
// day 20240105 gives "data\123\settle\20240105".
std::string TTongJiDlg::CacheFile(const std::string& day) const {
  return setup_.dataPrefix + investorId_ + "\\settle\\" + day;
}

void TTongJiDlg::Box(const char* textUtf8, const char* captionUtf8, UINT type) {
  MessageBox(Handle(), textUtf8, captionUtf8, type);
}

// Picked dates are the one choice that can fail, and the caller then stops before the walk starts.
// A choice other than 3 or 4 means the last week.
bool TTongJiDlg::FixRange(ReportRange* range) {
  const std::int64_t now = platform::UtcNowMs();
  if (rangeChoice_ == 3) {
    *range = LastMonthRange(now);
  } else if (rangeChoice_ == 4) {
    if (!PickedRange(DayOf(DateTimePicker1->date()), DayOf(DateTimePicker2->date()), range)) {
      MessageBox(0, "开始日期必须早于结束日期。  ", "提示", MB_OK);
      return false;
    }
  } else {
    *range = LastWeekRange(now);
  }
  return true;
}

void TTongJiDlg::XPButton1Click() {
  // Continue can show message boxes, which process messages while the walk is running; a second
  // start then would clear tables that are being filled.
  if (walk_.Running()) return;
  // Every report starts from empty tables: a walk that failed half-way
  // leaves nothing behind for this one.
  Tables().Clear();
  parserState_ = ParserState{};
  walk_.Stop();
  static std::uint64_t walks = 0;
  // The counter is static, so it runs on across dialogs: a reopened dialog does not reuse the
  // number of a walk from the one before.
  walkId_ = ++walks;  // answers to the queries of any earlier walk are not this walk's
  awaiting_ = false;
  missed_.clear();
  investorId_ = InvestorId();
  CreateDirectories((setup_.dataPrefix + investorId_ + "\\settle").c_str());
  ReportRange range;
  if (!FixRange(&range)) return;
  // Without a limit function the largest 32-bit value stands in, so no date lies beyond it.
  walk_.Start(range, setup_.dateLimit ? setup_.dateLimit() : 0xFFFFFFFFu, setup_.nonTrading);
  // The first call moves to the first day that has a statement to fetch, so Current is used after
  // it. False here means the range holds no such day.
  if (!walk_.NextReportDay()) {
    Box("当前日期区间内没有结算信息", "提示", MB_OK);
    return;
  }
  SetBusy(true);
  Continue();
}

// Entered with Current on a day not yet handled. It leaves in one of three ways: a query is out, a
// query was refused and the walk stopped, or no day is left.
void TTongJiDlg::Continue() {
  while (walk_.Running()) {
    const std::string cache = CacheFile(walk_.Current());
    if (platform::FileExists(cache)) {
      // Cached days are read back in memory: no file of anyone's is written.
      std::string statement;
      // A readable entry needs no query, so a fully cached range runs through here in one go. An
      // unreadable one falls through to the query below for the same day.
      if (ReadSettleCache(cache, &statement)) {
        ParseStatementText(BackendKind(), {Tables(), account_, parserState_}, statement);
        walk_.NextReportDay();
        continue;
      }
      // A damaged entry is dropped and the day asked for again, so the
      // cache heals instead of cutting this day short for ever.
      platform::DeleteFilePath(cache);
      const std::string text = "缓存的结算单已损坏 (" + walk_.Current() + ")，将重新查询。";
      MessageBox(Handle(), text, "提示", MB_OK | MB_ICONWARNING);
    }
    const std::string day = walk_.Current();
    const int result = TraderDll().QuerySettlementInfo ? TraderDll().QuerySettlementInfo(day.c_str(), 1, 0) : -1;
    if (result != 0) {
      walk_.Stop();
      WaitForAnswer(false);
      Box("查询交易日失败，请稍后重试", "提示", MB_OK);
      SetBusy(false);
      return;
    }
    // The same three values are rebuilt in Awaits and OnAnswerTimeOut to recognise or withdraw
    // this query, so they must change together.
    NoteStatementQuery({StatementAsker::kReport, day, walkId_});
    awaiting_ = true;
    WaitForAnswer(true);
    return;
  }
  // Posted rather than called, so the report is built from the message loop after the button,
  // timer or statement handler that got here has returned.
  PostMessage(Handle(), UM_SETTLEMENT_READY, 0, 0);
}

// Uses Current for both the note and the cache name, so it must run before the walk moves on, and
// before the caller deletes the file.
void TTongJiDlg::TakeStatement(const std::string& file) {
  std::string statement;
  if (!ReadWholeFile(file, &statement)) {
    // Nothing is parsed or cached: the trader is told, and the next report asks again.
    missed_.push_back(walk_.Current() + "（结算单文件无法读取）");
    return;
  }
  ParseStatementText(BackendKind(), {Tables(), account_, parserState_}, statement);
  const std::string cache = CacheFile(walk_.Current());
  // An existing entry is kept. Continue deleted a damaged one before asking, so the fresh
  // statement can take its place.
  if (!platform::FileExists(cache)) SettleFileCompress(file, cache);
}

void TTongJiDlg::WaitForAnswer(bool on) {
  if (on)
    SetTimer(Handle(), kAnswerTimer, static_cast<UINT>(kStatementAnswerTimeoutMs), nullptr);
  else
    KillTimer(Handle(), kAnswerTimer);
}

void TTongJiDlg::OnAnswerTimeOut() {
  // A window timer repeats until killed, so it is stopped first; Continue starts it again if
  // another query goes out.
  WaitForAnswer(false);
  if (!awaiting_ || !walk_.Running()) return;
  awaiting_ = false;
  // Must come before NextReportDay, because the query was noted under the day that is still
  // current.
  ForgetStatementQuery({StatementAsker::kReport, walk_.Current(), walkId_});
  missed_.push_back(walk_.Current() + "（查询无应答）");
  walk_.NextReportDay();
  Continue();
}

// The walk number matters when two walks cover the same day: an answer meant for the earlier one
// has the right day but the wrong number.
bool TTongJiDlg::Awaits(const StatementQuery& asked) const {
  return awaiting_ && walk_.Running() && asked.asker == StatementAsker::kReport && asked.walk == walkId_ &&
         asked.day == walk_.Current();
}

void TTongJiDlg::OnSettlementStatement(const std::string& fileOrText) {
  // Only the answer to the day this walk asked for is taken (the event
  // handler hands over no other).
  if (!awaiting_ || !walk_.Running()) return;
  if (!IsStatementMissingText(fileOrText)) {
    // Answers are paired with queries in order: one that comes after its
    // query was given up is paired with the next day's. The statement names
    // its own day; another day's is dropped, and the day asked for still
    // waits for its own answer, which is due next.
    std::string statement;
    const std::string named = ReadWholeFile(fileOrText, &statement) ? StatementDay(statement) : std::string();
    // Say 20240102 was given up and 20240103 is now asked for: a late statement naming 20240102
    // stops here, with awaiting_ still set and the timer still running from the second query. A
    // statement that names no day, or a file that cannot be read, is taken as the current day's.
    if (!named.empty() && named != walk_.Current()) {
      DeleteLibraryTempFile(fileOrText);
      NoteStatementQuery({StatementAsker::kReport, walk_.Current(), walkId_});
      return;
    }
  }
  // Cleared before parsing and before the walk moves on, so the timer handler no longer counts
  // this day as unanswered.
  awaiting_ = false;
  WaitForAnswer(false);
  // A text saying that no statement exists is no file: the day is passed over without an entry in
  // missed_.
  if (!IsStatementMissingText(fileOrText)) {
    TakeStatement(fileOrText);
    DeleteLibraryTempFile(fileOrText);
  }
  walk_.NextReportDay();
  Continue();
}

std::string TTongJiDlg::StatementDay(const std::string& statement) const {
  // Read by the parser of the back end into tables of its own: the report's
  // tables and the parsers' running state stay as they were.
  ReportTables scratch;
  ReportAccount account = account_;
  ParserState state = parserState_;
  ParseStatementText(BackendKind(), {scratch, account, state}, statement);
  if (scratch.TongJiRiQi.empty()) return {};
  std::string day;
  // Keeps just the digits, so "2024-01-05" gives "20240105". A result that is not eight digits
  // long counts as no day named.
  for (const char c : scratch.TongJiRiQi.front())
    if (c >= '0' && c <= '9') day += c;
  return day.size() == 8 ? day : std::string();
}

LRESULT TTongJiDlg::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Both settlement messages also go on to the base class, while the answer timer is used up here.
  if (msg == UM_SETTLEMENT_READY) OnWalkOver();
  if (msg == UM_SETTLEMENT_INFO) OnQueryFailed(wParam);
  if (msg == WM_TIMER && wParam == kAnswerTimer) {
    OnAnswerTimeOut();
    return 0;
  }
  return platform::TForm::WndProc(msg, wParam, lParam);
}

void TTongJiDlg::OnWalkOver() {
  ReportTables& t = Tables();
  const int kind = BackendKind();
  // The order matters: closes are sorted and the statistics and summary computed before the chart
  // and the page read the tables.
  SortClosesByDate(t);
  BuildCloseStatistics(t, kind);
  ComputeMarkToMarketSummary(t);
  CreateDirectories((setup_.programFolder + "images").c_str());
  DrawEquityChart(t, setup_.programFolder + "images\\Sample.bmp", setup_.programFolder + "images\\Report_05.bmp");
  const ReportHeading heading{std::string(FieldText(account_.Id)), std::string(FieldText(account_.Name)),
                              walk_.Range().start, walk_.Range().end};
  const std::string page = WriteAccountReport(heading, t, kind);
  platform::SaveFile report(ReportFile());
  // The page counts as written when opening, writing and committing all succeed. On failure the
  // browser keeps what it showed, and the tables are cleared at the next start.
  if (!(report.open() && report.write(page) && report.commit())) {
    Box("创建交易成交报告出错，请检查磁盘空间是否足够", "提示", MB_OK);
    SetBusy(false);
    return;
  }
  const std::string shown = setup_.programFolder + "toji.html";
  platform::CopyFilePath(ReportFile(), shown, false);
  CppWebBrowser1->ShowReport(shown);
  t.ClearAfterReport();
  SetBusy(false);
  if (!missed_.empty()) {
    std::string text = "以下交易日的结算单未能取得，报告中不含这些日子：\n";
    for (const std::string& day : missed_) text += "\n" + day;
    missed_.clear();
    Box(text.c_str(), "提示", MB_OK | MB_ICONWARNING);
  }
}

// The message parameter carries a text allocated by the trade library, or 0. It is converted into
// a string of our own first, then handed back to the library to free.
void TTongJiDlg::OnQueryFailed(WPARAM text) {
  std::string message = "查询结算单失败，系统内存不足。";
  if (text != 0) {
    message = platform::GbkToUtf8(reinterpret_cast<const char*>(text));
    TraderDll().TraderDllFree(reinterpret_cast<void*>(text));
  }
  // The walk is stopped before the message box, which processes messages while open: a statement
  // or timer message arriving then finds no running walk and is ignored.
  walk_.Stop();
  awaiting_ = false;
  WaitForAnswer(false);
  MessageBox(Handle(), message, "错误", MB_OK | MB_ICONERROR);
  SetBusy(false);
}

void TTongJiDlg::SetBusy(bool busy) {
  XPButton1->setText(Q(busy ? "查询中，请稍候..." : "生成报告"));
  XPButton1->setEnabled(!busy);
}

// The constructor sets g_openDialog and the destructor clears it, so the test holds for exactly
// the life of the local dialog below. A refused request looks to the caller like a cancelled
// dialog.
int ShowAccountReport(QWidget* owner, const ReportSetup& setup) {
  // One report dialog at a time: a second request brings nothing new.
  if (g_openDialog != nullptr) return IDCANCEL;
  TTongJiDlg dialog(owner, setup);
  return dialog.ShowModal();
}

}  // namespace tradeui
