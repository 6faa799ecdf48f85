// TIndexFunctionDlg: "指标函数", everything the formula language offers by
// category with its help text. After OK the editor reads Selected() (all
// zero when nothing was chosen). GUI thread only.
#pragma once

#include <QLabel>

#include "controls/XPButton.h"
#include "controls/XPEdit.h"
#include "controls/XPListBox.h"
#include "formula/BuiltinFunctionTable.h"
#include "platform/windows/TForm.h"

namespace formulaui {

class TIndexFunctionDlg : public platform::TForm {
 public:
  explicit TIndexFunctionDlg(QWidget* owner);

  void FillFunctionList(int category);
  void ShowFunctionHelp();
  const BuiltinFunction& Selected() const { return selected_; }

  QLabel* Label1;
  controls::TXPListBox* ListBox1;
  QLabel* Label2;
  controls::TXPListBox* ListBox2;
  controls::TXPMemo* Memo1;
  controls::TXPButton* Button1;
  controls::TXPButton* Button2;

 private:
  int category_ = -1;
  int line_ = -1;
  BuiltinFunction selected_{};
};

}  // namespace formulaui
