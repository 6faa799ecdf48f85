// Window subclassing, hover tracking, cursor and window-state functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/windows/EWnd.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinApi.h"
#include "platform/windows/WindowLong.h"
#include "platform/windows/WindowState.h"

namespace {

// A message above WM_USER has no system meaning, so just the test procedures react to it.
constexpr UINT UM_PROBE = WM_USER + 40;

// A window that logs the probe message and shows other messages to a hook before the normal
// handling. The log belongs to the test and must outlive the window, so tests declare it first.
class LogWindow : public platform::Window {
 public:
  // The rectangle is given by its edges and turned into a size: {10, 10, 60, 40} makes a window of
  // 50 by 30 at (10, 10). The hook is still empty during creation, so it sees none of the creation
  // messages.
  explicit LogWindow(std::vector<std::string>* log, HWND parent = 0, RECT r = {0, 0, 100, 50}) : log_(log) {
    platform::WindowParams params;
    params.parent = parent;
    params.x = r.left;
    params.y = r.top;
    params.width = r.right - r.left;
    params.height = r.bottom - r.top;
    params.style = WS_VISIBLE;
    CreateHandle(params);
  }
  // Destroying the handle here, while the object is still a LogWindow, lets messages sent on the
  // way reach its own WndProc. From the base destructor they would no longer be dispatched to it.
  ~LogWindow() override { DestroyHandle(); }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == UM_PROBE) {
      log_->push_back("object");
      // The probe ends here with a result of its own, so a sender can tell that the answer came
      // from the object and not from a subclass procedure.
      return 7;
    }
    // The hook's work is done before the base class acts, and it cannot change the result.
    if (onMessage) onMessage(msg, wParam, lParam);
    return platform::Window::WndProc(msg, wParam, lParam);
  }
  std::function<void(UINT, WPARAM, LPARAM)> onMessage;

 private:
  std::vector<std::string>* log_;
};

// Two nested subclass procedures, each remembering the one it replaced.
std::vector<std::string>* gLog = nullptr;
// A plain procedure carries no state, so what each one must call next is kept in globals. Once the
// chain stands, this holds InnerProc and the next one the window's original procedure.
WNDPROC gOuterPrev = nullptr;
WNDPROC gInnerPrev = nullptr;

LRESULT InnerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == UM_PROBE) gLog->push_back("inner");
  return CallWindowProcA(gInnerPrev, h, msg, w, l);
}

LRESULT OuterProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == UM_PROBE) {
    gLog->push_back("outer");
    if (w == 1) return 99;  // swallowed: the procedures underneath never see it
  }
  return CallWindowProcA(gOuterPrev, h, msg, w, l);
}

TEST(Subclassing, ChainsCallThePreviousProcedureAndUnwindInOrder) {
  platform::TestDriver driver;
  std::vector<std::string> log;
  gLog = &log;
  LogWindow w(&log);
  const HWND h = w.Handle();

  // Each call returns the procedure it replaced. Since InnerProc goes in first and OuterProc
  // second, the last one installed sees messages first.
  gInnerPrev = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&InnerProc)));
  gOuterPrev = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OuterProc)));
  ASSERT_NE(gInnerPrev, nullptr);
  EXPECT_EQ(gOuterPrev, &InnerProc);
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&OuterProc));

  // The object's 7 travels back through both CallWindowProcA calls unchanged.
  EXPECT_EQ(SendMessage(h, UM_PROBE, 0, 0), 7);
  EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner", "object"}));
  log.clear();
  EXPECT_EQ(SendMessage(h, UM_PROBE, 1, 0), 99);
  PostMessage(h, UM_PROBE, 0, 0);  // queued messages take the same chain
  driver.ProcessPending();
  // The first "outer" is the swallowed message, which returned 99 and went no deeper. The other
  // three entries come from the posted one.
  EXPECT_EQ(log, (std::vector<std::string>{"outer", "outer", "inner", "object"}));

  // Putting back the remembered procedures unwinds the chain.
  SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gOuterPrev));
  // The chain is undone in the reverse order of installing: first OuterProc gives way to
  // InnerProc, then InnerProc to the original. The other way round would put InnerProc back in
  // front.
  SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gInnerPrev));
  log.clear();
  SendMessage(h, UM_PROBE, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"object"}));
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(gInnerPrev));
  // The log is a local of this test, so the global must not keep pointing at it.
  gLog = nullptr;
}

LRESULT CountingProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == UM_PROBE) gLog->push_back("sub");
  return CallWindowProcA(gInnerPrev, h, msg, w, l);
}

TEST(Subclassing, ClassWindowsAndUserDataAndRefusals) {
  platform::TestDriver driver;
  std::vector<std::string> log;
  gLog = &log;
  // The same chain is tried on a window of the EWnd class, whose object must still get the probe
  // after the subclass procedure.
  struct Pane : EWnd {
    std::vector<std::string>* log;
    LRESULT WndProc(UINT msg, WPARAM w, LPARAM l) override {
      if (msg == UM_PROBE) log->push_back("ewnd");
      return EWnd::WndProc(msg, w, l);
    }
  } pane;
  pane.log = &log;
  ASSERT_TRUE(pane.Create(0, WS_VISIBLE, 0, 0, 20, 20, 0));
  // The handle is copied because the test goes on using it after the window is destroyed.
  const HWND h = pane.m_hWnd;
  gInnerPrev = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
  SendMessage(h, UM_PROBE, 0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"sub", "ewnd"}));

  // The call returns the previous value, which is 0 on a window that never had user data.
  EXPECT_EQ(SetWindowLongPtrA(h, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_USERDATA), 1234);
  EXPECT_EQ(SetWindowLongPtrA(h, GWLP_WNDPROC, 0), 0);  // a null procedure is refused...
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&CountingProc));  // ...and changes nothing
  EXPECT_EQ(GetWindowLongPtrA(h, 12345), 0);
  pane.Destroy();  // the destroy messages still reach the object through the chain
  // Once the window is gone its user data goes too: 1234 was stored, yet the old handle reads 0,
  // and storing again is refused.
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_USERDATA), 0);
  EXPECT_EQ(SetWindowLongPtrA(h, GWLP_USERDATA, 1), 0);
  gLog = nullptr;
}

struct MouseSeen {
  UINT msg;
  LPARAM lParam;
  bool operator==(const MouseSeen&) const = default;
};

// Packs a point as mouse messages do, with x in the low word and y in the high word: at(5, 4) is
// 0x00040005.
LPARAM at(int x, int y) { return static_cast<LPARAM>(MAKELONG(x, y)); }

TEST(HoverTracking, HoverComesOnceAfterTheMouseRestsAndMovesStartTheWaitAgain) {
  platform::TestDriver driver;
  std::vector<std::string> log;
  LogWindow top(&log);
  LogWindow child(&log, top.Handle(), RECT{10, 10, 60, 40});
  std::vector<MouseSeen> seen;
  bool armed = false;
  child.onMessage = [&](UINT msg, WPARAM, LPARAM l) {
    if (msg == WM_MOUSEHOVER || msg == WM_MOUSELEAVE) seen.push_back({msg, l});
    // Tracking is asked for on the first move alone. The second move therefore shows that the
    // waiting time starts again without a new request.
    if (msg == WM_MOUSEMOVE && !armed) {
      armed = true;
      TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER | TME_LEAVE, child.Handle(), HOVER_DEFAULT};
      EXPECT_TRUE(TrackMouseEvent(&tme));
    }
  };
  // Mouse positions are given relative to the top window. The child begins at (10, 10), so (15,
  // 14) there is (5, 4) in the child, the point the hover reports.
  driver.Mouse(WM_MOUSEMOVE, top.Handle(), 12, 12);
  driver.RunFor(300);
  driver.Mouse(WM_MOUSEMOVE, top.Handle(), 15, 14);  // moved: the 400 ms start again
  driver.RunFor(300);
  EXPECT_TRUE(seen.empty());
  // By now 700 ms have passed since the first move but 400 since the second, which is what counts.
  // After 300 ms nothing was due.
  driver.RunFor(100);
  EXPECT_EQ(seen, (std::vector<MouseSeen>{{WM_MOUSEHOVER, at(5, 4)}}));
  driver.RunFor(2000);  // one report per request
  EXPECT_EQ(seen.size(), 1u);

  TRACKMOUSEEVENT query{sizeof query, TME_QUERY, 0, 0};
  ASSERT_TRUE(TrackMouseEvent(&query));
  EXPECT_EQ(query.dwFlags, TME_LEAVE);  // hover is spent, leave still armed
  EXPECT_EQ(query.hwndTrack, child.Handle());

  // Asking again and leaving before the time is up: only the leave comes.
  TRACKMOUSEEVENT again{sizeof again, TME_HOVER, child.Handle(), 50};
  ASSERT_TRUE(TrackMouseEvent(&again));
  // The point lies past the child's right edge at 60 and its bottom edge at 40, but still inside
  // the 100 by 50 parent. The leave request from the first round is still armed and is what
  // reports here.
  driver.Mouse(WM_MOUSEMOVE, top.Handle(), 80, 45);  // outside the child
  // Waits twice the 50 ms asked for, so a hover that survived the leave would show up.
  driver.RunFor(100);
  EXPECT_EQ(seen, (std::vector<MouseSeen>{{WM_MOUSEHOVER, at(5, 4)}, {WM_MOUSELEAVE, 0}}));
}

TEST(HoverTracking, RefusesWhatItDoesNotCarryOut) {
  platform::TestDriver driver;
  std::vector<std::string> log;
  LogWindow w(&log);
  struct Row {
    DWORD flags;
    HWND hwnd;
    BOOL expected;
  };
  // Cancelling a leave that was never requested succeeds. An unsupported flag spoils the whole
  // request even beside a supported one, and neither empty flags nor an unknown window are
  // accepted.
  const Row rows[] = {
      {TME_HOVER, w.Handle(), TRUE},
      {TME_LEAVE | TME_CANCEL, w.Handle(), TRUE},
      {0x10 /* non-client */ | TME_LEAVE, w.Handle(), FALSE},
      {0, w.Handle(), FALSE},
      {TME_LEAVE, 987654, FALSE},
  };
  for (const Row& row : rows) {
    TRACKMOUSEEVENT tme{sizeof tme, row.flags, row.hwnd, HOVER_DEFAULT};
    EXPECT_EQ(TrackMouseEvent(&tme), row.expected) << "flags " << row.flags;
  }
  EXPECT_FALSE(TrackMouseEvent(nullptr));
}

TEST(Cursor, TheWindowUnderTheMouseChoosesItAndItsParentMayDecideFirst) {
  platform::TestDriver driver;
  std::vector<int> applied;
  // The sink collects the id of each cursor applied. It refers to a local list, so it has to be
  // removed before the test ends.
  platform::SetCursorSink([&](int id) { applied.push_back(id); });
  std::vector<std::string> log;
  LogWindow page(&log, 0, RECT{100, 50, 400, 250});
  LogWindow pane(&log, page.Handle(), RECT{0, 0, 150, 200});
  // The page shows a split cursor over the 4-pixel edge at the pane's right side.
  page.onMessage = [&](UINT msg, WPARAM, LPARAM) {
    if (msg != WM_SETCURSOR) return;
    POINT p{};
    GetCursorPos(&p);
    // The position comes in screen coordinates, while the edge is known in the page's own. With
    // the page at (100, 50), a screen x of 249 becomes 149, inside the range 148 to 151.
    ScreenToClient(page.Handle(), &p);
    if (p.x >= 148 && p.x < 152) SetCursor(LoadCursorA(nullptr, IDC_SIZEWE));
  };
  struct Row {
    int x, y;
    const char* expected;
  };
  // The points lie in the pane, on the split edge and in the bare page. At x = 149 the mouse is
  // still over the pane, which is 150 wide, so the page gets its say just because the parent is
  // asked first.
  const Row rows[] = {{20, 20, IDC_ARROW}, {149, 30, IDC_SIZEWE}, {200, 30, IDC_ARROW}};
  for (const Row& row : rows) {
    driver.Mouse(WM_MOUSEMOVE, page.Handle(), row.x, row.y);
    driver.ProcessPending();
    POINT screen{};
    ASSERT_TRUE(GetCursorPos(&screen));
    EXPECT_EQ(screen.x, 100 + row.x);
    EXPECT_EQ(screen.y, 50 + row.y);
  }
  // The page's choice is overwritten by the default arrow (it answered FALSE),
  // so it shows only while its edge is under the mouse.
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));
  // This is the id of IDC_SIZEWE. Looking through the whole record finds it although the arrow has
  // since replaced it.
  EXPECT_NE(std::find(applied.begin(), applied.end(), 32644), applied.end());
  EXPECT_EQ(LoadCursorA(nullptr, reinterpret_cast<const char*>(1)), nullptr);
  platform::SetCursorSink(nullptr);
}

TEST(WindowState, MaximiseFillsTheWorkAreaOfItsMonitorAndRestoreComesBack) {
  platform::TestDriver driver;
  platform::SetMonitors(
      {{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}}, {RECT{1920, 0, 3200, 1024}, RECT{1920, 30, 3200, 1024}}});
  std::vector<std::string> log;
  // The frame's left edge at 2000 is past 1920, where the second monitor begins, so maximising has
  // to use that monitor's work area and not the primary one's.
  LogWindow frame(&log, 0, RECT{2000, 100, 2640, 560});  // on the second monitor
  std::vector<std::pair<WPARAM, LPARAM>> sizes;
  frame.onMessage = [&](UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_SIZE) sizes.emplace_back(w, l);
  };
  ShowWindow(frame.Handle(), SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(frame.Handle()));
  RECT r{};
  GetWindowRect(frame.Handle(), &r);
  EXPECT_EQ(r.left, 1920);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right, 3200);
  ASSERT_FALSE(sizes.empty());
  // The client size is that of the work area: 3200 - 1920 = 1280 wide and 1024 - 30 = 994 high.
  EXPECT_EQ(sizes.back().second, static_cast<LPARAM>(MAKELONG(1280, 994)));

  WINDOWPLACEMENT wp{sizeof wp, 0, 0, {}, {}, {}};
  ASSERT_TRUE(GetWindowPlacement(frame.Handle(), &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_MAXIMIZE));
  // While maximised the window starts at 1920, but the placement still holds the normal position,
  // which a later restore needs.
  EXPECT_EQ(wp.rcNormalPosition.left, 2000);

  ShowWindow(frame.Handle(), SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(frame.Handle()));
  // One restore leads from minimised straight to the normal place, although the window was
  // maximised before it was minimised.
  ShowWindow(frame.Handle(), SW_RESTORE);
  EXPECT_FALSE(IsIconic(frame.Handle()) || IsZoomed(frame.Handle()));
  GetWindowRect(frame.Handle(), &r);
  EXPECT_EQ(r.left, 2000);
  EXPECT_EQ(r.bottom, 560);

  MONITORINFO info{sizeof info, {}, {}, 0};
  ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(frame.Handle(), MONITOR_DEFAULTTONULL), &info));
  EXPECT_EQ(info.dwFlags, 0u);
  EXPECT_EQ(MonitorFromPoint(POINT{5000, 10}, MONITOR_DEFAULTTONULL), nullptr);
  // The point is left of both monitors, so the nearest one is the primary at x = 0. The point at x
  // = 5000 above had no fallback and gave null.
  ASSERT_TRUE(GetMonitorInfoA(MonitorFromPoint(POINT{-50, 10}, MONITOR_DEFAULTTONEAREST), &info));
  EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  // The system-wide work area is the primary monitor's, even though the frame stands on the
  // second.
  EXPECT_EQ(work.bottom, 1040);
  // Ends the two-monitor setup, so that later tests do not inherit it.
  platform::SetMonitors({});
}

TEST(WindowState, ForegroundChangesTellBothWindowsAndEnableIsKept) {
  platform::TestDriver driver;
  std::vector<std::string> log;
  LogWindow a(&log);
  LogWindow b(&log);
  std::vector<std::pair<char, WPARAM>> activations;
  a.onMessage = [&](UINT msg, WPARAM w, LPARAM) {
    if (msg == WM_ACTIVATE) activations.emplace_back('a', w);
  };
  b.onMessage = [&](UINT msg, WPARAM w, LPARAM) {
    if (msg == WM_ACTIVATE) activations.emplace_back('b', w);
  };
  EXPECT_TRUE(SetForegroundWindow(a.Handle()));
  EXPECT_TRUE(SetForegroundWindow(b.Handle()));
  EXPECT_EQ(GetForegroundWindow(), b.Handle());
  // The window losing the foreground hears of it before the new one is told, so at no moment have
  // both been told they are active.
  EXPECT_EQ(activations, (std::vector<std::pair<char, WPARAM>>{{'a', 1}, {'a', 0}, {'b', 1}}));
  EXPECT_FALSE(SetForegroundWindow(123456));
  // The result tells whether the window was disabled before, not whether the call worked: FALSE
  // for the enabled window, then TRUE when it is enabled again.
  EXPECT_FALSE(EnableWindow(a.Handle(), FALSE));
  EXPECT_FALSE(IsWindowEnabled(a.Handle()));
  EXPECT_TRUE(EnableWindow(a.Handle(), TRUE));
  EXPECT_TRUE(GetWindowLongPtrA(a.Handle(), GWL_STYLE) & WS_VISIBLE);
}

TEST(WindowState, HitTestAnswersChooseMoveOrTheEdgesToSize) {
  struct Row {
    LRESULT hit;
    platform::FrameAction::Kind kind;
    bool left, top, right, bottom;
  };
  using K = platform::FrameAction;
  // A corner sets its two adjoining edges, a side just one. Moving and the answers without an
  // action set none.
  const Row rows[] = {
      {HTCLIENT, K::kNone, false, false, false, false},  {HTCAPTION, K::kMove, false, false, false, false},
      {HTLEFT, K::kResize, true, false, false, false},   {HTBOTTOMRIGHT, K::kResize, false, false, true, true},
      {HTTOPLEFT, K::kResize, true, true, false, false}, {HTTOPRIGHT, K::kResize, false, true, true, false},
      {HTNOWHERE, K::kNone, false, false, false, false}, {HTTRANSPARENT, K::kNone, false, false, false, false},
  };
  for (const Row& row : rows) {
    const platform::FrameAction a = platform::FrameActionForHit(row.hit);
    EXPECT_EQ(a.kind, row.kind) << row.hit;
    // Comparing the four edges as one tuple also catches an edge set in addition to the right
    // ones.
    EXPECT_EQ(std::make_tuple(a.left, a.top, a.right, a.bottom),
              std::make_tuple(row.left, row.top, row.right, row.bottom))
        << row.hit;
  }
}

}  // namespace
