/*
 * Logs the information client in on a blocking socket, either through an address server that names
 * the data server or straight to a single server, as the NOJH setting chooses. LoginInfoServer
 * creates the socket and picks the path; each path connects, resets the request queue and runs
 * LoginExchange, which sends one login request and sorts the reply. In the two-stage path a
 * 528-byte login information block links the stages: the first exchange or the cached file fills
 * it, and the second presents it. The password change makes a connection of its own and closes it
 * on every outcome.
 */
#include "net/InfoLogin.h"

#include <cstdio>
#include <cstring>

#include "core/PackedTime.h"
#include "market/UtilSettings.h"
#include "net/InfoConnect.h"
#include "net/InfoSettings.h"
#include "net/LoginState.h"
#include "net/RequestEncoder.h"
#include "net/RequestQueue.h"
#include "net/TNormalClnt.h"
#include "platform/files/FileApi.h"
#include "platform/files/SaveFile.h"
#include "platform/profile/Profile.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageQueue.h"

namespace {

constexpr BYTE kRefusedReply = 2;
constexpr BYTE kLoginInfoReply = 3;
constexpr BYTE kDataServerReply = 207;

// Held inside a function so that the list exists from its first use, whichever caller comes first.
std::vector<std::string>& Arguments() {
  static std::vector<std::string> arguments;
  return arguments;
}

// SendMessage returns after the window has handled the message, so the login waits for that; with
// no window the step is silent.
void Progress(HWND window, UINT message) {
  if (window) SendMessage(window, message, 0, 0);
}

std::string Dotted(const BYTE* a) {
  // Exactly enough for the longest form: four three-digit numbers, three dots and the NUL make 16.
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
  return text;
}

// A socket left open by an earlier attempt is closed first: Create would
// otherwise replace it without closing it.
bool CreateSocket(TNormalClnt& client) {
  client.Close();
  if (client.Create()) return true;
  client.SetMessageText(platform::GBK("网络初始化失败。").c_str());
  client.Close();
  return false;
}

// The reason text of a refusal, which starts at body offset 3 and is cut at
// the body's end if the server left out the NUL.
std::string ReasonText(const BYTE* body, int length) {
  if (length <= 3) return {};
  const char* text = reinterpret_cast<const char*>(body + 3);
  return std::string(text, strnlen(text, static_cast<std::size_t>(length - 3)));
}

bool ReadLoginInfoFile(BYTE* info) {
  const platform::FileHandle fd =
      platform::OpenFile(kLoginInfoFile, platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  if (fd == platform::kNoFile) return false;
  BYTE extra = 0;
  // Only a file of exactly the block's length counts: the size is checked, then the full read,
  // then that not one more byte follows. On failure info may already be partly overwritten, so the
  // caller must not use it.
  const bool exact = platform::FileSize(fd) == kLoginInfoBytes &&
                     platform::ReadAll(fd, info, kLoginInfoBytes) == kLoginInfoBytes &&
                     platform::ReadAll(fd, &extra, 1) == 0;
  platform::CloseFileHandle(fd);
  return exact;
}

void WriteLoginInfoFile(const BYTE* info) {
  platform::SaveFile file(kLoginInfoFile);
  // Committed only after the whole block was written. A failure goes unreported, since the login
  // itself does not depend on this file.
  if (file.open() && file.write(info, kLoginInfoBytes)) file.commit();
}

void SetLoginTime(TNormalClnt& client) {
  const PackedTime now = Settings().currentTime;
  SYSTEMTIME& t = client.LoginTime();
  // Clearing first leaves the seconds and the weekday at zero; the login time is exact to the
  // minute only.
  t = SYSTEMTIME{};
  t.wYear = static_cast<WORD>(PackedYear(now));
  t.wMonth = static_cast<WORD>(PackedMonth(now));
  t.wDay = static_cast<WORD>(PackedDay(now));
  t.wHour = static_cast<WORD>(PackedHour(now));
  t.wMinute = static_cast<WORD>(PackedMinute(now));
}

// ConnectServer's result as the login's: 1 stays `whenUnreachable`, anything else is a network error.
int ConnectFailure(TNormalClnt& client, int connectResult, int whenUnreachable) {
  client.Close();
  return connectResult == kConnectFailed ? whenUnreachable : kLoginNetError;
}

// With useCached the address server is not contacted: the block comes from the file, and the
// socket made by the caller is closed unused before the data server's turn.
int LoginTwoStage(TNormalClnt& client, HWND progress, bool useCached) {
  const std::string address = ReadIniText("Server", "Address", 63, kServerIni);
  const unsigned port = GetPrivateProfileInt("Server", "Port", 0, kServerIni) & 0xFFFF;
  Progress(progress, UM_LOGIN_SEARCHING);
  if (!useCached) {
    const int r = ConnectServer(client, address.c_str(), port);
    if (r != kConnected) return ConnectFailure(client, r, kLoginNoAddressServer);
  }
  InfoRequestQueue().ResetRequestQueue();
  BYTE info[kLoginInfoBytes] = {};
  if (useCached) {
    if (!ReadLoginInfoFile(info)) {
      client.Close();
      return kLoginNoAddressServer;
    }
    FillLoginState(info);
  } else {
    // The exchange returns 1 for a network failure and 2 for a refusal or an unusable reply; the
    // two are kept apart in the login result.
    const int r = LoginExchange(client, true, info);
    if (r != 0) {
      client.Close();
      return r == 1 ? kLoginNetError : kLoginRefused;
    }
    WriteLoginInfoFile(info);
  }
  std::string dataServer = Dotted(info + kInfoDataServer);
  const std::vector<std::string>& args = Arguments();
  // The first argument is tested by its beginning alone, so "/debug" followed by a server name
  // also overrides the address from the login information.
  if (args.size() >= 2 && args[0].rfind("/d", 0) == 0 && !args[1].empty()) dataServer = args[1];
  // Written before connecting, so dsAddr names the server tried even when the connection then
  // fails.
  WritePrivateProfileString("Server", "dsAddr", dataServer.c_str(), kServerIni);

  client.Close();
  if (!CreateSocket(client)) return kLoginNetError;
  Progress(progress, UM_LOGIN_CONNECTING);
  const unsigned dataPort = GetPrivateProfileInt("Server", "Port1", kDefaultDataServerPort, kServerIni) & 0xFFFF;
  const int r = ConnectServer(client, dataServer.c_str(), dataPort);
  if (r != kConnected) return ConnectFailure(client, r, kLoginDataServerFailed);
  InfoRequestQueue().ResetRequestQueue();
  const int e = LoginExchange(client, false, info);
  if (e != 0) {
    client.Close();
    return e == 1 ? kLoginNetError : kLoginRefused;
  }
  return kLoginOk;
}

// Here useCached only selects the stored DirectIP instead of Address; the cached information file
// is neither read nor written.
int LoginSingleServer(TNormalClnt& client, HWND progress, bool useCached) {
  const std::string address = ReadIniText("Server", useCached ? "DirectIP" : "Address", 63, kServerIni);
  const unsigned port = GetPrivateProfileInt("Server", "Port1", kDefaultDataServerPort, kServerIni) & 0xFFFF;
  Progress(progress, UM_LOGIN_SEARCHING);
  const int r = ConnectServer(client, address.c_str(), port);
  if (r != kConnected) return ConnectFailure(client, r, kLoginNoAddressServer);
  InfoRequestQueue().ResetRequestQueue();
  BYTE info[kLoginInfoBytes] = {};
  const int e = LoginExchange(client, false, info);
  if (e != 0) {
    client.Close();
    return e == 1 ? kLoginNetError : kLoginRefused;
  }
  // An address already dotted goes to dsAddr as it is. A name is resolved after the login has
  // succeeded, so a failed lookup cannot undo it; DirectIP is updated only when the lookup works.
  std::string dotted = address;
  if (!IsDottedIpv4(address.c_str()) && ResolveWithin(address, NetTimeoutMs(), &dotted))
    WritePrivateProfileString("Server", "DirectIP", dotted.c_str(), kServerIni);
  WritePrivateProfileString("Server", "dsAddr", dotted.c_str(), kServerIni);
  return kLoginOk;
}

}  // namespace

void SetProgramArguments(std::vector<std::string> arguments) { Arguments() = std::move(arguments); }
const std::vector<std::string>& ProgramArguments() { return Arguments(); }

int ConnectServer(TNormalClnt& client, const char* host, unsigned port) {
  std::string message;
  const int r = ConnectServer(static_cast<ESock&>(client), host, port, message);
  if (r != kConnected && !message.empty()) client.SetMessageText(message.c_str());
  return r;
}

int LoginInfoServer(TNormalClnt& client, HWND progress, bool useCached) {
  client.SetBlockingTimeoutMs(NetTimeoutMs());
  if (!CreateSocket(client)) return kLoginNetError;
  const bool singleServer = GetPrivateProfileInt("Server", "NOJH", 0, kServerIni) != 0;
  // Must be set before the login runs: LoginExchange reads it to tell a data server from a single
  // server.
  client.SetUsesAddressServer(!singleServer);
  const int result =
      singleServer ? LoginSingleServer(client, progress, useCached) : LoginTwoStage(client, progress, useCached);
  if (result == kLoginOk) SetLoginTime(client);
  return result;
}

void KeepLoginTimeWithinClock(TNormalClnt& client) {
  const SYSTEMTIME& t = client.LoginTime();
  const PackedTime login = MakePackedTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
  // Both times count whole minutes: a login at 10:05 against a clock at 10:03 is reset to 10:03,
  // while one at 10:03 or earlier stays. A zero year or a zero clock means there is nothing to
  // compare.
  if (t.wYear != 0 && Settings().currentTime != 0 && login > Settings().currentTime) SetLoginTime(client);
}

int LoginExchange(TNormalClnt& client, bool addressStage, BYTE* info) {
  // Set in advance, so the early returns with 1 leave the network error text in place; each later
  // outcome replaces it.
  client.SetMessageText(platform::GBK("网络连接发生错误。").c_str());
  // True only for the second of two stages. A single server is also called with addressStage
  // false, but presents no block and must deliver the login information itself.
  const bool dataStage = !addressStage && client.UsesAddressServer();
  REQITEM item;
  item.kind = kReqLogin;
  item.loginInfo = dataStage ? info : nullptr;
  if (client.SendRequest(item) < 0 || !client.ReadHeader()) return 1;
  const int length = client.ReadBody();
  if (length < 0) return 1;
  const BYTE* body = client.CurrentBody();
  switch (client.CurrentHead().type) {
    case kRefusedReply:
      client.SetMessageText(ReasonText(body, length).c_str());
      return 2;
    case kLoginInfoReply:
      if (!dataStage) {
        // A short login information would leave rights and the server address undefined.
        if (length < kLoginInfoBytes) break;
        client.SetMessageText("");
        FillLoginState(body);
        if (addressStage) {
          std::memcpy(info, body, kLoginInfoBytes);
        } else {
          WritePrivateProfileString("Server", "dsActual", Dotted(body + kInfoDataServer).c_str(), kServerIni);
        }
      } else {
        // In the data stage this reply is a bare acceptance; its body is not used, as the login
        // state was filled before.
        client.SetMessageText("");
      }
      return 0;
    case kDataServerReply:
      if (length < 4) break;
      client.SetMessageText("");
      WritePrivateProfileString("Server", "dsActual", Dotted(body).c_str(), kServerIni);
      return 0;
    default:
      break;
  }
  // Reached by an unknown reply type or a body too short for its type; both end as a refusal with
  // this text.
  client.SetMessageText(platform::GBK("未知错误。").c_str());
  return 2;
}

int ChangePasswordAtAddressServer(TNormalClnt& client, const char* newPassword) {
  client.SetBlockingTimeoutMs(NetTimeoutMs());
  client.Close();
  if (!client.Create()) return kPasswordConnectFailed;
  if (GetPrivateProfileInt("Server", "NOJH", 0, kServerIni) != 0) {
    client.Close();
    return kPasswordNoAddressServer;
  }
  const std::string address = ReadIniText("Server", "Address", 63, kServerIni);
  const unsigned port = GetPrivateProfileInt("Server", "Port", 0, kServerIni) & 0xFFFF;
  const int r = ConnectServer(client, address.c_str(), port);
  if (r != kConnected) {
    client.Close();
    return r == kConnectFailed ? kPasswordConnectFailed : kPasswordHandshakeFailed;
  }
  REQITEM item;
  item.kind = kReqChangePassword;
  // Takes at most 11 bytes of the password: of a 14-byte one the last three are not sent.
  std::snprintf(item.code, sizeof item.code, "%.11s", newPassword);
  // Stays the result unless a whole reply arrives; then a refusal is told by its type, and another
  // type counts as changed.
  int result = kPasswordNetError;
  if (client.SendRequest(item) >= 0 && client.ReadHeader()) {
    const int length = client.ReadBody();
    if (length >= 0) {
      result = kPasswordChanged;
      if (client.CurrentHead().type == kRefusedReply) {
        client.SetMessageText(ReasonText(client.CurrentBody(), length).c_str());
        result = kPasswordRefused;
      }
    }
  }
  client.Close();
  return result;
}
