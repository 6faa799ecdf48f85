// The hover and pressed flags of the push buttons, check boxes and radio
// buttons, moved by mouse messages exactly as those controls move them;
// and the entered flag behind their OnEnter/OnExit pair. GUI thread only.
#pragma once

#include "platform/windows/WinTypes.h"

namespace controls {

struct HoverPress {
  bool hover = false;
  bool pressed = false;

  // Each returns true when the look may have changed (repaint at once).
  // WM_MOUSEMOVE at (x, y) of a w x h control; the first move arms a leave
  // notification for `self`.
  bool MouseMove(HWND self, WPARAM keys, int x, int y, int w, int h);
  bool LButtonDown();
  bool LButtonUp();
  bool MouseLeave();
};

// Fires OnEnter once when `active` turns on and OnExit once when it turns
// off, whichever of painting or the focus change notices it first.
// Returns +1 for enter, -1 for exit, 0 for no change.
int SettleEntered(bool& entered, bool active);

}  // namespace controls
