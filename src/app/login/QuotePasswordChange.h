// The change of the quote-service password (修改密码(&P)): the password
// dialog, then one of four paths. With the broker account library the
// library is called directly, or, with the relay or a proxy in use, its
// request line is caught on a loopback listener and carried to the login
// server over the program's own connection; without it the change goes to
// the address server on a thread of its own, or is queued on the logged-in
// connection. Passwords are never logged, written or put on a command line;
// the copies made on the way are wiped. GUI thread, except the worker.
#pragma once

#include <memory>
#include <string>

#include "platform/windows/WinTypes.h"

class QWidget;

namespace app {

class InfoSession;

struct QuotePasswordSession {
  QWidget* ownerWidget = nullptr;
  HWND owner = 0;
  int connectionState = 0;  // GetConnectionState: 0 no quote client
  std::string userName;     // GBK, the logged-in account
  std::string password;
  InfoSession* info = nullptr;  // the request/reply client (null: none)
};

class QuotePasswordChange {
 public:
  // The menu item's handler.
  void N73Click(const QuotePasswordSession& session);

 private:
  void ChangeThroughLibrary(const QuotePasswordSession& s, const std::string& current, const std::string& fresh);
  // The address-server change runs on a thread of its own that owns all it
  // uses (its client, a copy of the password) and is not waited for: its
  // result box is carried to the GUI thread, which must never wait for it.
  void StartAddressServerChange(const std::string& fresh);
};

// The report of a change's result code with the server's text (GBK).
void ReportPasswordChange(HWND owner, int code, const std::string& textGbk);

}  // namespace app
