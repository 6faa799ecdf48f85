// The server table of .\SERVER.INI, the move of the account keys into the
// user's file, the sealed passwords and their readers.
#include <cstring>

#include "LoginTestSupport.h"
#include "app/login/ServerList.h"
#include "app/login/SpeedTestText.h"

namespace login_test {
namespace {

using app::ServerTable;

class ServerListTest : public LoginTest {};

TEST_F(ServerListTest, ReadsEntriesUntilTheFirstGapWithTheirDefaults) {
  Write("bin/SERVER.INI",
        "[RIGHT]\r\nsvraddr0=1.2.3.4\r\ncompany0=" + GBK("电信主站") +
            "\r\nNetwork0=2\r\nsvrport0=7709\r\nlogin0=5.6.7.8\r\nloginport0=7000\r\nGC0=relay\r\nGCPort0=443\r\n"
            "svraddr1=host1\r\ncompany1=B\r\n"
            "svraddr2=host2\r\ncompany2=C\r\n"
            "svraddr3=host3\r\n"  // no display name: the list ends before it
            "svraddr4=host4\r\ncompany4=E\r\nlastindex=2\r\n");
  ServerTable table;
  ASSERT_EQ(app::ReadServerTable(table), 3);
  const app::ServerEntry& first = table[0];
  EXPECT_EQ(first.network, 2);
  EXPECT_EQ(first.port, 7709);
  EXPECT_STREQ(first.name, GBK("电信主站").c_str());
  EXPECT_STREQ(first.loginServer, "5.6.7.8");
  EXPECT_EQ(first.loginPort, 7000);
  EXPECT_STREQ(first.relayHost, "relay");
  EXPECT_EQ(first.relayPort, 443);
  EXPECT_EQ(table[1].network, 1);
  EXPECT_EQ(table[1].port, 13130);
  EXPECT_EQ(table[1].loginPort, 0);
  EXPECT_EQ(table[3].address[0], 0);  // zeroed past the list
  EXPECT_EQ(app::ReadLastIndex(3), 2);
  EXPECT_EQ(app::ReadLastIndex(2), 0);  // not below the count
}

TEST_F(ServerListTest, EmptySectionGivesAnEmptyTable) {
  Write("bin/SERVER.INI", "[Server]\r\nAddress=x\r\n");
  ServerTable table;
  EXPECT_EQ(app::ReadServerTable(table), 0);
  EXPECT_EQ(app::ReadLastIndex(0), 0);
}

TEST_F(ServerListTest, WritingTheTableDropsLastIndexAndStaleEntries) {
  WriteServers(3, "lastindex=2\r\n");
  ServerTable table;
  ASSERT_EQ(app::ReadServerTable(table), 3);
  table[1].loginPort = 9;
  ASSERT_TRUE(app::WriteServerTable(table, 2));
  EXPECT_EQ(InstallIni("RIGHT", "lastindex"), "");
  EXPECT_EQ(InstallIni("RIGHT", "svraddr2"), "");
  EXPECT_EQ(InstallIni("RIGHT", "loginport1"), "9");
  EXPECT_EQ(InstallIni("RIGHT", "Network0"), "1");
  ServerTable again;
  EXPECT_EQ(app::ReadServerTable(again), 2);
}

TEST_F(ServerListTest, AccountKeysMoveOnceIntoTheUserFileWithThePasswordSealed) {
  Write("bin/SERVER.INI",
        "[Server]\r\nVersion=1\r\nUserName=trader\r\nPassword=secret\r\n"
        "[ProxyServer]\r\nVersion=1\r\nUseProxy=1\r\nAddress=px\r\nPort=1081\r\nPassword=pp\r\n");
  app::MoveAccountKeysToUser();
  EXPECT_EQ(UserIni("Server", "UserName"), "trader");
  EXPECT_EQ(UserIni("Server", "SavePass"), "1");
  const std::string sealed = UserIni("Server", "Password");
  EXPECT_TRUE(platform::IsProtectedText(sealed));
  EXPECT_EQ(sealed.find("secret"), std::string::npos);
  EXPECT_EQ(ReadProtectedIniText("Server", "Password", 11, UserFile("SERVER.INI").c_str()), "secret");
  EXPECT_EQ(InstallIni("Server", "Password"), "");
  EXPECT_EQ(InstallIni("Server", "UserName"), "");
  EXPECT_EQ(UserIni("ProxyServer", "Port"), "1081");
  EXPECT_EQ(app::ReadProxySettings().password, "pp");

  // Later starts leave the user's keys alone, also with a newer install version.
  WritePrivateProfileString("Server", "UserName", "changed", UserFile("SERVER.INI").c_str());
  app::MoveAccountKeysToUser();
  EXPECT_EQ(UserIni("Server", "UserName"), "changed");
  WritePrivateProfileString("Server", "Version", "2", ".\\SERVER.INI");
  WritePrivateProfileString("Server", "UserName", "fresh", ".\\SERVER.INI");
  app::MoveAccountKeysToUser();
  EXPECT_EQ(UserIni("Server", "UserName"), "fresh");
  WritePrivateProfileString("Server", "UserName", "mine", UserFile("SERVER.INI").c_str());
  app::MoveAccountKeysToUser();
  EXPECT_EQ(UserIni("Server", "UserName"), "mine");
}

// The account a user's file holds before the first start (as the run script
// writes it) survives the move when the install file brings no value; a value
// the install file does bring still moves; and the move happens once.
TEST_F(ServerListTest, TheMoveKeepsWhatTheUserFileHoldsAndRunsOnce) {
  Write("bin/SERVER.INI",
        "[Server]\r\nAddress=127.0.0.1\r\nUserName=\r\n"
        "[ProxyServer]\r\nAddress=proxy.example\r\n");
  Write("user/SERVER.INI",
        "[Server]\r\nUserName=demo\r\nPassword=demo\r\nSavePass=0\r\n"
        "[ProxyServer]\r\nUseProxy=3\r\nAddress=mine\r\nPort=8080\r\n");
  app::MoveAccountKeysToUser();
  struct Expect {
    const char* section;
    const char* key;
    const char* value;
  };
  const Expect kept[] = {{"Server", "Version", "1"},
                         {"Server", "UserName", "demo"},
                         {"Server", "Password", "demo"},
                         {"Server", "SavePass", "0"},
                         {"ProxyServer", "Version", "1"},
                         {"ProxyServer", "UseProxy", "3"},
                         {"ProxyServer", "Address", "proxy.example"},  // the install's own value moves
                         {"ProxyServer", "Port", "8080"},
                         {"ProxyServer", "CertUser", "0"}};
  for (const Expect& e : kept) EXPECT_EQ(UserIni(e.section, e.key), e.value) << e.section << " " << e.key;
  EXPECT_EQ(InstallIni("ProxyServer", "Address"), "");

  // Once moved, a value the install file gains later stays where it is.
  WritePrivateProfileString("Server", "UserName", "other", ".\\SERVER.INI");
  app::MoveAccountKeysToUser();
  EXPECT_EQ(UserIni("Server", "UserName"), "demo");
  EXPECT_EQ(InstallIni("Server", "UserName"), "other");
}

// The information client's readers open sealed passwords, take a plain one as
// it is, and prefer the account typed for this run.
TEST_F(ServerListTest, LoginReadersOpenSealedPasswordsAndPreferTheSessionAccount) {
  const std::string user = UserFile("SERVER.INI");
  WritePrivateProfileString("Server", "UserName", "u1", user.c_str());
  ASSERT_TRUE(WriteProtectedIniText("Server", "Password", "abcdefghijk", user.c_str()));
  char name[16], password[12];
  StoredAccount(name, password);
  EXPECT_STREQ(name, "u1");
  EXPECT_STREQ(password, "abcdefghijk");
  WritePrivateProfileString("Server", "Password", "plain", user.c_str());
  StoredAccount(name, password);
  EXPECT_STREQ(password, "plain");
  SetSessionAccount("typed", "pw");
  LoginAccount(name, password);
  EXPECT_STREQ(name, "typed");
  EXPECT_STREQ(password, "pw");
}

TEST(SpeedTestText, LinesAndGrades) {
  struct Row {
    int ms;
    const char* number;
    const char* grade;
  };
  const Row rows[] = {{0, "0", "很快"},   {49, "49", "很快"},   {50, "50", "一般"},
                      {99, "99", "一般"}, {100, "100", "较慢"}, {1999, "1999", "较慢"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ms);
    // The number ends at the column.
    const std::string number = r.number;
    EXPECT_EQ(app::SpeedResultLine("S0", r.ms, 27),
              "S0" + std::string(25 - number.size(), ' ') + number + "ms  " + GBK(r.grade));
  }
  EXPECT_EQ(app::SpeedResultLine("S0", 2000, 25), "S0" + std::string(23, ' ') + GBK("测试失败"));
  EXPECT_EQ(app::SpeedTestingLine(GBK("电信"), 27), GBK("电信") + std::string(23, ' ') + GBK("正在测试"));
  EXPECT_EQ(app::AveragePing(-1, -1, -1), 2000);
  EXPECT_EQ(app::AveragePing(-1, 10, 11), 673);  // one lost echo makes a server slow
  EXPECT_EQ(app::SpeedColumn(5), 27);
  EXPECT_EQ(app::SpeedColumn(6), 25);
}

}  // namespace
}  // namespace login_test

#include "app/login/LoginProgress.h"

namespace login_test {
namespace {

// The bar creeps three quarters of the way to each step's target and no further.
TEST(LoginProgressTest, BarStopsThreeQuartersToTheTarget) {
  app::LoginProgress bar(656);
  EXPECT_EQ(bar.Left(), -656);
  EXPECT_FALSE(bar.Tick());  // no step yet
  bar.Step(1, 2);
  int ticks = 0;
  while (bar.Tick()) ++ticks;
  EXPECT_EQ(ticks, 246);
  EXPECT_EQ(bar.Left() + bar.Width(), 246);  // its right edge stopped there
  bar.Step(2, 2);
  EXPECT_EQ(bar.Left(), 328 - 656);  // back to one width before the last target
  while (bar.Tick()) {
  }
  EXPECT_EQ(bar.Left() + bar.Width(), 328 + (656 - 328) * 3 / 4);
  bar.Reset();
  EXPECT_EQ(bar.Left(), -656);
}

}  // namespace
}  // namespace login_test
