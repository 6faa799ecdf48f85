#include "platform/QtBackend.h"

#include <QApplication>

#include "platform/GdiWindowDcs.h"
#include "platform/WinSock.h"

namespace platform {

QtBackend::QtBackend() {
  UseQtSocketNotifiers();
  UseGdiWindowDcs();
  SetDialogHost(&dialogs_);
  SetShellHost(&shell_);
}

QtBackend::~QtBackend() {
  SetShellHost(nullptr);
  SetDialogHost(nullptr);
}

int QtBackend::Run() { return QApplication::exec(); }

}  // namespace platform
