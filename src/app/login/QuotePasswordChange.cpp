/*
 * Runs the password dialog and sends the new password down the one path that fits the session.
 * N73Click takes the typed texts into wiping holders, clears the edits and then asks in order:
 * account library, address server, else the logged-in connection's queue. The library path waits
 * for its answer and ends in ReportPasswordChange or an error box; the address-server path runs on
 * a detached thread and shows its own boxes.
 */
#include "app/login/QuotePasswordChange.h"

#include <string.h>  // explicit_bzero

#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/InfoSession.h"
#include "app/commands/ModalFlagScope.h"
#include "app/login/AccountVerifier.h"
#include "app/login/ServerList.h"
#include "app/login/TChangeDiag.h"
#include "net/AccountLibrary.h"
#include "net/InfoDispatcher.h"
#include "net/InfoLogin.h"
#include "net/InfoSettings.h"
#include "platform/profile/Profile.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/WinApi.h"
#include "trade/OrderRecordText.h"

namespace app {

namespace {

constexpr const char* kPurpose = "修改密码";
constexpr std::size_t kResultBytes = 512;
constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_TOPMOST;

// clear() alone would leave the characters in the buffer, and an ordinary memset before a release
// may be optimised away; explicit_bzero is not.
void Wipe(std::string& s) {
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

// Wipes what it holds when it goes.
struct Secret {
  std::string text;
  explicit Secret(std::string t) : text(std::move(t)) {}
  ~Secret() { Wipe(text); }
  // Without copies the text has one holder, so the destructor's wipe covers it.
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
};

// The address-server change's own client answers nothing else.
class NoReplies final : public InfoDispatcher {
 public:
  int DispatchInfo(TNormalClnt&, const BYTE*, int) override { return 0; }
};

void ShowError(HWND owner, const std::string& text) { MessageBox(owner, text, "错误", kErrorBox); }

// ChangePasswordThread: its boxes have no owner.
void ChangeAtAddressServer(std::string fresh) {
  NoReplies replies;
  auto client = std::make_unique<TNormalClnt>(0, replies);
  char password[12] = {};
  // At most 11 bytes go into the zeroed array of 12, so the text stays terminated.
  std::memcpy(password, fresh.data(), std::min<std::size_t>(fresh.size(), 11));
  // Wiped before the exchange, so this string does not hold the password while the server is
  // waited for.
  Wipe(fresh);
  const int code = ChangePasswordAtAddressServer(*client, password);
  explicit_bzero(password, sizeof password);
  // Taken before the client is released, because the default case shows it afterwards.
  const std::string reason = platform::GbkToUtf8(client->MessageText());
  client.reset();
  switch (code) {
    case kPasswordChanged:
      MessageBox(0, "修改密码成功，下次登录请使用新密码。  ", "成功", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
      return;
    case kPasswordConnectFailed:
      MessageBox(0, "无法连接服务器，修改密码失败。  ", "失败", kErrorBox);
      return;
    case kPasswordNetError:
      MessageBox(0, "网络错误，修改密码失败。  ", "失败", kErrorBox);
      return;
    case kPasswordNoAddressServer:
      MessageBox(0, "内部错误，修改密码失败。  ", "失败", kErrorBox);
      return;
    default:
      MessageBox(0, reason, "失败", kErrorBox);
      return;
  }
}

}  // namespace

// A negative code is a failure shown with the server's text, 0 a success with a fixed text, and a
// positive code a success for which the server's own text is shown.
void ReportPasswordChange(HWND owner, int code, const std::string& textGbk) {
  const std::string text = platform::GbkToUtf8(textGbk);
  if (code < 0) {
    MessageBox(owner, text, "修改密码失败", kErrorBox);
  } else if (code == 0) {
    MessageBox(owner, "修改密码成功，下次登录请使用新密码。  ", "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
  } else {
    MessageBox(owner, text, "修改密码成功", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
  }
}

void QuotePasswordChange::N73Click(const QuotePasswordSession& s) {
  if (s.connectionState == 0) {
    MessageBox(s.owner, "登录成功后才能修改密码。  ", "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
    return;
  }
  ModalFlagScope modal;
  TChangeDiag dialog(s.ownerWidget);
  dialog.UserName = s.userName;
  dialog.CurrentPassword = s.password;
  const int answer = dialog.ShowModal();
  // Read and cleared whatever the answer was, so a cancelled dialog keeps no typed password
  // either.
  Secret current(platform::GbkFromQString(dialog.Edit2->text()));
  Secret fresh(platform::GbkFromQString(dialog.Edit3->text()));
  for (auto* edit : {dialog.Edit2, dialog.Edit3, dialog.Edit4}) edit->clear();
  if (answer != IDOK || s.info == nullptr) return;
  if (AccountLibrary::IsLoaded()) return ChangeThroughLibrary(s, current.text, fresh.text);
  if (s.info->Client().UsesAddressServer()) return StartAddressServerChange(fresh.text);
  char password[12] = {};
  std::memcpy(password, fresh.text.data(), std::min<std::size_t>(fresh.text.size(), 11));
  s.info->Requests().QueueChangePassword(password);
  explicit_bzero(password, sizeof password);
}

void QuotePasswordChange::StartAddressServerChange(const std::string& fresh) {
  // The thread gets its own copy of the string, so the caller's holder may be wiped while the
  // change still runs.
  std::thread(ChangeAtAddressServer, fresh).detach();
}

// With a direct connection the library's return code and text are the result. With a relay or
// proxy the library is called only to obtain its request line; the code and text then come from
// the carried reply.
void QuotePasswordChange::ChangeThroughLibrary(const QuotePasswordSession& s, const std::string& current,
                                               const std::string& fresh) {
  const AccountModifyFn modify = AccountLibrary::Modify();
  if (modify == nullptr) return ShowError(s.owner, "KXAccountDll.dll 不正确，无法修改密码。  ");
  const std::string user = s.userName.substr(0, 31);
  const Secret oldPassword(current.substr(0, 31)), newPassword(fresh.substr(0, 31));
  char result[kResultBytes] = {};
  const ProxySettings proxy = ReadProxySettings();
  // The relay counts only when it is switched on and [Server] names both a host and a port other
  // than 0; otherwise the proxy setting alone decides.
  const bool relay = proxy.greenWay && !ReadIniText("Server", "GC", 15, kInstallServerIni).empty() &&
                     GetPrivateProfileInt("Server", "GCPort", 0, kInstallServerIni) != 0;
  VerifyTarget target;
  target.loginServer = ReadIniText("Server", "LoginServer", 15, kInstallServerIni);
  target.loginPort = static_cast<int>(GetPrivateProfileInt("Server", "LoginPort", 0, kInstallServerIni));
  if (!relay && proxy.useProxy == 0) {
    const int code = modify(result, user.c_str(), oldPassword.text.c_str(), newPassword.text.c_str(),
                            target.loginServer.c_str(), target.loginPort, 8);
    // Ends the text inside the buffer even if the library filled it completely.
    result[kResultBytes - 1] = 0;
    return ReportPasswordChange(s.owner, code, result);
  }
  // The library hands its request to us; the relay or proxy carries it.
  LoopbackListener listener(NetTimeoutMs());
  int error = kListenerOk;
  // The port has to be known before the library is called, since it is passed as the library's
  // server port.
  const int port = listener.WaitForPort(&error);
  if (port == 0) return ShowError(s.owner, ListenerErrorText(error, kPurpose));
  modify(result, user.c_str(), oldPassword.text.c_str(), newPassword.text.c_str(), "127.0.0.1", port, 8);
  // What the library wrote here is not the login server's answer, so it is wiped unread.
  explicit_bzero(result, sizeof result);
  Secret line("");
  if (!listener.WaitForLine(&line.text, &error)) return ShowError(s.owner, ListenerErrorText(error, kPurpose));
  std::string reply;
  if (const int failure = CarryRequest(target, line.text, &reply); failure != 0)
    return ShowError(s.owner, "网络初始化失败(" + std::to_string(failure) + ")，无法修改密码。  ");
  char field[512];
  // The first field is dropped, the second is the code and the third the text: A|-1|B is reported
  // as code -1 with the text B.
  const char* p = NextPipeField(reply.c_str(), field, sizeof field);
  p = NextPipeField(p, field, sizeof field);
  const int code = std::atoi(field);
  NextPipeField(p, field, sizeof field);
  ReportPasswordChange(s.owner, code, field);
}

}  // namespace app
