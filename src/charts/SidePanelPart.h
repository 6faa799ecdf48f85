// One paint box of the chart side panel (the quote board, the deal grid, the
// price-volume box): an owner-drawn panel whose mouse messages go to the
// chart view first. GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "controls/OwnerDrawPanel.h"

namespace charts {

// The size of a GBK text in a font, measured in the DC.
inline SIZE Extent(HDC dc, HFONT font, const std::string& gbk) {
  HGDIOBJ old = SelectObject(dc, font);
  SIZE s{};
  GetTextExtentPoint32A(dc, gbk.c_str(), static_cast<int>(gbk.size()), &s);
  SelectObject(dc, old);
  return s;
}

class SidePanelPart : public controls::TOwnerDrawPanel {
 public:
  using controls::TOwnerDrawPanel::TOwnerDrawPanel;

  // True when the view took the message.
  std::function<bool(UINT msg, WPARAM wParam, LPARAM lParam)> OnMessage;

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (OnMessage && OnMessage(msg, wParam, lParam)) return 0;
    return controls::TOwnerDrawPanel::WndProc(msg, wParam, lParam);
  }
};

}  // namespace charts
