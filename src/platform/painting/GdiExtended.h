// The further drawing services the charts, the control set and the skinned
// chrome call: clip rectangles, stretched blits, bitmaps with their own
// alpha (DIB sections), monochrome masks, reading bits back, flood fill,
// geometric pens, icons, device capabilities, object queries and the system
// colours. Same rules as Gdi.h: GDI's semantics over our own pixel code.
// GUI thread only.
#pragma once

#include <cstdint>

#include "platform/painting/Gdi.h"

using HRGN = platform::GdiObject*;

namespace platform {
struct Icon;
}
using HICON = platform::Icon*;

// `polylines` polylines of counts[i] points each, drawn with the pen one
// after another as by Polyline; FALSE (nothing drawn) for a count below 2.
BOOL PolyPolyline(HDC dc, const POINT* points, const DWORD* counts, DWORD polylines);

// A bitmap over the top-left width x height pixels that a window's DC draws
// into, so that a memory DC can paint the window in place (no copy). Null
// when those pixels are not 32-bit rows top-down or are smaller. The window's
// pixels must outlive the bitmap: delete it before the window is resized.
HBITMAP CreateBitmapOverDcPixels(HDC dc, int width, int height);

// Region results (IntersectClipRect, SelectClipRgn, GetClipBox).
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;

// A rectangular region; null when right < left or bottom < top.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
// The DC's clip becomes a copy of the region (null: no clip, draw everywhere).
int SelectClipRgn(HDC dc, HRGN region);
// The clip shrinks to its overlap with the rectangle (right/bottom excluded).
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
// The rectangle drawing may touch now.
int GetClipBox(HDC dc, RECT* rect);

// Stretched block transfer, nearest pixel, any raster operation of BitBlt; a
// negative width or height mirrors. Monochrome sources take the destination's
// text colour for black and its background colour for white.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;
int SetStretchBltMode(HDC dc, int mode);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                DWORD rop);

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // > 0: rows bottom-up; < 0: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
struct RGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;

// A 32-bit bitmap whose memory the caller writes directly (*bits), blue,
// green, red, alpha with premultiplied colour; the alpha byte is the
// bitmap's own and AlphaBlend with AC_SRC_ALPHA uses it. Only 32-bit, BI_RGB.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD offset);
// Bitmaps from bits: 1 bit a pixel (monochrome, rows padded to 16 bits, a 1
// bit is white) or 32 bits a pixel (blue, green, red, unused). Null otherwise.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// Reads rows of the bitmap into bits as 24- or 32-bit BI_RGB pixels, rows
// padded to 4 bytes, in the order biHeight's sign asks. With bits null it
// fills in the header (32-bit, the bitmap's size). Returns the rows copied,
// 0 on failure. The bitmap must not be selected into a DC... as on Windows,
// except that here reading it while selected is allowed.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);

// Flood fill with the DC's brush: FLOODFILLBORDER fills outward from (x, y)
// up to pixels of `colour`; FLOODFILLSURFACE fills the pixels of `colour`
// connected to (x, y). 4-connected; FALSE when the start cannot be filled.
inline constexpr UINT FLOODFILLBORDER = 0;
inline constexpr UINT FLOODFILLSURFACE = 1;
BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF colour, UINT type);
BOOL FloodFill(HDC dc, int x, int y, COLORREF colour);

// Pens made by ExtCreatePen.
inline constexpr DWORD PS_ALTERNATE = 8;
inline constexpr DWORD PS_STYLE_MASK = 0x0000000F;
inline constexpr DWORD PS_ENDCAP_ROUND = 0x00000000;
inline constexpr DWORD PS_ENDCAP_SQUARE = 0x00000100;
inline constexpr DWORD PS_ENDCAP_FLAT = 0x00000200;
inline constexpr DWORD PS_JOIN_MITER = 0x00002000;
inline constexpr DWORD PS_COSMETIC = 0x00000000;
inline constexpr DWORD PS_GEOMETRIC = 0x00010000;
inline constexpr UINT BS_SOLID = 0;
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  std::uintptr_t lbHatch;
};
// Geometric pens of any width with dash runs scaled by the width (a dot is
// `width` long, its gap too); cosmetic pens are one pixel, PS_ALTERNATE
// lighting every other pixel. Solid brushes only; user styles are refused.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles);

// Icons: a colour bitmap with an AND mask, or with its own alpha (a 32-bit
// DIB section), drawn like the system's: (destination AND mask) XOR colour.
struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
inline constexpr UINT DI_MASK = 1;
inline constexpr UINT DI_IMAGE = 2;
inline constexpr UINT DI_NORMAL = 3;
// Copies the bitmaps; the caller still owns them.
HICON CreateIconIndirect(const ICONINFO* info);
// Loads a .ico or .png file as an icon (alpha kept); null when unreadable.
HICON LoadIconFile(const char* path);
BOOL DestroyIcon(HICON icon);
// Draws at (x, y), stretched to width x height (0: the icon's own size).
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step, HBRUSH flicker, UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// Device capabilities: a screen of 96 dots an inch at 32 bits a pixel; sizes
// are the DC's bitmap or surface.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int RC_BITBLT = 1;
inline constexpr int RC_STRETCHBLT = 0x0800;
int GetDeviceCaps(HDC dc, int index);

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  void* bmBits;  // a DIB section's memory, else null
};
struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};
// Describes a pen (LOGPEN), brush (LOGBRUSH), font (LOGFONTA) or bitmap
// (BITMAP) into out; returns the bytes written (the size needed when out is
// null), 0 when `size` is too small or the object unknown.
int GetObjectA(HGDIOBJ object, int size, void* out);

// System colours: the classic desktop scheme.
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int COLOR_3DFACE = COLOR_BTNFACE;
inline constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
inline constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
// 0 for an index outside the table.
COLORREF GetSysColor(int index);
// A stock brush of the colour (never deleted); null outside the table.
HBRUSH GetSysColorBrush(int index);
