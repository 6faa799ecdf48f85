// The account verification before the quote login, through its sockets: the
// loopback listener takes the account library's request line, the request
// is carried to the login server (directly, by a proxy or the relay) and the
// server's reply line is read and judged. Input: [mode] then three parts
// [length u16][bytes]: the line the library sends, the proxy's or relay's
// handshake reply, the login server's reply. Mode bits 0-1: proxy (none,
// SOCKS5, SOCKS4, HTTP); bit 4: through the relay; bit 6: not carried, the
// library writes the reply into its buffer itself (without a NUL when the
// reply fills it).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzInstall.h"
#include "FuzzParts.h"
#include "FuzzPeer.h"
#include "app/login/AccountVerifier.h"
#include "platform/files/SaveFile.h"

namespace {

std::string gLine;   // what the library sends to the listener
std::string gReply;  // what it answers itself when not carried

int Verify(char* reply, const char*, const char*, const char* server, int port, int) {
  if (std::strcmp(server, "127.0.0.1") != 0) {  // not carried: the library's own answer, 512 bytes of room
    std::memcpy(reply, gReply.data(), std::min<std::size_t>(gReply.size(), 512));
    return gReply.empty() ? 0 : static_cast<signed char>(gReply[0]);
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
    ::send(fd, gLine.data(), gLine.size(), MSG_NOSIGNAL);
  ::close(fd);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::InstallEnvironment env;
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  std::size_t at = 1;
  gLine = fuzzing::TakePart(data, size, at);
  const std::string handshake(fuzzing::TakePart(data, size, at));
  gReply = fuzzing::TakePart(data, size, at);
  const bool relay = (mode & 0x10) != 0;
  fuzzing::Peer peer({(mode & 3) != 0 || relay ? handshake + gReply : gReply});
  const std::string port = std::to_string(peer.Port());
  platform::SaveFileContents(
      env.tree.path("bin/server.ini"),
      "[Server]\r\nNetTimeout=300\r\n" + (relay ? "GC=127.0.0.1\r\nGCPort=" + port + "\r\n" : std::string()));
  platform::SaveFileContents(env.tree.path("user/SERVER.INI"), fuzzing::ProxyLines(mode & 3, port, relay));
  app::VerifyTarget target;
  target.userName = "demo";
  target.password = "demo";
  target.carried = (mode & 0x40) == 0;
  target.loginServer = (mode & 0x40) == 0 ? "127.0.0.1" : "192.0.2.1";  // the library's own server is never reached
  target.loginPort = static_cast<int>(peer.Port());
  app::VerifyAccount(Verify, target, 0);
  env.Settle();
  return 0;
}
