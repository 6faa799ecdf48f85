// Small network replies read at start-up and at each connect: an HTTP
// download into a file (HttpGetToFile, plain or with the web-news host list's
// check), the time server's reply (QueryNtpServer and the clock check over
// it), the web-news host list (ProbeWebNews) and a ping reply
// (IsEchoReplyFor). Input: [mode] then the reply. Mode % 4: 0 HTTP, 1 time
// server, 2 host list, 3 ping reply. For HTTP bit 2 adds the host list's
// check; for the time server bit 2 echoes our request's time where the reply
// names it (so the reply is taken as ours) and bit 3 gives the machine
// another zone than Beijing's.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "FuzzPeer.h"
#include "TempInstallTree.h"
#include "net/ClockCheck.h"
#include "net/NetUtil.h"
#include "net/WebNewsProbe.h"
#include "platform/files/SaveFile.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinMessages.h"

namespace {

// Answers the first datagram it gets with the reply, its bytes 24-31 being
// the request's 40-47 when asked to.
class DatagramPeer {
 public:
  DatagramPeer(std::string reply, bool echo) : reply_(std::move(reply)), echo_(echo) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t l = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &l);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~DatagramPeer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::uint16_t Port() const { return port_; }

 private:
  void serve() {
    pollfd p{fd_, POLLIN, 0};
    while (!stop_) {
      if (::poll(&p, 1, 20) <= 0) continue;
      char request[512];
      sockaddr_in from{};
      socklen_t l = sizeof from;
      const ssize_t n = ::recvfrom(fd_, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &l);
      if (n < 0) continue;
      std::string reply = reply_;
      if (echo_ && n >= 48 && reply.size() >= 32) reply.replace(24, 8, request + 40, 8);
      ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), l);
      return;
    }
  }
  std::string reply_;
  bool echo_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class Machine final : public net::ClockCheckHost {
 public:
  explicit Machine(bool china) : china_(china) {}
  int ZoneBiasMinutes() override { return china_ ? -480 : 0; }
  bool SetChinaTimeZone() override { return true; }
  bool SetSystemClock(const SYSTEMTIME& t) override {
    // Whatever the server said, the clock is only ever set to a real time.
    if (t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wDay > 31 || t.wHour > 23 || t.wMinute > 59 ||
        t.wSecond > 59 || t.wMilliseconds > 999)
      __builtin_trap();
    return true;
  }
  int Ask(const std::string&, const std::string&, UINT) override { return IDYES; }

 private:
  bool china_;
};

struct Environment {
  platform::TestDriver driver;
  fixtures::TempInstallTree tree;
  Environment() { unsetenv("http_proxy"); }
};

void Download(Environment& env, const std::string& reply, bool checked) {
  fuzzing::Peer peer({reply});
  const std::string destination = env.tree.path("cfg/download.ini");
  platform::SaveFileContents(destination, "[Group1]\r\ns1=old.example\r\n");
  const std::string host = "127.0.0.1:" + std::to_string(peer.Port());
  net::HttpGetToFile(host, "webnews.html", destination,
                     checked ? net::BodyCheck(net::IsWebNewsHostList) : net::BodyCheck());
  std::ifstream in(destination, std::ios::binary);
  if (!in) __builtin_trap();  // replaced or kept, never lost
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (checked && !net::IsWebNewsHostList(kept)) __builtin_trap();
}

void TimeServer(const std::string& reply, bool echo, bool china) {
  DatagramPeer peer(reply, echo);
  Machine machine(china);
  net::NtpResult result;
  if (net::QueryNtpServer(300, "127.0.0.1", &result, peer.Port()) &&
      !(std::abs(result.offset) <= net::kNtpMaxOffsetSeconds))
    __builtin_trap();
  DatagramPeer again(reply, echo);
  net::CheckClockAndTimeZone(machine, "127.0.0.1", again.Port());
}

void HostList(Environment& env, const std::string& list) {
  platform::SaveFileContents(env.tree.path("cfg/webnews.ini"), list);
  platform::SaveFileContents(env.tree.path("bin/server.ini"), "[RIGHT]\r\nlastindex=1\r\nNetwork1=2\r\n");
  net::WebNewsProbeHooks hooks;
  hooks.fetch = [](const std::string& host) {
    if (host.find('/') != std::string::npos) __builtin_trap();  // a host, never a path
    return static_cast<int>(host.size() % 2);
  };
  hooks.pickStart = [](int count) { return count * 7 - 3; };
  net::ProbeWebNews(hooks);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Environment env;
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (mode % 4) {
    case 0:
      Download(env, rest, (mode & 4) != 0);
      break;
    case 1:
      TimeServer(rest, (mode & 4) != 0, (mode & 8) == 0);
      break;
    case 2:
      HostList(env, rest);
      break;
    default:
      net::IsEchoReplyFor(rest.data(), rest.size(), mode & 8 ? 24 : 4, 0x4B4C);
      break;
  }
  env.driver.Dialogs().Clear();
  return 0;
}
