/*
 * Shows a modal box with the installation's product lines and, when connected, the logged-in user,
 * server and expiry date. ShowUserInfoBox builds the form, has ShowUserInfo fill the labels and
 * then runs it. The fill must come before the showing, because showEvent calls FormPaint, which
 * draws the product name into the form's canvas from Label1. That label stays hidden and only
 * lends its text and position. Settings and user name arrive as GBK and are converted for the Qt
 * labels.
 */
#include "app/about/TAboutBox.h"

#include <QFrame>
#include <cstdio>

#include "app/commands/ModalFlagScope.h"
#include "app/login/LoginWidgets.h"
#include "controls/SmoothLine.h"
#include "market/ProfileAccess.h"
#include "net/InfoSettings.h"
#include "platform/painting/Dc.h"
#include "platform/painting/Gdi.h"
#include "platform/painting/GdiExtended.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/WinApi.h"

namespace app {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int x, int y, int w = 220) {
  auto* l = new QLabel(Q(text), parent);
  l->setObjectName(name);
  l->setGeometry(x, y, w, 16);
  return l;
}

}  // namespace

// 251231 gives 2025年12月31日: 25 from the division by 10000, 12 from the middle digits and 31 from
// the remainder. The "% 100" on the year means 20251231 gives the same text. Nothing is validated,
// so 0 prints as 2000年00月00日.
std::string ExpiryText(std::uint32_t date) {
  char text[64];
  std::snprintf(text, sizeof text, "20%02u年%02u月%02u日", date / 10000 % 100, date % 10000 / 100, date % 100);
  return text;
}

TAboutBox::TAboutBox(QWidget* owner, HWND ownerHandle) : platform::TForm(owner, ownerHandle) {
  setObjectName("AboutBox");
  setWindowTitle(Q("用户信息"));
  setFixedSize(325, 184);
  setFont(DialogFont("宋体", 12));
  Label1 = MakeLabel(this, "Label1", "", 16, 16, 290);
  Label1->setVisible(false);
  Label3 = MakeLabel(this, "Label3", "", 24, 62, 290);
  Label5 = MakeLabel(this, "Label5", "", 24, 80, 290);
  Label6 = MakeLabel(this, "Label6", "登录至:", 24, 104, 60);
  Label9 = MakeLabel(this, "Label9", "未登录", 84, 104);
  Label2 = MakeLabel(this, "Label2", "用户名:", 24, 122, 60);
  Label7 = MakeLabel(this, "Label7", "－", 84, 122);
  Label4 = MakeLabel(this, "Label4", "到期日:", 24, 140, 60);
  Label8 = MakeLabel(this, "Label8", "－", 84, 140);
  // The value labels start greyed with their placeholder texts; ShowUserInfo enables them when
  // there is a connection.
  for (QLabel* l : {Label7, Label8, Label9}) l->setEnabled(false);
  auto* line = new QFrame(this);
  line->setObjectName("Panel2");
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setGeometry(8, 158, 309, 2);
  OKButton = new controls::TXPButton(this);
  OKButton->setText(Q("确定"));
  OKButton->setObjectName("OKButton");
  OKButton->setGeometry(242, 162, 75, 20);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, [this] { done(IDOK); });
}

void TAboutBox::ShowUserInfo(bool connected, const std::string& userName, std::uint32_t expiry) {
  // The fallback must already be GBK, because the result is converted from GBK whether it came
  // from the file or from the fallback.
  const auto setting = [](const char* key, const char* fallback) {
    return QString::fromStdString(platform::GbkToUtf8(mkt::ProfileString(kUserSettingIni, "UserInfo", key, fallback)));
  };
  Label1->setText(setting("name", platform::GBK("卡洛星盘").c_str()));
  Label3->setText(setting("company", ""));
  Label5->setText(setting("telephone", platform::GBK("电话: ").c_str()));
  // Without a connection the placeholders set by the constructor stay, still greyed.
  if (!connected) return;
  for (QLabel* l : {Label7, Label8, Label9}) l->setEnabled(true);
  // The limit of 16 counts GBK bytes, not characters, so it holds eight Chinese characters. The
  // text also ends at the first NUL.
  Label7->setText(platform::QStringFromGbk(userName.substr(0, strnlen(userName.c_str(), 16))));
  Label9->setText(QString::fromStdString(platform::GbkToUtf8(ReadIniText("Server", "dsActual", 63, kServerIni))));
  Label8->setText(Q(ExpiryText(expiry).c_str()));
}

void TAboutBox::showEvent(QShowEvent* e) {
  // The canvas is painted before the base class handles the event, so the picture is ready when
  // the form appears.
  FormPaint();
  platform::TForm::showEvent(e);
}

void TAboutBox::FormPaint() {
  QImage& canvas = Canvas();
  if (canvas.size() != size()) canvas = QImage(size(), QImage::Format_RGB32);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // A COLORREF keeps red in its lowest byte, then green, then blue, so the parts are taken out in
  // that order.
  canvas.fill(QColor(face & 0xFF, (face >> 8) & 0xFF, (face >> 16) & 0xFF));
  platform::Dc target(canvas);
  HDC dc = &target;
  const RECT band{0, 0, width(), 54};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dc, &band, white);
  DeleteObject(white);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(172, 168, 153));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, 0, 52, nullptr);
  LineTo(dc, width(), 52);
  // The old pen goes back before the new one is deleted, since GDI objects must not be deleted
  // while selected. The font below is handled the same way.
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  const std::string caption = platform::GbkFromQString(Label1->text());
  if (caption.empty()) return;
  // The negative height asks for a character height of 17, not a cell height.
  HFONT font = CreateFontA(-17, 0, 0, 0, FW_BOLD, 0, 0, 0, 134, 0, 0, 0, 0, platform::GBK("楷体_GB2312").c_str());
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextColor(dc, RGB(0, 0, 255));
  SetBkMode(dc, TRANSPARENT);
  controls::AntialiasTextOut(dc, Label1->x(), Label1->y(), caption.c_str(), static_cast<int>(caption.size()));
  SelectObject(dc, oldFont);
  DeleteObject(font);
  update();
}

void ShowUserInfoBox(QWidget* owner, HWND ownerHandle, bool connected, const std::string& userName,
                     std::uint32_t expiry) {
  TAboutBox box(owner, ownerHandle);
  box.ShowUserInfo(connected, userName, expiry);
  // Declared after the box, so the flag is held for the whole modal run and released before the
  // box is destroyed.
  ModalFlagScope modal;
  box.ShowModal();
}

}  // namespace app
