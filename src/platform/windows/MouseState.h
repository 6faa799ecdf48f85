// Where mouse input goes: mouse capture, leave tracking and routing to the
// deepest visible child window under the point, as the system's controls
// expect (they capture the mouse while a button is held and ask for
// WM_MOUSELEAVE to drop their hover look). The Qt forms and the test driver
// feed raw mouse input in here. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/windows/WinTypes.h"

namespace platform {

class MouseState {
 public:
  static MouseState& Instance();

  HWND Capture() const { return capture_; }
  // WM_CAPTURECHANGED to the window that loses it. A capture taken while
  // buttons are held lasts until their release reaches us; when a later
  // press shows them up without that release (a pop-up, a modal dialog or
  // another program took it), the capture is stale and that press goes where
  // the pointer is. A capture the holder keeps past its release, or takes
  // with no button held, stays until it lets go.
  HWND SetCapture(HWND hwnd);
  void ReleaseCapture();
  // The window can no longer take the mouse (it was hidden or disabled):
  // a capture that it or a window inside it holds is released, and the
  // holder is told.
  void Withdraw(HWND hwnd);
  void TrackLeave(HWND hwnd) { leaveTracked_ = hwnd; }
  HWND LeaveTracked() const { return leaveTracked_; }
  // One WM_MOUSEHOVER when the mouse rests in the window for hoverMs (0:
  // cancel). Every move inside the window starts the wait again; leaving the
  // window cancels it.
  void TrackHover(HWND hwnd, UINT hoverMs);
  HWND HoverTracked() const { return hoverTracked_; }
  UINT HoverTimeMs() const { return hoverMs_; }
  // The mouse left the top-level window: the tracked window hears WM_MOUSELEAVE.
  void LeftTopLevel();
  // Routes one mouse message given in the top-level window's client
  // coordinates: to the capturing window, else to the deepest visible child
  // under the point, in that window's client coordinates, through the hook.
  void Route(HWND topLevel, UINT msg, WPARAM keys, int x, int y);
  // As Route, for input the toolkit has already delivered to a window: that
  // window (`under`, the point at `underLocal` in it) is the one under the
  // mouse, as the toolkit knows which of overlapping windows lies on top.
  // The capturing window still comes first.
  void RouteTo(HWND topLevel, HWND under, POINT underLocal, UINT msg, WPARAM keys, int x, int y);
  void Forget(HWND hwnd);
  void Reset();
  // Where the mouse was last seen, in screen coordinates.
  POINT LastScreenPoint() const { return lastScreen_; }

 private:
  MouseState() = default;
  void sendLeave();
  void cancelHover();
  void armHover(POINT local);
  static void hoverDue(HWND hwnd, UINT msg, std::uintptr_t id, DWORD tick);
  HWND capture_ = 0;
  WPARAM held_ = 0;         // the buttons held, as the input being routed says
  WPARAM captureHeld_ = 0;  // the buttons held when the capture was taken, not yet released
  HWND leaveTracked_ = 0;
  HWND hoverTracked_ = 0;
  POINT lastScreen_{0, 0};
  UINT hoverMs_ = 0;
  POINT hoverPoint_{0, 0};  // where the mouse rests, in the tracked window's client coordinates
};

// The deepest visible descendant of root whose rectangle holds the point (in
// root's client coordinates; later children lie on top); root itself when
// none. childPoint gets the point in the found window's client coordinates.
HWND ChildWindowFromPointDeep(HWND root, POINT point, POINT* childPoint);

// The tick of the last key or mouse input the program received.
DWORD LastInputTick();
void NoteInput();

}  // namespace platform

inline constexpr DWORD TME_HOVER = 0x00000001;
inline constexpr DWORD TME_LEAVE = 0x00000002;
inline constexpr DWORD TME_QUERY = 0x40000000;
inline constexpr DWORD TME_CANCEL = 0x80000000;
inline constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
inline constexpr UINT kDefaultHoverMs = 400;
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
// TME_HOVER: one WM_MOUSEHOVER (keys, client point) when the mouse rests in
// the window for dwHoverTime ms (HOVER_DEFAULT: 400). With TME_CANCEL the
// named kinds stop. TME_QUERY fills in what is tracked now. FALSE, with
// nothing changed, for a dead window or a flag it does not carry out.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* event);
BOOL GetLastInputInfo(LASTINPUTINFO* info);
