// The windows that show the texts the service and the program leave for the
// user: the server message dialog (one message file by its kind letter) and
// the pop-up at the main window's bottom-right corner for real-time
// messages, news flashes and the slow-network notice. Each exists at most
// once at a time; the next creator deletes the previous one. GUI thread only.
#pragma once

#include <QImage>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/windows/TForm.h"

namespace controls {
class TXPButton;
class TXPRichEdit;
}  // namespace controls
class QTextEdit;
class TMultiViewChild;
class TMultiViewMain;

namespace info {

// The message file of a kind letter, GBK; none when it is missing or unreadable.
std::optional<std::string> ReadMessageFile(char kind);

// Shows server text in a read-only rich edit with its web addresses as links
// that open by the link rule when clicked. The text is GBK.
void ShowLinkedText(QTextEdit* edit, const std::string& gbk);
void OpenLinksOnClick(QTextEdit* edit, HWND owner);

class TSysMsgDlg : public platform::TForm {
 public:
  TSysMsgDlg(QWidget* owner, char kind);

  char Kind() const { return kind_; }
  const std::string& Link() const { return link_; }
  // "查看": opens the link by the link rule; "无法启动浏览器。  " when it cannot.
  void XPButton2Click();

  controls::TXPRichEdit* XPRichEdit1;
  controls::TXPButton* Button1;
  controls::TXPButton* XPButton2;

 protected:
  // The update notice turns into the system messages on its first close.
  void closeEvent(QCloseEvent* e) override;
  void done(int result) override;

 private:
  void Load(char kind);
  bool FirstCloseOfUpdate();
  std::string link_;
  char kind_;
};

// Deletes the previous dialog and shows a new one of the kind with the
// caption (UTF-8) in front, modeless. Returns it (owned by the module).
TSysMsgDlg* ShowServerMessage(QWidget* owner, char kind, const char* captionUtf8);
TSysMsgDlg* CurrentServerMessage();
// The trading advertisement: kind 'd' captioned from usersetting.ini
// [UserInfo] TradeAD, the disclaimer when that is empty.
TSysMsgDlg* ShowTradeAdvert(QWidget* owner);

// Where a point of the pop-up's picture falls.
enum class PopupRegion { kNone, kTitle, kClose, kView, kReminder };
PopupRegion HitPopup(int x, int y);
// The pop-up's background picture (391 x 282).
QImage PopupPicture();

class TQQMsgDlg : public platform::TForm {
 public:
  static constexpr int kSlowNetwork = 3;
  static constexpr int kNewsFlash = -2;

  explicit TQQMsgDlg(QWidget* owner);
  ~TQQMsgDlg() override;

  void SetKind(int kind);
  int Kind() const { return kind_; }
  const std::string& Link() const { return link_; }
  const QImage& Picture() const { return picture_; }
  // A click or double click on the picture at window pixels.
  void ImageClick(int x, int y);
  // A left press on the text of a news flash.
  void TextPressed();

  controls::TXPRichEdit* XPRichEdit1;

  // Opens the news view on a flashed headline (GBK); set by the main window.
  static std::function<void(const std::string& headline)> onNewsFlash;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PaintOver(int left, int top, int right, int bottom);
  void DrawReminder();
  void StoreReminder();
  std::string link_;
  int kind_ = 0;
  std::uint32_t reminder_ = 0;
  std::uint32_t storedDate_ = 0;
  QImage picture_;
  QPoint dragFrom_;
  bool dragging_ = false;
  bool stored_ = false;
};

// Deletes the previous pop-up, makes a new one of the kind at the owner's
// bottom-right corner and shows it in front.
TQQMsgDlg* ShowInstantMessage(QWidget* owner, int kind);
TQQMsgDlg* CurrentInstantMessage();
// Deletes both windows (the main window's shutdown; tests).
void CloseServerMessageWindows();

// A clicked news flash (GBK headline) on the page: its news view comes to
// the front (or the active pane turns into one) and opens the headline when
// the news index holds it. Returns the news view, null when none was made.
TMultiViewChild* OpenFlashedHeadline(TMultiViewMain* page, const std::string& headline);

// Today as year*10000 + month*100 + day, local time.
std::uint32_t TodayNumber();

}  // namespace info
