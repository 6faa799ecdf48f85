// The install the socket fuzz targets run in: the platform's fake loop
// (message boxes are answered, never shown), an install tree whose user folder
// the settings name, a window for the clients' messages and an information
// dispatcher that takes nothing.
#pragma once

#include <filesystem>

#include "FuzzMarkets.h"
#include "TempInstallTree.h"
#include "market/UtilSettings.h"
#include "net/InfoDispatcher.h"
#include "net/TNormalClnt.h"
#include "platform/windows/TestDriver.h"

namespace fuzzing {

class NoDispatch : public InfoDispatcher {
 public:
  int DispatchInfo(TNormalClnt&, const BYTE*, int) override { return 0; }
};

struct InstallEnvironment {
  platform::TestDriver driver;
  fixtures::TempInstallTree tree;
  Frame frame;
  NoDispatch dispatch;

  InstallEnvironment() {
    Settings() = UtilSettings{};
    Settings().userFolder = tree.path("user") + "/";
    std::filesystem::create_directories(tree.path("user"));
  }

  // After each input: what it posted is handled, and the boxes it answered
  // and the shell calls it made are not kept for the next one.
  void Settle() {
    driver.ProcessPending();
    driver.Dialogs().Clear();
    driver.Shell().Clear();
  }
};

}  // namespace fuzzing
