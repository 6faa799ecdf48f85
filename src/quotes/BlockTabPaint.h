// Painting of the quote list's block tabs in the skin's tab colours: a
// vertical gradient behind the tabs, a gradient face on the selected or hot
// tab, separators between the others, the scroll arrows as pixel triangles,
// and a drop-down mark on a server group's tab (caption starting with "^").
// GUI thread only.
#pragma once

#include <string>

#include "controls/KaloTabSet.h"
#include "platform/painting/Gdi.h"

namespace quotes {

// Colour a fraction 0..1 of the way from `from` to `to`, per channel.
COLORREF BlendTabColour(COLORREF from, COLORREF to, double fraction);

void PaintBlockTabBackground(HDC dc, const RECT& r, const controls::TabSetColours& c);
// captionGbk: the tab's caption ("<" and ">" are the scroll buttons).
void PaintBlockTab(HDC dc, const RECT& r, const std::string& captionGbk, bool selected, bool hot,
                   const controls::TabSetColours& c);

}  // namespace quotes
