// TForm_AddSrv: "新增服务器" / "修改服务器", one quote server's name, address,
// network type and port, for the server list of TQuoteNetworkDlg. The caller
// fills and reads the controls. GUI thread only.
#pragma once

#include <QLabel>

#include "controls/XPButton.h"
#include "controls/XPEdit.h"
#include "controls/XPRadioButton.h"
#include "platform/windows/TForm.h"

namespace app {

class TForm_AddSrv : public platform::TForm {
 public:
  explicit TForm_AddSrv(QWidget* owner);

  // OK: refuses an empty name or address (the dialog stays open).
  void Button1Click();

  controls::TXPEdit* Edit_Co;
  controls::TXPRadioButton* RadioButton1;
  controls::TXPRadioButton* RadioButton2;
  controls::TXPEdit* Edit_IP;
  controls::TXPEdit* Edit1;
  controls::TXPButton* Button1;
  controls::TXPButton* Button2;
  QLabel* LabelNetwork;
  QLabel* LabelPort;
};

}  // namespace app
