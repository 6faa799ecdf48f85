// The trade session end to end against the stand-in broker library: the login
// sequence from TradeInitialize to the logged-in page, its failures, the
// reconnect refresh, the daily warning, the automatic re-login and the bank chain.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TradeEventSink.h"
#include "TradeSessionHarness.h"
#include "platform/TempFolder.h"
#include "platform/profile/Profile.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/TestDriver.h"
#include "trade/TradeContracts.h"
#include "trade/TraderDll.h"

namespace {

namespace fs = std::filesystem;

// Runs the real handler against recording versions of view and frame, while the broker library
// takes its answers from a script file. Member order matters: script_ and paths_ are built from
// folder_, and handler_ takes frame_, view_ and paths_, so it comes after them.
class TradeLoginSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* data = std::getenv("KALO_TEST_DATA_DIR");
    quotes_ = std::string("quotes=") + (data ? data : ".") + "/quotes.txt";
    Script(quotes_);
    Script("trading_date=20230901");
    // With 11 the login passes its notice and statement without a key press; tests that want those
    // pages to wait script 10. Lines are appended, and the later value for a key takes effect.
    Script("login_flags=11");
    fs::create_directories(paths_.cfgFolder);
    fs::create_directories(paths_.programFolder);
    // The frame needs the way back to the handler before the first login, since the library's
    // events arrive as messages at its window.
    frame_.handler = &handler_;
    ASSERT_EQ(LoadTraderDll(), 1);
    // The counters may already hold counts at this point, so tests compare differences from this
    // base rather than absolute values.
    base_ = TradeEventSink::Counters();
  }
  void TearDown() override {
    UnloadTraderDll();
    // The variable names a file in this test's temporary folder and must not outlive it.
    unsetenv("KALO_TRADEBRIDGE_SCRIPT");
  }
  void Script(const std::string& line) {
    std::ofstream(script_, std::ios::app) << line << "\n";
    setenv("KALO_TRADEBRIDGE_SCRIPT", script_.c_str(), 1);
  }
  // Lets the library answer and the handler react until both are quiet.
  void Pump() {
    // Each side can wake the other: a handled message may send a new request, whose answer posts
    // another message. So the loop first waits for the library and then handles messages, until a
    // round finds none. The limit turns an endless exchange into a failure instead of a hang.
    for (int i = 0; i < 1000; ++i) {
      TradeEventSink::waitIdle()();
      if (platform::ProcessPending() == 0) return;
    }
    FAIL() << "the session never came to rest";
  }
  // Returns when nothing more happens, which need not mean logged in: the session may be resting
  // on a page that waits for the trader, or back at the login page after a failure.
  void LoginAndSettle(const char* password = "111111") {
    handler_.Login(1, "80001", password, "");
    Pump();
  }
  // Pumps first, because a message still in the queue may own a buffer. The check for more than 0
  // keeps the comparison from passing when nothing was allocated at all; badFrees has to stay
  // unchanged as well.
  void ExpectEveryBufferGivenBackOnce() {
    Pump();
    const auto c = TradeEventSink::Counters();
    EXPECT_GT(c.allocated - base_.allocated, 0);
    EXPECT_EQ(c.freed - base_.freed, c.allocated - base_.allocated);
    EXPECT_EQ(c.badFrees - base_.badFrees, 0);
  }
  bool BoxShown(const std::string& part) {
    for (const auto& b : driver_.Dialogs().Boxes()) {
      if (b.text.find(part) != std::string::npos) return true;
    }
    return false;
  }
  int BoxesWith(const std::string& part) {
    int n = 0;
    for (const auto& b : driver_.Dialogs().Boxes()) n += b.text.find(part) != std::string::npos;
    return n;
  }
  // Posts the state to the frame's window without the library's part, so a test can produce
  // sequences such as -1 followed by 0.
  void PostConnectState(int state) {
    PostMessage(frame_.Window(), kUmTradeEvent, MakeTradeEventWParam(teConnectState, false), state);
    Pump();
  }

  platform::TestDriver driver_;
  platform::testing::TempFolder folder_;
  std::string script_ = folder_.path("bridge.ini");
  std::string quotes_;
  TradeSessionPaths paths_{folder_.path("data") + "/", folder_.path("cfg") + "/", folder_.path("prog") + "/",
                           "../svcclient/svcclient", "../svcclient/"};
  RecordingView view_;
  RecordingFrame frame_;
  TradeEventHandler handler_{frame_, view_, paths_};
  TradeBridgeCounters base_{};
};

// The shortest path: no page waits, so a single login call runs from the first notice to the
// logged-in page. The counts checked here come from the scripted quotes and the library's own
// account data.
TEST_F(TradeLoginSequence, BackendKindZeroLogsInWithoutInteraction) {
  LoginAndSettle();
  const auto& m = handler_.Model();
  EXPECT_EQ(m.page, tradepage::kLoggedIn);
  EXPECT_TRUE(m.automationActive);
  EXPECT_FALSE(m.reloginMark);
  EXPECT_EQ(m.investorId, "80001");
  EXPECT_EQ(m.tradingDay, "20230901");
  EXPECT_EQ(m.contracts.size(), 10u);  // the untradable one is left out
  EXPECT_FALSE(m.products.empty());
  EXPECT_EQ(m.orders.size(), 1u);
  EXPECT_EQ(m.trades.size(), 1u);
  EXPECT_EQ(frame_.positionListsClosed, 1);
  EXPECT_EQ(frame_.positionsAdded, 3);
  EXPECT_EQ(m.banks.size(), 2u);
  EXPECT_EQ(m.bankSelected, 0);
  EXPECT_EQ(m.optionShortcuts.size(), 9u);
  EXPECT_EQ(frame_.title, "卡洛星盘 模拟账户");
  EXPECT_EQ(frame_.checkListsFilled, 0);
  // The contract file only carries the table over from the library; once read, it is gone.
  EXPECT_FALSE(fs::exists(handler_.AccountFile("Contract.dat")));
  // The pages of the sequence: notice, terms (passed), waiting for the system notice, the notice (none),
  // waiting for the contracts, orders, trades, positions, done.
  std::vector<int> walked;
  // Repeated showings of one page are folded into one entry, so the comparison is about the order
  // of the pages and not how often each was redrawn.
  for (int p : view_.pages) {
    if (walked.empty() || walked.back() != p) walked.push_back(p);
  }
  EXPECT_EQ(walked, (std::vector<int>{2, 7, 0, 8, 0, 3, 4, 5, 12}));
  // The support client gets "-HIDE-<id>" as one argument, as the main window gives it.
  ASSERT_EQ(driver_.Shell().Events().size(), 1u);
  EXPECT_EQ(driver_.Shell().Events()[0].args, (std::vector<std::string>{"-HIDE-80001", "2"}));
  ExpectEveryBufferGivenBackOnce();

  // A second login in the same run keeps nine key slots, not eighteen.
  handler_.LogOut();
  LoginAndSettle();
  EXPECT_EQ(handler_.Model().page, tradepage::kLoggedIn);
  EXPECT_EQ(handler_.Model().optionShortcuts.size(), 9u);
}

TEST_F(TradeLoginSequence, StatementToConfirmWaitsForTheTrader) {
  // Overrides the 11 from SetUp. The login now stops twice, at the login notice and at the
  // statement, and needs one confirmation for each.
  Script("login_flags=10");
  LoginAndSettle();
  EXPECT_EQ(handler_.Model().page, tradepage::kLoginNotice);
  EXPECT_NE(view_.Text(TradeText::kNotice).find("欢迎"), std::string::npos);
  handler_.ConfirmPressed();
  Pump();
  ASSERT_EQ(handler_.Model().page, tradepage::kStatement);
  EXPECT_NE(view_.Text(TradeText::kNotice).find("交易结算单"), std::string::npos);
  handler_.ConfirmPressed();
  Pump();
  EXPECT_EQ(handler_.Model().page, tradepage::kLoggedIn);
  EXPECT_FALSE(BoxShown("未确认结算单"));
  ExpectEveryBufferGivenBackOnce();
}

TEST_F(TradeLoginSequence, AFailedStatementQueryIsToldAndTheLoginGoesOn) {
  Script("login_flags=10");
  // Makes the library answer the statement query with this error text. The trader sees it in a
  // box, and the login carries on to the end instead of returning to the login page.
  Script("fail.QuerySettlementInfo=结算单服务不可用");
  LoginAndSettle();
  // This confirms the login notice. No second press follows, as there is no statement to wait on.
  handler_.ConfirmPressed();
  Pump();
  EXPECT_EQ(handler_.Model().page, tradepage::kLoggedIn);
  EXPECT_TRUE(BoxShown("未确认结算单"));
  EXPECT_TRUE(BoxShown("结算单服务不可用"));
  ExpectEveryBufferGivenBackOnce();
}

TEST_F(TradeLoginSequence, BrokerTermsWaitForTheTraderAndRefusingLogsOut) {
  // The file is written in GBK, while the view must receive UTF-8: comparing the text below checks
  // the conversion too.
  std::ofstream(paths_.cfgFolder + "brokernote.txt") << platform::GBK("经纪公司条款");
  LoginAndSettle();
  ASSERT_EQ(handler_.Model().page, tradepage::kBrokerTerms);
  EXPECT_EQ(view_.Text(TradeText::kNotice), "经纪公司条款");
  EXPECT_EQ(view_.Text(TradeText::kConfirmButton), "认可");
  EXPECT_EQ(view_.Text(TradeText::kExitButton), "不认可");
  // Refusing the terms ends on the login page with the panel state back at 0, the same end state
  // as a failed login.
  handler_.ExitPressed();
  EXPECT_EQ(handler_.Model().page, tradepage::kLogin);
  EXPECT_EQ(frame_.panelStates.back(), 0);

  // Refusing is not remembered: a fresh login asks for the terms again. Once they are accepted,
  // the button gets its usual caption back.
  LoginAndSettle();
  handler_.ConfirmPressed();
  Pump();
  EXPECT_EQ(handler_.Model().page, tradepage::kLoggedIn);
  EXPECT_EQ(view_.Text(TradeText::kConfirmButton), "确认");
}

TEST_F(TradeLoginSequence, EachFailingStepReturnsToTheLoginStateWithItsText) {
  // Three kinds of failure. "fail" lets the library answer with an error, whose text is shown
  // unchanged. "nullerror" produces the out-of-memory text for that query. "refuse" makes the call
  // itself return a number, shown in brackets: refuse.QueryOrder=7 gives "(7)".
  struct Case {
    const char* script;
    const char* text;
  } cases[] = {
      {"fail.TradeInitialize=密码错误", "密码错误"},
      {"nullerror.QueryContract=1", "查询合约失败，系统内存不足。"},
      {"refuse.QueryContract=5", "查询合约失败 (5) "},
      {"fail.QueryOrder=委托查询失败", "委托查询失败"},
      {"refuse.QueryOrder=7", "查询当日委托失败 (7) "},
      {"nullerror.QueryTrade=1", "查询当日成交失败，系统内存不足。"},
      {"refuse.QueryTrade=8", "查询当日成交失败 (8) "},
      {"fail.QueryInvestorPosition=持仓查询失败", "持仓查询失败"},
      {"refuse.QueryInvestorPosition=9", "查询持仓失败 (9) "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Script only appends, so the file is removed first; otherwise the failures of earlier cases
    // would stay in force and stop the login sooner.
    std::filesystem::remove(script_);
    Script(quotes_);
    Script("login_flags=11");
    Script(c.script);
    // Cleared so that the last state checked below comes from this case. The check for an empty
    // list guards back(), which must not be called on one.
    frame_.panelStates.clear();
    LoginAndSettle();
    EXPECT_EQ(handler_.Model().page, tradepage::kLogin);
    EXPECT_EQ(view_.status(), c.text);
    ASSERT_FALSE(frame_.panelStates.empty());
    EXPECT_EQ(frame_.panelStates.back(), 0);
  }
  // Checked once for all nine cases together, so a buffer lost on any of the failure paths shows
  // here.
  ExpectEveryBufferGivenBackOnce();
}

TEST_F(TradeLoginSequence, ReconnectRefreshesOnceAndTheWarningComesOncePerDay) {
  LoginAndSettle();
  ASSERT_EQ(frame_.positionListsClosed, 1);
  TradeEventSink::Command("drop");
  Pump();
  EXPECT_EQ(handler_.Model().bannerHeight, 22);
  TradeEventSink::Command("reconnect");
  Pump();
  // The count of closed position lists stands for the whole refresh: it goes from 1 to 2. A
  // refresh run twice would give 3.
  EXPECT_EQ(frame_.positionListsClosed, 2);  // orders, trades and positions asked again, once
  EXPECT_EQ(handler_.Model().bannerHeight, 10);
  EXPECT_FALSE(handler_.Model().refreshMark);

  PostConnectState(-1);
  PostConnectState(0);
  EXPECT_EQ(frame_.positionListsClosed, 2);  // -1 then 0 is no reconnect
  // The connection has been lost twice by now, by the drop and by the posted -1, yet the warning
  // appeared once.
  EXPECT_EQ(BoxesWith("本信息每日仅提示一次"), 1);

  // Moves the test clock on by 24 hours in milliseconds, which allows the warning again without
  // waiting.
  driver_.Clock().advance(24ull * 3600 * 1000);
  PostConnectState(-1);
  EXPECT_EQ(BoxesWith("本信息每日仅提示一次"), 2);
  ExpectEveryBufferGivenBackOnce();
}

TEST_F(TradeLoginSequence, ReloginAfterTheServersRequestPassesEveryPage) {
  // Together with the two note files and the automatic orders, this makes every waiting page
  // appear on the first login: four confirmations and then the check list.
  Script("login_flags=10");
  std::ofstream(paths_.cfgFolder + "brokernote.txt") << "terms";
  std::ofstream(paths_.programFolder + "BrokerNote.txt") << "notice";
  // Automatic orders make the login end at the check list instead of going directly to the
  // logged-in page.
  frame_.autoOrders = true;
  LoginAndSettle();
  handler_.ConfirmPressed();  // login notice
  Pump();
  handler_.ConfirmPressed();  // terms
  Pump();
  handler_.ConfirmPressed();  // system notice
  Pump();
  handler_.ConfirmPressed();  // statement
  Pump();
  ASSERT_EQ(handler_.Model().page, tradepage::kCheckList);
  handler_.CheckListConfirmed();
  ASSERT_EQ(handler_.Model().page, tradepage::kLoggedIn);

  // Emptied so that the count of statement pages below covers the second login alone.
  view_.pages.clear();
  TradeEventSink::Command("relogin");
  // Nothing is confirmed from here on: the second login has to get past the pages that waited
  // before by itself, or the session would come to rest on one of them.
  Pump();
  EXPECT_EQ(handler_.Model().page, tradepage::kLoggedIn);
  EXPECT_EQ(handler_.Model().investorId, "80001");
  EXPECT_FALSE(handler_.Model().reloginMark);
  EXPECT_EQ(frame_.checkListsFilled, 1);  // only the first login showed the check page
  EXPECT_EQ(std::count(view_.pages.begin(), view_.pages.end(), tradepage::kStatement), 0);
  ExpectEveryBufferGivenBackOnce();
}

TEST_F(TradeLoginSequence, ReloginKeepsALongPasswordWholeAndTheAccountAsItWas) {
  const std::string password(40, '7');
  // The scripted account expects all 40 characters. If the password were cut anywhere on the way,
  // or when kept for the second login, the library would not accept it.
  Script("account=80001," + password + ",222222,tester");
  LoginAndSettle(password.c_str());
  if (handler_.Model().page == tradepage::kCheckList) handler_.CheckListConfirmed();
  ASSERT_EQ(handler_.Model().page, tradepage::kLoggedIn) << view_.status();
  const std::size_t trades = handler_.Model().trades.size();
  char ref[kOrderRefSize] = {};
  char text[kOrderTextSize] = "手工下单";
  // The library writes the order's reference into ref. The order is filled at once, which adds one
  // trade; that trade marks the account's state before the second login.
  ASSERT_EQ(TraderDll().OrderInsert("rb2310", "", 3721, 1, '0', '0', '1', ref, sizeof ref, text, sizeof text), 0);
  Pump();
  ASSERT_EQ(handler_.Model().trades.size(), trades + 1);

  TradeEventSink::Command("relogin");
  Pump();
  EXPECT_EQ(handler_.Model().page, tradepage::kLoggedIn) << view_.status();
  EXPECT_EQ(handler_.Model().trades.size(), trades + 1);  // the library kept the day's trade
  char again[kOrderRefSize] = {};
  ASSERT_EQ(TraderDll().OrderInsert("rb2310", "", 3721, 1, '0', '0', '1', again, sizeof again, text, sizeof text), 0);
  // Compared as numbers, because as text "10" would sort before "9". A larger reference shows that
  // numbering did not start over, which could give two orders of one day the same reference.
  EXPECT_GT(std::atoi(again), std::atoi(ref));  // references go on
  Pump();
}

TEST_F(TradeLoginSequence, AStatementForAPageThatShowsNoneLeavesNoFile) {
  LoginAndSettle();
  ASSERT_EQ(handler_.Model().page, tradepage::kLoggedIn);
  const std::string folder = TradeEventSink::TempFolder();
  ASSERT_FALSE(folder.empty());
  // The mask drops the special bits. What remains must be exactly the owner's rights, since
  // statements are written to this folder.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  // Asks for a statement while the logged-in page is showing. The answer is not displayed, but its
  // file still has to be removed, so the folder ends up empty.
  ASSERT_EQ(TraderDll().QuerySettlementInfo("", 1, 0), 0);
  Pump();
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(TradeLoginSequence, TheContractTableTakesTheAccountsStopDistancesAndInstrumentZero) {
  // The settings must be in place before the login, because the distances are taken over while the
  // contract table is built.
  fs::create_directories(paths_.dataPrefix + "80001");
  const std::string consign = paths_.dataPrefix + "80001/Consign.ini";
  // The values are stop-loss, take-profit and trailing distance, in that order. The key is the
  // product, so "rb" applies to rb2310. The buy section fills index 0 and the sell section index
  // 1.
  WritePrivateProfileString("AutoBuyStop", "rb", "10,20,5", consign.c_str());
  WritePrivateProfileString("AutoSellStop", "rb", "0,15,3", consign.c_str());
  frame_.firstItem = "cu2309";  // market 0, class 0, code 0: a real instrument
  LoginAndSettle();
  ASSERT_EQ(handler_.Model().page, tradepage::kLoggedIn) << view_.status();
  const CContractInfo* rb = FindContractInfo(handler_.Model().contracts, "rb2310");
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->StopLossTicks[0], 10);
  EXPECT_EQ(rb->TakeProfitTicks[0], 20);
  EXPECT_EQ(rb->TrailTicks[0], 5);
  EXPECT_EQ(rb->StopLossTicks[1], 0);
  EXPECT_EQ(rb->TakeProfitTicks[1], 15);
  EXPECT_EQ(rb->TrailTicks[1], 0);  // no trailing without a stop-loss
  const CContractInfo* cu = FindContractInfo(handler_.Model().contracts, "cu2309");
  ASSERT_NE(cu, nullptr);
  // 0 is a valid Item here and must not be read as "not found". The zero distance below is simply
  // the default, as cu has no settings.
  EXPECT_EQ(cu->Item, 0u);
  EXPECT_EQ(cu->StopLossTicks[0], 0);
}

TEST_F(TradeLoginSequence, BankChainKeepsBanksWithAnAccountAndMasksThem) {
  Script("backend=1");
  Script("floor=5000");
  // Each entry is number, name and account, separated by colons. The third has no account and is
  // left out of the list the trader sees.
  Script("banks=1:银行甲:6222000011112222,2:银行乙:1234,3:银行丙:");
  LoginAndSettle();
  ASSERT_EQ(handler_.Model().page, tradepage::kLoginNotice);  // other back-ends let the trader read it
  handler_.ConfirmPressed();
  Pump();
  const auto& m = handler_.Model();
  ASSERT_EQ(m.page, tradepage::kLoggedIn);
  ASSERT_EQ(m.banks.size(), 2u);
  // All but the last four characters are masked: 16 digits become 12 stars and 2222. An account of
  // just four digits has nothing to mask and is shown as it is.
  EXPECT_EQ(m.bankItems, (std::vector<std::string>{"银行甲 ************2222", "银行乙 1234"}));
  EXPECT_EQ(m.bankSelected, 0);
  EXPECT_EQ(m.withdrawalFloor, 5000);
  char name[64] = {};
  // The bank without an account is still saved in the account's settings file, under its number
  // and in GBK.
  GetPrivateProfileString("Bank", "B3", "", name, sizeof name, handler_.AccountFile("consign.ini").c_str());
  EXPECT_EQ(platform::GbkToUtf8(name), "银行丙");
  ExpectEveryBufferGivenBackOnce();
}

TEST_F(TradeLoginSequence, ALibraryWithoutBanksGoesStraightToTheFloorStep) {
  Script("floor=5000");
  // A null entry means the library does not offer this call. It has to be cleared after SetUp has
  // loaded the table, and the login must step over the bank query instead of calling it.
  TraderDll().QueryBank = nullptr;
  LoginAndSettle();
  EXPECT_EQ(handler_.Model().page, tradepage::kLoggedIn);
  EXPECT_TRUE(handler_.Model().banks.empty());
  EXPECT_EQ(handler_.Model().withdrawalFloor, 0);
}

TEST_F(TradeLoginSequence, AFailedFloorLeavesNoFloorTextOnTheFunds) {
  // The limit is the last thing asked for, and its failure does not undo the login; the floor just
  // stays 0.
  Script("fail.QueryFutureToBankLimit=限额查询失败");
  LoginAndSettle();
  ASSERT_EQ(handler_.Model().page, tradepage::kLoggedIn);
  EXPECT_EQ(handler_.Model().withdrawalFloor, 0);
  ASSERT_EQ(TraderDll().QueryTradingAccount("20230901", 1), 0);
  Pump();
  // With a floor of 0 the funds page must not mention one, but the withdrawable amount still has
  // to be filled in.
  EXPECT_EQ(view_.Text(TradeText::kBankNotice), "");
  EXPECT_NE(view_.Text(TradeText::kBankWithdrawable), "");
  ExpectEveryBufferGivenBackOnce();
}

}  // namespace
