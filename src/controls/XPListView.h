// TXPListView: the report list of the trading panel's order, trade and
// position lists and of some dialogs: flat frame, full-row selection, scroll
// events that may swallow the scroll, a double-click event with the point,
// and the flat header painters. GUI thread only.
#pragma once

#include <QHeaderView>
#include <QTreeWidget>
#include <functional>

#include "controls/XPControl.h"

namespace controls {

// Scroll code, position, scroll-bar window, handled flag (set: no scrolling).
using TListViewScrollEvent = std::function<void(unsigned code, unsigned position, HWND scrollBar, bool* handled)>;
using TListViewDblClkEvent = std::function<void(int x, int y)>;

class TXPListView : public XPControl<QTreeWidget> {
 public:
  explicit TXPListView(QWidget* owner = nullptr);

  TListViewScrollEvent OnVScroll;
  TListViewScrollEvent OnHScroll;
  TListViewDblClkEvent OnLButtonDblClk;

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Gives the list the flat header (white, frame-coloured lines, text 6
  // pixels in from each edge with an end ellipsis).
  void UseFlatHeader();

  // The header painters forms call for their list headers: erase fills the
  // client area white with a frame-coloured bottom line; paint draws each
  // item's text and the separator at its right edge.
  static void OnHeaderEraseBkgnd(QHeaderView* header, HDC dc);
  static void OnHeaderPaint(QHeaderView* header, HDC dc);

 protected:
  FlatFrame Frame() const override { return FlatFrame::kSingle; }

 private:
  bool FireScroll(bool horizontal, unsigned code, unsigned position, HWND scrollBar);
  bool applyingMessage_ = false;
};

// The header view that paints itself through the flat header painters.
class TXPFlatHeader : public QHeaderView {
 public:
  explicit TXPFlatHeader(QWidget* parent = nullptr) : QHeaderView(Qt::Horizontal, parent) {}
  QImage Picture();

 protected:
  void paintEvent(QPaintEvent* e) override;
};

}  // namespace controls
