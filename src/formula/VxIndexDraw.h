// One compiled drawing statement (DRAWTEXT, STICKLINE, ...). Owns its
// expressions, its per-bar blocks and the rest of the drawing list behind it.
// GUI thread only.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>

#include "platform/windows/WinTypes.h"

class CVxIndexExpression;

// Drawing statement kinds (6 and 11 are not used).
enum DrawKind : std::int32_t {
  kDrawText = 1,
  kDrawIcon = 2,
  kDrawBmp = 3,
  kDrawBkBmp = 4,
  kDrawGbk = 5,
  kDrawNumber = 7,
  kFillRgn = 8,
  kStickLine = 9,
  kDrawKLine = 10,
  kPartLine = 12,
  kPolyLine = 13,
  kDrawBarLine = 14,
  kDrawLine = 15,
  kDrawSl = 16,
  kVertLine = 17,
};

inline constexpr std::uint32_t kDrawLookAhead = 0x400;
inline constexpr int kDrawArgSlots = 4;
inline constexpr int kDrawTextSize = 260;  // text or picture name, at most 259 bytes

// Deletes a drawing statement's GDI object; the painter installs it (the
// record itself knows no GDI). Without one the object is left to the painter.
using DrawObjectDeleter = void (*)(HBITMAP object);
void SetDrawObjectDeleter(DrawObjectDeleter deleter);

class CVxIndexDraw {
 public:
  CVxIndexDraw();
  ~CVxIndexDraw();
  CVxIndexDraw(const CVxIndexDraw&) = delete;
  CVxIndexDraw& operator=(const CVxIndexDraw&) = delete;

  // DRAWICON keeps its icon number in the first 4 bytes of text.
  std::int32_t IconNumber() const;
  void SetIconNumber(std::int32_t number);

  BYTE painterState[16] = {};  // working state of the painter
  std::unique_ptr<CVxIndexDraw> next;
  std::int32_t kind = 0;
  std::uint32_t flags = 0;
  std::unique_ptr<CVxIndexExpression> condition;            // null for DRAWKLINE and DRAWBARLINE
  std::unique_ptr<CVxIndexExpression> args[kDrawArgSlots];  // further expression arguments in order
  // One bit per bar (bit i & 7 of byte i >> 3), from MemAlloc, freed with MemFree.
  BYTE* conditionBits = nullptr;
  // One double per bar for each expression argument, from MemAlloc, freed with MemFree.
  double* argValues[kDrawArgSlots] = {};
  WORD align = 1;               // 0 left, 1 centre, 2 right
  WORD valign = 1;              // 0 top, 1 middle, 2 bottom, 3 automatic
  std::int32_t colour = -1;     // 0x00BBGGRR, -1 when not given
  BYTE dotStyle = 0;            // PARTLINE: 0 none, 3 CIRCLEDOT, 9 POINTDOT, 10 CROSSDOT
  BYTE thickness = 1;           // 0-7
  BYTE fontSize = 0;            // 8-72, 0 for the default size
  HBITMAP gdiObject = nullptr;  // made by the painter, deleted with the record
  char text[kDrawTextSize] = {};
  std::int32_t painterValues[2] = {INT_MAX, INT_MAX};
};
