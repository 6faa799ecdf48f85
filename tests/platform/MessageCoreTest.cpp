/*
 * Exercises the message core through real windows: posting, sending across threads, timers, modal
 * loops, keyboard and mouse routing, painting and loop sources. The test thread acts as the GUI
 * thread; input and posts wait in a queue until ProcessPending, RunFor or a modal loop delivers
 * them to RecordingWindow, which logs each message before an optional handler sees it. Time is a
 * fake clock that these loops advance, so timer results are exact numbers. A test that starts a
 * worker which sends must process the queue before joining it, or both threads would wait for each
 * other.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/clock/TimerTable.h"
#include "platform/menus/Menu.h"
#include "platform/shell/DialogHost.h"
#include "platform/windows/KeyboardState.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/Window.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"

namespace {

// Lies in the range above WM_USER, so it cannot be mistaken for a system message such as WM_TIMER.
constexpr UINT UM_TEST = WM_USER + 100;

struct Seen {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// A window that records what reaches it and lets a test react to messages.
class RecordingWindow : public platform::Window {
 public:
  explicit RecordingWindow(HWND parent = 0) {
    platform::WindowParams params;
    params.width = 100;
    params.height = 50;
    params.parent = parent;
    CreateHandle(params);
  }
  // Done in this destructor so that the destroy messages still arrive at this class's WndProc
  // while its log and handler exist.
  ~RecordingWindow() override { DestroyHandle(); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // Recorded before the handler runs, so a message that the handler swallows still shows up in
    // the log.
    seen.push_back({msg, wParam, lParam});
    if (onMessage) {
      LRESULT result = 0;
      // Returning true ends the processing with the handler's result; false passes the message on
      // to the default handling.
      if (onMessage(msg, wParam, lParam, result)) return result;
    }
    return platform::Window::WndProc(msg, wParam, lParam);
  }
  // Returns copies in arrival order, so the result stays valid while more messages are recorded.
  std::vector<Seen> Only(UINT msg) const {
    std::vector<Seen> out;
    for (const Seen& s : seen)
      if (s.msg == msg) out.push_back(s);
    return out;
  }
  std::vector<Seen> seen;
  std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> onMessage;
};

TEST(MessageCore, PostsFromFourThreadsKeepEachSendersOrder) {
  platform::TestDriver driver;
  RecordingWindow w;
  constexpr int kThreads = 4, kPerThread = 2000;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&, t] {
      // wParam names the sender and lParam is its running number, which is enough to check order
      // per sender without assuming anything about how the threads interleave.
      for (int i = 0; i < kPerThread; ++i) PostMessage(w.Handle(), UM_TEST, static_cast<WPARAM>(t), i);
    });
  for (auto& th : workers) th.join();
  driver.ProcessPending();

  // Holds the number expected next from each sender. A lost, repeated or swapped post breaks the
  // comparison, and the last check requires all 2000 to have arrived.
  std::vector<LPARAM> next(kThreads, 0);
  for (const Seen& s : w.Only(UM_TEST)) {
    ASSERT_LT(s.wParam, static_cast<WPARAM>(kThreads));
    EXPECT_EQ(s.lParam, next[s.wParam]) << "sender " << s.wParam;
    next[s.wParam] = s.lParam + 1;
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kPerThread);
}

TEST(MessageCore, SendFromWorkerBlocksUntilTheGuiThreadHandledIt) {
  platform::TestDriver driver;
  RecordingWindow w;
  std::thread::id handledOn;
  w.onMessage = [&](UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    if (msg != UM_TEST) return false;
    handledOn = std::this_thread::get_id();
    // The worker sends 21, so it must get 42 back.
    result = static_cast<LRESULT>(wParam * 2);
    return true;
  };
  std::atomic<bool> returned{false};
  LRESULT answer = 0;
  std::thread worker([&] {
    answer = SendMessage(w.Handle(), UM_TEST, 21, 0);
    returned = true;
  });
  // Waits until the worker's call has arrived; otherwise ProcessPending might run too early, find
  // nothing, and leave the join below waiting forever.
  ASSERT_TRUE(driver.WaitForWork());
  EXPECT_FALSE(returned.load());  // nothing ran the call yet, so the worker is still waiting
  driver.ProcessPending();
  worker.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST(MessageCore, SendOnTheGuiThreadIsDirect) {
  platform::TestDriver driver;
  RecordingWindow w;
  // The comma expression stores 7 and yields true, but runs only for UM_TEST; other messages
  // return false with r untouched.
  w.onMessage = [](UINT msg, WPARAM, LPARAM, LRESULT& r) { return msg == UM_TEST && (r = 7, true); };
  EXPECT_EQ(SendMessage(w.Handle(), UM_TEST, 0, 0), 7);
}

TEST(MessageCore, MessagesToDestroyedWindowsAreDroppedAndHandlesNeverReused) {
  platform::TestDriver driver;
  auto w = std::make_unique<RecordingWindow>();
  const HWND old = w->Handle();
  ASSERT_TRUE(PostMessage(old, UM_TEST, 1, 0));
  SetTimer(old, 1, 100, nullptr);
  w.reset();  // destroyed with a message queued and a timer armed
  // Long enough for ten periods of the 100 ms timer, had it outlived its window.
  driver.RunFor(1000);
  EXPECT_FALSE(IsWindow(old));
  EXPECT_FALSE(PostMessage(old, UM_TEST, 2, 0));
  EXPECT_EQ(SendMessage(old, UM_TEST, 3, 0), 0);
  RecordingWindow next;
  EXPECT_NE(next.Handle(), old);
  // Handles grow, so a stale one held somewhere cannot come to mean a newer window.
  EXPECT_GT(next.Handle(), old);
  EXPECT_TRUE(next.seen.empty() || next.Only(UM_TEST).empty());
}

TEST(MessageCore, DestroySendsDestroyMessagesChildrenFirstForNcDestroy) {
  platform::TestDriver driver;
  RecordingWindow parent;
  std::vector<std::pair<HWND, UINT>> order;
  auto child = std::make_unique<RecordingWindow>(parent.Handle());
  for (RecordingWindow* w : {&parent, child.get()}) {
    // Captured by value, because Handle() no longer gives the old value once the window is
    // destroyed.
    const HWND h = w->Handle();
    w->onMessage = [&order, h](UINT msg, WPARAM, LPARAM, LRESULT&) {
      if (msg == WM_DESTROY || msg == WM_NCDESTROY) order.emplace_back(h, msg);
      return false;
    };
  }
  const HWND p = parent.Handle(), c = child->Handle();
  // Ends the window but not the C++ objects. The child object lives on with handle 0, and its
  // destructor later calls DestroyHandle again, which has to be harmless.
  parent.DestroyHandle();
  EXPECT_FALSE(IsWindow(c));
  // WM_DESTROY goes from parent to child, WM_NCDESTROY from child to parent, so a parent's last
  // message comes when its children are gone.
  const std::vector<std::pair<HWND, UINT>> expected{
      {p, WM_DESTROY}, {c, WM_DESTROY}, {c, WM_NCDESTROY}, {p, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(child->Handle(), 0u);
}

TEST(MessageCore, TimersFireInOrderOnTheFakeClockAndKilledOnesNever) {
  platform::TestDriver driver;
  RecordingWindow w;
  std::vector<std::pair<std::uint64_t, WPARAM>> fired;  // (fake ms, timer id)
  w.onMessage = [&](UINT msg, WPARAM id, LPARAM, LRESULT&) {
    if (msg != WM_TIMER) return false;
    fired.emplace_back(platform::MonotonicMs(), id);
    // Happens at 500, ahead of timer 3's first turn at 600.
    if (id == 2) KillTimer(w.Handle(), 3);  // killed by a handler before its first turn
    return true;
  };
  SetTimer(w.Handle(), 1, 300, nullptr);
  SetTimer(w.Handle(), 2, 500, nullptr);
  SetTimer(w.Handle(), 3, 600, nullptr);
  SetTimer(w.Handle(), 4, 250, nullptr);
  KillTimer(w.Handle(), 4);
  driver.RunFor(1000);
  // Timer 1 repeats at 300, 600 and 900, timer 2 at 500 and 1000. A timer due exactly at the end
  // of the run still fires, and timer 4 was killed before the clock moved.
  const std::vector<std::pair<std::uint64_t, WPARAM>> expected{{300, 1}, {500, 2}, {600, 1}, {900, 1}, {1000, 2}};
  EXPECT_EQ(fired, expected);
  EXPECT_EQ(platform::MonotonicMs(), 1000u);
}

TEST(MessageCore, TimerReArmedBySettingAgainStartsOver) {
  platform::TestDriver driver;
  RecordingWindow w;
  SetTimer(w.Handle(), 7, 1000, nullptr);
  driver.RunFor(900);
  // Moves the due time from 1000 to 1900. The next run ends at 1800 with nothing fired, and the
  // last 100 ms reach it.
  SetTimer(w.Handle(), 7, 1000, nullptr);
  driver.RunFor(900);
  EXPECT_TRUE(w.Only(WM_TIMER).empty());
  driver.RunFor(100);
  EXPECT_EQ(w.Only(WM_TIMER).size(), 1u);
}

TEST(MessageCore, NestedModalLoopKeepsDeliveringPostsAndTimers) {
  platform::TestDriver driver;
  RecordingWindow w;
  std::vector<std::string> log;
  int ticks = 0;
  int depthSeen = 0;
  w.onMessage = [&](UINT msg, WPARAM wParam, LPARAM, LRESULT&) {
    if (msg == UM_TEST && wParam == 0) {
      // A handler that runs a modal loop, as a dialog does, until three timer ticks passed.
      log.push_back("modal in");
      SetTimer(w.Handle(), 1, 100, nullptr);
      // Queued from inside the handler, so it lands behind the post with 2 that was already
      // waiting; that is why the log shows 2 before 1.
      PostMessage(w.Handle(), UM_TEST, 1, 0);
      // The loop checks the condition supplied here and returns 0 when it is met rather than ended
      // by a result code.
      EXPECT_EQ(platform::RunModalLoop([&] { return ticks == 3; }), 0);
      // Without this the timer would stay armed after the modal part is over.
      KillTimer(w.Handle(), 1);
      log.push_back("modal out");
      return true;
    }
    if (msg == UM_TEST) log.push_back("post " + std::to_string(wParam));
    if (msg == WM_TIMER) {
      ++ticks;
      depthSeen = platform::ModalLoopDepth();
      log.push_back("tick");
    }
    return msg == WM_TIMER || msg == UM_TEST;
  };
  PostMessage(w.Handle(), UM_TEST, 0, 0);
  PostMessage(w.Handle(), UM_TEST, 2, 0);  // queued behind the handler that goes modal
  // Delivers the first post, whose handler does not return until the nested loop has delivered
  // everything else.
  driver.ProcessPending();
  const std::vector<std::string> expected{"modal in", "post 2", "post 1", "tick", "tick", "tick", "modal out"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(depthSeen, 1);
  EXPECT_EQ(platform::ModalLoopDepth(), 0);
  EXPECT_EQ(platform::MonotonicMs(), 300u);  // the idle modal loop moved the fake clock to each timer
}

TEST(MessageCore, WorkerSendIsServedWhileTheGuiThreadIsModal) {
  platform::TestDriver driver;
  RecordingWindow w;
  std::thread worker;
  bool served = false;
  w.onMessage = [&](UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    if (msg == UM_TEST && wParam == 0) {
      worker = std::thread([&] { SendMessage(w.Handle(), UM_TEST, 1, 0); });
      // The send can finish only if this inner loop serves calls from other threads, since the
      // outer loop is stuck in this handler.
      platform::RunModalLoop([&] { return served; });  // no timers: waits for the worker's call
      return true;
    }
    if (msg == UM_TEST && wParam == 1) served = true;
    return false;
  };
  PostMessage(w.Handle(), UM_TEST, 0, 0);
  driver.ProcessPending();
  // Joined after the queue has been processed, when the worker's call has been answered.
  worker.join();
  EXPECT_TRUE(served);
}

TEST(MessageCore, PreDispatchHookSwallowsAKeyBeforeTheFocusedWindow) {
  platform::TestDriver driver;
  RecordingWindow w;
  // Key messages go to the focused window, so without this the window would record none.
  SetFocus(w.Handle());
  std::vector<UINT> hookSaw;
  bool ctrlHeldInHook = false;
  platform::SetMessageHook([&](MSG& msg, bool& handled) {
    hookSaw.push_back(msg.message);
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_F5) {
      // A negative value means the key is down. All the input, including the release of Ctrl, is
      // queued before processing starts, so this holds only if key state follows the messages as
      // they are taken out and not as they are queued.
      ctrlHeldInHook = GetKeyState(VK_CONTROL) < 0;
      handled = true;
    }
  });
  driver.KeyDown(VK_CONTROL);
  driver.Key(VK_F5);
  driver.KeyUp(VK_CONTROL);
  driver.Key('A');
  driver.ProcessPending();

  EXPECT_TRUE(ctrlHeldInHook);
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);  // released again
  std::vector<WPARAM> keysDown;
  for (const Seen& s : w.Only(WM_KEYDOWN)) keysDown.push_back(s.wParam);
  EXPECT_EQ(keysDown, (std::vector<WPARAM>{VK_CONTROL, 'A'}));  // F5 never reached the window
  // Three keys, each with a down and an up: the hook sees F5 even though the window does not.
  EXPECT_EQ(hookSaw.size(), 6u);
}

TEST(MessageCore, AltCombinationsAndF10AreSystemKeys) {
  platform::TestDriver driver;
  RecordingWindow w;
  SetFocus(w.Handle());
  // F10 counts as a system key without Alt. X becomes one because Alt is held, while F9 comes
  // after the release and is an ordinary key.
  driver.Key(VK_F10);
  driver.KeyDown(VK_MENU);
  driver.Key('X');
  driver.KeyUp(VK_MENU);
  driver.Key(VK_F9);
  driver.ProcessPending();
  std::vector<std::pair<UINT, WPARAM>> downs;
  for (const Seen& s : w.seen)
    if (s.msg == WM_KEYDOWN || s.msg == WM_SYSKEYDOWN) downs.emplace_back(s.msg, s.wParam);
  const std::vector<std::pair<UINT, WPARAM>> expected{
      {WM_SYSKEYDOWN, VK_F10}, {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'X'}, {WM_KEYDOWN, VK_F9}};
  EXPECT_EQ(downs, expected);
}

TEST(MessageCore, HookCanChainInFrontOfThePreviousOne) {
  platform::TestDriver driver;
  std::vector<int> calls;
  platform::SetMessageHook([&](MSG&, bool&) { calls.push_back(1); });
  // Declared first and captured by reference, because the new hook has to be installed before the
  // old one is returned. No message is dispatched between the two, so the empty function is never
  // called.
  platform::MessageHook previous;
  previous = platform::SetMessageHook([&](MSG& m, bool& handled) {
    calls.push_back(2);
    previous(m, handled);
  });
  // A message for window 0 has no receiver but still passes through the hook.
  PostMessage(0, UM_TEST, 0, 0);
  driver.ProcessPending();
  EXPECT_EQ(calls, (std::vector<int>{2, 1}));
}

TEST(MessageCore, NumLockToggleAndFocusMessages) {
  platform::TestDriver driver;
  RecordingWindow a, b;
  // The low bit is the toggle state, separate from the sign that tells whether the key is down.
  EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 0);
  driver.Key(VK_NUMLOCK);
  driver.ProcessPending();
  EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 1);
  // Takes effect at once, with no message to process.
  driver.SetToggled(VK_NUMLOCK, false);
  EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, 0);

  SetFocus(a.Handle());
  // SetFocus returns the previous holder. The loser's message names the window that gains the
  // focus, and the gainer's names the one that lost it.
  EXPECT_EQ(SetFocus(b.Handle()), a.Handle());
  ASSERT_EQ(a.Only(WM_KILLFOCUS).size(), 1u);
  EXPECT_EQ(a.Only(WM_KILLFOCUS)[0].wParam, b.Handle());
  EXPECT_EQ(b.Only(WM_SETFOCUS)[0].wParam, a.Handle());
  b.DestroyHandle();
  EXPECT_EQ(GetFocus(), 0u);
}

TEST(MessageCore, InvalidatedWindowIsPaintedOnceAfterTheQueue) {
  platform::TestDriver driver;
  RecordingWindow w;
  // Drains what creating the window left behind, so the log below holds just this test's messages.
  driver.ProcessPending();
  w.seen.clear();
  InvalidateRect(w.Handle(), nullptr, TRUE);
  InvalidateRect(w.Handle(), nullptr, FALSE);
  PostMessage(w.Handle(), UM_TEST, 0, 0);
  driver.ProcessPending();
  std::vector<UINT> msgs;
  for (const Seen& s : w.seen) msgs.push_back(s.msg);
  // Two invalidations give one paint. The request to erase from the first survives the second,
  // which asked for none, and the post goes ahead of the paint although it was queued later.
  EXPECT_EQ(msgs, (std::vector<UINT>{UM_TEST, WM_ERASEBKGND, WM_PAINT}));
}

}  // namespace

namespace {

TEST(MessageCore, HookNeverSeesMessagesOfWindowsDestroyedBeforeTheirTurn) {
  platform::TestDriver driver;
  auto w = std::make_unique<RecordingWindow>();
  int hookCalls = 0;
  platform::SetMessageHook([&](MSG&, bool&) { ++hookCalls; });
  PostMessage(w->Handle(), UM_TEST, 0, 0);
  // The message is still queued here; it has to be discarded before the hook is consulted, not
  // merely before dispatch.
  w.reset();
  driver.ProcessPending();
  EXPECT_EQ(hookCalls, 0);
}

TEST(MessageCore, WorkerSendFailsAtOnceWhenTheLoopHasShutDown) {
  // Declared outside the block so that the window outlives the driver, leaving a valid handle with
  // no loop to serve it.
  std::unique_ptr<RecordingWindow> w;
  HWND h = 0;
  {
    platform::TestDriver driver;
    w = std::make_unique<RecordingWindow>();
    h = w->Handle();
    platform::MessageQueue::Instance().SetAcceptingCalls(false);  // what the production loop does on exit
  }
  // Starts at -1 so that the 0 checked below must have come from SendMessage.
  LRESULT result = -1;
  std::thread([&] { result = SendMessage(h, UM_TEST, 0, 0); }).join();  // must not hang
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(w->Only(UM_TEST).empty());
  // The queue is shared by the whole process, so the setting has to be put back for the tests that
  // follow.
  platform::MessageQueue::Instance().SetAcceptingCalls(true);
}

TEST(MessageCore, InvalidateFromAWorkerIsCarriedToTheGuiThread) {
  platform::TestDriver driver;
  RecordingWindow w;
  driver.ProcessPending();
  w.seen.clear();
  // The worker is joined before the log is checked, so an empty log shows that nothing was painted
  // on the worker's thread.
  std::thread([&] { EXPECT_TRUE(InvalidateRect(w.Handle(), nullptr, FALSE)); }).join();
  EXPECT_TRUE(w.seen.empty());
  driver.ProcessPending();
  EXPECT_EQ(w.Only(WM_PAINT).size(), 1u);
}

}  // namespace

namespace {

class ChildAt : public RecordingWindow {
 public:
  ChildAt(HWND parent, int x, int y, int w, int h) : RecordingWindow(parent) {
    // The base constructor gives a fixed 100 by 50 size; this sets the real place, relative to the
    // parent.
    MoveWindow(Handle(), x, y, w, h, FALSE);
    ShowWindow(Handle(), SW_SHOW);
    // Drops the messages caused by creating, moving and showing, so tests see what comes later.
    seen.clear();
  }
};

// Keeps the mouse range plus leave and capture-changed messages, which are needed to check their
// order among the mouse messages. Only lParam is kept, as it carries the position.
std::vector<std::pair<UINT, LPARAM>> mouseOf(const RecordingWindow& w) {
  std::vector<std::pair<UINT, LPARAM>> out;
  for (const Seen& s : w.seen)
    if (s.msg == WM_MOUSELEAVE || (s.msg >= WM_MOUSEFIRST && s.msg <= WM_MOUSELAST) || s.msg == WM_CAPTURECHANGED)
      out.emplace_back(s.msg, s.lParam);
  return out;
}

// Packs a position as mouse messages carry it, x in the low word and y in the high word.
LPARAM at(int x, int y) { return static_cast<LPARAM>(MAKELONG(x, y)); }

TEST(MessageCore, MouseGoesToTheChildUnderThePointerOrTheCaptureAndLeaveIsTracked) {
  platform::TestDriver driver;
  RecordingWindow top;
  ChildAt strip(top.Handle(), 10, 10, 40, 14);  // a caption-button strip inside the pane
  // Relative to the strip, so it covers x 27 to 44 and y 10 to 24 in the top window. The point
  // (30, 15) therefore arrives as (3, 5).
  ChildAt button(strip.Handle(), 17, 0, 17, 14);
  top.seen.clear();
  strip.onMessage = [&](UINT msg, WPARAM, LPARAM, LRESULT&) {
    if (msg == WM_MOUSEMOVE) {
      // A leave request is used up when the leave message is sent, so it is made again on each
      // move; the second leave below depends on that.
      TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, strip.Handle(), 0};
      TrackMouseEvent(&tme);
    }
    if (msg == WM_LBUTTONDOWN) SetCapture(strip.Handle());
    if (msg == WM_LBUTTONUP) ReleaseCapture();
    return false;
  };
  driver.Mouse(WM_MOUSEMOVE, top.Handle(), 12, 12);    // on the strip
  driver.Mouse(WM_MOUSEMOVE, top.Handle(), 30, 15);    // on the button inside it
  driver.Mouse(WM_LBUTTONDOWN, top.Handle(), 12, 12);  // strip takes the capture
  driver.Mouse(WM_MOUSEMOVE, top.Handle(), 90, 40);    // far outside: still the strip's
  driver.Mouse(WM_LBUTTONUP, top.Handle(), 90, 40);
  driver.Mouse(WM_MOUSEMOVE, top.Handle(), 12, 12);  // tracked again
  driver.MouseLeave();
  driver.ProcessPending();

  EXPECT_EQ(mouseOf(button), (std::vector<std::pair<UINT, LPARAM>>{{WM_MOUSEMOVE, at(3, 5)}}));
  // Positions are relative to the strip at (10, 10): (12, 12) becomes (2, 2), and (90, 40) becomes
  // (80, 30) because the capture keeps it there although it is outside. The first leave comes from
  // moving onto the button, and the capture change follows the release that causes it.
  const std::vector<std::pair<UINT, LPARAM>> expected{
      {WM_MOUSEMOVE, at(2, 2)},   {WM_MOUSELEAVE, 0},     {WM_LBUTTONDOWN, at(2, 2)}, {WM_MOUSEMOVE, at(80, 30)},
      {WM_LBUTTONUP, at(80, 30)}, {WM_CAPTURECHANGED, 0}, {WM_MOUSEMOVE, at(2, 2)},   {WM_MOUSELEAVE, 0}};
  EXPECT_EQ(mouseOf(strip), expected);
  EXPECT_TRUE(mouseOf(top).empty());
  // The size field has to be filled in before the call.
  LASTINPUTINFO info{sizeof info, 0};
  ASSERT_TRUE(GetLastInputInfo(&info));
  EXPECT_EQ(info.dwTime, GetTickCount());
}

// Two side-by-side panes; the left one, inside a panel, captures the mouse on
// a press and lets it go on the release, as a header or a thumb does.
struct CapturePanes {
  // Member order matters: top and panel must exist before the panes that take their handles as
  // parents, and destruction runs the other way, children first.
  RecordingWindow top;
  ChildAt panel{top.Handle(), 0, 0, 40, 50};
  std::unique_ptr<ChildAt> left = std::make_unique<ChildAt>(panel.Handle(), 0, 0, 40, 50);
  ChildAt right{top.Handle(), 50, 0, 40, 50};
  CapturePanes() {
    left->onMessage = [this](UINT msg, WPARAM, LPARAM, LRESULT&) {
      if (msg == WM_LBUTTONDOWN) SetCapture(left->Handle());
      // The test for the holder keeps a release from dropping a capture that belongs to another
      // window.
      if (msg == WM_LBUTTONUP && GetCapture() == left->Handle()) ReleaseCapture();
      return false;
    };
  }
  int count(const RecordingWindow& w, UINT msg) const { return static_cast<int>(w.Only(msg).size()); }
};

TEST(MessageCore, ACaptureWhoseReleaseNeverCameDoesNotTakeTheNextClick) {
  // Ways a press can lose its release, or its holder the mouse, before the
  // button comes up. Afterwards a click on the other pane is that pane's.
  struct Way {
    const char* name;
    std::function<void(platform::TestDriver&, CapturePanes&)> act;
    bool releasedAtOnce;  // the holder is told before any more input comes
    UINT down, up;        // the click that follows
  };
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 7, "x");
  // The first two rows do nothing between the clicks: the missing button-up is itself the case.
  // There the old capture may last until the next press, which is the first sign that the button
  // came up. In the other rows something takes the capture away at once.
  const std::vector<Way> ways{
      {"the release went to another program", [](auto&, auto&) {}, false, WM_LBUTTONDOWN, WM_LBUTTONUP},
      {"a right click after the lost release", [](auto&, auto&) {}, false, WM_RBUTTONDOWN, WM_RBUTTONUP},
      {"a pop-up menu opened",
       [&](auto& d, auto& p) {
         // The callback runs while the menu is open, which shows that the capture is dropped
         // before the menu appears and not after it closes.
         d.Menus().ChooseId(0, [&](const auto&) { EXPECT_EQ(GetCapture(), HWND(0)) << "while the menu is open"; });
         TrackPopupMenu(menu, 0, 0, 0, 0, p.left->Handle(), nullptr);
       },
       true, WM_LBUTTONDOWN, WM_LBUTTONUP},
      {"a message box opened",
       [](auto& d, auto& p) {
         d.Dialogs().AnswerBox(IDOK, [](const auto&) { EXPECT_EQ(GetCapture(), HWND(0)) << "while the box is open"; });
         MessageBox(p.left->Handle(), "text", "caption", MB_OK);
       },
       true, WM_LBUTTONDOWN, WM_LBUTTONUP},
      {"a modal dialog opened",
       [](auto& d, auto& p) {
         d.Dialogs().AnswerDialog("", IDOK, [](const auto&) { EXPECT_EQ(GetCapture(), HWND(0)); });
         platform::RunModalDialog({"TAsk", "", p.left->Handle(), nullptr}, [] { return IDOK; });
       },
       true, WM_LBUTTONDOWN, WM_LBUTTONUP},
      {"the holder hidden", [](auto&, auto& p) { ShowWindow(p.left->Handle(), SW_HIDE); }, true, WM_LBUTTONDOWN,
       WM_LBUTTONUP},
      {"the holder's panel disabled", [](auto&, auto& p) { EnableWindow(p.panel.Handle(), FALSE); }, true,
       WM_LBUTTONDOWN, WM_LBUTTONUP},
      {"the holder destroyed", [](auto&, auto& p) { p.left.reset(); }, true, WM_LBUTTONDOWN, WM_LBUTTONUP},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    // A new driver and new panes for each row, so capture, focus and queued input from one case
    // cannot affect the next.
    platform::TestDriver driver;
    CapturePanes panes;
    driver.Mouse(WM_LBUTTONDOWN, panes.top.Handle(), 10, 10);
    driver.ProcessPending();
    // Makes sure that the first press was captured; otherwise the checks below would pass without
    // testing anything.
    ASSERT_EQ(GetCapture(), panes.left->Handle());
    way.act(driver, panes);
    driver.ProcessPending();
    if (way.releasedAtOnce) {
      EXPECT_EQ(GetCapture(), HWND(0));
      // The last row destroys the left pane, so its log is gone and is skipped.
      if (panes.left) {
        EXPECT_EQ(panes.count(*panes.left, WM_CAPTURECHANGED), 1);
      }
    }
    // The right pane starts at x 50, so (60, 20) in the top window is (10, 20) in the pane.
    driver.Mouse(way.down, panes.top.Handle(), 60, 20);
    driver.Mouse(way.up, panes.top.Handle(), 60, 20);
    driver.ProcessPending();
    EXPECT_EQ(mouseOf(panes.right),
              (std::vector<std::pair<UINT, LPARAM>>{{way.down, at(10, 20)}, {way.up, at(10, 20)}}));
    EXPECT_EQ(GetCapture(), HWND(0));
    if (panes.left) {
      // Checked again after the second click, since letting go of the old capture must not notify
      // the holder twice.
      EXPECT_EQ(panes.count(*panes.left, WM_CAPTURECHANGED), 1) << "the holder is told once";
      EXPECT_EQ(panes.count(*panes.left, WM_LBUTTONDOWN), 1);
    }
  }
  DestroyMenu(menu);
}

TEST(MessageCore, ACaptureStaysWhileItsButtonIsHeldOrItsHolderKeepsIt) {
  const auto pressRight = [](HWND top) {
    // Routes the press directly so that the test can state the button mask itself: MK_LBUTTON says
    // the first button is still down, so the capture must hold.
    platform::MouseState::Instance().Route(top, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 60, 20);
  };
  {
    SCOPED_TRACE("a second button pressed while the first is held");
    platform::TestDriver driver;
    CapturePanes panes;
    driver.Mouse(WM_LBUTTONDOWN, panes.top.Handle(), 10, 10);
    driver.ProcessPending();
    pressRight(panes.top.Handle());
    EXPECT_EQ(panes.count(*panes.left, WM_RBUTTONDOWN), 1);
    EXPECT_EQ(GetCapture(), panes.left->Handle());
    EXPECT_TRUE(mouseOf(panes.right).empty());
  }
  {
    SCOPED_TRACE("a holder that keeps the capture past its release, waiting for the click outside");
    platform::TestDriver driver;
    CapturePanes panes;
    // Replaces the fixture's handler, so the release no longer drops the capture.
    panes.left->onMessage = [&](UINT msg, WPARAM, LPARAM, LRESULT&) {
      if (msg == WM_LBUTTONDOWN && GetCapture() == 0) SetCapture(panes.left->Handle());
      return false;
    };
    driver.Mouse(WM_LBUTTONDOWN, panes.top.Handle(), 10, 10);
    driver.Mouse(WM_LBUTTONUP, panes.top.Handle(), 10, 10);
    // Outside the left pane, yet still its click: the holder did receive the release and chose to
    // keep the capture, unlike a holder whose release was lost.
    driver.Mouse(WM_LBUTTONDOWN, panes.top.Handle(), 60, 20);
    driver.ProcessPending();
    EXPECT_EQ(panes.count(*panes.left, WM_LBUTTONDOWN), 2);
    EXPECT_EQ(GetCapture(), panes.left->Handle());
    EXPECT_TRUE(mouseOf(panes.right).empty());
  }
  {
    SCOPED_TRACE("a capture taken with no button held");
    platform::TestDriver driver;
    CapturePanes panes;
    // Without the handler, the press below can neither take nor release the capture, so the result
    // rests on the SetCapture call alone.
    panes.left->onMessage = nullptr;
    SetCapture(panes.left->Handle());
    driver.Mouse(WM_LBUTTONDOWN, panes.top.Handle(), 60, 20);
    driver.ProcessPending();
    // No earlier press is waiting for a release here, so the first press must not be taken as a
    // sign of a lost one.
    EXPECT_EQ(panes.count(*panes.left, WM_LBUTTONDOWN), 1);
    EXPECT_TRUE(mouseOf(panes.right).empty());
  }
}

TEST(MessageCore, WheelGoesToTheFocusWindowWithDeltaAndKeys) {
  platform::TestDriver driver;
  RecordingWindow w;
  SetFocus(w.Handle());
  driver.KeyDown(VK_CONTROL);
  // The point lies outside the 100 by 50 window, so the message can only have been routed by
  // focus. It arrives in lParam unchanged.
  driver.Wheel(-WHEEL_DELTA, POINT{300, 200});
  driver.ProcessPending();
  const auto wheels = w.Only(WM_MOUSEWHEEL);
  ASSERT_EQ(wheels.size(), 1u);
  // HIWORD is unsigned: -120 would read as 65416 without the cast to short.
  EXPECT_EQ(static_cast<short>(HIWORD(wheels[0].wParam)), -WHEEL_DELTA);
  EXPECT_EQ(LOWORD(wheels[0].wParam), MK_CONTROL);
  EXPECT_EQ(wheels[0].lParam, at(300, 200));
}

TEST(MessageCore, ProcessMessagesForRunsTheLoopUntilItsTimeIsUp) {
  platform::TestDriver driver;
  RecordingWindow w;
  SetTimer(w.Handle(), 1, 200, nullptr);
  PostMessage(w.Handle(), UM_TEST, 0, 0);
  platform::ProcessMessagesFor(500);
  EXPECT_EQ(platform::MonotonicMs(), 500u);
  EXPECT_EQ(w.Only(UM_TEST).size(), 1u);
  // The next turn would be at 600, past the 500 ms limit.
  EXPECT_EQ(w.Only(WM_TIMER).size(), 2u);  // at 200 and 400
  EXPECT_EQ(platform::ModalLoopDepth(), 0);
}

}  // namespace

namespace {

TEST(MessageCore, WorkerIsReleasedWhenTheHandlerOfItsSendThrows) {
  platform::TestDriver driver;
  RecordingWindow w;
  w.onMessage = [](UINT msg, WPARAM, LPARAM, LRESULT&) -> bool {
    if (msg == UM_TEST) throw std::runtime_error("handler failed");
    return false;
  };
  LRESULT result = -1;
  std::thread worker([&] { result = SendMessage(w.Handle(), UM_TEST, 0, 0); });
  ASSERT_TRUE(driver.WaitForWork());
  // The exception leaves ProcessPending, but the waiting sender must be released on the way out;
  // if it were not, the join below would hang.
  EXPECT_THROW(driver.ProcessPending(), std::runtime_error);  // reaches the loop's outer handler
  worker.join();
  EXPECT_EQ(result, 0);
}

// The shape of the fake socket poller: a source asked for work on every round.
TEST(MessageCore, LoopSourcesArePolledUntilQuietAndNotAfterRemoval) {
  platform::TestDriver driver;
  RecordingWindow w;
  // Poll returns true when it produced work, which asks for another round. It posts 3, 2 and 1 in
  // turn, then returns false with left at 0 and the loop can settle.
  struct Countdown : platform::LoopSource {
    HWND target = 0;
    int left = 3;
    int polls = 0;
    bool Poll() override {
      ++polls;
      if (left == 0) return false;
      PostMessage(target, UM_TEST, static_cast<WPARAM>(left--), 0);
      return true;
    }
  } source;
  source.target = w.Handle();
  platform::AddLoopSource(&source);
  driver.ProcessPending();
  EXPECT_EQ(w.Only(UM_TEST).size(), 3u);
  // The loop holds a pointer to a local object, so it must be removed before the object goes out
  // of scope.
  platform::RemoveLoopSource(&source);
  // Remembered after removal, so any later poll would show as a difference.
  const int polls = source.polls;
  driver.ProcessPending();
  EXPECT_EQ(source.polls, polls);
}

// The thread sanitizer run (scripts/tsan.sh) reports a race here when the
// source list is changed unguarded while the GUI thread polls it.
TEST(MessageLoop, SourcesAddedFromAWorkerThreadWhileTheLoopPolls) {
  platform::TestDriver driver;
  struct Counter : platform::LoopSource {
    std::atomic<int> polls{0};
    bool Poll() override {
      ++polls;
      return false;
    }
  } sources[8];
  std::atomic<bool> added{false};
  std::thread worker([&] {
    for (auto& s : sources) {
      // None of the sources has been added yet, so removing an unknown one must be harmless; it
      // also makes the worker change the list in both ways.
      platform::RemoveLoopSource(&s);
      platform::AddLoopSource(&s);
    }
    // Set last, so the GUI thread keeps polling for as long as the list is changing.
    added = true;
  });
  while (!added) driver.ProcessPending();
  worker.join();
  // One more round after the join, so that even a source added after the last poll is polled at
  // least once.
  driver.ProcessPending();
  for (auto& s : sources) EXPECT_GE(s.polls.load(), 1);
  // The sources live on this stack frame and must not stay in the list after it ends.
  for (auto& s : sources) platform::RemoveLoopSource(&s);
}

}  // namespace

namespace {

TEST(MessageCore, AWindowEndsItselfAfterItsOwnHandlerReturned) {
  platform::TestDriver driver;
  std::vector<std::string> log;
  struct SelfClosing : RecordingWindow {
    std::vector<std::string>* log;
    explicit SelfClosing(std::vector<std::string>* l) : log(l) {
      onMessage = [this](UINT msg, WPARAM, LPARAM, LRESULT&) {
        // Deleting directly would destroy the object, and this very handler, while they are
        // running. The task is queued behind messages already waiting, so the UM_TEST posted
        // earlier still finds the object alive.
        if (msg == WM_CLOSE) PostTask([this] { delete this; });
        if (msg == UM_TEST) log->push_back("late message");
        return msg == WM_CLOSE || msg == UM_TEST;
      };
    }
    ~SelfClosing() override { log->push_back("deleted"); }
  };
  // Not owned by the test: the object deletes itself during ProcessPending, so the pointer must
  // not be used afterwards and the handle is saved first.
  auto* w = new SelfClosing(&log);
  const HWND h = w->Handle();
  PostMessage(h, WM_CLOSE, 0, 0);
  PostMessage(h, UM_TEST, 0, 0);  // queued before the deletion: still handled by a live object
  driver.ProcessPending();
  EXPECT_EQ(log, (std::vector<std::string>{"late message", "deleted"}));
  EXPECT_FALSE(IsWindow(h));
}

}  // namespace

namespace {

// A modal loop waiting for data that a loopback peer delivers through a loop
// source is not rushed past it by the fake clock: the peer here answers on
// the fifth poll, well inside the real-time slices the idle loop grants.
TEST(MessageCore, IdleModalLoopGivesLoopSourcesTimeBeforeJumpingTheClock) {
  platform::TestDriver driver;
  RecordingWindow w;
  struct SlowPeer : platform::LoopSource {
    int polls = 0;
    bool answered = false;
    // Counts polls until the fifth, then sets answered and returns true that one time. Afterwards
    // the first test fails, so the count stops and it returns false.
    bool Poll() override { return !answered && ++polls == 5 && (answered = true); }
  } peer;
  platform::AddLoopSource(&peer);
  // If the idle loop jumped straight to the next timer, the clock would read 60000 and WM_TIMER
  // would be recorded; both checks below rule that out.
  SetTimer(w.Handle(), 1, 60'000, nullptr);  // a time-out far away in fake time
  EXPECT_EQ(platform::RunModalLoop([&] { return peer.answered; }), 0);
  // Removed before the local peer goes out of scope, as the loop keeps a pointer to it.
  platform::RemoveLoopSource(&peer);
  EXPECT_TRUE(w.Only(WM_TIMER).empty());
  EXPECT_EQ(platform::MonotonicMs(), 0u);
}

}  // namespace
