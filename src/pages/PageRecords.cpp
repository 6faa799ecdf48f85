/*
 * Puts page records into their starting state and treats instrument handles as raw bytes; each
 * initialiser zeroes the whole record first, so padding and reserved bytes start as zeros.
 */
#include "pages/PageRecords.h"

#include <cstring>

void InitViewAttr(VIEW_ATTR_13* attr, uint32_t property) {
  std::memset(static_cast<void*>(attr), 0, sizeof(*attr));
  attr->columnCount = 16;
  attr->zoom = 1;
  attr->currentRow = -1;
  attr->Property = property;
}

bool IsOverlayEnd(const STKPTR& s) { return s.market == 255 || s.cls == 255 || s.index == 0xFFFF; }

void SetOverlayEnd(STKPTR* s) {
  const uint8_t end[4] = {255, 255, 0xFF, 0xFF};
  std::memcpy(static_cast<void*>(s), end, sizeof(end));
}

void InitPaneData(MVCDATA_12* data, uint32_t property) {
  std::memset(static_cast<void*>(data), 0, sizeof(*data));
  SetOverlayEnd(&data->overlays[0]);
  // Eight 0xFF bytes form a NaN, which compares unequal even to itself, so an end marker must be
  // recognised by its bytes.
  for (int i = 0; i < 6; ++i) std::memset(&data->refLines[i][0].value, 0xFF, sizeof(double));
  for (int i = 0; i < 6; ++i) std::memset(&data->paneParams[i][0], 0xFF, sizeof(double));
  for (int i = 0; i < 8; ++i) std::memset(&data->overlayParams[i][0], 0xFF, sizeof(double));
  data->Property = property;
}

void CopyStk(STKPTR* dst, const STKPTR& src) { std::memcpy(static_cast<void*>(dst), &src, sizeof(STKPTR)); }
