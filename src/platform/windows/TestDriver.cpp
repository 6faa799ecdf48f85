/*
 * Puts the GUI message loop under a test's control: the constructor installs a fake clock, a loop
 * backend and scripted hosts, and the destructor takes them out again. Injected keys, characters
 * and wheel turns become posted messages, while mouse input becomes queued tasks that are routed
 * when they run, so both wait until the loop is pumped. RunFor and idle nested loops move the
 * clock from one due timer to the next, so timers fire without real waiting.
 */
#include "platform/windows/TestDriver.h"

#include "platform/clock/TimerTable.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinMessages.h"

namespace platform {
namespace {
// How long a modal loop with nothing to do and no timer waits for a worker
// thread before it gives up (so a broken test fails instead of hanging).
constexpr int kIdleModalWaitMs = 10'000;
// With loop sources (sockets on loopback) registered, an idle modal loop
// first gives their real peers this many 1 ms slices before the fake clock
// jumps to the next timer.
constexpr int kSourceSlices = 20;
// Repeat count 1 with bits 30 and 31 set: the key was down before and is now going up.
constexpr LPARAM kKeyUpBits = static_cast<LPARAM>(0xC0000001u);
}  // namespace

class TestDriver::Backend final : public LoopBackend {
 public:
  explicit Backend(FakeClock& clock) : clock_(clock) {}
  void Wake() override {}
  void TimersChanged() override {}
  // True sends the loop round again, false makes it give up; a timer already overdue returns true
  // without moving the clock.
  bool WaitForWork() override {
    if (HasLoopSources() && idleSlices_ < kSourceSlices) {
      ++idleSlices_;
      if (MessageQueue::Instance().WaitForWork(1)) idleSlices_ = idleWaitsMs_ = 0;
      return true;  // the loop polls the sources again
    }
    idleSlices_ = 0;
    if (auto due = TimerTable::Instance().NextDueMs()) {
      if (*due > clock_.monotonicMs()) clock_.advance(*due - clock_.monotonicMs());
      return true;
    }
    // Each fruitless round of slices adds 20, so the 500th reaches 10,000 and ends the wait.
    if (HasLoopSources()) return (idleWaitsMs_ += kSourceSlices) < kIdleModalWaitMs;
    return MessageQueue::Instance().WaitForWork(kIdleModalWaitMs);
  }

 private:
  FakeClock& clock_;
  int idleSlices_ = 0;
  int idleWaitsMs_ = 0;
};

TestDriver::TestDriver(std::int64_t utcMs) : clock_(utcMs), backend_(std::make_unique<Backend>(clock_)) {
  BindGuiThread();
  ResetMessageLoop();
  MessageQueue::Instance().SetAcceptingCalls(true);
  SetClockSource(&clock_);
  SetLoopBackend(backend_.get());
  SetDialogHost(&dialogs_);
  SetShellHost(&shell_);
  SetMenuHost(&menus_);
  SetCommonDialogHost(&commonDialogs_);
  SetDragHost(&drags_);
}

TestDriver::~TestDriver() {
  // Runs while the hosts and clock are still installed; the setters then drop their pointers
  // before the members they point to are destroyed.
  ResetMessageLoop();
  SetDragHost(nullptr);
  SetCommonDialogHost(nullptr);
  SetMenuHost(nullptr);
  SetShellHost(nullptr);
  SetDialogHost(nullptr);
  SetLoopBackend(nullptr);
  SetClockSource(nullptr);
}

int TestDriver::ProcessPending() { return platform::ProcessPending(); }

// From 1000, RunFor(50) with timers due at 1020 and 1060 stops at 1020, handles it, then ends at
// 1050 with the second still waiting.
void TestDriver::RunFor(std::uint64_t ms) {
  const std::uint64_t end = clock_.monotonicMs() + ms;
  platform::ProcessPending();
  // The next due time is read afresh each round, since handlers may set or stop timers.
  for (auto due = TimerTable::Instance().NextDueMs(); due && *due <= end; due = TimerTable::Instance().NextDueMs()) {
    if (*due > clock_.monotonicMs()) clock_.advance(*due - clock_.monotonicMs());
    platform::ProcessPending();
  }
  // A nested modal loop may have carried the clock past the end; the unsigned difference would
  // then wrap.
  if (end > clock_.monotonicMs()) clock_.advance(end - clock_.monotonicMs());
  platform::ProcessPending();
}

bool TestDriver::WaitForWork(int timeoutMs) { return MessageQueue::Instance().WaitForWork(timeoutMs); }

void TestDriver::postInput(HWND target, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The focus window is looked up now, so a focus change still in the queue does not redirect this
  // message.
  if (target == 0) target = KeyboardState::Instance().Focus();
  MessageQueue::Instance().Post(MSG{target, msg, wParam, lParam, GetTickCount(), POINT{0, 0}});
}

void TestDriver::KeyDown(int vk, HWND target) {
  // Alt combinations and F10 are system keys, as on Windows.
  const bool alt = injectedDown_.count(VK_MENU) != 0 || vk == VK_MENU || vk == VK_F10;
  injectedDown_.insert(vk);
  postInput(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
}

void TestDriver::KeyUp(int vk, HWND target) {
  // Tested before the erase, so releasing VK_MENU itself still counts as a system key.
  const bool alt = injectedDown_.count(VK_MENU) != 0 || vk == VK_F10;
  injectedDown_.erase(vk);
  postInput(target, alt ? WM_SYSKEYUP : WM_KEYUP, static_cast<WPARAM>(vk), kKeyUpBits);
}

void TestDriver::Key(int vk, HWND target) {
  KeyDown(vk, target);
  KeyUp(vk, target);
}

void TestDriver::Char(unsigned code, HWND target) { postInput(target, WM_CHAR, code, 1); }

WPARAM TestDriver::mouseKeyFlags(UINT msg) const {
  WPARAM flags = 0;
  if (injectedDown_.count(VK_SHIFT)) flags |= MK_SHIFT;
  if (injectedDown_.count(VK_CONTROL)) flags |= MK_CONTROL;
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) flags |= MK_LBUTTON;
  if (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK) flags |= MK_RBUTTON;
  if (msg == WM_MBUTTONDOWN) flags |= MK_MBUTTON;
  return flags;
}

void TestDriver::Wheel(int delta, POINT screen, HWND target) {
  const WPARAM wParam = MAKELONG(static_cast<WORD>(mouseKeyFlags(WM_MOUSEWHEEL)), static_cast<WORD>(delta));
  postInput(target, WM_MOUSEWHEEL, wParam, static_cast<LPARAM>(MAKELONG(screen.x & 0xFFFF, screen.y & 0xFFFF)));
}

void TestDriver::Mouse(UINT msg, HWND topLevel, int x, int y) {
  // The flags are fixed at the time of the call, but the receiving window is chosen only when the
  // task runs.
  const WPARAM keys = mouseKeyFlags(msg);
  MessageQueue::Instance().PostTask([=] { MouseState::Instance().Route(topLevel, msg, keys, x, y); });
}

void TestDriver::MouseLeave() {
  MessageQueue::Instance().PostTask([] { MouseState::Instance().LeftTopLevel(); });
}

void TestDriver::SetToggled(int vk, bool on) { KeyboardState::Instance().SetToggled(vk, on); }

}  // namespace platform
