#pragma once
// The frame of a trader's walk: the program's frame on the test quote
// service, driven key by key as the user goes, with pictures written into
// the build folder.

#include <QImage>
#include <filesystem>
#include <string>

#include "OnlineFrameTest.h"
#include "app/wizard/TSmartKB.h"
#include "kline/TTechForm.h"
#include "platform/windows/WinApi.h"
#include "quotes/TReport.h"

namespace apptest {

inline const std::filesystem::path kBuildFolder = std::filesystem::current_path();

class TraderWalkTest : public apptest::OnlineFrameTest {
 protected:
  TraderWalkTest() { ticksPerMinute_ = 60; }

  // A key pressed where the focus is, and everything it posted handled.
  void Press(UINT key) {
    env_.driver.Key(key);
    env_.driver.ProcessPending();
  }
  void FocusActive(TMultiViewMain& page) {
    SetActiveWindow(frame_->Handle());
    ASSERT_NE(page.ActiveView(), nullptr);
    HWND target = page.ActiveView()->Handle();
    if (auto* r = dynamic_cast<TReport*>(page.ActiveView())) target = r->Grid();
    SetFocus(target);
  }
  // Enter on the start list's selected row once the list has filled; the view it opened.
  TMultiViewChild* EnterOnTheList(TMultiViewMain& page) {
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

}  // namespace apptest
