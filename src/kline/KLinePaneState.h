// What a K-line pane keeps in its saved pane record (MVCDATA_12) and in its
// view record (VIEW_ATTR_13), as plain values the chart model starts from.
// Kept apart from the indicator headers: the page records carry their own
// 16-byte reference-line record. Any thread.
#pragma once

#include <cstdint>

#include "kline/KLineGeometry.h"

struct MVCDATA_12;
struct VIEW_ATTR_13;

inline constexpr int kMaxStoredOverlays = 8;
inline constexpr int kIndicatorNameBytes = 16;

// A stored instrument as its bytes: market and code index (the class is
// derived again when a handle is made from it).
struct StoredStock {
  std::uint8_t market = 255;
  std::uint16_t index = 0xFFFF;
};

struct KLinePaneState {
  int paneCount = 1;  // 1..6
  char paneNames[kMaxPanes][kIndicatorNameBytes] = {};
  char overlayNames[8][kIndicatorNameBytes] = {};  // indicators over the main pane, "" ends
  StoredStock overlays[kMaxStoredOverlays];        // up to the end marker
  int overlayCount = 0;
  std::int32_t dataItem = 0;  // arbitrage: 0 open, 1 high, 2 low, 3 close
  bool arbitrage = false;
  std::uint8_t mode = 1;  // overlay relative flag, or the spread mode
  float storedRatios[kMaxPanes - 1] = {};
};

// The K-line fields of a pane record; the pane count clamped to 1..6.
KLinePaneState ReadKLinePaneState(const MVCDATA_12& record);
// Writes them back (a page save): names, overlays up to their end marker,
// the arbitrage fields and the heights of all panes but the last.
void WriteKLinePaneState(const KLinePaneState& state, MVCDATA_12* record);

// What the chart uses of its view record.
struct KLineViewState {
  std::uint32_t instrument = 0xFFFF00FF;  // STKPTR value
  std::uint8_t period = 8;
  std::int32_t cycleN = 1;  // N of the N-minute and N-day periods (set by the period commands)
  std::uint32_t flags = 0;
  std::uint32_t property = 0;
};
inline constexpr std::uint32_t kPropertyNoValueAxis = 0x20;
inline constexpr std::uint32_t kPropertyAxisRight = 0x40;
inline constexpr std::uint32_t kViewFlagHistoryTable = 0x02;

KLineViewState ReadKLineViewState(const VIEW_ATTR_13& record);
// Writes the N of the N-minute and N-day periods into the view record, so
// that a page save, a restart and the view history keep it.
void WriteKLineCycle(std::int32_t cycleN, VIEW_ATTR_13* record);
// Writes the chart's pane count and pane names back into the view record.
void WriteKLinePanes(int paneCount, const char names[kMaxPanes][kIndicatorNameBytes], VIEW_ATTR_13* record);
