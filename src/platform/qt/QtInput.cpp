/*
 * Translates Qt's mouse buttons and modifiers into MK_* flags and WM_* messages, and copies the
 * modifiers into the shared KeyboardState.
 */
#include "platform/qt/QtInput.h"

#include "platform/windows/KeyboardState.h"
#include "platform/windows/WinMessages.h"

namespace platform {

void SyncModifiersFromQt(Qt::KeyboardModifiers mods) {
  auto& keys = KeyboardState::Instance();
  // Each key is set either way, so a modifier whose release never reached the program is cleared
  // here too.
  keys.SetDown(VK_SHIFT, mods & Qt::ShiftModifier);
  keys.SetDown(VK_CONTROL, mods & Qt::ControlModifier);
  keys.SetDown(VK_MENU, mods & Qt::AltModifier);
}

WPARAM MouseKeysFromQt(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  WPARAM flags = 0;
  if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
  if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (mods & Qt::ControlModifier) flags |= MK_CONTROL;
  return flags;
}

// Looks the button up in a small table. A double click of the middle button gives WM_MBUTTONDOWN,
// the same as a press, while left and right have double-click messages of their own.
UINT MouseMessageFromQt(Qt::MouseButton button, MouseAction action) {
  struct Row {
    Qt::MouseButton button;
    UINT press, release, doubleClick;
  };
  static constexpr Row kRows[] = {
      {Qt::LeftButton, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
      {Qt::RightButton, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
      {Qt::MiddleButton, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDOWN},
  };
  for (const Row& row : kRows) {
    if (row.button != button) continue;
    switch (action) {
      case MouseAction::kPress:
        return row.press;
      case MouseAction::kRelease:
        return row.release;
      case MouseAction::kDoubleClick:
        return row.doubleClick;
    }
  }
  return 0;
}

}  // namespace platform
