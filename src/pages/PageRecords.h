// The view record and the pane data as pages store them. Both are written
// verbatim into page files, so their layouts are fixed to the byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "market/STKPTR.h"

constexpr int16_t VIEW_REPORT = 8193;  // quote list
constexpr int kViewBlockSlots = 60;

#pragma pack(push, 1)

// A reference line as a pane record stores it (the indicator keeps its own).
struct PageRefLine {
  int32_t decimals;
  uint8_t reserved[4];
  double value;  // all bytes 0xFF: end of a pane's list
};
static_assert(sizeof(PageRefLine) == 16);

struct VIEW_ATTR_13 {
  int16_t kind;
  STKPTR instrument;
  uint8_t pad0[2];
  uint32_t columnCount;
  uint32_t sortDirection;
  uint32_t sortColumn;
  uint8_t columns[64];
  int32_t blockCount;
  uint32_t currentBlock;
  // The quote list's tabs end at 60: the 64-entry list of older builds ran
  // into the hand-over fields below, so tabs past 60 are cut on reading.
  uint16_t blocks[kViewBlockSlots];
  // Hand-over fields: always 0 in stored records; the live instrument list a
  // quote list hands to the next view is kept beside the record, never in it.
  uint8_t handOver[8];
  uint32_t reserved220;
  uint32_t chartPanes;
  char paneIndicators[6][16];
  uint8_t period;
  uint8_t pad1[3];
  uint32_t flags;
  int32_t zoom;
  int32_t currentRow;
  uint8_t reserved340[32];
  uint32_t Property;
  char webAddress[128];
};
static_assert(sizeof(VIEW_ATTR_13) == 504);
static_assert(offsetof(VIEW_ATTR_13, instrument) == 2);
static_assert(offsetof(VIEW_ATTR_13, columns) == 20);
static_assert(offsetof(VIEW_ATTR_13, blockCount) == 84);
static_assert(offsetof(VIEW_ATTR_13, blocks) == 92);
static_assert(offsetof(VIEW_ATTR_13, handOver) == 212);
static_assert(offsetof(VIEW_ATTR_13, chartPanes) == 224);
static_assert(offsetof(VIEW_ATTR_13, paneIndicators) == 228);
static_assert(offsetof(VIEW_ATTR_13, period) == 324);
static_assert(offsetof(VIEW_ATTR_13, flags) == 328);
static_assert(offsetof(VIEW_ATTR_13, zoom) == 332);
static_assert(offsetof(VIEW_ATTR_13, currentRow) == 336);
static_assert(offsetof(VIEW_ATTR_13, Property) == 372);
static_assert(offsetof(VIEW_ATTR_13, webAddress) == 376);

struct MVCDATA_12 {
  uint32_t blockCount;
  uint32_t currentBlock;
  uint16_t blocks[64];
  uint32_t columnCount;
  uint32_t sortDirection;
  uint32_t sortColumn;
  uint8_t columns[64];
  uint32_t trendPanes;
  uint32_t klinePanes;
  char paneIndicators[6][16];
  char overlayIndicators[8][16];
  STKPTR overlays[8];  // market 255, class 255, index 0xFFFF ends the list
  uint32_t arbitrageSetting2;
  PageRefLine refLines[6][16];
  double paneParams[6][16];
  double overlayParams[8][16];
  uint8_t arbitrage;
  uint8_t arbitrageSetting1;
  uint8_t linked;
  uint8_t sidePanel;
  float paneHeights[5];
  char overlayTexts[8][32];
  uint8_t reserved4088[32];
  uint32_t Property;
  uint8_t pad[4];
};
static_assert(sizeof(MVCDATA_12) == 4128);
static_assert(offsetof(MVCDATA_12, columnCount) == 136);
static_assert(offsetof(MVCDATA_12, trendPanes) == 212);
static_assert(offsetof(MVCDATA_12, overlayIndicators) == 316);
static_assert(offsetof(MVCDATA_12, overlays) == 444);
static_assert(offsetof(MVCDATA_12, arbitrageSetting2) == 476);
static_assert(offsetof(MVCDATA_12, refLines) == 480);
static_assert(offsetof(MVCDATA_12, paneParams) == 2016);
static_assert(offsetof(MVCDATA_12, overlayParams) == 2784);
static_assert(offsetof(MVCDATA_12, arbitrage) == 3808);
static_assert(offsetof(MVCDATA_12, paneHeights) == 3812);
static_assert(offsetof(MVCDATA_12, overlayTexts) == 3832);
static_assert(offsetof(MVCDATA_12, Property) == 4120);

#pragma pack(pop)

// Field defaults of a new view record (kind 0, no instrument).
void InitViewAttr(VIEW_ATTR_13* attr, uint32_t property);
// A pane data block as made: empty lists with their end markers.
void InitPaneData(MVCDATA_12* data, uint32_t property);
// The overlay list's end marker.
bool IsOverlayEnd(const STKPTR& s);
void SetOverlayEnd(STKPTR* s);
// Stored handles are copied as bytes: STKPTR's own copy re-derives the class
// from the live name table, which a stored record must not pick up.
void CopyStk(STKPTR* dst, const STKPTR& src);
