// Where mouse input goes: mouse capture, leave tracking and routing to the
// deepest visible child window under the point, as the system's controls
// expect (they capture the mouse while a button is held and ask for
// WM_MOUSELEAVE to drop their hover look). The Qt forms and the test driver
// feed raw mouse input in here. GUI thread only.
#pragma once

#include <cstdint>

#include "WinTypes.h"

namespace platform {

class MouseState {
 public:
  static MouseState& Instance();

  HWND Capture() const { return capture_; }
  HWND SetCapture(HWND hwnd);  // WM_CAPTURECHANGED to the window that loses it
  void ReleaseCapture();
  void TrackLeave(HWND hwnd) { leaveTracked_ = hwnd; }
  // The mouse left the top-level window: the tracked window hears WM_MOUSELEAVE.
  void LeftTopLevel();
  // Routes one mouse message given in the top-level window's client
  // coordinates: to the capturing window, else to the deepest visible child
  // under the point, in that window's client coordinates, through the hook.
  void Route(HWND topLevel, UINT msg, WPARAM keys, int x, int y);
  void Forget(HWND hwnd);
  void Reset();

 private:
  MouseState() = default;
  void sendLeave();
  HWND capture_ = 0;
  HWND leaveTracked_ = 0;
};

// The deepest visible descendant of root whose rectangle holds the point (in
// root's client coordinates; later children lie on top); root itself when
// none. childPoint gets the point in the found window's client coordinates.
HWND ChildWindowFromPointDeep(HWND root, POINT point, POINT* childPoint);

// The tick of the last key or mouse input the program received.
DWORD LastInputTick();
void NoteInput();

}  // namespace platform

inline constexpr DWORD TME_LEAVE = 0x00000002;
inline constexpr DWORD TME_CANCEL = 0x80000000;
struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
struct LASTINPUTINFO {
  UINT cbSize;
  DWORD dwTime;
};

HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
// TME_LEAVE: one WM_MOUSELEAVE when the mouse next leaves the window.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* event);
BOOL GetLastInputInfo(LASTINPUTINFO* info);
