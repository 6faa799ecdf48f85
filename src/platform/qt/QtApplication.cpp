#include "platform/qt/QtApplication.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <clocale>

#include "platform/files/FileApi.h"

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

void SetApplicationTitle(const std::string& title) {
  EnsureQtApplication();
  // The name, not the display name: Qt adds a display name to every window's
  // title, and the windows keep the titles they are given.
  QGuiApplication::setApplicationName(QString::fromStdString(title));
}

bool SetApplicationIcon(const std::string& file) {
  EnsureQtApplication();
  const QString path = QString::fromStdString(ResolvePath(file));
  if (QImageReader(path).read().isNull()) return false;
  QGuiApplication::setWindowIcon(QIcon(path));  // every size the file holds
  return true;
}

}  // namespace platform
