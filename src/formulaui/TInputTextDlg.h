// TInputTextDlg: the one-line prompt for group names, passwords and numbers,
// with an optional check box. The caller sets it up with SetPrompt, shows it
// modally and, after OK, reads Edit1 (and CheckBox1 where it showed one).
// GUI thread only.
#pragma once

#include <QLabel>
#include <string>

#include "controls/XPButton.h"
#include "controls/XPCheckBox.h"
#include "controls/XPEdit.h"
#include "platform/windows/TForm.h"

namespace formulaui {

class TInputTextDlg : public platform::TForm {
 public:
  enum Mode { kPlainText = 0, kPassword = 1, kNoEntry = 2 };

  explicit TInputTextDlg(QWidget* owner);

  // Texts are UTF-8; checkCaption null hides the check box (its state is
  // kept); maxLength below 0 means no limit. Empties the entry.
  void SetPrompt(const char* caption, const char* prompt, const char* checkCaption, int mode, int maxLength);
  int Mode() const { return mode_; }
  // The entry as GBK bytes.
  std::string Text() const;

  QLabel* Label1;
  controls::TXPEdit* Edit1;
  controls::TXPButton* Button1;
  controls::TXPButton* Button2;
  controls::TXPCheckBox* CheckBox1;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  int mode_ = kPlainText;
};

}  // namespace formulaui
