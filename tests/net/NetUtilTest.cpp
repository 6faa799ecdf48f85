/*
 * Checks the packet checksum and echo helpers on fixed bytes, then ping and HTTP download against
 * small servers on the loopback address. The ping tests first ask whether ICMP is open to this
 * user, since that decides which outcome is right. The download tests share a fixture that clears
 * the proxy setting and puts a known file at the destination, so a test can tell a replaced file
 * from an untouched one. The environment belongs to the whole process, so changes to it are undone
 * when the helper object goes out of scope.
 */
#include "net/NetUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "LoopbackResponders.h"
#include "NetTestSupport.h"

namespace {

// Keeps the environment's proxy setting out of a test, or sets one.
class ProxyEnv {
 public:
  // A null value removes the variable for the object's lifetime, which differs from setting it to
  // an empty text.
  explicit ProxyEnv(const char* value) {
    const char* old = std::getenv("http_proxy");
    had_ = old != nullptr;
    // The text is copied because the pointer from getenv may no longer be valid after the setenv
    // or unsetenv below.
    if (had_) old_ = old;
    if (value) {
      setenv("http_proxy", value, 1);
    } else {
      unsetenv("http_proxy");
    }
  }
  // Restores by scope, so nested objects unwind in reverse order: the inner one brings back what
  // the outer one had set.
  ~ProxyEnv() {
    if (had_) {
      setenv("http_proxy", old_.c_str(), 1);
    } else {
      unsetenv("http_proxy");
    }
  }

 private:
  bool had_ = false;
  std::string old_;
};

// Whether this user may send ICMP echoes; otherwise ping falls back to TCP.
bool IcmpAllowed() {
  // A datagram ICMP socket needs no root rights on Linux, but the system may still refuse it by
  // group, so opening one is the test.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

TEST(InternetChecksum, KnownVectorAndSelfCheck) {
  // The classic example: words 0001 f203 f4f5 f6f7 sum to ddf2 (byte-swapped here).
  const std::string bytes = Hex("00 01 f2 03 f4 f5 f6 f7");
  // Words are read low byte first: 0100 + 03f2 + f5f4 + f7f6 = 1f2dc, the carry folds back to
  // f2dd, and the complement is 0d22.
  EXPECT_EQ(net::InternetChecksum(bytes.data(), bytes.size()), 0x0d22);
  // An odd last byte counts as it is.
  const std::string odd = Hex("01 02 03");
  EXPECT_EQ(net::InternetChecksum(odd.data(), odd.size()), static_cast<std::uint16_t>(~(0x0201 + 0x03)));
  EXPECT_EQ(net::InternetChecksum(nullptr, 0), 0xFFFF);

  const std::string echo = net::EchoRequest(0x1234);
  // 8 header bytes and 36 zero data bytes. The identifier fills both 16-bit fields at offset 4,
  // low byte first, so 0x1234 shows as 34 12 34 12.
  ASSERT_EQ(echo.size(), 44u);
  EXPECT_EQ(echo.substr(0, 2), Hex("08 00"));
  EXPECT_EQ(echo.substr(4, 4), Hex("34 12 34 12"));
  EXPECT_EQ(echo.substr(8), Zeros(36));
  EXPECT_EQ(net::InternetChecksum(echo.data(), echo.size()), 0);  // a packet with its checksum sums to zero
}

TEST(PingHost, EchoReplyMatchesOnlyItsIdentifier) {
  std::string raw = Zeros(20) + Hex("00 00 00 00 34 12 34 12") + Zeros(36);  // IP header + echo reply
  // The offset 24 is the 20-byte IP header plus 4 bytes into the ICMP header. A reply without the
  // IP header, as in the last check, uses offset 4.
  EXPECT_TRUE(net::IsEchoReplyFor(raw.data(), raw.size(), 24, 0x1234));
  EXPECT_FALSE(net::IsEchoReplyFor(raw.data(), raw.size(), 24, 0x1235));
  EXPECT_FALSE(net::IsEchoReplyFor(raw.data(), 25, 24, 0x1234));  // cut short
  const std::string dgram = raw.substr(20);
  EXPECT_TRUE(net::IsEchoReplyFor(dgram.data(), dgram.size(), 4, 0x1234));
}

TEST(PingHost, TimesALoopbackServerAndFailsOnARefusedOne) {
  loopback::HttpResponder server({"x"});
  const int ms = net::PingHost("127.0.0.1", 7, server.port());
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, net::kPingTimeoutMs);

  // Binding picks a free port and closing it at once leaves nobody listening there, so a
  // connection is refused quickly instead of timing out.
  std::uint16_t closedPort = 0;
  ::close(loopback::BindLoopback(SOCK_STREAM, &closedPort));
  // With ICMP allowed the loopback echo answers; otherwise the refused connection fails.
  const int refused = net::PingHost("127.0.0.1", 8, closedPort);
  if (IcmpAllowed()) {
    EXPECT_GE(refused, 0);
  } else {
    EXPECT_EQ(refused, -1);
  }
}

// A server that never completes the handshake: its accept queue is full, so
// the connection (the fallback's echo) is not answered within 2000 ms.
TEST(PingHost, NoAnswerWithinTheBoundIsLost) {
  if (IcmpAllowed()) GTEST_SKIP() << "the loopback answers ICMP echoes here";
  std::uint16_t port = 0;
  const int listener = loopback::BindLoopback(SOCK_STREAM, &port);
  // A backlog of 0 leaves almost no room for waiting connections, so the two fillers below are
  // enough to use it up.
  ASSERT_EQ(::listen(listener, 0), 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<int> fillers;
  for (int i = 0; i < 2; ++i) {
    // Non-blocking, because a filler that gets no answer would otherwise hang the test in connect.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    fillers.push_back(fd);
  }
  EXPECT_EQ(net::PingHost("127.0.0.1", 9, port), -1);
  // The fillers stay open until the ping is over; closing them earlier could free a place in the
  // queue.
  for (int fd : fillers) ::close(fd);
  ::close(listener);
}

// Each test starts with "old" at the destination and no proxy. The download gets the path with
// backslashes and a leading "..", while the checks read the same file through the tree's own path.
class HttpGetTest : public ::testing::Test {
 protected:
  void SetUp() override { tree.Write("cfg/page.txt", "old"); }
  std::string Dest() const { return "..\\cfg\\page.txt"; }
  std::string DestContent() const { return tree.Read("cfg/page.txt"); }
  // Only the destination in its folder: no temporary file left behind.
  size_t FilesInCfg() const {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(tree.tree.path("cfg"))) n += e.is_regular_file();
    return n;
  }
  size_t FilesInBin() const {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(tree.tree.path("bin"))) n += e.is_regular_file();
    return n;
  }

  // Declared before the tree, so the proxy is already out of the way when a test body runs and is
  // restored last.
  ProxyEnv noProxy{nullptr};
  NetTestTree tree;
};

TEST_F(HttpGetTest, WithLengthReplacesTheDestinationFromSplitReads) {
  // The cuts fall inside the name of the length header and inside the body, so the parser has to
  // join reads. The body gets 4 + 6 bytes to reach 10, and TRAILING must be dropped.
  loopback::HttpResponder server({"HTTP/1.1 200 OK\r\nContent-Le", "ngth: 10\r\n\r\n0123", "456789TRAILING"});
  EXPECT_EQ(net::HttpGetToFile(server.hostPort(), "a/b.html", Dest()), 1);
  EXPECT_EQ(DestContent(), "0123456789");
  EXPECT_EQ(FilesInCfg(), 1u);
  EXPECT_EQ(FilesInBin(), 0u);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0],
            "GET /a/b.html HTTP/1.0\r\nAccept: */*\r\nAccept-Language: zh-cn\r\nUser-Agent: Mozilla/4.0 (compatible; "
            "MSIE 6.0; Windows NT 5.0)\r\nHost: " +
                server.hostPort() + "\r\nConnection: Keep-Alive\r\n\r\n");
}

TEST_F(HttpGetTest, RepliesThatLeaveTheDestinationAlone) {
  struct Case {
    const char* name;
    std::vector<std::string> reply;
    int result;
  };
  // A result of 1 does not mean that the file was replaced: a 200 reply without a length, or one
  // that ends before its length, also gives 1. Another status or an unfinished header gives 0.
  const Case cases[] = {
      {"no length", {"HTTP/1.0 200 OK\r\n\r\n", "body"}, 1},
      {"closed before the length", {"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\nshort"}, 1},
      {"not found", {"HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\nnope"}, 0},
      {"closed inside the header", {"HTTP/1.0 200 OK\r\nContent-"}, 0},
      {"nothing at all", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loopback::HttpResponder server(c.reply);
    EXPECT_EQ(net::HttpGetToFile(server.hostPort(), "x", Dest()), c.result);
    EXPECT_EQ(DestContent(), "old");
    EXPECT_EQ(FilesInCfg(), 1u);
  }
}

TEST_F(HttpGetTest, ABodyTheCheckRefusesIsNotKept) {
  loopback::HttpResponder server({"HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\n<html>"});
  // The check accepts just "ok", so the complete 6-byte body is turned down. The result is still
  // 1, and the old file stays without a temporary one beside it.
  EXPECT_EQ(net::HttpGetToFile(server.hostPort(), "x", Dest(), [](const std::string& b) { return b == "ok"; }), 1);
  EXPECT_EQ(DestContent(), "old");
  EXPECT_EQ(FilesInCfg(), 1u);
}

TEST_F(HttpGetTest, NoServerGivesZero) {
  std::uint16_t closedPort = 0;
  ::close(loopback::BindLoopback(SOCK_STREAM, &closedPort));
  EXPECT_EQ(net::HttpGetToFile("127.0.0.1:" + std::to_string(closedPort), "x", Dest()), 0);
  // A port that is not a number ends in the same 0 as a refused connection.
  EXPECT_EQ(net::HttpGetToFile("127.0.0.1:notaport", "x", Dest()), 0);
  EXPECT_EQ(DestContent(), "old");
}

TEST_F(HttpGetTest, GoesThroughTheEnvironmentsProxy) {
  loopback::HttpResponder proxy({"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nnew"});
  // Replaces the fixture's cleared setting until the end of this test. The address has a user part
  // and a closing slash, which must both come off before connecting.
  ProxyEnv viaProxy(("http://user:secret@" + proxy.hostPort() + "/").c_str());
  EXPECT_EQ(net::HttpGetToFile("news.example", "webnews.html", Dest()), 1);
  EXPECT_EQ(DestContent(), "new");
  ASSERT_EQ(proxy.requests().size(), 1u);
  // A proxy needs the full address in the request line, and the headers come in another order than
  // in the direct request.
  EXPECT_EQ(proxy.requests()[0],
            "GET http://news.example/webnews.html HTTP/1.0\r\nHost: news.example\r\nUser-Agent: Mozilla/4.0 "
            "(compatible; MSIE 6.0; Windows NT 5.0)\r\nAccept: */*\r\nAccept-Language: zh-cn\r\nProxy-Connection: "
            "Keep-Alive\r\n\r\n");
}

}  // namespace
