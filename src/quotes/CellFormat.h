// What one cell of the quote list shows: its text (GBK), the colour keys of
// its text and of a highlight fill, and for the pair columns both halves.
// Built from the live records at paint time; the list keeps no text.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "market/STKPTR.h"

struct CellLook {
  std::string text;   // GBK bytes
  int textKey = 20;   // COLORnn of the text
  int fillKey = 0;    // COLORnn filled behind the text, 0 none
  bool pair = false;  // columns 32 and 33: text / textB
  std::string textB;
  int textKeyB = 20;
};

struct CellContext {
  int gridRow = 1;                     // shown as the row number (column 0)
  std::uint32_t flashing = 0;          // the row's change flags while it flashes, else 0
  std::uint32_t selectedRowParam = 1;  // 0x4: limit highlight
  std::uint32_t invertDisplay = 0;     // non-zero: inverse change highlight of bid, ask and volumes
};

CellLook FormatCell(int column, STKPTR instrument, const CellContext& context);

// The volume-like texts: divided by the unit ("%.0f"), or for stock markets'
// amounts unscaled with 万, 亿 and 万亿 (UTF-8 here).
std::string VolumeText(double value, std::uint32_t unit);
std::string LargeNumberText(double value);
