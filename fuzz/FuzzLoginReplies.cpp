// The information login against a server on a loopback port: the proxy or
// relay handshake, the address server's login information, the data
// server's answer, the cached login information of ..\cfg\dsinfo.dat and the
// quote-password change. Input: [mode] then, for each connection the client
// makes (two at most), [handshake bytes: length u16][packet count][packets]
// (FuzzPeer.h's packet form). Mode bits 0-1: proxy (none, SOCKS5, SOCKS4,
// HTTP); bit 2: a single server; bit 3: the password change instead of the
// login; bit 4: through the relay; bit 5: the cached login information,
// which is then the first connection's handshake bytes. The data server the
// login information names is always this loopback server (the program's
// /d argument), so no input sends the client anywhere else.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzInstall.h"
#include "FuzzParts.h"
#include "FuzzPeer.h"
#include "net/InfoLogin.h"
#include "net/LoginState.h"
#include "platform/files/SaveFile.h"

namespace {

struct Environment : fuzzing::InstallEnvironment {
  Environment() { SetProgramArguments({"/d", "127.0.0.1"}); }
};

void Write(const std::string& path, const std::string& text) { platform::SaveFileContents(path, text); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Environment env;
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  std::size_t at = 1;
  std::vector<std::string> replies;
  std::string cached;
  for (int connection = 0; connection < 2 && at < size; ++connection) {
    std::string reply(fuzzing::TakePart(data, size, at));
    if (connection == 0 && (mode & 0x20) != 0) cached.swap(reply);
    const std::size_t packets = at < size ? data[at++] % 8 : 0;
    reply += fuzzing::Packets(data, size, at, packets);
    replies.push_back(std::move(reply));
  }
  fuzzing::Peer peer(replies);
  const std::string port = std::to_string(peer.Port());
  Write(env.tree.path("bin/server.ini"), "[Server]\r\nAddress=127.0.0.1\r\nPort=" + port + "\r\nPort1=" + port +
                                             "\r\nNetTimeout=300\r\n" +
                                             ((mode & 0x04) != 0 ? "NOJH=1\r\nDirectIP=127.0.0.1\r\n" : "") +
                                             ((mode & 0x10) != 0 ? "GC=127.0.0.1\r\nGCPort=" + port + "\r\n" : ""));
  Write(env.tree.path("user/SERVER.INI"), "[Server]\r\nUserName=demo\r\nPassword=demo\r\n" +
                                              fuzzing::ProxyLines(mode & 3, port, (mode & 0x10) != 0));
  if ((mode & 0x20) != 0) {
    Write(env.tree.path("cfg/dsinfo.dat"), cached);
  } else {
    std::filesystem::remove(env.tree.path("cfg/dsinfo.dat"));
  }

  TNormalClnt client(env.frame.Handle(), env.dispatch);
  if ((mode & 0x08) != 0) {
    ChangePasswordAtAddressServer(client, "newpass");
  } else {
    LoginInfoServer(client, 0, (mode & 0x20) != 0);
  }
  if (strnlen(client.MessageText(), 256) == 256) __builtin_trap();  // the message text always ends in its room
  client.Close();
  env.Settle();
  return 0;
}
