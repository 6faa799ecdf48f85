// TMVCmdBox: the strip of caption buttons in a pane's top-right corner,
// drawn with 1-pixel lines into a bitmap. A click activates the pane and
// posts the button's message (to the page, lParam = the pane; glyphs 7 and 8
// to the pane itself). GUI thread only.
#pragma once

#include <cstdint>

#include "platform/painting/Gdi.h"
#include "platform/windows/EWnd.h"

class TMultiViewChild;

// Glyph codes of the buttons.
enum : int32_t {
  kGlyphEmpty = -1,
  kGlyphClose = 0,
  kGlyphMaximise = 1,
  kGlyphRestore = 2,
  kGlyphSplitHorz = 3,
  kGlyphSplitVert = 4,
  kGlyphStepBack = 5,
  kGlyphStepForward = 6,
  kGlyphSidePanel = 7,
  kGlyphPeriod = 8,
};

class TMVCmdBox : public EWnd {
 public:
  static constexpr int kMaxButtons = 8;
  static constexpr int kCellWidth = 17;
  static constexpr int kPeriodWidth = 31;
  static constexpr int kHeight = 14;

  TMVCmdBox(TMultiViewChild* pane, const int32_t* glyphs, int count);
  ~TMVCmdBox() override;

  void UpdateColors();
  void MoveTo(int x, int y);
  void Refresh();
  // Replaces the first button showing `from` by `to`, then refreshes; false when none shows it.
  bool SwapGlyph(int32_t from, int32_t to);
  // The button whose cell holds x, -1 outside every cell.
  int ButtonAt(int x) const;
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  HBITMAP Bitmap() const { return m_hBitmap; }
  int RenderCount() const { return renders_; }

  TMultiViewChild* m_pPane;
  int32_t m_nHover = -1;
  uint8_t m_bTracking = 0;
  int32_t m_Glyphs[kMaxButtons] = {};
  int32_t m_nCount = 0;
  int32_t m_nStripWidth = 0;  // EWnd's m_nWidth is the window's client width
  int32_t m_nStripHeight = kHeight;
  HBITMAP m_hBitmap = nullptr;
  COLORREF m_clrBack = 0;
  COLORREF m_clrGlyph = 0;
  COLORREF m_clrHot = RGB(255, 150, 63);

 private:
  void Render();
  void Click(int x);
  int CellWidth(int i) const { return m_Glyphs[i] == kGlyphPeriod ? kPeriodWidth : kCellWidth; }
  int renders_ = 0;
};

// The glyph colour on a background: light blue on dark grounds, dark blue on light ones.
COLORREF CmdBoxGlyphColour(COLORREF background);
