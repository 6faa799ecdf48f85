// One reconnection attempt of the main window. The connect and login steps
// block (a silent server holds them up to the network time-out per step), so
// they run on a thread of their own, as the login dialog's connect thread
// does; the window is told with UM_RECONNECT_DONE and takes the clients on
// its own thread. Only the blocking steps run on the thread: the real-time
// client's socket is armed for events by the GUI thread afterwards.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "app/InfoSession.h"
#include "net/TRealDataClnt.h"
#include "platform/windows/WinTypes.h"

namespace app {

inline constexpr UINT UM_RECONNECT_DONE = 0x8000 + 0x122;

class ReconnectAttempt {
 public:
  // Starts the steps for what is missing: the information login, then (when
  // that is there) the real-time connection with the user name.
  // Replies of the new information session go to views.
  ReconnectAttempt(HWND frame, ReplyViews* views, bool needInfo, bool needRealData, const char userName[16]);
  // Waits for the thread: it never runs past its owner.
  ~ReconnectAttempt();
  ReconnectAttempt(const ReconnectAttempt&) = delete;
  ReconnectAttempt& operator=(const ReconnectAttempt&) = delete;

  // After UM_RECONNECT_DONE, on the GUI thread: what the steps made, logged
  // in; null for a step that failed or was not needed.
  std::unique_ptr<InfoSession> TakeInfo();
  std::unique_ptr<TRealDataClnt> TakeRealData();

 private:
  // GUI thread: waits for the steps, serving the calls they carry to it.
  void Join();

  std::unique_ptr<InfoSession> info_;
  std::unique_ptr<TRealDataClnt> realData_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace app
