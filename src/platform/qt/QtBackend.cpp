/*
 * Connects the platform's global hooks to Qt for as long as one object lives. The constructor
 * registers the member hosts and a factory that gives windows their Qt peers. The hooks hold
 * addresses of members, so the destructor clears them in its body, before the members themselves
 * are destroyed.
 */
#include "platform/qt/QtBackend.h"

#include <QApplication>

#include "platform/painting/GdiWindowDcs.h"
#include "platform/qt/QtPopupWindow.h"
#include "platform/qt/QtWindowState.h"
#include "platform/sockets/WinSock.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"

namespace platform {

QtBackend::QtBackend() {
  UseQtSocketNotifiers();
  UseGdiWindowDcs();
  SetDialogHost(&dialogs_);
  SetShellHost(&shell_);
  SetMenuHost(&menus_);
  SetCommonDialogHost(&commonDialogs_);
  SetPrintHost(&print_);
  SetDragHost(&drags_);
  UseQtScreensAndCursors();
  WindowRegistry::Instance().SetPeerFactory([](HWND hwnd) -> std::unique_ptr<WindowPeer> {
    // A window with no record still gets a popup peer, with extended style 0.
    auto rec = WindowRegistry::Instance().Find(hwnd);
    return std::make_unique<QtPopupWindow>(hwnd, rec ? rec->exStyle : 0);
  });
}

QtBackend::~QtBackend() {
  WindowRegistry::Instance().SetPeerFactory(nullptr);
  SetCursorSink(nullptr);
  SetDragHost(nullptr);
  SetPrintHost(nullptr);
  SetCommonDialogHost(nullptr);
  SetMenuHost(nullptr);
  SetShellHost(nullptr);
  SetDialogHost(nullptr);
}

int QtBackend::Run() { return QApplication::exec(); }

}  // namespace platform
