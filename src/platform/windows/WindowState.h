// Window state (minimised, maximised, normal and the normal placement), the
// foreground window, monitors and their work areas, screen metrics, mouse
// cursors and the non-client hit-test codes, as the forms and the page
// container ask for them. Monitors come from the Qt backend (QScreen) in
// production and are set by tests; with none known, one 1920x1080 monitor is
// assumed. Cursor shapes go to the installed sink (the Qt backend sets the
// application's cursor). GUI thread only.
#pragma once

#include <functional>
#include <vector>

#include "platform/windows/WinTypes.h"

using HMONITOR = void*;
using HCURSOR = void*;

// WM_NCHITTEST answers.
inline constexpr LRESULT HTERROR = -2;
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;

// WM_SIZE kinds.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM SIZE_MINIMIZED = 1;
inline constexpr WPARAM SIZE_MAXIMIZED = 2;

// Monitors.
inline constexpr DWORD MONITOR_DEFAULTTONULL = 0;
inline constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
inline constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
inline constexpr DWORD MONITORINFOF_PRIMARY = 1;
struct MONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};

// Screen metrics.
inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CMONITORS = 80;
inline constexpr UINT SPI_GETWORKAREA = 0x0030;

// Standard cursors (LoadCursorA with a null instance).
inline const char* const IDC_ARROW = reinterpret_cast<const char*>(32512);
inline const char* const IDC_IBEAM = reinterpret_cast<const char*>(32513);
inline const char* const IDC_WAIT = reinterpret_cast<const char*>(32514);
inline const char* const IDC_CROSS = reinterpret_cast<const char*>(32515);
inline const char* const IDC_SIZENWSE = reinterpret_cast<const char*>(32642);
inline const char* const IDC_SIZENESW = reinterpret_cast<const char*>(32643);
inline const char* const IDC_SIZEWE = reinterpret_cast<const char*>(32644);
inline const char* const IDC_SIZENS = reinterpret_cast<const char*>(32645);
inline const char* const IDC_SIZEALL = reinterpret_cast<const char*>(32646);
inline const char* const IDC_NO = reinterpret_cast<const char*>(32648);
inline const char* const IDC_HAND = reinterpret_cast<const char*>(32649);

// WM_GETMINMAXINFO's lParam: the maximised position and size and the
// smallest and largest size a border drag may give.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;  // SW_SHOWNORMAL, SW_MINIMIZE or SW_MAXIMIZE
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};

namespace platform {

struct MonitorArea {
  RECT monitor;
  RECT work;  // without task bars and panels
};

// The monitors, the primary first. An empty list brings the default back.
void SetMonitors(std::vector<MonitorArea> monitors);
std::vector<MonitorArea> Monitors();

// Where cursor shapes go: the standard cursor id (32512 = arrow, ...).
void SetCursorSink(std::function<void(int cursorId)> sink);

// Called by ShowWindow for the state commands (minimise, maximise, restore).
void ApplyShowState(HWND hwnd, int cmd);

// What a left press on a frameless top-level window does by its hit-test
// answer: the window system moves it (caption), resizes it from an edge or
// corner, or the press goes to the window as usual.
struct FrameAction {
  enum Kind { kNone, kMove, kResize } kind = kNone;
  bool left = false, top = false, right = false, bottom = false;  // the edges a resize drags
};
FrameAction FrameActionForHit(LRESULT hit);

}  // namespace platform

BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
// Sets the normal rectangle and applies showCmd.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);

// The foreground window: the active top-level window of the program. The
// previous one hears WM_ACTIVATE (inactive), the new one WM_ACTIVATE (active).
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);  // returns whether it was disabled before
BOOL IsWindowEnabled(HWND hwnd);

HMONITOR MonitorFromPoint(POINT point, DWORD flags);
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);
int GetSystemMetrics(int index);
// SPI_GETWORKAREA: the primary monitor's work area into *(RECT*)param.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* param, UINT winIni);

// Standard cursors only; null for anything else.
HCURSOR LoadCursorA(void* instance, const char* name);
// Makes the cursor current (null hides it) and returns the previous one.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The last mouse position the program saw, in screen coordinates.
BOOL GetCursorPos(POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
BOOL ClientToScreen(HWND hwnd, POINT* point);

// The window's device context (GetDC) and the one of the whole window for
// non-client painting (GetWindowDC: our windows have no frame of their own,
// so both start at the window's top-left). Null without a painting provider.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
