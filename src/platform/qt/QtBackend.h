// The production platform in one object: the Qt loop, real message boxes and
// dialogs, the Qt shell, and on-screen popups for plain top-level windows. Create it on the GUI thread after the
// QApplication and keep it for the run; Run() enters Qt's event loop.
#pragma once

#include "platform/qt/QtCommonDialogs.h"
#include "platform/qt/QtDialogHost.h"
#include "platform/qt/QtDragHost.h"
#include "platform/qt/QtLoop.h"
#include "platform/qt/QtMenuHost.h"
#include "platform/qt/QtPrintHost.h"
#include "platform/qt/QtShellHost.h"

namespace platform {

class QtBackend {
 public:
  QtBackend();
  ~QtBackend();
  QtBackend(const QtBackend&) = delete;
  QtBackend& operator=(const QtBackend&) = delete;

  // Runs the event loop until the application quits; its exit code.
  int Run();

 private:
  QtLoop loop_;
  QtDialogHost dialogs_;
  QtShellHost shell_;
  QtMenuHost menus_;
  QtCommonDialogs commonDialogs_;
  QtPrintHost print_;
  QtDragHost drags_;
};

}  // namespace platform
