// The queries page against the stand-in broker library: default dates, the
// shared minimum interval (also across the tick counter's wrap and with the
// lists' refresh), the trading-hours refusal, the date checks and clamps as
// the library receives them, the manual refresh chain of orders, trades and
// positions, the password change that keeps nothing of the passwords, and
// pictures of the query and password tabs.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <filesystem>

#include "TradingSessionFixture.h"
#include "controls/ControlSetLook.h"
#include "platform/clock/Clock.h"
#include "platform/printing/PrintJob.h"
#include "trade/SettlementReceiver.h"
#include "tradeui/QueryPage.h"

namespace {

using namespace tradeui_testing;

// Pictures go beside the test program's working folder of the start.
const fs::path kPictureFolder = fs::current_path();

class QueryPageTest : public TradingSessionTest {
 protected:
  void SetUp() override {
    TradingSessionTest::SetUp();
    clock_.clock().setMonotonicMs(50'000);
  }
  QueryPage& Page() { return *session_->Pages().Queries(); }
  void OpenTab(int tab) {
    session_->ShowTradePage(5);
    ASSERT_EQ(session_->Model().page, 16);
    ASSERT_TRUE(Page().isVisible());
    Page().SelectTab(tab);
  }
  std::string Status() { return Page().status->text().toStdString(); }
  bool StatusRed() { return Page().status->styleSheet().contains("255,0,0"); }
  std::string Memo() { return Page().memo->toPlainText().toStdString(); }
  // Presses 查询 and lets the answer arrive.
  void Query() {
    Page().query->click();
    Pump();
  }
  void Advance(std::uint64_t ms) { clock_.clock().advance(ms); }

  platform::ScopedFakeClock clock_;
};

TEST_F(QueryPageTest, TabsShowTheirDatesAndHints) {
  LogIn();
  OpenTab(0);
  EXPECT_EQ(Page().firstDate->text().toStdString(), "20230901");
  EXPECT_FALSE(Page().secondDate->isVisible());
  EXPECT_EQ(Status(), "日期格式为YYYYMMDD，如20070801。");
  EXPECT_FALSE(StatusRed());
  Page().SelectTab(1);
  EXPECT_FALSE(Page().firstDate->isVisible());
  EXPECT_TRUE(Page().daily->isChecked());
  EXPECT_TRUE(Page().cfmmc->isVisible());  // the library offers the margin-centre statement
  EXPECT_EQ(Page().secondDate->text().toStdString(), "");
  Page().monthly->click();
  EXPECT_EQ(Page().secondLabel->text().toStdString(), "查询月份:");
  EXPECT_EQ(Status(), "月份格式为YYYYMM，如200708。不填月份则查询当月。");
  Page().SelectTab(2);
  EXPECT_FALSE(Page().firstDate->isVisible() || Page().secondDate->isVisible() || Page().cfmmc->isVisible());
  struct Expected {
    int tab;
    const char *first, *second;
  } dated[] = {{3, "20230826", "20230901"}, {4, "20230802", "20230901"}, {5, "20230802", "20230901"}};
  for (const Expected& e : dated) {
    Page().SelectTab(e.tab);
    EXPECT_EQ(Page().firstLabel->text().toStdString(), "起始日期:");
    EXPECT_EQ(Page().firstDate->text().toStdString(), e.first) << e.tab;
    EXPECT_EQ(Page().secondDate->text().toStdString(), e.second) << e.tab;
  }
  Page().SelectTab(6);
  EXPECT_TRUE(Page().passwordPanel->isVisible());
  EXPECT_FALSE(Page().queryPanel->isVisible());
}

TEST_F(QueryPageTest, QueriesShareOneIntervalWithTheListRefreshAcrossTheTickWrap) {
  LogIn();
  OpenTab(0);
  Query();
  EXPECT_NE(Memo().find("可用资金"), std::string::npos) << Memo();

  // Another query 9.999 s later is refused, and so is a refresh of the lists.
  Advance(9'999);
  Query();
  EXPECT_EQ(Status(), "为减轻对服务器的压力，两次查询之间应间隔 10 秒。");
  EXPECT_TRUE(StatusRed());
  const std::size_t orders = session_->Model().orders.size();
  session_->Pages().RefreshListsClick();
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0].rfind("为减轻对交易服务器的压力，两次查询之间应间隔 10 秒。", 0), 0u);
  EXPECT_EQ(session_->Model().orders.size(), orders) << "nothing was emptied";
  Advance(1);
  Query();
  EXPECT_NE(Memo().find("可用资金"), std::string::npos);

  // Queries 3 s before the 32-bit counter wraps and 7 s after it.
  clock_.clock().setMonotonicMs((1ull << 32) - 3'000);
  Query();
  EXPECT_NE(Memo().find("可用资金"), std::string::npos);
  Advance(6'000);
  Query();
  EXPECT_TRUE(StatusRed()) << "6 s across the wrap";
  Advance(4'000);
  Query();
  EXPECT_FALSE(StatusRed()) << Status();
  EXPECT_NE(Memo().find("可用资金"), std::string::npos);
}

TEST_F(QueryPageTest, HistoryDatesAreCheckedClampedAndRefusedInTradingHours) {
  LogIn();
  OpenTab(3);
  market_.trading = true;
  Query();
  EXPECT_EQ(Status(), "交易时段内不允许查询历史成交。");
  Page().SelectTab(4);
  Advance(10'000);
  Query();
  EXPECT_EQ(Status(), "交易时段内不允许查询交易统计。");
  // Deposits and withdrawals are not held to the trading hours.
  Page().SelectTab(5);
  Advance(10'000);
  Query();
  EXPECT_FALSE(StatusRed()) << Status();
  EXPECT_NE(Memo().find("QueryMoneyHistory 20230802-20230901"), std::string::npos) << Memo();

  market_.trading = false;
  Page().SelectTab(3);
  Page().firstDate->setText("20230901");
  Page().secondDate->setText("20230825");
  Advance(10'000);
  Query();
  EXPECT_EQ(Status(), "查询失败，起始日期应小于等于结束日期。");
  EXPECT_EQ(Memo(), "");

  // A second date after the trading day goes out as the trading day.
  Page().firstDate->setText("20230820");
  Page().secondDate->setText("20230930");
  Advance(10'000);
  Query();
  EXPECT_EQ(Page().secondDate->text().toStdString(), "20230901");
  EXPECT_NE(Memo().find("QueryTrade 20230820-20230901"), std::string::npos) << Memo();

  // Statistics keep their dates.
  Page().SelectTab(4);
  Page().secondDate->setText("20230930");
  Advance(10'000);
  Query();
  EXPECT_NE(Memo().find("QueryTradeStatistics 20230802-20230930"), std::string::npos) << Memo();
}

TEST_F(QueryPageTest, StatementsByDayAndMonthAndALibraryRefusal) {
  LogIn();
  OpenTab(1);
  Page().monthly->click();
  Page().secondDate->setText("202308");
  Query();
  EXPECT_FALSE(StatusRed()) << Status();
  EXPECT_FALSE(Memo().empty()) << "the month statement";
  EXPECT_EQ(Page().secondDate->text().toStdString(), "") << "ready for the next month";
  EXPECT_EQ(Status(), "月份格式为YYYYMM，如200708。不填月份则查询当月。");
  Page().secondDate->clear();
  Advance(10'000);
  Query();
  EXPECT_FALSE(Memo().empty()) << "the month statement of the current month";
  TradeEventSink::Command("refuse.QueryInvestorPositionDetail=5");
  Page().SelectTab(2);
  Advance(10'000);
  Query();
  EXPECT_EQ(Status(), "查询持仓明细失败 (5) ");
  EXPECT_TRUE(StatusRed());
}

TEST_F(QueryPageTest, TheManualRefreshRunsOrdersTradesThenPositions) {
  LogIn();
  Order("rb2310", "3722", "1");
  driver_.Dialogs().AnswerBox(IDYES);
  session_->StdOrder(true);
  Pump();
  const auto& m = session_->Model();
  const std::size_t orders = m.orders.size(), trades = m.trades.size();
  const std::size_t positions = session_->Desk().Book().Entries().size();
  ASSERT_GE(trades, 1u);
  ASSERT_GE(positions, 1u);
  const std::size_t boxes = BoxTexts().size();

  session_->Pages().RefreshListsClick();
  EXPECT_TRUE(m.refreshMark);
  EXPECT_TRUE(m.orders.empty());
  EXPECT_TRUE(m.trades.empty());
  // The positions and their stops stay until the positions list comes.
  EXPECT_EQ(session_->Desk().Book().Entries().size(), positions);
  // A second press while the chain runs (the interval passed) is refused.
  Advance(10'000);
  session_->Pages().RefreshListsClick();
  ASSERT_EQ(BoxTexts().size(), boxes + 1);
  EXPECT_EQ(BoxTexts().back().rfind("前次查询尚未完成，请稍后重试。", 0), 0u);
  Pump();
  EXPECT_FALSE(m.refreshMark);
  EXPECT_EQ(m.orders.size(), orders);
  EXPECT_EQ(m.trades.size(), trades);
  EXPECT_EQ(session_->Desk().Book().Entries().size(), positions);

  // A refused orders query ends the chain at once: the next refresh may run.
  TradeEventSink::Command("refuse.QueryOrder=5");
  Advance(10'000);
  session_->Pages().RefreshListsClick();
  EXPECT_EQ(BoxTexts().back(), "查询当日委托失败 (5) ");
  EXPECT_FALSE(m.refreshMark);
  EXPECT_EQ(session_->Desk().Book().Entries().size(), positions) << "the positions were never asked for";
  TradeEventSink::Command("refuse.QueryOrder=");
  Advance(10'000);
  session_->Pages().RefreshListsClick();
  Pump();
  EXPECT_EQ(m.orders.size(), orders);
}

TEST_F(QueryPageTest, PrintingPutsALineTallerThanAPageAloneAndGoesOn) {
  LogIn();
  OpenTab(0);
  const std::string pdf = folder_.path("memo.pdf");
  platform::PdfPrintHost host(pdf);
  platform::SetPrintHost(&host);
  // A line that wraps into more rows than a page holds, between two short ones.
  Page().memo->setPlainText(QString("first\n") + QString(60000, 'x') + QString("\nlast"));
  Page().print->click();
  platform::SetPrintHost(nullptr);
  std::ifstream f(pdf, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  int pages = 0;
  for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
    pages += bytes.compare(at, 12, "/Type /Pages") == 0 ? 0 : 1;
  EXPECT_EQ(pages, 3) << "first; the long line alone; last";
}

TEST_F(QueryPageTest, PasswordChangeChecksThenForgetsThePasswords) {
  LogIn();
  OpenTab(6);
  QueryPage& p = Page();
  auto fill = [&](int kind, const char* current, const char* fresh, const char* repeat) {
    p.passwordKind->setCurrentIndex(kind);
    p.currentPassword->setText(current);
    p.newPassword->setText(fresh);
    p.repeatPassword->setText(repeat);
    p.change->click();
    Pump();
  };
  struct Refusal {
    int kind;
    const char *current, *fresh, *repeat, *text;
  } refusals[] = {
      {-1, "111111", "222222", "222222", "请选择要修改的密码的类型。  "},
      {0, "", "222222", "222222", "请输入当前密码。  "},
      {0, "111111", "", "", "请输入新密码。  "},
      {0, "111111", "222222", "223222", "两次输入的新密码不一致，请重新输入。  "},
  };
  for (const Refusal& r : refusals) {
    fill(r.kind, r.current, r.fresh, r.repeat);
    EXPECT_EQ(BoxTexts().back(), r.text);
  }
  EXPECT_TRUE(p.newPassword->text().isEmpty() && p.repeatPassword->text().isEmpty()) << "a mismatch empties both";
  EXPECT_EQ(p.newPassword->maxLength(), 40);

  fill(0, "111111", "ab3579", "ab3579");
  EXPECT_EQ(BoxTexts().back(), "修改交易密码成功，下次登录请使用新密码。  ");
  EXPECT_TRUE(p.currentPassword->text().isEmpty() && p.newPassword->text().isEmpty() &&
              p.repeatPassword->text().isEmpty());
  fill(0, "999999", "cd2468", "cd2468");
  EXPECT_EQ(BoxTexts().back(), "原密码不正确，修改密码失败");

  // No file the terminal wrote holds a password.
  session_->Handler().Log().CloseTradeLog();
  for (const auto& e : fs::recursive_directory_iterator(folder_.path(""))) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* secret : {"ab3579", "cd2468", "999999"})
      EXPECT_EQ(bytes.find(secret), std::string::npos) << e.path() << " holds " << secret;
  }
}

// The statement tab (both dates' places, the radio buttons, the three
// buttons) and the password tab, pictured: every button, edit, combo box and
// radio button wears the control set's look. A refused change puts the focus
// on the current password.
TEST_F(QueryPageTest, PicturesOfTheQueryAndPasswordTabsShowTheControlSetsLook) {
  LogIn();
  OpenTab(1);
  Pump();
  for (const auto& [tab, file] : {std::pair<int, const char*>{1, "query_page.png"}, {6, "query_password_page.png"}}) {
    Page().SelectTab(tab);
    Pump();
    const QImage shot = Page().grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.save(QString::fromStdString((kPictureFolder / file).string()), "PNG"));
    EXPECT_EQ(controlstest::StockLooking(Page(), shot), std::vector<std::string>{}) << file;
  }
  Page().newPassword->setFocus();
  Page().passwordKind->setCurrentIndex(0);
  Page().change->click();
  Pump();
  EXPECT_EQ(BoxTexts().back(), "请输入当前密码。  ");
  EXPECT_EQ(Page().window()->focusWidget(), Page().currentPassword);
}

TEST_F(QueryPageTest, PasswordChangeSwitchedOffByTheInstallation) {
  session_.reset();
  std::ofstream(paths_.cfgFolder + "Consign.ini", std::ios::binary) << "[UI]\r\nChangeP=0\r\n";
  session_ = std::make_unique<TradingSession>(frameWidget_.get(), window_.Handle(), market_, paths_);
  window_.session = session_.get();
  session_->Create();
  session_->ToggleTradingPanel();
  session_->PlaceInFrame(0, 0, 1000, 700);
  LogIn();
  OpenTab(6);
  Page().passwordKind->setCurrentIndex(0);
  Page().currentPassword->setText("111111");
  Page().change->click();
  EXPECT_EQ(BoxTexts().back(), "修改密码失败。  ");
}

}  // namespace

namespace {

// A report walk waiting for its statement.
class WaitingReport : public SettlementReceiver {
 public:
  bool Awaits(const StatementQuery& asked) const override { return asked.walk == 7; }
  void OnSettlementStatement(const std::string& fileOrText) override { received.push_back(fileOrText); }
  HWND SettlementWindow() const override { return 0; }
  std::vector<std::string> received;
};

// Every query whose answer comes as a statement answer is noted: a report
// walk that asks after it never takes that answer as its day's statement.
TEST_F(QueryPageTest, AnAnswerToAnotherQueryIsNeverAReportsStatement) {
  LogIn();
  WaitingReport report;
  SetSettlementReceiver(&report);
  struct Case {
    int tab;
    const char* memo;
  };
  market_.trading = false;
  for (const Case& c : {Case{2, "QueryInvestorPositionDetail"}, Case{3, "QueryTrade"}, Case{4, "QueryTradeStatistics"},
                        Case{5, "QueryMoneyHistory"}}) {
    SCOPED_TRACE(c.memo);
    OpenTab(c.tab);
    Advance(10'000);
    Page().query->click();  // its answer is on its way
    NoteStatementQuery({StatementAsker::kReport, "20230901", 7});
    Pump();
    EXPECT_TRUE(report.received.empty()) << "the report took another query's answer";
    EXPECT_NE(Memo().find(c.memo), std::string::npos) << Memo();
    ForgetStatementQueries();
    report.received.clear();
  }
  SetSettlementReceiver(nullptr);
}

}  // namespace
