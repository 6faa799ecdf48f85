// Drawing with the names and the semantics the system's painters were written
// for: device contexts with selected pens, brushes, fonts and bitmaps; text in
// GBK bytes; colours as COLORREF (0x00BBGGRR). Where Qt's conventions differ
// the GDI ones hold: rectangles and lines exclude their right/bottom or end
// pixel, raster operations combine the pen with the destination bit by bit,
// TextOut places the top of the character cell at y.
// GUI thread only. Objects live until DeleteObject/DeleteDC; stock objects
// are never freed.
#pragma once

#include <cstddef>

#include "platform/windows/WinTypes.h"

using HGDIOBJ = platform::GdiObject*;
using HPEN = platform::GdiObject*;
using HBRUSH = platform::GdiObject*;
using HFONT = platform::GdiObject*;

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;

// Binary raster operations of pens (SetROP2).
inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Text alignment (SetTextAlign).
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;

// DrawText flags.
inline constexpr UINT DT_TOP = 0x0;
inline constexpr UINT DT_LEFT = 0x0;
inline constexpr UINT DT_CENTER = 0x1;
inline constexpr UINT DT_RIGHT = 0x2;
inline constexpr UINT DT_VCENTER = 0x4;
inline constexpr UINT DT_BOTTOM = 0x8;
inline constexpr UINT DT_WORDBREAK = 0x10;
inline constexpr UINT DT_SINGLELINE = 0x20;
inline constexpr UINT DT_EXPANDTABS = 0x40;
inline constexpr UINT DT_NOCLIP = 0x100;
inline constexpr UINT DT_CALCRECT = 0x400;
inline constexpr UINT DT_NOPREFIX = 0x800;
inline constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Block-transfer raster operations (BitBlt).
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD PATCOPY = 0x00F00021;
inline constexpr DWORD PATINVERT = 0x005A0049;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Stock objects (GetStockObject).
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_GUI_FONT = 17;

// Font weights and qualities.
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE GB2312_CHARSET = 134;
inline constexpr BYTE NONANTIALIASED_QUALITY = 3;
inline constexpr BYTE ANTIALIASED_QUALITY = 4;

// A font description. lfHeight < 0: character (em) height in pixels;
// > 0: cell height (ascent + descent) in pixels; 0: the default size.
// lfFaceName holds GBK bytes ("宋体" as the two GBK characters).
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[32];
};
static_assert(sizeof(LOGFONTA) == 60);

struct BLENDFUNCTION {
  BYTE BlendOp;  // AC_SRC_OVER
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;  // 0: the source's own alpha is not used
};
inline constexpr BYTE AC_SRC_OVER = 0;
inline constexpr BYTE AC_SRC_ALPHA = 1;

using COLOR16 = WORD;
struct TRIVERTEX {
  LONG x;
  LONG y;
  COLOR16 Red;  // colour component << 8
  COLOR16 Green;
  COLOR16 Blue;
  COLOR16 Alpha;
};
struct GRADIENT_RECT {
  DWORD UpperLeft;
  DWORD LowerRight;
};
inline constexpr DWORD GRADIENT_FILL_RECT_H = 0;
inline constexpr DWORD GRADIENT_FILL_RECT_V = 1;
inline constexpr DWORD GRADIENT_FILL_TRIANGLE = 2;

// Device contexts. A memory DC starts with a 1x1 black bitmap, a black pen,
// a white brush, the default font, black text on an opaque white background
// and R2_COPYPEN. The screen DC (CreateCompatibleDC(nullptr)'s reference)
// is not drawable.
HDC CreateCompatibleDC(HDC reference);
BOOL DeleteDC(HDC dc);

// Pens, brushes, fonts, bitmaps. Creation returns null on invalid arguments.
HPEN CreatePen(int style, int width, COLORREF colour);
HBRUSH CreateSolidBrush(COLORREF colour);
HFONT CreateFontIndirectA(const LOGFONTA* description);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, const char* faceName);
// A bitmap of the given size, cleared to black (null for sizes below 1).
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Wraps 24-bit pixels the caller owns: rows bottom-up, bytes blue, green, red,
// `stride` bytes a row. The memory must outlive the bitmap object; DeleteObject
// leaves it alone. This is how a 24-bit off-screen bitmap holder lends its
// bits to a DC, as a target (SelectObject) or as a BitBlt source.
HBITMAP CreateBitmapOverBits(void* bits, int width, int height, int stride);
// The same over 32-bit pixels, rows top-down (blue, green, red, 0xFF): a DC
// draws texts on these in place.
HBITMAP CreateBitmapOverTopDownBits(void* bits, int width, int height, int stride);
// Loads a .bmp file (any of the usual bit depths); null when it cannot be read.
HBITMAP LoadBitmapFile(const char* path);
// Width and height of a bitmap; false for anything else.
BOOL GetBitmapSize(HBITMAP bitmap, SIZE* size);
HGDIOBJ GetStockObject(int which);
// Selects a pen, brush, font or bitmap; returns the previous one of that kind
// (null on failure, for example a bitmap already selected into another DC).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Frees a pen, brush, font or bitmap. Fails (FALSE) while it is selected
// into a DC, or for stock objects.
BOOL DeleteObject(HGDIOBJ object);

COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int rop);
int GetROP2(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);

// Lines with the selected pen and ROP2. A line never sets its end pixel.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
// Shapes: outline with the pen, inside with the brush; right and bottom
// edges are excluded (a Rectangle of (0,0,4,3) covers columns 0-3, rows 0-2).
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
// Brush fills that ignore the pen and ROP2; right and bottom excluded.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// The dotted focus frame, drawn by inverting every other pixel: twice erases it.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF colour);
// CLR_INVALID outside the bitmap.
COLORREF GetPixel(HDC dc, int x, int y);

// Text in GBK bytes with the selected font.
BOOL TextOutA(HDC dc, int x, int y, const char* text, int length);
// Returns the text height; with DT_VCENTER or DT_BOTTOM the offset from the
// rectangle's top to the bottom of the text. length -1: up to the NUL.
int DrawTextA(HDC dc, const char* text, int length, RECT* rect, UINT format);
// Width and cell height of a one-line text.
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* size);
inline BOOL TextOut(HDC dc, int x, int y, const char* text, int length) { return TextOutA(dc, x, y, text, length); }
inline int DrawText(HDC dc, const char* text, int length, RECT* rect, UINT format) {
  return DrawTextA(dc, text, length, rect, format);
}
inline BOOL GetTextExtentPoint32(HDC dc, const char* text, int length, SIZE* size) {
  return GetTextExtentPoint32A(dc, text, length, size);
}

// Block transfers between DCs (the same DC may be both; overlap is handled).
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
// Copies, stretching by nearest pixel, every source pixel not of `transparent`.
BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                    int srcHeight, UINT transparent);
// Blends the source over the destination with the constant alpha; with
// AC_SRC_ALPHA and a DIB section source, with the source's own premultiplied
// alpha as well.
BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                BLENDFUNCTION blend);
// Rectangle gradients (horizontal or vertical); triangles are not supported.
BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, DWORD vertexCount, const void* mesh, DWORD meshCount, DWORD mode);

namespace platform {
// The drawing entry points the system fetches by name from the Windows image
// library ("Msimg32.dll"): TransparentBlt, AlphaBlend and GradientFill are
// ours, so the loader answers them from here. Null for any other name.
void* BuiltInImagingProc(const char* name);
}  // namespace platform
