// The keyboard focus and the key state of the GUI thread, as the system reads
// them: GetKeyState answers from the key messages dispatched so far (injected
// by tests, or turned from Qt events by the backend), never from the hardware.
// GUI thread only.
#pragma once

#include <array>

#include "platform/windows/WinTypes.h"

using SHORT = std::int16_t;

namespace platform {

class KeyboardState {
 public:
  static KeyboardState& Instance();

  // Follows a key message that is being dispatched (down/up, toggles).
  void Track(UINT msg, WPARAM vk);
  void SetDown(int vk, bool down);
  void SetToggled(int vk, bool on);
  SHORT Get(int vk) const;
  void Reset();

  HWND Focus() const { return focus_; }
  HWND SetFocus(HWND hwnd);
  // The focus window went away: the focus is dropped without messages.
  void Forget(HWND hwnd);

 private:
  KeyboardState() = default;
  std::array<unsigned char, 256> keys_{};  // 0x80 down, 0x01 toggled
  HWND focus_ = 0;
};

}  // namespace platform

// High bit (negative result) while the key is down; bit 0 when toggled on (NumLock, CapsLock).
SHORT GetKeyState(int vk);
HWND GetFocus();
// Moves the focus: WM_KILLFOCUS to the old window, WM_SETFOCUS to the new one.
// Returns the previous focus window.
HWND SetFocus(HWND hwnd);
