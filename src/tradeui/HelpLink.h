// The "查看帮助" links of the trade dialogs. The help page's address is a
// setting; it only ever goes to the platform's web opener. Without an
// address that opener takes, the link (and the words before it) is hidden.
// GUI thread only.
#pragma once

#include <string>

class QLabel;

namespace tradeui {

// The help addresses: ..\cfg\Consign.ini [Help] `StopOrder`, `ConditionOrder`.
std::string HelpAddress(const std::string& installIni, const char* key);
// Wires a link label to open `address` (again: only the address changes);
// hides it and `lead` when there is none.
void SetUpHelpLink(QLabel* link, const std::string& address, QLabel* lead = nullptr);
// Opens the address; when that fails, the error box "无法启动浏览器。  ".
void OpenHelpAddress(const std::string& address);

}  // namespace tradeui
