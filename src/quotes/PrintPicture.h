// Printing a view's picture on one page: the scheme's background colours
// become white paper and everything else black ink, the picture turns a
// quarter when the paper's orientation differs from the window's, and it is
// scaled into the page less 5% margins, framed, under a header line. The
// quote list prints this way, and the charts share it. GUI thread only.
#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "platform/windows/WinTypes.h"

struct PrintPlacement {
  int mx = 0, my = 0;  // margins
  int w = 0, h = 0;    // the picture's size on the page
  bool rotate = false;
};

// Where a window of W x H goes on a page of PW x PH printer pixels.
PrintPlacement PlacePrint(int pageWidth, int pageHeight, int width, int height);

// The black-and-white picture: pixels of a paper colour white, the rest
// black; rotated, pixel (x, y) goes to (H - 1 - y, x) of an H x W picture.
QImage PrintMap(const QImage& window, bool rotate, const std::vector<COLORREF>& paper);

// The scheme's paper colours (COLOR17, 34, 63, 64), and the button face when
// rotated.
std::vector<COLORREF> SchemePaperColours(bool rotate);

// Shows the print dialog and prints the picture; false when cancelled.
// A failure on the way shows "资源不足，无法打印。  ".
bool PrintWindowPicture(HWND owner, const QImage& window);
