// Painting of compiled drawing statements (texts, icons, pictures, regions,
// sticks, candles and lines) at one bar slot of a pane, and of the two
// background statements. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/painting/Gdi.h"

class CVxIndex;
class CVxIndexDraw;
class EDibBitmap;
struct KLineBar;
struct STKNAME;

// Paints `draw` at `slot` (bar index `bar` into its per-bar arrays); FILLRGN
// and PARTLINE join it to `prevSlot`/`prevBar` (-1: none). Kinds 4 and 5 are
// background statements and are not painted here.
void PaintDrawStatement(CVxIndexDraw* draw, EDibBitmap& canvas, double gap, double barWidth, std::int32_t slot,
                        std::int32_t prevSlot, std::int32_t firstIndex, std::int32_t visibleCount, std::int32_t bar,
                        std::int32_t prevBar, double pixelsPerUnit, double low, double high, const RECT& pane,
                        bool reversed);

// DRAWBKBMP and DRAWGBK: decided by the condition at the last visible bar and
// painted at once under everything else of the pane.
void PaintBackgroundStatement(CVxIndexDraw* draw, HDC dc, const RECT& pane, CVxIndex* indicator, const char* code,
                              std::uint8_t dataKind, std::int32_t unitCount, const STKNAME* instrument,
                              std::int32_t firstIndex, std::int32_t visibleCount, const std::uint32_t* times,
                              std::uint32_t timesCount, const KLineBar* bars, std::uint32_t barCount,
                              std::int32_t priceDivisor);
