// What every benchmark with windows starts with: Qt on the offscreen
// platform, and a bare window whose handle stands for the main window.
#pragma once

#include <cstdlib>

#include "platform/qt/QtApplication.h"
#include "platform/windows/Window.h"

namespace benchpages {

inline void StartOffscreenQt() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::EnsureQtApplication();
}

// Offscreen Qt as a member, started before the members that need it.
struct OffscreenQt {
  OffscreenQt() { StartOffscreenQt(); }
};

// A window that only has a handle (messages to the main window go there).
struct HandleWindow : platform::Window {
  HandleWindow() { CreateHandle({}); }
};

}  // namespace benchpages
