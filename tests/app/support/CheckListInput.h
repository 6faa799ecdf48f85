// What a trader does to a dialog's check list, as real input through the
// driver: a click on an entry's tick box. Also the list's frame colour.
#pragma once

#include <QColor>
#include <QImage>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <string>

#include "platform/windows/TestDriver.h"
#include "platform/windows/WinMessages.h"

namespace apptest {

// The tick box of a row, in the coordinates of `window` (a shown top-level form).
inline QPoint TickBoxOf(QListWidget* list, int row, QWidget* window) {
  QStyleOptionViewItem option;
  option.initFrom(list->viewport());
  option.rect = list->visualItemRect(list->item(row));
  option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  option.text = list->item(row)->text();
  const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
  return list->viewport()->mapTo(window, box.center());
}

// A left click on the tick box of a row.
inline void ClickTickBox(platform::TestDriver& driver, QListWidget* list, int row, QWidget* window, HWND handle) {
  const QPoint at = TickBoxOf(list, row, window);
  driver.Mouse(WM_MOUSEMOVE, handle, at.x(), at.y());
  driver.Mouse(WM_LBUTTONDOWN, handle, at.x(), at.y());
  driver.Mouse(WM_LBUTTONUP, handle, at.x(), at.y());
  driver.ProcessPending();
}

// The colour of the list's left edge, half way down, as it is painted ("#rrggbb").
inline std::string LeftEdgeOf(QWidget* list) {
  const QImage shot = list->grab().toImage();
  return shot.pixelColor(0, shot.height() / 2).name().toStdString();
}

}  // namespace apptest
