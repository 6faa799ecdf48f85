// The program: the settings object first (working folder, user folder,
// default files), then the entry sequence with the main window.
#include <string>
#include <vector>

#include "app/EntryPoint.h"
#include "app/TMFrame.h"
#include "app/keys/HotKeyTable.h"
#include "controls/SkinMenuStyle.h"
#include "market/IStartupHooks.h"
#include "market/TUtilData.h"
#include "net/ClockCheck.h"
#include "net/InfoLogin.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtBackend.h"
#include "platform/windows/MessageLoop.h"

namespace {

class StartupSteps : public IStartupHooks {
 public:
  void StartClockCheck() override { net::StartClockAndTimeZoneCheck(); }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  SetProgramArguments(arguments);
  static StartupSteps steps;
  SetStartupHooks(&steps);
  platform::EnsureQtApplication();
  controls::InstallSkinMenuStyle();
  platform::QtBackend backend;
  UtilData();
  // The hot keys are the program's own table (with the command table's
  // default keys), read from the user folder the settings object settled.
  LoadHotKeys();

  app::EntryEnvironment env;
  env.programFile = TUtilData::ModuleFileName();
  env.runMainWindow = [&backend] {
    // The frame makes its own parts: the page's views, the trading panel
    // and its session, the alarm engine.
    app::TMFrame frame;
    frame.FormCreate();
    if (!frame.CloseWithoutAsking()) {
      frame.show();
      frame.FormShow();
      backend.Run();
    } else {
      // The login chose to end: the posted close runs, then the program ends.
      platform::ProcessPending();
    }
    if (!frame.Closed()) frame.CloseFrame();
  };
  return app::RunEntry(env);
}
