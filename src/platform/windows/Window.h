// The base of every object that owns a window handle. A window object gets
// the messages of its handle through the virtual WndProc; the base procedure
// is the default one (DefWindowProc). The handle registry (WindowRegistry)
// binds handles to objects and drops messages for handles that are gone.
// GUI thread only: create, use and destroy window objects on the GUI thread.
#pragma once

#include <string>

#include "platform/windows/WinTypes.h"

namespace platform {

// The property under which a widget that carries a window handle of its own
// (a control) keeps that handle.
inline constexpr char kWidgetHandleProperty[] = "kaloHwnd";

// What a window is created with (the arguments of a window creation).
struct WindowParams {
  DWORD exStyle = 0;
  DWORD style = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  HWND parent = 0;
  std::string className;
  std::string title;
  void* createParam = nullptr;  // lpCreateParams of WM_CREATE's CREATESTRUCTA
};

class Window {
 public:
  Window() = default;
  // Destroys the window when it still exists (its handler sees WM_DESTROY and WM_NCDESTROY).
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The handle, 0 before creation and after destruction.
  HWND Handle() const { return hwnd_; }

  // Creates the window: registers a new handle (never used before in this
  // run), sends WM_CREATE and then WM_SIZE and WM_MOVE. Returns false, with no
  // window left, when WM_CREATE answers -1 or the object already has a window.
  bool CreateHandle(const WindowParams& params);
  // Destroys the window (no-op without one).
  void DestroyHandle();

  // Handles one message; the base passes it to DefWindowProc.
  virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  friend class WindowRegistry;
  HWND hwnd_ = 0;
};

}  // namespace platform
