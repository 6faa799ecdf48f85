// Reading a chart's legend from outside: whether a strip of the screen shows
// a text as the charts draw it (their legend font: a sans face at a pixel
// size, CJK glyphs from the CJK face). The text is drawn here with the same
// faces and compared as ink (what differs from the strip's background), at
// every place along the strip.
#pragma once

#include <QImage>
#include <string>

namespace walk {

// The best share of mismatched ink between the text and the strip at any
// place (0: drawn exactly there; near 1: nowhere).
double TextMismatch(const QImage& strip, const std::string& utf8, int pixelSize = 12);
// The same for text drawn in the charts' Chinese face alone (their titles).
double CjkTextMismatch(const QImage& strip, const std::string& utf8, int pixelSize);
// The strip shows the text somewhere along it.
bool ShowsText(const QImage& strip, const std::string& utf8, int pixelSize = 12);

}  // namespace walk
