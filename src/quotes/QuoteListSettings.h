// Process-wide state every quote list shares: the selected row's scale, the
// enlarged font's extra size, the selected-row options and the scroll
// tracking flag (which the trend view reads and sets too). GUI thread only.
#pragma once

#include <cstdint>

struct QuoteListSettings {
  float selectedRowScale = 1.0f;       // SelectedRowScale
  std::int32_t bsZoom2 = 0;            // defui.ini [UI] BSZoom2
  std::uint32_t selectedRowParam = 1;  // 0x1 background, 0x2 frame, 0x4 limit highlight
  std::uint8_t scrollTracking = 0;     // ScrollTracking
};

QuoteListSettings& QuoteLists();
// Reads BSZoom2 and SelectedRowParam from the user's defui.ini; the scale
// becomes 1.0 or 2.0 as the main window sets it at start.
void LoadQuoteListSettings();
