/*
 * Ties a window object to its entry in WindowRegistry. Creation registers the object and then
 * sends it its first messages; destruction goes through the registry's Destroy, which sets hwnd_
 * back to 0. That zero tells the destructor and DestroyHandle that nothing is left to do.
 */
#include "platform/windows/Window.h"

#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/WindowRegistry.h"

namespace platform {

// The derived part is already gone here, so a virtual call lands in Window::WndProc. A class that
// wants WM_DESTROY in its own handler calls DestroyHandle from its own destructor.
Window::~Window() {
  if (hwnd_ == 0) return;
  const HWND hwnd = hwnd_;
  WindowRegistry::Instance().Destroy(hwnd);
  // Destroyed from inside its own WM_NCDESTROY handler: the registry still
  // holds the pointer until the handler returns, so cut it now.
  WindowRegistry::Instance().Detach(hwnd, this);
}

bool Window::CreateHandle(const WindowParams& params) {
  AssertGuiThread("Window::CreateHandle");
  if (hwnd_ != 0) return false;
  WindowRegistry& registry = WindowRegistry::Instance();
  const HWND hwnd = registry.Add(this, params);
  // Set before WM_CREATE is sent, so the handler can already use Handle().
  hwnd_ = hwnd;

  CREATESTRUCTA cs{params.createParam,
                   nullptr,
                   nullptr,
                   params.parent,
                   params.height,
                   params.width,
                   params.y,
                   params.x,
                   static_cast<LONG>(params.style),
                   params.title.c_str(),
                   params.className.c_str(),
                   params.exStyle};
  if (registry.Deliver(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    registry.Destroy(hwnd);
    return false;
  }
  // The WM_CREATE handler may have destroyed the window itself.
  if (!registry.IsAlive(hwnd)) return false;
  if (params.style & WS_VISIBLE) registry.EnsurePeer(hwnd);
  // 300 by 200 packs to 0x00C8012C. The masks keep the low 16 bits of a negative position: x = -5
  // travels as 0xFFFB.
  registry.Deliver(hwnd, WM_SIZE, 0, static_cast<LPARAM>(MAKELONG(params.width & 0xFFFF, params.height & 0xFFFF)));
  registry.Deliver(hwnd, WM_MOVE, 0, static_cast<LPARAM>(MAKELONG(params.x & 0xFFFF, params.y & 0xFFFF)));
  return registry.IsAlive(hwnd);
}

void Window::DestroyHandle() {
  if (hwnd_ != 0) WindowRegistry::Instance().Destroy(hwnd_);
}

LRESULT Window::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hwnd_, msg, wParam, lParam); }

}  // namespace platform
