// The push buttons' five looks, painted pixel by pixel: a rim shaded from the
// parent's button colour, a dark border, a gradient face and cut corners.
// The caption goes between PaintButtonBody and PaintButtonCorners.
// GUI thread only (GDI).
#pragma once

#include "platform/painting/Gdi.h"

namespace controls {

enum class ButtonLook { kNormal, kDefault, kHot, kPressed, kDisabled };

// Fills (0, 0, w, h) with the parent's button colour, then rim, border and face.
void PaintButtonBody(HDC dc, int w, int h, ButtonLook look, COLORREF base);
// The look's corner pixels, then (except disabled) the two rim end pixels.
void PaintButtonCorners(HDC dc, int w, int h, ButtonLook look, COLORREF base);

}  // namespace controls
