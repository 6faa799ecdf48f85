/*
 * Builds the password form in code and closes it with IDOK only after the typed texts pass the
 * checks. The creator has to set UserName before the dialog is shown, because showing it copies
 * the name into Edit1, and CurrentPassword before OK is pressed. A failed check empties the edits
 * concerned and keeps the dialog open.
 */
#include "app/login/TChangeDiag.h"

#include <QLabel>

#include "app/login/LoginWidgets.h"
#include "net/AccountLibrary.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/WinApi.h"

namespace app {
namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TChangeDiag::TChangeDiag(QWidget* owner) : platform::TForm(owner, OwnerHandle(owner)) {
  setObjectName("TChangeDiag");
  setWindowTitle(Q("更改登录密码"));
  setFixedSize(234, 248);
  setFont(DialogFont("宋体", 12));
  int y = 10;
  // Each call places a caption with its edit 18 pixels below and moves y on by 48. The captions
  // stand at 10, 58, 106 and 154, and the last edit ends at 193, above the buttons at 212.
  auto field = [this, &y](const char* caption) {
    auto* l = new QLabel(Q(caption), this);
    l->setGeometry(14, y, 206, 16);
    auto* e = new controls::TXPEdit(this);
    e->setGeometry(14, y + 18, 206, 21);
    y += 48;
    return e;
  };
  Edit1 = field("用户名:");
  Edit1->setReadOnly(true);
  Edit1->setEnabled(false);
  Edit2 = field("当前密码:");
  Edit3 = field("新密码（不少于6位）:");
  Edit4 = field("新密码确认:");
  // This limits characters, not bytes: 11 Chinese characters take 22 bytes in GBK, so Button1Click
  // measures the length again.
  Edit3->setMaxLength(kMaxPassword);
  Edit4->setMaxLength(kMaxPassword);
  for (controls::TXPEdit* e : {Edit2, Edit3, Edit4}) e->setEchoMode(QLineEdit::Password);
  Button1 = new controls::TXPButton(this);
  Button1->setText(Q("确定"));
  Button1->setGeometry(64, 212, 75, 25);
  Button1->setDefault(true);
  Button2 = new controls::TXPButton(this);
  Button2->setText(Q("取消"));
  Button2->setGeometry(145, 212, 75, 25);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

void TChangeDiag::showEvent(QShowEvent* e) {
  FormShow();
  platform::TForm::showEvent(e);
}

void TChangeDiag::FormShow() { Edit1->setText(platform::QStringFromGbk(UserName)); }

// Empties only the two new-password edits; the current password was accepted by then and need not
// be typed again.
void TChangeDiag::Refuse(const char* text) {
  MessageBox(Handle(), text, "提示", MB_OK | MB_ICONWARNING);
  Edit3->clear();
  Edit4->clear();
  Edit3->setFocus();
}

void TChangeDiag::Button1Click() {
  // With the broker account library the library checks the current password.
  if (!AccountLibrary::IsLoaded() && platform::GbkFromQString(Edit2->text()) != CurrentPassword) {
    MessageBox(Handle(), "输入的“当前密码”不正确，请重新输入。  ", "提示", MB_OK | MB_ICONWARNING);
    Edit2->clear();
    Edit2->setFocus();
    return;
  }
  if (Edit3->text() != Edit4->text()) return Refuse("两次输入的“新密码”不相同，请重新输入。  ");
  // Counted in stored bytes: the account's password field holds 11.
  const auto length = static_cast<int>(platform::GbkFromQString(Edit3->text()).size());
  // Five bytes are refused here, while 6 to 11 pass both tests.
  if (length < kMinPassword) return Refuse("输入的“新密码”太短，请重新输入。  ");
  if (length > kMaxPassword) return Refuse("输入的“新密码”太长，请重新输入。  ");
  done(IDOK);
}

}  // namespace app
