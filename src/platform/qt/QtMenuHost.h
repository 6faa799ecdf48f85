// The production menu host: shows the menu as a QMenu at the screen point
// and returns the chosen command. GUI thread only.
#pragma once

#include "platform/menus/Menu.h"

namespace platform {

class QtMenuHost final : public MenuHost {
 public:
  UINT_PTR TrackPopup(const PopupMenuCall& call) override;
};

}  // namespace platform
