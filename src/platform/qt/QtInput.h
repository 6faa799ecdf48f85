// Qt input turned into the core's terms, shared by the forms and the popup
// windows of the Qt backend. GUI thread only.
#pragma once

#include <Qt>

#include "platform/windows/WinTypes.h"

namespace platform {

// Ctrl, Shift and Alt as Qt sees them, so GetKeyState agrees with the event.
void SyncModifiersFromQt(Qt::KeyboardModifiers mods);
// MK_* flags of a mouse message.
WPARAM MouseKeysFromQt(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
enum class MouseAction { kPress, kRelease, kDoubleClick };
// WM_LBUTTONDOWN and friends; 0 for buttons the system does not use.
UINT MouseMessageFromQt(Qt::MouseButton button, MouseAction action);

}  // namespace platform
