// Window device contexts for painting: a window shown by a form draws into
// the form's off-screen image; a plain child window into its own area of its
// nearest form's image (its (0, 0) at its top-left, clipped to it); a window
// with no form above it, and hwnd 0, get a screen-compatible memory DC
// (fine for measuring text). GUI thread only.
#pragma once

#include "platform/painting/WindowDcProvider.h"

namespace platform {

class GdiWindowDcs final : public WindowDcProvider {
 public:
  HDC GetWindowDc(HWND hwnd) override;
  int ReleaseWindowDc(HWND hwnd, HDC dc) override;
  SIZE TextExtent(HDC dc, std::string_view gbkText, GdiObject* font) override;
};

// Installs the GDI window DCs as the windows' provider (the Qt backend does
// at start; headless tests that paint windows call it themselves).
void UseGdiWindowDcs();

}  // namespace platform
