// The production menu host: shows the menu as a QMenu at the screen point
// and returns the chosen command. GUI thread only.
#pragma once

#include "platform/menus/Menu.h"

class QMenu;

namespace platform {

// Fills a QMenu with the items as the host shows them (pictures of menus use it too).
void FillQMenu(QMenu& menu, const std::vector<MenuItemView>& items);

class QtMenuHost final : public MenuHost {
 public:
  UINT_PTR TrackPopup(const PopupMenuCall& call) override;
};

}  // namespace platform
