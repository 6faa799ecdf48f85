// TPageMngr, "页面管理": the list of saved pages with a name edit. As the
// page manager it deletes pages and moves them up and down in the table; as
// the name prompt of "save as" it returns a new, unused page name. GUI
// thread only.
#pragma once

#include <QLabel>
#include <string>

#include "app/pagebar/PageTable.h"
#include "controls/XPButton.h"
#include "controls/XPEdit.h"
#include "controls/XPListBox.h"
#include "platform/windows/TForm.h"

namespace app {

class TPageMngr : public platform::TForm {
 public:
  TPageMngr(QWidget* parent, HWND owner, PageTable& table);

  // Manager mode: Button1 deletes, Button2 closes, the edit is disabled;
  // the page in use (its path) may not be deleted.
  void SetManagerMode(const std::string& currentPath);

  void Button1Click();
  void ListBox1Click();
  void XPButton1Click();  // 上移
  void XPButton2Click();  // 下移

  const CPageData& Chosen() const { return chosen_; }
  bool Modified() const { return modified_; }

  QLabel* Label2;
  controls::TXPEdit* Edit1;
  QLabel* Label1;
  controls::TXPListBox* ListBox1;
  controls::TXPButton* XPButton1;
  controls::TXPButton* XPButton2;
  controls::TXPButton* Button1;
  controls::TXPButton* Button2;

 private:
  bool managerMode_ = false;
  PageTable& table_;
  CPageData chosen_{};
  bool modified_ = false;
  std::string currentPath_;
};

}  // namespace app
