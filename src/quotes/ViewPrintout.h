// The one-page printout of a view window shared by the quote list and the
// chart views: the window's picture made black and white (the scheme's
// background colours become paper, everything else ink), turned a quarter
// turn clockwise when the page and the window lie differently, scaled to the
// page inside margins of a twentieth of the page, framed, with a header line
// above it. GUI thread only.
#pragma once

#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "platform/painting/Gdi.h"

class QWidget;

struct PrintoutStyle {
  std::vector<COLORREF> paper;    // colours printed as paper
  bool buttonFaceIsPaper = true;  // the system button-face colour too
  std::string failureTextUtf8;    // a device context or bitmap could not be made
  std::string errorTextUtf8;      // anything else went wrong while printing
  std::string captionUtf8;        // caption of both boxes
};

// Page geometry of a w x h window on a pw x ph page (printer pixels).
struct PrintoutLayout {
  int marginX = 0, marginY = 0;
  bool turned = false;
  int width = 0, height = 0;  // the printed picture
};
PrintoutLayout LayOutPrintout(int pageWidth, int pageHeight, int windowWidth, int windowHeight);

// The window's picture in black and white, turned when asked.
QImage BlackAndWhite(const QImage& picture, const PrintoutStyle& style, bool turned);

// The header line: the program's name and the date of printing.
std::string PrintoutHeader();

// Asks the print dialog, then prints the widget's picture on one page;
// `prepare` runs between the dialog and the picture (a view renders itself
// for paper there). False when nothing was printed (cancelled, or a failure
// the user was told of).
bool PrintViewWindow(QWidget* view, HWND owner, const PrintoutStyle& style, const std::function<void()>& prepare = {});
