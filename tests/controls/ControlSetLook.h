// A check of a window's picture for widgets of the stock kinds that are not
// drawn in the control set's look. Header-only: the window tests of other
// folders include it.
#pragma once

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <string>
#include <vector>

namespace controlstest {

// Widgets of the stock kinds that are not drawn in the control set's look:
// its buttons have a navy rim, its check and radio marks a dark blue box,
// its edits, combo boxes, lists, trees and grids a flat blue-grey frame. Named by their
// object name or class, with the colour pixels found.
inline std::vector<std::string> StockLooking(QWidget& dialog, const QImage& shot) {
  std::vector<std::string> out;
  for (QWidget* w : dialog.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&dialog) || !w->isEnabled()) continue;
    QWidget* parent = w->parentWidget();
    if (qobject_cast<QComboBox*>(parent) != nullptr || qobject_cast<QAbstractSpinBox*>(parent) != nullptr) continue;
    // A cell editor of a list or grid is drawn bare over its cell, inside the view's frame.
    if (parent != nullptr && qobject_cast<QAbstractItemView*>(parent->parentWidget()) != nullptr) continue;
    QRgb colour = 0;
    // The radio mark's ring is anti-aliased: fewer of its pixels are the exact colour.
    const int least = qobject_cast<QRadioButton*>(w) != nullptr ? 8 : 20;
    if (qobject_cast<QPushButton*>(w) != nullptr)
      colour = qRgb(0, 60, 116);
    else if (qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr)
      colour = qRgb(28, 81, 128);
    else if (qobject_cast<QLineEdit*>(w) != nullptr || qobject_cast<QComboBox*>(w) != nullptr ||
             (qobject_cast<QAbstractItemView*>(w) != nullptr && qobject_cast<QHeaderView*>(w) == nullptr) ||
             qobject_cast<QAbstractSpinBox*>(w) != nullptr)
      colour = qRgb(127, 157, 185);
    else
      continue;
    const QRect r(w->mapTo(&dialog, QPoint(0, 0)), w->size());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += (shot.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    if (n < least)
      out.push_back((w->objectName().isEmpty() ? std::string(w->metaObject()->className())
                                               : w->objectName().toStdString()) +
                    " " + std::to_string(n));
  }
  return out;
}

}  // namespace controlstest
