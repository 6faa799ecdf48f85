// TMsgDrawGrid: the quote list's draw grid. It reports raw mouse-button and
// key input to its owner before acting on it; a handler that leaves the
// handled flag set keeps the grid from acting (no selection move, no scroll),
// clearing it lets the grid act as usual. GUI thread only.
#pragma once

#include <QTableWidget>
#include <functional>

#include "controls/XPControl.h"

namespace controls {

// Sender, x, y (the message's low and high 16 bits, unsigned), handled flag.
using TMsgMouseEvent = std::function<void(TObject* sender, int x, int y, bool* handled)>;
// Sender, virtual key (the message's wParam), handled flag.
using TMsgKeyEvent = std::function<void(TObject* sender, WPARAM key, bool* handled)>;

class TMsgDrawGrid : public XPControl<QTableWidget> {
 public:
  explicit TMsgDrawGrid(QWidget* owner = nullptr);

  TMsgMouseEvent OnLButtonDown;
  TMsgMouseEvent OnLButtonUp;
  TMsgMouseEvent OnRButtonDown;
  TMsgMouseEvent OnRButtonUp;
  TMsgKeyEvent OnKeyDown2;
  TMsgKeyEvent OnKeyUp2;

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace controls
