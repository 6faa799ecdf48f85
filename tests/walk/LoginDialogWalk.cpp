// The login dialog worked by hand: the account typed with the keyboard, a
// wrong password refused, an offline start, and the server and proxy
// settings changed through 配置 and used by the next 联机. Each scenario
// starts the program on a user file and a server list of its own.
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "ChartText.h"
#include "WalkFixture.h"
#include "quoteserver/ProxyStandIn.h"

namespace walk {
namespace {

namespace fs = std::filesystem;

constexpr char kLogin[] = "连接至服务器";
constexpr char kNetwork[] = "网络设置";
constexpr char kModifyServer[] = "修改服务器";

// The login dialog (frameless: its client area is the window).
struct LoginLayout {
  static constexpr QPoint kUser{440, 312};      // 用户名
  static constexpr QPoint kPassword{440, 338};  // 密  码
  static constexpr QPoint kOptions{632, 368};   // 配置
  static constexpr QPoint kOffline{585, 390};   // 脱机浏览
};
// 网络设置: the server list on the left, the proxy on the right.
struct NetworkLayout {
  static constexpr QPoint kFirstServer{60, 31};
  static constexpr QPoint kModify{110, 160};
  static constexpr QPoint kUseProxy{252, 32};
  static constexpr QPoint kSocks5{322, 54};
  static constexpr QPoint kProxyAddress{340, 78};
  static constexpr QPoint kProxyPort{440, 78};
  static constexpr QPoint kProxyAuth{252, 104};
  static constexpr QPoint kProxyUser{340, 128};
  static constexpr QPoint kProxyPassword{340, 156};
  static constexpr QPoint kOk{360, 202};
};
// 修改服务器.
struct ServerLayout {
  static constexpr QPoint kName{100, 38};
  static constexpr QPoint kPort{50, 160};
  static constexpr QPoint kOk{120, 200};
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The value of a key in an INI text ("" when missing); the first section that holds it.
std::string IniValue(const std::string& text, const std::string& section, const std::string& key) {
  std::istringstream lines(text);
  bool inSection = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inSection = line == "[" + section + "]";
    } else if (inSection && line.rfind(key + "=", 0) == 0) {
      return line.substr(key.size() + 1);
    }
  }
  return "";
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The user's settings as a trader's first start finds them: the demo account
// saved, no proxy.
constexpr char kUserServerIni[] =
    "[Server]\r\nVersion=1\r\nUserName=demo\r\nPassword=demo\r\nSavePass=1\r\n"
    "[ProxyServer]\r\nVersion=1\r\nUseProxy=0\r\nAddress=\r\nPort=0\r\nCertUser=0\r\nUserName=\r\nPassword=\r\n"
    "GreenWay=0\r\n";

class LoginDialogWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() {
    OpenSession("logindialog", false);
    if (!SessionOpen()) return;
    installServers_ = ReadAll(InstallServerIni());
    // A SOCKS 5 proxy that wants a user and password, in front of the
    // quote service; it counts the tunnels it opens.
    quoteserver::ProxyOptions options;
    options.kind = quoteserver::ProxyKind::Socks5Auth;
    options.user = "walker";
    options.password = "secret9";
    proxy_ = std::make_unique<quoteserver::ProxyStandIn>(options);
    if (!proxy_->start()) proxy_.reset();
  }
  static void TearDownTestSuite() {
    CloseSession();
    proxy_.reset();
  }

  static std::string InstallServerIni() { return S().Work() + "/dist/bin/server.ini"; }
  static std::string UserServerIni() { return S().UserDir() + "/SERVER.INI"; }
  static std::string AddressPort() { return IniValue(installServers_, "RIGHT", "svrport0"); }

  // The program closed (code 0) if it runs, the user's server settings and
  // the install's server list written, and the program started up to its
  // login dialog, which has the keyboard.
  static void StartOn(const std::string& userServers, const std::string& installServers) {
    // A scenario that failed may have left the program at its login dialog or a box over it.
    if (S().ProgramRunning() && !S().Main()) S().StopProgram();
    if (S().ProgramRunning()) ASSERT_EQ(S().CloseFromMenu(), 0) << S().CloseFailure() << "\n" << S().ProgramErrors();
    WriteAll(UserServerIni(), userServers);
    WriteAll(InstallServerIni(), installServers);
    std::string why;
    ASSERT_TRUE(S().StartProgram(&why)) << why;
    const std::optional<ShownWindow> dialog = S().WaitWindow(kLogin);
    ASSERT_TRUE(dialog) << "the login dialog shows";
    S().Screen().Activate(*dialog);
  }
  static QPoint In(const ShownWindow& w, QPoint p) { return w.frame.topLeft() + p; }
  static std::optional<ShownWindow> Login() { return S().Window(kLogin); }
  // An edit clicked, emptied and typed into.
  static void TypeInto(const ShownWindow& w, QPoint edit, const std::string& text) {
    S().Screen().Click(In(w, edit));
    Keys("End shift+Home BackSpace");
    if (!text.empty()) S().Screen().Type(text);
  }
  // Logged in: the main window up and painted, the real-time channel logged in.
  static bool LoggedIn(int before, int ms = 60000) {
    return WaitFor(
        [&] {
          const std::optional<ShownWindow> w = S().Main();
          return w && !Login() && Count(S().ServerLog(), "real-time login: user demo") > before;
        },
        ms);
  }
  // The connection light in the status bar's right end: a cross while
  // offline, signal bars when connected (the letters before it light in turn).
  static QImage ConnectionLight() {
    const std::optional<ShownWindow> main = S().Main();
    if (!main) return {};
    // Right of the letters, left of the clock: the plug and what follows it.
    const QRect light(main->frame.right() - 68, main->frame.bottom() - 22, 32, 22);
    return S().Screen().Grab(light);
  }

  // A message box with that caption shows the text (as the program's boxes draw it).
  static bool BoxSays(const std::string& caption, const std::string& text) {
    const std::optional<ShownWindow> box = S().WaitWindow(caption, 10000);
    if (!box) return false;
    QImage picture;
    const bool says = WaitFor([&] { return ShowsText((picture = S().Screen().Grab(box->frame)), text); }, 3000);
    if (!says) S().Keep(picture, "box-" + caption);
    return says;
  }

  static std::string installServers_;
  static std::unique_ptr<quoteserver::ProxyStandIn> proxy_;
};

std::string LoginDialogWalk::installServers_;
std::unique_ptr<quoteserver::ProxyStandIn> LoginDialogWalk::proxy_;

// A user and password typed into an empty dialog log in with that account,
// and the saved account keeps the name, but not the password in the clear.
TEST_F(LoginDialogWalk, AnAccountTypedByHandLogsIn) {
  const std::string emptyAccount = std::regex_replace(kUserServerIni, std::regex("=demo"), "=");
  StartOn(emptyAccount, installServers_);
  if (HasFatalFailure()) return;
  const std::optional<ShownWindow> dialog = Login();
  ASSERT_TRUE(dialog);
  const std::string before = S().ServerLog();
  TypeInto(*dialog, LoginLayout::kUser, "demo");
  Keys("Return");  // Enter in the name goes on to the password
  S().Screen().Type("demo");
  Keys("Return");  // and Enter there connects
  EXPECT_TRUE(LoggedIn(Count(before, "real-time login: user demo"))) << S().ServerLog().substr(before.size());
  const std::string log = S().ServerLog().substr(before.size());
  EXPECT_NE(log.find("address login: user demo\n"), std::string::npos) << log;
  const std::string saved = ReadAll(UserServerIni());
  EXPECT_EQ(IniValue(saved, "Server", "UserName"), "demo") << saved;
  const std::string password = IniValue(saved, "Server", "Password");
  EXPECT_FALSE(password.empty()) << "the password is saved:\n" << saved;
  EXPECT_EQ(password.find("demo"), std::string::npos) << "the password is saved in the clear:\n" << saved;
}

// A wrong password typed over the saved one is refused by the service and
// the program says so in its 错误 box; the dialog stays, and the right one
// typed then logs in.
TEST_F(LoginDialogWalk, AWrongPasswordIsRefusedAndTheDialogStays) {
  StartOn(kUserServerIni, installServers_);
  if (HasFatalFailure()) return;
  const std::optional<ShownWindow> dialog = Login();
  ASSERT_TRUE(dialog);
  const std::string before = S().ServerLog();
  TypeInto(*dialog, LoginLayout::kPassword, "wrong7");
  Keys("Return");
  EXPECT_TRUE(WaitFor(
      [&] {
        return S().ServerLog().find("login refused: user demo (bad name or password)", before.size()) !=
               std::string::npos;
      },
      15000))
      << "the service refused the typed password:\n"
      << S().ServerLog().substr(before.size());
  EXPECT_TRUE(BoxSays("错误", "用户名或密码错误。")) << "the program shows the service's reason";
  EXPECT_TRUE(S().AnswerBox("错误", "Return", 10000)) << "the program tells the refusal in its 错误 box";
  EXPECT_TRUE(S().WaitWindowGone("错误", 5000));
  EXPECT_EQ(S().ServerLog().find("address login: user demo", before.size()), std::string::npos)
      << S().ServerLog().substr(before.size());
  ASSERT_TRUE(WaitFor([] { return Login().has_value(); }, 5000)) << "the login dialog stays";
  EXPECT_FALSE(S().Main()) << "no main window after a refusal";
  S().Screen().Activate(*Login());
  TypeInto(*Login(), LoginLayout::kPassword, "demo");
  Keys("Return");
  EXPECT_TRUE(LoggedIn(Count(before, "real-time login: user demo"))) << S().ServerLog().substr(before.size());
}

// 脱机浏览 starts without asking the service for anything: the program warns
// that nothing is live, the main window comes up on the data an earlier
// online start stored, and its connection light shows the cross it shows when
// not connected, where the online start showed its signal bars.
TEST_F(LoginDialogWalk, OfflineBrowsingStartsWithoutALogin) {
  // Offline browsing needs the market tables of one online start.
  StartOn(kUserServerIni, installServers_);
  if (HasFatalFailure()) return;
  std::string why;
  ASSERT_TRUE(S().LogIn(&why)) << why;
  QImage online;
  ASSERT_TRUE(WaitFor([&] { return !(online = ConnectionLight()).isNull(); }, 5000));
  StartOn(kUserServerIni, installServers_);
  if (HasFatalFailure()) return;
  const std::optional<ShownWindow> dialog = Login();
  ASSERT_TRUE(dialog);
  const std::size_t before = S().ServerLog().size();
  S().Screen().Click(In(*dialog, LoginLayout::kOffline));
  EXPECT_TRUE(BoxSays("警告", "脱机浏览时不会显示即时数据。")) << "脱机浏览 warns that no live data shows";
  EXPECT_TRUE(S().AnswerBox("警告", "Return", 10000));
  ASSERT_TRUE(WaitFor([] { return S().Main().has_value() && !Login(); }, 30000)) << "the main window comes up";
  S().DismissNotes(3000);
  const QImage offline = ConnectionLight();
  const std::string log = S().ServerLog().substr(before);
  EXPECT_EQ(log.find("login"), std::string::npos) << "nothing logged in offline:\n" << log;
  EXPECT_GT(Difference(offline, online), 0.05) << "the connection light shows offline otherwise than online";
  if (Difference(offline, online) <= 0.05) {
    S().Keep(offline, "light-offline");
    S().Keep(online, "light-online");
  }
}

// 配置 > 修改 puts the right port on the one server of the list (it was
// shipped with a port nothing listens on): the install's server list keeps
// the change, and 联机 then reaches the service through it.
TEST_F(LoginDialogWalk, AServerChangedInTheSettingsIsKeptAndUsed) {
  // A port nothing listens on on loopback (a privileged one).
  const std::string deadPort = "1";
  const std::string dead = std::regex_replace(installServers_, std::regex("svrport0=[0-9]+"), "svrport0=" + deadPort);
  StartOn(kUserServerIni, dead);
  if (HasFatalFailure()) return;
  const std::optional<ShownWindow> dialog = Login();
  ASSERT_TRUE(dialog);
  S().Screen().Click(In(*dialog, LoginLayout::kOptions));
  const std::optional<ShownWindow> network = S().WaitWindow(kNetwork, 8000);
  ASSERT_TRUE(network) << "配置 opens 网络设置";
  S().Screen().Click(In(*network, NetworkLayout::kFirstServer));
  S().Screen().Click(In(*network, NetworkLayout::kModify));
  const std::optional<ShownWindow> server = S().WaitWindow(kModifyServer, 8000);
  ASSERT_TRUE(server) << "修改 opens the server's details";
  TypeInto(*server, ServerLayout::kName, "walkhost");
  TypeInto(*server, ServerLayout::kPort, AddressPort());
  S().Screen().Click(In(*server, ServerLayout::kOk));
  ASSERT_TRUE(S().WaitWindowGone(kModifyServer, 5000)) << "确定 takes the details";
  S().Screen().Click(In(*network, NetworkLayout::kOk));
  ASSERT_TRUE(S().WaitWindowGone(kNetwork, 5000)) << "确定 closes the settings";
  const std::string kept = ReadAll(InstallServerIni());
  EXPECT_EQ(IniValue(kept, "RIGHT", "svrport0"), AddressPort()) << kept;
  EXPECT_EQ(IniValue(kept, "RIGHT", "company0"), "walkhost") << kept;
  const std::string before = S().ServerLog();
  std::string why;
  EXPECT_TRUE(S().LogIn(&why)) << "联机 reaches the service on the changed port: " << why;
  EXPECT_NE(S().ServerLog().find("address login: user demo", before.size()), std::string::npos);
}

// A SOCKS 5 proxy with a user and password set in 配置 is kept in the user's
// settings (the password not in the clear) and the next 联机 goes through it.
TEST_F(LoginDialogWalk, AProxySetInTheSettingsIsKeptAndUsed) {
  ASSERT_TRUE(proxy_) << "no proxy could be started";
  StartOn(kUserServerIni, installServers_);
  if (HasFatalFailure()) return;
  const std::optional<ShownWindow> dialog = Login();
  ASSERT_TRUE(dialog);
  S().Screen().Click(In(*dialog, LoginLayout::kOptions));
  const std::optional<ShownWindow> network = S().WaitWindow(kNetwork, 8000);
  ASSERT_TRUE(network) << "配置 opens 网络设置";
  using N = NetworkLayout;
  S().Screen().Click(In(*network, N::kUseProxy));
  S().Screen().Click(In(*network, N::kSocks5));
  TypeInto(*network, N::kProxyAddress, "127.0.0.1");
  TypeInto(*network, N::kProxyPort, std::to_string(proxy_->port()));
  S().Screen().Click(In(*network, N::kProxyAuth));
  TypeInto(*network, N::kProxyUser, "walker");
  TypeInto(*network, N::kProxyPassword, "secret9");
  S().Screen().Click(In(*network, N::kOk));
  ASSERT_TRUE(S().WaitWindowGone(kNetwork, 5000)) << "确定 closes the settings";
  const std::string kept = ReadAll(UserServerIni());
  EXPECT_EQ(IniValue(kept, "ProxyServer", "UseProxy"), "1") << "SOCKS 5 kept:\n" << kept;
  EXPECT_EQ(IniValue(kept, "ProxyServer", "Address"), "127.0.0.1") << kept;
  EXPECT_EQ(IniValue(kept, "ProxyServer", "Port"), std::to_string(proxy_->port())) << kept;
  EXPECT_EQ(IniValue(kept, "ProxyServer", "CertUser"), "1") << kept;
  EXPECT_EQ(IniValue(kept, "ProxyServer", "UserName"), "walker") << kept;
  const std::string password = IniValue(kept, "ProxyServer", "Password");
  EXPECT_FALSE(password.empty()) << kept;
  EXPECT_EQ(password.find("secret9"), std::string::npos) << "the proxy password is kept in the clear:\n" << kept;
  const int tunnels = proxy_->tunnels();
  const std::string before = S().ServerLog();
  std::string why;
  EXPECT_TRUE(S().LogIn(&why)) << "联机 through the proxy: " << why;
  EXPECT_GT(proxy_->tunnels(), tunnels) << "the login went through the proxy";
  EXPECT_NE(S().ServerLog().find("address login: user demo", before.size()), std::string::npos);
}

}  // namespace
}  // namespace walk
