// One instrument overlaid on the K-line chart's main pane, or the second
// contract of an arbitrage pair (then it carries no indicator of its own).
// Owns its indicator and the nodes behind it; the destructor frees the chain
// without recursion. Data subscriptions are released explicitly with the
// window that made them (ReleaseData). GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "formula/VxIndex.h"
#include "market/MarketRecords.h"
#include "market/STKPTR.h"
#include "platform/windows/WinTypes.h"

// Overlay coordinate modes and arbitrage spread modes of Mode.
inline constexpr std::uint8_t kOverlayAbsolute = 0;
inline constexpr std::uint8_t kOverlayRelative = 1;
inline constexpr std::uint8_t kSpreadRatio = 0;
inline constexpr std::uint8_t kSpreadDifference = 1;
inline constexpr std::uint8_t kSpreadBoth = 2;

class COverlappedStock {
 public:
  COverlappedStock() = default;
  ~COverlappedStock();
  COverlappedStock(const COverlappedStock&) = delete;
  COverlappedStock& operator=(const COverlappedStock&) = delete;

  // Unsubscribes `window` from Agent and Agent2 of this node and of every
  // node behind it; both become -1.
  void ReleaseData(HWND window);
  // Bars the node's agent holds now (none without an agent).
  void GetBars(const KLineBar** bars, std::uint32_t* count) const;
  // Code, Instrument and Stock from an instrument handle; false when it has
  // no name record.
  bool SetInstrument(STKPTR stock);

  char Code[8] = {};
  const STKNAME* Instrument = nullptr;
  STKPTR Stock;
  std::unique_ptr<CVxIndex> Index;
  std::uint8_t Mode = kOverlayRelative;
  double RangeLow = 0;
  double RangeHigh = 0;
  std::int32_t DataItem = 0;
  std::int32_t TitleRect[4] = {};
  std::int32_t Agent = -1;
  std::int32_t Agent2 = -1;
  std::unique_ptr<COverlappedStock> Next;
};

// The chart code of an instrument: its short contract code when its market
// keeps a non-empty one, else its name-table code; upper-cased into `size`
// bytes (zero-padded, cut to size - 1).
void ChartCodeOf(STKPTR stock, char* out, std::size_t size);
