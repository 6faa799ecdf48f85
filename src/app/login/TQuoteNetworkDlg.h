// TQuoteNetworkDlg: "网络设置", edits the install-wide server list
// (.\SERVER.INI [RIGHT]) and the user's proxy settings. The login dialog
// opens it and reloads its list after OK. GUI thread only.
#pragma once

#include <QGroupBox>

#include "app/login/ServerList.h"
#include "controls/XPButton.h"
#include "controls/XPCheckBox.h"
#include "controls/XPEdit.h"
#include "controls/XPListBox.h"
#include "controls/XPRadioButton.h"
#include "platform/windows/TForm.h"

namespace app {

class TQuoteNetworkDlg : public platform::TForm {
 public:
  explicit TQuoteNetworkDlg(QWidget* owner);

  void FormCreate();
  // The enabling rules of the proxy controls (all three type buttons and
  // both check boxes run them).
  void CheckBox3Click();
  void N2Click();         // add
  void XPButton1Click();  // modify
  void N3Click();         // delete
  void XPButton2Click();  // OK: writes the list and the proxy settings

  controls::TXPListBox* ListBox1;
  controls::TXPButton* Button5;
  controls::TXPButton* XPButton1;
  controls::TXPButton* Button7;
  controls::TXPCheckBox* CheckBox3;
  controls::TXPCheckBox* XPCheckBox1;
  controls::TXPRadioButton* XPRadioButton2;  // HTTP
  controls::TXPRadioButton* XPRadioButton3;  // SOCKS 5
  controls::TXPRadioButton* XPRadioButton4;  // SOCKS 4
  controls::TXPEdit* Edit_proxy_add;
  controls::TXPEdit* Edit_proxy_port;
  controls::TXPCheckBox* CheckBox2;
  controls::TXPEdit* Edit_Proxy_user;
  controls::TXPEdit* Edit_Proxy_Pass;
  controls::TXPButton* XPButton2;
  controls::TXPButton* XPButton3;

 private:
  void BuildControls();

  ServerTable servers_{};
};

}  // namespace app
