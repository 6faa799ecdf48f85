// The account library's request caught on the loopback listener and carried
// to the login server over the program's own connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "LoginTestSupport.h"
#include "app/login/AccountVerifier.h"
#include "net/ESockWnd.h"

namespace login_test {
namespace {

using app::LoopbackListener;

TEST(LoopbackListenerTest, LinesWithinTheBoundArriveLongerOnesAreRefused) {
  struct Row {
    std::string bytes;
    bool received;
  };
  const Row rows[] = {
      {"VERIFY|u|p\n", true},
      {std::string(126, 'x') + "\n", true},  // the longest line: 127 bytes with its line feed
      {std::string(127, 'x') + "\n", false},
      {std::string(300, 'x'), false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.bytes.size());
    LoopbackListener listener(5000);
    int error = 0;
    const int port = listener.WaitForPort(&error);
    // This check comes before the thread starts because a failed ASSERT leaves the test at once,
    // and destroying a std::thread that was not joined terminates the program.
    ASSERT_GE(port, LoopbackListener::kFirstPort);
    // The bytes are sent from a second thread because WaitForLine runs on this one. The lambda
    // holds port and r by reference, so it is joined before the loop body ends.
    std::thread peer([&] { SendTo(port, r.bytes); });
    std::string line;
    EXPECT_EQ(listener.WaitForLine(&line, &error), r.received);
    if (r.received) {
      EXPECT_EQ(line, r.bytes);
    } else {
      EXPECT_EQ(error, app::kListenerReceive);
    }
    peer.join();
  }
}

TEST(LoopbackListenerTest, LibraryThatNeverConnectsEndsTheWait) {
  // No peer is started: a port is still handed out, and kListenerAccept sets a missing connection
  // apart from the kListenerReceive of an overlong line.
  LoopbackListener listener(200);
  int error = 0;
  ASSERT_NE(listener.WaitForPort(&error), 0);
  std::string line;
  EXPECT_FALSE(listener.WaitForLine(&line, &error));
  EXPECT_EQ(error, app::kListenerAccept);
}

TEST(VerifyReplyTest, FieldsAreTrimmed) {
  // The second field gives the result, -2, and the third the message, without the spaces around
  // either. Text with no bars is not valid.
  const app::VerifyReply r = app::ParseVerifyReply(" 0 | -2 |  frozen  |x\n");
  EXPECT_TRUE(r.valid);
  EXPECT_EQ(r.result, -2);
  EXPECT_EQ(r.message, "frozen");
  EXPECT_FALSE(app::ParseVerifyReply("nothing").valid);
}

// The stand-in library sends its request to the address it is given.
std::string g_request = "KXV|trader|secret\n";
int StandInVerify(char* message, const char* user, const char*, const char* host, int port, int) {
  if (std::string(host) != "127.0.0.1" || std::string(user) != "trader") return -5;
  SendTo(port, g_request);
  // This text and the 0 returned must not decide the outcome: the test below expects the login
  // server's refusal and message instead.
  std::strcpy(message, "unused");
  return 0;
}

class CarriedVerifyTest : public LoginTest {};

TEST_F(CarriedVerifyTest, RequestTravelsToTheLoginServerAndItsAnswerIsShown) {
  ASSERT_NE(ESockWnd::Instance(), nullptr);
  Write("bin/SERVER.INI", "[Server]\r\nNetTimeout=5000\r\n");
  // The login server: reads one line and answers with a refusal.
  const int server = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, so bind picks a free one. getsockname then writes it back into this
  // structure, in network byte order, for loginPort.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t length = sizeof a;
  ::getsockname(server, reinterpret_cast<sockaddr*>(&a), &length);
  ::listen(server, 1);
  std::string received;
  std::thread peer([&] {
    const int c = ::accept(server, nullptr, nullptr);
    char buffer[256];
    // TCP may deliver the line in pieces, so they are appended until the line feed. The empty test
    // comes first because back() on an empty string is undefined.
    while (received.empty() || received.back() != '\n') {
      const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string reply = "0| -1 |" + GBK("账户已冻结") + "|\n";
    ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::close(c);
  });
  app::VerifyTarget target;
  target.userName = "trader";
  target.password = "secret";
  target.carried = true;
  target.loginServer = "127.0.0.1";
  target.loginPort = ntohs(a.sin_port);
  EXPECT_FALSE(app::VerifyAccount(&StandInVerify, target, 0));
  // The thread writes received, so it may be read only after the join.
  peer.join();
  ::close(server);
  EXPECT_EQ(received, g_request);
  ASSERT_EQ(driver().Dialogs().Boxes().size(), 1u);
  // The server sent the message in GBK, while the box text is compared with this file's own
  // literal.
  EXPECT_EQ(driver().Dialogs().Boxes()[0].text, "账户已冻结");
  EXPECT_EQ(driver().Dialogs().Boxes()[0].caption, "登录失败");
}

TEST_F(CarriedVerifyTest, UnreachableLoginServerIsReported) {
  ASSERT_NE(ESockWnd::Instance(), nullptr);
  Write("bin/SERVER.INI", "[Server]\r\nNetTimeout=2000\r\n");
  app::VerifyTarget target;
  target.userName = "trader";
  target.carried = true;
  target.loginServer = "127.0.0.1";
  target.loginPort = 1;  // nothing listens there
  EXPECT_FALSE(app::VerifyAccount(&StandInVerify, target, 0));
  // Comparing the whole list also proves that no second box appears.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"网络初始化失败(7)，无法登录服务器。  "});
}

}  // namespace
}  // namespace login_test
