/*
 * Walks the same menu tree twice: BuildPopupMenu numbers the visible children while it creates Qt
 * actions, and ClickMenuItemById counts again to find the chosen one. Both skip and count alike,
 * so the tree's visibility and children must not change between the two calls. Separators use up a
 * number as well.
 */
#include "controls/MenuItem.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include "controls/XPControl.h"

namespace controls {

namespace {
constexpr int kMaxItemText = 127;
}

TMenuItem::TMenuItem(QString caption, std::function<void(TMenuItem*)> onClick)
    : Caption(std::move(caption)), OnClick(std::move(onClick)) {}

TMenuItem* TMenuItem::Add(QString caption, std::function<void(TMenuItem*)> onClick) {
  items_.push_back(std::make_unique<TMenuItem>(std::move(caption), std::move(onClick)));
  return items_.back().get();
}

void TMenuItem::Click() { Fire(OnClick, this); }

int BuildPopupMenu(QMenu* popup, TMenuItem* item, int firstId) {
  int id = firstId;
  QActionGroup* radios = nullptr;
  for (int i = 0; i < item->Count(); ++i) {
    TMenuItem* child = item->Item(i);
    if (!child->Visible) continue;
    QMenu* sub = nullptr;
    if (child->Count() > 0) {
      // The program prepares a submenu in its parent's click handler.
      child->Click();
      sub = new QMenu(popup);
      // From firstId 100, an item A, a branch B with two children and an item C get A = 100, the
      // children 101 and 102, B = 103 and C = 104.
      id = BuildPopupMenu(sub, child, id);
    }
    QAction* action = nullptr;
    if (child->Caption == QLatin1String("-")) {
      action = popup->addSeparator();
    } else if (sub != nullptr) {
      sub->setTitle(child->Caption.left(kMaxItemText));
      action = popup->addMenu(sub);
    } else {
      action = popup->addAction(child->Caption.left(kMaxItemText));
    }
    action->setData(id);
    action->setEnabled(child->Enabled);
    if (child->Checked || child->RadioItem) {
      action->setCheckable(true);
      action->setChecked(child->Checked);
    }
    if (child->RadioItem) {
      // One group serves all radio items of this popup, even across separators, so Qt keeps at
      // most one of them checked; each submenu makes its own.
      if (radios == nullptr) radios = new QActionGroup(popup);
      radios->addAction(action);
    }
    if (child->Default) popup->setDefaultAction(action);
    ++id;
  }
  return id;
}

int ClickMenuItemById(TMenuItem* item, int chosenId, int firstId) {
  int id = firstId;
  for (int i = 0; i < item->Count(); ++i) {
    TMenuItem* child = item->Item(i);
    if (!child->Visible) continue;
    if (child->Count() > 0) {
      id = ClickMenuItemById(child, chosenId, id);
      // 0 means the item was found and run, so counting stops at every level. Ids must therefore
      // start above 0.
      if (id == 0) return 0;
    }
    if (id == chosenId) {
      child->Click();
      return 0;
    }
    ++id;
  }
  return id;
}

}  // namespace controls
