/*
 * Serves several kinds of prompt with one small form: SetPrompt resets the texts, entry and mode
 * for each use, and showEvent then picks the focus by what that left visible, so SetPrompt has to
 * come before showing.
 */
#include "formulaui/TInputTextDlg.h"

#include "formulaui/DialogKit.h"
#include "platform/text/GbkQt.h"

namespace formulaui {

TInputTextDlg::TInputTextDlg(QWidget* owner) : platform::TForm(owner, HandleOf(owner)) {
  setObjectName("TInputTextDlg");
  setFixedSize(353, 102);
  setFont(DialogFont("Tahoma", 12));
  Label1 = new QLabel(Q("请输入:"), this);
  Label1->setGeometry(10, 10, 333, 16);
  Edit1 = new controls::TXPEdit(this);
  Edit1->setGeometry(10, 30, 333, 21);
  CheckBox1 = new controls::TXPCheckBox(this);
  CheckBox1->setText(Q("全部"));
  CheckBox1->setGeometry(10, 68, 180, 17);
  CheckBox1->setChecked(true);
  CheckBox1->hide();
  Button1 = NewButton(this, "确定", 192, 64, 72);
  Button1->setDefault(true);
  Button2 = NewButton(this, "取消", 271, 64, 72);
  connect(Button1, &QPushButton::clicked, this, [this] { done(IDOK); });
  connect(Button2, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

void TInputTextDlg::SetPrompt(const char* caption, const char* prompt, const char* checkCaption, int mode,
                              int maxLength) {
  setWindowTitle(Q(caption));
  Label1->setText(Q(prompt));
  CheckBox1->setVisible(checkCaption != nullptr);
  if (checkCaption) CheckBox1->setText(Q(checkCaption));
  mode_ = mode;
  Edit1->clear();
  Edit1->setEchoMode(mode == kPassword ? QLineEdit::Password : QLineEdit::Normal);
  Edit1->setVisible(mode != kNoEntry);
  // The limit counts characters, not the GBK bytes Text() returns: 10 Chinese characters make 20
  // bytes. 32767 is QLineEdit's own default.
  Edit1->setMaxLength(maxLength < 0 ? 32767 : maxLength);
}

std::string TInputTextDlg::Text() const { return platform::GbkFromQString(Edit1->text()); }

void TInputTextDlg::showEvent(QShowEvent* e) {
  platform::TForm::showEvent(e);
  // isVisibleTo leaves the form's own visibility out of account; it is false for kNoEntry, where
  // the entry is hidden and must not be given the focus.
  if (Edit1->isVisibleTo(this)) Edit1->setFocus();
}

}  // namespace formulaui
