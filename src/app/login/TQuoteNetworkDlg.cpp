/*
 * Edits a working copy of the server table and the proxy settings, and writes both back only on
 * OK, so cancelling drops every change. FormCreate fills the table and the list box in the same
 * order, and the add, modify and delete handlers change both together, so that row i of the list
 * is slot i of the table. The list's row count is the number of servers in use, and OK saves that
 * many. The proxy controls hold their own state until OK, with one handler deciding which of them
 * are enabled.
 */
#include "app/login/TQuoteNetworkDlg.h"

#include <QLabel>
#include <cstring>

#include "app/login/LoginWidgets.h"
#include "app/login/TForm_AddSrv.h"
#include "platform/text/GbkQt.h"
#include "platform/text/GbkText.h"
#include "platform/windows/WinApi.h"

namespace app {
namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

void SetField(const QString& text, char* field, std::size_t size) {
  // Clearing the whole field first keeps a shorter text from leaving the end of the longer one
  // behind it.
  std::memset(field, 0, size);
  platform::GbkCopyToField(platform::GbkFromQString(text), field, size);
}

QString FromField(const char* field) { return platform::QStringFromGbk(field); }

// The details the add and modify dialogs edit.
void TakeDetails(const TForm_AddSrv& form, ServerEntry& e) {
  // Only the name, address, port and network are written; whatever else the entry holds stays as
  // the caller had it.
  SetField(form.Edit_Co->text(), e.name, sizeof e.name);
  SetField(form.Edit_IP->text(), e.address, sizeof e.address);
  // toInt returns 0 for text that is not a number, so an empty port field is stored as 0.
  e.port = static_cast<std::uint16_t>(form.Edit1->text().toInt());
  e.network = form.RadioButton1->isChecked() ? 1 : 2;
}

}  // namespace

TQuoteNetworkDlg::TQuoteNetworkDlg(QWidget* owner) : platform::TForm(owner, OwnerHandle(owner)) {
  BuildControls();
  FormCreate();
}

void TQuoteNetworkDlg::BuildControls() {
  setObjectName("TQuoteNetworkDlg");
  setWindowTitle(Q("网络设置"));
  setFixedSize(483, 223);
  setFont(DialogFont("宋体", 12));

  auto* servers = new QGroupBox(Q(" 行情服务器 "), this);
  servers->setGeometry(8, 6, 220, 176);
  ListBox1 = new controls::TXPListBox(servers);
  ListBox1->SetStyle(controls::TListBoxStyle::lbOwnerDrawFixed);
  ListBox1->SetItemHeight(12);
  ListBox1->setGeometry(10, 20, 200, 114);
  auto button = [](QWidget* parent, const char* text, int x, int y) {
    auto* b = new controls::TXPButton(parent);
    b->setText(Q(text));
    b->setGeometry(x, y, 60, 24);
    return b;
  };
  Button5 = button(servers, "添加", 10, 142);
  XPButton1 = button(servers, "修改", 80, 142);
  Button7 = button(servers, "删除", 150, 142);

  auto* proxy = new QGroupBox(Q(" 代理服务器 "), this);
  proxy->setGeometry(236, 6, 239, 176);
  auto check = [proxy](const char* text, int x, int y, int w) {
    auto* c = new controls::TXPCheckBox(proxy);
    c->setText(Q(text));
    c->setGeometry(x, y, w, 16);
    return c;
  };
  CheckBox3 = check("使用代理服务器", 10, 18, 110);
  XPCheckBox1 = check("使用绿色通道", 124, 18, 105);
  auto radio = [proxy](const char* text, int x) {
    auto* r = new controls::TXPRadioButton(proxy);
    r->setText(Q(text));
    r->setGeometry(x, 40, 70, 16);
    return r;
  };
  XPRadioButton2 = radio("HTTP", 10);
  XPRadioButton3 = radio("SOCKS 5", 80);
  XPRadioButton4 = radio("SOCKS 4", 155);
  auto edit = [proxy](const char* caption, int x, int y, int w, int maxLength) {
    auto* l = new QLabel(Q(caption), proxy);
    l->setGeometry(x, y + 2, 48, 16);
    auto* e = new controls::TXPEdit(proxy);
    e->setGeometry(x + 48, y, w, 21);
    e->setMaxLength(maxLength);
    return e;
  };
  Edit_proxy_add = edit("地址:", 10, 62, 100, 15);
  Edit_proxy_port = edit("端口:", 160, 62, 30, 5);
  // The helper would place the field at 160 + 48 = 208, ending at 238 in a group box 239 wide.
  // Moved to 190 it ends at 220, clear of the frame.
  Edit_proxy_port->move(190, 62);
  Edit_proxy_port->setText("1080");
  CheckBox2 = check("代理需要身份验证", 10, 90, 200);
  Edit_Proxy_user = edit("用户名:", 10, 112, 160, 32);
  Edit_Proxy_Pass = edit("密码:", 10, 140, 160, 32);
  Edit_Proxy_Pass->setEchoMode(QLineEdit::Password);

  XPButton2 = button(this, "确定", 330, 190);
  XPButton2->setDefault(true);
  XPButton3 = button(this, "取消", 400, 190);
  // Stays hidden unless FormCreate finds a server with a relay host.
  XPCheckBox1->hide();

  connect(Button5, &QPushButton::clicked, this, [this] { N2Click(); });
  connect(XPButton1, &QPushButton::clicked, this, [this] { XPButton1Click(); });
  connect(Button7, &QPushButton::clicked, this, [this] { N3Click(); });
  connect(XPButton2, &QPushButton::clicked, this, [this] { XPButton2Click(); });
  connect(XPButton3, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  for (QAbstractButton* b :
       std::initializer_list<QAbstractButton*>{CheckBox3, CheckBox2, XPRadioButton2, XPRadioButton3, XPRadioButton4})
    connect(b, &QAbstractButton::clicked, this, [this] { CheckBox3Click(); });
}

void TQuoteNetworkDlg::FormCreate() {
  const int count = ReadServerTable(servers_);
  bool relay = false;
  for (int i = 0; i < count; ++i) {
    ListBox1->addItem(FromField(servers_[static_cast<std::size_t>(i)].name));
    // One server with a relay host is enough to show the check box.
    relay = relay || servers_[static_cast<std::size_t>(i)].relayHost[0] != 0;
  }
  XPCheckBox1->setVisible(relay);
  const ProxySettings p = ReadProxySettings();
  Edit_proxy_add->setText(platform::QStringFromGbk(p.address));
  Edit_proxy_port->setText(QString::number(p.port));
  Edit_Proxy_user->setText(platform::QStringFromGbk(p.userName));
  Edit_Proxy_Pass->setText(platform::QStringFromGbk(p.password));
  // 1 is SOCKS 5, 2 is SOCKS 4 and any other non-zero value is shown as HTTP; XPButton2Click
  // writes the same numbers back, with 3 for HTTP. At 0 no type is selected here.
  if (p.useProxy == 1)
    XPRadioButton3->setChecked(true);
  else if (p.useProxy == 2)
    XPRadioButton4->setChecked(true);
  else if (p.useProxy != 0)
    XPRadioButton2->setChecked(true);
  CheckBox3->setChecked(p.useProxy != 0);
  CheckBox2->setChecked(p.certUser);
  XPCheckBox1->setChecked(p.greenWay);
  // setChecked does not emit clicked, so the enabling rules have to be run by hand once the stored
  // values are in.
  CheckBox3Click();
}

void TQuoteNetworkDlg::CheckBox3Click() {
  const bool proxy = CheckBox3->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{Edit_proxy_add, Edit_proxy_port, XPRadioButton2, XPRadioButton3, XPRadioButton4})
    w->setEnabled(proxy);
  // A proxy in use must have a type: switching it on with none selected picks HTTP.
  if (proxy && !XPRadioButton2->isChecked() && !XPRadioButton3->isChecked() && !XPRadioButton4->isChecked())
    XPRadioButton2->setChecked(true);
  // SOCKS 4 has no authentication.
  if (XPRadioButton4->isChecked()) CheckBox2->setChecked(false);
  // This comes before the credentials line, which reads the state set here. With SOCKS 4 selected
  // the box is unchecked and disabled, so user name and password are disabled too.
  CheckBox2->setEnabled(proxy && !XPRadioButton4->isChecked());
  const bool credentials = CheckBox2->isEnabled() && CheckBox2->isChecked();
  Edit_Proxy_user->setEnabled(credentials);
  Edit_Proxy_Pass->setEnabled(credentials);
}

void TQuoteNetworkDlg::N2Click() {
  const int lines = ListBox1->count();
  // A full table is refused before the form opens, because the shift below needs a free last slot.
  if (lines >= kMaxServers) return;
  TForm_AddSrv form(this);
  if (form.ShowModal() != IDOK) return;
  // With no row selected currentRow is -1, and the server goes in at the top.
  const int at = std::max(0, ListBox1->currentRow());
  // The new server takes the login and relay settings of the one it displaces.
  ServerEntry added = servers_[static_cast<std::size_t>(at)];
  TakeDetails(form, added);
  // Slots from the insertion point move down by one and the last slot is overwritten, which the
  // check above keeps outside the list. If kMaxServers were 10, inserting at 2 would move the 7
  // entries 2 to 8 into 3 to 9. memmove is needed as the ranges overlap.
  std::memmove(&servers_[static_cast<std::size_t>(at) + 1], &servers_[static_cast<std::size_t>(at)],
               sizeof(ServerEntry) * static_cast<std::size_t>(kMaxServers - 1 - at));
  servers_[static_cast<std::size_t>(at)] = added;
  ListBox1->insertItem(at, FromField(added.name));
  ListBox1->setCurrentRow(at);
}

void TQuoteNetworkDlg::XPButton1Click() {
  const int at = ListBox1->currentRow();
  if (at < 0 || at >= ListBox1->count()) return;
  // A reference into the table, so TakeDetails changes the slot in place; that happens only after
  // OK.
  ServerEntry& e = servers_[static_cast<std::size_t>(at)];
  TForm_AddSrv form(this);
  form.setWindowTitle(Q("修改服务器"));
  form.Edit_Co->setText(FromField(e.name));
  form.Edit_IP->setText(FromField(e.address));
  form.Edit1->setText(QString::number(e.port));
  // Any network value other than 2 leaves the form's default type checked, and is stored as 1
  // after OK.
  if (e.network == 2) form.RadioButton2->setChecked(true);
  if (form.ShowModal() != IDOK) return;
  TakeDetails(form, e);
  ListBox1->item(at)->setText(FromField(e.name));
}

void TQuoteNetworkDlg::N3Click() {
  const int at = ListBox1->currentRow();
  if (at < 0 || at >= ListBox1->count()) return;
  if (MessageBox(Handle(), "删除选中的服务器？  ", "提示", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // The following entries move up; the last slot keeps what it held.
  std::memmove(&servers_[static_cast<std::size_t>(at)], &servers_[static_cast<std::size_t>(at) + 1],
               sizeof(ServerEntry) * static_cast<std::size_t>(kMaxServers - 1 - at));
  // takeItem hands the item over to the caller, which must delete it.
  delete ListBox1->takeItem(at);
  // The selection stays on the same row, now the next server. Deleting the last of 5 rows gives at
  // = 4 with 4 rows left, so row 0 is selected.
  ListBox1->setCurrentRow(at < ListBox1->count() ? at : 0);
}

void TQuoteNetworkDlg::XPButton2Click() {
  WriteServerTable(servers_, ListBox1->count());
  ProxySettings p;
  // Taken from the check box even when it is hidden, so a stored setting the user cannot see here
  // is written back unchanged.
  p.greenWay = XPCheckBox1->isChecked();
  // With the proxy switched off, the address, port and credentials on screen are not copied, and
  // the defaults of ProxySettings are written in their place.
  if (CheckBox3->isChecked()) {
    p.useProxy = XPRadioButton3->isChecked() ? 1 : XPRadioButton4->isChecked() ? 2 : 3;
    p.address = platform::GbkFromQString(Edit_proxy_add->text());
    p.userName = platform::GbkFromQString(Edit_Proxy_user->text());
    p.password = platform::GbkFromQString(Edit_Proxy_Pass->text());
    p.port = Edit_proxy_port->text().toInt();
    p.certUser = CheckBox2->isChecked();
  }
  WriteProxySettings(p);
  done(IDOK);
}

}  // namespace app
