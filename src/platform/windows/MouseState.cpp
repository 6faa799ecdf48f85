/*
 * Turns raw mouse input into messages for one target window, while keeping the capture, leave and
 * hover requests that influence the choice. RouteTo settles a stale capture first, then picks the
 * target, sends any overdue leave and the cursor query, updates the hover wait and dispatches the
 * message last. Handlers run inside these steps and may call SetCapture or TrackMouseEvent, so
 * state is updated before the deliveries that report it. The free functions at the end check their
 * arguments and pass on to the single MouseState.
 */
#include "platform/windows/MouseState.h"

#include <atomic>

#include "platform/clock/Clock.h"
#include "platform/clock/TimerTable.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"

namespace platform {
namespace {

// Atomic because reading or noting the tick makes no GUI-thread check; 0 until the first
// NoteInput.
std::atomic<DWORD> gLastInputTick{0};

// The hover wait is a timer of the tracked window under an id no program
// timer uses (the system's ids are small numbers).
constexpr std::uintptr_t kHoverTimerId = 0x484F5652;

// Right and bottom edges are outside, so of two windows that touch, only one holds a point on the
// shared edge.
bool contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Each coordinate is cut to 16 bits, so a point left of a capturing window survives: x = -5
// becomes 0xFFFB, which reads back as -5 when taken as a signed short.
LPARAM pointParam(POINT p) { return static_cast<LPARAM>(MAKELONG(p.x & 0xFFFF, p.y & 0xFFFF)); }

constexpr WPARAM kButtons = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON;

// The button a press, release or double click is about (0 for a move).
WPARAM buttonOf(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      return MK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      return MK_RBUTTON;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      return MK_MBUTTON;
    default:
      return 0;
  }
}

bool isRelease(UINT msg) { return msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP; }

}  // namespace

MouseState& MouseState::Instance() {
  static MouseState* s = new MouseState;
  return *s;
}

HWND MouseState::SetCapture(HWND hwnd) {
  const HWND old = capture_;
  // Runs before the early return, so a window that captures again while it already holds the
  // capture gets a fresh record of the held buttons.
  captureHeld_ = hwnd != 0 ? held_ : 0;
  if (old == hwnd) return old;
  // Changed before the old holder is told, so its handler already sees the new capture.
  capture_ = hwnd;
  if (old != 0) WindowRegistry::Instance().Deliver(old, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(hwnd));
  return old;
}

void MouseState::ReleaseCapture() { SetCapture(0); }

void MouseState::Withdraw(HWND hwnd) {
  // Walks up from the capturing window, so withdrawing a parent also ends a capture held by its
  // child.
  for (HWND h = capture_; h != 0; h = GetParent(h))
    if (h == hwnd) {
      ReleaseCapture();
      return;
    }
}

void MouseState::sendLeave() {
  const HWND tracked = leaveTracked_;
  // Cleared before the delivery: a handler that asks for leave tracking again keeps its new
  // request.
  leaveTracked_ = 0;
  if (tracked != 0) WindowRegistry::Instance().Deliver(tracked, WM_MOUSELEAVE, 0, 0);
}

void MouseState::LeftTopLevel() {
  // While a window holds the capture, both requests stay in place; a later routed message settles
  // them.
  if (capture_ == 0) {
    cancelHover();
    sendLeave();
  }
}

void MouseState::TrackHover(HWND hwnd, UINT hoverMs) {
  cancelHover();
  // A zero window or time has only the effect of the cancel above.
  if (hwnd == 0 || hoverMs == 0) return;
  hoverTracked_ = hwnd;
  hoverMs_ = hoverMs;
  armHover(hoverPoint_);
}

void MouseState::cancelHover() {
  if (hoverTracked_ != 0) KillTimer(hoverTracked_, kHoverTimerId);
  hoverTracked_ = 0;
  hoverMs_ = 0;
}

void MouseState::armHover(POINT local) {
  hoverPoint_ = local;
  // The same window and id are used each time, so a move replaces the running timer and the full
  // wait starts over.
  SetTimer(hoverTracked_, kHoverTimerId, hoverMs_, &MouseState::hoverDue);
}

void MouseState::hoverDue(HWND hwnd, UINT, std::uintptr_t, DWORD) {
  MouseState& self = Instance();
  if (self.hoverTracked_ != hwnd) return;
  const POINT p = self.hoverPoint_;
  self.cancelHover();  // one report per request, as the controls expect
  MSG m{hwnd, WM_MOUSEHOVER, 0, pointParam(p), GetTickCount(), p};
  DispatchQueuedMessage(m);
}

void MouseState::Route(HWND topLevel, UINT msg, WPARAM keys, int x, int y) {
  RouteTo(topLevel, 0, {}, msg, keys, x, y);
}

void MouseState::RouteTo(HWND topLevel, HWND under, POINT underLocal, UINT msg, WPARAM keys, int x, int y) {
  RECT frame{};
  GetWindowRect(topLevel, &frame);
  const POINT screen{frame.left + x, frame.top + y};
  lastScreen_ = screen;
  // Example for the check below: the left button (1) was held at capture and its release got lost.
  // A new left press has keys 1; without its own bit 0 remains, so the capture is dropped. A right
  // press (2) with left still down has keys 3, leaves 1, and the capture stays.
  const WPARAM button = buttonOf(msg);
  // A press that finds none of the capture's buttons held: their release went
  // elsewhere. Moves are not trusted for this (not every source reports held
  // buttons on them).
  if (capture_ != 0 && button != 0 && !isRelease(msg) && captureHeld_ != 0 && (keys & ~button & captureHeld_) == 0)
    ReleaseCapture();
  // Stored before dispatch, because a handler that captures during this press copies it into
  // captureHeld_.
  held_ = keys & kButtons;
  // Once the last of these bits is gone, the stale check no longer applies and the capture lasts
  // until it is released explicitly.
  if (isRelease(msg)) captureHeld_ &= ~button;
  POINT local{x, y};
  // Read after the possible release above, so the press that exposed a stale capture goes to the
  // window under the pointer.
  HWND target = capture_;
  if (target != 0) {
    // The capturing window need not lie inside the window the mouse is over.
    local = screen;
    ScreenToClient(target, &local);
  } else if (under != 0) {
    target = under;
    local = underLocal;
  } else {
    target = ChildWindowFromPointDeep(topLevel, POINT{x, y}, &local);
  }
  // The old window hears of the leave before the new one gets anything; during a capture the leave
  // is held back.
  if (leaveTracked_ != 0 && leaveTracked_ != target && capture_ == 0) sendLeave();
  // The window under the mouse chooses the cursor first (not while captured).
  if (capture_ == 0 && target != 0)
    WindowRegistry::Instance().Deliver(target, WM_SETCURSOR, static_cast<WPARAM>(target),
                                       static_cast<LPARAM>(MAKELONG(HTCLIENT, msg)));
  // Only moves restart the wait; a press or release in the tracked window lets it run on.
  if (hoverTracked_ != 0) {
    if (hoverTracked_ != target)
      cancelHover();
    else if (msg == WM_MOUSEMOVE)
      armHover(local);
  } else if (target != 0) {
    hoverPoint_ = local;  // where a hover request made now starts from
  }
  // The parameter carries the point in the target's coordinates, while the last field keeps the
  // top-level window's.
  MSG m{target, msg, keys, pointParam(local), GetTickCount(), POINT{x, y}};
  DispatchQueuedMessage(m);
}

// Unlike Withdraw, this drops the window from the state without delivering anything to it.
void MouseState::Forget(HWND hwnd) {
  if (capture_ == hwnd) {
    capture_ = 0;
    captureHeld_ = 0;
  }
  if (leaveTracked_ == hwnd) leaveTracked_ = 0;
  if (hoverTracked_ == hwnd) hoverTracked_ = 0;  // its timers die with it
}

void MouseState::Reset() {
  // Timers are not killed here; a hover timer that still fires finds no matching window in
  // hoverDue and does nothing.
  capture_ = leaveTracked_ = hoverTracked_ = 0;
  held_ = captureHeld_ = 0;
  hoverMs_ = 0;
}

HWND ChildWindowFromPointDeep(HWND root, POINT point, POINT* childPoint) {
  auto& registry = WindowRegistry::Instance();
  HWND found = root;
  POINT local = point;
  // Each pass goes down one level and stops when no child holds the point. A hidden child is never
  // entered, so its descendants cannot be found either. The root itself is not tested.
  for (bool descended = true; descended;) {
    descended = false;
    HWND hit = 0;
    for (HWND h : registry.LiveHandles()) {  // creation order: the last hit lies on top
      auto rec = registry.Find(h);
      if (rec && rec->parent == found && rec->visible && rec->hostShown && contains(rec->rect, local)) hit = h;
    }
    if (hit != 0) {
      auto rec = registry.Find(hit);
      // Rectangles are relative to the parent: point (15, 26) in a child placed at (10, 20)
      // becomes (5, 6) for the next level.
      local = POINT{local.x - rec->rect.left, local.y - rec->rect.top};
      found = hit;
      descended = true;
    }
  }
  if (childPoint) *childPoint = local;
  return found;
}

DWORD LastInputTick() { return gLastInputTick.load(); }
void NoteInput() { gLastInputTick.store(GetTickCount()); }

}  // namespace platform

using platform::MouseState;

HWND SetCapture(HWND hwnd) {
  platform::AssertGuiThread("SetCapture");
  // A dead window leaves the current capture alone, whereas 0 passes through and releases it.
  if (hwnd != 0 && !IsWindow(hwnd)) return 0;
  return MouseState::Instance().SetCapture(hwnd);
}

BOOL ReleaseCapture() {
  platform::AssertGuiThread("ReleaseCapture");
  MouseState::Instance().ReleaseCapture();
  return TRUE;
}

HWND GetCapture() { return MouseState::Instance().Capture(); }

BOOL TrackMouseEvent(TRACKMOUSEEVENT* event) {
  platform::AssertGuiThread("TrackMouseEvent");
  if (event == nullptr) return FALSE;
  MouseState& mouse = MouseState::Instance();
  if (event->dwFlags & TME_QUERY) {
    const HWND leave = mouse.LeaveTracked();
    const HWND hover = mouse.HoverTracked();
    event->dwFlags = (leave ? TME_LEAVE : 0) | (hover ? TME_HOVER : 0);
    // When both kinds are tracked, the window named is the one waiting for the leave.
    event->hwndTrack = leave ? leave : hover;
    event->dwHoverTime = hover ? mouse.HoverTimeMs() : 0;
    return TRUE;
  }
  // Anything else (non-client tracking) is not carried out, so it is refused.
  constexpr DWORD kKnown = TME_HOVER | TME_LEAVE | TME_CANCEL;
  // The cancel flag needs at least one kind beside it; alone it is refused.
  if ((event->dwFlags & ~kKnown) != 0 || !(event->dwFlags & (TME_HOVER | TME_LEAVE))) return FALSE;
  if (!IsWindow(event->hwndTrack)) return FALSE;
  const bool cancel = (event->dwFlags & TME_CANCEL) != 0;
  const HWND hwnd = event->hwndTrack;
  // Both kinds may come in one request. A cancel touches only a request of the same window, so one
  // control cannot end another's tracking, and the result is TRUE either way.
  if (event->dwFlags & TME_LEAVE) {
    if (!cancel)
      mouse.TrackLeave(hwnd);
    else if (mouse.LeaveTracked() == hwnd)
      mouse.TrackLeave(0);
  }
  if (event->dwFlags & TME_HOVER) {
    if (!cancel)
      mouse.TrackHover(hwnd, event->dwHoverTime == HOVER_DEFAULT ? kDefaultHoverMs : event->dwHoverTime);
    else if (mouse.HoverTracked() == hwnd)
      mouse.TrackHover(0, 0);
  }
  return TRUE;
}

BOOL GetLastInputInfo(LASTINPUTINFO* info) {
  if (info == nullptr) return FALSE;
  info->dwTime = platform::LastInputTick();
  return TRUE;
}
