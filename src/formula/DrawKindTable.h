// Per-bar storage of each drawing-statement kind, declared once for the
// calculation (which sizes it) and the drawing-statement evaluation (which
// fills it). Internal to the formula folder.
#pragma once

#include <cstdint>

#include "formula/VxIndexDraw.h"

struct DrawKindStorage {
  bool conditionBits;     // one bit per bar where the condition held
  unsigned valueArrays;   // bit k set: value array k + 1 exists
  bool valuesAtEveryBar;  // values stored at every bar, not only where the bit is set
};

// Background statements (DRAWBKBMP, DRAWGBK), unused and unknown kinds have no storage.
inline DrawKindStorage DrawStorageOf(std::int32_t kind) {
  // Indexed by kind, 0 to 17.
  static constexpr DrawKindStorage kTable[] = {
      {false, 0x0, false},  // 0
      {true, 0x1, false},   // 1 DRAWTEXT: P
      {true, 0x1, false},   // 2 DRAWICON: P
      {true, 0x1, false},   // 3 DRAWBMP: P
      {false, 0x0, false},  // 4 DRAWBKBMP: evaluated when painted
      {false, 0x0, false},  // 5 DRAWGBK: evaluated when painted
      {false, 0x0, false},  // 6
      {true, 0x7, false},   // 7 DRAWNUMBER: P, VALUE, D
      {true, 0x3, true},    // 8 FILLRGN: P1, P2
      {true, 0xF, false},   // 9 STICKLINE: P1, P2, W, E
      {false, 0xF, true},   // 10 DRAWKLINE: H1, O1, L1, C1
      {false, 0x0, false},  // 11
      {true, 0x1, true},    // 12 PARTLINE: P
      {true, 0x1, false},   // 13 POLYLINE: P
      {false, 0xF, true},   // 14 DRAWBARLINE: H1, O1, L1, C1
      {true, 0xF, false},   // 15 DRAWLINE: P1, (empty), P2, EXP; its own pass
      {true, 0xF, false},   // 16 DRAWSL: P, S, LEN, D
      {true, 0x0, false},   // 17 VERTLINE
  };
  if (kind < 0 || kind >= static_cast<std::int32_t>(sizeof kTable / sizeof kTable[0])) return {false, 0x0, false};
  return kTable[kind];
}
