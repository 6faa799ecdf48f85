/*
 * Shows the modal about box with the product's identity lines and two clickable labels, the
 * version and the site. The constructor lays out the lines, reading the installation's texts from
 * its settings, hooks a ClickFilter to each link label and ends with FormCreate, which fills in
 * the picture and link texts. A click runs through the filter to Label8Click or Label10Click, and
 * both finish in Open, which starts the browser or shows an error.
 */
#include "app/about/Trighrbox.h"

#include <QFrame>
#include <QPixmap>
#include <cstdio>

#include "app/commands/ModalFlagScope.h"
#include "app/login/LoginWidgets.h"
#include "market/ProfileAccess.h"
#include "net/InfoSettings.h"
#include "platform/files/FileApi.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinApi.h"

namespace app {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The installation's own values ([UserInfo] of the install's user settings).
std::string Installation(const char* key, const char* fallbackUtf8 = "") {
  // The fallback is turned into GBK first, so a stored value and a default take the same
  // conversion back to UTF-8.
  return platform::GbkToUtf8(mkt::ProfileString(kUserSettingIni, "UserInfo", key, platform::GBK(fallbackUtf8)));
}

// Returns the label so that the constructor can narrow or move it where several pieces share a
// row.
QLabel* Line(QWidget* parent, const std::string& text, int y) {
  auto* l = new QLabel(QString::fromStdString(text), parent);
  l->setGeometry(24, y, 380, 16);
  return l;
}

QLabel* Link(QWidget* parent, const char* name, int x, int y, int w) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setGeometry(x, y, w, 16);
  l->setStyleSheet("color: blue; text-decoration: underline;");
  l->setCursor(Qt::PointingHandCursor);
  return l;
}

// A label that reports clicks.
class ClickFilter : public QObject {
 public:
  // The parent owns the filter, so it lives as long as the label it watches.
  ClickFilter(QObject* parent, std::function<void()> click) : QObject(parent), click_(std::move(click)) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // Reacts to the release of any mouse button. The event is then passed on, so the label still
    // gets it.
    if (e->type() == QEvent::MouseButtonRelease) click_();
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<void()> click_;
};

}  // namespace

// 10020345 gives 1.2.345: 1 from the division by 10000000, 2 from 20345 / 10000 and 345 from the
// remainder. The parts are not padded with zeros.
std::string VersionText(unsigned b) {
  char text[48];
  std::snprintf(text, sizeof text, "%u.%u.%u", b / 10000000, b % 10000000 / 10000, b % 10000);
  return text;
}

Trighrbox::Trighrbox(QWidget* owner, HWND ownerHandle, unsigned buildNumber)
    : platform::TForm(owner, ownerHandle), build_(buildNumber) {
  setObjectName("righrbox");
  setWindowTitle(Q("关于"));
  setFixedSize(418, 267);
  setFont(DialogFont("宋体", 12));
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(0, 0, 418, 80);
  Image1->setStyleSheet("background: white;");
  Line(this, "品牌: 卡洛星盘", 92);
  Line(this, "软件作品名称: " + Installation("name", "卡洛星盘"), 110);
  Line(this, "软件产品登记号: " + Installation("RegNo"), 128);
  // Narrowed from 380 to 40, the caption ends at x 64, where the version link starts. The link is
  // 70 wide, so the piece after it is moved to 134.
  Line(this, "版本: ", 146)->setFixedWidth(40);
  Label10 = Link(this, "Label10", 64, 146, 70);
  Line(this, "（交易）", 146)->move(134, 146);
  Line(this, Installation("company"), 164);
  Line(this, Installation("VendorLine"), 182);
  auto* rule = new QFrame(this);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  rule->setGeometry(8, 204, 402, 2);
  Line(this, "网址:", 214)->setFixedWidth(40);
  Label8 = Link(this, "Label8", 64, 214, 250);
  Button1 = new controls::TXPButton(this);
  Button1->setText(Q("确定"));
  Button1->setGeometry(335, 236, 75, 24);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, [this] { done(IDOK); });
  Label8->installEventFilter(new ClickFilter(Label8, [this] { Label8Click(); }));
  Label10->installEventFilter(new ClickFilter(Label10, [this] { Label10Click(); }));
  // Comes last because it fills Image1, Label8 and Label10, which must exist by then.
  FormCreate();
}

void Trighrbox::FormCreate() {
  const std::string picture = platform::ResolvePath(".\\about.bmp");
  QPixmap image;
  // A missing or unreadable picture leaves the plain white strip.
  if (platform::FileExists(picture) && image.load(QString::fromStdString(picture))) Image1->setPixmap(image);
  Label10->setText(QString::fromStdString(VersionText(build_)));
  Label8->setText(QString::fromStdString(Installation("Site")));
}

// The build number goes in undivided, so build 10020345 appends "#v10020345" to the page address.
// The result is cut to 127 bytes.
std::string Trighrbox::ChangeLogAddress() const {
  const std::string page = Installation("ChangeLog");
  if (page.empty()) return {};
  char anchor[24];
  std::snprintf(anchor, sizeof anchor, "#v%u", build_);
  return (page + anchor).substr(0, 127);
}

void Trighrbox::Open(const std::string& address) {
  platform::ShellHost* shell = platform::CurrentShellHost();
  // The address check comes first, so the shell is asked to open nothing but web addresses. A
  // refused address, an absent shell and a failed start all end in the same message.
  if (platform::IsWebAddress(address) && shell != nullptr && shell->OpenUrl(address)) return;
  MessageBox(Handle(), "无法启动浏览器。  ", "错误", MB_OK | MB_ICONERROR);
}

// The label's visible text is itself the address, as FormCreate put it there.
void Trighrbox::Label8Click() { Open(Label8->text().toStdString()); }

void Trighrbox::Label10Click() { Open(ChangeLogAddress()); }

void ShowAboutBox(QWidget* owner, HWND ownerHandle, unsigned buildNumber) {
  Trighrbox box(owner, ownerHandle, buildNumber);
  // The flag covers the whole modal run and ends before the box is destroyed, as it is declared
  // later.
  ModalFlagScope modal;
  box.ShowModal();
}

}  // namespace app
