// The program: the settings object first (working folder, user folder,
// default files), then the entry sequence with the main window.
#include <string>
#include <vector>

#include "app/EntryPoint.h"
#include "app/FrameAlarms.h"
#include "app/FramePages.h"
#include "app/ProgramViews.h"
#include "app/TMFrame.h"
#include "app/keys/HotKeyTable.h"
#include "app/trade/ProgramTradeSide.h"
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
    // The page's views come from the program's registration table.
    app::FrameParts parts;
    parts.views = app::RegisterProgramViews;
    // The trading panel and its session live as long as the main window.
    app::ProgramTradeSide tradeSide;
    parts.trade = &tradeSide;
    app::TMFrame* framePtr = nullptr;
    app::FrameAlarms alarms([&framePtr]() -> PageResolver* {
      auto* pages = framePtr != nullptr ? dynamic_cast<app::FramePages*>(framePtr->Pages()) : nullptr;
      return pages != nullptr ? &pages->Resolver() : nullptr;
    });
    parts.alarms = &alarms;
    app::TMFrame frame(std::move(parts));
    framePtr = &frame;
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
