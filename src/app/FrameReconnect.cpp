#include "app/FrameReconnect.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <string>

#include "net/InfoLogin.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/MessageQueue.h"

namespace app {

ReconnectAttempt::ReconnectAttempt(HWND frame, ReplyViews* views, bool needInfo, bool needRealData,
                                   const char userName[16]) {
  std::string user(userName, strnlen(userName, 16));
  // The thread owns copies of all it reads; the members it fills are read by
  // the GUI thread only after its message, which it posts last.
  thread_ = std::thread([this, frame, views, needInfo, needRealData, user] {
    bool ok = true;
    if (needInfo) {
      std::unique_ptr<InfoSession> session(new (std::nothrow) InfoSession(frame, views));
      ok = session && LoginInfoServer(session->Client(), 0, false) == 0;
      if (ok) info_ = std::move(session);
    }
    if (ok && needRealData) {
      std::unique_ptr<TRealDataClnt> client(new (std::nothrow) TRealDataClnt(frame));
      char name[16] = {};
      std::memcpy(name, user.data(), std::min<std::size_t>(user.size(), sizeof name - 1));
      if (client && client->ConnectAndLogin(name, false)) realData_ = std::move(client);
    }
    done_.store(true);
    PostMessage(frame, UM_RECONNECT_DONE, 0, 0);
  });
}

ReconnectAttempt::~ReconnectAttempt() { Join(); }

void ReconnectAttempt::Join() {
  if (!thread_.joinable()) return;
  // A socket made on the thread has its window made on this one: a plain
  // join while the thread waits for that would hold both for ever.
  while (!done_.load()) {
    if (!platform::RunOneCrossThreadCall()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  thread_.join();
}

std::unique_ptr<InfoSession> ReconnectAttempt::TakeInfo() {
  Join();
  return std::move(info_);
}

std::unique_ptr<TRealDataClnt> ReconnectAttempt::TakeRealData() {
  Join();
  return std::move(realData_);
}

}  // namespace app
