/*
 * Loads the bitmaps that drawing statements show and paints solid shapes straight into the bits of
 * an off-screen picture. FillBits carries the painting half: frames, candle bodies and wicks all
 * come down to it, so clipping and the choice between 3 and 4 bytes a pixel sit there. Only a
 * candle shrunk to a single dot goes through PutPixel instead. A loaded bitmap is handed to its
 * statement by KeepStatementObject, which installs the deleter before the first one is stored.
 */
#include "formulaui/PaintTools.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "formula/VxIndexDraw.h"
#include "formulaui/IndexPaintHost.h"

namespace formulaui {

namespace {

bool EndsWithBmp(const char* name) {
  const std::size_t n = std::strlen(name);
  if (n < 4) return false;
  const char* tail = name + n - 4;
  // Or-ing with 0x20 folds ASCII capitals: 'B' is 0x42 and becomes 0x62, 'b'.
  return tail[0] == '.' && (tail[1] | 0x20) == 'b' && (tail[2] | 0x20) == 'm' && (tail[3] | 0x20) == 'p';
}

void DeleteStatementObject(HBITMAP object) { DeleteObject(object); }

}  // namespace

void KeepStatementObject(CVxIndexDraw* draw, HBITMAP loaded) {
  // A function-local static is initialised on the first call only; the comma expression runs the
  // installation and then yields true.
  static const bool installed = (SetDrawObjectDeleter(DeleteStatementObject), true);
  (void)installed;
  draw->gdiObject = loaded;
}

HBITMAP LoadStatementPicture(const char* name) {
  if (!name || !*name) return nullptr;
  // The name comes from formula text, which may be imported: it stays a plain
  // file name inside the picture folder.
  if (std::strpbrk(name, "\\/:") || std::strstr(name, "..")) return nullptr;
  std::string path = GetIndexPaintHost().ConfigFolder() + "Bmp\\" + name;
  if (!EndsWithBmp(name)) path += ".bmp";
  return LoadBitmapFile(path.c_str());
}

// The unsigned cast sends negative numbers to the top: -1 gives 14, while 0 gives 1.
unsigned IconFileNumber(std::int32_t number) {
  const auto n = static_cast<std::uint32_t>(number);
  return n < 1 ? 1u : (n > 14 ? 14u : n);
}

HBITMAP LoadStatementIcon(std::int32_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "Icon\\Icon%u.bmp", IconFileNumber(number));
  return LoadBitmapFile((GetIndexPaintHost().ConfigFolder() + name).c_str());
}

void FillBits(EDibBitmap& picture, int left, int top, int right, int bottom, COLORREF colour) {
  // Clip before PixelAt forms an address; a rectangle wholly outside ends up with left >= right or
  // top >= bottom.
  const RECT box = picture.WriteBox();
  left = std::max<int>(left, box.left);
  top = std::max<int>(top, box.top);
  right = std::min<int>(right, box.right);
  bottom = std::min<int>(bottom, box.bottom);
  if (!picture.GetBits() || left >= right || top >= bottom) return;
  const BYTE b = static_cast<BYTE>(colour >> 16), g = static_cast<BYTE>(colour >> 8), r = static_cast<BYTE>(colour);
  if (picture.GetBytesPerPixel() == 4) {
    // On a little-endian machine this word lies in memory as blue, green, red, 0xFF, the same
    // order as the 3-byte branch.
    const std::uint32_t word = 0xFF000000u | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
    for (int y = top; y < bottom; ++y) {
      BYTE* p = picture.PixelAt(left, y);
      for (int x = left; x < right; ++x, p += 4) std::memcpy(p, &word, 4);
    }
    return;
  }
  for (int y = top; y < bottom; ++y) {
    BYTE* p = picture.PixelAt(left, y);
    for (int x = left; x < right; ++x, p += 3) {
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  }
}

void FrameBits(EDibBitmap& picture, int left, int top, int right, int bottom, COLORREF colour) {
  if (left >= right || top >= bottom) return;
  FillBits(picture, left, top, right, top + 1, colour);
  FillBits(picture, left, bottom - 1, right, bottom, colour);
  FillBits(picture, left, top, left + 1, bottom, colour);
  FillBits(picture, right - 1, top, right, bottom, colour);
}

void PaintCandleShape(EDibBitmap& picture, const CandleShape& c) {
  // The + 1 makes bottom exclusive: open at 40 and close at 50 give rows 40 to 50, and equal
  // prices still give one row.
  const int top = std::min(c.yOpen, c.yClose), bottom = std::max(c.yOpen, c.yClose) + 1;
  if (bottom - top == 1 && c.right == c.left) {
    PutPixel(picture, c.left, top, c.dotColour);
  } else if (bottom - top == 1) {
    FillBits(picture, std::min(c.left, c.right), top, std::max(c.left, c.right), bottom, c.colour);
  } else if (c.right == c.left) {
    FillBits(picture, c.left, top, c.left + 1, bottom, c.colour);
  } else if (c.filled) {
    FillBits(picture, c.left, top, c.right, bottom, c.colour);
  } else {
    FrameBits(picture, c.left, top, c.right, bottom, c.colour);
  }
  // Wicks from the extremes to the body, each only when it has length.
  const int middle = (c.left + c.right) / 2;
  // A reversed pane puts the high below the low, hence min and max. With the body on rows 40 to 50
  // and extremes at 30 and 60, the wicks fill 30 to 39 and 51 to 60.
  const int upper = std::min(c.yHigh, c.yLow), lower = std::max(c.yHigh, c.yLow);
  if (upper < top) FillBits(picture, middle, upper, middle + 1, top, c.colour);
  if (lower > bottom - 1) FillBits(picture, middle, bottom, middle + 1, lower + 1, c.colour);
}

}  // namespace formulaui
