// Anti-aliased drawing for the screens: the weighted two-pixel line on a
// device context and on an off-screen picture, text output and the
// conversion of a saved bitmap into another picture format. Qt renders the
// text and writes the pictures, so the "imaging library" is always present.
// GUI thread only.
#pragma once

#include "platform/painting/Gdi.h"

class EDibBitmap;

namespace controls {

// An anti-aliased line whose blend weights come from a 16-bit error
// accumulator; each blended pixel is read back from the destination. Both end
// points are set; horizontal, vertical and 45-degree lines are not blended.
// Pixels the DC cannot read (outside its surface) are left alone.
void DrawSmoothLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF colour);
// The same line written straight into the picture's bits. Pixels outside the
// picture are neither read (they blend as black) nor written.
void DrawSmoothLineOnDib(EDibBitmap& picture, int x0, int y0, int x1, int y1, COLORREF colour);

// Blend of the line colour c with the pixel p at weight b (0 ... 255): per
// channel min(c, p) + b * |c - p| / 255, so 255 keeps the lighter, 0 the darker.
COLORREF SmoothBlend(COLORREF c, COLORREF p, int b);

// Always true: the text renderer and the picture writers are built in.
bool IsAntialiasLibraryLoaded();
void LoadAntialiasLibrary();
// Text in the DC's current font, colour and background mode, smoothed.
BOOL AntialiasTextOut(HDC dc, int x, int y, const char* text, int length);
// Reads the bitmap file `source` and writes it to `target` in the format its
// extension names (.png, .jpg, ...). False when the source does not load, the
// format cannot be written or the write fails.
bool ConvertBitmapFile(const char* source, const char* target);

}  // namespace controls
