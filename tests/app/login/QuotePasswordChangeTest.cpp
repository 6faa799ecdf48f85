// The quote-password change by each of its paths, in the running program
// against the test quote service and the account library's stand-in; the
// loopback listener's port rule and its refusal of a stranger.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cstring>
#include <fstream>

#include "LoginTestSupport.h"
#include "app/InfoSession.h"
#include "app/QuoteServiceFrame.h"
#include "app/login/AccountVerifier.h"
#include "app/login/QuotePasswordChange.h"
#include "app/login/TChangeDiag.h"
#include "net/AccountLibrary.h"
#include "platform/LoopbackPeer.h"
#include "platform/shell/ScriptedDialogs.h"
#include "platform/sockets/LoopbackPeer.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/TestDriver.h"
#include "quoteserver/ProxyStandIn.h"

namespace {

using app::LoopbackListener;

// Binds a loopback TCP socket to the port; -1 when it is taken.
int Occupy(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(PasswordListenerTest, TakesTheFirstFreePortFromItsStart) {
  // Two taken neighbours: the listener starts at the first and takes the next free one.
  int first = 0, a = -1, b = -1;
  for (int p = 20000; p < 60000 && b < 0; p += 7) {
    a = Occupy(p);
    if (a < 0) continue;
    b = Occupy(p + 1);
    if (b < 0) {
      ::close(a);
      continue;
    }
    first = p;
  }
  ASSERT_GE(b, 0);
  {
    LoopbackListener listener(200, first);
    int error = 0;
    const int port = listener.WaitForPort(&error);
    EXPECT_GE(port, first + 2);
    EXPECT_LT(port, first + 60);
  }
  ::close(a);
  ::close(b);
  // Without privileges the search starts at 1024, not at 800.
  LoopbackListener plain(200);
  int error = 0;
  EXPECT_GE(plain.WaitForPort(&error), 1024);
}

TEST(PasswordListenerTest, AStrangersConnectionIsClosedUnreadAndTheLibrarysLineStillArrives) {
  // The production peer check, counting the connections it turns away.
  std::atomic<int> strangers{0};
  LoopbackListener listener(5000, LoopbackListener::kFirstPort, [&](SOCKET peer) {
    const bool ours = platform::LoopbackPeerInThisProcess(peer);
    if (!ours) ++strangers;
    return ours;
  });
  int error = 0;
  const int port = listener.WaitForPort(&error);
  ASSERT_NE(port, 0);
  // Another program on this machine (a child process) connects first.
  const pid_t child = ::fork();
  if (child == 0) {
    login_test::SendTo(port, "STRANGER|x|y\n");
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Then the library inside this program.
  std::thread library([&] { login_test::SendTo(port, "KXM|trader|a|b\n"); });
  std::string line;
  EXPECT_TRUE(listener.WaitForLine(&line, &error));
  EXPECT_EQ(line, "KXM|trader|a|b\n");
  EXPECT_EQ(strangers.load(), 1);
  library.join();
}

TEST(PasswordListenerTest, OnlyStrangersEndTheWaitAsAnAcceptFailure) {
  LoopbackListener listener(300, LoopbackListener::kFirstPort, [](SOCKET) { return false; });
  int error = 0;
  const int port = listener.WaitForPort(&error);
  std::thread peer([&] { login_test::SendTo(port, "x\n"); });
  std::string line;
  EXPECT_FALSE(listener.WaitForLine(&line, &error));
  EXPECT_EQ(error, app::kListenerAccept);
  peer.join();
}

TEST(PasswordListenerTest, TcpTableLookUp) {
  const std::string table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
      "   0: 0100007F:0320 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 111 1 0\n"
      "   1: 0100007F:C350 0100007F:0320 01 00000000:00000000 00:00000000 00000000  1000        0 222 1 0\n"
      "   2: 0100007F:0320 0100007F:C350 01 00000000:00000000 00:00000000 00000000  1000        0 333 1 0\n";
  unsigned long inode = 0;
  EXPECT_TRUE(platform::LoopbackTcpInode(table, 0xC350, 0x0320, &inode));
  EXPECT_EQ(inode, 222u);
  EXPECT_TRUE(platform::LoopbackTcpInode(table, 0x0320, 0xC350, &inode));
  EXPECT_EQ(inode, 333u);
  EXPECT_FALSE(platform::LoopbackTcpInode(table, 0xC351, 0x0320, &inode));
  EXPECT_FALSE(platform::LoopbackTcpInode("heading only\n", 1, 2, &inode));
}

// ---------------------------------------------------------------- the paths

// The stand-in library: records its call and answers as scripted.
struct LibraryCall {
  std::string user, current, fresh, host;
  int port = 0;
};
LibraryCall g_call;
int g_code = 0;
std::string g_text;
std::string g_line;  // sent to the listener when not empty

int StandInModify(char* result, const char* user, const char* current, const char* fresh, const char* host, int port,
                  int) {
  g_call = {user, current, fresh, host, port};
  if (!g_line.empty()) login_test::SendTo(port, g_line);
  std::snprintf(result, 512, "%s", g_text.c_str());
  return g_code;
}

class QuotePasswordChangeTest : public apptest::QuoteServiceFrameTest {
 protected:
  void TearDown() override {
    AccountLibrary::Install(nullptr, nullptr);
    g_line.clear();
    QuoteServiceFrameTest::TearDown();
  }
  platform::ScriptedDialogs& Dialogs() { return env_.driver.Dialogs(); }
  // The next password dialog is answered OK with these entries.
  void AnswerPasswordDialog(const char* current, const char* fresh) {
    Dialogs().AnswerDialog("TChangeDiag", IDOK, [=](const platform::ModalDialogCall& call) {
      auto* d = static_cast<app::TChangeDiag*>(static_cast<platform::TForm*>(call.dialog));
      EXPECT_EQ(d->UserName, "demo");
      d->Edit2->setText(current);
      d->Edit3->setText(fresh);
      d->Edit4->setText(fresh);
    });
  }
  // The boxes shown, as "caption|text".
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : Dialogs().Boxes()) out.push_back(b.caption + "|" + b.text);
    return out;
  }
  void Change() { frame_->ShowDialog(app::MenuCommand::kChangePassword); }
  std::string ServerPassword() { return server_->accounts().find("demo")->password; }
  void WriteInstall(const std::string& extra) {
    std::ofstream(env_.tree.path("bin/server.ini"), std::ios::binary | std::ios::app) << extra;
  }
};

TEST_F(QuotePasswordChangeTest, WithoutTheLibraryAtTheAddressServerOnItsOwnThread) {
  AnswerPasswordDialog("demo", "secret1");
  Change();
  ASSERT_TRUE(Pump([&] { return !Dialogs().Boxes().empty(); }));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"成功|修改密码成功，下次登录请使用新密码。  "});
  EXPECT_EQ(Dialogs().Boxes()[0].owner, 0u);  // the worker's box has no owner
  EXPECT_EQ(ServerPassword(), "secret1");

  // The stored password is the old one now: the server refuses and says why.
  Dialogs().Clear();
  AnswerPasswordDialog("demo", "secret2");
  Change();
  ASSERT_TRUE(Pump([&] { return !Dialogs().Boxes().empty(); }));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"失败|原密码错误，密码未修改。"});
  EXPECT_EQ(ServerPassword(), "secret1");
}

TEST_F(QuotePasswordChangeTest, WithoutTheLibraryOnTheLoggedInConnectionWhenNoAddressServer) {
  frame_->Info()->Client().SetUsesAddressServer(false);
  AnswerPasswordDialog("demo", "queued1");
  Change();
  EXPECT_TRUE(Pump([&] { return ServerPassword() == "queued1" && !Dialogs().Boxes().empty(); }));
  // The connection's reply handler tells the user.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"提示|用户密码修改成功，下次登录时请使用新密码。  "});
  Dialogs().Clear();
  // Cancel and a missing connection change nothing.
  Dialogs().AnswerDialog("TChangeDiag", IDCANCEL);
  Change();
  env_.driver.ProcessPending();
  EXPECT_EQ(ServerPassword(), "queued1");
  app::QuotePasswordChange change;
  app::QuotePasswordSession offline;
  change.N73Click(offline);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"提示|登录成功后才能修改密码。  "});
}

TEST_F(QuotePasswordChangeTest, LibraryCalledDirectlyWithTheLoginServer) {
  WriteInstall("LoginServer=10.1.2.3\r\nLoginPort=7001\r\n");
  AccountLibrary::Install(nullptr, StandInModify);
  struct Row {
    int code;
    const char* text;
    const char* box;
  };
  const Row rows[] = {
      {0, "ignored", "提示|修改密码成功，下次登录请使用新密码。  "},
      {-3, "原密码错误", "修改密码失败|原密码错误"},
      {2, "密码已修改，请重新登录", "修改密码成功|密码已修改，请重新登录"},
  };
  for (const Row& r : rows) {
    Dialogs().Clear();
    g_code = r.code;
    g_text = platform::GBK(r.text);
    AnswerPasswordDialog("typed-old", "newpass");
    Change();
    EXPECT_EQ(Boxes(), std::vector<std::string>{r.box});
    EXPECT_EQ(g_call.user, "demo");
    EXPECT_EQ(g_call.current, "typed-old");  // as typed: the library checks it
    EXPECT_EQ(g_call.fresh, "newpass");
    EXPECT_EQ(g_call.host, "10.1.2.3");
    EXPECT_EQ(g_call.port, 7001);
  }
  EXPECT_EQ(ServerPassword(), "demo");
  // A library without the entry is reported.
  Dialogs().Clear();
  AccountLibrary::Install([](char*, const char*, const char*, const char*, int, int) { return 0; }, nullptr);
  AnswerPasswordDialog("a", "newpass");
  Change();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"错误|KXAccountDll.dll 不正确，无法修改密码。  "});
}

TEST_F(QuotePasswordChangeTest, LibraryRequestCarriedThroughTheProxyToTheLoginServer) {
  quoteserver::ProxyStandIn proxy(quoteserver::ProxyOptions{});
  ASSERT_TRUE(proxy.start());
  LoopbackPeer loginServer;
  WriteInstall("LoginServer=127.0.0.1\r\nLoginPort=" + std::to_string(loginServer.Port()) + "\r\n");
  std::ofstream(env_.user("SERVER.INI"), std::ios::binary)
      << "[Server]\r\nUserName=demo\r\nPassword=demo\r\n[ProxyServer]\r\nUseProxy=1\r\nAddress=127.0.0.1\r\nPort="
      << proxy.port() << "\r\nCertUser=0\r\n";
  AccountLibrary::Install(nullptr, StandInModify);
  g_line = "KXM|demo|old|new\n";
  std::string received;
  std::thread server([&] {
    if (!loginServer.Accept()) return;
    received = loginServer.Receive(g_line.size());
    loginServer.Send("0| -2 |" + platform::GBK("原密码错误") + "|\n");
  });
  AnswerPasswordDialog("old", "newpass");
  Change();
  server.join();
  EXPECT_EQ(g_call.host, "127.0.0.1");  // the library spoke to our listener
  EXPECT_EQ(received, g_line);          // whose line went on through the proxy
  EXPECT_EQ(proxy.tunnels(), 1);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"修改密码失败|原密码错误"});
}

}  // namespace
