#include "kline/KLinePaneState.h"

#include <algorithm>
#include <cstring>

#include "pages/PageRecords.h"

namespace {

// Names are copied as their 16 bytes with the last forced to NUL, so a full
// field from a damaged page file still reads as a bounded string.
void CopyName(char (&to)[kIndicatorNameBytes], const char* from) {
  std::memcpy(to, from, kIndicatorNameBytes);
  to[kIndicatorNameBytes - 1] = '\0';
}

}  // namespace

KLinePaneState ReadKLinePaneState(const MVCDATA_12& record) {
  KLinePaneState s;
  // The stored count indexes six-entry tables; a damaged one must not.
  s.paneCount = ClampPaneCount(record.klinePanes);
  for (int i = 0; i < kMaxPanes; ++i) CopyName(s.paneNames[i], record.paneIndicators[i]);
  for (int i = 0; i < 8; ++i) CopyName(s.overlayNames[i], record.overlayIndicators[i]);
  for (int i = 0; i < kMaxStoredOverlays && !IsOverlayEnd(record.overlays[i]); ++i) {
    s.overlays[i] = StoredStock{record.overlays[i].market, record.overlays[i].index};
    s.overlayCount = i + 1;
  }
  s.dataItem = static_cast<std::int32_t>(record.arbitrageSetting2);
  s.arbitrage = record.arbitrage == 1;
  s.mode = record.arbitrageSetting1;
  std::copy(record.paneHeights, record.paneHeights + kMaxPanes - 1, s.storedRatios);
  return s;
}

void WriteKLinePaneState(const KLinePaneState& s, MVCDATA_12* record) {
  const int panes = ClampPaneCount(static_cast<std::uint32_t>(s.paneCount));
  record->klinePanes = static_cast<std::uint32_t>(panes);
  std::memset(record->paneIndicators, 0, sizeof record->paneIndicators);
  for (int i = 0; i < panes; ++i) CopyName(record->paneIndicators[i], s.paneNames[i]);
  std::memset(record->overlayIndicators, 0, sizeof record->overlayIndicators);
  for (int j = 0; j < 8 && s.overlayNames[j][0] != '\0'; ++j) CopyName(record->overlayIndicators[j], s.overlayNames[j]);
  const int overlays = std::clamp(s.overlayCount, 0, kMaxStoredOverlays);
  for (int i = 0; i < kMaxStoredOverlays; ++i) {
    if (i < overlays) {
      // The class is derived again on loading; only the market and code index count.
      STKPTR& p = record->overlays[i];
      p.market = s.overlays[i].market;
      p.cls = 0;
      p.index = s.overlays[i].index;
    } else {
      record->overlays[i].market = 255;  // the end marker, then what was there
      record->overlays[i].cls = 255;
      record->overlays[i].index = 0xFFFF;
      break;
    }
  }
  record->arbitrage = s.arbitrage ? 1 : 0;
  record->arbitrageSetting1 = overlays > 0 ? s.mode : 1;
  record->arbitrageSetting2 = overlays > 0 ? static_cast<std::uint32_t>(s.dataItem) : 0;
  for (int i = 0; i < kMaxPanes - 1 && i < panes; ++i) record->paneHeights[i] = s.storedRatios[i];
}

KLineViewState ReadKLineViewState(const VIEW_ATTR_13& record) {
  KLineViewState v;
  v.instrument = std::uint32_t{record.instrument.market} | std::uint32_t{record.instrument.cls} << 8 |
                 std::uint32_t{record.instrument.index} << 16;
  v.period = record.period;
  // The K-line view keeps the N of its N-minute and N-day periods in the
  // word the quote list uses for its current row.
  v.cycleN = record.currentRow > 0 ? record.currentRow : 1;
  v.flags = record.flags;
  v.property = record.Property;
  return v;
}

void WriteKLineCycle(std::int32_t cycleN, VIEW_ATTR_13* record) { record->currentRow = cycleN > 0 ? cycleN : 1; }

void WriteKLinePanes(int paneCount, const char names[kMaxPanes][kIndicatorNameBytes], VIEW_ATTR_13* record) {
  record->chartPanes = static_cast<std::uint32_t>(ClampPaneCount(static_cast<std::uint32_t>(paneCount)));
  std::memcpy(record->paneIndicators, names, sizeof record->paneIndicators);
}
