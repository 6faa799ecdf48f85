#include "platform/qt/QtApplication.h"

#include <QApplication>
#include <clocale>

#include "platform/qt/KeyRepeat.h"
#include "platform/qt/TypeAhead.h"

namespace platform {

void EnsureQtApplication() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "kalo";
  static char* argv[] = {name, nullptr};
  // Kept for the whole run: Qt objects in static storage may outlive main().
  static QApplication* application = new QApplication(argc, argv);
  (void)application;
  UseCNumberNotation();
  InstallTypeAhead();
  InstallKeyRepeatGuard();
}

void UseCNumberNotation() { std::setlocale(LC_NUMERIC, "C"); }

}  // namespace platform
