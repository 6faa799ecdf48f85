/*
 * Turns mouse messages into two flags and tells the caller whether to repaint. The first move sets
 * hover and asks for a single leave notification; MouseLeave clears hover, so the next move asks
 * again.
 */
#include "controls/HoverPress.h"

#include "platform/windows/MouseState.h"
#include "platform/windows/WinMessages.h"

namespace controls {

bool HoverPress::MouseMove(HWND self, WPARAM keys, int x, int y, int w, int h) {
  const bool inside = x >= 0 && y >= 0 && x < w && y < h;
  const bool leftDown = (keys & MK_LBUTTON) != 0;
  if (!hover) {
    hover = true;
    pressed = leftDown;
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, self, 0};
    TrackMouseEvent(&track);
    return true;
  }
  // Dragging off with the button held releases the look; coming back with it still down presses it
  // again.
  if (pressed && !inside) {
    pressed = false;
    return true;
  }
  if (!pressed && leftDown && inside) {
    pressed = true;
    return true;
  }
  return false;
}

bool HoverPress::LButtonDown() {
  pressed = true;
  return true;
}

bool HoverPress::LButtonUp() {
  pressed = false;
  return true;
}

bool HoverPress::MouseLeave() {
  if (!hover) return false;
  hover = false;
  pressed = false;
  return true;
}

int SettleEntered(bool& entered, bool active) {
  // The flag changes before the return, so a second caller with the same state gets 0.
  if (active && !entered) {
    entered = true;
    return 1;
  }
  if (!active && entered) {
    entered = false;
    return -1;
  }
  return 0;
}

}  // namespace controls
