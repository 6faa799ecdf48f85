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

namespace {
std::string& Title() {
  static std::string title;
  return title;
}
}  // namespace

// Kept here only, not given to Qt: a display name would be added to every
// window's title, and the application's name becomes the windows' class,
// which changes how the window manager stacks the program's windows.
void SetApplicationTitle(const std::string& title) { Title() = title; }

const std::string& ApplicationTitle() { return Title(); }

bool SetApplicationIcon(const std::string& file) {
  EnsureQtApplication();
  const QString path = QString::fromStdString(ResolvePath(file));
  if (QImageReader(path).read().isNull()) return false;
  QGuiApplication::setWindowIcon(QIcon(path));  // every size the file holds
  return true;
}

}  // namespace platform
