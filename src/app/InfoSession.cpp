/*
 * Binds one connection's client, downloads, requests and replies together and links them to the
 * global request queue and market tables. Members are built in declaration order, each using
 * earlier ones, so that order must stay.
 */
#include "app/InfoSession.h"

#include "market/IInfoRequests.h"
#include "net/RequestQueue.h"

namespace app {

InfoSession::InfoSession(HWND mainWindow, ReplyViews* views)
    : client_(mainWindow, *this),
      startup_(client_, mainWindow),
      requests_(InfoRequestQueue(), &client_, &startup_),
      replies_(mainWindow, InfoRequestQueue(), &requests_, views) {}

InfoSession::~InfoSession() {
  if (published_) {
    InfoRequestQueue().SetClient(nullptr);
    InfoRequestQueue().ResetRequestQueue();
  }
  // Lending alone also installs the client, so either flag leads here; another client set since is
  // left in place.
  if ((published_ || lent_) && InfoClient() == &requests_) SetInfoClient(nullptr);
}

void InfoSession::LendToMarketBuild() {
  lent_ = true;
  SetInfoClient(&requests_);
}

void InfoSession::Publish(HWND mainWindow) {
  published_ = true;
  InfoRequestQueue().ResetRequestQueue();
  InfoRequestQueue().SetMainWindow(mainWindow);
  InfoRequestQueue().SetClient(&client_);
  SetInfoClient(&requests_);
}

int InfoSession::DispatchInfo(TNormalClnt& client, const BYTE* body, int length) {
  return replies_.DispatchInfo(client, body, length);
}

}  // namespace app
