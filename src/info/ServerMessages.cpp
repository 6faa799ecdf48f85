/*
 * Shows the service's message files in two top-level windows, a dialog and a corner pop-up, and
 * leads from a flashed headline to the news view. Each window's body comes from ReadMessageFile,
 * is split by SplitMessageFile into a link and a body, and is rendered as escaped HTML by
 * ShowLinkedText. The Show functions replace the single instance of their window, so a pointer
 * they returned earlier dies at the next call. The pop-up is one picture whose pixels are edited
 * as its state changes, with clicks resolved by coordinates. Its reminder tick is shared with
 * later pop-ups through the settings file.
 */
#include "info/ServerMessages.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextEdit>
#include <cstdio>
#include <memory>
#include <optional>

#include "controls/ControlHandle.h"
#include "controls/XPButton.h"
#include "controls/XPEdit.h"
#include "info/InfoRules.h"
#include "info/InfoViews.h"
#include "market/ProfileAccess.h"
#include "market/TNewsIndex.h"
#include "market/UtilSettings.h"
#include "net/InfoSettings.h"
#include "net/MessageFiles.h"
#include "pages/PageHost.h"
#include "pages/TMultiViewMain.h"
#include "pages/ViewHistory.h"
#include "platform/clock/Clock.h"
#include "platform/files/FileApi.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/WinApi.h"

namespace info {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The one dialog and the one pop-up of the program.
std::unique_ptr<TSysMsgDlg>& SysMsg() {
  static std::unique_ptr<TSysMsgDlg> dialog;
  return dialog;
}
std::unique_ptr<TQQMsgDlg>& Popup() {
  static std::unique_ptr<TQQMsgDlg> popup;
  return popup;
}

std::string SettingFile() { return UserFile("SETTING.INI"); }

// Serves both as the picture's background and as the eraser in PaintOver, so a part painted over
// disappears without a trace.
constexpr QRgb kPaintOver = qRgb(231, 243, 248);

}  // namespace

// Keeps an unreadable file apart from an empty one: nullopt when the open or a read fails, an
// empty string when the file has no bytes. Load relies on this, because an empty file replaces the
// text shown while a missing one does not.
std::optional<std::string> ReadMessageFile(char kind) {
  const platform::FileHandle f =
      platform::OpenFile(net::MessageFile(kind), platform::kFileRead, platform::OpenDisposition::kOpenExisting);
  if (f == platform::kNoFile) return std::nullopt;
  std::string text;
  char buf[4096];
  std::int64_t got = 0;
  while ((got = platform::ReadAll(f, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(got));
  platform::CloseFileHandle(f);
  // Zero ends the loop at end of file, a negative count means a failed read. The chunks gathered
  // before a failure are dropped, so a caller never shows half a message.
  if (got < 0) return std::nullopt;
  return text;
}

void ShowLinkedText(QTextEdit* edit, const std::string& gbk) {
  // Addresses as the rich edit's detection finds them: web and mail schemes
  // and bare "www." hosts, up to the next space or full-width character.
  static const QRegularExpression address(QStringLiteral(R"((?:https?://|mailto:|www\.)[!-~]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
  QString text = platform::QStringFromGbk(gbk);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Plain HTML would fold runs of spaces and line breaks; pre-wrap keeps the message's own layout.
  QString html = QStringLiteral("<div style=\"white-space: pre-wrap\">");
  // Marks the end of what has been copied so far. With one match over characters 4 to 11, the loop
  // escapes 0 to 4, writes the anchor and sets this to 11; the tail from 11 is added after the
  // loop. Without a match the tail is the whole text.
  qsizetype at = 0;
  for (auto it = address.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    html += text.mid(at, m.capturedStart() - at).toHtmlEscaped();
    QString target = m.captured();
    // Only the target gains a scheme; the reader still sees the address as it was written.
    if (target.startsWith(QStringLiteral("www."), Qt::CaseInsensitive)) target.prepend(QStringLiteral("http://"));
    // Both values go into one arg call on purpose: chained calls would search the inserted address
    // for place markers, and a percent escape such as %20 in it would be taken for one. Escaping
    // is needed here too, since the pattern admits quotes and ampersands.
    html += QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), m.captured().toHtmlEscaped());
    at = m.capturedEnd();
  }
  html += text.mid(at).toHtmlEscaped() + QStringLiteral("</div>");
  edit->setHtml(html);
}

namespace {

// Opens the address under a left click in the text.
class LinkClicks : public QObject {
 public:
  // Being a child of the edit, the filter is deleted together with it, so edit_ cannot outlive its
  // target.
  LinkClicks(QTextEdit* edit, HWND owner) : QObject(edit), edit_(edit), owner_(owner) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonRelease) return false;
    auto* me = static_cast<QMouseEvent*>(e);
    if (me->button() != Qt::LeftButton) return false;
    // anchorAt expects viewport coordinates, which is why OpenLinksOnClick installs the filter on
    // the viewport and not on the edit itself.
    const QString href = edit_->anchorAt(me->position().toPoint());
    if (href.isEmpty()) return false;
    ClickLink(owner_, platform::GbkFromQString(href));
    return true;
  }

 private:
  QTextEdit* edit_;
  HWND owner_;
};

}  // namespace

void OpenLinksOnClick(QTextEdit* edit, HWND owner) {
  edit->viewport()->installEventFilter(new LinkClicks(edit, owner));
}

// ---------------------------------------------------------------- TSysMsgDlg

TSysMsgDlg::TSysMsgDlg(QWidget* owner, char kind)
    : platform::TForm(nullptr, controls::ControlHandle::HandleOf(owner)), kind_(kind) {
  setObjectName("SysMsgDlg");
  // A message left open never keeps the program running after the main window closes.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFixedSize(440, 330);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  XPRichEdit1 = new controls::TXPRichEdit(this);
  XPRichEdit1->setGeometry(8, 8, 424, 270);
  XPRichEdit1->setReadOnly(true);
  XPRichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  OpenLinksOnClick(XPRichEdit1, Handle());
  Button1 = new controls::TXPButton(this);
  Button1->setText(Q("关闭"));
  Button1->setGeometry(352, 292, 80, 25);
  Button1->setDefault(true);
  XPButton2 = new controls::TXPButton(this);
  XPButton2->setText(Q("查看"));
  XPButton2->setGeometry(264, 292, 80, 25);
  // Stays hidden until Load finds a link; the disclaimer branch never shows it.
  XPButton2->hide();
  connect(Button1, &QPushButton::clicked, this, [this] {
    if (!FirstCloseOfUpdate()) close();
  });
  connect(XPButton2, &QPushButton::clicked, this, [this] { XPButton2Click(); });
  if (kind == 'a' || kind == 'b' || kind == 'u' || kind == 'd') {
    Load(kind);
  } else {
    // The disclaimer: no link rule, no border icons; only "确定" closes it.
    ShowLinkedText(XPRichEdit1, ReadMessageFile(kind).value_or(""));
    setWindowFlags((windowFlags() & ~Qt::WindowSystemMenuHint & ~Qt::WindowCloseButtonHint) | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    Button1->setText(Q("确定"));
  }
}

void TSysMsgDlg::Load(char kind) {
  // A missing file shows nothing and leaves the link and buttons as they are.
  const std::optional<std::string> text = ReadMessageFile(kind);
  if (!text) return;
  const MessageText m = SplitMessageFile(*text, false);
  link_ = m.link;
  ShowLinkedText(XPRichEdit1, m.body);
  XPButton2->setVisible(!link_.empty());
}

void TSysMsgDlg::XPButton2Click() {
  if (link_.empty()) return;
  // The link comes from a file the service writes: it goes to the browser
  // only as a web address, never as a program or its arguments.
  const LinkOutcome outcome = OpenServerLink(link_, platform::CurrentShellHost());
  if (outcome != LinkOutcome::kOpened) ::MessageBox(Handle(), "无法启动浏览器。  ", "错误", MB_ICONERROR | MB_TOPMOST);
}

// Turns an update notice ('u') into the system message ('a') in the same window and returns true
// when it did, meaning the caller must not close. Because kind_ changes, this happens once at most
// and the next close goes through.
bool TSysMsgDlg::FirstCloseOfUpdate() {
  if (kind_ != 'u') return false;
  kind_ = 'a';
  // The old link must go before Load, which returns early when the 'a' file is missing and would
  // otherwise leave the update's link active.
  link_.clear();
  XPButton2->hide();
  setWindowTitle(Q("系统消息"));
  XPRichEdit1->clear();
  Load('a');
  return true;
}

void TSysMsgDlg::closeEvent(QCloseEvent* e) {
  // Only the user's close turns the notice over; the program's own closing
  // (quitting) is never refused.
  if (e->spontaneous() && FirstCloseOfUpdate()) {
    e->ignore();
    return;
  }
  platform::TForm::closeEvent(e);
}

// A dismissal that arrives as a result code gets the same single turn from 'u' to 'a' as the
// button and the window's close box.
void TSysMsgDlg::done(int result) {
  if (FirstCloseOfUpdate()) return;
  platform::TForm::done(result);
}

TSysMsgDlg* ShowServerMessage(QWidget* owner, char kind, const char* captionUtf8) {
  // The old dialog is destroyed before the new one is built, so two never coexist. Neither has a
  // Qt parent, only an owner handle, which leaves the unique_ptr as sole owner.
  SysMsg().reset();
  SysMsg() = std::make_unique<TSysMsgDlg>(owner, kind);
  SysMsg()->setWindowTitle(Q(captionUtf8));
  SysMsg()->show();
  SysMsg()->raise();
  return SysMsg().get();
}

// Null until a first message is shown and after CloseServerMessageWindows. Closing the dialog does
// not reset the holder.
TSysMsgDlg* CurrentServerMessage() { return SysMsg().get(); }

TSysMsgDlg* ShowTradeAdvert(QWidget* owner) {
  const std::string caption = mkt::ProfileString(kUserSettingIni, "UserInfo", "TradeAD", "");
  if (caption.empty()) return ShowServerMessage(owner, 'c', "免责公告");
  // Opened with an empty caption because ShowServerMessage takes UTF-8, while the caption from the
  // profile is GBK and is converted below.
  TSysMsgDlg* d = ShowServerMessage(owner, 'd', "");
  d->setWindowTitle(platform::QStringFromGbk(caption));
  return d;
}

// ---------------------------------------------------------------- pop-up

PopupRegion HitPopup(int x, int y) {
  // Bounds are inclusive and in pop-up pixels. Targets need not match the drawing: the view button
  // answers on rows 258 to 277 though its bar fills only 262 to 273. A point such as (380, 21)
  // misses both the close box and the title and gives kNone.
  if (x >= 369 && x <= 390 && y >= 0 && y <= 19) return PopupRegion::kClose;
  if (x <= 366 && y <= 21) return PopupRegion::kTitle;
  if (x >= 312 && x <= 382 && y >= 258 && y <= 277) return PopupRegion::kView;
  if (x >= 7 && x <= 94 && y >= 261 && y <= 273) return PopupRegion::kReminder;
  return PopupRegion::kNone;
}

QImage PopupPicture() {
  QImage image(391, 282, QImage::Format_RGB32);
  image.fill(kPaintOver);
  QPainter p(&image);
  p.fillRect(0, 0, 391, 22, QColor(58, 120, 186));
  p.setPen(Qt::white);
  QFont font = p.font();
  font.setPixelSize(12);
  p.setFont(font);
  p.drawText(QRect(8, 0, 340, 22), Qt::AlignVCenter, Q("消息提示"));
  // Close box.
  p.fillRect(369, 1, 21, 19, QColor(196, 64, 52));
  p.drawLine(374, 5, 384, 15);
  p.drawLine(384, 5, 374, 15);
  // Frame of the text.
  p.setPen(QColor(140, 170, 200));
  p.drawRect(0, 0, 390, 281);
  // A one-pixel outline covers one more column and row than its size: 10 to 380 across and 33 to
  // 252 down. That leaves 369 by 218 pixels inside, exactly the geometry given to XPRichEdit1.
  p.drawRect(10, 33, 370, 219);
  // "查看" button.
  p.fillRect(312, 262, 71, 12, QColor(58, 120, 186));
  p.setPen(Qt::white);
  p.drawText(QRect(312, 259, 71, 18), Qt::AlignCenter, Q("查看"));
  // Reminder box with its label.
  p.fillRect(8, 262, 12, 12, Qt::white);
  p.setPen(QColor(90, 110, 130));
  p.drawRect(8, 262, 11, 11);
  p.setPen(QColor(40, 40, 40));
  p.drawText(QRect(23, 259, 72, 18), Qt::AlignVCenter, Q("今日不再提醒"));
  return image;
}

std::function<void(const std::string&)> TQQMsgDlg::onNewsFlash;

// Packs the local day so that numbers compare in calendar order: month and day together reach at
// most 1231, below the year's step of 10000.
std::uint32_t TodayNumber() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return static_cast<std::uint32_t>(t.wYear) * 10000u + t.wMonth * 100u + t.wDay;
}

TQQMsgDlg::TQQMsgDlg(QWidget* owner)
    : platform::TForm(nullptr, controls::ControlHandle::HandleOf(owner)), picture_(PopupPicture()) {
  setObjectName("QQMsgDlg");
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(391, 282);
  const int stored = mkt::ProfileInt(SettingFile(), "PARAMETER", "Networkblocked", 0);
  storedDate_ = stored > 0 ? static_cast<std::uint32_t>(stored) : 0;
  // The box starts ticked when the stored day is today or later; a missing, zero or negative entry
  // counts as no day.
  reminder_ = storedDate_ >= TodayNumber() ? 1 : 0;
  XPRichEdit1 = new controls::TXPRichEdit(this);
  XPRichEdit1->SetBorderStyle(controls::TBorderStyle::bsNone);
  XPRichEdit1->setGeometry(11, 34, 369, 218);
  XPRichEdit1->setReadOnly(true);
  OpenLinksOnClick(XPRichEdit1, Handle());
  // Qt runs the filter installed last first, so the pop-up sees a press before LinkClicks does.
  // LinkClicks acts on releases, so the two do not claim the same event.
  XPRichEdit1->viewport()->installEventFilter(this);
  if (const std::optional<std::string> text = ReadMessageFile('b')) {
    const MessageText m = SplitMessageFile(*text, true);
    link_ = m.link;
    ShowLinkedText(XPRichEdit1, m.body);
  }
  if (link_.empty()) PaintOver(312, 262, 383, 274);
  // Bottom-right corner of the owner: 1 pixel in from its right, 16 up from its bottom.
  if (owner != nullptr) {
    const QRect o = owner->frameGeometry();
    // With an owner starting at 100 and 1000 wide, x is 100 + 1000 - 391 - 1 = 708: the pop-up
    // ends at column 1098, one short of the owner's last.
    move(o.left() + o.width() - width() - 1, o.top() + o.height() - height() - 16);
  }
}

TQQMsgDlg::~TQQMsgDlg() { StoreReminder(); }

// Call once, before showing. For kinds other than kSlowNetwork the reminder box is erased from the
// picture, and a later call with kSlowNetwork would not bring its label back.
void TQQMsgDlg::SetKind(int kind) {
  kind_ = kind;
  if (kind != kSlowNetwork) PaintOver(7, 261, 95, 274);
  DrawReminder();
}

void TQQMsgDlg::PaintOver(int left, int top, int right, int bottom) {
  QPainter p(&picture_);
  // Right and bottom are exclusive, whereas a QRect made from two points includes both, hence the
  // minus one: 312 to 383 fills columns 312 to 382, the 71 of the view button.
  p.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), QColor(kPaintOver));
  update();
}

void TQQMsgDlg::DrawReminder() {
  if (kind_ != kSlowNetwork) return;
  QPainter p(&picture_);
  // The inside is whitened on every call, which is what removes the tick when reminder_ goes back
  // to 0.
  p.fillRect(QRect(QPoint(8, 262), QPoint(18, 272)), Qt::white);
  if (reminder_ != 0) {
    // Each entry is a run of pixels: first x, row y, last x, both ends included. {10, 268, 14}
    // sets five pixels; rows 266 and 267 take two runs because the strokes are apart there.
    static const int kTick[][3] = {{16, 264, 16}, {15, 265, 16}, {10, 266, 10}, {14, 266, 16}, {10, 267, 11},
                                   {13, 267, 15}, {10, 268, 14}, {11, 269, 13}, {12, 270, 12}};
    for (const auto& run : kTick)
      for (int x = run[0]; x <= run[2]; ++x) picture_.setPixel(x, run[1], qRgb(33, 161, 33));
  }
  update(QRect(QPoint(8, 262), QPoint(19, 273)));
}

void TQQMsgDlg::ImageClick(int x, int y) {
  switch (HitPopup(x, y)) {
    case PopupRegion::kClose:
      close();
      return;
    case PopupRegion::kView:
      if (!link_.empty()) {
        if (OpenServerLink(link_, platform::CurrentShellHost()) != LinkOutcome::kOpened)
          ::MessageBox(Handle(), "无法启动浏览器。  ", "错误", MB_ICONERROR | MB_TOPMOST);
        return;
      }
      break;
    default:
      break;
  }
  // The reminder area (box and label) toggles for the slow-network notice.
  if (kind_ == kSlowNetwork && x >= 7 && x <= 94 && y >= 261 && y <= 273) {
    // The switch leaves kReminder to its default branch, so the kind is checked here and other
    // notices ignore the click.
    reminder_ = reminder_ != 0 ? 0 : 1;
    DrawReminder();
  }
}

// Runs from both closeEvent and the destructor, so a pop-up destroyed without being closed still
// saves its tick; stored_ keeps the second call from writing again.
void TQQMsgDlg::StoreReminder() {
  if (stored_ || kind_ != kSlowNetwork || reminder_ == 0) return;
  stored_ = true;
  const std::uint32_t today = TodayNumber();
  // A stored day that is today or later is left alone, so the entry never moves backwards.
  if (today > storedDate_) mkt::WriteProfileString(SettingFile(), "PARAMETER", "Networkblocked", std::to_string(today));
}

void TQQMsgDlg::TextPressed() {
  if (kind_ != kNewsFlash || mkt::ProfileInt("..\\CFG\\NEWSTYPE.INI", "OEMNEWS", "PopOem", 0) == 0) return;
  const std::string headline = platform::GbkFromQString(XPRichEdit1->toPlainText().left(255));
  // The handler runs while this pop-up still has to close itself. It must not call
  // ShowInstantMessage or CloseServerMessageWindows, since either would destroy this object before
  // close().
  if (onNewsFlash) onNewsFlash(headline);
  close();
}

void TQQMsgDlg::closeEvent(QCloseEvent* e) {
  StoreReminder();
  platform::TForm::closeEvent(e);
}

void TQQMsgDlg::mousePressEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  if (e->button() == Qt::LeftButton && HitPopup(at.x(), at.y()) == PopupRegion::kTitle) {
    dragging_ = true;
    // Keeps the cursor's offset within the frame. Pressed at (500, 300) with the frame at (450,
    // 290), the offset is (50, 10), and a move to (520, 310) puts the frame at (470, 300).
    dragFrom_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
    return;
  }
  if (e->button() == Qt::LeftButton) ImageClick(at.x(), at.y());
}

void TQQMsgDlg::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_) move(e->globalPosition().toPoint() - dragFrom_);
}

void TQQMsgDlg::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

// Qt reports the second press of a fast pair as a double click, not a press; without this, two
// quick clicks on the reminder would toggle it only once.
void TQQMsgDlg::mouseDoubleClickEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  if (e->button() == Qt::LeftButton) ImageClick(at.x(), at.y());
}

void TQQMsgDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, picture_);
}

bool TQQMsgDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == XPRichEdit1->viewport() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && kind_ == kNewsFlash) {
    TextPressed();
    // For a news flash the press is consumed even when TextPressed does nothing, so it never
    // starts a selection in the text.
    return true;
  }
  return platform::TForm::eventFilter(watched, event);
}

// Reuses the page's news view or turns the active pane into one, then asks it to show the
// headline. Returns null when there is no page, no active pane or the switch fails; an unknown
// headline still returns the view.
TMultiViewChild* OpenFlashedHeadline(TMultiViewMain* page, const std::string& headline) {
  if (page == nullptr) return nullptr;
  TMultiViewChild* view = page->FindView(VIEW_NEWS, false);
  if (view != nullptr) {
    page->SetActiveView(view);
    TMultiViewChild* maximised = page->MaximisedView();
    // Another pane being maximised would hide the news view, so the maximised state passes to it.
    if (maximised != nullptr && maximised != view) page->Maximise(view, true);
  } else {
    TMultiViewChild* active = page->ActiveView();
    if (active == nullptr || active->node == nullptr) return nullptr;
    VIEW_ATTR_13 record{};
    InitViewAttributes(VIEW_NEWS, &record, page->Host()->Resolver());
    // Set after InitViewAttributes, which fills the record, so that these settings are not
    // overwritten by it.
    record.Property = static_cast<std::uint32_t>(mkt::ProfileInt(UserFile("defui.ini"), "UI", "Property", 0));
    const std::string web = mkt::ProfileString("..\\CFG\\defui.ini", "News", "WebURL1", "");
    std::snprintf(record.webAddress, sizeof record.webAddress, "%.127s", web.c_str());
    view = page->SwitchPaneView(active->node, &record, 1, true);
    if (view == nullptr) return nullptr;
  }
  NEWSHEAD found{};
  if (NewsIndex().FindByTitle(0, headline.c_str(), &found))
    PostMessage(view->Handle(), UM_SHOW_NEWS_ITEM, found.Type(), found.id);
  return view;
}

TQQMsgDlg* ShowInstantMessage(QWidget* owner, int kind) {
  // Resetting first matters beyond the single instance: the old pop-up's destructor stores its
  // tick, and the new constructor then reads it. Plain assignment would build the new one before
  // that write.
  Popup().reset();
  Popup() = std::make_unique<TQQMsgDlg>(owner);
  Popup()->SetKind(kind);
  Popup()->show();
  Popup()->raise();
  return Popup().get();
}

TQQMsgDlg* CurrentInstantMessage() { return Popup().get(); }

// The holders are function statics and would otherwise last until process exit. Call this while
// the Qt application object still exists, since widgets must not outlive it; it also saves a
// pending reminder tick.
void CloseServerMessageWindows() {
  SysMsg().reset();
  Popup().reset();
}

}  // namespace info
