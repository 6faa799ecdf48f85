// The login stand-in of the main window until the login dialog exists: the
// same connect steps the dialog runs, on a connect thread, while the GUI
// thread keeps dispatching (so message boxes and the hand-over get through).
#include <atomic>
#include <thread>

#include "app/TMFrame.h"
#include "platform/windows/MessageLoop.h"

namespace app {

int RunStandInLogin(bool again, LoginService& service, HWND window) {
  std::atomic<bool> done{false};
  std::atomic<int> result{again ? 2 : 3};
  std::thread connect([&] {
    if (service.LoginQuoteService(window, window, false, false, 0) == 0) {
      service.CreateQuoteClients(window, false);
      result = 1;
    }
    done = true;
  });
  while (!done.load()) {
    if (platform::RunModalLoop([&] { return done.load(); }) < 0) {
      // Nothing can wake the loop: wait for the thread (its steps are bounded by time-outs).
      break;
    }
  }
  connect.join();
  return result.load();
}

}  // namespace app
