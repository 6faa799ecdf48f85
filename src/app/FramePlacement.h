#pragma once
// Where the main window goes at start-up: the saved [Parameter] WndPos
// "state,left,top,width,height" restores the window to that rectangle when
// it is large enough and lies on a display; anything else keeps it maximised.

#include <optional>
#include <string>
#include <vector>

#include "platform/windows/WinTypes.h"

namespace app {

inline constexpr int kMinRestoredWidth = 250;
inline constexpr int kMinRestoredHeight = 275;

// The rectangle to restore to, or nothing (stay maximised). A value that is
// empty or begins with '1' (full screen) or '2' (maximised) never restores.
std::optional<RECT> PlacementFromSetting(const std::string& wndPos, const std::vector<RECT>& monitors);

}  // namespace app
