/*
 * Tests message boxes, modal dialogs and program starts with a test driver standing in for the
 * user and the shell. Answers are scripted beforehand; the driver returns them, records what was
 * shown or started, and counts requests that had no script. Boxes are answered in the order
 * scripted and dialogs by class name.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/clock/TimerTable.h"
#include "platform/shell/DialogHost.h"
#include "platform/shell/ShellHost.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/Window.h"

namespace {

using Kind = platform::ShellRecorder::Kind;

TEST(ScriptedDialogs, BoxesReturnTheScriptedAnswerAndRecordWhatWasShown) {
  platform::TestDriver driver;
  auto& dialogs = driver.Dialogs();
  dialogs.AnswerBox(IDNO);
  dialogs.AnswerBox(IDYES);
  EXPECT_EQ(MessageBox(0, "预警功能已禁用。要启用吗?  ", "确认", MB_YESNO), IDNO);
  // The scripted answer is returned as it is, even though an MB_OK box has no Yes button.
  EXPECT_EQ(MessageBox(42, "网络窗口初始化失败。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST), IDYES);

  ASSERT_EQ(dialogs.Boxes().size(), 2u);
  const auto& second = dialogs.Boxes()[1];
  EXPECT_EQ(second.text, "网络窗口初始化失败。  ");
  EXPECT_EQ(second.caption, "错误");
  EXPECT_EQ(second.type & MB_ICONMASK, MB_ICONERROR);
  EXPECT_TRUE(second.type & MB_TOPMOST);
  EXPECT_EQ(second.owner, 42u);
  EXPECT_EQ(dialogs.Unanswered(), 0);
}

TEST(ScriptedDialogs, UnscriptedBoxTakesItsDefaultButtonAndIsCounted) {
  struct Row {
    UINT type;
    int answer;
  };
  const Row rows[] = {
      {MB_OK, IDOK},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON3, IDOK},  // no third button: the first
      {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
  };
  // One driver serves the whole table, so the unanswered count adds up over its rows.
  platform::TestDriver driver;
  for (const Row& row : rows) EXPECT_EQ(MessageBox(0, "t", "c", row.type), row.answer) << row.type;
  EXPECT_EQ(driver.Dialogs().Unanswered(), static_cast<int>(std::size(rows)));
}

TEST(ScriptedDialogs, BoxFromAWorkerIsCarriedToTheGuiThread) {
  platform::TestDriver driver;
  std::thread::id shownOn;
  driver.Dialogs().AnswerBox(IDOK, [&](const platform::MessageBoxCall&) { shownOn = std::this_thread::get_id(); });
  int answer = 0;
  std::thread worker([&] { answer = MessageBox(0, "卡洛星盘", "提示", MB_OK); });
  ASSERT_TRUE(driver.WaitForWork());
  // The worker waits inside MessageBox until this thread handles the box, so pending work must be
  // processed before the join; joining first would deadlock.
  driver.ProcessPending();
  worker.join();
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(shownOn, std::this_thread::get_id());
  ASSERT_EQ(driver.Dialogs().Boxes().size(), 1u);
  EXPECT_EQ(driver.Dialogs().Boxes()[0].text, "卡洛星盘");
}

TEST(ScriptedDialogs, ModalDialogIsAnsweredByNameWhileTheLoopRunsInside) {
  platform::TestDriver driver;
  class Counter : public platform::Window {
   public:
    LRESULT WndProc(UINT msg, WPARAM w, LPARAM l) override {
      if (msg == WM_TIMER) ++ticks;
      return platform::Window::WndProc(msg, w, l);
    }
    int ticks = 0;
  } counter;
  counter.CreateHandle({});
  // With a period of 1000 ms, the 3000 ms run inside the dialog gives three ticks. They arrive
  // only if the modal loop still dispatches timers.
  SetTimer(counter.Handle(), 1, 1000, nullptr);
  int depthInside = 0;
  driver.Dialogs().AnswerDialog("TClientRight", IDOK, [&](const platform::ModalDialogCall&) {
    depthInside = platform::ModalLoopDepth();
    driver.RunFor(3000);  // the user takes three seconds; the timers keep running
  });
  bool shown = false;
  // The callback would set shown and return 1, which equals IDOK, so the result alone could not
  // prove that the script answered; shown does.
  const int result = platform::RunModalDialog({"TClientRight", "登录", 0, nullptr}, [&] { return shown = true, 1; });
  EXPECT_EQ(result, IDOK);
  EXPECT_FALSE(shown);  // never blocks on the real dialog
  EXPECT_EQ(depthInside, 1);
  EXPECT_EQ(counter.ticks, 3);
  // No script matches this name, so the result is IDCANCEL and not the callback's 1, and the
  // request counts as unanswered.
  EXPECT_EQ(platform::RunModalDialog({"TOther", "", 0, nullptr}, [] { return 1; }), IDCANCEL);
  EXPECT_EQ(driver.Dialogs().Unanswered(), 1);
  ASSERT_EQ(driver.Dialogs().Dialogs().size(), 2u);
  EXPECT_EQ(driver.Dialogs().Dialogs()[0].caption, "登录");
}

TEST(Shell, BrowserFallbackAndOnlyWebAddressesAreOpened) {
  platform::TestDriver driver;
  auto& shell = driver.Shell();
  shell.FailProgram("IEXPLORE");
  const char* url = "https://www.example.com/f10?code=IF2401";
  // ShellExecute reports success by a value above 32, so 32 or less is what makes a caller fall
  // back to the default browser.
  EXPECT_LE(ShellExecuteA(0, "open", "IEXPLORE.EXE", url, nullptr, SW_SHOWNORMAL), 32);
  EXPECT_GT(ShellExecuteA(0, "open", url, nullptr, nullptr, SW_SHOWNORMAL), 32);
  EXPECT_EQ(ShellExecuteA(0, "open", "file:///etc/passwd", nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_ACCESSDENIED);
  EXPECT_EQ(ShellExecuteA(0, "open", "..\\cfg\\report.html", nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_ACCESSDENIED);
  EXPECT_EQ(ShellExecuteA(0, "print", url, nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_ACCESSDENIED);

  // Five calls leave two events: the failed browser start is still recorded, while the three
  // refused calls are not.
  ASSERT_EQ(shell.Events().size(), 2u);
  EXPECT_EQ(shell.Events()[0].kind, Kind::kProcess);
  EXPECT_EQ(shell.Events()[0].args, std::vector<std::string>{url});
  EXPECT_EQ(shell.Events()[1].kind, Kind::kUrl);
  EXPECT_EQ(shell.Events()[1].target, url);
}

TEST(Shell, ProgramStartsKeepTheirArgumentsApart) {
  platform::TestDriver driver;
  EXPECT_GT(WinExec(".\\swapin.exe \"-start:D:\\Kalo Star\\bin\\kalo.exe\" ; rm -rf /", SW_SHOWNORMAL), 31u);
  PlaySoundA(".\\sound\\alarm.wav", nullptr, SND_ASYNC | SND_FILENAME);
  const auto& events = driver.Shell().Events();
  ASSERT_EQ(events.size(), 2u);
  // The program path gets forward slashes and loses its .exe, but the arguments keep their
  // backslashes. The quotes are removed, and the space they enclosed does not split the argument.
  EXPECT_EQ(events[0].target, "./swapin");
  const std::vector<std::string> args{"-start:D:\\Kalo Star\\bin\\kalo.exe", ";", "rm", "-rf", "/"};
  EXPECT_EQ(events[0].args, args);  // plain arguments: nothing here is ever read by a shell
  EXPECT_EQ(events[1].kind, Kind::kSound);
  EXPECT_EQ(events[1].target, "./sound/alarm.wav");
}

TEST(Shell, WebAddressTest) {
  // The scheme is compared without regard to case, and both slashes after the colon are required,
  // so "http:/a" fails.
  EXPECT_TRUE(platform::IsWebAddress("HTTP://a"));
  EXPECT_TRUE(platform::IsWebAddress("https://a"));
  EXPECT_FALSE(platform::IsWebAddress("ftp://a"));
  EXPECT_FALSE(platform::IsWebAddress("javascript:alert(1)"));
  EXPECT_FALSE(platform::IsWebAddress("http:/a"));
}

}  // namespace
