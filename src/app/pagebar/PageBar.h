// The page bar: 13 buttons for the install pages and "我的页面" with its
// drop-down part, along the top of the page (80 x 26 buttons, tool bar on
// the left) or down its left side (26 x 82 buttons, tool bar on top). Owner
// drawn from the skin's page-bar colours; clicks go to the page commands.
// GUI thread only.
#pragma once

#include <QRect>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/pagebar/PageCommands.h"
#include "app/skin/FrameSkin.h"

class QMenu;

namespace app {

class PageBar : public QWidget {
 public:
  PageBar(QWidget* parent, PageCommands& commands);

  void SetLayout(int layout, const FrameSkin& skin);
  bool Vertical() const { return vertical_; }
  // The bar's thickness: its height (horizontal) or width (vertical).
  int Thickness() const { return vertical_ ? buttonW_ : buttonH_; }
  // The rectangles of the visible buttons; PageOther is the last, index -1 in clicks.
  std::vector<std::pair<int, QRect>> ButtonRects() const;
  // The drop-down part of PageOther.
  QRect DropDownRect(const QRect& other) const;
  // Paints the whole bar into an image of its size.
  QImage Render();
  // The click at a point of the bar (what a mouse press does).
  void ClickAt(QPoint p);
  // PageOther's drop-down menu at a screen point; the chosen entry runs.
  void ShowDropDown(QPoint screen);
  // Shows a pop-up and returns the chosen id (0 for none); replaceable so
  // that scripted runs can look at the menu and choose.
  using PopupTracker = std::function<int(QMenu& popup, QPoint screen)>;
  static void SetPopupTracker(PopupTracker tracker) { Tracker() = std::move(tracker); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent*) override;

 private:
  static PopupTracker& Tracker();
  void DrawButton(class QPainter& p, const QRect& r, const PageButton& b, bool other, bool hot);

  PageCommands& commands_;
  FrameSkin skin_;
  bool vertical_ = false;
  int buttonW_ = 80, buttonH_ = 26;
  QPoint cursor_{-1, -1};
};

}  // namespace app
