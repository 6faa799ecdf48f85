// TChangeDiag: "更改登录密码", collects and checks a new quote-service
// password. The creator sets the user name and the current password; after
// OK it reads Edit2 (current) and Edit3 (new) and carries out the change.
// GUI thread only.
#pragma once

#include <string>

#include "controls/XPButton.h"
#include "controls/XPEdit.h"
#include "platform/windows/TForm.h"

namespace app {

class TChangeDiag : public platform::TForm {
 public:
  static constexpr int kMinPassword = 6;
  static constexpr int kMaxPassword = 11;

  explicit TChangeDiag(QWidget* owner);

  // GBK, as the account is stored.
  std::string UserName;
  std::string CurrentPassword;

  void FormShow();
  // OK: the checks in order; a failure tells the user and keeps the dialog open.
  void Button1Click();

  controls::TXPEdit* Edit1;
  controls::TXPEdit* Edit2;
  controls::TXPEdit* Edit3;
  controls::TXPEdit* Edit4;
  controls::TXPButton* Button1;
  controls::TXPButton* Button2;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void Refuse(const char* text);
};

}  // namespace app
