// The news view's dialogs: TSelNewsTypes chooses the news types the search
// tabs show; TTSetNewsUrlForm asks for the address of a pane's web page.
// Made per use and shown modally. GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "controls/XPButton.h"
#include "controls/XPEdit.h"
#include "controls/XPListBox.h"
#include "info/InfoRules.h"
#include "platform/windows/TForm.h"

namespace info {

class TSelNewsTypes : public platform::TForm {
 public:
  // Lists the types of the install-wide file: chosen when the filter in use
  // enables them, else available.
  TSelNewsTypes(QWidget* parent, HWND owner, const std::string& iniFile);

  bool Changed() const { return changed_; }
  // The chosen types as a filter.
  NewsFilter Chosen() const;

  void AddClick();     // 添加 <-
  void RemoveClick();  // 删除 ->

  controls::TXPListBox* ListBox1;  // chosen
  controls::TXPListBox* ListBox2;  // available
  controls::TXPButton* Button1;
  controls::TXPButton* Button2;
  controls::TXPButton* Button3;
  controls::TXPButton* Button4;

 private:
  void MoveSelected(QListWidget* from, std::vector<int>& fromIds, QListWidget* to, std::vector<int>& toIds);

  std::vector<int> chosen_;
  std::vector<int> available_;
  bool changed_ = false;
};

class TTSetNewsUrlForm : public platform::TForm {
 public:
  TTSetNewsUrlForm(QWidget* parent, HWND owner);
  // The address taken by 确定 (at most 127 bytes), "" before.
  const std::string& Address() const { return address_; }
  void OkClick();

  controls::TXPEdit* XPEdit1;
  controls::TXPButton* XPButton1;

 private:
  std::string address_;
};

// The type dialog for a news view: true when the user changed the choice
// (then saved for the user).
bool ChooseNewsTypes(HWND owner, const std::string& iniFile);
// The web-address dialog: false on Cancel.
bool AskNewsAddress(HWND owner, std::string* address);

}  // namespace info
