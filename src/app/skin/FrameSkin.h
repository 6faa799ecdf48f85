#pragma once
// The main window's skin: the colours and sizes of its skin.ini, the tool-bar
// glyph strip and the status-bar end pictures, read from one skin folder.
// Every missing file or key leaves its default, so a bare folder still gives
// a usable window. The status-bar background is built from the two end
// pictures with a per-row blend between them.

#include <QColor>
#include <QImage>
#include <string>

#include "platform/windows/WinTypes.h"

namespace app {

struct FrameSkin {
  // Menu bar colours the frame keeps too.
  COLORREF ctrlBorder = 0;
  COLORREF hotBackground = 13041111;
  // Tool bar, page bar and status bar.
  COLORREF toolBarTop = 16777215, toolBarBottom = 16777215, toolBarMask = 16777215;
  COLORREF pageBarTop = 16777215, pageBarBottom = 16777215;
  COLORREF pageBarSelectedTop = 16777215, pageBarSelectedBottom = 16777215;
  COLORREF pageBarNormalTop = 16777215, pageBarNormalBottom = 16777215;
  COLORREF pageBarText = 0, pageBarHotText = 0;
  COLORREF statusCol = 0, statusText = 0, statusTextRed = 0, statusTextGreen = 0, statusTextYellow = 0;
  COLORREF splitter = 16777215;
  COLORREF windowBorderOuter = 0, windowBorderMiddle = 16777215, windowBorderInner = 16777215;
  COLORREF activeSubWndBorder = 0, subWndBorder = 0, subWndBorderInner = 0;
  // Process-wide colours of the tab sets and the skinned pop-up menus.
  COLORREF tabSet = 0, tabSetLight = 16777215, tabSetCaption = 16777215, tabSetCol = 16777215;
  COLORREF tabSetHot = 16777215, tabSetHotLight = 0, tabSetHotCaption = 0;
  COLORREF menuDark = 8937485, menuLight = 13680799;
  // Sizes; 0 keeps the form's own.
  int toolBarWidth = 0, toolBarHeight = 0;
  int toolBarButtonWidth = 28, toolBarButtonHeight = 22;
  int toolBarImageWidth = 16, toolBarImageHeight = 16;
  int pageBarWidth = 0, pageBarHeight = 0;
  int statusBarHeight = 0;
  // Pictures (null when the file is missing).
  QImage toolBar, leftBottom, rightBottom;
};

// Reads "skin.ini" and the pictures of a folder (a Windows-style path is fine).
FrameSkin LoadFrameSkin(const std::string& folder);

inline QColor ToQColor(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The status bar's background for a bar of W x H: the left picture at 0, the
// right one at W - its width, and for every row of the left picture a blend
// from the left picture's last column to the right picture's first. Rows
// below the left picture keep `fill`. Narrow bars and empty pictures are fine.
QImage BuildStatusBackground(const QImage& left, const QImage& right, int width, int height, QColor fill);

// One channel-wise step of a blend: a - trunc((a - b) * t).
QColor BlendColour(QColor a, QColor b, double t);

// The index strip's width on a status bar of the width.
int IndexStripWidth(int barWidth, int clockWidth, int indicatorWidth);

}  // namespace app
