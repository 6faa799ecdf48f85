// The test driver's menu host: every popup menu is answered from a script
// (the next answer: a command id, an item's text, or a dismissal) and
// recorded with its items, position and owner. Without a script entry the
// menu is dismissed and counts as unanswered. A script that names an item the
// user could not choose (grey, a separator, a submenu or not there) gets 0,
// as a click there would. GUI thread only.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/menus/Menu.h"

namespace platform {

class ScriptedMenus final : public MenuHost {
 public:
  using Action = std::function<void(const PopupMenuCall&)>;

  // The next menu shown chooses this command id (0: dismissed).
  void ChooseId(UINT_PTR id, Action during = {});
  // The next menu shown chooses the item with this UTF-8 text (the first
  // match, submenus searched too).
  void ChooseText(const std::string& utf8, Action during = {});

  const std::vector<PopupMenuCall>& Shown() const { return shown_; }
  int Unanswered() const { return unanswered_; }
  void Clear();

  UINT_PTR TrackPopup(const PopupMenuCall& call) override;

  // The UTF-8 texts of a menu's items, separators as "-", submenus as "name>".
  static std::vector<std::string> Texts(const std::vector<MenuItemView>& items);

 private:
  struct Answer {
    UINT_PTR id = 0;
    std::string text;
    bool byText = false;
    Action during;
  };
  std::deque<Answer> answers_;
  std::vector<PopupMenuCall> shown_;
  int unanswered_ = 0;
};

}  // namespace platform
