// The login dialog: its list and account fields, the connect cycle on the
// connect thread, the speed test, and its results.
#include <atomic>
#include <cstring>

#include "LoginTestSupport.h"
#include "app/login/TClientRight.h"
#include "app/login/TQuoteNetworkDlg.h"
#include "platform/text/GbkQt.h"
#include "quoteserver/QuoteServer.h"

namespace login_test {
namespace {

using app::TClientRight;

class ClientRightTest : public LoginTest {
 protected:
  std::unique_ptr<TClientRight> Make(bool again = false) {
    auto dialog = std::make_unique<TClientRight>(nullptr, again, service_);
    dialog->StartWebNewsProbe = [this] { ++probes_; };
    return dialog;
  }
  std::string Line(TClientRight& d, int i) { return platform::GbkFromQString(d.ListBox1->item(i)->text()); }
  // A server line still reads "testing".
  bool SpeedTestShown(TClientRight& d) {
    const std::string testing = GBK("正在测试");
    for (int i = 0; i < d.ListBox1->count(); ++i) {
      const std::string line = Line(d, i);
      if (line.size() >= testing.size() && line.compare(line.size() - testing.size(), testing.size(), testing) == 0)
        return true;
    }
    return false;
  }

  StandInService service_{std::this_thread::get_id()};
  int probes_ = 0;
};

TEST_F(ClientRightTest, ListsTheServersAndSelectsTheLastOneUsed) {
  WriteServers(4, "svraddr5=gap\r\ncompany5=after a gap\r\nlastindex=2\r\n");
  const std::string user = UserFile("SERVER.INI");
  WritePrivateProfileString("Server", "Version", "1", user.c_str());
  WritePrivateProfileString("Server", "UserName", "trader", user.c_str());
  WriteProtectedIniText("Server", "Password", "pw1234", user.c_str());
  auto d = Make();
  ASSERT_EQ(d->ListBox1->count(), 4);
  EXPECT_EQ(Line(*d, 3), "S3");
  EXPECT_EQ(d->SelectedIndex(), 2);
  EXPECT_TRUE(d->CheckBox1->isChecked());
  EXPECT_EQ(d->Edit1->text(), "trader");
  EXPECT_EQ(d->Edit2->text(), "pw1234");
  EXPECT_EQ(d->Edit1->maxLength(), 15);
  EXPECT_EQ(d->Edit2->maxLength(), 11);
  EXPECT_TRUE(d->CheckBox4->isChecked());  // DownEach defaults to 1
}

TEST_F(ClientRightTest, NotSavingShowsNoAccountAndTheLibraryHidesThePassword) {
  WriteServers(1);
  const std::string user = UserFile("SERVER.INI");
  WritePrivateProfileString("Server", "Version", "1", user.c_str());
  WritePrivateProfileString("Server", "UserName", "trader", user.c_str());
  WritePrivateProfileString("Server", "Password", "plain", user.c_str());
  WritePrivateProfileString("Server", "SavePass", "0", user.c_str());
  {
    auto d = Make();
    EXPECT_FALSE(d->CheckBox1->isChecked());
    EXPECT_TRUE(d->Edit1->text().isEmpty());
    EXPECT_TRUE(d->Edit2->text().isEmpty());
  }
  WritePrivateProfileString("Server", "SavePass", "1", user.c_str());
  AccountLibrary::Install([](char*, const char*, const char*, const char*, int, int) { return 0; }, nullptr);
  auto d = Make();
  EXPECT_EQ(d->CheckBox1->text(), QString::fromUtf8("保存用户名"));
  EXPECT_EQ(d->Edit1->text(), "trader");
  EXPECT_TRUE(d->Edit2->text().isEmpty());
}

TEST_F(ClientRightTest, AccountRefusedByTheLibraryStopsBeforeTheLogin) {
  WriteServers(1);
  AccountLibrary::Install(
      [](char* message, const char*, const char*, const char*, int, int) {
        std::strcpy(message, platform::GBK("账户已停用").c_str());
        return -1;
      },
      nullptr);
  auto d = Make();
  d->Button1Click(d->Button1);
  ASSERT_TRUE(PumpUntil([&] { return !d->Connecting(); }));
  ASSERT_EQ(driver().Dialogs().Boxes().size(), 1u);
  EXPECT_EQ(driver().Dialogs().Boxes()[0].text, "账户已停用");
  EXPECT_EQ(driver().Dialogs().Boxes()[0].caption, "登录失败");
  EXPECT_TRUE(service_.Calls().empty());
  EXPECT_TRUE(d->Button1->isEnabled());
  EXPECT_EQ(d->result(), 0);
}

TEST_F(ClientRightTest, ConnectWithoutServersAsksForOne) {
  WriteServers(0);
  auto d = Make();
  d->Button1Click(d->Button1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"请先添加并选择服务器。  "});
  EXPECT_TRUE(service_.Calls().empty());
  EXPECT_FALSE(d->Connecting());
}

// The login and the build run on the connect thread; the dialog ends online
// only once the thread is done, and the chosen server and account are left
// where the clients and the main window read them.
TEST_F(ClientRightTest, ConnectLogsInOnTheConnectThreadAndEndsOnline) {
  WriteServers(3, "[Server]\r\nNetTimeout=500\r\n");
  Write("bin/SERVER.INI", Read("bin/SERVER.INI") + "[RIGHT]\r\nlogin1=10.9.9.9\r\nloginport1=7000\r\n");
  auto d = Make();
  d->ListBox1->setCurrentRow(1);
  d->Edit1->setText("trader");
  d->Edit2->setText("pw1234");
  d->Button1Click(d->Button1);
  EXPECT_TRUE(d->Connecting());
  EXPECT_FALSE(d->Button1->isEnabled());
  ASSERT_TRUE(PumpUntil([&] { return d->result() != 0; }));
  EXPECT_EQ(d->result(), app::kLoginOnline);
  ASSERT_EQ(service_.Calls().size(), 1u);
  const auto call = service_.Calls()[0];
  EXPECT_TRUE(call.offGuiThread);
  EXPECT_EQ(call.address, "10.0.0.1");
  EXPECT_EQ(call.mode, 0);
  EXPECT_FALSE(call.skipVersionCheck);
  EXPECT_EQ(service_.Creates(), 1);
  EXPECT_TRUE(service_.CreatedOffGuiThread());
  EXPECT_EQ(probes_, 1);
  EXPECT_EQ(InstallIni("RIGHT", "lastindex"), "1");
  EXPECT_EQ(InstallIni("Server", "LoginServer"), "10.9.9.9");
  EXPECT_EQ(InstallIni("Server", "LoginPort"), "7000");
  EXPECT_EQ(InstallIni("Server", "Port"), "13130");
  EXPECT_EQ(UserIni("Server", "UserName"), "trader");
  EXPECT_EQ(ReadProtectedIniText("Server", "Password", 11, UserFile("SERVER.INI").c_str()), "pw1234");
  EXPECT_EQ(Read("user/SERVER.INI").find("pw1234"), std::string::npos);  // never in the clear
}

// The account stored before the first start (the run script's demo account,
// plain, without a version) is shown at the first start, saved sealed by the
// connect, and shown again at the second start.
TEST_F(ClientRightTest, StoredAccountSurvivesTheFirstStartAndARestart) {
  WriteServers(1, "[Server]\r\nAddress=127.0.0.1\r\nPort=13130\r\n");
  Write("user/SERVER.INI", "[Server]\r\nUserName=demo\r\nPassword=demo\r\n");
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE(start);
    ClearSessionAccount();
    auto d = Make();
    EXPECT_TRUE(d->CheckBox1->isChecked());
    EXPECT_EQ(d->Edit1->text(), "demo");
    EXPECT_EQ(d->Edit2->text(), "demo");
    d->Button1Click(d->Button1);
    ASSERT_TRUE(PumpUntil([&] { return d->result() != 0; }));
    EXPECT_EQ(d->result(), app::kLoginOnline);
    EXPECT_TRUE(platform::IsProtectedText(UserIni("Server", "Password")));
    std::string name, password;
    ASSERT_TRUE(SessionAccount(&name, &password));
    EXPECT_EQ(name + "/" + password, "demo/demo");
  }
}

TEST_F(ClientRightTest, PasswordIsStoredOnlyWhenTheUserAsksForIt) {
  WriteServers(1);
  struct Row {
    bool save;
    bool library;
    bool stored;
  };
  for (const Row& r : {Row{true, false, true}, Row{false, false, false}, Row{true, true, false}}) {
    SCOPED_TRACE(std::to_string(r.save) + std::to_string(r.library));
    WritePrivateProfileString("Server", "Password", "old", UserFile("SERVER.INI").c_str());
    AccountLibrary::Install(
        r.library ? +[](char*, const char*, const char*, const char*, int, int) { return 0; } : nullptr, nullptr);
    auto d = Make();
    d->CheckBox1->setChecked(r.save);
    d->CheckBox1Click();
    d->Edit1->setText("trader");
    d->Edit2->setText("pw1234");
    d->Button1Click(d->Button1);
    ASSERT_TRUE(PumpUntil([&] { return d->result() != 0; }));
    EXPECT_EQ(UserIni("Server", "SavePass"), r.save ? "1" : "0");
    EXPECT_EQ(ReadProtectedIniText("Server", "Password", 11, UserFile("SERVER.INI").c_str()), r.stored ? "pw1234" : "");
    // The login still gets the account typed for this run.
    std::string name, password;
    ASSERT_TRUE(SessionAccount(&name, &password));
    EXPECT_EQ(name, "trader");
    EXPECT_EQ(password, "pw1234");
  }
}

// Five servers, the third chosen, all failing: the cycle tries the third,
// fourth, fifth, first and second, then the third once more with the cached
// login; the typed account stays in the edits throughout.
TEST_F(ClientRightTest, FailingServersCycleToTheFinalCachedAttempt) {
  WriteServers(5);
  auto d = Make();
  service_.decide = [](const StandInService::Call&) { return 1; };
  d->ListBox1->setCurrentRow(2);
  d->CheckBox1->setChecked(false);
  d->CheckBox1Click();
  d->Edit1->setText("trader");
  d->Button1Click(d->Button1);
  ASSERT_TRUE(PumpUntil([&] { return service_.Calls().size() == 6 && !d->Connecting(); }));
  std::vector<std::string> order;
  for (const auto& c : service_.Calls()) order.push_back(c.address + "/" + std::to_string(c.mode));
  EXPECT_EQ(order, (std::vector<std::string>{"10.0.0.2/0", "10.0.0.3/0", "10.0.0.4/0", "10.0.0.0/0", "10.0.0.1/0",
                                             "10.0.0.1/1"}));  // the final attempt leaves [Server] as it was
  EXPECT_EQ(d->SelectedIndex(), 2);
  EXPECT_EQ(d->Edit1->text(), "trader");
  EXPECT_EQ(BoxTexts().back(), "无法连接服务器，请检查网络。如需使用交易系统，请点击“脱机浏览”。  ");
  EXPECT_EQ(d->result(), 0);
  EXPECT_TRUE(d->Button1->isEnabled());
  EXPECT_EQ(service_.Creates(), 0);
}

// A network error retries the same server with the other network type;
// another failure there leaves the dialog open for the user.
TEST_F(ClientRightTest, NetworkErrorRetriesWithTheOtherNetworkType) {
  WriteServers(2);
  auto d = Make();
  service_.decide = [](const StandInService::Call& c) { return c.network == 1 ? 2 : 1; };
  d->ListBox1->setCurrentRow(0);
  d->Button1Click(d->Button1);
  ASSERT_TRUE(PumpUntil([&] { return service_.Calls().size() == 5 && !d->Connecting(); }));
  const auto calls = service_.Calls();
  EXPECT_EQ(calls[0].address + ":" + std::to_string(calls[0].network), "10.0.0.0:1");
  EXPECT_EQ(calls[1].address + ":" + std::to_string(calls[1].network), "10.0.0.0:2");
  EXPECT_EQ(calls[2].address + ":" + std::to_string(calls[2].network), "10.0.0.1:1");  // then the next server

  service_.decide = [](const StandInService::Call& c) { return c.network == 1 ? 2 : 4; };
  auto e = Make();
  e->Button1Click(e->Button1);
  ASSERT_TRUE(PumpUntil([&] { return service_.Calls().size() == 7 && !e->Connecting(); }));
  EXPECT_EQ(e->result(), 0);
  EXPECT_TRUE(e->Button1->isEnabled());
}

TEST_F(ClientRightTest, RefusedLoginLeavesTheDialogOpenAndReady) {
  WriteServers(2);
  auto d = Make();
  service_.decide = [](const StandInService::Call&) { return 4; };
  d->Button1Click(d->Button1);
  ASSERT_TRUE(PumpUntil([&] { return !d->Connecting(); }));
  EXPECT_EQ(service_.Calls().size(), 1u);  // no other server for a refusal
  EXPECT_EQ(d->result(), 0);
  EXPECT_TRUE(d->Button1->isEnabled());
  EXPECT_TRUE(d->Button4->isEnabled());
  EXPECT_EQ(d->Label6->text(), QString::fromUtf8("提示: 出错"));
  EXPECT_FALSE(d->Panel2->isVisibleTo(d.get()));
}

// While the login waits on the network the dialog keeps handling its timer
// (the strip moves) and its commands; quitting cancels what is left of the
// cycle, and the dialog is ready again once the login has given up.
TEST_F(ClientRightTest, DialogStaysResponsiveAndCancelsTheCycle) {
  WriteServers(3);
  auto d = Make();
  service_.holdLogin = true;
  service_.decide = [](const StandInService::Call&) { return 1; };
  d->Button1Click(d->Button1);
  ASSERT_TRUE(PumpUntil([&] { return d->Label6->text() == QString::fromUtf8("提示: 搜索服务器"); }));
  SendMessage(d->Handle(), app::UM_LOGIN_MARKET, 4, 2);  // a step, so the bar has somewhere to go
  const int before = d->Progress().Left();
  driver().RunFor(1000);
  EXPECT_GT(d->Progress().Left(), before);
  d->LabelQuitClick();
  EXPECT_EQ(d->result(), 0);  // cancels; it does not quit under a running login
  service_.Release();
  ASSERT_TRUE(PumpUntil([&] { return !d->Connecting(); }));
  driver().ProcessPending();
  EXPECT_EQ(service_.Calls().size(), 1u);
  EXPECT_TRUE(d->Button1->isEnabled());
  d->LabelQuitClick();
  EXPECT_EQ(d->result(), app::kLoginExit);
}

// While the connect thread's login is in flight the GUI thread is offered
// its turn (the main window makes the trading panel's widgets then), once per
// attempt; the login ends online as before.
TEST_F(ClientRightTest, TheMainWindowGetsItsTurnWhileTheLoginIsInFlight) {
  WriteServers(1);
  auto d = Make();
  service_.holdLogin = true;
  d->Button1Click(d->Button1);
  EXPECT_TRUE(PumpUntil([&] { return service_.WhileConnectingCount() == 1; }));
  EXPECT_TRUE(service_.WhileConnectingHeld()) << "offered while the login was still under way";
  EXPECT_TRUE(service_.WhileConnectingOnGuiThread());
  EXPECT_TRUE(d->Connecting());
  service_.Release();  // before any ending: the held thread is waited for
  ASSERT_TRUE(PumpUntil([&] { return d->result() != 0; }));
  EXPECT_EQ(d->result(), app::kLoginOnline);
  EXPECT_EQ(service_.WhileConnectingCount(), 1);
}

TEST_F(ClientRightTest, FailedBuildDoesNotEndOnline) {
  WriteServers(1);
  service_.buildSucceeds = false;
  auto d = Make();
  d->Button1Click(d->Button1);
  ASSERT_TRUE(PumpUntil([&] { return d->result() != 0; }));
  EXPECT_EQ(d->result(), app::kLoginExit);
}

TEST_F(ClientRightTest, OfflineAndExitResults) {
  WriteServers(1);
  {
    auto d = Make();
    d->LabelOfflineClick();
    EXPECT_EQ(d->result(), app::kLoginOffline);
  }
  {
    auto d = Make();
    d->LabelQuitClick();
    EXPECT_EQ(d->result(), app::kLoginExit);
  }
  auto again = Make(true);
  EXPECT_EQ(again->LabelQuit->text(), QString::fromUtf8("取      消"));
  again->LabelOfflineClick();
  EXPECT_EQ(again->result(), 0);  // no offline browsing when connecting again
  again->Button1Click(again->Button1);
  ASSERT_TRUE(PumpUntil([&] { return again->result() != 0; }));
  EXPECT_TRUE(service_.Calls()[0].skipVersionCheck);
  EXPECT_FALSE(again->Button3->isEnabled());
}

TEST_F(ClientRightTest, SpeedTestGradesEveryServerAndSelectsTheFastest) {
  WriteServers(4);
  auto d = Make();
  d->ListBox1->setCurrentRow(3);
  // Each server's echo times, by address; -1 is a lost echo.
  d->Ping = [](const std::string& host, std::uint16_t id, std::uint16_t port) {
    if (port != 13130 || id < 100 || id > 103) return 0;
    if (host == "10.0.0.0") return 70;
    if (host == "10.0.0.1") return -1;
    if (host == "10.0.0.2") return 20;
    static std::atomic<int> n{0};
    return n++ % 3 == 0 ? -1 : 10;  // one of three lost
  };
  d->Button5Click();
  EXPECT_EQ(Line(*d, 0), "S0" + std::string(25, ' ') + GBK("正在测试"));
  ASSERT_TRUE(PumpUntil([&] { return !SpeedTestShown(*d); }));
  EXPECT_EQ(Line(*d, 0), "S0" + std::string(23, ' ') + "70" + GBK("ms  一般"));
  EXPECT_EQ(Line(*d, 1), "S1" + std::string(25, ' ') + GBK("测试失败"));
  EXPECT_EQ(Line(*d, 2), "S2" + std::string(23, ' ') + "20" + GBK("ms  很快"));
  EXPECT_EQ(Line(*d, 3), "S3" + std::string(22, ' ') + "673" + GBK("ms  较慢"));
  EXPECT_EQ(d->SelectedIndex(), 2);
}

TEST_F(ClientRightTest, LoginMessagesDriveTheStatusLine) {
  WriteServers(1);
  auto d = Make();
  struct Row {
    UINT msg;
    WPARAM w;
    LPARAM l;
    const char* status;
  };
  const Row rows[] = {{2728, 0, 0, "提示: 搜索服务器"},         {2729, 0, 0, "提示: 连接服务器"},
                      {2730, 0, 0, "提示: 检查版本信息"},       {2731, 0, 0, "提示: 更新市场设置"},
                      {2731, 0, 8, "提示: 更新BlockIndex.idx"}, {2725, 0, 3, "提示: 出错"}};
  for (const Row& r : rows) {
    SendMessage(d->Handle(), r.msg, r.w, r.l);
    EXPECT_EQ(d->Label6->text(), QString::fromUtf8(r.status)) << r.msg;
  }
}

TEST_F(ClientRightTest, EnterMovesFromNameToPasswordThenConnects) {
  WriteServers(1);
  auto d = Make();
  d->show();
  SetFocus(d->Edit1->Handle());
  driver().Key(VK_RETURN);
  driver().ProcessPending();
  EXPECT_EQ(GetFocus(), d->Edit2->Handle());
  driver().Key(VK_RETURN);
  driver().ProcessPending();
  ASSERT_TRUE(PumpUntil([&] { return d->result() != 0; }));
  EXPECT_EQ(d->result(), app::kLoginOnline);
}

// The production ping against the test quote service on loopback.
TEST_F(ClientRightTest, SpeedTestPingsTheQuoteService) {
  quoteserver::QuoteServer server(quoteserver::ServerOptions{});
  ASSERT_TRUE(server.start());
  Write("bin/SERVER.INI",
        "[RIGHT]\r\nsvraddr0=127.0.0.1\r\ncompany0=S0\r\nsvrport0=" + std::to_string(server.infoPort()) + "\r\n");
  auto d = Make();
  d->Button5Click();
  ASSERT_TRUE(PumpUntil([&] { return !SpeedTestShown(*d); }));
  const std::string line = Line(*d, 0);
  EXPECT_EQ(line.substr(line.size() - GBK("ms  很快").size()), GBK("ms  很快")) << line;
}

// After OK in the settings the list is read again; the old selection is
// kept when it still exists, else the first server is selected.
TEST_F(ClientRightTest, SettingsReloadTheServerList) {
  WriteServers(3, "lastindex=2\r\n");
  auto d = Make();
  ASSERT_EQ(d->SelectedIndex(), 2);
  driver().Dialogs().AnswerDialog("TQuoteNetworkDlg", IDOK, [this](const platform::ModalDialogCall& call) {
    auto* settings = static_cast<app::TQuoteNetworkDlg*>(static_cast<platform::TForm*>(call.dialog));
    settings->ListBox1->setCurrentRow(0);
    driver().Dialogs().AnswerBox(IDYES);
    settings->N3Click();
    settings->XPButton2Click();
  });
  d->Button4Click();
  ASSERT_EQ(d->ListBox1->count(), 2);
  EXPECT_EQ(Line(*d, 0), "S1");
  EXPECT_EQ(d->SelectedIndex(), 0);
  EXPECT_EQ(InstallIni("RIGHT", "lastindex"), "");
}

}  // namespace
}  // namespace login_test
