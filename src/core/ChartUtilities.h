// Small pure helpers the chart panes, the indicator painting, the drawing
// tools and the data cache share: the value axis step, the decimals a value
// needs, the hit test of a drawn segment and the exact-match searches.
#pragma once

#include <cstdint>

#include "core/FindBarByTime.h"
#include "platform/windows/WinTypes.h"

// Rounds a positive raw axis step to 0.2, 0.3, 0.5 or 1 times a power of ten
// and gives the decimals its multiples are labelled with. A raw step that is
// not a positive finite number gives step 1 and 0 decimals.
void ChooseAxisStep(double raw, double& step, int& decimals);

// 1 to 5 for a value with a fractional part (in effect 1 for one decimal and
// 5 for more), 0 for a whole number without trailing zeros, otherwise minus
// the count of its trailing zeros, down to -8.
int CountDecimalPlaces(double value);

// True when p lies within 3 pixels of the segment a-b (inside its x range for
// a slanted segment, inside its extent for a vertical or horizontal one).
bool IsPointNearSegment(POINT p, POINT a, POINT b);

// Index of the element equal to key in an ascending array, -1 when absent.
std::int32_t FindSortedValue(const std::uint32_t* values, std::uint32_t count, std::uint32_t key);
