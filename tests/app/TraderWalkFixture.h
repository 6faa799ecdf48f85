#pragma once
// The frame of a trader's walk: the program's frame on the test quote
// service, driven key by key as the user goes, with pictures written into
// the build folder.

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>
#include <string>

#include "OnlineFrameTest.h"
#include "app/trade/ProgramTradeSide.h"
#include "app/wizard/TSmartKB.h"
#include "kline/TTechForm.h"
#include "platform/windows/WinApi.h"
#include "quotes/TReport.h"
#include "trade/CleanStandInBroker.h"
#include "trade/TraderDll.h"
#include "tradeui/TradePanelView.h"
#include "tradeui/TradingSession.h"

namespace apptest {

inline const std::filesystem::path kBuildFolder = std::filesystem::current_path();

class TraderWalkTest : public apptest::OnlineFrameTest {
 protected:
  TraderWalkTest() { ticksPerMinute_ = 60; }

  // Enter on the start list's selected row once the list has filled; the view it opened.
  // Null when there is no page (Start() has said why).
  TMultiViewChild* EnterOnTheList(TMultiViewMain* started) {
    if (started == nullptr) return nullptr;
    TMultiViewMain& page = *started;
    auto* list = dynamic_cast<TReport*>(page.ActiveView());
    if (list == nullptr || !Pump([&] { return list->RowCount() > 1; })) return nullptr;
    FocusActive(page);
    Press(VK_RETURN);
    return page.ActiveView();
  }
  bool BarsArrive(TTechForm& chart, int count) {
    return Pump([&] {
      env_.driver.RunFor(250);
      return chart.Model().BarCount > count;
    });
  }
  // Types a code as the user does (its first character opens the keyboard
  // wizard) and takes the wizard's first line with Enter.
  void TypeCode(const std::string& text) {
    env_.driver.Dialogs().AnswerDialog("TSmartKB", IDOK, [text](const platform::ModalDialogCall& call) {
      auto* kb = dynamic_cast<app::TSmartKB*>(static_cast<platform::TForm*>(call.dialog));
      ASSERT_NE(kb, nullptr);
      kb->Edit1->setText(QString::fromStdString(text));
      kb->Edit1KeyDown(Qt::Key_Return);
    });
    env_.driver.Char(static_cast<unsigned char>(text[0]));
    env_.driver.ProcessPending();
  }
  QImage Shoot(const char* file) {
    frame_->PaintFrame();
    QImage shot = frame_->grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString((kBuildFolder / file).string()), "PNG"));
    return shot;
  }
};

// The walk with the program's trading side and the stand-in broker library
// in place of the list stand-in.
class TraderWalkTradingTest : public TraderWalkTest {
 protected:
  TraderWalkTradingTest() { tradeSide_ = &tradeSide; }
  void TearDown() override {
    CloseTradingFrame(env_.driver, frame_);
    TraderWalkTest::TearDown();
  }
  // The panel's login page filled and confirmed as the trader does it, up to
  // the logged-in page.
  bool LogIn() {
    tradeui::TradePanelView& panel = tradeSide.Session()->View();
    panel.servers->setCurrentRow(0);
    panel.account->setText("80001");
    panel.password->setText("111111");
    panel.code->setText(QString::fromStdString(panel.Drawn().digits));
    panel.loginButton->click();
    return Pump([&] {
      const int p = tradeSide.Session()->Model().page;
      if (p == 1 || p == 2 || p == 7 || p == 8) panel.confirm->click();
      return p == 12;
    });
  }
  // A key down and up to a widget, as the trader types it.
  void SendKey(QWidget* to, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(to, &up);
    env_.driver.ProcessPending();
  }
  // The quote hot keys typed into an order field run nothing: no full screen
  // (Ctrl+P), no page cycling (keypad minus), no keyboard wizard (a letter).
  void ExpectHotKeysStayIn(QWidget* field) {
    const std::size_t dialogs = env_.driver.Dialogs().Dialogs().size();
    SendKey(field, Qt::Key_P, Qt::ControlModifier, QString());
    SendKey(field, Qt::Key_Minus, Qt::KeypadModifier, "-");
    SendKey(field, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_FALSE(frame_->FullScreen()) << "Ctrl+P";
    EXPECT_FALSE(frame_->PageCycling()) << "keypad minus";
    EXPECT_EQ(env_.driver.Dialogs().Dialogs().size(), dialogs) << "no wizard";
  }
  app::ProgramTradeSide tradeSide;
};

}  // namespace apptest
