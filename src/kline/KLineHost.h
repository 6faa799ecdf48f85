// What the K-line model asks of the window that holds it: drawing, the main
// window's resubscription, the menu state of the value axis, and the parts of
// loading that belong to the window (drawn lines, side-panel agents). The
// window implements it; tests use a recording stand-in. GUI thread only.
#pragma once

class IKLineHost {
 public:
  virtual ~IKLineHost() = default;
  // Render the chart into its off-screen picture and show it.
  virtual void RenderAndRefresh() = 0;
  // The same after a live update of the bars: a window may render only what
  // the update changed.
  virtual void RefreshLiveBars() { RenderAndRefresh(); }
  // Post UM_RESUBSCRIBE (2626) to the main window.
  virtual void PostResubscribe() = 0;
  // Check the plain value-axis items (a spread is drawn on a value axis).
  virtual void SelectValueAxis() {}
  // Load the chart's drawn objects and reference lines.
  virtual void ReloadLines() {}
  // Release and subscribe again (mode 0) or reload (mode 1) the chart base's
  // side-panel agents.
  virtual void RefreshSidePanelAgents(int mode) {}
};

// What the chooser of a second instrument answers (the chooser window is the
// quotes folder's): the instrument and the chooser's options. An empty
// instrument means the user cancelled.
struct InstrumentChoice {
  unsigned instrument = 0xFFFF00FF;  // STKPTR value
  bool relative = true;              // overlay: relative coordinates
  int dataItem = 3;                  // arbitrage: 0 open, 1 high, 2 low, 3 close
  int spreadMode = 1;                // arbitrage: 0 ratio, 1 spread, 2 both
};

// The chooser, with its layout: 1 overlay, 2 arbitrage. False when cancelled.
class IInstrumentChooser {
 public:
  virtual ~IInstrumentChooser() = default;
  virtual bool Choose(int layout, int market, InstrumentChoice* choice) = 0;
};

// Spread mode and data item from the chooser's radio buttons.
inline int SpreadModeOf(bool spreadChecked, bool bothChecked) { return spreadChecked ? 1 : bothChecked ? 2 : 0; }
inline int DataItemOf(bool closeChecked, bool openChecked, bool highChecked) {
  return closeChecked ? 3 : openChecked ? 0 : highChecked ? 1 : 2;
}
