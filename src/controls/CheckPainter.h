// The 13 x 13 marks of check boxes and radio buttons in their four looks,
// the check mark and the radio dot, and the anti-aliased line routine the
// radio outline is drawn with. Marks sit at x = 1, top y0 = (h - 13) >> 1.
// GUI thread only (GDI).
#pragma once

#include "controls/SmoothLine.h"
#include "platform/painting/Gdi.h"

namespace controls {

enum class MarkLook { kNormal, kHot, kPressed, kDisabled };

int MarkTop(int controlHeight);
// Face colour F(d) of a look at diagonal d (0 ... 20) of the box's inside;
// kHot gives the colours of the hot ring.
COLORREF MarkFace(MarkLook look, int d);

void PaintCheckBoxMark(HDC dc, int controlHeight, MarkLook look);
void PaintCheckMark(HDC dc, int controlHeight, bool enabled);
void PaintRadioMark(HDC dc, int controlHeight, MarkLook look);
void PaintRadioDot(HDC dc, int controlHeight, bool enabled);

// Twelve smooth segments around (cx, cy).
void DrawRadioOutline(HDC dc, int cx, int cy, int radius, COLORREF colour);

}  // namespace controls
