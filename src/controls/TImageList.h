// A list of equally sized pictures, drawn by index into a device context
// (the buttons' and check boxes' optional state pictures). GUI thread only.
#pragma once

#include <QImage>
#include <vector>

#include "platform/painting/Gdi.h"

namespace controls {

class TImageList {
 public:
  // Appends a picture; returns its index.
  int Add(const QImage& picture);
  int Count() const { return static_cast<int>(pictures_.size()); }
  // Draws picture `index` with its top-left at (x, y); nothing for a bad index.
  void Draw(HDC dc, int x, int y, int index) const;

 private:
  std::vector<QImage> pictures_;  // RGB888, rows bottom-up as GDI bitmaps keep them
};

}  // namespace controls
