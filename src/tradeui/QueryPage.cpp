/*
 * Runs the account query page: seven tabs that send dated queries to the trading library, show and
 * print the returned text, and change passwords. TabChanged sets up the fields for a tab and
 * QueryClick sends that tab's query, leaving a running or failure note; the answer comes back
 * later through SetText. Manual queries and manual list refreshes share one minimum interval, kept
 * as a tick in the model and taken through takeQueryTurn. Password texts are held in the three
 * edits only until a change is sent, or the page is reset or destroyed.
 */
#include "tradeui/QueryPage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/clock/Clock.h"
#include "platform/painting/Gdi.h"
#include "platform/printing/PrintJob.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"
#include "trade/SettlementReceiver.h"
#include "trade/TradeEventHandler.h"
#include "trade/TraderDll.h"
#include "tradeui/QueryRules.h"
#include "tradeui/SecretField.h"

namespace tradeui {

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

constexpr const char* kDateHint = "日期格式为YYYYMMDD，如20070801。";
constexpr const char* kStatementDayHint = "日期格式为YYYYMMDD，如20070801。不填日期则查询当日。";
constexpr const char* kStatementMonthHint = "月份格式为YYYYMM，如200708。不填月份则查询当月。";

}  // namespace

// The tab order fixed here is the index that TabChanged, QueryClick, SetText and resizeEvent
// switch on, so inserting or moving a tab means changing all of them.
QueryPage::QueryPage(QWidget* parent, QueryPageContext context) : QWidget(parent), c_(std::move(context)) {
  setObjectName("QueryPage");
  tabs = new controls::TXPTabControl(this);
  tabs->setObjectName("XPTabControl2");
  for (const char* t : {"资金状况", "结算单", "持仓明细", "历史成交", "交易统计", "出入金", "修改密码"})
    tabs->addTab(Q(t));

  queryPanel = new QWidget(this);
  queryPanel->setObjectName("Panel17");
  firstLabel = new QLabel(Q("查询日期:"), queryPanel);
  firstLabel->setObjectName("Label6");
  firstLabel->setGeometry(8, 8, 60, 22);
  firstDate = new controls::TXPEdit(queryPanel);
  firstDate->setObjectName("XPEdit3");
  firstDate->setGeometry(68, 8, 80, 22);
  secondLabel = new QLabel(Q("结束日期:"), queryPanel);
  secondLabel->setObjectName("Label16");
  secondLabel->setGeometry(156, 8, 60, 22);
  secondDate = new controls::TXPEdit(queryPanel);
  secondDate->setObjectName("XPEdit11");
  secondDate->setGeometry(216, 8, 80, 22);
  daily = new controls::TXPRadioButton(queryPanel);
  daily->setText(Q("日结单"));
  daily->setObjectName("XPRadioButton6");
  monthly = new controls::TXPRadioButton(queryPanel);
  monthly->setText(Q("月结单"));
  monthly->setObjectName("XPRadioButton7");
  query = new controls::TXPButton(queryPanel);
  query->setText(Q("查询"));
  query->setObjectName("XPButton27");
  print = new controls::TXPButton(queryPanel);
  print->setText(Q("打印"));
  print->setObjectName("XPButton36");
  cfmmc = new controls::TXPButton(queryPanel);
  cfmmc->setText(Q("监控中心结算单"));
  cfmmc->setObjectName("XPButtonCFMMC");
  status = new QLabel(queryPanel);
  status->setObjectName("Label22");
  memo = new controls::TXPMemo(queryPanel);
  memo->setObjectName("XPMemo3");
  memo->setReadOnly(true);
  // Without wrapping, and with a fixed-width font, the columns of a statement stay aligned.
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont fixed(QStringLiteral("Monospace"));
  fixed.setStyleHint(QFont::TypeWriter);
  fixed.setPixelSize(12);
  memo->setFont(fixed);

  passwordPanel = new QWidget(this);
  passwordPanel->setObjectName("Panel15");
  auto label = [this](const char* text, int y) {
    auto* l = new QLabel(Q(text), passwordPanel);
    l->setGeometry(16, y, 80, 22);
  };
  label("密码类型:", 12);
  passwordKind = new controls::TXPComboBox(passwordPanel);
  passwordKind->setObjectName("XPComboBox2");
  // The item's index is passed to the library as the password kind, so trading must stay 0 and
  // funds 1.
  passwordKind->addItem(Q("交易密码"));
  passwordKind->addItem(Q("资金密码"));
  // No kind is preselected; ChangePasswordClick refuses until the user picks one.
  passwordKind->setCurrentIndex(-1);
  passwordKind->setGeometry(100, 12, 140, 22);
  // Pointers to the members let one loop create all three edits, at y 40, 68 and 96.
  controls::TXPEdit** edits[3] = {&currentPassword, &newPassword, &repeatPassword};
  const char* names[3] = {"XPEdit8", "XPEdit9", "XPEdit10"};
  const char* captions[3] = {"当前密码:", "新密码:", "确认新密码:"};
  for (int i = 0; i < 3; ++i) {
    label(captions[i], 40 + 28 * i);
    auto* e = new controls::TXPEdit(passwordPanel);
    e->setObjectName(names[i]);
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(40);
    e->setGeometry(100, 40 + 28 * i, 140, 22);
    *edits[i] = e;
  }
  change = new controls::TXPButton(passwordPanel);
  change->setText(Q("修改"));
  change->setObjectName("XPButton25");
  change->setGeometry(100, 128, 64, 24);

  // Connected only after every widget exists: adding the first tab already emits currentChanged,
  // and TabChanged would then touch widgets not yet created. The explicit call at the end sets up
  // the initial tab instead.
  connect(tabs, &QTabBar::currentChanged, this, [this] { TabChanged(); });
  connect(daily, &QRadioButton::clicked, this, [this] { StatementKindClick(); });
  connect(monthly, &QRadioButton::clicked, this, [this] { StatementKindClick(); });
  connect(query, &QPushButton::clicked, this, [this] { QueryClick(); });
  connect(print, &QPushButton::clicked, this, [this] { PrintClick(); });
  connect(cfmmc, &QPushButton::clicked, this, [this] { CfmmcClick(); });
  connect(change, &QPushButton::clicked, this, [this] { ChangePasswordClick(); });
  TabChanged();
}

QueryPage::~QueryPage() {
  // The edits are still alive here, as the QWidget base deletes its children after this body has
  // run.
  for (QLineEdit* e : {currentPassword, newPassword, repeatPassword}) e->clear();
}

// Drops passwords and query results, then sets up the first tab afresh even if it is already
// selected.
void QueryPage::Reset() {
  for (QLineEdit* e : {currentPassword, newPassword, repeatPassword}) e->clear();
  memo->clear();
  SelectTab(0);
}

void QueryPage::SelectTab(int tab) {
  // QTabBar emits no currentChanged when the index stays the same, so the setup is run directly in
  // that case.
  if (tabs->currentIndex() == tab)
    TabChanged();
  else
    tabs->setCurrentIndex(tab);
}

// Returns an empty string when the library is not bound or does not offer the date; the buffer
// starts zeroed for that reason.
std::string QueryPage::tradingDay() const {
  char day[16] = {};
  if (TraderDllBound() && TraderDll().GetTradeDate != nullptr) TraderDll().GetTradeDate(day, sizeof day);
  return day;
}

// The limit of 15 counts UTF-8 bytes, not characters.
std::string QueryPage::dateText(const QLineEdit* edit) const { return edit->text().toStdString().substr(0, 15); }

void QueryPage::setStatus(const std::string& utf8, TextColor color) {
  status->setText(Q(utf8));
  status->setStyleSheet(color == TextColor::kRed ? "color:rgb(255,0,0);" : "color:rgb(0,0,255);");
}

// Handles the note and the memo and ignores other controls. Any note colour but red is shown as
// blue.
void QueryPage::SetText(TradeText control, const std::string& utf8, TextColor color) {
  if (control == TradeText::kQueryNote) setStatus(utf8, color == TextColor::kRed ? TextColor::kRed : TextColor::kBlue);
  if (control != TradeText::kQueryMemo) return;
  memo->setPlainText(Q(utf8));
  // A statement arrived: the date field and its hint are ready for the next one.
  if (tabs->currentIndex() == 1) StatementKindClick();
}

void QueryPage::TabChanged() {
  memo->clear();
  const int tab = tabs->currentIndex();
  // Checked again at each tab change, because both the binding and the function's presence decide
  // whether the button can work.
  cfmmc->setVisible(tab == 1 && TraderDllBound() && TraderDll().QueryCFMMC != nullptr);
  // The password tab uses its own panel and returns before any of the date fields are touched.
  if (tab == 6) {
    queryPanel->hide();
    passwordPanel->show();
    passwordPanel->raise();
    currentPassword->setFocus();
    return;
  }
  passwordPanel->hide();
  queryPanel->show();
  // Tab 0 shows only the first date, tab 1 only the second, tab 2 neither, and tabs 3 to 5 both.
  const bool first = tab == 0 || tab >= 3, second = tab >= 1 && tab != 2;
  firstLabel->setVisible(first);
  firstDate->setVisible(first);
  secondLabel->setVisible(second);
  secondDate->setVisible(second);
  daily->setVisible(tab == 1);
  monthly->setVisible(tab == 1);
  const std::string today = tradingDay();
  switch (tab) {
    case 0:
      firstLabel->setText(Q("查询日期:"));
      firstDate->setText(Q(today));
      break;
    case 1:
      secondLabel->setText(Q("查询日期:"));
      secondDate->clear();
      // setChecked does not emit clicked, so StatementKindClick does not run; the label, the empty
      // date and the hint are set here and below.
      daily->setChecked(true);
      break;
    case 3:
    case 4:
    case 5:
      firstLabel->setText(Q("起始日期:"));
      secondLabel->setText(Q("结束日期:"));
      // The history trades start 6 days before the trading day, the statistics and money tabs 30
      // days before it.
      firstDate->setText(Q(DaysBefore(today, tab == 3 ? 6 : 30)));
      secondDate->setText(Q(today));
      break;
    default:
      break;
  }
  setStatus(tab == 2 ? "" : tab == 1 ? kStatementDayHint : kDateHint, TextColor::kBlue);
  // The buttons are placed after the last date field shown, so a change of visible fields needs a
  // new layout. The handler does not read its event, which makes null acceptable.
  resizeEvent(nullptr);
}

// A day has eight digits and a month six, so a date typed for one kind is cleared when the other
// is chosen.
void QueryPage::StatementKindClick() {
  secondDate->clear();
  const bool day = daily->isChecked();
  secondLabel->setText(Q(day ? "查询日期:" : "查询月份:"));
  setStatus(day ? kStatementDayHint : kStatementMonthHint, TextColor::kBlue);
}

// Claims the right to send one manual query. The tick is stored only on success, so a refused
// click does not lengthen the wait.
bool QueryPage::takeQueryTurn() {
  const std::uint32_t now = GetTickCount();
  if (!QueryAllowed(c_.model.lastManualQueryTick, now, c_.intervalMs)) return false;
  c_.model.lastManualQueryTick = QueryTick(now);
  return true;
}

void QueryPage::QueryClick() {
  if (!takeQueryTurn()) {
    char text[160];
    std::snprintf(text, sizeof text, "为减轻对服务器的压力，两次查询之间应间隔 %u 秒。", c_.intervalMs / 1000);
    return setStatus(text, TextColor::kRed);
  }
  // From here the turn is spent, whatever the checks below decide, and the old result is gone
  // before a new one can arrive.
  memo->clear();
  if (!TraderDllBound()) return;
  const TraderDllTable& dll = TraderDll();
  // One query's outcome: its failure with the library's code in red, else its running text in blue.
  auto note = [this](int rc, const char* failed, const char* running) {
    char text[160];
    if (rc != 0) {
      std::snprintf(text, sizeof text, "%s (%i) ", failed, rc);
      return setStatus(text, TextColor::kRed);
    }
    setStatus(running, TextColor::kBlue);
  };
  // Queries answered as a statement answer (event 4) are noted when taken,
  // so each answer is matched to its own query, never to a report walk's.
  auto noteStatement = [&note](int rc, const char* failed, const char* running) {
    // Noting only accepted queries matters: a rejected one gets no answer, and its entry would be
    // matched to the next statement that comes in.
    if (rc == 0) NoteStatementQuery({});
    note(rc, failed, running);
  };
  // The dated queries: the order of the dates, and for the history trades the trading day as the latest date.
  auto datesOk = [this](bool clamp) {
    // The check works on copies and may adjust them. A field is rewritten only if its text
    // differs, so what is shown matches what is sent.
    std::string first = dateText(firstDate), second = dateText(secondDate);
    if (CheckQueryDates(first, second, tradingDay(), clamp) != DateCheck::kOk) {
      setStatus("查询失败，起始日期应小于等于结束日期。", TextColor::kRed);
      return false;
    }
    if (first != dateText(firstDate)) firstDate->setText(Q(first));
    if (second != dateText(secondDate)) secondDate->setText(Q(second));
    return true;
  };
  // Without a callback the market counts as trading, so history trades and statistics are refused
  // rather than let through.
  const bool trading = !c_.tradingNow || c_.tradingNow();
  switch (tabs->currentIndex()) {
    case 0:
      // The account query goes through note, not noteStatement, and is therefore not registered as
      // waiting for a statement answer.
      return note(dll.QueryTradingAccount(dateText(firstDate).c_str(), 0), "查询资金状况失败", "正在查询资金状况...");
    case 1:
      // The library takes 1 for a daily statement and 2 for a monthly one; the date may be empty,
      // as the hint tells the user.
      return noteStatement(dll.QuerySettlementInfo(dateText(secondDate).c_str(), daily->isChecked() ? 1 : 2, 0),
                           "查询结算单失败", "正在查询结算单...");
    case 2:
      return noteStatement(dll.QueryInvestorPositionDetail(), "查询持仓明细失败", "正在查询持仓明细...");
    case 3:
      if (trading) return setStatus("交易时段内不允许查询历史成交。", TextColor::kRed);
      // Only this query clamps its dates to the trading day. The check follows the trading-hours
      // test, so a refused query leaves the fields unchanged.
      if (!datesOk(true)) return;
      return noteStatement(dll.QueryTrade(dateText(firstDate).c_str(), dateText(secondDate).c_str(), 0),
                           "查询历史成交失败", "正在查询历史成交...");
    case 4:
      if (trading) return setStatus("交易时段内不允许查询交易统计。", TextColor::kRed);
      if (!datesOk(false)) return;
      return noteStatement(dll.QueryTradeStatistics(dateText(firstDate).c_str(), dateText(secondDate).c_str()),
                           "查询交易统计失败", "正在查询交易统计...");
    case 5:
      // Money history has no trading-hours restriction, unlike the two tabs before it.
      if (!datesOk(false)) return;
      return noteStatement(dll.QueryMoneyHistory(dateText(firstDate).c_str(), dateText(secondDate).c_str()),
                           "查询出入金失败", "正在查询出入金...");
    default:
      return;
  }
}

void QueryPage::CfmmcClick() {
  if (!TraderDllBound() || TraderDll().QueryCFMMC == nullptr) return;
  const int rc = TraderDll().QueryCFMMC();
  // Only a failure is reported; on success the status line keeps its text.
  if (rc == 0) return;
  char text[96];
  std::snprintf(text, sizeof text, "查监控中心结算单失败 (%i)", rc);
  setStatus(text, TextColor::kRed);
}

// Prints in three passes: measure every memo line, let LayOutMemoPrint assign pages and positions,
// then draw. Both early returns come before the font is created, so they have nothing to release.
void QueryPage::PrintClick() {
  if (!platform::ConfirmPrint(0)) return;
  platform::PrintJob job;
  if (!job.BeginDoc("查询结果")) return;
  HDC dc = job.Canvas();
  // 9 points at the printer's resolution.
  HFONT font = CreateFontA(-(9 * platform::PrintJob::kDpi / 72), 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0,
                           platform::GBK("宋体").c_str());
  std::vector<std::string> lines;
  // The text is converted to GBK because the narrow GDI calls below measure and draw bytes, with
  // lengths in bytes too.
  for (const QString& line : memo->toPlainText().split('\n')) lines.push_back(platform::GBK(line.toStdString()));
  // Extents are measured with the same font the pages use.
  HGDIOBJ old = SelectObject(dc, font);
  std::vector<MemoLineExtent> extents;
  extents.reserve(lines.size());
  for (const std::string& line : lines) {
    SIZE size{};
    // An empty line is measured as one space so that it still has a height and keeps its blank row
    // on paper.
    GetTextExtentPoint32(dc, line.empty() ? " " : line.c_str(), line.empty() ? 1 : static_cast<int>(line.size()),
                         &size);
    extents.push_back({size.cx, size.cy});
  }
  SelectObject(dc, old);
  // The result is read by line index below, so it must hold one place for each extent.
  const std::vector<MemoLinePlace> places = LayOutMemoPrint(extents, job.PageWidth(), job.PageHeight());
  int page = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Pages are only ever added, so the places must come in non-decreasing page order; the loop
    // also covers a jump of more than one page.
    while (page < places[i].page) {
      job.NewPage();
      ++page;
    }
    // The canvas is fetched anew for each line and its font, colour and background mode set again,
    // so nothing relies on settings surviving NewPage.
    dc = job.Canvas();
    old = SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    RECT r{kMemoPrintMargin, places[i].y, job.PageWidth(), places[i].y + places[i].advance};
    // Long lines wrap inside the rectangle, whose height is the advance planned for them.
    // DT_NOPREFIX prints an ampersand as it is instead of underlining the next letter.
    DrawText(dc, lines[i].c_str(), static_cast<int>(lines[i].size()), &r, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
  }
  job.EndDoc();
  // Every SelectObject above has been undone by now; a GDI font must not be deleted while selected
  // into a device context.
  DeleteObject(font);
}

// Shared ending of every refusal after the permission check. The edit is focused last, so it wins
// over whatever the panel callback focuses.
void QueryPage::passwordRefused(const char* text) {
  ::MessageBox(0, text, "错误", MB_ICONERROR);
  if (c_.refocusTradePanel) c_.refocusTradePanel();
  currentPassword->setFocus();
}

// Validates from the cheapest check on and stops at the first failure, so the library is called
// only with a chosen kind, non-empty passwords and matching new entries.
void QueryPage::ChangePasswordClick() {
  if (!c_.passwordChangeAllowed) {
    ::MessageBox(0, "修改密码失败。  ", "错误", MB_ICONERROR);
    return;
  }
  if (passwordKind->currentIndex() < 0) return passwordRefused("请选择要修改的密码的类型。  ");
  if (currentPassword->text().isEmpty()) return passwordRefused("请输入当前密码。  ");
  if (newPassword->text().isEmpty()) return passwordRefused("请输入新密码。  ");
  if (newPassword->text() != repeatPassword->text()) {
    // Only the two new entries are emptied; the current password stays so the user need not type
    // it again.
    newPassword->clear();
    repeatPassword->clear();
    return passwordRefused("两次输入的新密码不一致，请重新输入。  ");
  }
  // The passwords live only for the call: the fields are emptied and the
  // copies overwritten whatever the result; nothing of them is logged.
  int rc = -1;
  {
    // The copies must be made before the edits are cleared. The inner block ends their life before
    // any message box opens and waits for the user.
    const SecretField current(currentPassword, 63), fresh(newPassword, 63);
    for (QLineEdit* e : {currentPassword, newPassword, repeatPassword}) e->clear();
    // If the library or the function is absent, rc keeps its -1 and is reported as a failure like
    // any other code.
    if (TraderDllBound() && TraderDll().ChangePassword != nullptr)
      rc = TraderDll().ChangePassword(passwordKind->currentIndex(), current.c_str(), fresh.c_str());
  }
  if (rc == 0) {
    // The outcome comes as a trade event.
    if (c_.refocusTradePanel) c_.refocusTradePanel();
    currentPassword->setFocus();
    return;
  }
  // The edits are already empty at this point, so a retry means typing all three again.
  char text[96];
  std::snprintf(text, sizeof text, "修改密码失败 (%i) 。  ", rc);
  passwordRefused(text);
}

// Refreshes the lists on the user's request or automatically. Only a manual call is held to the
// query interval and to the pending-refresh check; an automatic one goes straight to the handler
// and keeps the trades.
void QueryPage::RefreshLists(bool manual) {
  if (c_.closeStopDialog) c_.closeStopDialog();
  if (manual) {
    if (!takeQueryTurn()) {
      char text[512];
      std::snprintf(
          text, sizeof text,
          "为减轻对交易服务器的压力，两次查询之间应间隔 %u 秒。\r\n\r\n"
          "刷新当日委托、当日成交和持仓，查询资金、结算单、持仓明细、历史成交、交易统计和出入金等均受此时间间隔限制。"
          "\r\n当日委托、当日成交和持仓均为自动刷新，通常您无需手工刷新，更不必频繁刷新。  ",
          c_.intervalMs / 1000);
      ::MessageBox(0, text, "提示", MB_ICONWARNING);
      if (c_.refocusOrderPanel) c_.refocusOrderPanel();
      return;
    }
    // A refresh still in progress refuses a second one before the trades are cleared, so the list
    // is not emptied under it.
    if (c_.model.refreshMark) {
      ::MessageBox(0,
                   "前次查询尚未完成，请稍后重试。\r\n\r\n建议：当日委托、当日成交和持仓均为自动刷新，"
                   "通常您无需手工刷新，更不必频繁刷新。  ",
                   "提示", MB_ICONWARNING);
      if (c_.refocusOrderPanel) c_.refocusOrderPanel();
      return;
    }
    // The whole chain runs: the trades go now and come back after the
    // orders. The positions, with their stops, stay until their list's
    // first record replaces them: a refused query must not leave none.
    c_.model.trades.clear();
    // The ids and rows are emptied together with the trades so that the three stay consistent.
    c_.model.tradeIds.clear();
    c_.model.tradeRows.clear();
  }
  c_.handler.RefreshOrders(manual);
  if (c_.refreshLists) c_.refreshLists();
}

// Places everything from the current size and tab, and is also called directly by TabChanged.
void QueryPage::resizeEvent(QResizeEvent*) {
  const int w = width(), h = height();
  tabs->setGeometry(0, 0, w, 24);
  queryPanel->setGeometry(0, 26, w, std::max(0, h - 26));
  passwordPanel->setGeometry(queryPanel->geometry());
  const int pw = queryPanel->width(), ph = queryPanel->height();
  // The radio buttons take the first date's place on the statement tab.
  const bool statement = tabs->currentIndex() == 1;
  daily->setGeometry(8, 6, 64, 22);
  monthly->setGeometry(76, 6, 64, 22);
  // On the statement tab the label moves 8 pixels left, to start 8 pixels after the monthly
  // button, which ends at 76 + 64 = 140.
  secondLabel->move(statement ? 148 : 156, 8);
  secondDate->move(statement ? 208 : 216, 8);
  // The buttons follow the last date field shown.
  int x = 8;
  // isHidden reports the field's own flag, while isVisible would be false until the window is
  // shown and would put the buttons at 8. With both dates shown x is 216 + 80 + 8 = 304, on the
  // statement tab 296, on tab 0 156.
  for (const QWidget* w : {static_cast<const QWidget*>(firstDate), static_cast<const QWidget*>(secondDate)})
    if (!w->isHidden()) x = std::max(x, w->x() + w->width() + 8);
  query->setGeometry(x, 7, 56, 24);
  print->setGeometry(x + 60, 7, 56, 24);
  cfmmc->setGeometry(x + 120, 7, 110, 24);
  status->setGeometry(8, 34, std::max(0, pw - 16), 20);
  // A panel height of 300 gives the memo 238, from 56 to 294, leaving a margin of 6; very small
  // panels give 0 rather than a negative size.
  memo->setGeometry(8, 56, std::max(0, pw - 16), std::max(0, ph - 62));
}

}  // namespace tradeui
