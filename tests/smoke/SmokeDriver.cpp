// The user of the start-up test, built into the program beside its own
// main(): once the application object exists it watches the screen every
// 100 ms and acts as a user would, with input events only. It answers the
// start-up questions, presses 联机 in the login dialog, waits for the main
// window with its page and live quotes, and closes the window the normal way.
// What it saw goes line by line to the report file named by
// KALO_SMOKE_REPORT ("key value"); run-smoke.sh judges it.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/FrameNeighbours.h"
#include "app/TMFrame.h"
#include "app/login/TClientRight.h"
#include "market/LiveQuotes.h"
#include "platform/text/GbkQt.h"

namespace {

class SmokeUser : public QObject {
 public:
  SmokeUser(QObject* parent, const char* reportPath) : QObject(parent), report_(std::fopen(reportPath, "w")) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { Look(); });
    timer->start(100);
  }

  ~SmokeUser() override {
    if (report_ != nullptr) std::fclose(report_);
  }

 private:
  void Note(const std::string& key, const std::string& value) {
    if (report_ == nullptr) return;
    std::fprintf(report_, "%s %s\n", key.c_str(), value.c_str());
    std::fflush(report_);
  }

  static QAbstractButton* ButtonNamed(QMessageBox* box, const char* text) {
    for (QAbstractButton* b : box->buttons())
      if (b->text() == QString::fromUtf8(text)) return b;
    return nullptr;
  }

  static void Press(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
  }

  static void Click(QWidget* target) {
    const QPointF at = QRectF(target->rect()).center();
    const QPointF global = target->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
  }

  // The questions of the clock check would change the machine: Enter must
  // answer No. Should No not be the default, No is clicked and the fault noted.
  void Answer(QMessageBox* box) {
    const std::string text = box->text().toStdString();
    Note("box", box->windowTitle().toStdString() + ":" + text);
    const bool machine =
        text.find("是否调整时区") != std::string::npos || text.find("是否自动调整") != std::string::npos;
    if (machine) {
      QAbstractButton* def = box->defaultButton();
      const bool no = def != nullptr && def == ButtonNamed(box, "否(&N)");
      Note("machine-question-default", no ? "no" : "yes");
      if (no) {
        Press(box, Qt::Key_Return);
      } else if (QAbstractButton* b = ButtonNamed(box, "否(&N)")) {
        Click(b);
      }
      return;
    }
    if (text.find("退出金融投资分析系统") != std::string::npos) {
      if (QAbstractButton* b = ButtonNamed(box, "是(&Y)")) return Click(b);
    }
    if (text.find("对默认页面所作的修改不会被保存") != std::string::npos) {
      if (QAbstractButton* b = ButtonNamed(box, "否(&N)")) return Click(b);
    }
    // Anything else: noted, and answered as Enter would.
    if (QAbstractButton* def = box->defaultButton()) return Click(def);
    Press(box, Qt::Key_Escape);
  }

  void LogIn(app::TClientRight* dialog) {
    loginPressed_ = true;
    pressedAt_ = std::chrono::steady_clock::now();
    Note("servers", std::to_string(dialog->ServerCount()));
    Note("user", platform::GbkFromQString(dialog->Edit1->text()));
    Note("password-filled", dialog->Edit2->text().isEmpty() ? "no" : "yes");
    Note("save-account", dialog->CheckBox1->isChecked() ? "yes" : "no");
    Click(dialog->Image4);  // the 联机 picture
  }

  void Watch(app::TMFrame* frame) {
    if (!frame->isVisible() || frame->Pages() == nullptr) return;
    if (!shown_) {
      shown_ = true;
      shownAt_ = std::chrono::steady_clock::now();
      Note("page", frame->Pages()->PagePath());
      for (int i = 0; i < frame->Pages()->ViewCount(); ++i) {
        if (const app::PageView* v = frame->Pages()->ViewAt(i)) Note("view", std::to_string(v->Kind()));
      }
    }
    if (!quotes_ && RealEvents().NextIndex() > 0) {
      quotes_ = true;
      Note("quotes", "yes");
    }
    // Live quotes, or a fair wait for them; then the close button.
    const auto waited = std::chrono::steady_clock::now() - shownAt_;
    if (!quotes_ && waited < std::chrono::seconds(20)) return;
    if (!quotes_) Note("quotes", "no");
    Note("connection", std::to_string(frame->GetConnectionState()));
    Note("user-name", frame->UserName());
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    Note("closing", std::to_string(ms));
    closing_ = true;
    frame->close();
  }

  void Look() {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      if (box->isVisible()) Answer(box);
      return;
    }
    if (!loginPressed_) {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<app::TClientRight*>(w);
        if (dialog != nullptr && dialog->isVisible()) return LogIn(dialog);
      }
      return;
    }
    if (closing_) return;
    app::TMFrame* frame = app::MainFrame();
    if (frame != nullptr && frame->isVisible()) return Watch(frame);
    // No main window a minute after 联机: the login failed; the user gives up
    // with the dialog's quit command, so the program still ends.
    if (gaveUp_ || std::chrono::steady_clock::now() - pressedAt_ < std::chrono::seconds(60)) return;
    gaveUp_ = true;
    Note("login", "no main window");
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = dynamic_cast<app::TClientRight*>(w);
      if (dialog != nullptr && dialog->isVisible()) Click(dialog->LabelQuit);
    }
  }

  std::FILE* report_;
  bool loginPressed_ = false;
  bool shown_ = false;
  bool quotes_ = false;
  bool closing_ = false;
  bool gaveUp_ = false;
  std::chrono::steady_clock::time_point pressedAt_;
  std::chrono::steady_clock::time_point shownAt_;
};

void StartSmokeUser() {
  const char* report = std::getenv("KALO_SMOKE_REPORT");
  if (report == nullptr || *report == 0) return;
  new SmokeUser(QCoreApplication::instance(), report);  // the application object owns it
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartSmokeUser)
