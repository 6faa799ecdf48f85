// Connecting and logging in the information client: the two-stage login (the
// address server, then the data server named in the login information), the
// single-server login, the cached login information in ..\cfg\dsinfo.dat,
// and the quote-password change at the address server. Blocking; runs on the
// login dialog's connect thread or in the main window's reconnect, before the
// client is switched to notifications. Failure texts go to the client's
// message text.
#pragma once

#include <string>
#include <vector>

#include "platform/windows/WinTypes.h"

class TNormalClnt;

// Progress messages sent to the progress window.
inline constexpr UINT UM_LOGIN_SEARCHING = 2728;   // before the address server (or the single server)
inline constexpr UINT UM_LOGIN_CONNECTING = 2729;  // before the data server

enum LoginResult {
  kLoginOk = 0,
  kLoginNoAddressServer = 1,
  kLoginDataServerFailed = 2,
  kLoginNetError = 3,
  kLoginRefused = 4,
};

enum PasswordChangeResult {
  kPasswordChanged = 0,
  kPasswordConnectFailed = 1,
  kPasswordHandshakeFailed = 2,
  kPasswordNetError = 3,
  kPasswordRefused = 4,
  kPasswordNoAddressServer = 5,
};

// The program's start arguments after its name; a first argument beginning
// with "/d" and a non-empty second one name the data server to use.
void SetProgramArguments(std::vector<std::string> arguments);
const std::vector<std::string>& ProgramArguments();

// ConnectServer of the client: the connection path, with the failure text
// put into the client's message text.
int ConnectServer(TNormalClnt& client, const char* host, unsigned port);
int LoginInfoServer(TNormalClnt& client, HWND progress, bool useCached);
// The login is dated by the current date-time as it stood then, which is the
// machine's clock until the service's first clock record moves it. Cache files
// are stamped with the service's clock: a login time later than the current
// date-time is brought back to it, or every file written since would read as
// older than the login and be deleted and asked for again without end.
void KeepLoginTimeWithinClock(TNormalClnt& client);
// info: 528 bytes; filled in the address-server stage, presented in the data-server stage.
int LoginExchange(TNormalClnt& client, bool addressStage, BYTE* info);
int ChangePasswordAtAddressServer(TNormalClnt& client, const char* newPassword);
