// TAboutBox ("用户信息"): the installation's product and vendor lines, and,
// when connected, the logged-in user, the data server and the account's
// expiry date. Made for one showing. GUI thread only.
#pragma once

#include <QLabel>
#include <cstdint>
#include <string>

#include "controls/XPButton.h"
#include "platform/windows/TForm.h"

namespace app {

// "20%02d年%02d月%02d日" of a yymmdd date.
std::string ExpiryText(std::uint32_t yymmdd);

class TAboutBox : public platform::TForm {
 public:
  TAboutBox(QWidget* owner, HWND ownerHandle);

  // Fills the labels: the installation's lines, then, when connected, the
  // user (GBK), the server and the expiry date (yymmdd).
  void ShowUserInfo(bool connected, const std::string& userName, std::uint32_t expiry);
  // The white top band with its line and the product name.
  void FormPaint();

  QLabel* Label1;  // the product name, painted by the form
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label8;
  QLabel* Label9;
  controls::TXPButton* OKButton;

 protected:
  void showEvent(QShowEvent* e) override;
};

// The menu item 用户信息(&U): the box shown modally, then destroyed.
void ShowUserInfoBox(QWidget* owner, HWND ownerHandle, bool connected, const std::string& userName,
                     std::uint32_t expiry);

}  // namespace app
