// The login dialog's connect cycle: the chosen server, the account
// verification and the login on the connect thread, the retries over the
// servers and network types, and the final attempt with the cached login.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "app/login/AccountVerifier.h"
#include "app/login/TClientRight.h"
#include "net/InfoSettings.h"
#include "platform/profile/Profile.h"
#include "platform/text/GbkQt.h"
#include "platform/text/GbkText.h"
#include "platform/windows/WinApi.h"

namespace app {
namespace {

constexpr int kVerifyRefused = -1;  // the account library refused (the user was told)
constexpr UINT kInfoBox = MB_OK | MB_ICONINFORMATION | MB_TOPMOST;

}  // namespace

struct TClientRight::ConnectJob {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;

  void Finish() {
    std::lock_guard lock(mutex);
    done = true;
    finished.notify_all();
  }
  // waitMs < 0: as long as it takes.
  bool Wait(int waitMs) {
    std::unique_lock lock(mutex);
    if (waitMs < 0) {
      finished.wait(lock, [this] { return done; });
      return true;
    }
    return finished.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return done; });
  }
};

void TClientRight::Button1Click(QObject* sender) {
  // A failed login re-enables the buttons just before its thread ends.
  if (Connecting()) return;
  const int index = SelectedIndex();
  if (index < 0 || index >= kMaxServers || index >= serverCount_) {
    MessageBox(Handle(), "请先添加并选择服务器。  ", "提示", kInfoBox);
    return;
  }
  if (libraryPresent_ && verify_ == nullptr) {
    MessageBox(Handle(), "文件 KXAccountDll.dll 不正确。  ", "提示", kInfoBox);
    return;
  }
  Button1->setEnabled(false);
  Button3->setEnabled(false);
  Button4->setEnabled(false);
  if (sender != nullptr) {
    cycleStart_ = index;
    cancelRequested_ = false;
  }
  WriteLastIndex(index);
  if (StartWebNewsProbe) StartWebNewsProbe();

  // The account: the name always, the password only when the user asked to
  // save it (sealed); for this run both are kept in memory.
  userName_ = platform::GbkTruncate(platform::GbkFromQString(Edit1->text()), 31);
  password_ = platform::GbkTruncate(platform::GbkFromQString(Edit2->text()), 31);
  const std::string user = UserServerFile();
  WritePrivateProfileString("Server", "SavePass", savePass_ ? "1" : "0", user.c_str());
  WritePrivateProfileString("Server", "UserName", userName_.c_str(), user.c_str());
  WriteProtectedIniText("Server", "Password", !libraryPresent_ && savePass_ ? password_ : std::string(), user.c_str());
  SetSessionAccount(userName_, password_);

  WriteChosenServer(servers_[static_cast<std::size_t>(index)]);
  StartAttempt(Attempt::kFirst, 0, verify_ != nullptr);
}

void TClientRight::StartAttempt(Attempt attempt, std::uint8_t loginMode, bool verify) {
  ReleaseWorker(-1);  // the previous attempt has reported its end already
  attempt_ = attempt;
  marketsReady_ = false;
  StartProgress();

  VerifyTarget target;
  if (verify) {
    const ServerEntry& entry = servers_[static_cast<std::size_t>(SelectedIndex())];
    const ProxySettings proxy = ReadProxySettings();
    target.userName = userName_;
    target.password = password_;
    target.carried = (proxy.greenWay && entry.relayHost[0] != 0 && entry.relayPort != 0) || proxy.useProxy != 0;
    target.loginServer = ReadIniText("Server", "LoginServer", 15, kInstallServerIni);
    target.loginPort = static_cast<int>(GetPrivateProfileInt("Server", "LoginPort", 0, kInstallServerIni));
  }
  const HWND dialog = Handle();
  const HWND parent = Owner();
  const bool skipVersionCheck = again_;
  const bool downEach = CheckBox4->isChecked();
  LoginService* service = &service_;
  const AccountVerifyFn verifyFn = verify ? verify_ : nullptr;
  job_ = std::make_shared<ConnectJob>();
  std::shared_ptr<ConnectJob> job = job_;
  // The thread owns copies of all it needs: it may outlive the dialog.
  worker_ = std::thread([=] {
    int result = kVerifyRefused;
    if (!verifyFn || VerifyAccount(verifyFn, target, dialog)) {
      result = service->LoginQuoteService(parent, dialog, skipVersionCheck, downEach, loginMode);
      if (result == 0) service->CreateQuoteClients(dialog, false);
    }
    PostMessage(dialog, UM_CONNECT_THREAD_DONE, static_cast<WPARAM>(attempt), static_cast<LPARAM>(result));
    job->Finish();
  });
  // After the dialog has shown the attempt's start.
  PostMessage(dialog, UM_CONNECT_TURN, 0, 0);
}

void TClientRight::ReleaseWorker(int waitMs) {
  if (!worker_.joinable()) return;
  if (job_->Wait(waitMs))
    worker_.join();
  else
    worker_.detach();  // a thread stuck past the wait is left to end by itself
}

void TClientRight::AttemptDone(Attempt attempt, int result) {
  attempt_ = Attempt::kNone;
  ReleaseWorker(-1);
  if (result == 0) {
    // The tables and clients are built; without the markets' ready message
    // the build failed and the main window is closing already.
    SetModal(marketsReady_ ? kLoginOnline : kLoginExit);
    return;
  }
  if (result == kVerifyRefused || cancelRequested_) {
    cancelRequested_ = false;
    StopProgress();
    SetStatus(QString());
    return;
  }
  switch (attempt) {
    case Attempt::kFirst:
      if (result == 1) {
        UpdateWindow(Handle());
        PostMessage(Handle(), UM_NEXT_SERVER, 0, 0);
      } else if (result == 2) {
        const ServerEntry& entry = servers_[static_cast<std::size_t>(SelectedIndex())];
        WritePrivateProfileString("Server", "Network", std::to_string(OtherNetwork(entry.network)).c_str(),
                                  kInstallServerIni);
        StartAttempt(Attempt::kOtherNetwork, 0, false);
      } else {
        StopProgress();  // the login step has told the user
      }
      break;
    case Attempt::kOtherNetwork:
      if (result == 1 || result == 2)
        PostMessage(Handle(), UM_NEXT_SERVER, 0, 0);
      else
        StopProgress();  // told the user already; the dialog stays for another try
      break;
    case Attempt::kFinal:
      StopProgress();
      SetStatus(QString());
      MessageBox(Handle(), "无法连接服务器，请检查网络。如需使用交易系统，请点击“脱机浏览”。  ", "错误",
                 MB_OK | MB_ICONERROR | MB_TOPMOST);
      break;
    case Attempt::kNone:
      break;
  }
}

void TClientRight::NextServer() {
  if (cancelRequested_ || serverCount_ == 0) {
    cancelRequested_ = false;
    StopProgress();
    SetStatus(QString());
    return;
  }
  const int next = (SelectedIndex() + 1) % serverCount_;
  // Only the row moves: the account the user typed stays in the edits.
  if (next != cycleStart_) {
    ListBox1->setCurrentRow(next);
    Button1Click(nullptr);
    return;
  }
  // Every server failed: once more at the first, with the cached login.
  ListBox1->setCurrentRow(cycleStart_);
  StartAttempt(Attempt::kFinal, 1, false);
}

}  // namespace app
