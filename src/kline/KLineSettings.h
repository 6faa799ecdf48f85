// The process-wide K-line settings of the user's clrfont.INI [PARAMETER]:
// read by the first chart, re-read on a display-settings change. GUI thread.
#pragma once

#include <string>

struct KLineSettings {
  bool read = false;
  bool reverseSub = true;  // ReverseSub: reversing the value axis reverses the sub-panes
  int klineMode = 0;       // KLineMode: bar drawing mode
  bool maOnK = true;       // MaOnK: "MA" over a main pane showing "K"
  bool antiAlias = true;   // AntiAlias: anti-aliased indicator lines
};

KLineSettings& KLineSettingsRef();
// "clrfont.INI" of the user data folder.
std::string KLineSettingsFile();
// Reads all four when still unread (the constructor's rule).
void ReadKLineSettingsOnce();
// Re-reads KLineMode, MaOnK and AntiAlias (a display-settings change).
void RereadKLineDisplaySettings();
// The zoom level of a new chart ([PARAMETER] ZoomLevel, default 16), inside the zoom tables.
int ReadInitialZoomLevel();
