/*
 * Hands program starts, web addresses and beeps to Qt, turning std strings, read as UTF-8, into
 * QStrings on the way.
 */
#include "platform/QtShellHost.h"

#include <QApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace platform {

bool QtShellHost::StartProcess(const std::string& program, const std::vector<std::string>& args,
                               const std::string& workDir) {
  QStringList arguments;
  for (const std::string& arg : args) arguments << QString::fromStdString(arg);
  return QProcess::startDetached(QString::fromStdString(program), arguments, QString::fromStdString(workDir));
}

bool QtShellHost::OpenUrl(const std::string& url) {
  if (!IsWebAddress(url)) return false;
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  // The scheme is checked again on the parsed URL, as that is what gets opened; strict parsing
  // makes malformed input invalid instead of repairing it.
  if (!parsed.isValid() || (scheme != "http" && scheme != "https")) return false;
  return QDesktopServices::openUrl(parsed);
}

bool QtShellHost::PlaySound(const std::string&, DWORD) { return false; }

// Frequency and duration are ignored: Qt's beep takes neither.
void QtShellHost::Beep(DWORD, DWORD) { QApplication::beep(); }

}  // namespace platform
