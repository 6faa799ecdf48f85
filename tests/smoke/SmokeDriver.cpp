// The user of the start-up test, built into the program beside its own
// main(): once the application object exists it watches the screen every
// 100 ms and acts as a user would, with input events only. It answers the
// start-up questions, presses 联机 in the login dialog, waits for the main
// window with its page and live quotes, then trades: F12 (until the login
// page shows), the demo trading account typed into the panel's login page,
// the statement confirmed, a limit buy of a futures contract at the best ask,
// its fill in the trades and positions lists, the position closed at the best
// bid, the trade side logged out; and closes the window the normal way. What it saw goes line by line to
// the report file named by KALO_SMOKE_REPORT ("key value"); run-smoke.sh
// judges it.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/FrameNeighbours.h"
#include "app/TMFrame.h"
#include "app/login/TClientRight.h"
#include "app/trade/ProgramTradeSide.h"
#include "market/LiveQuotes.h"
#include "platform/text/GbkQt.h"
#include "tradeui/MarginCentreForm.h"
#include "tradeui/OrderLists.h"
#include "tradeui/OrderPanels.h"
#include "tradeui/TradePanelView.h"
#include "tradeui/TradingSession.h"

namespace {

// The program's main window among the top-level windows, or null.
app::TMFrame* MainFrame() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* frame = dynamic_cast<app::TMFrame*>(w)) return frame;
  return nullptr;
}

class SmokeUser : public QObject {
 public:
  SmokeUser(QObject* parent, const char* reportPath, bool trade)
      : QObject(parent), report_(std::fopen(reportPath, "w")), trade_(trade) {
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

  // A click whose handler may open a modal box: made from the event loop,
  // so the look at the screen goes on (and answers the box) meanwhile.
  static void ClickLater(QWidget* target) {
    QTimer::singleShot(0, target, [target] { Click(target); });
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
    // The order confirmations and the trade side's close: the user means them.
    if (box->windowTitle() == QString::fromUtf8("确认") &&
        (text.find("确认吗？") != std::string::npos || text.find("关闭交易系统") != std::string::npos)) {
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
    Note("servers", std::to_string(dialog->ListBox1->count()));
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
    if (!noted_) {
      noted_ = true;
      Note("connection", std::to_string(frame->GetConnectionState()));
      Note("user-name", frame->UserName());
    }
    if (quotes_ && trade_ && !Trade(frame)) return;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    Note("closing", std::to_string(ms));
    closing_ = true;
    frame->close();
  }

  // ---- the trading side

  enum class Step { kPanel, kLogin, kSequence, kContract, kBuy, kBought, kSell, kSold, kLogout, kDone };

  void Go(Step step) {
    step_ = step;
    stepAt_ = std::chrono::steady_clock::now();
  }
  bool Waited(int seconds) const { return std::chrono::steady_clock::now() - stepAt_ > std::chrono::seconds(seconds); }
  // Gives up the trading walk: the reason is noted and the program closed.
  bool GiveUp(const std::string& reason) {
    Note("trade-failed", reason);
    Go(Step::kDone);
    return true;
  }

  static void PressKey(int key, const QString& text = {}) {
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : MainFrame();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
  }
  // Clicks into an edit and types the text key by key.
  static void Type(QLineEdit* edit, const std::string& text) {
    Click(edit);
    edit->setFocus(Qt::MouseFocusReason);
    for (char c : text) {
      const QString t(QChar::fromLatin1(c));
      QKeyEvent press(QEvent::KeyPress, c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c, Qt::NoModifier, t);
      QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, t);
      QCoreApplication::sendEvent(edit, &press);
      QCoreApplication::sendEvent(edit, &release);
    }
  }
  static void ClickRow(QListWidget* list, int row) {
    const QPoint at = list->visualItemRect(list->item(row)).center();
    const QPointF global = list->viewport()->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &press);
    QCoreApplication::sendEvent(list->viewport(), &release);
  }
  // Whether a list shows a row holding the contract code.
  static bool Lists(tradeui::TradeListView* list, const std::string& code) {
    for (int r = 0; r < list->RowCount(); ++r)
      for (int c = 0; c < list->model()->columnCount(); ++c)
        if (list->CellText(r, c).find(code) != std::string::npos) return true;
    return false;
  }
  // The contract's best price on one side as the terminal shows it, 0 when none.
  double Best(const std::string& code, bool ask) {
    std::uint32_t item = 0;
    if (!market_.FindInstrument(code, &item)) return 0;
    const STKREAL* q = market_.LiveQuote(item);
    if (q == nullptr) return 0;
    return static_cast<double>(ask ? q->asks[0].price : q->bids[0].price) / market_.PriceDivisor(item);
  }
  std::string PriceText(const std::string& code, double price) {
    std::uint32_t item = 0;
    market_.FindInstrument(code, &item);
    return QString::number(price, 'f', market_.PriceDecimals(item)).toStdString();
  }
  // Sends the standard panel's order at the best opposite price; false while there is none.
  bool Order(tradeui::TradePanelView& panel, bool buy) {
    const double price = Best(contract_, buy);
    if (price <= 0) return false;
    Note(buy ? "buy-price" : "sell-price", PriceText(contract_, price));
    panel.entry->contract->setCurrentText(QString::fromStdString(contract_));
    // 2.平今 where the exchange closes today's part by its own flag, else 3.平仓.
    if (!buy) panel.entry->offset->setCurrentIndex(contract_.size() == 6 && std::islower(contract_[0]) ? 1 : 2);
    panel.entry->volume->setText("1");
    panel.entry->price->setText(QString::fromStdString(PriceText(contract_, price)));
    QPushButton* button =
        buy ? static_cast<QPushButton*>(panel.entry->buy) : static_cast<QPushButton*>(panel.entry->sell);
    Note("order-entry", panel.entry->contract->currentText().toStdString() +
                            (button->isEnabled() ? " enabled" : " disabled") +
                            (button->isVisible() ? " visible" : " hidden"));
    ClickLater(button);
    return true;
  }

  // One look at the trading side; true once the walk is over.
  bool Trade(app::TMFrame* frame) {
    auto* side = dynamic_cast<app::ProgramTradeSide*>(&frame->Trade());
    tradeui::TradingSession* session = side != nullptr ? side->Session() : nullptr;
    if (session == nullptr) {
      Note("trade-failed", "no trading side");
      return true;
    }
    tradeui::TradePanelView& panel = session->View();
    // The margin centre's form may open over the panel at the first login of the day.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* form = dynamic_cast<tradeui::MarginCentreForm*>(w);
      if (form == nullptr || !form->isVisible() || !form->Finished()) continue;
      Note("margin-form", form->Browser()->toPlainText().toStdString());
      Click(form->CloseButton());
    }
    const int page = session->Model().page;
    switch (step_) {
      case Step::kPanel:
        // The panel opens at start when it was open at the last close (and on
        // a first start); each F12 shows or hides it, until it shows the login page.
        if (f12_ == 0 || Waited(1)) {
          if (f12_ > 0 && panel.isVisible() == visibleBeforeF12_) return GiveUp("F12 did not show or hide the panel");
          if (f12_ > 0 && panel.isVisible() && panel.servers->count() > 0) {
            Note("trade-f12", "toggles");
            Note("trade-servers", std::to_string(panel.servers->count()));
            Note("trade-server", panel.servers->item(0)->text().toStdString());
            ClickRow(panel.servers, 0);
            Type(panel.account, "80001");
            Type(panel.password, "111111");
            Type(panel.code, panel.Drawn().digits);
            Note("trade-account", platform::GbkFromQString(panel.account->text()));
            ClickLater(panel.loginButton);
            Go(Step::kSequence);
            return false;
          }
          if (f12_ == 0) Note("trade-panel-at-start", panel.isVisible() ? "shown" : "hidden");
          if (f12_ == 2) return GiveUp("F12 shows no login page");
          ++f12_;
          visibleBeforeF12_ = panel.isVisible();
          PressKey(Qt::Key_F12);
          stepAt_ = std::chrono::steady_clock::now();
        }
        return false;
      case Step::kSequence:
        if (page == 1) statement_ = true;
        if ((page == 1 || page == 2 || page == 7 || page == 8) && panel.confirm->isVisible()) Click(panel.confirm);
        if (page >= 12) {
          Note("statement", statement_ ? "yes" : "no");
          Note("trade-login", "yes");
          Go(Step::kContract);
          return false;
        }
        return Waited(30)
                   ? GiveUp("login stopped on page " + std::to_string(page) + ": " + panel.Text(TradeText::kStatusLine))
                   : false;
      case Step::kContract:
        // A futures contract without a position of the account yet, whose
        // quote shows both sides once the panel has picked it.
        if (contract_.empty() || (Waited(5) && Best(contract_, true) <= 0)) {
          static const char* const kContracts[] = {"CF309", "WH309", "IC2309", "T2312", "al2309", "rb2310", "hc2310"};
          if (tried_ >= static_cast<int>(std::size(kContracts))) return GiveUp("no contract has a book");
          contract_ = kContracts[tried_++];
          panel.entry->contract->setCurrentText(QString::fromStdString(contract_));
          stepAt_ = std::chrono::steady_clock::now();
          return false;
        }
        if (Best(contract_, true) <= 0 || Best(contract_, false) <= 0) return false;
        Note("contract", contract_);
        quoteEvents_ = RealEvents().NextIndex();
        Go(Step::kBuy);
        return false;
      case Step::kBuy:
        // Right after a quote moved, so the next move is furthest away; in a quiet market at once.
        if (RealEvents().NextIndex() == quoteEvents_ && !Waited(16)) return false;
        if (!Order(panel, true)) return GiveUp("no ask");
        Go(Step::kBought);
        return false;
      case Step::kBought:
        if (Lists(panel.lists->trades->list, contract_) && Lists(panel.lists->positions->list, contract_)) {
          Note("bought", "yes");
          quoteEvents_ = RealEvents().NextIndex();
          Go(Step::kSell);
          return false;
        }
        return Waited(10) ? GiveUp("the buy shows no fill") : false;
      case Step::kSell:
        if (RealEvents().NextIndex() == quoteEvents_ && !Waited(16)) return false;
        if (!Order(panel, false)) return GiveUp("no bid");
        Go(Step::kSold);
        return false;
      case Step::kSold:
        if (!Lists(panel.lists->positions->list, contract_)) {
          Note("position-closed", "yes");
          Go(Step::kLogout);
          return false;
        }
        return Waited(10) ? GiveUp("the position stays") : false;
      case Step::kLogout:
        if (page >= 12) {
          if (!logoutClicked_) ClickLater(panel.commandButtons[0]);  // close the trading system
          logoutClicked_ = true;
          return Waited(10) ? GiveUp("the trade side stays logged in") : false;
        }
        Note("trade-logout", "yes");
        Go(Step::kDone);
        return false;
      case Step::kDone:
        return true;
      default:
        return true;
    }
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
    app::TMFrame* frame = MainFrame();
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
  bool trade_;  // the trading walk after the quotes
  bool loginPressed_ = false;
  bool shown_ = false;
  bool quotes_ = false;
  bool closing_ = false;
  bool gaveUp_ = false;
  bool noted_ = false;
  Step step_ = Step::kPanel;
  std::chrono::steady_clock::time_point stepAt_ = std::chrono::steady_clock::now();
  int f12_ = 0;
  bool visibleBeforeF12_ = false;
  bool logoutClicked_ = false;
  bool statement_ = false;
  std::string contract_;
  int tried_ = 0;
  int quoteEvents_ = 0;
  tradeui::MarketTables market_;
  std::chrono::steady_clock::time_point pressedAt_;
  std::chrono::steady_clock::time_point shownAt_;
};

void StartSmokeUser() {
  const char* report = std::getenv("KALO_SMOKE_REPORT");
  if (report == nullptr || *report == 0) return;
  const char* trade = std::getenv("KALO_SMOKE_TRADE");
  // The application object owns it.
  new SmokeUser(QCoreApplication::instance(), report, trade != nullptr && std::string(trade) == "1");
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartSmokeUser)
