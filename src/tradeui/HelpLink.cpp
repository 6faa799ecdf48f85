/*
 * Reads a help page's address from the [Help] section of an ini file and makes a QLabel the link
 * that opens it. The same web-address test runs twice: at set-up, where it decides whether the
 * label shows, and at the click, before the shell gets the address. The label's own properties
 * carry the current address between the two.
 */
#include "tradeui/HelpLink.h"

#include <QLabel>

#include "platform/profile/Profile.h"
#include "platform/shell/DialogHost.h"
#include "platform/shell/ShellHost.h"
#include "platform/windows/WinMessages.h"

namespace tradeui {

std::string HelpAddress(const std::string& installIni, const char* key) {
  char address[512] = {};
  GetPrivateProfileString("Help", key, "", address, sizeof address, installIni.c_str());
  return address;
}

void SetUpHelpLink(QLabel* link, const std::string& address, QLabel* lead) {
  const bool shown = platform::IsWebAddress(address);
  link->setVisible(shown);
  if (lead != nullptr) lead->setVisible(shown);
  link->setProperty("helpAddress", QString::fromStdString(address));
  // Wired once; a later address only changes what the link opens.
  if (link->property("helpWired").toBool()) return;
  link->setProperty("helpWired", true);
  link->setCursor(Qt::PointingHandCursor);
  QObject::connect(link, &QLabel::linkActivated, link,
                   [link] { OpenHelpAddress(link->property("helpAddress").toString().toStdString()); });
}

void OpenHelpAddress(const std::string& address) {
  platform::ShellHost* shell = platform::CurrentShellHost();
  // No shell host, a refused address and a failed open all end in the one box below.
  if (shell != nullptr && platform::IsWebAddress(address) && shell->OpenUrl(address)) return;
  ::MessageBox(0, "无法启动浏览器。  ", "错误", MB_ICONERROR | MB_TOPMOST);
}

}  // namespace tradeui
