// The fake loop for tests: while a TestDriver exists the GUI thread is the
// test's thread, the clock is a FakeClock, message boxes and modal dialogs are
// answered by a script, and program starts, shell opens and sounds are
// recorded; popup menus, the file, colour and font
// dialogs and drags are answered by scripts too. The test drives the loop by hand:
//   ProcessPending()  handles everything due now;
//   RunFor(ms)        moves the fake clock forward, firing due timers in order
//                     and handling what they queue;
//   KeyDown/Char/...  queue input like the user's, with Windows virtual keys.
// A nested modal loop under the driver moves the fake clock to the next timer
// when it has nothing else to do (with loop sources registered, after giving
// their real peers about 20 ms to answer); with neither timers nor sources it
// waits up to 10 s for another thread, then gives up (-1) rather than hang.
// One driver at a time, on the test's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "platform/clock/Clock.h"
#include "platform/dragdrop/ScriptedDrags.h"
#include "platform/menus/ScriptedMenus.h"
#include "platform/shell/ScriptedCommonDialogs.h"
#include "platform/shell/ScriptedDialogs.h"
#include "platform/shell/ShellRecorder.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinTypes.h"

namespace platform {

class TestDriver {
 public:
  explicit TestDriver(std::int64_t utcMs = 1'700'000'000'000);
  ~TestDriver();
  TestDriver(const TestDriver&) = delete;
  TestDriver& operator=(const TestDriver&) = delete;

  FakeClock& Clock() { return clock_; }
  ScriptedDialogs& Dialogs() { return dialogs_; }
  ShellRecorder& Shell() { return shell_; }
  ScriptedMenus& Menus() { return menus_; }
  ScriptedCommonDialogs& CommonDialogs() { return commonDialogs_; }
  ScriptedDrags& Drags() { return drags_; }

  int ProcessPending();
  void RunFor(std::uint64_t ms);
  // Blocks (bounded real time) until another thread queued a post or a call;
  // for tests whose work comes from worker threads. False on time-out.
  bool WaitForWork(int timeoutMs = 10'000);

  // Input, queued in order with posted messages. target 0 = the focus window.
  void KeyDown(int vk, HWND target = 0);
  void KeyUp(int vk, HWND target = 0);
  void Key(int vk, HWND target = 0);  // down, then up
  void Char(unsigned code, HWND target = 0);
  void Wheel(int delta, POINT screen, HWND target = 0);
  // A mouse message at (x, y) of a top-level window's client area: it goes to
  // the capturing window or the deepest visible child there, as real input.
  void Mouse(UINT msg, HWND topLevel, int x, int y);
  // The mouse left the top-level window.
  void MouseLeave();
  void SetToggled(int vk, bool on);

 private:
  class Backend;
  void postInput(HWND target, UINT msg, WPARAM wParam, LPARAM lParam);
  WPARAM mouseKeyFlags(UINT msg) const;

  FakeClock clock_;
  ScriptedDialogs dialogs_;
  ShellRecorder shell_;
  ScriptedMenus menus_;
  ScriptedCommonDialogs commonDialogs_;
  ScriptedDrags drags_;
  std::unique_ptr<Backend> backend_;
  std::set<int> injectedDown_;  // keys down as injected so far (for WM_SYSKEYDOWN and MK_ flags)
};

}  // namespace platform
