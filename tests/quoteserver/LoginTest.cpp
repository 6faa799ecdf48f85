/*
 * Logs in to a running server over real sockets and checks the replies byte by byte. A login
 * starts at the address port, whose 528-byte answer carries the rights, an address and a session
 * value; that body is then built into the second login, sent to the information port. The
 * information port also takes the first kind of login directly. Each test starts its own server,
 * so accounts and sessions are not shared between tests.
 */
#include "ServerFixture.h"

namespace quoteserver::test {
namespace {

TEST(LoginTest, AddressServerAnswersWithTheLoginInformation) {
  auto server = startServer(testOptions());
  WireClient address(server->addressPort());
  address.send(3, loginRequest64("demo", "demo"));
  auto p = address.read();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->magic, 0x40);
  EXPECT_EQ(p->type, 3);
  EXPECT_EQ(p->count, 1);
  EXPECT_EQ(p->index, 0);
  // Must stop the test on a mismatch: the checks below index the body up to byte 521.
  ASSERT_EQ(p->length, 528);
  // 2099-12-31: day 31, month 12 << 5, 99 << 9 = 0xC79F.
  EXPECT_EQ(p->body[0], 0x9F);
  EXPECT_EQ(p->body[1], 0xC7);
  EXPECT_EQ(p->body[2], 0xFF);    // every market right
  EXPECT_EQ(p->body[113], 0xFF);  // every news right
  EXPECT_EQ(p->body[114], 0x00);  // service area A
  EXPECT_EQ(p->body[414], 0xFF);  // rights area
  EXPECT_EQ((Bytes{p->body.begin() + 514, p->body.begin() + 518}), (Bytes{127, 0, 0, 1}));
  // The session value is four bytes, low byte first, right after the address; zero would mean none
  // was given out.
  EXPECT_NE(le32(p->body, 518), 0u);
}

TEST(LoginTest, RightsBitmapsFollowTheAccountsFile) {
  auto server = startServer(testOptions());
  WireClient address(server->addressPort());
  address.send(3, loginRequest64("lite", "pw"));
  auto p = address.read();
  ASSERT_TRUE(p && p->type == 3);
  // Market 0 whole: bits 0-15 -> bytes 2, 3 all set; market 2 class 1: bit 33 -> byte 4 + 2 = 6, mask 0x40.
  EXPECT_EQ(p->body[2], 0xFF);
  EXPECT_EQ(p->body[3], 0xFF);
  // Bits count from the top of each byte, 16 to a market: byte 4 starts market 1, which this
  // account lacks, and bit 33 is the second bit of byte 6, 0x80 >> 1 = 0x40.
  EXPECT_EQ(p->body[4], 0x00);
  EXPECT_EQ(p->body[6], 0x40);
  // News types 1 and 2: the two top bits of the first byte.
  EXPECT_EQ(p->body[98], 0xC0);
  EXPECT_EQ(p->body[414], 0x01);
  EXPECT_EQ(p->body[415], 0x02);
  EXPECT_EQ(p->body[416], 0x00);
}

TEST(LoginTest, TwoStagesThenTheDataServerAnswers207WithItsAddress) {
  auto server = startServer(testOptions());
  WireClient address(server->addressPort());
  address.send(3, loginRequest64("demo", "demo"));
  auto info528 = address.read();
  ASSERT_TRUE(info528);
  WireClient info(server->infoPort());
  // The whole first reply goes into this request, so both logins must be made on the same server
  // for the session value to be known.
  info.send(207, loginRequest160("demo", "demo", info528->body));
  auto p = info.read();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->type, 207);
  EXPECT_EQ(p->body, (Bytes{127, 0, 0, 1}));
}

TEST(LoginTest, RefusalsCarryACodeAndAGbkReason) {
  struct Case {
    const char* name;
    const char* password;
    std::uint8_t code;
    Bytes text;
  };
  // "用户名或密码错误。" and "用户已过期，请续费。" in GBK.
  const Bytes badPassword = {0xD3, 0xC3, 0xBB, 0xA7, 0xC3, 0xFB, 0xBB, 0xF2, 0xC3,
                             0xDC, 0xC2, 0xEB, 0xB4, 0xED, 0xCE, 0xF3, 0xA1, 0xA3};
  const Bytes expired = {0xD3, 0xC3, 0xBB, 0xA7, 0xD2, 0xD1, 0xB9, 0xFD, 0xC6, 0xDA,
                         0xA3, 0xAC, 0xC7, 0xEB, 0xD0, 0xF8, 0xB7, 0xD1, 0xA1, 0xA3};
  // An unknown name and a wrong password get the same code and text, so the reply does not tell
  // which of the two was wrong.
  const Case cases[] = {
      {"demo", "wrong", 21, badPassword}, {"nobody", "demo", 21, badPassword}, {"old", "secret", 22, expired}};
  auto server = startServer(testOptions());
  for (const Case& c : cases) {
    WireClient address(server->addressPort());
    address.send(3, loginRequest64(c.name, c.password));
    auto p = address.read();
    ASSERT_TRUE(p) << c.name;
    EXPECT_EQ(p->type, 2) << c.name;
    // Two zeros, the code, the text and a closing zero: 2 + 1 + 18 + 1 = 22 bytes for a wrong
    // password.
    Bytes want = {0, 0, c.code};
    want.insert(want.end(), c.text.begin(), c.text.end());
    want.push_back(0);
    EXPECT_EQ(p->body, want) << c.name;
  }
}

TEST(LoginTest, DataServerRefusesAnUnknownSessionValue) {
  auto server = startServer(testOptions());
  Bytes forged(528, 0);
  // Session value 0x55 in an otherwise zero reply. Name and password are right and no address
  // login came before, so only the session can cause the refusal.
  forged[518] = 0x55;
  WireClient info(server->infoPort());
  info.send(207, loginRequest160("demo", "demo", forged));
  auto p = info.read();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->type, 2);
  EXPECT_EQ(p->body[2], 24);
  EXPECT_TRUE(info.waitClosed());
}

TEST(LoginTest, SingleServerModeLogsInOnceAtTheInformationPort) {
  auto server = startServer(testOptions());
  WireClient info(server->infoPort());
  info.send(3, loginRequest64("demo", "demo"));
  auto p = info.read();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->type, 3);
  EXPECT_EQ(p->length, 528);
  info.send(202, Bytes(4, 0));  // logged in: the version query is answered
  auto v = info.read();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->type, 202);
  EXPECT_EQ(v->body, (Bytes{1, 0, 0, 0}));
}

TEST(LoginTest, PasswordChangeAtTheAddressServer) {
  auto server = startServer(testOptions());
  // Sends one change on its own connection, as fields of 16, 12 and 12 bytes, and returns the
  // reply type. A missing reply gives 0, which matches neither expected type.
  auto change = [&](const char* current, const char* next) {
    WireClient address(server->addressPort());
    Bytes body;
    putText(body, "demo", 16);
    putText(body, current, 12);
    putText(body, next, 12);
    address.send(30, body);
    auto p = address.read();
    return p ? p->type : 0;
  };
  EXPECT_EQ(change("wrong", "new1"), 2);
  // Succeeds only if the refused attempt before it left the old password in place.
  EXPECT_EQ(change("demo", "new1"), 30);
  WireClient address(server->addressPort());
  address.send(3, loginRequest64("demo", "new1"));
  auto p = address.read();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->type, 3);
}

TEST(LoginTest, PasswordsNeverReachTheLog) {
  // Declared before the server because the log callback holds references to both; locals are
  // destroyed in reverse order, so they outlive it.
  std::vector<std::string> lines;
  std::mutex m;
  ServerOptions o = testOptions();
  o.log = [&](const std::string& l) {
    std::lock_guard lock(m);
    lines.push_back(l);
  };
  auto server = startServer(o);
  for (const char* pw : {"demo", "hunter2pass"}) {
    WireClient address(server->addressPort());
    address.send(3, loginRequest64("demo", pw));
    ASSERT_TRUE(address.read());
  }
  WireClient forger(server->addressPort());
  // A line break written through from the name would split one log entry in two.
  forger.send(3, loginRequest64("x\nlogin ok", "pw"));
  ASSERT_TRUE(forger.read());
  // Stopped before the lines are read, since the loop below does not take the lock.
  server->stop();
  ASSERT_FALSE(lines.empty());
  for (const std::string& l : lines) {
    // Only the second password is searched for: "demo" is also the account name, so finding it
    // would prove nothing.
    EXPECT_EQ(l.find("hunter2pass"), std::string::npos) << l;
    EXPECT_EQ(l.find('\n'), std::string::npos) << l;
  }
}

}  // namespace
}  // namespace quoteserver::test
