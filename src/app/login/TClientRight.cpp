/*
 * Builds the login dialog and runs its GUI side. Hidden buttons carry the logic and the enabled
 * state, and the visible labels and pictures act through them. The constructor creates the
 * controls first, then loads the saved account and the server list, which SelectServer puts on
 * show. Progress and results arrive as window messages that WndProc turns into status text, bar
 * movement and the next step. Closing goes through done, which notes the result, stops the timer
 * and releases the worker before the base class closes the form.
 */
#include "app/login/TClientRight.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <cstring>

#include "app/login/TQuoteNetworkDlg.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "net/InfoSettings.h"
#include "net/NetUtil.h"
#include "net/WebNewsProbe.h"
#include "platform/files/FileApi.h"
#include "platform/profile/Profile.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowState.h"

namespace app {
namespace {

// Red is the low byte and blue the high one: 13761791 is 0xD1FCFF, that is red 255, green 252,
// blue 209.
constexpr COLORREF kFormFont = 4473924;
constexpr COLORREF kPanelColour = 13816530;
constexpr COLORREF kFieldColour = 13761791;
constexpr COLORREF kCommandColour = 12550664;
constexpr COLORREF kFrameColour = 9070118;
constexpr COLORREF kBlue = 0xFF0000;
// Panel2, the bar Image1 and progress_ share this width; the bar's positions are right only while
// all three agree.
constexpr int kStripWidth = 656;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The banner drawn when the installation brings no logo of its own.
QPixmap DefaultBanner() {
  // As wide as Image2, which is 10 pixels wider than the form; the texts are therefore centred on
  // 730, the visible width.
  QPixmap banner(740, 290);
  QPainter p(&banner);
  QLinearGradient fill(0, 0, 0, 290);
  fill.setColorAt(0, QColor(38, 103, 138));
  fill.setColorAt(1, QColor(120, 170, 205));
  p.fillRect(banner.rect(), fill);
  p.setPen(Qt::white);
  p.setFont(DialogFont("宋体", 36));
  p.drawText(QRect(0, 70, 730, 60), Qt::AlignCenter, Q("卡洛星盘"));
  p.setFont(DialogFont("宋体", 18));
  p.drawText(QRect(0, 150, 730, 40), Qt::AlignCenter, Q("连接至服务器"));
  return banner;
}

// The captions of the account edits.
QPixmap FieldCaptions() {
  QPixmap picture(60, 48);
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.setPen(ColourOf(kFormFont));
  p.setFont(DialogFont("宋体", 12));
  p.drawText(QRect(0, 2, 60, 20), Qt::AlignVCenter | Qt::AlignRight, Q("用户名:"));
  p.drawText(QRect(0, 28, 60, 20), Qt::AlignVCenter | Qt::AlignRight, Q("密  码:"));
  return picture;
}

// The connect picture.
QPixmap ConnectPicture() {
  QPixmap picture(90, 46);
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(38, 103, 138));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(1, 1, 88, 44), 6, 6);
  p.setPen(Qt::white);
  p.setFont(DialogFont("宋体", 16));
  p.drawText(picture.rect(), Qt::AlignCenter, Q("联  机"));
  return picture;
}

// Changes one role in a copy of the widget's palette and sets it back, so the other colours stay
// as they are.
void Colour(QWidget* w, QPalette::ColorRole role, COLORREF c) {
  QPalette palette = w->palette();
  palette.setColor(role, ColourOf(c));
  w->setPalette(palette);
}

}  // namespace

TClientRight::TClientRight(QWidget* owner, bool again, LoginService& service)
    : platform::TForm(owner, OwnerHandle(owner)), service_(service), again_(again), progress_(kStripWidth) {
  // Button5Click copies this function into its threads, which may outlive the dialog, so it must
  // not refer to the dialog.
  Ping = [](const std::string& host, std::uint16_t id, std::uint16_t port) { return net::PingHost(host, id, port); };
  StartWebNewsProbe = [] { std::thread(net::ProbeWebNewsThread).detach(); };
  // The controls have to exist before FormCreate fills them. The captions changed in between are
  // not touched by it.
  BuildControls();
  if (again_) {
    Button3->setEnabled(false);
    LabelOffline->setEnabled(false);
    Button2->setText(Q("取      消"));
    LabelQuit->setText(Q("取      消"));
  }
  FormCreate();
}

TClientRight::~TClientRight() {
  // The controls outlive this part of the object: their hooks must not call into it.
  for (Hooked<controls::TXPEdit>* edit : {Edit1, Edit2}) {
    edit->OnKeyDown = nullptr;
    edit->OnFocusIn = nullptr;
    edit->OnFocusOut = nullptr;
  }
  ListBox1->OnKeyDown = nullptr;
  // The same steps as FormClose, for a dialog destroyed without having gone through done.
  KillTimer(Handle(), 1);
  ReleaseWorker(1000);
}

void TClientRight::BuildControls() {
  setObjectName("TClientRight");
  setWindowTitle(Q("连接至服务器"));
  // Without a system frame the form draws its own border in paintEvent and is moved through the
  // WM_NCHITTEST answer.
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(730, 435);
  setFont(DialogFont("宋体", 12));
  Colour(this, QPalette::Window, 0xFFFFFF);
  Colour(this, QPalette::WindowText, kFormFont);
  Colour(this, QPalette::ButtonText, kFormFont);

  // A label without an OnClick, such as Image2, passes the press on to the form, so it can be
  // dragged by its pictures.
  auto label = [this](int x, int y, int w, int h) {
    auto* l = new ClickLabel(this);
    l->setGeometry(x, y, w, h);
    return l;
  };
  Image2 = label(0, 0, 740, 290);
  Image2->setPixmap(DefaultBanner());
  Image3 = label(298, 302, 60, 48);
  Image3->setPixmap(FieldCaptions());
  Image4 = label(560, 302, 90, 46);
  Image4->setPixmap(ConnectPicture());
  Image4->setCursor(Qt::PointingHandCursor);

  auto command = [&](const char* text, int x, int y) {
    ClickLabel* l = label(x, y, 70, 16);
    l->setText(Q(text));
    l->setCursor(Qt::PointingHandCursor);
    Colour(l, QPalette::WindowText, kCommandColour);
    return l;
  };
  LabelTest = command("测速", 560, 360);
  LabelOption = command("配置", 620, 360);
  LabelOffline = command("脱机浏览", 560, 382);
  LabelQuit = command("退    出", 620, 382);
  Label6 = label(24, 408, 560, 16);

  // These buttons are never shown. They hold the enabled state that the visible commands ask for,
  // and Button1 is the form's default button.
  auto button = [this](const char* text) {
    auto* b = new controls::TXPButton(this);
    b->setText(Q(text));
    b->setGeometry(0, 0, 75, 25);
    b->hide();
    return b;
  };
  Button1 = button("联    机");
  Button1->setDefault(true);
  Button2 = button("退    出");
  Button3 = button("脱机浏览");
  Button4 = button("配    置");
  Button5 = button("测    速");

  Edit1 = new Hooked<controls::TXPEdit>(this);
  Edit1->setGeometry(362, 302, 160, 20);
  Edit1->setMaxLength(15);
  Edit2 = new Hooked<controls::TXPEdit>(this);
  Edit2->setGeometry(362, 328, 160, 20);
  Edit2->setMaxLength(11);
  Edit2->setEchoMode(QLineEdit::Password);
  CheckBox1 = new controls::TXPCheckBox(this);
  CheckBox1->setText(Q("保存用户名及密码"));
  CheckBox1->setGeometry(362, 358, 170, 16);
  CheckBox4 = new controls::TXPCheckBox(this);
  CheckBox4->setText(Q("更新证券市场代码"));
  CheckBox4->setGeometry(362, 380, 170, 16);
  ListBox1 = new Hooked<controls::TXPListBox>(this);
  ListBox1->SetStyle(controls::TListBoxStyle::lbOwnerDrawFixed);
  ListBox1->SetItemHeight(16);
  ListBox1->setGeometry(24, 302, 250, 100);
  for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit2, ListBox1}) Colour(w, QPalette::Base, kFieldColour);

  Panel2 = new QWidget(this);
  Panel2->setGeometry(37, 429, kStripWidth, 3);
  Panel2->setAutoFillBackground(true);
  Colour(Panel2, QPalette::Window, kPanelColour);
  // A child of Panel2, so the part outside the strip is clipped. It starts one width to the left,
  // the position that progress_ has after Reset.
  Image1 = new ClickLabel(Panel2);
  Image1->setGeometry(-kStripWidth, 0, kStripWidth, 3);
  Image1->setAutoFillBackground(true);
  Colour(Image1, QPalette::Window, 0x8A6726);
  Panel2->hide();

  // The visible commands run their hidden buttons' logic while those are enabled.
  Image4->OnClick = [this] {
    if (Button1->isEnabled()) Button1Click(Button1);
  };
  LabelTest->OnClick = [this] {
    if (Button5->isEnabled()) Button5Click();
  };
  LabelOption->OnClick = [this] {
    if (Button4->isEnabled()) Button4Click();
  };
  LabelOffline->OnClick = [this] { LabelOfflineClick(); };
  LabelQuit->OnClick = [this] { LabelQuitClick(); };
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
  connect(Button2, &QPushButton::clicked, this, [this] { LabelQuitClick(); });
  connect(Button3, &QPushButton::clicked, this, [this] { LabelOfflineClick(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  // clicked, unlike toggled, is not sent when code calls setChecked. Loading the saved states
  // therefore neither changes savePass_ nor writes SETTING.INI.
  connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
  connect(CheckBox4, &QCheckBox::clicked, this, [this] { CheckBox4Click(); });

  // Enter moves on to the password edit; returning true keeps the key from the edit itself.
  Edit1->OnKeyDown = [this](WPARAM key) {
    if (key != VK_RETURN) return false;
    SetFocus(Edit2->Handle());
    return true;
  };
  // Enter is consumed even while Button1 is disabled, so it does nothing more during that time.
  auto connectOnEnter = [this](WPARAM key) {
    if (key != VK_RETURN) return false;
    if (Button1->isEnabled()) Button1Click(Button1);
    return true;
  };
  Edit2->OnKeyDown = connectOnEnter;
  ListBox1->OnKeyDown = connectOnEnter;
  for (Hooked<controls::TXPEdit>* edit : {Edit1, Edit2}) {
    edit->OnFocusIn = [this] {
      // libraryPresent_ is read when the focus arrives, not when the hook is made, because
      // FormCreate sets it only later.
      SetStatus(libraryPresent_ ? QString() : Q("请输入行情用户名及密码（不是交易客户号和交易密码）"), kBlue);
    };
    edit->OnFocusOut = [this] { SetStatus(QString()); };
  }
}

// The order matters: the library decides whether a password is read at all, the account keys must
// be in the user's file before they are read from it, and the list must be filled before the last
// index can be checked against its count.
void TClientRight::FormCreate() {
  const std::string logo = platform::ResolvePath(".\\logo.bmp");
  if (platform::FileExists(".\\logo.bmp")) {
    QPixmap picture;
    // A picture that cannot be loaded leaves the default banner in place.
    if (picture.load(QString::fromStdString(logo))) Image2->setPixmap(picture);
  }
  libraryPresent_ = AccountLibrary::Load();
  if (libraryPresent_) {
    CheckBox1->setText(Q("保存用户名"));
    verify_ = AccountLibrary::Verify();
  }
  const std::string setting = UserFile("SETTING.INI");
  // A missing key counts as switched on.
  CheckBox4->setChecked(GetPrivateProfileInt("Parameter", "DownEach", 1, setting.c_str()) == 1);
  MoveAccountKeysToUser();
  const std::string user = UserServerFile();
  userName_ = ReadIniText("Server", "UserName", 31, user.c_str());
  // With the library present the saved password is not read, and SelectServer leaves Edit2 empty.
  if (!libraryPresent_) password_ = ReadProtectedIniText("Server", "Password", 31, user.c_str());
  savePass_ = GetPrivateProfileInt("Server", "SavePass", 1, user.c_str()) != 0;
  FillServerList();
  SelectServer(ReadLastIndex(serverCount_));
}

// Rows are added in table order, so a row number is also the index into servers_; sorting the list
// would break that.
void TClientRight::FillServerList() {
  ListBox1->clear();
  serverCount_ = ReadServerTable(servers_);
  for (int i = 0; i < serverCount_; ++i)
    ListBox1->addItem(platform::QStringFromGbk(servers_[static_cast<std::size_t>(i)].name));
}

int TClientRight::SelectedIndex() const { return ListBox1->currentRow(); }

// Besides the row it resets the account edits to the saved values, or empties them when saving is
// off, so typed text is replaced. An index outside the list changes nothing, which covers the 0
// that ReadLastIndex gives for an empty list.
void TClientRight::SelectServer(int index) {
  if (index < 0 || index >= serverCount_ || index >= kMaxServers) return;
  ListBox1->setCurrentRow(index);
  CheckBox1->setChecked(savePass_);
  Edit1->setText(savePass_ ? platform::QStringFromGbk(userName_) : QString());
  Edit2->setText(!libraryPresent_ && savePass_ ? platform::QStringFromGbk(password_) : QString());
}

int TClientRight::ShowModal() {
  // Centred in the area that task bars leave free; without a screen the position is not changed.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  return platform::TForm::ShowModal();
}

void TClientRight::done(int result) {
  // Set before the clean-up, so that a WM_CLOSE handled from here on finds a result and does not
  // close the form a second time.
  modalResult_ = result;
  FormClose();
  platform::TForm::done(result);
}

// Rejecting the dialog, as Escape does, counts as quitting: during a connection it asks for a
// cancel instead of closing.
void TClientRight::reject() { LabelQuitClick(); }

void TClientRight::FormClose() {
  KillTimer(Handle(), 1);
  ReleaseWorker(1000);
}

void TClientRight::SetModal(int result) { done(result); }

void TClientRight::SetStatus(const QString& text, COLORREF colour) {
  Colour(Label6, QPalette::WindowText, colour);
  Label6->setText(text);
}

// The label is not disabled during a connection, so both conditions are checked here for the label
// and the button alike.
void TClientRight::LabelOfflineClick() {
  if (Button3->isEnabled() && !Connecting()) SetModal(kLoginOffline);
}

void TClientRight::LabelQuitClick() {
  if (Connecting()) {
    // What is under way finishes (bounded by the client's time-outs); no
    // further server is tried.
    cancelRequested_ = true;
    SetStatus(Q("提示: 正在取消"));
    return;
  }
  if (Button2->isEnabled()) SetModal(kLoginExit);
}

// Held in memory here; SelectServer uses it the next time it fills the edits.
void TClientRight::CheckBox1Click() { savePass_ = CheckBox1->isChecked(); }

void TClientRight::CheckBox4Click() {
  const std::string setting = UserFile("SETTING.INI");
  WritePrivateProfileString("Parameter", "DownEach", CheckBox4->isChecked() ? "1" : "0", setting.c_str());
}

void TClientRight::Button4Click() {
  if (Connecting()) return;
  TQuoteNetworkDlg settings(this);
  if (settings.ShowModal() != IDOK) return;
  // Taken before FillServerList, which clears the list and its selection. The settings dialog may
  // have changed the number of servers: row 4 is kept if it still exists, otherwise row 0 is
  // chosen.
  const int previous = SelectedIndex();
  FillServerList();
  SelectServer(previous >= 0 && previous < serverCount_ ? previous : 0);
}

void TClientRight::paintEvent(QPaintEvent* e) {
  platform::TForm::paintEvent(e);
  QPainter p(this);
  p.setPen(ColourOf(kFrameColour));
  // A one-pixel outline reaches one pixel beyond the given size, so 729 puts the right edge on the
  // last column of the 730 wide form.
  p.drawRect(0, 0, width() - 1, height() - 1);
}

void TClientRight::EnableButtons() {
  Button1->setEnabled(true);
  // A dialog opened with again_ set keeps offline browsing disabled, as the constructor left it.
  Button3->setEnabled(!again_);
  Button4->setEnabled(true);
}

// May be called again while it runs: SetTimer with the same number replaces the timer. It also
// empties the status line, so a caller sets its own text afterwards.
void TClientRight::StartProgress() {
  SetStatus(QString());
  progress_.Reset();
  // Moves the bar at once, or the old position would show until the first tick.
  Image1->move(progress_.Left(), 0);
  Panel2->show();
  SetTimer(Handle(), 1, 100, nullptr);
  progressRunning_ = true;
}

// Also makes the commands usable again, so it belongs at the end of an attempt, not between two
// stages.
void TClientRight::StopProgress() {
  Panel2->hide();
  KillTimer(Handle(), 1);
  progressRunning_ = false;
  EnableButtons();
}

void TClientRight::TimerTick() {
  if (progress_.Tick()) Image1->move(progress_.Left(), 0);
}

LRESULT TClientRight::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case UM_LOGIN_FAILED:
      SetStatus(Q("提示: 出错"));
      StopProgress();
      raise();
      activateWindow();
      return 0;
    case UM_LOGIN_MARKET: {
      const int market = static_cast<int>(lParam);
      QString name;
      // An index outside the table leaves the name empty but still moves the bar. strnlen stops at
      // 15 bytes for a name that fills its field without a NUL.
      if (market >= 0 && market < TDataIO::MarketCount())
        name = platform::QStringFromGbk(
            std::string(TDataIO::MarketRecord(market).name, strnlen(TDataIO::MarketRecord(market).name, 15)));
      SetStatus(Q("提示: 同步 %1 信息").arg(name));
      // With 10 markets, going from market 4 to 5 moves the target from 262 to 328. The bar's
      // right edge starts at 262 and advances to 262 + 66 * 3 / 4 = 311, then waits for the next
      // message.
      progress_.Step(market, static_cast<int>(wParam));
      return 0;
    }
    case UM_LOGIN_MARKETS_DONE:
      marketsReady_ = true;  // the dialog closes once the connect thread is done
      return 0;
    case UM_LOGIN_SEARCH:
      // First the start, then the text, because StartProgress clears the status line.
      StartProgress();
      SetStatus(Q("提示: 搜索服务器"));
      return 0;
    case UM_LOGIN_CONNECT:
      StartProgress();
      SetStatus(Q("提示: 连接服务器"));
      return 0;
    case UM_LOGIN_VERSION:
      progress_.Reset();
      // Only 0 opens the version stage; another value resets the bar's state and leaves the status
      // text alone.
      if (wParam == 0) {
        StartProgress();
        SetStatus(Q("提示: 检查版本信息"));
      }
      return 0;
    case UM_LOGIN_UPDATING: {
      static const char* const kFiles[] = {"市场设置",   "mkinfo.cfg", "systime.dat", "hldy.ini",      "hldyex.ini",
                                           "forfur.ini", "forex.ini",  "hs300w.ini",  "BlockIndex.idx"};
      // The bound 9 is the length of kFiles and has to change with it; other numbers leave the
      // status as it is.
      if (lParam >= 0 && lParam < 9) SetStatus(Q("提示: 更新") + Q(kFiles[lParam]));
      return 0;
    }
    case UM_SPEED_RESULT:
      SpeedResult(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case UM_NEXT_SERVER:
      NextServer();
      return 0;
    case UM_CONNECT_THREAD_DONE:
      AttemptDone(static_cast<Attempt>(wParam), static_cast<int>(lParam));
      return 0;
    case UM_CONNECT_TURN:
      service_.WhileConnecting();
      return 0;
    case WM_TIMER:
      // Number 1 is the progress timer that StartProgress sets.
      if (wParam == 1) TimerTick();
      return 0;
    case WM_NCHITTEST:
      return HTCAPTION;  // a press on the form or its pictures moves the window
    case WM_CLOSE:
      // Unlike LabelQuitClick this does not ask whether a connection is running; done releases the
      // worker in that case.
      if (modalResult_ == 0) SetModal(kLoginExit);
      return 0;
    default:
      return platform::TForm::WndProc(msg, wParam, lParam);
  }
}

}  // namespace app
