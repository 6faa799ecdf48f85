// The quote list's draw grid: a TMsgDrawGrid whose picture the list paints
// itself into an off-screen image (whole, a row or one cell at a time) and
// whose stock handling never runs: keys go to OnKeyDown2, then, unhandled,
// to OnKeyDown; mouse buttons to their raw events and double clicks to
// OnDblClick. A press on a header cell left unhandled drags that column:
// its release over another column reports the move. GUI thread only.
#pragma once

#include <QImage>
#include <functional>

#include "controls/MsgDrawGrid.h"
#include "quotes/GridModel.h"

class ReportGrid : public controls::TMsgDrawGrid {
 public:
  explicit ReportGrid(QWidget* owner);

  GridModel model;
  // The whole picture into the image (after a size change or an invalidation).
  std::function<void(QImage& image)> OnPaintAll;
  std::function<void(WPARAM key, bool* handled)> OnKeyDown;
  std::function<void(WPARAM key)> OnKeyUp;
  std::function<void(int x, int y)> OnDblClick;
  std::function<void(WPARAM keys, int x, int y)> OnMouseMove;
  // A header cell dragged onto another column and released there.
  std::function<void(int from, int to)> OnColumnMoved;

  // The off-screen picture (the size of the grid).
  QImage& Image() { return image_; }
  // Paints the whole picture now and shows it.
  void PaintAll();
  // The same without asking Qt to show it.
  void PaintImage();
  // Shows a part of the picture that was painted into Image() directly.
  void ShowRect(const RECT& r);

  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  bool SelfPainted() const override { return true; }
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  // The column under x for a header drag (a scrollable one).
  int DropColumnAt(int x) const;

  QImage image_;
  int moveFrom_ = -1;  // the header column held for a drag
};
