// EToolTip: a small self-drawn tip window: a borderless child window that
// shows one or more lines of GBK text ("\r\n" between lines) on a pale yellow
// ground with a black frame at a point of its parent, and hides itself as
// soon as the mouse moves over it. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/painting/Gdi.h"
#include "platform/windows/EWnd.h"

class EToolTip : public EWnd {
 public:
  // The longest text kept; longer texts are cut to their first kMaxText bytes.
  static constexpr int kMaxText = 1023;

  explicit EToolTip(HWND parent);
  ~EToolTip() override;

  // Shows the text at the point (parent client coordinates), moved under
  // `parent` first when one is given; an empty or null text hides the tip.
  void ShowAt(POINT point, const char* text, HWND parent);
  void Hide();
  // Keeps a copy of the text and returns the window size it needs.
  SIZE MeasureText(const char* text);

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  const char* Text() const { return m_szText; }
  std::int32_t LineHeight() const { return m_nLineHeight; }

 private:
  void Paint();
  HWND parent_ = 0;

 public:
  HFONT m_hFont = nullptr;
  std::int32_t m_bMultiLine = 0;
  std::int32_t m_nLineHeight = 0;
  char m_szText[kMaxText + 1] = {};
};
