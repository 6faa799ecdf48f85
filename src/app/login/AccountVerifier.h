// Verifying the user's account through the broker account library before
// the quote login: directly, or, with the relay or a proxy configured, by
// catching the library's request on a loopback listener and carrying it over
// the program's own connection. Blocking; runs on the login dialog's connect
// thread. Messages are shown through the platform's boxes (any thread).
#pragma once

#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "net/AccountLibrary.h"
#include "platform/sockets/LoopbackPeer.h"
#include "platform/windows/WinTypes.h"

namespace app {

// The listener's errors as the user is told them (1-6; 0 none).
enum ListenerError {
  kListenerOk = 0,
  kListenerStartup = 1,
  kListenerSocket = 2,
  kListenerNoPort = 3,
  kListenerListen = 4,
  kListenerAccept = 5,
  kListenerReceive = 6,
};

// Catches one request line of the account library on 127.0.0.1. The line
// holds at most kMaxLine bytes and its line feed; a longer one is refused
// (kListenerReceive) rather than cut. Only a peer socket of this process is
// served; other connections are closed unread.
class LoopbackListener {
 public:
  // The first port tried; the ports below 1024 need privileges here.
  static constexpr int kFirstPort = 1024;
  static constexpr std::size_t kMaxLine = 127;

  // Whether an accepted connection comes from the expected peer.
  using PeerCheck = std::function<bool(SOCKET)>;

  // waitMs bounds the wait for the expected peer and every receive; the
  // port is the first free one from firstPort up.
  explicit LoopbackListener(int waitMs, int firstPort = kFirstPort,
                            PeerCheck check = platform::LoopbackPeerInThisProcess);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // Waits (at most waitMs) until the port is open or an error is known.
  // The port, or 0 with *error set.
  int WaitForPort(int* error);
  // Waits until the line arrived or an error is known (the accept and the
  // receives are bounded, so this ends). True with the line (its line feed kept).
  bool WaitForLine(std::string* line, int* error);

 private:
  void Run();
  void Finish(int error);

  const int waitMs_;
  const int firstPort_;
  const PeerCheck peerCheck_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int port_ = 0;
  int error_ = kListenerOk;
  bool received_ = false;
  std::array<char, kMaxLine + 1> line_{};  // room for the terminator
  std::thread thread_;
};

// The reply of the library's server: "x|result|message|...", fields trimmed.
struct VerifyReply {
  bool valid = false;
  int result = 0;
  std::string message;
};
VerifyReply ParseVerifyReply(const std::string& reply);

struct VerifyTarget {
  std::string userName;  // GBK, up to 31 bytes
  std::string password;
  bool carried = false;     // relay or proxy in use: carry the request ourselves
  std::string loginServer;  // .\SERVER.INI [Server] LoginServer
  int loginPort = 0;
};

// The text of a listener error, for the purpose ("登录服务器", "修改密码").
std::string ListenerErrorText(int error, const char* purpose);
// Carries the request line to target's login server over the program's own
// connection (proxy or relay as configured) and returns its reply line; 0 or
// the number of the failure text (6 socket, 7 connect, 8 send, 9 receive).
int CarryRequest(const VerifyTarget& target, const std::string& line, std::string* reply);

// True when the login may go on. Refusals and errors were shown to the user.
bool VerifyAccount(AccountVerifyFn verify, const VerifyTarget& target, HWND owner);

}  // namespace app
