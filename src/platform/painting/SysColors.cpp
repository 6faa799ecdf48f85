#include <array>
#include <memory>

#include "platform/painting/GdiExtended.h"
#include "platform/painting/GdiObject.h"

namespace {

constexpr std::array<COLORREF, 25> kSysColors = {
    RGB(200, 200, 200),  // scroll bar
    RGB(0, 0, 0),        // desktop
    RGB(153, 180, 209),  // active caption
    RGB(191, 205, 219),  // inactive caption
    RGB(240, 240, 240),  // menu
    RGB(255, 255, 255),  // window
    RGB(100, 100, 100),  // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(0, 0, 0),        // caption text
    RGB(180, 180, 180),  // active border
    RGB(244, 247, 252),  // inactive border
    RGB(171, 171, 171),  // application workspace
    RGB(51, 153, 255),   // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(240, 240, 240),  // button face
    RGB(160, 160, 160),  // button shadow
    RGB(109, 109, 109),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(67, 78, 84),     // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(105, 105, 105),  // 3-D dark shadow
    RGB(227, 227, 227),  // 3-D light
    RGB(0, 0, 0),        // tooltip text
    RGB(255, 255, 225),  // tooltip background
};

}  // namespace

COLORREF GetSysColor(int index) {
  return index >= 0 && index < static_cast<int>(kSysColors.size()) ? kSysColors[static_cast<size_t>(index)] : 0;
}

HBRUSH GetSysColorBrush(int index) {
  static std::array<std::unique_ptr<platform::GdiObject>, kSysColors.size()> brushes;
  if (index < 0 || index >= static_cast<int>(kSysColors.size())) return nullptr;
  auto& brush = brushes[static_cast<size_t>(index)];
  if (!brush) {
    brush = platform::GdiObject::Brush(GetSysColor(index), false);
    brush->markStock();
  }
  return brush.get();
}
