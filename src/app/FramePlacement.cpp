#include "app/FramePlacement.h"

#include <cstdio>

namespace app {

std::optional<RECT> PlacementFromSetting(const std::string& wndPos, const std::vector<RECT>& monitors) {
  if (wndPos.empty() || wndPos[0] == '1' || wndPos[0] == '2') return std::nullopt;
  int state = 0, left = 0, top = 0, width = 0, height = 0;
  if (std::sscanf(wndPos.c_str(), "%d,%d,%d,%d,%d", &state, &left, &top, &width, &height) != 5) return std::nullopt;
  if (width < kMinRestoredWidth || height < kMinRestoredHeight) return std::nullopt;
  const RECT r{left, top, left + width, top + height};
  for (const RECT& m : monitors) {
    if (r.left < m.right && m.left < r.right && r.top < m.bottom && m.top < r.bottom) return r;
  }
  return std::nullopt;
}

}  // namespace app
