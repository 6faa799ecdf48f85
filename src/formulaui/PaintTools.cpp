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
  return tail[0] == '.' && (tail[1] | 0x20) == 'b' && (tail[2] | 0x20) == 'm' && (tail[3] | 0x20) == 'p';
}

void DeleteStatementObject(HBITMAP object) { DeleteObject(object); }

}  // namespace

void KeepStatementObject(CVxIndexDraw* draw, HBITMAP loaded) {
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

unsigned IconFileNumber(std::int32_t number) {
  const auto n = static_cast<std::uint32_t>(number);
  return n < 1 ? 1u : (n > 14 ? 14u : n);
}

HBITMAP LoadStatementIcon(std::int32_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "Icon\\Icon%u.bmp", IconFileNumber(number));
  return LoadBitmapFile((GetIndexPaintHost().ConfigFolder() + name).c_str());
}

void PaintCandleShape(HDC dc, EDibBitmap& picture, const CandleShape& c, HBRUSH brush) {
  const int top = std::min(c.yOpen, c.yClose), bottom = std::max(c.yOpen, c.yClose) + 1;
  if (bottom - top == 1 && c.right == c.left) {
    PutPixel(picture, c.left, top, c.dotColour);
  } else if (bottom - top == 1) {
    Line(dc, c.left, top, c.right, top);
  } else if (c.right == c.left) {
    Line(dc, c.left, top, c.left, bottom);
  } else {
    const RECT r{c.left, top, c.right, bottom};
    if (c.filled) {
      FillRect(dc, &r, brush);
    } else {
      FrameRect(dc, &r, brush);
    }
  }
  // Wicks from the extremes to the body, each only when it has length.
  const int middle = (c.left + c.right) / 2;
  const int upper = std::min(c.yHigh, c.yLow), lower = std::max(c.yHigh, c.yLow);
  if (upper < top) Line(dc, middle, upper, middle, top);
  if (lower > bottom - 1) Line(dc, middle, bottom, middle, lower + 1);
}

}  // namespace formulaui
