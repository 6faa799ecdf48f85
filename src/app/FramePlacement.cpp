#include "app/FramePlacement.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>

namespace app {

namespace {

// Figures of the setting are read wide and kept in the range of a coordinate,
// so that left + width cannot overflow.
int Coordinate(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

}  // namespace

std::optional<RECT> PlacementFromSetting(const std::string& wndPos, const std::vector<RECT>& monitors) {
  if (wndPos.empty() || wndPos[0] == '1' || wndPos[0] == '2') return std::nullopt;
  long long state = 0, left = 0, top = 0, width = 0, height = 0;
  if (std::sscanf(wndPos.c_str(), "%lld,%lld,%lld,%lld,%lld", &state, &left, &top, &width, &height) != 5)
    return std::nullopt;
  if (width < kMinRestoredWidth || height < kMinRestoredHeight) return std::nullopt;
  const std::int64_t right = static_cast<std::int64_t>(Coordinate(left)) + Coordinate(width);
  const std::int64_t bottom = static_cast<std::int64_t>(Coordinate(top)) + Coordinate(height);
  const RECT r{Coordinate(left), Coordinate(top), Coordinate(right), Coordinate(bottom)};
  for (const RECT& m : monitors) {
    if (r.left < m.right && m.left < r.right && r.top < m.bottom && m.top < r.bottom) return r;
  }
  return std::nullopt;
}

}  // namespace app
