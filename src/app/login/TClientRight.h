// TClientRight: the login dialog "连接至服务器". The user picks a quote server
// of the install-wide list, types the quote account and connects, browses
// offline or quits; the dialog can test the servers' speed and opens the
// server and proxy settings.
//
// The verification, the login and the building of the market tables run on
// the dialog's connect thread, bounded by the information client's
// time-outs, while the dialog stays responsive: its progress strip moves and
// the quit command cancels what is left of the connect cycle. The login
// steps report back with messages 2725-2731 (sent from the connect thread,
// handled here on the GUI thread). The dialog ends with the online result
// only after the connect thread has finished building, so nothing the thread
// builds is read before it is complete.
//
// ShowModal: 1 online, 2 exit (or cancel when connecting again), 3 offline.
// The user name is left in the per-user SERVER.INI [Server] UserName, the
// password (sealed) only when the user asked to save it; the typed account
// is kept for the run as the session account (net/InfoSettings.h).
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "app/login/LoginProgress.h"
#include "app/login/LoginService.h"
#include "app/login/LoginWidgets.h"
#include "app/login/ServerList.h"
#include "controls/XPButton.h"
#include "controls/XPCheckBox.h"
#include "controls/XPEdit.h"
#include "controls/XPListBox.h"
#include "net/AccountLibrary.h"
#include "platform/windows/TForm.h"

namespace app {

// Messages to the dialog's window.
inline constexpr UINT UM_LOGIN_FAILED = 2725;        // lParam: error code or 0
inline constexpr UINT UM_LOGIN_MARKET = 2726;        // market lParam of wParam being set up
inline constexpr UINT UM_LOGIN_MARKETS_DONE = 2727;  // all markets are ready
inline constexpr UINT UM_LOGIN_SEARCH = 2728;
inline constexpr UINT UM_LOGIN_CONNECT = 2729;
inline constexpr UINT UM_LOGIN_VERSION = 2730;   // wParam 0: the version check starts
inline constexpr UINT UM_LOGIN_UPDATING = 2731;  // lParam: the file being updated
inline constexpr UINT UM_SPEED_RESULT = 2732;    // wParam average ms, lParam server
inline constexpr UINT UM_NEXT_SERVER = 2744;
// The connect thread's end: wParam the attempt, lParam its result.
inline constexpr UINT UM_CONNECT_THREAD_DONE = WM_USER + 0x742;
// An attempt's connect thread is under way: the main window's turn.
inline constexpr UINT UM_CONNECT_TURN = WM_USER + 0x743;

inline constexpr int kLoginOnline = 1;
inline constexpr int kLoginExit = 2;
inline constexpr int kLoginOffline = 3;

class TClientRight : public platform::TForm {
 public:
  // Round-trip time in ms to a server, -1 when it did not answer. Runs on
  // the speed test's threads, so it must not refer to anything it does not own.
  using PingFn = std::function<int(const std::string& host, std::uint16_t identifier, std::uint16_t port)>;

  TClientRight(QWidget* owner, bool again, LoginService& service);
  ~TClientRight() override;

  int ShowModal();

  // ---- the form's handlers
  void FormCreate();
  void SelectServer(int index);
  void Button1Click(QObject* sender);
  void Button4Click();
  void Button5Click();
  void LabelOfflineClick();
  void LabelQuitClick();
  void CheckBox1Click();
  void CheckBox4Click();
  void FormClose();

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- seams: production values unless a test replaces them
  PingFn Ping;
  std::function<void()> StartWebNewsProbe;

  // ---- state the tests read
  int SelectedIndex() const;
  bool Connecting() const { return attempt_ != Attempt::kNone; }
  const LoginProgress& Progress() const { return progress_; }

  // ---- the controls (named as on the form)
  ClickLabel* Image1;
  ClickLabel* Image2;
  ClickLabel* Image3;
  ClickLabel* Image4;
  ClickLabel* LabelTest;
  ClickLabel* LabelOption;
  ClickLabel* LabelOffline;
  ClickLabel* LabelQuit;
  ClickLabel* Label6;
  controls::TXPButton* Button1;
  controls::TXPButton* Button2;
  controls::TXPButton* Button3;
  controls::TXPButton* Button4;
  controls::TXPButton* Button5;
  Hooked<controls::TXPEdit>* Edit1;
  Hooked<controls::TXPEdit>* Edit2;
  controls::TXPCheckBox* CheckBox1;
  controls::TXPCheckBox* CheckBox4;
  Hooked<controls::TXPListBox>* ListBox1;
  QWidget* Panel2;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void done(int result) override;
  void reject() override;

 private:
  enum class Attempt { kNone, kFirst, kOtherNetwork, kFinal };
  struct ConnectJob;

  void BuildControls();
  void FillServerList();
  void SetModal(int result);
  void SetStatus(const QString& text, COLORREF colour = 4473924);
  void EnableButtons();
  void StartProgress();
  void StopProgress();
  void TimerTick();
  void StartAttempt(Attempt attempt, std::uint8_t loginMode, bool verify);
  void AttemptDone(Attempt attempt, int result);
  void NextServer();
  void SpeedResult(int averageMs, int index);
  void ReleaseWorker(int waitMs);

  LoginService& service_;
  bool again_;
  int modalResult_ = 0;
  ServerTable servers_{};
  int serverCount_ = 0;
  std::string userName_;  // GBK, at most 31 bytes
  std::string password_;
  bool savePass_ = true;
  int cycleStart_ = 0;
  AccountVerifyFn verify_ = nullptr;
  bool libraryPresent_ = false;

  Attempt attempt_ = Attempt::kNone;
  bool cancelRequested_ = false;
  bool marketsReady_ = false;
  std::shared_ptr<ConnectJob> job_;
  std::thread worker_;

  LoginProgress progress_;
  bool progressRunning_ = false;

  int speedPending_ = 0;
  int speedBest_ = 0;
  int speedBestIndex_ = 0;
};

}  // namespace app
