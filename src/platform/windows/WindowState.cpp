/*
 * Answers Win32-style window, monitor, cursor and DC calls from two stores: the per-window records
 * in WindowRegistry and one process-wide StateData. Show state and the normal rectangle live in
 * the window's record, while the monitor list, active window and cursor live in StateData.
 * Placement changes run through ApplyShowState, which asks the monitor functions for the maximised
 * rectangle. Monitor lookups narrow from window to rectangle to point and end in a handle that
 * GetMonitorInfoA turns back into a list entry. The shared state has no lock, so calls must stay
 * on one thread.
 */
#include "platform/windows/WindowState.h"

#include <algorithm>

#include "platform/painting/WindowDcProvider.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/WindowRegistry.h"

namespace platform {
namespace {

struct StateData {
  std::vector<MonitorArea> monitors;
  std::function<void(int)> cursorSink;
  HCURSOR cursor = nullptr;
  HWND foreground = 0;
};

StateData& data() {
  // Allocated once and not deleted, so code that runs during static destruction can still reach
  // the state.
  static auto* d = new StateData;
  return *d;
}

const std::vector<MonitorArea>& monitorList() {
  static const std::vector<MonitorArea> kDefault{{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}}};
  // The result has at least one entry, which front() and handleOf(0) below rely on. It is a
  // reference into live state, so SetMonitors must not run while a caller still uses it.
  return data().monitors.empty() ? kDefault : data().monitors;
}

// Monitor handles are 1-based indexes into the list.
HMONITOR handleOf(std::size_t index) { return reinterpret_cast<HMONITOR>(index + 1); }

bool contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Squared distance is enough for comparing monitors and needs no root. Right and bottom edges are
// exclusive, hence the + 1: for a monitor ending at 1920, x = 1920 is already 1 pixel outside.
long distanceTo(const RECT& r, POINT p) {
  const long dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
  const long dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
  return dx * dx + dy * dy;
}

void moveTo(HWND hwnd, const RECT& r) { MoveWindow(hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE); }

// Where a maximised window goes: a child fills its parent's client area, a
// top-level window the work area of its monitor.
RECT maximisedRect(HWND hwnd, const WindowRecord& rec) {
  RECT r{};
  if (rec.parent != 0) {
    GetClientRect(rec.parent, &r);
    return r;
  }
  // MONITOR_DEFAULTTONEAREST yields a handle even for a window off every monitor, so
  // GetMonitorInfoA finds an entry and fills rcWork.
  MONITORINFO info{sizeof info, {}, {}, 0};
  GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcWork;
}

}  // namespace

// Relies on the edge and corner codes being contiguous, 10 to 17. A corner sets two flags:
// HTTOPLEFT (13) gives left and top. Codes outside the range, other than the caption, keep the
// default kNone.
FrameAction FrameActionForHit(LRESULT hit) {
  FrameAction a;
  if (hit == HTCAPTION) {
    a.kind = FrameAction::kMove;
    return a;
  }
  if (hit < HTLEFT || hit > HTBOTTOMRIGHT) return a;
  a.kind = FrameAction::kResize;
  a.left = hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
  a.right = hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT;
  a.top = hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
  a.bottom = hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT;
  return a;
}

void SetMonitors(std::vector<MonitorArea> monitors) { data().monitors = std::move(monitors); }
std::vector<MonitorArea> Monitors() { return monitorList(); }
void SetCursorSink(std::function<void(int)> sink) { data().cursorSink = std::move(sink); }

// Reduces the command to one of three states and acts on a real change alone. An unrecognised
// command leaves `to` equal to `from` and so does nothing.
void ApplyShowState(HWND hwnd, int cmd) {
  auto rec = WindowRegistry::Instance().Find(hwnd);
  if (!rec) return;
  const int from = rec->showState;
  int to = from;
  if (cmd == SW_MAXIMIZE) to = SW_MAXIMIZE;
  if (cmd == SW_MINIMIZE) to = SW_MINIMIZE;
  if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) to = SW_SHOWNORMAL;
  if (to == from) return;
  // Saved on leaving the normal state alone. Going from maximised to minimised must keep the older
  // rectangle, or a later restore would bring back the maximised size.
  if (from == SW_SHOWNORMAL) rec->normalRect = rec->rect;
  // Set before the move or message below, so that IsIconic and IsZoomed already give the new
  // answer to code running inside them.
  rec->showState = to;
  if (to == SW_MAXIMIZE) {
    moveTo(hwnd, maximisedRect(hwnd, *rec));
  } else if (to == SW_SHOWNORMAL) {
    moveTo(hwnd, rec->normalRect);
  } else {
    // Minimising leaves the rectangle as it is; the window just hears WM_SIZE.
    WindowRegistry::Instance().Deliver(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
  }
}

}  // namespace platform

using platform::WindowRegistry;

BOOL IsIconic(HWND hwnd) {
  auto rec = WindowRegistry::Instance().Find(hwnd);
  return rec && rec->showState == SW_MINIMIZE ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  auto rec = WindowRegistry::Instance().Find(hwnd);
  return rec && rec->showState == SW_MAXIMIZE ? TRUE : FALSE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  auto rec = WindowRegistry::Instance().Find(hwnd);
  if (!rec || placement == nullptr) return FALSE;
  placement->flags = 0;
  placement->showCmd = static_cast<UINT>(rec->showState);
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  // normalRect is refreshed on leaving the normal state, so while the window is normal the live
  // rect is the current one.
  placement->rcNormalPosition = rec->showState == SW_SHOWNORMAL ? rec->rect : rec->normalRect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
  auto rec = WindowRegistry::Instance().Find(hwnd);
  if (!rec || placement == nullptr) return FALSE;
  // This must come before ApplyShowState. Leaving the normal state copies rec->rect into
  // normalRect, and returning to it moves the window to normalRect, so both need the new rectangle
  // in place.
  if (rec->showState == SW_SHOWNORMAL)
    platform::moveTo(hwnd, placement->rcNormalPosition);
  else
    rec->normalRect = placement->rcNormalPosition;
  platform::ApplyShowState(hwnd, static_cast<int>(placement->showCmd));
  return TRUE;
}

BOOL SetForegroundWindow(HWND hwnd) {
  platform::AssertGuiThread("SetForegroundWindow");
  if (!IsWindow(hwnd)) return FALSE;
  SetActiveWindow(hwnd);
  return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND GetActiveWindow() {
  HWND& active = platform::data().foreground;
  // A destroyed window is dropped here, on the next query, so SetActiveWindow does not send
  // WM_ACTIVATE to a dead handle.
  if (active != 0 && !IsWindow(active)) active = 0;
  return active;
}

HWND SetActiveWindow(HWND hwnd) {
  platform::AssertGuiThread("SetActiveWindow");
  if (!IsWindow(hwnd)) return 0;
  const HWND previous = GetActiveWindow();
  if (previous == hwnd) return previous;
  // Stored before either message goes out, so a handler that calls GetActiveWindow sees the new
  // window. The old window is told first, and each message carries the other window's handle.
  platform::data().foreground = hwnd;
  auto& registry = WindowRegistry::Instance();
  if (previous != 0) registry.Deliver(previous, WM_ACTIVATE, 0 /* WA_INACTIVE */, static_cast<LPARAM>(hwnd));
  registry.Deliver(hwnd, WM_ACTIVATE, 1 /* WA_ACTIVE */, static_cast<LPARAM>(previous));
  return previous;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto rec = WindowRegistry::Instance().Find(hwnd);
  if (!rec) return FALSE;
  const bool wasDisabled = rec->disabled;
  // The flag and the WS_DISABLED style bit describe the same thing and must change together;
  // IsWindowEnabled reads the flag.
  rec->disabled = !enable;
  if (!enable) platform::MouseState::Instance().Withdraw(hwnd);
  if (enable)
    rec->style &= ~WS_DISABLED;
  else
    rec->style |= WS_DISABLED;
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto rec = WindowRegistry::Instance().Find(hwnd);
  return rec && !rec->disabled ? TRUE : FALSE;
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
  const auto& list = platform::monitorList();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (platform::contains(list[i].monitor, point)) return platform::handleOf(i);
  // The flags matter once no monitor contains the point.
  if (flags == MONITOR_DEFAULTTOPRIMARY) return platform::handleOf(0);
  if (flags != MONITOR_DEFAULTTONEAREST) return nullptr;
  std::size_t nearest = 0;
  for (std::size_t i = 1; i < list.size(); ++i)
    if (platform::distanceTo(list[i].monitor, point) < platform::distanceTo(list[nearest].monitor, point)) nearest = i;
  return platform::handleOf(nearest);
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  if (rect == nullptr) return nullptr;
  // The monitor with the largest share of the rectangle; by its centre when it touches none.
  const auto& list = platform::monitorList();
  long best = 0;
  HMONITOR found = nullptr;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const RECT& m = list[i].monitor;
    const long w = std::min(rect->right, m.right) - std::max(rect->left, m.left);
    const long h = std::min(rect->bottom, m.bottom) - std::max(rect->top, m.top);
    // Both sides must be positive, since two negative overlaps would multiply to a positive area.
    // A rectangle from x = 1800 to 2200 across two side-by-side 1920-wide monitors overlaps them
    // by 120 and 280, so the second is chosen.
    if (w > 0 && h > 0 && w * h > best) {
      best = w * h;
      found = platform::handleOf(i);
    }
  }
  if (found) return found;
  return MonitorFromPoint(POINT{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2}, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  RECT r{};
  // An unknown window has no rectangle to compare, so it gets the primary monitor unless the
  // caller asked for null.
  if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : platform::handleOf(0);
  return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info) {
  const auto& list = platform::monitorList();
  // Handles are positions, so after SetMonitors an old handle may name a different monitor or fail
  // the range check.
  const auto index = reinterpret_cast<std::uintptr_t>(monitor);
  if (info == nullptr || index == 0 || index > list.size()) return FALSE;
  info->rcMonitor = list[index - 1].monitor;
  info->rcWork = list[index - 1].work;
  info->dwFlags = index == 1 ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

int GetSystemMetrics(int index) {
  const RECT& primary = platform::monitorList().front().monitor;
  switch (index) {
    case SM_CXSCREEN:
      return primary.right - primary.left;
    case SM_CYSCREEN:
      return primary.bottom - primary.top;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 17;
    case SM_CYCAPTION:
      return 23;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return 4;
    case SM_CMONITORS:
      return static_cast<int>(platform::monitorList().size());
    default:
      return 0;
  }
}

BOOL SystemParametersInfoA(UINT action, UINT, void* param, UINT) {
  if (action != SPI_GETWORKAREA || param == nullptr) return FALSE;
  *static_cast<RECT*>(param) = platform::monitorList().front().work;
  return TRUE;
}

HCURSOR LoadCursorA(void* instance, const char* name) {
  // The name pointer carries a number and is not read as text.
  const auto id = reinterpret_cast<std::uintptr_t>(name);
  const bool standard = instance == nullptr && ((id >= 32512 && id <= 32515) || (id >= 32642 && id <= 32649));
  return standard ? reinterpret_cast<HCURSOR>(id) : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  platform::AssertGuiThread("SetCursor");
  auto& d = platform::data();
  const HCURSOR previous = d.cursor;
  d.cursor = cursor;
  // The sink hears changes only, and a null cursor reaches it as 0. A sink installed later learns
  // the shape at the next change.
  if (cursor != previous && d.cursorSink) d.cursorSink(static_cast<int>(reinterpret_cast<std::uintptr_t>(cursor)));
  return previous;
}

HCURSOR GetCursor() { return platform::data().cursor; }

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  *point = platform::MouseState::Instance().LastScreenPoint();
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  RECT r{};
  if (point == nullptr || !GetWindowRect(hwnd, &r)) return FALSE;
  // The window's top-left serves as the client origin because windows have no frame of their own.
  // With the window at x = 100, screen x = 130 becomes 30.
  point->x -= r.left;
  point->y -= r.top;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  RECT r{};
  if (point == nullptr || !GetWindowRect(hwnd, &r)) return FALSE;
  point->x += r.left;
  point->y += r.top;
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  platform::WindowDcProvider* dcs = platform::CurrentWindowDcProvider();
  // Handle 0 is passed on to the provider, while a non-zero handle must name an existing window.
  if (dcs == nullptr || (hwnd != 0 && !IsWindow(hwnd))) return nullptr;
  return dcs->GetWindowDc(hwnd);
}

HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

int ReleaseDC(HWND hwnd, HDC dc) {
  platform::WindowDcProvider* dcs = platform::CurrentWindowDcProvider();
  return dcs && dc ? dcs->ReleaseWindowDc(hwnd, dc) : 0;
}
