// EWnd: the thin window wrapper of the program's plain windows (tooltip, menu
// bar, pane caption buttons, ranking child, the socket layer's hidden window).
// A derived class overrides WndProc and passes what it does not handle to the
// base, which calls the default procedure. All EWnd windows share the window
// class "EWnd", registered by the first construction; its class procedure
// binds each handle to its object on WM_CREATE, keeps the client size from
// WM_SIZE before the object sees it, and unbinds on WM_NCDESTROY (deleting
// the object then when its auto-delete flag is set).
// GUI thread only.
#pragma once

#include <cstddef>

#include "platform/windows/WinTypes.h"

class EWnd {
 public:
  EWnd();
  // Destroys the window when it still exists.
  virtual ~EWnd();
  EWnd(const EWnd&) = delete;
  EWnd& operator=(const EWnd&) = delete;

  // Creates the window of class "EWnd" (no title, no menu). True when the
  // class procedure bound this object to the new window.
  bool Create(DWORD exStyle, DWORD style, int x, int y, int width, int height, HWND parent);
  virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);

  // The window's device context (with no window, a screen-compatible one);
  // null until the painting layer provides DCs.
  HDC GetDC();
  void ReleaseDC(HDC dc);
  // Width and height of GBK text; without a DC the window's own is taken and
  // released; a given font is used for the measure only.
  SIZE TextExtent(const char* text, HDC dc, platform::GdiObject* font);
  // Invalidate, erase and repaint at once.
  void RedrawNow();
  void Refresh() { RedrawNow(); }
  void Destroy();

  // Windows bound to objects right now (the handle map's size).
  static std::size_t BoundWindowCount();

  HWND m_hWnd = 0;
  std::int32_t m_bAutoDelete = 0;  // set: the object deletes itself when its window is destroyed
  std::int32_t m_nWidth = 0;       // client size from the last WM_SIZE
  std::int32_t m_nHeight = 0;

 private:
  static LRESULT ClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};
