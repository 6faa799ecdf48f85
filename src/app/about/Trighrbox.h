// Trighrbox ("关于"): the product's identity lines, the program version as a
// link to the vendor's change log of this build, and the vendor's site as a
// link. Links open http(s) addresses only. Made for one showing. GUI thread only.
#pragma once

#include <QLabel>
#include <string>

#include "controls/XPButton.h"
#include "platform/windows/TForm.h"

namespace app {

// "%u.%u.%u" of a build number (major x 10000000 + minor x 10000 + build).
std::string VersionText(unsigned buildNumber);

class Trighrbox : public platform::TForm {
 public:
  Trighrbox(QWidget* owner, HWND ownerHandle, unsigned buildNumber);

  void FormCreate();
  // The site link and the version link.
  void Label8Click();
  void Label10Click();
  // The change-log page of this build (empty when the installation has none).
  std::string ChangeLogAddress() const;

  QLabel* Image1;
  QLabel* Label8;   // the site
  QLabel* Label10;  // the version
  controls::TXPButton* Button1;

 private:
  void Open(const std::string& address);
  unsigned build_;
};

// The menu item 关于(&A): the box shown modally, then destroyed.
void ShowAboutBox(QWidget* owner, HWND ownerHandle, unsigned buildNumber);

}  // namespace app
