// Scripted sessions against the stand-in broker library, bound as the
// terminal binds it: the events each request produces, in order, and every
// buffer given back exactly once.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>

#include "TradeEventSink.h"
#include "platform/TempFolder.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/TestDriver.h"
#include "quoteserver/PackedDate.h"
#include "quoteserver/ServerContext.h"
#include "quoteserver/SyntheticMarket.h"
#include "trade/TradeFiles.h"
#include "trade/TraderDll.h"

namespace {

namespace fs = std::filesystem;
using platform::GBK;

bool contains(const std::string& text, const char* utf8) { return text.find(GBK(utf8)) != std::string::npos; }

class TradeBridgeSession : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* data = std::getenv("KALO_TEST_DATA_DIR");
    Script(std::string("quotes=") + (data ? data : ".") + "/quotes.txt");
    Script("trading_date=20230901");
  }
  void TearDown() override {
    UnloadTraderDll();
    unsetenv("KALO_TRADEBRIDGE_SCRIPT");
  }
  // Adds a line to the control file the next login reads.
  void Script(const std::string& line) {
    std::ofstream(script_, std::ios::app) << line << "\n";
    setenv("KALO_TRADEBRIDGE_SCRIPT", script_.c_str(), 1);
  }
  void Login(const char* password = "111111") {
    ASSERT_EQ(LoadTraderDll(), 1);
    // The library may stay in the process from test to test: start it clean and count from here.
    if (!counted_) {
      TradeEventSink::Command("reset");
      base_ = TradeEventSink::Counters();
    }
    counted_ = true;
    ASSERT_EQ(TraderDll().TradeInitialize(sink_.Handle(), kUmTradeEvent, 1, "80001", password, "", "Consign.ini"), 0);
  }
  std::string Place(const char* contract, double price, int volume, char direction, char offset) {
    char ref[kOrderRefSize] = {};
    char text[kOrderTextSize] = "手工下单";
    EXPECT_EQ(TraderDll().OrderInsert(contract, "", price, volume, direction, offset, '1', ref, sizeof ref, text,
                                      sizeof text),
              0);
    return ref;
  }
  // Counters of this test's sessions.
  TradeBridgeCounters Counted() {
    sink_.Settle();
    const auto c = TradeEventSink::Counters();
    return {c.allocated - base_.allocated, c.freed - base_.freed, c.badFrees - base_.badFrees,
            c.dropped - base_.dropped, c.events - base_.events, c.reclaimed - base_.reclaimed};
  }
  void ExpectEveryBufferGivenBackOnce() {
    const auto c = Counted();
    EXPECT_GT(c.allocated, 0);
    EXPECT_EQ(c.freed, c.allocated);
    EXPECT_EQ(c.badFrees, 0);
    EXPECT_EQ(c.dropped, 0);
  }

  platform::TestDriver driver_;
  TradeBridgeCounters base_{};
  bool counted_ = false;
  platform::testing::TempFolder folder_;
  std::string script_ = folder_.path("bridge.ini");
  TradeEventSink sink_;
};

TEST_F(TradeBridgeSession, LoginQueriesOrdersBankAndPasswordProduceTheDocumentedEvents) {
  Login();
  auto events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teConnectState, teServerIndex, teLoginInfo}));
  EXPECT_EQ(events[0].number, 1);
  EXPECT_EQ(events[1].high, 1);  // the server in use
  const auto login = events[2].as<TradeLoginRecord>();
  EXPECT_EQ(std::string(login.Flags, 2), "10");
  EXPECT_TRUE(contains(events[2].file, "欢迎"));
  EXPECT_FALSE(fs::exists(login.NoticeFile));
  char id[kInvestorTextSize] = {}, date[kTradeDateSize] = {};
  ASSERT_EQ(TraderDll().GetInvestor(nullptr, 0, id, sizeof id, nullptr, 0), 0);
  EXPECT_STREQ(id, "80001");
  TraderDll().GetTradeDate(date, sizeof date);
  EXPECT_STREQ(date, "20230901");

  // Statement, confirmation, contracts.
  ASSERT_EQ(TraderDll().QuerySettlementInfo("", 1, 1), 0);
  ASSERT_EQ(TraderDll().SettlementInfoConfirm(), 0);
  ASSERT_EQ(TraderDll().QueryContract(), 0);
  events = sink_.Settle();
  ASSERT_EQ(events.size(), 2u + 11u + 1u);
  EXPECT_EQ(events[0].code, teSettlementInfo);
  EXPECT_TRUE(contains(events[0].file, "交易结算单"));
  EXPECT_EQ(events[1].code, teSettlementConfirm);
  EXPECT_FALSE(events[1].hasBuffer);
  int tradable = 0;
  for (std::size_t i = 2; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].code, teContract);
    tradable += events[i].as<ContractReplyRecord>().Tradable;
  }
  EXPECT_EQ(tradable, 10);
  EXPECT_EQ(events.back().code, teContract);
  EXPECT_FALSE(events.back().hasBuffer);

  // Orders, trades and positions of the day so far.
  ASSERT_EQ(TraderDll().QueryOrder(1), 0);
  ASSERT_EQ(TraderDll().QueryTrade(nullptr, nullptr, 1), 0);
  ASSERT_EQ(TraderDll().QueryInvestorPosition(1), 0);
  events = sink_.Settle();
  EXPECT_EQ(Codes(events), (std::vector<int>{teOrder, teOrder, teTrade, teTrade, teInvestorPosition, teInvestorPosition,
                                             teInvestorPosition, teInvestorPosition}));
  EXPECT_EQ(events[4].as<PositionReplyRecord>().Volume, 3);

  // An order filled in two parts: accepted, then each fill and the new state.
  Script("fill_parts=2");
  TradeEventSink::Command("fill_parts=2");
  const std::string ref = Place("cu2309", 68520, 3, '0', '0');
  EXPECT_EQ(ref, "           2");
  events = sink_.Settle();
  ASSERT_EQ(Codes(events),
            (std::vector<int>{teOrderReturn, teTradeReturn, teOrderReturn, teTradeReturn, teOrderReturn}));
  const auto accepted = events[0].as<CKaloOrderField>();
  EXPECT_EQ(accepted.Status, '3');
  EXPECT_EQ(accepted.SubStatus, '0');
  EXPECT_EQ(accepted.Volume, 3);
  EXPECT_STREQ(accepted.OrderRef, ref.c_str());
  EXPECT_EQ(events[1].as<TradeReplyRecord>().Volume, 1);
  EXPECT_DOUBLE_EQ(events[1].as<TradeReplyRecord>().Price, 68510);  // the ask
  EXPECT_EQ(events[2].as<CKaloOrderField>().Status, '1');
  EXPECT_EQ(events[2].as<CKaloOrderField>().TradedVolume, 1);
  EXPECT_EQ(events[3].as<TradeReplyRecord>().Volume, 2);
  EXPECT_EQ(events[4].as<CKaloOrderField>().Status, '0');
  EXPECT_EQ(events[4].as<CKaloOrderField>().TradedVolume, 3);

  // A resting order and its cancel; a second cancel is refused.
  const std::string resting = Place("rb2310", 3700, 1, '0', '0');
  events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teOrderReturn}));
  auto order = events[0].as<CKaloOrderField>();
  EXPECT_EQ(order.Status, '3');
  ASSERT_EQ(TraderDll().OrderAction(&order, "手工撤单"), 0);
  ASSERT_EQ(TraderDll().OrderAction(&order, "手工撤单"), 0);
  events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teOrderReturn, teOrderActionError}));
  EXPECT_EQ(events[0].as<CKaloOrderField>().Status, '5');
  EXPECT_EQ(events[1].high, 1);
  EXPECT_EQ(std::string(events[1].bytes.c_str()), resting);
  EXPECT_TRUE(contains(events[1].bytes.substr(kCancelErrorTextOffset), "撤单"));

  // A close with nothing to close is rejected with the close-volume text,
  // behind the reference of the order it refuses.
  const std::string refused = Place("SR309", 6840, 1, '1', '1');
  events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teOrderInsertError}));
  EXPECT_EQ(events[0].high, 1);
  EXPECT_EQ(std::string(events[0].bytes.c_str()), refused);
  ASSERT_GT(events[0].bytes.size(), kOrderRefusalTextOffset);
  EXPECT_TRUE(contains(events[0].bytes.substr(kOrderRefusalTextOffset), "超过可平仓数量"));

  // Banks: the list, then the account of one bank.
  ASSERT_EQ(TraderDll().QueryBank(), 0);
  events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teBank, teBank, teBank}));
  const auto bank = events[0].as<CKaloTransferBankField>();
  ASSERT_EQ(TraderDll().QueryBankAccount(&bank), 0);
  events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teBankAccount, teBankAccount}));
  EXPECT_STREQ(events[0].as<CKaloTransferBankField>().BankAccount, "6222000011112222");

  // Password change: the right old password, then a wrong one.
  ASSERT_EQ(TraderDll().ChangePassword(0, "111111", "333333"), 0);
  ASSERT_EQ(TraderDll().ChangePassword(1, "wrong", "444444"), 0);
  events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teChangePassword, teChangePassword}));
  EXPECT_EQ(events[0].high, 0);
  EXPECT_EQ(events[0].number, 0);  // the trade password changed
  EXPECT_EQ(events[1].high, 1);
  EXPECT_TRUE(contains(events[1].text(), "原密码"));

  ExpectEveryBufferGivenBackOnce();
}

TEST_F(TradeBridgeSession, FillNotificationsAndStalePushes) {
  Script("fill_mode=notify");
  Login();
  sink_.Settle();
  const std::string ref = Place("cu2309", 0, 2, '0', '0');  // market order: fills at the ask
  auto events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teOrderReturn, teOrderReturn, teOrderReturn}));
  EXPECT_EQ(events[0].as<CKaloOrderField>().PriceKind, tradecode::kMarketPrice);
  const auto fill = events[1].as<CKaloOrderField>();
  EXPECT_EQ(fill.Volume, 0);
  EXPECT_EQ(fill.TradedVolume, 2);
  EXPECT_EQ(fill.OpenAfterFill, 0);
  EXPECT_DOUBLE_EQ(fill.Price, 68510);
  EXPECT_STRNE(fill.Text190, "");
  EXPECT_STREQ(fill.OrderRef, ref.c_str());
  TradeEventSink::Command("stale");
  events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teOrderReturn}));
  EXPECT_EQ(events[0].as<CKaloOrderField>().TradedVolume, 0);  // older than what the book has
  ExpectEveryBufferGivenBackOnce();
}

TEST_F(TradeBridgeSession, ScriptedFailuresRefusalsAndNullErrorBuffers) {
  Script("nullerror.QueryContract=1");
  Script("fail.QueryOrder=查询委托失败");
  Script("refuse.QueryTrade=7");
  Script("refuse.OrderInsert=9|报单过于频繁");
  Script("statement_missing=20230831");
  Login();
  sink_.Settle();
  ASSERT_EQ(TraderDll().QueryContract(), 0);
  ASSERT_EQ(TraderDll().QueryOrder(0), 0);
  EXPECT_EQ(TraderDll().QueryTrade(nullptr, nullptr, 0), 7);
  ASSERT_EQ(TraderDll().QuerySettlementInfo("20230831", 1, 0), 0);
  ASSERT_EQ(TraderDll().QuerySettlementInfo("20230831", 2, 0), 0);  // that month has one missing day only
  ASSERT_EQ(TraderDll().QuerySettlementInfo("20231001", 2, 0), 0);  // a month not yet made
  auto events = sink_.Settle();
  ASSERT_EQ(Codes(events),
            (std::vector<int>{teContract, teOrder, teSettlementInfo, teSettlementInfo, teSettlementInfo}));
  EXPECT_EQ(events[0].high, 1);
  EXPECT_FALSE(events[0].hasBuffer);
  EXPECT_EQ(events[1].high, 1);
  EXPECT_EQ(events[1].text(), GBK("查询委托失败"));
  EXPECT_TRUE(contains(events[2].text(), "未发布"));
  EXPECT_EQ(events[3].high, 0);
  EXPECT_TRUE(contains(events[3].file, "月结算单"));
  EXPECT_TRUE(contains(events[4].text(), "未生成"));

  char ref[kOrderRefSize] = {};
  char text[kOrderTextSize] = {};
  EXPECT_EQ(TraderDll().OrderInsert("cu2309", "SHFE", 1, 1, '0', '0', '1', ref, sizeof ref, text, sizeof text), 9);
  EXPECT_EQ(std::string(text), GBK("报单过于频繁"));
  ExpectEveryBufferGivenBackOnce();
}

TEST_F(TradeBridgeSession, ConnectionExchangeAndSystemEvents) {
  Script("backend=2");
  Script("closed=CZCE");
  Script("drop_after_login=1");
  Login();
  EXPECT_EQ(Codes(sink_.Settle()),
            (std::vector<int>{teConnectState, teServerIndex, teLoginInfo, teConnectState, teConnectState}));
  EXPECT_EQ(TraderDll().GetShortNameOfTradeSystem(nullptr, 0), 2);
  EXPECT_EQ(TraderDll().ProcessCloseToday("SHFE"), 1);
  EXPECT_EQ(TraderDll().ProcessCloseToday("CFFEX"), 0);
  char exchange[kExchangeIdSize];
  TraderDll().GetExchangeID(3, exchange, sizeof exchange);
  EXPECT_STREQ(exchange, "CFFEX");
  // An exchange that is not open refuses at once.
  char ref[kOrderRefSize] = {};
  char text[kOrderTextSize] = "手工下单";
  EXPECT_NE(TraderDll().OrderInsert("SR309", "", 6851, 1, '0', '0', '1', ref, sizeof ref, text, sizeof text), 0);
  EXPECT_TRUE(contains(text, "未处于开盘状态"));
  for (const char* c :
       {"drop", "reconnect", "exchange_open CFFEX", "exchange_status CZCE", "relogin", "sysmsg 收盘提示"}) {
    TradeEventSink::Command(c);
  }
  const auto events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teConnectState, teConnectState, teExchangeStatus, teExchangeStatus,
                                             teExchangeStatus, teSystemMessage}));
  EXPECT_EQ(events[0].number, -1);
  EXPECT_EQ(events[1].number, 2);
  EXPECT_EQ(events[2].number, 1 | (3 << 16));
  EXPECT_EQ(events[3].number, 2 | (1 << 16));
  EXPECT_EQ(events[4].number, 0);
  EXPECT_EQ(events[5].text(), GBK("收盘提示"));
  ExpectEveryBufferGivenBackOnce();
}

TEST_F(TradeBridgeSession, WrongPasswordFailsTheLoginAndSizedBuffersAreCut) {
  Login("not-the-password");
  const auto events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teConnectState, teServerIndex, teLoginInfo}));
  EXPECT_EQ(events[2].high, 1);
  EXPECT_EQ(events[2].text().find("not-the-password"), std::string::npos);
  EXPECT_EQ(TraderDll().QueryContract(), -1);  // not logged in
  char name[5];
  std::memset(name, 'x', sizeof name);
  TraderDll().GetServerName(0, name, sizeof name);
  EXPECT_EQ(std::strlen(name), 4u);
  ExpectEveryBufferGivenBackOnce();
}

// A session that ends while answers wait in the GUI thread's queue, for a
// window that is still there or already gone: the library takes back every
// buffer not given back, with the file it names, and nothing of the ended
// session is read after it.
TEST_F(TradeBridgeSession, ASessionEndedWithAnswersQueuedTakesTheirBuffersBack) {
  for (const bool windowGone : {false, true}) {
    SCOPED_TRACE(windowGone ? "window gone" : "window there");
    auto window = std::make_unique<TradeEventSink>();
    Login();
    ASSERT_EQ(TraderDll().TradeInitialize(window->Handle(), kUmTradeEvent, 1, "80001", "111111", "", ""), 0);
    SettleTradeSession();
    const std::size_t seen = window->events.size();
    auto files = [] {
      std::size_t n = 0;
      for ([[maybe_unused]] const auto& f : fs::directory_iterator(TradeEventSink::TempFolder())) ++n;
      return n;
    };
    const std::size_t filesBefore = files();
    ASSERT_EQ(TraderDll().QueryTradingAccount("", 1), 0);
    ASSERT_EQ(TraderDll().QueryInvestorPosition(0), 0);
    TradeEventSink::waitIdle()();
    if (windowGone) {
      window.reset();
      platform::ProcessPending();
    }
    FinalizeTrader(window ? window->Handle() : 0);
    platform::ProcessPending();
    if (window) {
      EXPECT_EQ(window->events.size(), seen) << "an event of the ended session was read";
    }
    const auto c = Counted();
    EXPECT_GT(c.reclaimed, 0);
    EXPECT_EQ(c.freed + c.dropped + c.reclaimed, c.allocated);
    EXPECT_EQ(c.badFrees, 0);
    EXPECT_EQ(files(), filesBefore) << "the funds file went with its buffer";
    UnloadTraderDll();
  }
}

TEST_F(TradeBridgeSession, EventsForAWindowThatIsGoneAreFreedByTheLibrary) {
  Login();
  sink_.Settle();
  HWND goneHandle = 0;
  {
    TradeEventSink gone;
    goneHandle = gone.Handle();
  }
  ASSERT_EQ(TraderDll().TradeInitialize(goneHandle, kUmTradeEvent, 0, "80001", "111111", "", ""), 0);
  const auto c = Counted();
  EXPECT_EQ(c.dropped, 1);  // the login record; the two numbers need no freeing
  EXPECT_EQ(c.freed + c.dropped, c.allocated);
}

}  // namespace

namespace {

// Each back-end kind answers with the statement layout the panel's readers
// take for it; the markers are the lines those readers key on.
TEST_F(TradeBridgeSession, StatementsComeInTheLayoutOfTheBackEnd) {
  struct Case {
    const char* setting;
    std::vector<const char*> markers;
  } cases[] = {
      {"backend=0",
       {"客户号：80001  客户名称：模拟账户", "日期：20230901", "期初结存 1000000.00", "成交记录",
        "|20230901|SHFE|cu|2309|买|投|68400.000|1|342000.00|开|34.20|0.00|1|", "|共1条|", "持仓汇总", "期末结存 "}},
      {"backend=1",
       {"客户号:80001 客户名称:模拟账户", "日  期:20230901",
        "上日结存 1000000.00 当日结存: ", "20230901 SHFE cu 2309 买 68400.000 1 开 342000.00 34.20 投 0.00", "共1条",
        "SHFE cu 2309 3 68400.000 0 0.000"}},
      {"backend=2",
       {"客户帐单_交易编码", "80001  模拟账户  20230901  人民币", "客户帐单_资金清单",
        "成交日期  交易所  合约  成交编号  买卖  成交价  手数  成交金额", "持仓盈亏单", "合计"}},
      {"statement_layout=futuresbill",
       {"交易结算单（浮动）", "期货客户帐单_资金清单", "上日帐面资金:1000000.00", "期间入金:0.00", "成交记录单",
        "持仓盈亏单"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    Script(c.setting);
    Login();
    sink_.Settle();
    ASSERT_EQ(TraderDll().QuerySettlementInfo("", 1, 1), 0);
    const auto events = sink_.Settle();
    ASSERT_EQ(Codes(events), (std::vector<int>{teSettlementInfo}));
    for (const char* marker : c.markers) EXPECT_TRUE(contains(events[0].file, marker)) << marker;
    EXPECT_EQ(events[0].file.find("111111"), std::string::npos);  // no password in any file
    TraderDll().TradeFinalize();
  }
  ExpectEveryBufferGivenBackOnce();
}

}  // namespace

namespace {

// The answers of the queries the query page, the order panels and the bank
// page make, each with its payload as the handler reads it.
TEST_F(TradeBridgeSession, FundsVolumesBanksAndReportQueries) {
  Script("price_convention=2");
  Login();
  sink_.Settle();
  CKaloTransferBankField bank{};
  bank.BankID[0] = '1';
  ASSERT_EQ(TraderDll().QueryTradingAccount("20230901", 1), 0);
  ASSERT_EQ(TraderDll().QueryMaxOrderVolume("cu2309", "SHFE", 68500, '1', '0', '1'), 0);
  ASSERT_EQ(TraderDll().QuerySinglePosition("cu2309", '2', '1', 1), 0);
  ASSERT_EQ(TraderDll().QueryInvestorPosition(0), 0);
  // Fund password, then bank password.
  ASSERT_EQ(TraderDll().QueryBankBalance(&bank, "0001", "222222", "333333"), 0);
  ASSERT_EQ(TraderDll().QueryBankBalance(&bank, "0001", "222222", "wrong"), 0);
  ASSERT_EQ(TraderDll().TransferBankToFuture(&bank, "0001", "222222", "333333", 1000), 0);
  ASSERT_EQ(TraderDll().TransferFutureToBank(&bank, "0001", "222222", "333333", 1e12), 0);
  ASSERT_EQ(TraderDll().QueryBankTransferDetail(&bank, "0001"), 0);
  ASSERT_EQ(TraderDll().QueryFutureToBankLimit(&bank, "0001"), 0);
  ASSERT_EQ(TraderDll().QueryCFMMC(), 0);
  ASSERT_EQ(TraderDll().QueryMoneyHistory("20230801", "20230831"), 0);
  ASSERT_EQ(TraderDll().QueryTrade("20230901", "20230901", 0), 0);
  ASSERT_EQ(TraderDll().QueryBrokerNotice(), 0);
  const auto events = sink_.Settle();
  ASSERT_EQ(Codes(events),
            (std::vector<int>{teTradingAccount, teMaxOrderVolume, teSinglePosition, teInvestorPosition,
                              teInvestorPosition, teInvestorPosition, teInvestorPosition, teBankBalance, teBankBalance,
                              teBankToFuture, teFutureToBank, teBankTransferDetail, teFutureToBankLimit, teCfmmc,
                              teSettlementInfo, teSettlementInfo, teBrokerNotice}));
  // Funds: the report file's name, then available and withdrawable funds behind its NUL.
  const TradeEvent& funds = events[0];
  double amounts[2];
  std::memcpy(amounts, funds.bytes.data() + funds.text().size() + 1, sizeof amounts);
  EXPECT_GT(amounts[0], 0);
  EXPECT_DOUBLE_EQ(amounts[1], amounts[0]);
  EXPECT_TRUE(contains(funds.file, "可用资金"));
  const auto max = events[1].as<MaxOrderVolumeRecord>();
  EXPECT_STREQ(max.InstrumentID, "cu2309");
  EXPECT_GT(max.Volume, 0);
  EXPECT_EQ(events[2].as<PositionReplyRecord>().Volume, 3);
  // Open price and position amount: the holding price is the reference price
  // less the amount per unit for a long position.
  const auto position = events[3].as<PositionReplyRecord>();
  EXPECT_EQ(position.DateKind, 2);
  EXPECT_DOUBLE_EQ(position.OpenPrice, 68400);
  EXPECT_DOUBLE_EQ(position.RefPrice, 68500);
  EXPECT_DOUBLE_EQ(position.RefPrice - position.HoldAmount / position.Volume / 5, 68400);
  EXPECT_DOUBLE_EQ(events[7].as<BankBalanceRecord>().Balance, 50000);
  EXPECT_EQ(events[8].high, 1);
  EXPECT_EQ(events[8].text(), GBK("银行密码错误"));
  EXPECT_EQ(events[9].high, 0);
  EXPECT_FALSE(events[9].hasBuffer);  // success without a text
  EXPECT_EQ(events[10].high, 1);
  EXPECT_TRUE(contains(events[11].file, "转帐流水"));
  EXPECT_EQ(events[12].as<std::int32_t>(), 0);
  const auto cfmmc = events[13].as<CfmmcLoginInfo>();
  EXPECT_STREQ(cfmmc.UserID, "80001");
  EXPECT_FALSE(std::string(cfmmc.Password) == "111111");  // a token, never the account password
  EXPECT_TRUE(contains(events[14].file, "期末权益"));
  EXPECT_NE(events[15].file.find("cu2309"), std::string::npos);
  EXPECT_FALSE(events[16].hasBuffer);
  ExpectEveryBufferGivenBackOnce();
}

}  // namespace

namespace {

// A resting order fills once the quote reaches it; closes on the exchange
// that tells today's positions apart are held to the right part.
TEST_F(TradeBridgeSession, RestingOrdersFillOnTheQuoteAndClosesKeepToTheirPart) {
  Login();
  sink_.Settle();
  Place("cu2309", 68500, 1, '0', '0');  // below the ask of 68510: rests
  auto events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teOrderReturn}));
  TradeEventSink::Command("quote cu2309 68495 68490 68500");
  TradeEventSink::Command("match");
  events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teTradeReturn, teOrderReturn}));
  EXPECT_DOUBLE_EQ(events[0].as<TradeReplyRecord>().Price, 68500);
  EXPECT_EQ(events[1].as<CKaloOrderField>().Status, tradecode::kAllTraded);

  // cu2309 long: 2 from yesterday, now 2 of today. SHFE closes each part by its own flag.
  Place("cu2309", 0, 3, '1', '1');  // more than yesterday's 2
  Place("cu2309", 0, 3, '1', '3');  // more than today's 2
  Place("cu2309", 0, 2, '1', '3');
  Place("SR309", 0, 2, '0', '1');  // CZCE: a plain close takes any part
  events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teOrderInsertError, teOrderInsertError, teOrderReturn, teTradeReturn,
                                             teOrderReturn, teOrderReturn, teTradeReturn, teOrderReturn}));
  EXPECT_TRUE(contains(events[0].bytes.substr(kOrderRefusalTextOffset), "超过可平仓数量"));
  EXPECT_TRUE(contains(events[1].bytes.substr(kOrderRefusalTextOffset), "超过可平今数量"));
  ASSERT_EQ(TraderDll().QueryInvestorPosition(0), 0);
  events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teInvestorPosition, teInvestorPosition, teInvestorPosition}));
  EXPECT_STREQ(events[0].as<PositionReplyRecord>().InstrumentID, "cu2309");
  EXPECT_EQ(events[0].as<PositionReplyRecord>().Volume, 2);
  EXPECT_STREQ(events[1].as<PositionReplyRecord>().InstrumentID, "IF2309");
  ExpectEveryBufferGivenBackOnce();
}

// A terminal guards its word prices against rounding with 1e-7 (a buy at
// the ask minus that, a sell at the bid plus it): the exchange matches whole
// ticks, so each is the quote's price and fills at once.
TEST_F(TradeBridgeSession, ALimitAHairOffTheQuoteIsTheQuotesPrice) {
  Login();
  sink_.Settle();
  TradeEventSink::Command("quote cu2309 68495 68490 68500");
  for (const auto& [price, direction, offset] :
       {std::tuple{68500 - 1e-7, '0', '0'}, std::tuple{68490 + 1e-7, '1', '1'}}) {
    Place("cu2309", price, 1, direction, offset);
    const auto events = sink_.Settle();
    ASSERT_EQ(Codes(events), (std::vector<int>{teOrderReturn, teTradeReturn, teOrderReturn})) << direction;
    EXPECT_DOUBLE_EQ(events[1].as<TradeReplyRecord>().Price, direction == '0' ? 68500 : 68490);
  }
  ExpectEveryBufferGivenBackOnce();
}

}  // namespace

namespace {

double AvailableFunds(const TradeEvent& funds) {
  double amounts[2] = {};
  std::memcpy(amounts, funds.bytes.data() + funds.text().size() + 1, sizeof amounts);
  return amounts[0];
}

// The account behaves like a futures account: resting orders hold margin,
// orders rest partly filled, the exchange turns orders down by its rules.
TEST_F(TradeBridgeSession, RestingOrdersHoldMarginAndOrdersBeyondTheFundsAreRefused) {
  Login();
  sink_.Settle();
  // Each order of 6 IF2309 at 3700 (below the ask: it rests) holds 666,000 of margin.
  for (int i = 0; i < 3; ++i) Place("IF2309", 3700, 6, '0', '0');
  auto events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teOrderReturn, teOrderInsertError, teOrderInsertError}));
  EXPECT_EQ(events[0].as<CKaloOrderField>().Status, tradecode::kNoTradeQueueing);
  EXPECT_TRUE(contains(events[1].bytes.substr(kOrderRefusalTextOffset), "可用资金不足"));

  // Cancelled, the order gives its margin back.
  ASSERT_EQ(TraderDll().QueryTradingAccount("", 0), 0);
  const double held = AvailableFunds(sink_.Settle().at(0));
  const CKaloOrderField resting = events[0].as<CKaloOrderField>();
  ASSERT_EQ(TraderDll().OrderAction(&resting, "手工撤单"), 0);
  EXPECT_EQ(sink_.Settle().at(0).as<CKaloOrderField>().Status, tradecode::kCancelled);
  ASSERT_EQ(TraderDll().QueryTradingAccount("", 0), 0);
  EXPECT_NEAR(AvailableFunds(sink_.Settle().at(0)) - held, 3700.0 * 300 * 6 * 0.10, 1e-6);

  // Available funds follow the floating profit: cu2309 long 3, 1000 higher.
  TradeEventSink::Command("quote cu2309 69500 69490 69510");
  ASSERT_EQ(TraderDll().QueryTradingAccount("", 0), 0);
  const double richer = AvailableFunds(sink_.Settle().at(0));
  EXPECT_NEAR(richer - held - 3700.0 * 300 * 6 * 0.10, 3 * 5 * 1000.0 * (1 - 0.10), 1e-6);
  ExpectEveryBufferGivenBackOnce();
}

TEST_F(TradeBridgeSession, APartlyFilledOrderRestsAndIsCancelled) {
  Script("depth=2");
  Login();
  sink_.Settle();
  Place("rb2310", 3721, 5, '0', '0');  // at the ask, but only 2 lots are offered
  auto events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teOrderReturn, teTradeReturn, teOrderReturn}));
  EXPECT_EQ(events[1].as<TradeReplyRecord>().Volume, 2);
  const CKaloOrderField resting = events[2].as<CKaloOrderField>();
  EXPECT_EQ(resting.Status, tradecode::kPartTradedQueueing);
  EXPECT_EQ(resting.TradedVolume, 2);
  ASSERT_EQ(TraderDll().OrderAction(&resting, "手工撤单"), 0);
  events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teOrderReturn}));
  EXPECT_EQ(events[0].as<CKaloOrderField>().Status, tradecode::kCancelled);
  EXPECT_EQ(events[0].as<CKaloOrderField>().TradedVolume, 2);
  ExpectEveryBufferGivenBackOnce();
}

// The walk checks what the terminal sent against this log, from outside.
TEST_F(TradeBridgeSession, TheRequestLogNamesEveryOrderCancelAndQueryItGets) {
  const std::string log = folder_.path("requests.log");
  Script("request_log=" + log);
  Script("depth=1");
  Login();
  sink_.Settle();
  Place("rb2310", 3721, 3, '0', '0');
  Place("cu2309", 68490.5, 2, '1', '3');
  auto events = sink_.Settle();
  const CKaloOrderField resting = events[2].as<CKaloOrderField>();
  ASSERT_EQ(TraderDll().OrderAction(&resting, "手工撤单"), 0);
  ASSERT_EQ(TraderDll().QueryOrder(0), 0);
  // Transfers name their bank and amount, never a password.
  CKaloTransferBankField bank{};
  bank.BankID[0] = '1';
  ASSERT_EQ(TraderDll().TransferBankToFuture(&bank, "0001", "222222", "333333", 1234.5), 0);
  ASSERT_EQ(TraderDll().TransferFutureToBank(&bank, "0001", "222222", "333333", 600), 0);
  sink_.Settle();
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const std::vector<std::string> expected{
      "OrderInsert contract=rb2310 exchange= direction=0 offset=0 hedge=1 price=3721 volume=3",
      "OrderInsert contract=cu2309 exchange= direction=1 offset=3 hedge=1 price=68490.5 volume=2",
      "OrderAction contract=rb2310 ref=" + std::string(resting.OrderRef),
      "QueryOrder",
      "TransferBankToFuture bank=1 amount=1234.5",
      "TransferFutureToBank bank=1 amount=600"};
  EXPECT_EQ(lines, expected);
}

TEST_F(TradeBridgeSession, TheExchangeTurnsDownOrdersByItsRules) {
  Login();
  sink_.Settle();
  struct Case {
    const char* contract;
    double price;
    int volume;
    const char* note;
  } cases[] = {
      {"rb2310", 3720.5, 1, "最小变动价位"},  // tick 1
      {"rb2310", 4200, 1, "涨跌停板"},        // 3720 + 10% is 4092
      {"rb2310", 3300, 1, "涨跌停板"},
      {"rb2310", 3721, 501, "数量超过上限"},
  };
  for (const Case& c : cases) {
    Place(c.contract, c.price, c.volume, '0', '0');
    const auto events = sink_.Settle();
    ASSERT_EQ(Codes(events), (std::vector<int>{teOrderReturn})) << c.note;
    EXPECT_EQ(events[0].as<CKaloOrderField>().Status, tradecode::kCancelled) << c.note;
    EXPECT_TRUE(contains(events[0].as<CKaloOrderField>().Note, c.note)) << c.note;
  }
  ExpectEveryBufferGivenBackOnce();
}

TEST_F(TradeBridgeSession, AScriptedDropLosesItsRequestRefusesWhileDownAndComesBack) {
  Script("fault=drop on=TradeInitialize");
  Script("fault=drop after=2");
  Login();
  auto events = sink_.Settle();
  ASSERT_EQ(Codes(events),
            (std::vector<int>{teConnectState, teServerIndex, teLoginInfo, teConnectState, teConnectState}));
  EXPECT_EQ(events[3].number, -1);
  EXPECT_EQ(events[4].number, 2);
  // The second request from the login meets the drop: it is lost.
  ASSERT_EQ(TraderDll().QueryOrder(0), 0);
  ASSERT_EQ(TraderDll().QueryTrade(nullptr, nullptr, 0), 0);
  events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teOrder, teOrder, teConnectState, teConnectState}));
  EXPECT_EQ(events[2].number, -1);
  EXPECT_EQ(events[3].number, 2);
  // A drop at a named request that comes back later: requests meanwhile are refused.
  TradeEventSink::Command("fault=drop on=QueryInvestorPosition back=400");
  ASSERT_EQ(TraderDll().QueryOrder(0), 0);
  ASSERT_EQ(TraderDll().QueryInvestorPosition(0), 0);
  EXPECT_EQ(TraderDll().QueryOrder(0), -1);
  char ref[kOrderRefSize] = {};
  char text[kOrderTextSize] = {};
  EXPECT_EQ(TraderDll().OrderInsert("cu2309", "", 68510, 1, '0', '0', '1', ref, sizeof ref, text, sizeof text), -1);
  events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teOrder, teOrder, teConnectState, teConnectState}));
  EXPECT_EQ(events[2].number, -1);
  EXPECT_EQ(events[3].number, 2);
  EXPECT_EQ(TraderDll().QueryOrder(0), 0);
  EXPECT_EQ(Codes(sink_.Settle()), (std::vector<int>{teOrder, teOrder}));
  ExpectEveryBufferGivenBackOnce();
}

TEST_F(TradeBridgeSession, PushesOfANamedEventAreLostDelayedOrReordered) {
  Login();
  sink_.Settle();
  auto volumes = [&] {
    std::vector<int> out;
    for (const auto& e : sink_.Settle()) {
      EXPECT_EQ(e.code, teInvestorPosition);
      out.push_back(e.hasBuffer ? e.as<PositionReplyRecord>().Volume : 0);  // 0: the end of the list
    }
    return out;
  };
  ASSERT_EQ(TraderDll().QueryInvestorPosition(0), 0);
  ASSERT_EQ(volumes(), (std::vector<int>{3, 2, 1, 0}));  // cu2309, SR309, IF2309, end
  struct Case {
    const char* fault;
    std::vector<int> arrived;
  } cases[] = {
      {"fault=lose event=11 at=2", {3, 1, 0}},       {"fault=lose event=11 at=3 count=2", {3, 2}},
      {"fault=delay event=11 ms=100", {2, 1, 0, 3}}, {"fault=reorder event=11 at=2", {3, 1, 2, 0}},
      {"fault=lose event=12", {3, 2, 1, 0}},  // another event: the list is whole
  };
  for (const Case& c : cases) {
    TradeEventSink::Command(c.fault);
    ASSERT_EQ(TraderDll().QueryInvestorPosition(0), 0);
    EXPECT_EQ(volumes(), c.arrived) << c.fault;
  }
  TradeEventSink::Command("fault=");
  // The three lost buffers were freed by the library, every other one given back.
  const auto counted = Counted();
  EXPECT_EQ(counted.dropped, 2);  // the lost ends of the list carry no buffer
  EXPECT_EQ(counted.freed + counted.dropped, counted.allocated);
  EXPECT_EQ(counted.badFrees, 0);
}

TEST_F(TradeBridgeSession, AnAcceptedOrderIsRefusedLaterAndARestingOrderFillsWhileAQueryRuns) {
  Script("fault=refuse-order at=2 text=报单被拒绝：风控检查未通过");
  Login();
  sink_.Settle();
  Place("rb2310", 3721, 1, '0', '0');
  const std::string refused = Place("rb2310", 3721, 1, '0', '0');
  EXPECT_NE(refused, "");  // accepted: it has its reference
  auto events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teOrderReturn, teTradeReturn, teOrderReturn, teOrderInsertError}));
  EXPECT_EQ(events[3].high, 1);
  EXPECT_EQ(events[3].text(), refused) << "the refusal names its order";
  EXPECT_EQ(events[3].bytes.substr(kOrderRefusalTextOffset), GBK("报单被拒绝：风控检查未通过") + '\0');

  // A buy resting under the market fills as the position list is asked for:
  // its pushes arrive first, and the list already holds it.
  const std::string resting = Place("cu2309", 68000, 2, '0', '0');
  ASSERT_EQ(Codes(sink_.Settle()), (std::vector<int>{teOrderReturn}));
  TradeEventSink::Command("fault=fill-during QueryInvestorPosition");
  ASSERT_EQ(TraderDll().QueryInvestorPosition(0), 0);
  events = sink_.Settle();
  ASSERT_EQ(Codes(events), (std::vector<int>{teTradeReturn, teOrderReturn, teInvestorPosition, teInvestorPosition,
                                             teInvestorPosition, teInvestorPosition, teInvestorPosition}));
  EXPECT_STREQ(events[0].as<TradeReplyRecord>().OrderRef, resting.c_str());
  EXPECT_DOUBLE_EQ(events[0].as<TradeReplyRecord>().Price, 68000);
  EXPECT_EQ(events[1].as<CKaloOrderField>().Status, tradecode::kAllTraded);
  const auto cu = events[2].as<PositionReplyRecord>();
  EXPECT_STREQ(cu.InstrumentID, "cu2309");
  EXPECT_EQ(cu.Volume, 5);
  ExpectEveryBufferGivenBackOnce();
}

// One named request turned down at once, as a front end that will not take
// it now: the request before and the one after are answered.
TEST_F(TradeBridgeSession, AScriptedRefusalTurnsDownOneRequestOfItsEntry) {
  Script("fault=refuse QueryInvestorPosition at=2 code=-4");
  Login();
  sink_.Settle();
  ASSERT_EQ(TraderDll().QueryInvestorPosition(0), 0);
  EXPECT_EQ(Codes(sink_.Settle()).size(), 4u);  // cu2309, SR309, IF2309, end
  EXPECT_EQ(TraderDll().QueryOrder(0), 0);      // another entry: not counted
  sink_.Settle();
  EXPECT_EQ(TraderDll().QueryInvestorPosition(0), -4);
  EXPECT_TRUE(sink_.Settle().empty());
  ASSERT_EQ(TraderDll().QueryInvestorPosition(0), 0);
  EXPECT_EQ(Codes(sink_.Settle()).size(), 4u);
  ExpectEveryBufferGivenBackOnce();
}

TEST_F(TradeBridgeSession, ScriptedDayLimitsTurnDownPricesOutsideThem) {
  Script("limits=cu2309,68000,69000");
  Login();
  sink_.Settle();
  struct Case {
    double price;
    char status;
  } cases[] = {{67990, tradecode::kCancelled}, {69010, tradecode::kCancelled}, {68000, tradecode::kNoTradeQueueing}};
  // (69010 would fill at the ask of 68510 but is turned down first.)
  for (const Case& c : cases) {
    Place("cu2309", c.price, 1, '0', '0');  // buys under the ask rest, the others are turned down
    const auto events = sink_.Settle();
    ASSERT_EQ(Codes(events), (std::vector<int>{teOrderReturn})) << c.price;
    EXPECT_EQ(events[0].as<CKaloOrderField>().Status, c.status) << c.price;
    if (c.status == tradecode::kCancelled) {
      EXPECT_TRUE(contains(events[0].as<CKaloOrderField>().Note, "涨跌停板")) << c.price;
    }
  }
  // Back to the contract's own limits (68500 +/- 10%).
  TradeEventSink::Command("limits=cu2309,");
  Place("cu2309", 67990, 1, '0', '0');
  EXPECT_EQ(sink_.Settle().at(0).as<CKaloOrderField>().Status, tradecode::kNoTradeQueueing);
  ExpectEveryBufferGivenBackOnce();
}

TEST_F(TradeBridgeSession, ABadControlLineStopsTheSetUpWithOneMessage) {
  struct Case {
    const char* line;
    const char* why;
  } cases[] = {
      {"fault=lose at=2", "lose needs event=E"},
      {"fault=explode", "unknown fault explode"},
      {"fault=drop", "drop needs one of after=N or on=Entry"},
      {"fault=refuse code=-4", "refuse needs the entry of a request"},
      {"fault=delay event=21 ms=soon", "bad value ms=soon"},
      {"fault=reorder event=21 back=5", "key back does not apply to reorder"},
      {"no_such_key=1", "unknown key no_such_key"},
      {"delay_ms=fast", "bad number for delay_ms"},
      {"limits=cu2309,5", "limits needs code,down,up"},
      {"just some words", "no '='"},
  };
  for (const Case& c : cases) {
    fs::remove(script_);
    Script("# a comment and a blank line are fine");
    Script("");
    Script(c.line);
    ASSERT_EQ(LoadTraderDll(), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(TraderDll().TradeInitialize(sink_.Handle(), kUmTradeEvent, 1, "80001", "111111", "", "Consign.ini"),
              0x7ffffffb)
        << c.line;
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(script_ + " line 3: "), std::string::npos) << message;
    EXPECT_NE(message.find(c.why), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_TRUE(sink_.Settle().empty()) << c.line;  // no session was set up
  }
}

// The library's private folder goes when the process that loaded it ends.
// The process is this test program again, run for the scenario below only: it
// logs in (the login notice makes the folder), names the folder and exits.
TEST_F(TradeBridgeSession, ThePrivateFolderGoesWhenTheProcessEnds) {
  if (std::getenv("KALO_BRIDGE_FOLDER_CHILD") != nullptr) {
    Login();
    sink_.Settle();
    const std::string folder = TradeEventSink::TempFolder();
    if (!folder.empty() && fs::is_directory(folder)) std::printf("FOLDER=%s\n", folder.c_str());
    std::fflush(stdout);
    std::exit(0);  // a normal end, the library still loaded
  }
  const std::string command = "KALO_BRIDGE_FOLDER_CHILD=1 /proc/" + std::to_string(getpid()) +
                              "/exe --gtest_filter=TradeBridgeSession.ThePrivateFolderGoesWhenTheProcessEnds";
  FILE* child = ::popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  char line[1024];
  while (std::fgets(line, sizeof line, child) != nullptr) output += line;
  ASSERT_EQ(::pclose(child), 0) << output;
  const auto at = output.find("FOLDER=");
  ASSERT_NE(at, std::string::npos) << "the child named no folder:\n" << output;
  const std::string folder = output.substr(at + 7, output.find('\n', at) - at - 7);
  EXPECT_NE(folder.find("kalo-tradebridge-"), std::string::npos) << folder;
  EXPECT_FALSE(fs::exists(folder)) << folder << " is left behind";
}

TEST_F(TradeBridgeSession, ALaterLoginFindsTheAccountAsItWasLeft) {
  Login();
  sink_.Settle();
  const std::string first = Place("rb2310", 3721, 2, '0', '0');
  sink_.Settle();
  ASSERT_EQ(TraderDll().TradeFinalize(), 0);
  Login();
  sink_.Settle();
  ASSERT_EQ(TraderDll().QueryInvestorPosition(0), 0);
  bool found = false;
  for (const auto& e : sink_.Settle()) {
    if (e.hasBuffer && std::string(e.as<PositionReplyRecord>().InstrumentID) == "rb2310") {
      found = true;
      EXPECT_EQ(e.as<PositionReplyRecord>().Volume, 2);
    }
  }
  EXPECT_TRUE(found);
  ASSERT_EQ(TraderDll().QueryTrade(nullptr, nullptr, 0), 0);
  int trades = 0;
  for (const auto& e : sink_.Settle()) trades += e.hasBuffer;
  EXPECT_EQ(trades, 2);  // the morning's trade and this one
  EXPECT_GT(std::atoi(Place("rb2310", 3721, 1, '1', '0').c_str()), std::atoi(first.c_str()));
  ExpectEveryBufferGivenBackOnce();
}

}  // namespace

namespace {

// The stand-in account on the test quote service's market: the library makes
// the same market from the service's seed, so what the service quotes is what
// the account trades.
class TradeBridgeOnTheServiceMarket : public TradeBridgeSession {
 protected:
  static constexpr std::uint64_t kSeed = 7;
  void SetUp() override {
    // Orders must fill whatever hour the test runs.
    std::ofstream(script_) << "market_seed=" << kSeed << "\nalways_open=1\n";
    setenv("KALO_TRADEBRIDGE_SCRIPT", script_.c_str(), 1);
  }
  // The service's live quote of a futures instrument now.
  quoteserver::Quote QuoteNow(const quoteserver::Instrument& inst) {
    return market_.quoteAt(inst, quoteserver::ServerContext::momentAt(clock_.nowMs()));
  }

  quoteserver::ServerClock clock_;
  quoteserver::SyntheticMarket market_{kSeed, clock_};
};

// A service on a simulated clock (days behind here) is followed with its
// offset: the account's trading day and quotes are the shifted market's.
TEST_F(TradeBridgeOnTheServiceMarket, AClockOffsetFollowsTheServicesSimulatedClock) {
  constexpr std::int64_t kOffsetMs = -9LL * 86400 * 1000;
  std::ofstream(script_) << "market_seed=" << kSeed << "\nmarket_clock_offset_ms=" << kOffsetMs << "\n";
  const quoteserver::ServerClock shifted(quoteserver::ServerClock::kShifted, kOffsetMs);
  const quoteserver::SyntheticMarket market(kSeed, shifted);
  ASSERT_NE(market.today(2), market_.today(2));
  Login();
  sink_.Settle();
  char date[kTradeDateSize] = {};
  TraderDll().GetTradeDate(date, sizeof date);
  EXPECT_EQ(std::string(date), std::to_string(quoteserver::PackedDate::yyyymmdd(market.today(2))));
  ExpectEveryBufferGivenBackOnce();
}

// The service's clock offset that makes its market time now the given
// Beijing time.
std::int64_t OffsetToMarketTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour - 8;
  t.tm_min = minute;
  t.tm_sec = second;
  const std::int64_t target = static_cast<std::int64_t>(timegm(&t)) * 1000;
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return target - now;
}

// The exchange follows the service's sessions: in the midday break a buy at
// the day's upper limit is taken and rests, a "match" leaves it resting, and
// it fills when the afternoon session opens; with always_open=1 it fills at
// once whatever the hour.
TEST_F(TradeBridgeOnTheServiceMarket, OrdersRestWhileTheExchangeIsClosedAndFillAtTheOpen) {
  struct Case {
    const char* name;
    int hour, minute, second;
    bool alwaysOpen;
    bool fillsAtOnce, fillsLater;
  } cases[] = {
      {"the midday break", 12, 23, 0, false, false, false},
      {"two seconds before the afternoon session", 13, 29, 58, false, false, true},
      {"the break, always open", 12, 23, 0, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 2023-09-06 is a Wednesday the service's market trades.
    const std::int64_t offset = OffsetToMarketTime(2023, 9, 6, c.hour, c.minute, c.second);
    std::ofstream(script_) << "market_seed=" << kSeed << "\nmarket_clock_offset_ms=" << offset << "\n"
                           << (c.alwaysOpen ? "always_open=1\n" : "");
    const quoteserver::ServerClock shifted(quoteserver::ServerClock::kShifted, offset);
    const quoteserver::SyntheticMarket market(kSeed, shifted);
    const quoteserver::Instrument* inst = market.instrumentsOf(2).front();  // a Shanghai future
    ASSERT_FALSE(inst->shortCode.empty());
    ASSERT_TRUE(market.isTradingDay(market.today(2)));
    ASSERT_FALSE(market.inSessionNow(*inst));
    Login();
    sink_.Settle();
    const quoteserver::Quote q = market.quoteAt(*inst, quoteserver::ServerContext::momentAt(shifted.nowMs()));
    ASSERT_GT(q.limitUp, 0u);
    Place(inst->shortCode.c_str(), static_cast<double>(q.limitUp) / inst->divisor, 1, '0', '0');
    auto events = sink_.Settle();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].as<CKaloOrderField>().Status, tradecode::kNoTradeQueueing);
    auto traded = [](const std::vector<TradeEvent>& es) {
      return std::any_of(es.begin(), es.end(), [](const TradeEvent& e) { return e.code == teTradeReturn; });
    };
    EXPECT_EQ(traded(events), c.fillsAtOnce);
    if (c.fillsAtOnce) continue;
    TradeEventSink::Command("match");
    EXPECT_FALSE(traded(sink_.Settle())) << "the exchange is closed";
    if (!c.fillsLater) continue;
    bool filled = false;
    for (int i = 0; i < 80 && !filled; ++i) {
      usleep(100000);
      filled = traded(sink_.Settle());
    }
    EXPECT_TRUE(filled) << "the session opened";
  }
}

TEST_F(TradeBridgeOnTheServiceMarket, TheAccountTradesTheServiceInstrumentsOnItsDayAtItsPricesWithinItsLimits) {
  Login();
  sink_.Settle();
  char date[kTradeDateSize] = {};
  TraderDll().GetTradeDate(date, sizeof date);
  EXPECT_EQ(std::string(date), std::to_string(quoteserver::PackedDate::yyyymmdd(market_.today(2))));

  // The contracts are the service's domestic futures, priced in its units.
  std::vector<const quoteserver::Instrument*> futures;
  for (int m : {2, 3, 4})
    for (const quoteserver::Instrument* inst : market_.instrumentsOf(m)) futures.push_back(inst);
  ASSERT_EQ(TraderDll().QueryContract(), 0);
  auto events = sink_.Settle();
  ASSERT_EQ(events.size(), futures.size() + 1);
  for (std::size_t i = 0; i < futures.size(); ++i) {
    const auto contract = events[i].as<ContractReplyRecord>();
    EXPECT_EQ(std::string(contract.InstrumentID), futures[i]->shortCode);
    EXPECT_DOUBLE_EQ(contract.PriceTick, 1.0 / futures[i]->divisor) << futures[i]->shortCode;
  }

  // A buy at the shown ask fills at the ask; should the service's next tick
  // fall between reading the quote and the order, the trader tries again.
  const quoteserver::Instrument* traded = nullptr;
  for (const quoteserver::Instrument* inst : futures)
    if (QuoteNow(*inst).ask[0] != 0 && QuoteNow(*inst).bid[0] != 0) traded = inst;
  ASSERT_NE(traded, nullptr) << "no futures instrument of the service has a book now";
  const double divisor = traded->divisor;
  bool filled = false;
  for (int attempt = 0; attempt < 3 && !filled; ++attempt) {
    const quoteserver::Quote before = QuoteNow(*traded);
    Place(traded->shortCode.c_str(), before.ask[0] / divisor, 1, '0', '0');
    events = sink_.Settle();
    if (QuoteNow(*traded).tickCount != before.tickCount) continue;
    ASSERT_EQ(Codes(events), (std::vector<int>{teOrderReturn, teTradeReturn, teOrderReturn}));
    EXPECT_DOUBLE_EQ(events[1].as<TradeReplyRecord>().Price, before.ask[0] / divisor);
    EXPECT_EQ(events[2].as<CKaloOrderField>().Status, tradecode::kAllTraded);
    filled = true;
  }
  EXPECT_TRUE(filled);

  // A price one unit beyond either of the day's limits is turned down; the limit itself is not.
  const quoteserver::Quote q = QuoteNow(*traded);
  struct Case {
    double price;
    char status;
  } cases[] = {{(q.limitUp + 1) / divisor, tradecode::kCancelled},
               {(q.limitDown - 1) / divisor, tradecode::kCancelled},
               {q.limitDown / divisor, tradecode::kNoTradeQueueing}};
  for (const Case& c : cases) {
    Place(traded->shortCode.c_str(), c.price, 1, '0', '0');
    events = sink_.Settle();
    ASSERT_EQ(Codes(events), (std::vector<int>{teOrderReturn})) << c.price;
    EXPECT_EQ(events[0].as<CKaloOrderField>().Status, c.status) << c.price;
    if (c.status == tradecode::kCancelled) {
      EXPECT_TRUE(contains(events[0].as<CKaloOrderField>().Note, "涨跌停板"));
    }
  }
  ExpectEveryBufferGivenBackOnce();
}

}  // namespace
