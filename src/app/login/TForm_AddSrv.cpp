/*
 * Builds a small modal form with absolute positions and lets it close with IDOK only once a name
 * and an address are typed. The form stores nothing itself: the caller may preset the controls
 * before ShowModal and reads them afterwards, while the form object still exists. The constructor
 * gives the network type and the port usable defaults, so they can be read even if the user never
 * touches them.
 */
#include "app/login/TForm_AddSrv.h"

#include "app/login/LoginWidgets.h"
#include "app/login/ServerList.h"
#include "platform/profile/Profile.h"
#include "platform/windows/WinApi.h"

namespace app {
namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

TForm_AddSrv::TForm_AddSrv(QWidget* owner) : platform::TForm(owner, OwnerHandle(owner)) {
  setObjectName("TForm_AddSrv");
  setWindowTitle(Q("新增服务器"));
  setFixedSize(252, 224);
  setFont(DialogFont("Tahoma", 11));
  auto label = [this](const char* text, int x, int y, int w) {
    auto* l = new QLabel(Q(text), this);
    l->setGeometry(x, y, w, 16);
    return l;
  };
  label("服务器名称 ( 如: 电信主站 ):", 12, 10, 228);
  Edit_Co = new controls::TXPEdit(this);
  Edit_Co->setGeometry(12, 28, 228, 21);
  Edit_Co->setMaxLength(31);
  LabelNetwork = label("网络类型:", 12, 58, 80);
  RadioButton1 = new controls::TXPRadioButton(this);
  RadioButton1->setText(Q("电信"));
  RadioButton1->setGeometry(90, 58, 60, 16);
  // One type is chosen from the start, so a caller that presets nothing reads RadioButton1 as
  // checked.
  RadioButton1->setChecked(true);
  RadioButton2 = new controls::TXPRadioButton(this);
  RadioButton2->setText(Q("网通"));
  RadioButton2->setGeometry(160, 58, 60, 16);
  label("服务器地址:", 12, 84, 228);
  Edit_IP = new controls::TXPEdit(this);
  Edit_IP->setGeometry(12, 102, 228, 21);
  Edit_IP->setMaxLength(63);
  LabelPort = label("服务器端口:", 12, 132, 228);
  Edit1 = new controls::TXPEdit(this);
  Edit1->setGeometry(12, 150, 100, 21);
  Edit1->setMaxLength(5);
  Edit1->setText("13130");
  Button1 = new controls::TXPButton(this);
  Button1->setText(Q("确定"));
  Button1->setGeometry(84, 188, 75, 25);
  Button1->setDefault(true);
  Button2 = new controls::TXPButton(this);
  Button2->setText(Q("取消"));
  Button2->setGeometry(165, 188, 75, 25);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  // Cancel closes at once, without the checks OK makes.
  connect(Button2, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  // Installations with one network only hide the type and the port.
  if (GetPrivateProfileInt("Server", "NOJH", 0, kInstallServerIni) != 0) {
    // Hiding does not clear the controls: the caller still reads the port and the type from them,
    // either the defaults set above or what it preset. A missing NOJH key counts as 0 and leaves
    // them visible.
    for (QWidget* w : std::initializer_list<QWidget*>{LabelNetwork, RadioButton1, RadioButton2, LabelPort, Edit1})
      w->hide();
  }
}

void TForm_AddSrv::Button1Click() {
  // One problem is reported at a time, the name before the address; with both empty, the user sees
  // only the message about the name.
  const char* problem = nullptr;
  if (Edit_Co->text().isEmpty())
    problem = "服务器名称不能为空。  ";
  else if (Edit_IP->text().isEmpty())
    problem = "服务器地址不能为空。  ";
  if (problem) {
    MessageBox(Handle(), problem, "错误", MB_OK | MB_ICONERROR);
    return;
  }
  done(IDOK);
}

}  // namespace app
