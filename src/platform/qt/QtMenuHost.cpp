/*
 * Builds a QMenu tree from the core's menu items and runs it modally: TrackPopup fills a menu on
 * the stack, blocks in exec and reads the command id back from the chosen action's data.
 */
#include "platform/qt/QtMenuHost.h"

#include <QAction>
#include <QMenu>

#include "platform/text/GbkQt.h"

namespace platform {

void FillQMenu(QMenu& menu, const std::vector<MenuItemView>& items) {
  for (const MenuItemView& v : items) {
    if (v.flags & MF_SEPARATOR) {
      menu.addSeparator();
      continue;
    }
    const QString text = QStringFromGbk(v.text);
    const bool grey = (v.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    if (v.flags & MF_POPUP) {
      QMenu* sub = menu.addMenu(text);
      sub->setEnabled(!grey);
      FillQMenu(*sub, v.children);
      continue;
    }
    QAction* action = menu.addAction(text);
    action->setData(QVariant::fromValue<qulonglong>(v.id));
    action->setEnabled(!grey);
    action->setCheckable((v.flags & MF_CHECKED) != 0);
    action->setChecked((v.flags & MF_CHECKED) != 0);
  }
}

UINT_PTR QtMenuHost::TrackPopup(const PopupMenuCall& call) {
  QMenu menu;
  FillQMenu(menu, call.items);
  QAction* chosen = menu.exec(QPoint(call.x, call.y));
  // FillQMenu stored the id as qulonglong. A menu closed without a choice gives a null action, and
  // so 0.
  return chosen ? static_cast<UINT_PTR>(chosen->data().toULongLong()) : 0;
}

}  // namespace platform
