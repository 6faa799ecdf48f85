/*
 * Reads and writes the server list, the chosen server and the account and proxy keys, spread over
 * an install-wide and a per-user INI file. ReadServerTable fills a table from numbered keys, and
 * WriteChosenServer copies one entry to the section [Server]. MoveAccountKeysToUser has to run
 * before the account and proxy keys are read, because ReadProxySettings looks in the user's file
 * only. Writes of several keys are gathered in a batch and committed together; the proxy password
 * is written separately, through the protected-text call.
 */
#include "app/login/ServerList.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "market/UtilSettings.h"
#include "net/InfoSettings.h"
#include "platform/profile/Profile.h"
#include "platform/security/DataProtection.h"
#include "platform/text/GbkText.h"

namespace app {
namespace {

// Builds a numbered key: "svrport%d" with 3 gives "svrport3".
std::string Key(const char* pattern, int i) {
  char key[32];
  std::snprintf(key, sizeof key, pattern, i);
  return key;
}

// Returns def when the key is missing; a value is cut to the 255 bytes the buffer holds beside its
// NUL.
std::string Text(const char* section, const std::string& key, const char* def, const char* file) {
  char buffer[256];
  GetPrivateProfileString(section, key.c_str(), def, buffer, sizeof buffer, file);
  return buffer;
}

// The field is zeroed first so that nothing of an earlier, longer text remains behind the new one.
void ToField(const std::string& text, char* field, std::size_t size) {
  std::memset(field, 0, size);
  platform::GbkCopyToField(text, field, size);
}

// Also used for the network type. The value is kept to 16 bits, so 70000 would be stored as 4464.
std::uint16_t Port(const char* section, const std::string& key, int def, const char* file) {
  return static_cast<std::uint16_t>(GetPrivateProfileInt(section, key.c_str(), def, file));
}

}  // namespace

// The numbers must run from 0 without a gap: with entries 0, 1 and 3 present the result is 2, and
// entry 3 is not read. Places from the returned count on stay zero.
int ReadServerTable(ServerTable& table) {
  std::memset(table.data(), 0, sizeof(ServerEntry) * table.size());
  int count = 0;
  for (; count < kMaxServers; ++count) {
    ServerEntry& e = table[static_cast<std::size_t>(count)];
    const std::string address = Text("RIGHT", Key("svraddr%d", count), "", kInstallServerIni);
    const std::string name = Text("RIGHT", Key("company%d", count), "", kInstallServerIni);
    // Checked before anything is stored, so the entry that ends the list is left all zero.
    if (address.empty() || name.empty()) break;
    e.network = Port("RIGHT", Key("Network%d", count), 1, kInstallServerIni);
    e.port = Port("RIGHT", Key("svrport%d", count), kDefaultServerPort, kInstallServerIni);
    ToField(address, e.address, sizeof e.address);
    ToField(name, e.name, sizeof e.name);
    ToField(Text("RIGHT", Key("login%d", count), "", kInstallServerIni), e.loginServer, sizeof e.loginServer);
    e.loginPort = Port("RIGHT", Key("loginport%d", count), 0, kInstallServerIni);
    ToField(Text("RIGHT", Key("GC%d", count), "", kInstallServerIni), e.relayHost, sizeof e.relayHost);
    e.relayPort = Port("RIGHT", Key("GCPort%d", count), 0, kInstallServerIni);
  }
  return count;
}

// A saved 5 with three servers gives 0. An empty list gives 0 too, so the caller still has to
// check the index against the count.
int ReadLastIndex(int count) {
  const int index = static_cast<int>(GetPrivateProfileInt("RIGHT", "lastindex", 0, kInstallServerIni));
  return index >= 0 && index < count ? index : 0;
}

void WriteLastIndex(int index) {
  WritePrivateProfileString("RIGHT", "lastindex", std::to_string(index).c_str(), kInstallServerIni);
}

// Entries keep their table index as their number. The filled lines must therefore follow each
// other from 0 for ReadServerTable to read them all back, because it stops at the first gap.
bool WriteServerTable(const ServerTable& table, int lines) {
  std::vector<std::string> entries;
  for (int i = 0; i < std::min(lines, kMaxServers); ++i) {
    const ServerEntry& e = table[static_cast<std::size_t>(i)];
    if (e.address[0] == 0 || e.name[0] == 0) continue;
    const std::string n = std::to_string(i);
    entries.push_back("svraddr" + n + "=" + e.address);
    entries.push_back("company" + n + "=" + e.name);
    entries.push_back("Network" + n + "=" + std::to_string(e.network));
    entries.push_back("svrport" + n + "=" + std::to_string(e.port));
    entries.push_back("login" + n + "=" + e.loginServer);
    entries.push_back("loginport" + n + "=" + std::to_string(e.loginPort));
    entries.push_back("GC" + n + "=" + e.relayHost);
    entries.push_back("GCPort" + n + "=" + std::to_string(e.relayPort));
  }
  // Erasing the section first drops lastindex and any stale entry numbers.
  platform::ProfileBatch batch;
  // A null key name removes the whole section.
  batch.write("RIGHT", nullptr, nullptr);
  batch.writeSection("RIGHT", entries);
  return batch.commit(kInstallServerIni) != FALSE;
}

// Address, ports, login server and relay belong together, so they go into one commit. The display
// name is not written.
bool WriteChosenServer(const ServerEntry& e) {
  platform::ProfileBatch batch;
  batch.write("Server", "Address", e.address);
  batch.write("Server", "Network", std::to_string(e.network).c_str());
  batch.write("Server", "Port", std::to_string(e.port).c_str());
  batch.write("Server", "LoginServer", e.loginServer);
  batch.write("Server", "LoginPort", std::to_string(e.loginPort).c_str());
  batch.write("Server", "GC", e.relayHost);
  batch.write("Server", "GCPort", std::to_string(e.relayPort).c_str());
  return batch.commit(kInstallServerIni) != FALSE;
}

std::string UserServerFile() { return UserServerIni(); }

namespace {

// One key to move: def stands in when the install file lacks the key, and a secret value is sealed
// before it is written.
struct MovedKey {
  const char* key;
  const char* def;
  bool secret;
};

// Moves one section's keys when the user's copy is older than the install's.
void MoveSection(const char* section, const std::vector<MovedKey>& keys) {
  const std::string user = UserServerFile();
  const int userVersion = static_cast<int>(GetPrivateProfileInt(section, "Version", 0, user.c_str()));
  const int installVersion = static_cast<int>(GetPrivateProfileInt(section, "Version", 0, kInstallServerIni));
  // User 0 moves in any case; user 1 against install 1 or 0 returns here; user 1 against install 2
  // moves again.
  if (userVersion > 0 && userVersion >= installVersion) return;
  platform::ProfileBatch userBatch, installBatch;
  // The user's copy takes the install's version (at least 1), so that a later
  // install version moves the keys once more, not at every start.
  userBatch.write(section, "Version", std::to_string(std::max(1, installVersion)).c_str());
  for (const MovedKey& k : keys) {
    // An install file without a value of its own never empties what the
    // user's file already holds (an account saved before the first start).
    if (Text(section, k.key, "", kInstallServerIni).empty() && !Text(section, k.key, "", user.c_str()).empty())
      continue;
    const std::string value = Text(section, k.key, k.def, kInstallServerIni);
    if (k.secret) {
      // An empty password stays empty instead of being sealed, so it still reads as not set.
      const std::optional<std::string> sealed =
          value.empty() ? std::optional<std::string>("") : platform::ProtectText(value);
      // If sealing fails an empty value is written, which keeps the plain password out of the
      // user's file.
      userBatch.write(section, k.key, sealed ? sealed->c_str() : "");
    } else {
      userBatch.write(section, k.key, value.c_str());
    }
    // The install file's key is emptied, not removed. At a later move an empty key there counts as
    // having no value, so the user's own value is kept.
    installBatch.write(section, k.key, "");
  }
  // The user's copy first: a failure there leaves the install's keys in place.
  if (userBatch.commit(user.c_str())) installBatch.commit(kInstallServerIni);
}

}  // namespace

// Each section carries its own Version, so one may be moved while the other is already up to date.
void MoveAccountKeysToUser() {
  MoveSection("Server", {{"UserName", "", false}, {"Password", "", true}, {"SavePass", "1", false}});
  MoveSection("ProxyServer", {{"UseProxy", "0", false},
                              {"Address", "", false},
                              {"Port", "0", false},
                              {"CertUser", "0", false},
                              {"UserName", "", false},
                              {"Password", "0", true},
                              {"GreenWay", "0", false}});
}

// The defaults here apply to keys missing from the user's file. A move writes Port and CertUser as
// 0 when neither file has them, and then 0 is read, not 1080 or 1.
ProxySettings ReadProxySettings() {
  const std::string user = UserServerFile();
  const char* f = user.c_str();
  ProxySettings p;
  p.useProxy = static_cast<int>(GetPrivateProfileInt("ProxyServer", "UseProxy", 0, f));
  p.address = Text("ProxyServer", "Address", "", f);
  p.port = static_cast<int>(GetPrivateProfileInt("ProxyServer", "Port", 1080, f));
  p.certUser = GetPrivateProfileInt("ProxyServer", "CertUser", 1, f) != 0;
  p.userName = Text("ProxyServer", "UserName", "", f);
  p.password = ReadProtectedIniText("ProxyServer", "Password", 127, f);
  p.greenWay = GetPrivateProfileInt("ProxyServer", "GreenWay", 0, f) != 0;
  return p;
}

// Without a proxy only the two switches are written; address, port and account stay in the file
// and are there again when a proxy is next chosen.
bool WriteProxySettings(const ProxySettings& p) {
  const std::string user = UserServerFile();
  platform::ProfileBatch batch;
  batch.write("ProxyServer", "GreenWay", p.greenWay ? "1" : "0");
  if (p.useProxy == 0) {
    batch.write("ProxyServer", "UseProxy", "0");
    return batch.commit(user.c_str()) != FALSE;
  }
  batch.write("ProxyServer", "UseProxy", std::to_string(p.useProxy).c_str());
  // Texts are cut to 127 bytes, the same limit with which ReadProxySettings reads the password
  // back.
  batch.write("ProxyServer", "Address", platform::GbkTruncate(p.address, 127).c_str());
  batch.write("ProxyServer", "UserName", platform::GbkTruncate(p.userName, 127).c_str());
  batch.write("ProxyServer", "Port", std::to_string(p.port).c_str());
  batch.write("ProxyServer", "CertUser", p.certUser ? "1" : "0");
  // The password follows only after the other keys are saved. False can thus mean that nothing was
  // written or that only the password is missing.
  if (!batch.commit(user.c_str())) return false;
  return WriteProtectedIniText("ProxyServer", "Password", platform::GbkTruncate(p.password, 127), user.c_str());
}

}  // namespace app
