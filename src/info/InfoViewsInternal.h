// Helpers the information views' source files share (the pane, its text and
// each view); not for other callers.
#pragma once

#include <string>
#include <vector>

#include "platform/windows/WinTypes.h"

namespace info {

// Asks the page to take the pane back to what it showed before (lParam: the pane).
inline constexpr UINT kPaneBack = 2546;

// The panes' background: the scheme's colour 27.
COLORREF Background();
// A scheme colour for text and lines; one that would vanish on the background
// (a scheme not loaded yet) is drawn inverted.
COLORREF Colour(int key);
// A file's bytes; empty when it cannot be read or is 64 MB or more.
std::string ReadWholeFile(const std::string& path);
// A text's lines, split at LF with a CR before it dropped.
std::vector<std::string> SplitLines(const std::string& text);
// The views' font (宋体) at a pixel height; the caller deletes it.
HFONT ViewFont(int height);
// GBK text drawn at a point.
void Text(HDC dc, int x, int y, const std::string& s);

}  // namespace info
