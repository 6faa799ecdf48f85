// The combo box's drop button and the up-down's arrows, each in normal, hot
// and pressed looks. GUI thread only (GDI).
#pragma once

#include "platform/painting/Gdi.h"

namespace controls {

enum class DropState { kNormal = 0, kPressed = 1, kHot = 2 };
// The drop button over the stock combo box: `button` is the stock button's
// rectangle, h the control's height, `controlColour` its Color (which hides
// the stock inner edge at the top and left).
void PaintComboDropButton(HDC dc, const RECT& button, int h, DropState state, COLORREF controlColour);

// Up-down states: 0 none, 1 upper half pressed, 2 lower half pressed,
// 3 upper half hot, 4 lower half hot.
void PaintUpDown(HDC dc, int w, int h, int state);

}  // namespace controls
