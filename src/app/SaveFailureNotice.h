// Tells the user of saves that failed (settings, user blocks): the change
// would otherwise vanish at the next start without a word. Failures are
// gathered and shown once, in one box after the handler that caused them
// has returned, naming each file once however many writes to it failed; a
// file failing again after its box was shown is told again.
// Installed for the lifetime of the object; created on the GUI thread,
// reports from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/windows/WinTypes.h"

namespace app {

class SaveFailureNotice {
 public:
  explicit SaveFailureNotice(HWND owner);
  ~SaveFailureNotice();
  SaveFailureNotice(const SaveFailureNotice&) = delete;
  SaveFailureNotice& operator=(const SaveFailureNotice&) = delete;

  // Shows the failures gathered so far at once, not after the handler: the
  // close calls it after its last save, since the program's loop ends there
  // and a box left for later would never show.
  void ShowNow();

  // The box's text for the files (UTF-8; the paths as the file system has them).
  static std::string Text(const std::vector<std::string>& paths);

 private:
  struct Pending;
  std::shared_ptr<Pending> pending_;
};

}  // namespace app
