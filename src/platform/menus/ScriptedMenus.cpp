/*
 * Answers popup menus from a queue instead of showing them: ChooseId and ChooseText add answers at
 * the back, and TrackPopup records the call, then takes one from the front. ChooseText converts
 * its text to GBK when queueing it, so findText can compare it byte for byte with the item texts.
 */
#include "platform/menus/ScriptedMenus.h"

#include "platform/text/GbkCodec.h"

namespace platform {
namespace {

const MenuItemView* findText(const std::vector<MenuItemView>& items, const std::string& gbk) {
  for (const MenuItemView& v : items) {
    if (!(v.flags & MF_SEPARATOR) && v.text == gbk) return &v;
    if (const MenuItemView* inner = findText(v.children, gbk)) return inner;
  }
  return nullptr;
}

}  // namespace

void ScriptedMenus::ChooseId(UINT_PTR id, Action during) { answers_.push_back({id, {}, false, std::move(during)}); }

void ScriptedMenus::ChooseText(const std::string& utf8, Action during) {
  answers_.push_back({0, Utf8ToGbk(utf8), true, std::move(during)});
}

void ScriptedMenus::Clear() {
  answers_.clear();
  shown_.clear();
  unanswered_ = 0;
}

UINT_PTR ScriptedMenus::TrackPopup(const PopupMenuCall& call) {
  shown_.push_back(call);
  if (answers_.empty()) {
    ++unanswered_;
    return 0;
  }
  Answer answer = std::move(answers_.front());
  // The answer leaves the queue before its action runs, so a menu opened from inside the action
  // gets the next answer.
  answers_.pop_front();
  if (answer.during) answer.during(call);
  if (!answer.byText) return answer.id;
  const MenuItemView* item = findText(call.items, answer.text);
  return item && item->Selectable() ? item->id : 0;
}

std::vector<std::string> ScriptedMenus::Texts(const std::vector<MenuItemView>& items) {
  std::vector<std::string> out;
  for (const MenuItemView& v : items) {
    if (v.flags & MF_SEPARATOR)
      out.push_back("-");
    else
      out.push_back(GbkToUtf8(v.text) + ((v.flags & MF_POPUP) ? ">" : ""));
  }
  return out;
}

}  // namespace platform
