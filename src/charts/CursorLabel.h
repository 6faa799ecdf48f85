// The cross-hair's boxed axis labels, drawn alike by the trend and K-line
// views: blue with white text on a dark scheme, white with blue text on a
// light one. GUI thread only.
#pragma once

#include <string>

#include "platform/windows/WinTypes.h"

// A dark background: 299 red + 587 green + 114 blue below 127001.
bool IsDarkBackground(COLORREF c);

// One label box at `r` with `text` 2 px inside, in the device context's
// selected font.
void DrawCursorLabel(HDC dc, const RECT& r, const std::string& text, bool darkBackground);
