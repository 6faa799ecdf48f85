#include "ServerFixture.h"
#include "quoteserver/ProxyStandIn.h"

namespace quoteserver::test {
namespace {

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Reads up to and including the blank line that ends an HTTP head, one byte at a time so that
// nothing sent through the tunnel is swallowed. If the connection ends early it returns what came,
// and the caller's comparison fails.
std::string readHttpHead(WireClient& c) {
  std::string head;
  // The size test comes first because head.size() - 4 would wrap around on a shorter string.
  while (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
    auto b = c.readExact(1);
    if (!b) return head;
    head.push_back(static_cast<char>((*b)[0]));
  }
  return head;
}

// Through an open tunnel: the single-server login answered with type 3.
void expectLoginThrough(WireClient& c) {
  c.send(3, loginRequest64("demo", "demo"));
  auto p = c.read();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->type, 3);
  EXPECT_EQ(p->length, 528);
}

ProxyOptions proxyOf(ProxyKind kind, const std::string& user = "", const std::string& password = "") {
  ProxyOptions o;
  o.kind = kind;
  o.user = user;
  o.password = password;
  return o;
}

std::unique_ptr<ProxyStandIn> startProxy(ProxyOptions o) {
  auto stand = std::make_unique<ProxyStandIn>(std::move(o));
  // EXPECT, not ASSERT: a fatal assertion returns without a value and does not compile in a
  // function that returns one.
  EXPECT_TRUE(stand->start());
  return stand;
}

// Gives each test a fresh quote server as the tunnel's target. Proxies are locals of the test
// body, so they are gone before the server is.
class ProxyTest : public ::testing::Test {
 protected:
  void SetUp() override { server_ = startServer(testOptions()); }
  // High byte first, as SOCKS wants it, unlike the low-byte-first numbers of the quote packets:
  // port 8080 gives 0x1F, 0x90.
  Bytes portBytes() const {
    return Bytes{static_cast<std::uint8_t>(server_->infoPort() >> 8),
                 static_cast<std::uint8_t>(server_->infoPort() & 0xFF)};
  }
  std::unique_ptr<QuoteServer> server_;
};

TEST_F(ProxyTest, Socks5WithoutAuthentication) {
  auto stand = startProxy(proxyOf(ProxyKind::Socks5));
  WireClient c(stand->port());
  c.sendRaw({5, 1, 0});
  EXPECT_EQ(c.readExact(2), (Bytes{5, 0}));
  // Version 5, connect, a reserved zero, address type 1 (IPv4) and the address; the port follows.
  Bytes req = {5, 1, 0, 1, 127, 0, 0, 1};
  const Bytes port = portBytes();
  req.insert(req.end(), port.begin(), port.end());
  c.sendRaw(req);
  auto reply = c.readExact(10);
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)[0], 5);
  EXPECT_EQ((*reply)[1], 0);
  expectLoginThrough(c);
}

TEST_F(ProxyTest, Socks5WithUserAndPasswordAndAHostName) {
  auto stand = startProxy(proxyOf(ProxyKind::Socks5Auth, "puser", "ppass"));
  WireClient c(stand->port());
  c.sendRaw({5, 1, 2});
  EXPECT_EQ(c.readExact(2), (Bytes{5, 2}));
  // The login step has its own version, 1, and each string is preceded by its length, here 5 and
  // 5.
  Bytes auth = {1, 5};
  auth.insert(auth.end(), {'p', 'u', 's', 'e', 'r', 5, 'p', 'p', 'a', 's', 's'});
  c.sendRaw(auth);
  EXPECT_EQ(c.readExact(2), (Bytes{1, 0}));
  // Address type 3 is a host name with its length in front: 9 for "localhost".
  Bytes req = {5, 1, 0, 3, 9};
  for (char ch : std::string("localhost")) req.push_back(static_cast<std::uint8_t>(ch));
  const Bytes port = portBytes();
  req.insert(req.end(), port.begin(), port.end());
  c.sendRaw(req);
  auto reply = c.readExact(10);
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)[1], 0);
  expectLoginThrough(c);
}

TEST_F(ProxyTest, Socks5RefusesWrongCredentialsAndAsksForThemWhenNotOffered) {
  auto stand = startProxy(proxyOf(ProxyKind::Socks5Auth, "puser", "ppass"));
  WireClient wrong(stand->port());
  // Greeting and credentials go in one write, so the proxy must keep what follows the first three
  // bytes for its next step.
  wrong.sendRaw({5, 1, 2, 1, 5, 'p', 'u', 's', 'e', 'r', 1, 'x'});
  EXPECT_EQ(wrong.readExact(2), (Bytes{5, 2}));
  EXPECT_EQ(wrong.readExact(2), (Bytes{1, 1}));
  EXPECT_TRUE(wrong.waitClosed());
  // A client offering no authentication is still answered with method 2.
  WireClient plain(stand->port());
  plain.sendRaw({5, 1, 0});
  EXPECT_EQ(plain.readExact(2), (Bytes{5, 2}));
  EXPECT_EQ(stand->tunnels(), 0);
}

TEST_F(ProxyTest, Socks4) {
  auto stand = startProxy(proxyOf(ProxyKind::Socks4));
  WireClient c(stand->port());
  Bytes req = {4, 1};
  const Bytes port = portBytes();
  req.insert(req.end(), port.begin(), port.end());
  // SOCKS4 puts the port before the address; the last zero ends an empty user id.
  req.insert(req.end(), {127, 0, 0, 1, 0});
  c.sendRaw(req);
  auto reply = c.readExact(8);
  ASSERT_TRUE(reply);
  EXPECT_EQ((*reply)[1], 90);
  expectLoginThrough(c);
}

TEST_F(ProxyTest, HttpConnect200And407) {
  auto stand = startProxy(proxyOf(ProxyKind::Http, "puser", "ppass"));
  const std::string target = "127.0.0.1:" + std::to_string(server_->infoPort());
  WireClient good(stand->port());
  // The token is user:password in Base64, and the header has no space after its colon, which the
  // proxy must accept.
  good.sendRaw(text("CONNECT " + target + " HTTP/1.0\r\nProxy-Authorization:Basic cHVzZXI6cHBhc3M=\r\n\r\n"));
  EXPECT_EQ(readHttpHead(good).rfind("HTTP/1.0 200 ", 0), 0u);
  expectLoginThrough(good);

  WireClient bare(stand->port());
  bare.sendRaw(text("CONNECT " + target + " HTTP/1.0\r\n\r\n"));
  EXPECT_EQ(readHttpHead(bare).rfind("HTTP/1.0 407", 0), 0u);

  ProxyOptions always = proxyOf(ProxyKind::Http);
  // Answers 407 although this proxy was given no user or password to check.
  always.refuse407 = true;
  auto refusing = startProxy(always);
  WireClient refused(refusing->port());
  refused.sendRaw(text("CONNECT " + target + " HTTP/1.0\r\n\r\n"));
  EXPECT_EQ(readHttpHead(refused).rfind("HTTP/1.0 407", 0), 0u);
}

TEST_F(ProxyTest, RelayTunnelsReachThePortTheirRequestNames) {
  ProxyOptions o = proxyOf(ProxyKind::Relay);
  o.relayTarget = server_->infoPort();
  auto stand = startProxy(o);
  // Port 80 is the relay's own service: the configured target.
  WireClient c(stand->port());
  c.sendRaw(text("CONNECT 127.0.0.1:80 HTTP/1.0\r\nUser-Agent: Kalo/1.0\r\n\r\n"));
  EXPECT_EQ(readHttpHead(c).substr(0, 13), "HTTP/1.0 200 ");
  expectLoginThrough(c);
  // Any other port is reached as asked: the address server answers its own login through the relay.
  WireClient a(stand->port());
  a.sendRaw(text("CONNECT 127.0.0.1:" + std::to_string(server_->addressPort()) +
                 " HTTP/1.0\r\nUser-Agent: Kalo/1.0\r\n\r\n"));
  EXPECT_EQ(readHttpHead(a).substr(0, 13), "HTTP/1.0 200 ");
  a.send(3, loginRequest64("demo", "demo"));
  auto reply = a.read();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->type, 3);
  // The information port answers this login with type 3 too, so only the count shows that the
  // relay went to the port asked for.
  EXPECT_EQ(server_->accepted(Port::Address), 1);
  // A real-time tunnel: the port answers nothing to a stranger and closes.
  WireClient r(stand->port());
  r.sendRaw(text("CONNECT 127.0.0.1:" + std::to_string(server_->realtimePort()) + " HTTP/1.0\r\n\r\n"));
  EXPECT_EQ(readHttpHead(r).substr(0, 13), "HTTP/1.0 200 ");
  r.send(0x67, Bytes(86, 0));
  EXPECT_TRUE(r.waitClosed());
  EXPECT_EQ(server_->accepted(Port::Realtime), 1);
  // Outside loopback or without a port: no tunnel.
  for (const char* bad : {"CONNECT 10.0.0.1:80 HTTP/1.0\r\n\r\n", "CONNECT 127.0.0.1 HTTP/1.0\r\n\r\n"}) {
    WireClient x(stand->port());
    x.sendRaw(text(bad));
    EXPECT_TRUE(x.waitClosed()) << bad;
  }
  // The three opened tunnels are counted, including the one the real-time port closed; the two
  // refused requests are not.
  EXPECT_EQ(stand->tunnels(), 3);
}

TEST_F(ProxyTest, TargetsOutsideLoopbackAreRefused) {
  auto stand = startProxy(proxyOf(ProxyKind::Socks4));
  WireClient c(stand->port());
  c.sendRaw({4, 1, 0, 80, 10, 0, 0, 1, 0});
  auto reply = c.readExact(8);
  ASSERT_TRUE(reply);
  // 91 is the SOCKS4 code for a refused request, against 90 for a granted one.
  EXPECT_EQ((*reply)[1], 91);
}

// Covers each padding case: one leftover byte gives two '=' signs, two give one, and whole groups
// of three give none.
TEST(ProxyBase64Test, Rfc4648Vectors) {
  EXPECT_EQ(ProxyStandIn::base64(""), "");
  EXPECT_EQ(ProxyStandIn::base64("f"), "Zg==");
  EXPECT_EQ(ProxyStandIn::base64("fo"), "Zm8=");
  EXPECT_EQ(ProxyStandIn::base64("foo"), "Zm9v");
  EXPECT_EQ(ProxyStandIn::base64("foobar"), "Zm9vYmFy");
}

}  // namespace
}  // namespace quoteserver::test
