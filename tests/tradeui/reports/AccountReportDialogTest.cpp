// The report dialog against the stand-in broker library, as the trading
// panel opens it after a login: a month's walk through the library and the
// trade event handler, the cache that makes the next report free of library
// calls, failures, and a picture of the report.
#include <gtest/gtest.h>

#include <QDate>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/PackedTime.h"
#include "platform/TempFolder.h"
#include "platform/files/FileApi.h"
#include "platform/qt/QtApplication.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/TestDriver.h"
#include "trade/SettlementReceiver.h"
#include "trade/TradeEventSink.h"
#include "trade/TradeSessionHarness.h"
#include "trade/TraderDll.h"
#include "tradeui/reports/SettleCache.h"
#include "tradeui/reports/StatementText.h"
#include "tradeui/reports/TTongJiDlg.h"

namespace tradeui {
namespace {

namespace fs = std::filesystem;

class AccountReport : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    const char* data = std::getenv("KALO_TEST_DATA_DIR");
    Script(std::string("quotes=") + (data ? data : ".") + "/../../../trade/data/quotes.txt");
    Script("trading_date=20230901");
    Script("login_flags=11");
    for (const char* f : {"data", "cfg", "prog"}) fs::create_directories(folder_.path(f));
    // The install's style sheet beside the report, as in the program folder.
    fs::copy_file(std::string(data ? data : ".") + "/../../../../dist-template/bin/style.css",
                  folder_.path("prog") + "/style.css");
    // 2023-09-02 10:00 in the market.
    driver_.Clock().setUtcMs(platform::UtcMsFromSystemTime(SYSTEMTIME{2023, 9, 0, 2, 2, 0, 0, 0}));
    frame_.handler = &handler_;
    ASSERT_EQ(LoadTraderDll(), 1);
    // The library may stay loaded from an earlier test, its counters with it:
    // each test measures its own buffers from here.
    base_ = TradeEventSink::Counters();
    handler_.Login(1, "80001", "111111", "");
    Pump();
    ASSERT_EQ(handler_.Model().page, tradepage::kLoggedIn);
    setup_.dataPrefix = folder_.path("data") + "/";
    setup_.programFolder = folder_.path("prog") + "/";
    setup_.dateLimit = [] { return PackedDayOf("20230902"); };
    setup_.nonTrading = [](std::uint32_t d) { return PackedDayOfWeek(d) == 0 || PackedDayOfWeek(d) == 6; };
  }
  void TearDown() override {
    UnloadTraderDll();
    unsetenv("KALO_TRADEBRIDGE_SCRIPT");
  }
  // Control lines for the running library (they hold until the logout).
  void Script(const std::string& line) {
    std::ofstream(script_, std::ios::app) << line << "\n";
    setenv("KALO_TRADEBRIDGE_SCRIPT", script_.c_str(), 1);
  }
  void Command(const std::string& line) { TradeEventSink::Command(line.c_str()); }
  void Pump() {
    for (int i = 0; i < 1000; ++i) {
      TradeEventSink::waitIdle()();
      if (platform::ProcessPending() == 0) return;
    }
    FAIL() << "the walk never came to rest";
  }
  std::int64_t Events() { return TradeEventSink::Counters().events; }
  // Every buffer the library gave out since the test began went back once, and nothing else did.
  void ExpectBuffersBack(const char* why) {
    const auto c = TradeEventSink::Counters();
    EXPECT_EQ(c.badFrees - base_.badFrees, 0) << why;
    EXPECT_EQ(c.freed - base_.freed, c.allocated - base_.allocated) << why;
  }
  std::vector<std::string> CachedDays() const {
    std::vector<std::string> days;
    for (const auto& e : fs::directory_iterator(folder_.path("data") + "/80001/settle"))
      days.push_back(e.path().filename().string());
    std::sort(days.begin(), days.end());
    return days;
  }
  bool BoxShown(const std::string& utf8) {
    for (const auto& b : driver_.Dialogs().Boxes())
      if (b.text.find(utf8) != std::string::npos) return true;
    return false;
  }
  void ExpectIdle(const TTongJiDlg& dialog) {
    EXPECT_TRUE(dialog.XPButton1->isEnabled());
    EXPECT_EQ(dialog.XPButton1->text().toStdString(), "生成报告");
    EXPECT_FALSE(dialog.Walk().Running());
  }

  platform::TestDriver driver_;
  platform::testing::TempFolder folder_;
  std::string script_ = folder_.path("bridge.ini");
  TradeSessionPaths paths_{folder_.path("data") + "/", folder_.path("cfg") + "/", folder_.path("prog") + "/",
                           "../svcclient/svcclient", "../svcclient/"};
  RecordingView view_;
  RecordingFrame frame_;
  TradeEventHandler handler_{frame_, view_, paths_};
  ReportSetup setup_;
  TradeBridgeCounters base_{};
};

TEST_F(AccountReport, AMonthThroughTheLibraryThenWhollyFromTheCache) {
  TTongJiDlg dialog(nullptr, setup_);
  EXPECT_EQ(CurrentSettlementReceiver(), &dialog);
  dialog.XPRadioButton3->click();
  const std::int64_t before = Events();
  dialog.XPButton1Click();
  EXPECT_FALSE(dialog.XPButton1->isEnabled());
  Pump();
  ExpectIdle(dialog);
  EXPECT_EQ(dialog.Range().start, "20230803");
  EXPECT_EQ(dialog.Range().end, "20230901");
  // The 22 weekdays, each asked once and cached.
  const auto days = CachedDays();
  ASSERT_EQ(days.size(), 22u);
  EXPECT_EQ(days.front(), "20230803");
  EXPECT_EQ(days.back(), "20230901");
  EXPECT_EQ(Events() - before, 22);
  EXPECT_STREQ(dialog.Account().Id, "80001");
  std::string report;
  ASSERT_TRUE(ReadWholeFile(dialog.ReportFile(), &report));
  EXPECT_NE(report.find(platform::GBK("统计区间: 20230803-20230901")), std::string::npos);
  EXPECT_NE(report.find(platform::GBK("期末持仓")), std::string::npos);
  EXPECT_TRUE(fs::exists(folder_.path("prog") + "/toji.html"));
  EXPECT_TRUE(fs::exists(folder_.path("prog") + "/images/Report_05.bmp"));
  EXPECT_TRUE(Tables().ChengJiaoJiLu.empty());
  EXPECT_EQ(Tables().PriceBegin.size(), 23u);  // the opening and every day's closing equity

  // The same range again: no library call at all, the same report.
  dialog.XPButton1Click();
  Pump();
  ExpectIdle(dialog);
  EXPECT_EQ(Events() - before, 22);
  std::string again;
  ReadWholeFile(dialog.ReportFile(), &again);
  EXPECT_EQ(again, report);
  EXPECT_TRUE(driver_.Dialogs().Boxes().empty());

  // The picture: the report's head cells and the equity curve are on screen.
  dialog.resize(840, 660);
  const QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
  shot.save(QString::fromStdString(folder_.path("report.png")));
  if (const char* out = std::getenv("KALO_SCREENSHOT_DIR"))
    shot.save(QString::fromStdString(std::string(out) + "/account-report.png"));
  int headCells = 0, curve = 0, white = 0;
  for (int y = 77; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb c = shot.pixel(x, y);
      headCells += c == qRgb(0x13, 0x65, 0x8c);
      curve += c == qRgb(255, 127, 40);
      white += c == qRgb(255, 255, 255);
    }
  EXPECT_GT(headCells, 500);
  EXPECT_GT(curve, 50);
  EXPECT_GT(white, shot.width() * (shot.height() - 77) / 3);
}

TEST_F(AccountReport, MissingDaysDamagedCacheAndFailuresEndTheWalkCleanly) {
  Command("statement_missing=20230831");
  TTongJiDlg dialog(nullptr, setup_);
  dialog.XPRadioButton2->click();  // 20230826 .. 20230901
  dialog.XPButton1Click();
  Pump();
  ExpectIdle(dialog);
  EXPECT_EQ(CachedDays(), (std::vector<std::string>{"20230828", "20230829", "20230830", "20230901"}));

  // A damaged entry is dropped, asked again and rewritten.
  const std::string cache = platform::ResolvePath(dialog.CacheFile("20230829"));
  std::ofstream(cache, std::ios::binary) << "not a zlib stream";
  const std::int64_t before = Events();
  dialog.XPButton1Click();
  Pump();
  ExpectIdle(dialog);
  EXPECT_TRUE(BoxShown("20230829"));
  EXPECT_EQ(Events() - before, 2);  // the damaged day and the missing one
  std::string bytes, text;
  ReadWholeFile(cache, &bytes);
  EXPECT_EQ(UncompressSettlement(bytes, &text), CacheRead::kWhole);

  // The library fails a later day: the error is shown, the button comes back,
  // and the next report starts from empty tables.
  Command("statement_missing=");
  fs::remove(platform::ResolvePath(dialog.CacheFile("20230901")));
  Command("fail.QuerySettlementInfo=结算服务暂停");
  dialog.XPButton1Click();
  Pump();
  ExpectIdle(dialog);
  EXPECT_TRUE(BoxShown("结算服务暂停"));
  EXPECT_FALSE(Tables().PriceBegin.empty());
  Command("fail.QuerySettlementInfo=");

  // A refused query says so and leaves the button usable.
  Command("refuse.QuerySettlementInfo=7");
  dialog.XPButton1Click();
  Pump();
  ExpectIdle(dialog);
  EXPECT_TRUE(BoxShown("查询交易日失败，请稍后重试"));
  EXPECT_EQ(Tables().PriceBegin.size(), 4u);  // the cached days only, nothing of the failed report before
  Command("refuse.QuerySettlementInfo=");

  // Every buffer went back to the library once.
  Pump();
  ExpectBuffersBack("");
}

// A dialog closed while its query was out: the answer that comes later is
// for that day, never the statement of the day the next dialog asks for.
TEST_F(AccountReport, AStatementAskedByAClosedDialogNeverFillsAnotherDay) {
  {
    TTongJiDlg first(nullptr, setup_);
    first.XPRadioButton2->click();  // asks for 20230828 first
    first.XPButton1Click();
  }
  TTongJiDlg dialog(nullptr, setup_);
  dialog.XPRadioButton4->click();
  dialog.DateTimePicker1->setDate(QDate(2023, 9, 1));
  dialog.DateTimePicker2->setDate(QDate(2023, 9, 1));
  dialog.XPButton1Click();
  Pump();
  ExpectIdle(dialog);
  ASSERT_EQ(CachedDays(), (std::vector<std::string>{"20230901"}));
  std::string statement;
  ASSERT_TRUE(ReadSettleCache(platform::ResolvePath(dialog.CacheFile("20230901")), &statement));
  EXPECT_NE(statement.find("20230901"), std::string::npos);
  EXPECT_EQ(statement.find("20230828"), std::string::npos) << "the closed dialog's day is not cached as this one";
  std::string report;
  ASSERT_TRUE(ReadWholeFile(dialog.ReportFile(), &report));
  EXPECT_EQ(report.find("20230828"), std::string::npos);
  Pump();
  ExpectBuffersBack("the late answer's buffer went back too");
}

// A statement event nobody asked for names a file: the report leaves it alone.
TEST_F(AccountReport, AStatementNobodyAskedForDeletesNothing) {
  TTongJiDlg dialog(nullptr, setup_);
  // The temporary folder is one of the test's own, so the named file lies
  // outside it wherever the build folder is (a build under /tmp included).
  std::string temp = (fs::temp_directory_path() / "kalo-report-temp-XXXXXX").string();
  ASSERT_NE(::mkdtemp(temp.data()), nullptr);
  const char* oldTemp = std::getenv("TMPDIR");
  const std::string savedTemp = oldTemp ? oldTemp : "";
  ::setenv("TMPDIR", temp.c_str(), 1);
  const std::string victim = (fs::current_path() / "not-a-statement.txt").string();
  std::ofstream(victim) << "keep me";
  static std::string named;
  named = victim;
  handler_.OnTradeEvent(teSettlementInfo, reinterpret_cast<LPARAM>(named.c_str()));
  Pump();
  EXPECT_TRUE(fs::exists(victim));
  fs::remove(victim);
  if (oldTemp != nullptr) {
    ::setenv("TMPDIR", savedTemp.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  fs::remove_all(temp);
}

// One answer lost on the way and one statement the library names but nobody
// can read: the walk goes on past both, the report is made of the other
// days, and the trader is told which days are missing from it and why.
TEST_F(AccountReport, ALostAnswerTimesOutAndAnUnreadableStatementIsReported) {
  TTongJiDlg dialog(nullptr, setup_);
  dialog.XPRadioButton2->click();  // 20230828 .. 20230901
  // The statement answers go nowhere for now.
  std::vector<LPARAM> lost;
  frame_.intercept = [&](WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) != teSettlementInfo) return false;
    lost.push_back(lParam);
    return true;
  };
  dialog.XPButton1Click();
  Pump();
  EXPECT_FALSE(dialog.XPButton1->isEnabled()) << "waits for the first day";
  driver_.RunFor(61'000);  // longer than any answer is waited for
  Pump();
  ASSERT_TRUE(dialog.Walk().Running());
  EXPECT_EQ(dialog.Walk().Current(), "20230829") << "the lost day is given up, the next asked";
  // The next day's answer names a file that cannot be read.
  frame_.intercept = nullptr;
  for (LPARAM l : lost) {
    DeleteLibraryTempFile(reinterpret_cast<const char*>(l));
    TraderDll().TraderDllFree(reinterpret_cast<void*>(l));
  }
  static std::string unreadable;
  unreadable = folder_.path("gone/statement.txt");
  handler_.OnTradeEvent(teSettlementInfo, reinterpret_cast<LPARAM>(unreadable.c_str()));
  Pump();
  ExpectIdle(dialog);
  EXPECT_EQ(CachedDays(), (std::vector<std::string>{"20230830", "20230831", "20230901"}));
  std::string report;
  ASSERT_TRUE(ReadWholeFile(dialog.ReportFile(), &report));
  std::string told;
  for (const auto& b : driver_.Dialogs().Boxes()) told += b.text;
  EXPECT_NE(told.find("20230828"), std::string::npos) << told;
  EXPECT_NE(told.find("20230829"), std::string::npos) << told;
  // Neither day was cached: the next report asks for both again.
  const std::int64_t before = Events();
  dialog.XPButton1Click();
  Pump();
  ExpectIdle(dialog);
  EXPECT_EQ(Events() - before, 2) << "the two missing days are asked again";
  EXPECT_EQ(CachedDays(), (std::vector<std::string>{"20230828", "20230829", "20230830", "20230831", "20230901"}));
}

// An answer that comes after its day was given up is paired with the next
// day's query: the statement names its own day, so it is dropped and the
// next day waits for its own answer.
TEST_F(AccountReport, AnAnswerLaterThanItsWaitIsNotTakenForTheNextDay) {
  TTongJiDlg dialog(nullptr, setup_);
  dialog.XPRadioButton2->click();  // 20230828 .. 20230901
  std::vector<LPARAM> held;
  frame_.intercept = [&](WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) != teSettlementInfo) return false;
    held.push_back(lParam);
    return true;
  };
  dialog.XPButton1Click();
  Pump();
  driver_.RunFor(61'000);  // 20230828 is given up, 20230829 asked
  Pump();
  ASSERT_EQ(dialog.Walk().Current(), "20230829");
  ASSERT_EQ(held.size(), 2u);
  frame_.intercept = nullptr;
  handler_.OnTradeEvent(teSettlementInfo, held[0]);  // 20230828's, late
  Pump();
  EXPECT_EQ(dialog.Walk().Current(), "20230829") << "the late answer was taken for the next day";
  handler_.OnTradeEvent(teSettlementInfo, held[1]);
  Pump();
  ExpectIdle(dialog);
  EXPECT_EQ(CachedDays(), (std::vector<std::string>{"20230829", "20230830", "20230831", "20230901"}));
  for (const std::string& day : CachedDays()) {
    std::string statement;
    ASSERT_TRUE(ReadSettleCache(folder_.path("data") + "/80001/settle/" + day, &statement));
    EXPECT_NE(statement.find(day), std::string::npos) << "the cache of " << day << " holds another day";
  }
  ExpectBuffersBack("every answer's buffer went back");
}

// Another asker's query whose answer was lost long ago has run out: the
// report's answer is the report's, not taken for that old query.
TEST_F(AccountReport, AnAnswerLostLongAgoDoesNotTakeTheReportsAnswer) {
  NoteStatementQuery({});
  driver_.RunFor(kStatementAnswerTimeoutMs + 1000);
  TTongJiDlg dialog(nullptr, setup_);
  dialog.XPRadioButton4->click();
  dialog.DateTimePicker1->setDate(QDate(2023, 9, 1));
  dialog.DateTimePicker2->setDate(QDate(2023, 9, 1));
  dialog.XPButton1Click();
  Pump();
  ExpectIdle(dialog);
  EXPECT_EQ(CachedDays(), (std::vector<std::string>{"20230901"}));
  EXPECT_TRUE(driver_.Dialogs().Boxes().empty());
}

TEST_F(AccountReport, PickedDaysOutOfOrderOrWithoutTradingDaysStartNothing) {
  TTongJiDlg dialog(nullptr, setup_);
  dialog.XPRadioButton4->click();
  dialog.DateTimePicker1->setDate(QDate(2023, 9, 1));
  dialog.DateTimePicker2->setDate(QDate(2023, 8, 31));
  dialog.XPButton1Click();
  EXPECT_TRUE(BoxShown("开始日期必须早于结束日期。  "));
  dialog.DateTimePicker1->setDate(QDate(2023, 8, 26));
  dialog.DateTimePicker2->setDate(QDate(2023, 8, 27));
  dialog.XPButton1Click();
  EXPECT_TRUE(BoxShown("当前日期区间内没有结算信息"));
  ExpectIdle(dialog);
}

TEST_F(AccountReport, ClosingTheDialogStopsTheHandOver) {
  { TTongJiDlg dialog(nullptr, setup_); }
  EXPECT_EQ(CurrentSettlementReceiver(), nullptr);
}

// The report's browser opens its own local page and the pictures beside it;
// a web address clicked in it goes to the user's browser, any other link is
// not followed.
TEST(ReportBrowserLinks, OnlyWebAddressesLeaveTheReport) {
  platform::EnsureQtApplication();
  platform::TestDriver driver;
  platform::testing::TempFolder folder;
  std::ofstream(folder.path("toji.html")) << "<html><body><p>report</p></body></html>";
  ReportBrowser browser(nullptr);
  ASSERT_TRUE(browser.ShowReport(folder.path("toji.html")));
  EXPECT_FALSE(browser.ShowReport(folder.path("missing.html")));
  for (const char* link : {"https://example.invalid/report", "ftp://example.invalid/x", "file:///etc/passwd",
                           "../../etc/passwd", "javascript:alert(1)"})
    emit browser.anchorClicked(QUrl(QString::fromUtf8(link)));
  const auto& events = driver.Shell().Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "https://example.invalid/report");
  EXPECT_NE(browser.toPlainText().indexOf("report"), -1) << "the report stays shown";
}

}  // namespace
}  // namespace tradeui
