// What the indicator painting needs of the chart that hosts its panes: the
// colour scheme, the scheme's fonts, the chart's candle and smoothing
// settings and the folder of the icons and pictures. The K-line and trend
// views implement it; without one a plain default answers (scheme colours
// from the market look-up). GUI thread only.
#pragma once

#include <string>

#include "platform/painting/Gdi.h"

// Colour-scheme slot of COLORnn (COLOR01 is slot 0).
constexpr int SchemeSlot(int n) { return n - 1; }

class IndexPaintHost {
 public:
  virtual ~IndexPaintHost() = default;
  // Colour 0x00BBGGRR of scheme slot 0-63.
  virtual COLORREF SchemeColour(int slot);
  // The scheme's font FONTnn; the default is 12-pixel "宋体".
  virtual LOGFONTA SchemeFont(int n);
  // 0: rising candles filled; otherwise hollow.
  virtual int KLineMode() { return 0; }
  // 0: thin lines are not smoothed.
  virtual int AntiAlias() { return 0; }
  // The configuration folder, with its trailing separator; icons live in
  // "Icon\" and pictures in "Bmp\" below it.
  virtual std::string ConfigFolder() { return "..\\cfg\\"; }
};

// The installed host, or the default one. The caller keeps ownership.
IndexPaintHost& GetIndexPaintHost();
void SetIndexPaintHost(IndexPaintHost* host);
