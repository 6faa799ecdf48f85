#pragma once
// What the login dialog asks of the main window while it connects: the login
// to the quote service and, on the dialog's connect thread, the building of
// the market tables and the real-time client. The main window implements it;
// tests implement it with their own.

#include <cstdint>

#include "platform/windows/WinTypes.h"

namespace app {

class LoginService {
 public:
  virtual ~LoginService() = default;

  // 0 on success, else the error code the dialog reacts to (1 and 2 are the
  // login's own refusals, 3 a failure already reported to the user).
  // `progress` receives the login's progress messages.
  virtual int LoginQuoteService(HWND parent, HWND progress, bool skipVersionCheck, bool reserved,
                                std::uint8_t loginMode) = 0;

  // Runs on the dialog's connect thread after a successful login; `dialog`
  // receives the market directory's progress messages. `offline` is set when
  // the dialog browses offline (no store is built then).
  virtual void CreateQuoteClients(HWND dialog, bool offline) = 0;

  // On the GUI thread, once an attempt's connect thread is under way: the
  // main window may make here what it needs after the login and that no
  // login result changes, in the time the GUI thread waits for the round
  // trips.
  virtual void WhileConnecting() {}
};

}  // namespace app
