// The seam between windows and painting: the painting layer installs a
// provider that gives each window a device context (over its off-screen
// image) and measures text. Until one is installed windows get no DC.
// GUI thread only.
#pragma once

#include <string_view>

#include "platform/windows/WinTypes.h"

namespace platform {

class WindowDcProvider {
 public:
  virtual ~WindowDcProvider() = default;
  // A DC for the window (hwnd 0: one compatible with the screen); null on failure.
  virtual HDC GetWindowDc(HWND hwnd) = 0;
  virtual int ReleaseWindowDc(HWND hwnd, HDC dc) = 0;
  // Width and height of GBK text in the DC's current font, or in font when not null.
  virtual SIZE TextExtent(HDC dc, std::string_view gbkText, GdiObject* font) = 0;
};

void SetWindowDcProvider(WindowDcProvider* provider);
WindowDcProvider* CurrentWindowDcProvider();

}  // namespace platform
