/*
 * Asks the broker's account library whether the login may go on and turns the answer into message
 * boxes and a bool. In the direct case the library talks to the login server itself. In the
 * carried case VerifyAccount starts a LoopbackListener, points the library at its port, takes the
 * request line, lets CarryRequest exchange it for a reply and parses that. The listener's thread
 * and the calling thread share the port, error and line under mutex_, with changed_ signalling
 * each change. WaitForPort must succeed before the library is called, and WaitForLine comes after.
 */
#include "app/login/AccountVerifier.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/ESock.h"
#include "net/InfoConnect.h"
#include "net/InfoSettings.h"
#include "platform/sockets/LoopbackPeer.h"
#include "platform/sockets/WinSock.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinApi.h"

namespace app {
namespace {

constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_TOPMOST;
constexpr std::size_t kReplyBytes = 512;
constexpr const char* kLoginPurpose = "登录服务器";

void ShowError(HWND owner, const char* text) { MessageBox(owner, text, "错误", kErrorBox); }

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The library's verdict: refusals stop the login, notices are shown and it goes on.
bool Verdict(HWND owner, int result, const std::string& messageGbk) {
  const std::string text = platform::GbkToUtf8(messageGbk);
  // The sign decides: -1 shows the error box and stops, 0 passes without a box, 2 shows a notice
  // and passes.
  if (result < 0) {
    MessageBox(owner, text, "登录失败", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return false;
  }
  if (result > 0) MessageBox(owner, text, "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
  return true;
}

// A socket of the information client's kind, used blocking and never selected.
class RelaySocket final : public ESock {
 public:
  ~RelaySocket() override { Close(); }
  void OnRead(int) override {}
  void OnWrite(int) override {}
  void OnOutOfBand(int) override {}
  void OnAccept(int) override {}
  void OnConnect(int) override {}
  void OnClose(int) override {}
};

}  // namespace

std::string ListenerErrorText(int error, const char* purpose) {
  // These numbers differ from the enum: kListenerListen is 4 but is shown as 3, because a missing
  // port has its own text. A failed receive shows as 5, and CarryRequest's numbers go on from 6.
  const int number = error == kListenerStartup  ? 1
                     : error == kListenerSocket ? 2
                     : error == kListenerListen ? 3
                     : error == kListenerAccept ? 4
                                                : 5;
  if (error == kListenerNoPort) return std::string("网络错误，没有可用的端口。无法") + purpose + "。  ";
  return "网络初始化失败(" + std::to_string(number) + ")，无法" + purpose + "。  ";
}

int CarryRequest(const VerifyTarget& target, const std::string& line, std::string* reply) {
  RelaySocket sock;
  if (!sock.Create()) return 6;
  std::string message;
  if (ConnectServer(sock, target.loginServer.substr(0, 15).c_str(), static_cast<unsigned>(target.loginPort), message) !=
      kConnected)
    return 7;
  // A partial send is not continued; it counts as a failure.
  if (sock.Send(line.data(), static_cast<int>(line.size())) != static_cast<int>(line.size())) return 8;
  char buffer[kReplyBytes];
  // At most 511 bytes are taken. A full buffer without a line feed still counts as a reply, unlike
  // in the listener, while a closed connection or an error before that gives 9.
  std::size_t used = 0;
  // Until the last byte received is a line feed, or the buffer is full.
  while (used == 0 || (buffer[used - 1] != '\n' && used < kReplyBytes - 1)) {
    const int n = sock.Receive(buffer + used, static_cast<int>(kReplyBytes - 1 - used));
    if (n <= 0) return 9;
    used += static_cast<std::size_t>(n);
  }
  reply->assign(buffer, used);
  return 0;
}

LoopbackListener::LoopbackListener(int waitMs, int firstPort, PeerCheck check)
    : waitMs_(waitMs), firstPort_(firstPort), peerCheck_(std::move(check)) {
  // Started last, when every member Run uses is built.
  thread_ = std::thread([this] { Run(); });
}

// Waits for Run to end, which can take until the accept deadline if the library never connects.
LoopbackListener::~LoopbackListener() {
  if (thread_.joinable()) thread_.join();
}

void LoopbackListener::Finish(int error) {
  std::lock_guard lock(mutex_);
  error_ = error;
  changed_.notify_all();
}

void LoopbackListener::Run() {
  using winsock::accept, winsock::bind, winsock::closesocket, winsock::htons, winsock::inet_addr, winsock::listen,
      winsock::recv, winsock::setsockopt, winsock::socket, winsock::WSACleanup, winsock::WSAStartup;
  WSADATA_WS data{};
  if (WSAStartup(0x0202, &data) != 0) return Finish(kListenerStartup);
  // Declared after WSAStartup succeeded, so each return from here on closes what was opened and
  // then calls WSACleanup, in that order.
  struct Cleanup {
    SOCKET listener = INVALID_SOCKET, peer = INVALID_SOCKET;
    ~Cleanup() {
      if (peer != INVALID_SOCKET) winsock::closesocket(peer);
      if (listener != INVALID_SOCKET) winsock::closesocket(listener);
      winsock::WSACleanup();
    }
  } sockets;
  sockets.listener = socket(AF_INET_WS, SOCK_STREAM_WS, IPPROTO_TCP_WS);
  if (sockets.listener == INVALID_SOCKET) return Finish(kListenerSocket);
  SOCKADDR_IN_WS address{};
  address.sin_family = AF_INET_WS;
  address.sin_addr = inet_addr("127.0.0.1");
  int port = firstPort_;
  // A failed bind counts as a taken port and the next is tried: with 1024 and 1025 in use, 1026 is
  // chosen. The loop leaves port at 65536 when none was free.
  for (; port <= 65535; ++port) {
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (bind(sockets.listener, &address, sizeof address) == 0) break;
  }
  if (port > 65535) return Finish(kListenerNoPort);
  if (listen(sockets.listener, 5) != 0) return Finish(kListenerListen);
  {
    std::lock_guard lock(mutex_);
    // Published only after listen, so a caller that gets the port can connect at once.
    port_ = port;
    changed_.notify_all();
  }
  // Only the library inside this program may hand its line over: another
  // local program's connection is closed unread and the wait goes on.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs_);
  for (;;) {
    // The time left is worked out anew for each connection, so strangers do not extend the wait:
    // with 5000 ms, one turned away after 2000 leaves 3000. Stopping at 0 matters too, since a
    // receive timeout of 0 means no limit.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Finish(kListenerAccept);
    const DWORD timeout = static_cast<DWORD>(left.count());
    setsockopt(sockets.listener, SOL_SOCKET_WS, SO_RCVTIMEO_WS, reinterpret_cast<const char*>(&timeout),
               sizeof timeout);
    sockets.peer = accept(sockets.listener, nullptr, nullptr);
    if (sockets.peer == INVALID_SOCKET) return Finish(kListenerAccept);
    if (peerCheck_(sockets.peer)) break;
    closesocket(sockets.peer);
    // Keeps Cleanup from closing the same socket a second time.
    sockets.peer = INVALID_SOCKET;
  }
  // Each receive gets the full waitMs_, whatever the accept used up.
  const DWORD timeout = static_cast<DWORD>(waitMs_);
  setsockopt(sockets.peer, SOL_SOCKET_WS, SO_RCVTIMEO_WS, reinterpret_cast<const char*>(&timeout), sizeof timeout);
  std::array<char, kMaxLine + 1> line{};
  std::size_t used = 0;
  while (used == 0 || line[used - 1] != '\n') {
    // 126 bytes and the line feed just fit; at 127 bytes without one the line is refused. That
    // leaves line[127] for the terminator.
    if (used == kMaxLine) return Finish(kListenerReceive);  // no line feed within the bound
    const int n = recv(sockets.peer, line.data() + used, static_cast<int>(kMaxLine - used), 0);
    if (n <= 0) return Finish(kListenerReceive);
    used += static_cast<std::size_t>(n);
  }
  line[used] = 0;
  std::lock_guard lock(mutex_);
  line_ = line;
  received_ = true;
  changed_.notify_all();
}

int LoopbackListener::WaitForPort(int* error) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::milliseconds(waitMs_), [this] { return port_ != 0 || error_ != kListenerOk; });
  // An error that came after the port opened is left for WaitForLine to report.
  if (port_ != 0) return port_;
  *error = error_ != kListenerOk ? error_ : kListenerStartup;
  return 0;
}

bool LoopbackListener::WaitForLine(std::string* line, int* error) {
  std::unique_lock lock(mutex_);
  // The accept and each receive are bounded by waitMs_; the extra margin only
  // guards against a stuck thread.
  changed_.wait_for(lock, std::chrono::milliseconds(3 * waitMs_ + 1000),
                    [this] { return received_ || error_ != kListenerOk; });
  if (received_) {
    *line = line_.data();
    return true;
  }
  *error = error_ != kListenerOk ? error_ : kListenerAccept;
  return false;
}

// "1|-3| text |x" gives result -3 and message "text"; what follows the third field is ignored.
// Without a bar there is one field and the reply stays invalid.
VerifyReply ParseVerifyReply(const std::string& reply) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = reply.find('|', start);
    fields.push_back(Trim(reply.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  VerifyReply r;
  if (fields.size() < 2) return r;
  r.valid = true;
  r.result = std::atoi(fields[1].c_str());
  if (fields.size() > 2) r.message = fields[2];
  return r;
}

bool VerifyAccount(AccountVerifyFn verify, const VerifyTarget& target, HWND owner) {
  char buffer[kReplyBytes] = {};
  const std::string user = target.userName.substr(0, 31);
  const std::string password = target.password.substr(0, 31);
  if (!target.carried) {
    const int result =
        verify(buffer, user.c_str(), password.c_str(), target.loginServer.substr(0, 15).c_str(), target.loginPort, 8);
    // Ends the text even if the library filled all 512 bytes.
    buffer[kReplyBytes - 1] = 0;
    return Verdict(owner, result, buffer);
  }
  LoopbackListener listener(NetTimeoutMs());
  int error = kListenerOk;
  // The port must be open before the library is called below, since that call connects to it.
  const int port = listener.WaitForPort(&error);
  if (port == 0) {
    ShowError(owner, ListenerErrorText(error, kLoginPurpose).c_str());
    return false;
  }
  verify(buffer, user.c_str(), password.c_str(), "127.0.0.1", port, 8);  // its answer comes through us
  std::string line;
  if (!listener.WaitForLine(&line, &error)) {
    ShowError(owner, ListenerErrorText(error, kLoginPurpose).c_str());
    return false;
  }
  std::string reply;
  if (const int failure = CarryRequest(target, line, &reply); failure != 0) {
    const std::string text = "网络初始化失败(" + std::to_string(failure) + ")，无法登录服务器。  ";
    ShowError(owner, text.c_str());
    return false;
  }
  // A reply without a result is no verdict: the account stays unverified.
  const VerifyReply parsed = ParseVerifyReply(reply);
  if (!parsed.valid) {
    ShowError(owner, "网络初始化失败(9)，无法登录服务器。  ");
    return false;
  }
  return Verdict(owner, parsed.result, parsed.message);
}

}  // namespace app
