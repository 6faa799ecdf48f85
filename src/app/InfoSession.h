#pragma once
// One information connection with everything that lives as long as it: the
// client with its socket, the blocking start-up downloads, the request
// functions and the reply handlers. The login builds it on the connect
// thread; Publish() hands it to the rest of the program on the GUI thread.

#include "net/InfoReplies.h"
#include "net/InfoRequestService.h"
#include "net/StartupSync.h"
#include "net/TNormalClnt.h"

namespace app {

class InfoSession : private InfoDispatcher {
 public:
  // mainWindow: told of replies and of a closed connection; views: the views
  // ranking answers reach (null: none).
  explicit InfoSession(HWND mainWindow, ReplyViews* views = nullptr);
  // Withdraws it from the request queue and the market tables when published.
  ~InfoSession() override;
  InfoSession(const InfoSession&) = delete;
  InfoSession& operator=(const InfoSession&) = delete;

  TNormalClnt& Client() { return client_; }
  StartupSync& Startup() { return startup_; }
  InfoRequestService& Requests() { return requests_; }

  // The market tables may ask it for their blocking name-table downloads
  // (set before the market directory is built).
  void LendToMarketBuild();
  // GUI thread: the request queue sends through it (reset for the new
  // login) and the market tables queue their downloads on it.
  void Publish(HWND mainWindow);

 private:
  int DispatchInfo(TNormalClnt& client, const BYTE* body, int length) override;

  TNormalClnt client_;
  StartupSync startup_;
  InfoRequestService requests_;
  InfoReplies replies_;
  bool lent_ = false;
  bool published_ = false;
};

}  // namespace app
