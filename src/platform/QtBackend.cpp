/*
 * Installs its own dialog and shell hosts while it lives, and runs Qt's event loop.
 */
#include "platform/QtBackend.h"

#include <QApplication>

namespace platform {

QtBackend::QtBackend() {
  SetDialogHost(&dialogs_);
  SetShellHost(&shell_);
}

QtBackend::~QtBackend() {
  SetShellHost(nullptr);
  SetDialogHost(nullptr);
}

int QtBackend::Run() { return QApplication::exec(); }

}  // namespace platform
