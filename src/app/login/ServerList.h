// The operator's quote servers as the install-wide .\SERVER.INI lists them
// ([RIGHT], up to 32 entries numbered from 0), the chosen server handed to
// the quote clients ([Server]), and the per-user SERVER.INI's account and
// proxy keys with their one-time move out of the install-wide file.
// Any thread; the dialogs call it on the GUI thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace app {

inline constexpr const char* kInstallServerIni = ".\\SERVER.INI";
inline constexpr int kMaxServers = 32;
inline constexpr std::uint16_t kDefaultServerPort = 13130;

#pragma pack(push, 1)
// One server of the list; text fields are GBK, NUL-terminated.
struct ServerEntry {
  std::uint16_t network;  // 1 "电信", 2 "网通"
  std::uint16_t port;
  char address[64];
  char name[32];  // the display name
  char loginServer[64];
  std::uint16_t loginPort;
  char relayHost[64];
  std::uint16_t relayPort;
};
#pragma pack(pop)
static_assert(sizeof(ServerEntry) == 232);
static_assert(offsetof(ServerEntry, address) == 4 && offsetof(ServerEntry, name) == 68);
static_assert(offsetof(ServerEntry, loginServer) == 100 && offsetof(ServerEntry, loginPort) == 164);
static_assert(offsetof(ServerEntry, relayHost) == 166 && offsetof(ServerEntry, relayPort) == 230);

using ServerTable = std::array<ServerEntry, kMaxServers>;

// Zeroes the table and reads [RIGHT] into it; stops at the first entry
// without an address or a display name. Returns the number read.
int ReadServerTable(ServerTable& table);
// [RIGHT] lastindex, 0 when it is not below count.
int ReadLastIndex(int count);
void WriteLastIndex(int index);
// Erases [RIGHT] (lastindex with it) and writes the first `lines` entries
// that have an address and a name.
bool WriteServerTable(const ServerTable& table, int lines);
// [Server] of .\SERVER.INI: the chosen entry, read by the quote clients.
bool WriteChosenServer(const ServerEntry& entry);
// The network type a failed login retries with.
inline int OtherNetwork(int network) { return network == 1 ? 2 : 1; }

// The per-user SERVER.INI.
std::string UserServerFile();
// Moves the account and proxy keys out of .\SERVER.INI into the user's file
// once (when the user's Version is 0 or below the install-wide one);
// passwords are sealed on the way.
void MoveAccountKeysToUser();

// The user's proxy settings ([ProxyServer] of the user's file).
struct ProxySettings {
  int useProxy = 0;  // 0 none, 1 SOCKS 5, 2 SOCKS 4, 3 HTTP
  std::string address;
  int port = 1080;
  bool certUser = true;
  std::string userName;
  std::string password;
  bool greenWay = false;
};
ProxySettings ReadProxySettings();
bool WriteProxySettings(const ProxySettings& proxy);

}  // namespace app
