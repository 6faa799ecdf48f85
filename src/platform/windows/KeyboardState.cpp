/*
 * Keeps one byte of state per key code, and the focus window, in a single process-wide object.
 * Track turns key messages into SetDown calls, and Get packs the stored bits into the result of
 * GetKeyState. SetFocus stores the new focus before it notifies either window, so a handler that
 * asks for the focus sees the new one.
 */
#include "platform/windows/KeyboardState.h"

#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/WindowPeer.h"
#include "platform/windows/WindowRegistry.h"

namespace platform {
namespace {
constexpr unsigned char kDown = 0x80;
constexpr unsigned char kToggled = 0x01;

// The side-specific keys also move the generic one the system asks about.
int genericKey(int vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
    default:
      return vk;
  }
}
void setKey(unsigned char& k, bool down) {
  if (down && !(k & kDown)) k ^= kToggled;  // a fresh press flips the toggle, as NumLock does
  k = down ? (k | kDown) : (k & ~kDown);
}
}  // namespace

KeyboardState& KeyboardState::Instance() {
  static KeyboardState* s = new KeyboardState;
  return *s;
}

void KeyboardState::Track(UINT msg, WPARAM vk) {
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) SetDown(static_cast<int>(vk & 0xFF), true);
  if (msg == WM_KEYUP || msg == WM_SYSKEYUP) SetDown(static_cast<int>(vk & 0xFF), false);
}

void KeyboardState::SetDown(int vk, bool down) {
  setKey(keys_[vk & 0xFF], down);
  if (genericKey(vk) != vk) setKey(keys_[genericKey(vk) & 0xFF], down);
}

void KeyboardState::SetToggled(int vk, bool on) {
  unsigned char& k = keys_[vk & 0xFF];
  k = on ? (k | kToggled) : (k & ~kToggled);
}


SHORT KeyboardState::Get(int vk) const {
  const unsigned char k = keys_[vk & 0xFF];
  // A key both down and toggled gives 0xFF81, which is -127 as a SHORT; toggled alone gives 1.
  return static_cast<SHORT>(((k & kDown) ? 0xFF80 : 0) | (k & kToggled));
}

void KeyboardState::Reset() {
  keys_.fill(0);
  focus_ = 0;
}

HWND KeyboardState::SetFocus(HWND hwnd) {
  AssertGuiThread("SetFocus");
  auto& registry = WindowRegistry::Instance();
  // A dead handle is refused before anything changes, so the old window keeps the focus; 0 passes
  // and only drops it.
  if (hwnd != 0 && !registry.IsAlive(hwnd)) return 0;
  const HWND old = focus_;
  if (old == hwnd) return old;
  focus_ = hwnd;
  if (old != 0) registry.Deliver(old, WM_KILLFOCUS, hwnd, 0);
  // The WM_KILLFOCUS handler may have moved the focus again; hwnd must then not be told it has it.
  if (hwnd != 0 && focus_ == hwnd) {
    if (auto rec = registry.Find(hwnd); rec && rec->peer) rec->peer->PeerSetFocus();
    registry.Deliver(hwnd, WM_SETFOCUS, old, 0);
  }
  return old;
}

void KeyboardState::Forget(HWND hwnd) {
  // Another window's focus is left alone.
  if (focus_ == hwnd) focus_ = 0;
}

}  // namespace platform

SHORT GetKeyState(int vk) { return platform::KeyboardState::Instance().Get(vk); }
HWND GetFocus() { return platform::KeyboardState::Instance().Focus(); }
HWND SetFocus(HWND hwnd) { return platform::KeyboardState::Instance().SetFocus(hwnd); }
