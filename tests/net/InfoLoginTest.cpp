/*
 * Runs the information login against a QuoteServer inside the test process and checks result
 * codes, message texts and what the login leaves on disk. The fixture starts the server, writes
 * its ports into server.ini and the user's account into SERVER.INI, and then Login calls
 * LoginInfoServer, which reads those settings. Proxy and relay tests put a ProxyStandIn or a
 * ScriptedPeer between client and server. Program arguments, the account library and the host
 * resolver are set through global calls, so they have to be cleared before the next test.
 */
#include "net/InfoLogin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../platform/LoopbackPeer.h"
#include "NetTestSupport.h"
#include "core/PackedTime.h"
#include "net/AccountLibrary.h"
#include "net/ESockWnd.h"
#include "net/InfoConnect.h"
#include "net/InfoDispatcher.h"
#include "net/LoginState.h"
#include "net/RequestEncoder.h"
#include "net/TNormalClnt.h"
#include "platform/profile/Profile.h"
#include "platform/sockets/WinSock.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/Window.h"
#include "quoteserver/LoginDesk.h"
#include "quoteserver/ProxyStandIn.h"
#include "quoteserver/QuoteServer.h"

namespace {

using quoteserver::LoginDesk;
using quoteserver::Port;
using quoteserver::ProxyKind;
using quoteserver::ProxyOptions;
using quoteserver::ProxyStandIn;
using quoteserver::QuoteServer;
using quoteserver::ServerOptions;

// TNormalClnt needs a dispatcher to be built. The tests read answers from the client directly, so
// this one ignores what it is given and returns 0.
class NoDispatch : public InfoDispatcher {
 public:
  int DispatchInfo(TNormalClnt&, const BYTE*, int) override { return 0; }
};

class ProgressWindow : public platform::Window {
 public:
  ProgressWindow() { CreateHandle(platform::WindowParams{}); }
  // The handle goes while this object is still whole: WndProc is still this override and steps
  // still exists if a message arrives during the destruction.
  ~ProgressWindow() override { DestroyHandle(); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == UM_LOGIN_SEARCHING || msg == UM_LOGIN_CONNECTING) steps.push_back(msg);
    return platform::Window::WndProc(msg, wParam, lParam);
  }
  std::vector<UINT> steps;
};

// The client's messages are GBK bytes while the literals here are UTF-8, so the expected text is
// converted before a comparison.
std::string Text(const char* utf8) { return platform::GBK(utf8); }

ProxyOptions Proxy(ProxyKind kind, std::string user = "", std::string password = "", bool refuse407 = false) {
  ProxyOptions o;
  o.kind = kind;
  o.user = std::move(user);
  o.password = std::move(password);
  o.refuse407 = refuse407;
  return o;
}

// A stand-in that answers the first connection with fixed bytes after reading
// what the client sent up to a blank line (or nothing, when silent).
class ScriptedPeer {
 public:
  explicit ScriptedPeer(std::string answer, bool closeAfter = true)
      : thread_([this, answer, closeAfter] {
          if (!peer_.Accept()) return;
          std::string head;
          while (head.find("\r\n\r\n") == std::string::npos) {
            // Reading one byte at a time stops right after the blank line and leaves later bytes
            // unread. An empty result means that nothing more came, and the script ends without an
            // answer.
            const std::string c = peer_.Receive(1);
            if (c.empty()) return;
            head += c;
          }
          // Stored before the answer is sent, so a client that has read the answer can rely on it
          // being filled.
          request = head;
          if (!answer.empty()) peer_.Send(answer);
          // Closing after a cut-off answer such as "HTTP/1.0 2" makes the client see the end of
          // the data instead of waiting for the rest.
          if (closeAfter) peer_.CloseConnection();
        }) {}
  ~ScriptedPeer() { thread_.join(); }
  unsigned Port() const { return peer_.Port(); }
  std::string request;

 private:
  // Must stay above thread_: the thread starts in the constructor and uses the peer at once, so
  // the peer has to exist first.
  LoopbackPeer peer_;
  std::thread thread_;
};

// Holds one server, one client and the settings files for a test. The order of the members
// matters: dispatch_ comes before client_, which takes it in its constructor. A derived fixture
// can fill faults_ and then call this SetUp, which hands them to the server.
class InfoLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerOptions o;
    // An account line gives name, password, expiry date, markets and news types. Here demo and svc
    // may see everything, while lite has market 0, class 1 of market 2, and news types 1 and 2.
    o.accounts = *quoteserver::AccountBook::parse(
        "demo demo 20991231 all all\n"
        "lite pw 20991231 0,2.1 1,2\n"
        "svc svcpw 20991231 all all\n");
    o.faults = faults_;
    server_ = std::make_unique<QuoteServer>(std::move(o));
    ASSERT_TRUE(server_->start());
    // Comes after the server's start because the file carries the server's port numbers.
    WriteServerIni("");
    SetAccount("demo", "demo");
  }
  // These settings are not members of the fixture, so without this step a start argument or an
  // installed library would carry over into the next test.
  void TearDown() override {
    SetProgramArguments({});
    AccountLibrary::Install(nullptr, nullptr);
  }

  // .\server.ini pointing at the service, with a short time-out, plus extra lines.
  void WriteServerIni(const std::string& extra) {
    // The whole file is replaced, so values that a login stored, such as dsAddr, are forgotten.
    // The extra lines follow the keys of [Server] and so belong to that section; they need their
    // own line ends.
    tree_.Write("bin/server.ini", "[Server]\r\nAddress=127.0.0.1\r\nPort=" + std::to_string(server_->addressPort()) +
                                      "\r\nPort1=" + std::to_string(server_->infoPort()) + "\r\nNetTimeout=400\r\n" +
                                      extra);
  }
  // Replaces the whole file as well, so leaving out the proxy argument switches off a proxy set
  // earlier. Those lines land in [ProxyServer].
  void SetAccount(const std::string& name, const std::string& password, const std::string& proxy = "") {
    tree_.Write("user/SERVER.INI",
                "[Server]\r\nUserName=" + name + "\r\nPassword=" + password + "\r\n[ProxyServer]\r\n" + proxy);
  }
  // A missing key reads as an empty string, so a comparison with an expected address fails rather
  // than matching by chance.
  std::string Ini(const char* key) const {
    char value[80] = {};
    GetPrivateProfileString("Server", key, "", value, sizeof value, ".\\server.ini");
    return value;
  }
  int Login(bool cached = false) { return LoginInfoServer(client_, progress_.Handle(), cached); }
  // One request after the login shows the session is usable.
  bool SystemMessagesAnswered() {
    REQITEM item;
    item.kind = kReqSystemMessages;
    return client_.SendRequest(item) > 0 && client_.ReadHeader() && client_.ReadBody() >= 0 &&
           client_.CurrentHead().type == 203;
  }

  quoteserver::FaultScript faults_;
  NetTestTree tree_;
  platform::TestDriver driver_;
  std::unique_ptr<QuoteServer> server_;
  NoDispatch dispatch_;
  TNormalClnt client_{0, dispatch_};
  ProgressWindow progress_;
};

TEST_F(InfoLoginTest, TwoStageLoginKeepsTheLoginInformation) {
  // Fixes the time at 9:30 on 4 March 2026, which the year and minute of LoginTime are checked
  // against below.
  Settings().currentTime = MakePackedTime(2026, 3, 4, 9, 30);
  ASSERT_EQ(Login(), kLoginOk) << client_.MessageText();
  EXPECT_EQ(progress_.steps, (std::vector<UINT>{UM_LOGIN_SEARCHING, UM_LOGIN_CONNECTING}));
  const std::string info = tree_.Read("cfg/dsinfo.dat");
  ASSERT_EQ(info.size(), 528u);
  EXPECT_EQ(info.substr(514, 4), Hex("7F 00 00 01"));
  EXPECT_EQ(Ini("dsAddr"), "127.0.0.1");
  EXPECT_EQ(Ini("dsActual"), "127.0.0.1");
  EXPECT_EQ(server_->accepted(Port::Address), 1);
  EXPECT_EQ(server_->accepted(Port::Info), 1);
  EXPECT_EQ(client_.LoginTime().wYear, 2026);
  EXPECT_EQ(client_.LoginTime().wMinute, 30);
  EXPECT_STREQ(client_.MessageText(), "");
  EXPECT_TRUE(SystemMessagesAnswered());
}

TEST_F(InfoLoginTest, RightsComeFromTheLoginInformation) {
  SetAccount("lite", "pw");
  ASSERT_EQ(Login(), kLoginOk) << client_.MessageText();
  // The account has "0,2.1". The bare 0 grants classes 0 to 14 of market 0 but not 15, and 2.1
  // grants class 1 of market 2 but not class 0. Markets 1, 48 and -1 give no right.
  const struct {
    int market, cls;
    bool right;
  } markets[] = {{0, 0, true},  {0, 14, true},  {2, 1, true},   {2, 0, false},
                 {1, 0, false}, {0, 15, false}, {48, 0, false}, {-1, 0, false}};
  for (const auto& m : markets) EXPECT_EQ(HasMarketRight(m.market, m.cls), m.right) << m.market << "." << m.cls;
  for (int type : {1, 2}) EXPECT_TRUE(HasNewsRight(type)) << type;
  for (int type : {0, 3, 128, 129}) EXPECT_FALSE(HasNewsRight(type)) << type;
  // The century is dropped from the account's date: 20991231 becomes 991231.
  EXPECT_EQ(CurrentLogin().accountDate, 991231u);
}

// A refusal must leave nothing behind: the socket is closed and no login information is stored
// that a cached login could pick up later.
TEST_F(InfoLoginTest, RefusedLoginShowsTheServersReason) {
  SetAccount("demo", "wrong");
  EXPECT_EQ(Login(), kLoginRefused);
  EXPECT_EQ(client_.MessageText(), Text(LoginDesk::reason(LoginDesk::kBadPassword).c_str()));
  EXPECT_EQ(client_.m_hSocket, INVALID_SOCKET);
  EXPECT_FALSE(tree_.Exists("cfg/dsinfo.dat"));
}

TEST_F(InfoLoginTest, CachedLoginInformationMustBeExactly528Bytes) {
  ASSERT_EQ(Login(), kLoginOk);
  const std::string info = tree_.Read("cfg/dsinfo.dat");
  client_.Close();
  WriteServerIni("");  // forget dsAddr
  const int addressLogins = server_->accepted(Port::Address);

  // One byte too few and one too many are both turned down, with the same result as having no
  // address server. The unchanged count of address logins at the end shows that the cached path
  // does not fall back to asking for a new copy.
  tree_.Write("cfg/dsinfo.dat", info.substr(0, 527));
  EXPECT_EQ(Login(true), kLoginNoAddressServer);
  tree_.Write("cfg/dsinfo.dat", info + "x");
  EXPECT_EQ(Login(true), kLoginNoAddressServer);
  tree_.Write("cfg/dsinfo.dat", info);
  EXPECT_EQ(Login(true), kLoginOk) << client_.MessageText();
  EXPECT_EQ(Ini("dsAddr"), "127.0.0.1");
  EXPECT_EQ(server_->accepted(Port::Address), addressLogins);  // the address server was never asked
  EXPECT_TRUE(SystemMessagesAnswered());
}

TEST_F(InfoLoginTest, StartArgumentOverridesTheDataServer) {
  // An empty value after the switch counts as no override, so the address from the login
  // information is used.
  SetProgramArguments({"/d", ""});
  ASSERT_EQ(Login(), kLoginOk);
  EXPECT_EQ(Ini("dsAddr"), "127.0.0.1");
  client_.Close();
  SetProgramArguments({"/dataserver", "localhost"});
  ASSERT_EQ(Login(), kLoginOk) << client_.MessageText();
  // The override is stored as it was typed, not as the address it resolves to.
  EXPECT_EQ(Ini("dsAddr"), "localhost");
  client_.Close();
  // An unreachable override is the data server failing, not the address server.
  SetProgramArguments({"/d", "127.0.0.1"});
  WriteServerIni("Port1=1\r\n");
  tree_.Write("bin/server.ini", tree_.Read("bin/server.ini"));
  // Set by key because the file already has a Port1 line with the live port. Nothing is expected
  // to listen on port 1, while the address server's port is untouched, so the first stage passes
  // and the second fails.
  WritePrivateProfileString("Server", "Port1", "1", ".\\server.ini");
  EXPECT_EQ(Login(), kLoginDataServerFailed);
}

TEST_F(InfoLoginTest, SingleServerLoginWritesTheResolvedAddress) {
  WriteServerIni("NOJH=1\r\n");
  WritePrivateProfileString("Server", "Address", "localhost", ".\\server.ini");
  ASSERT_EQ(Login(), kLoginOk) << client_.MessageText();
  EXPECT_FALSE(client_.UsesAddressServer());
  EXPECT_EQ(progress_.steps, (std::vector<UINT>{UM_LOGIN_SEARCHING}));
  EXPECT_EQ(Ini("DirectIP"), "127.0.0.1");
  EXPECT_EQ(Ini("dsAddr"), "127.0.0.1");
  EXPECT_EQ(Ini("dsActual"), "127.0.0.1");
  EXPECT_EQ(server_->accepted(Port::Address), 0);
  EXPECT_TRUE(SystemMessagesAnswered());
  client_.Close();

  // The cached path goes to DirectIP.
  WritePrivateProfileString("Server", "Address", "no-such-host.invalid", ".\\server.ini");
  EXPECT_EQ(Login(true), kLoginOk) << client_.MessageText();
}

TEST_F(InfoLoginTest, LoggingInAgainReplacesTheOpenSocket) {
  ASSERT_EQ(Login(), kLoginOk);
  ASSERT_EQ(Login(), kLoginOk);
  EXPECT_TRUE(SystemMessagesAnswered());
  client_.Close();
  // A count of 0 shows that the second login closed the first one's socket instead of leaving it
  // in the table.
  EXPECT_EQ(ESockWnd::SocketCount(), 0);
}

TEST_F(InfoLoginTest, UnreachableAddressServer) {
  WritePrivateProfileString("Server", "Port", "1", ".\\server.ini");
  EXPECT_EQ(Login(), kLoginNoAddressServer);
  EXPECT_EQ(client_.m_hSocket, INVALID_SOCKET);
}

TEST_F(InfoLoginTest, BrokerAccountLibraryLogsInWithTheServiceAccount) {
  // Not installed here, as in most installations: the user's own account is used.
  EXPECT_FALSE(AccountLibrary::Load());
  EXPECT_FALSE(AccountLibrary::IsLoaded());
  SetAccount("nobody", "nothing");
  EXPECT_EQ(Login(), kLoginRefused);
  // The installed function returns 0 whatever it is given. From here on the login depends on the
  // service account in server.ini.
  AccountLibrary::Install([](char*, const char*, const char*, const char*, int, int) { return 0; }, nullptr);
  EXPECT_EQ(Login(), kLoginRefused);  // no service account configured: nothing built in
  WritePrivateProfileString("AccountLib", "ServiceUser", "svc", ".\\server.ini");
  WritePrivateProfileString("AccountLib", "ServicePassword", "svcpw", ".\\server.ini");
  // The user's own account is still the unknown "nobody", so this login can only have succeeded as
  // svc.
  EXPECT_EQ(Login(), kLoginOk) << client_.MessageText();
}

TEST_F(InfoLoginTest, PasswordChangeAtTheAddressServer) {
  EXPECT_EQ(ChangePasswordAtAddressServer(client_, "newpw"), kPasswordChanged);
  EXPECT_EQ(server_->accounts().find("demo")->password, "newpw");
  EXPECT_EQ(client_.m_hSocket, INVALID_SOCKET);
  // The stored current password is now wrong.
  EXPECT_EQ(ChangePasswordAtAddressServer(client_, "other"), kPasswordRefused);
  EXPECT_EQ(client_.MessageText(), Text("原密码错误，密码未修改。"));
  EXPECT_EQ(server_->accounts().find("demo")->password, "newpw");

  WritePrivateProfileString("Server", "Port", "1", ".\\server.ini");
  EXPECT_EQ(ChangePasswordAtAddressServer(client_, "x"), kPasswordConnectFailed);
  // Port is still 1 here, so the different result shows that NOJH takes precedence over the failed
  // connection.
  WritePrivateProfileString("Server", "NOJH", "1", ".\\server.ini");
  EXPECT_EQ(ChangePasswordAtAddressServer(client_, "x"), kPasswordNoAddressServer);
}

class InfoLoginStallTest : public InfoLoginTest {
 protected:
  // The faults are set before the base SetUp, because that is where the server's options are
  // filled and the server is started.
  void SetUp() override {
    faults_ = *quoteserver::FaultScript::parse("stall port=address\n");
    InfoLoginTest::SetUp();
  }
};

TEST_F(InfoLoginStallTest, SilentServerEndsTheLoginAfterTheTimeOut) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Login(), kLoginNetError);
  EXPECT_EQ(client_.MessageText(), Text("网络连接发生错误。"));
  // The 10 seconds are a loose ceiling that tells a time-out from a hang, not the time the login
  // should take.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// ---- connection paths through the stand-ins

struct ProxyCase {
  const char* name;
  ProxyOptions proxy;
  std::string settings;  // [ProxyServer] lines after Address and Port
  const char* target;
  int result;
  const char* message;  // UTF-8; null when the path succeeds
};

TEST_F(InfoLoginTest, ProxyPaths) {
  // UseProxy 1 goes with SOCKS5, 2 with SOCKS4, and both 3 and 7 with HTTP. SOCKS5 passes a host
  // name on, while SOCKS4 is refused for one, with result 3. Credentials count when CertUser=1 is
  // present.
  const std::vector<ProxyCase> cases = {
      {"socks5", Proxy(ProxyKind::Socks5), "UseProxy=1\r\n", "127.0.0.1", 0, nullptr},
      {"socks5 with a host name", Proxy(ProxyKind::Socks5), "UseProxy=1\r\n", "localhost", 0, nullptr},
      {"socks5 with credentials", Proxy(ProxyKind::Socks5Auth, "pu", "pp"),
       "UseProxy=1\r\nCertUser=1\r\nUserName=pu\r\nPassword=pp\r\n", "127.0.0.1", 0, nullptr},
      {"socks5 needs credentials", Proxy(ProxyKind::Socks5Auth, "pu", "pp"), "UseProxy=1\r\n", "127.0.0.1", 3,
       "代理服务器需要身份验证。"},
      {"socks5 wrong credentials", Proxy(ProxyKind::Socks5Auth, "pu", "pp"),
       "UseProxy=1\r\nCertUser=1\r\nUserName=pu\r\nPassword=no\r\n", "127.0.0.1", 3, "代理服务器认证失败。"},
      {"socks4", Proxy(ProxyKind::Socks4), "UseProxy=2\r\n", "127.0.0.1", 0, nullptr},
      {"socks4 with a host name", Proxy(ProxyKind::Socks4), "UseProxy=2\r\n", "localhost", 3,
       "SOCKS4 代理不支持域名。"},
      {"http", Proxy(ProxyKind::Http), "UseProxy=3\r\n", "127.0.0.1", 0, nullptr},
      {"http with credentials", Proxy(ProxyKind::Http, "user", "secret"),
       "UseProxy=7\r\nCertUser=1\r\nUserName=user\r\nPassword=secret\r\n", "127.0.0.1", 0, nullptr},
      {"http 407 without credentials", Proxy(ProxyKind::Http, "user", "secret"), "UseProxy=3\r\n", "127.0.0.1", 3,
       "代理服务器需要身份验证。"},
      {"http 407 with credentials", Proxy(ProxyKind::Http, "user", "secret", true),
       "UseProxy=3\r\nCertUser=1\r\nUserName=user\r\nPassword=secret\r\n", "127.0.0.1", 3, "代理服务器认证失败。"},
  };
  for (const ProxyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProxyStandIn proxy(c.proxy);
    ASSERT_TRUE(proxy.start());
    SetAccount("demo", "demo", "Address=127.0.0.1\r\nPort=" + std::to_string(proxy.port()) + "\r\n" + c.settings);
    ASSERT_TRUE(client_.Create());
    // Clears the text of the row before, so a message found below belongs to this row.
    client_.SetMessageText("");
    EXPECT_EQ(ConnectServer(client_, c.target, server_->addressPort()), c.result);
    if (c.message) {
      EXPECT_EQ(client_.MessageText(), Text(c.message));
      EXPECT_EQ(client_.m_hSocket, INVALID_SOCKET);
    } else {
      BYTE info[528];
      // A successful connect shows just that the proxy agreed; a whole login exchange shows that
      // the bytes really reach the address server and come back.
      EXPECT_EQ(LoginExchange(client_, true, info), 0) << client_.MessageText();
      EXPECT_EQ(proxy.tunnels(), 1);  // counted before the stand-in pipes, so after the exchange
    }
    client_.Close();
  }
}

TEST_F(InfoLoginTest, WholeLoginThroughAProxy) {
  ProxyStandIn proxy(Proxy(ProxyKind::Socks5));
  ASSERT_TRUE(proxy.start());
  SetAccount("demo", "demo", "UseProxy=1\r\nAddress=127.0.0.1\r\nPort=" + std::to_string(proxy.port()) + "\r\n");
  ASSERT_EQ(Login(), kLoginOk) << client_.MessageText();
  // One tunnel for the address server and one for the data server: both stages go through the
  // proxy.
  EXPECT_EQ(proxy.tunnels(), 2);
  EXPECT_TRUE(SystemMessagesAnswered());
}

TEST_F(InfoLoginTest, UnreachableProxy) {
  SetAccount("demo", "demo", "UseProxy=1\r\nAddress=127.0.0.1\r\nPort=1\r\n");
  ASSERT_TRUE(client_.Create());
  EXPECT_EQ(ConnectServer(client_, "127.0.0.1", server_->addressPort()), kHandshakeNetError);
  EXPECT_EQ(client_.MessageText(), Text("无法连接代理服务器。"));
  // A dead proxy ends the login as a network error, not as kLoginNoAddressServer, which a direct
  // connection to a dead address server gives.
  EXPECT_EQ(Login(), kLoginNetError);
}

TEST_F(InfoLoginTest, HttpAnswersReadAsTheProxyMeansThem) {
  // The status line is matched without regard to case, and version 1.1 is accepted. A refusal such
  // as 403 gives 1, while an answer cut off inside the status code gives 2.
  const struct {
    const char* answer;
    int result;
    const char* message;
  } rows[] = {
      {"http/1.1 200 connection established\r\n\r\n", 0, nullptr},
      {"HTTP/1.0 403 Forbidden\r\n\r\n", 1, nullptr},
      {"HTTP/1.0 2", 2, "无法连接代理服务器。"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.answer);
    ScriptedPeer proxy(row.answer);
    SetAccount("demo", "demo", "UseProxy=3\r\nAddress=127.0.0.1\r\nPort=" + std::to_string(proxy.Port()) + "\r\n");
    ASSERT_TRUE(client_.Create());
    client_.SetMessageText("");
    // No connection to port 5000 is made; the target is just named to the scripted peer, which
    // does not forward anything.
    EXPECT_EQ(ConnectServer(client_, "127.0.0.1", 5000), row.result);
    // A null message means that the text is not checked, not that it must be empty.
    if (row.message) {
      EXPECT_EQ(client_.MessageText(), Text(row.message));
    }
    client_.Close();
  }
}

TEST_F(InfoLoginTest, SilentProxyFailsWithinTheTimeOut) {
  // No answer and no close: the peer keeps the connection open and silent, so the client's own
  // time-out has to end the wait.
  ScriptedPeer proxy("", false);
  SetAccount("demo", "demo", "UseProxy=3\r\nAddress=127.0.0.1\r\nPort=" + std::to_string(proxy.Port()) + "\r\n");
  ASSERT_TRUE(client_.Create());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ConnectServer(client_, "127.0.0.1", 5000), kHandshakeNetError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  client_.Close();
}

// Holds every look-up until opened; kept apart from the resolver so a test can
// open it after giving the resolver away.
struct Gate {
  // The gate stays open afterwards, so a look-up that arrives later passes straight through.
  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    opened.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    // Checking open under the lock covers both a gate opened before the wait began and a wake-up
    // without a notice.
    opened.wait(lock, [&] { return open; });
  }
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
};

// Answers nothing, and only once its gate is open.
class StuckResolver : public platform::HostResolver {
 public:
  explicit StuckResolver(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
  bool ResolveIpv4(const char*, std::uint32_t*) override {
    // Counted before the wait, so a look-up that is still stuck shows up. The counter is atomic
    // because look-up threads raise it while the test may read it.
    ++calls;
    gate_->Wait();
    return false;
  }
  std::atomic<int> calls{0};

 private:
  std::shared_ptr<Gate> gate_;
};

// Waits up to two seconds for done().
template <typename Done>
bool Eventually(Done done) {
  // 200 rounds of 10 ms make the two seconds. The final call to done() catches a condition that
  // came true during the last sleep.
  for (int i = 0; i < 200 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

TEST_F(InfoLoginTest, NameLookUpThatNeverAnswersEndsAfterTheTimeOut) {
  auto gate = std::make_shared<Gate>();
  platform::SetHostResolver(std::make_shared<StuckResolver>(gate));
  WritePrivateProfileString("Server", "Address", "stuck.example", ".\\server.ini");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Login(), kLoginNoAddressServer);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  platform::SetHostResolver(nullptr);
  // Releases the look-up thread that the login left behind; otherwise it would stay blocked in the
  // resolver.
  gate->Open();
}

// A look-up thread left behind by its time-out keeps a share of the resolver
// it started with: its caller may uninstall and drop the resolver at once, and
// the resolver goes only when the thread is done with it. The thread never
// reads the process-wide choice again, and once abandoned it makes no further
// tries.
TEST(ResolveWithin, AbandonedLookUpOwnsItsResolverAndEnds) {
  auto gate = std::make_shared<Gate>();
  auto first = std::make_shared<StuckResolver>(gate);
  // Watches the resolver without owning it, so it expires when the last real share is gone.
  const std::weak_ptr<StuckResolver> watch = first;
  platform::SetHostResolver(first);
  std::string dotted;
  EXPECT_FALSE(ResolveWithin("stuck.example", 50, &dotted));
  // A second resolver takes the first one's place, so a look-up thread that read the global choice
  // again would raise later->calls.
  auto later = std::make_shared<StuckResolver>(gate);
  platform::SetHostResolver(later);
  // The global share went when later was installed and this drops the test's own, which leaves the
  // look-up thread's share as the one keeping the resolver alive.
  first.reset();
  EXPECT_FALSE(watch.expired());  // the abandoned thread still holds it
  gate->Open();                   // the thread's first try ends
  EXPECT_TRUE(Eventually([&] { return watch.expired(); }));
  platform::SetHostResolver(nullptr);
  EXPECT_EQ(later->calls, 0);
}

TEST(Base64, FillAndOneLine) {
  EXPECT_EQ(Base64Encode("abc:de"), "YWJjOmRl");  // length divisible by 3: no fill
  EXPECT_EQ(Base64Encode("ab:"), "YWI6");
  // Two bytes, 61 3A, split into the 6-bit values 24, 19 and 40, which are Y, T and o; one = fills
  // the group of four. A single byte left over, as in the next case, takes two.
  EXPECT_EQ(Base64Encode("a:"), "YTo=");
  EXPECT_EQ(Base64Encode("a:bc"), "YTpiYw==");
  const std::string longText(300, 'x');
  const std::string encoded = Base64Encode(longText);
  // 300 bytes make 100 groups of three, each giving four characters, hence 400 without fill. The
  // result must stay on one line, since a line break inside it would split an HTTP header.
  EXPECT_EQ(encoded.size(), 400u);
  EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(encoded, ProxyStandIn::base64(longText));
}

// ---- the relay

TEST_F(InfoLoginTest, SingleServerLoginThroughTheRelay) {
  ProxyOptions options = Proxy(ProxyKind::Relay);
  // The relay has to be told where to go, because the client's request does not name the real
  // target. With NOJH=1 the one connection is meant for the information port.
  options.relayTarget = server_->infoPort();
  ProxyStandIn relay(options);
  ASSERT_TRUE(relay.start());
  WriteServerIni("NOJH=1\r\nGC=127.0.0.1\r\nGCPort=" + std::to_string(relay.port()) + "\r\n");
  SetAccount("demo", "demo", "GreenWay=1\r\n");
  ASSERT_EQ(Login(), kLoginOk) << client_.MessageText();
  EXPECT_EQ(relay.tunnels(), 1);
  EXPECT_TRUE(SystemMessagesAnswered());
}

TEST_F(InfoLoginTest, RelayAnswers) {
  // The relay's answer is held to a stricter form than an HTTP proxy's: "HTTP/1.1 200 OK" is
  // refused here with 3, though a proxy may answer with version 1.1. An answer that breaks off
  // early gives 2.
  const struct {
    const char* answer;
    int result;
    const char* message;
  } rows[] = {
      {"HTTP/1.0 200 OK\r\n\r\n", 0, nullptr},
      {"HTTP/1.1 200 OK\r\n\r\n", 3, "认证失败，无法通过绿色通道中转。"},
      {"HTTP/1.0 200 O", 2, "接收数据失败，无法通过绿色通道中转。"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.answer);
    ScriptedPeer relay(row.answer);
    WriteServerIni("GC=127.0.0.1\r\nGCPort=" + std::to_string(relay.Port()) + "\r\n");
    SetAccount("demo", "demo", "GreenWay=1\r\n");
    ASSERT_TRUE(client_.Create());
    client_.SetMessageText("");
    EXPECT_EQ(ConnectServer(client_, "10.1.2.3", 7), row.result);
    if (row.message) {
      EXPECT_EQ(client_.MessageText(), Text(row.message));
    }
    client_.Close();
    if (row.result == 0) {
      EXPECT_EQ(relay.request, "CONNECT 127.0.0.1:80 HTTP/1.0\r\nUser-Agent: Kalo/1.0\r\n\r\n");
    }
  }
}

// Port 0 counts as no relay at all: even with GreenWay=1 the login connects directly and succeeds.
TEST_F(InfoLoginTest, RelayWithoutAPortIsNotUsed) {
  WriteServerIni("GC=127.0.0.1\r\nGCPort=0\r\n");
  SetAccount("demo", "demo", "GreenWay=1\r\n");
  ASSERT_EQ(Login(), kLoginOk) << client_.MessageText();
}

}  // namespace
