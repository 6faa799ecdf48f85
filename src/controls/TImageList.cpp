#include "controls/TImageList.h"

namespace controls {

int TImageList::Add(const QImage& picture) {
  // Stored as 24-bit blue-green-red rows, bottom-up, the layout a DC bitmap lends.
  QImage bgr = picture.convertToFormat(QImage::Format_BGR888).mirrored(false, true);
  pictures_.push_back(std::move(bgr));
  return Count() - 1;
}

void TImageList::Draw(HDC dc, int x, int y, int index) const {
  if (index < 0 || index >= Count()) return;
  QImage& picture = const_cast<QImage&>(pictures_[static_cast<std::size_t>(index)]);
  HBITMAP bitmap =
      CreateBitmapOverBits(picture.bits(), picture.width(), picture.height(), static_cast<int>(picture.bytesPerLine()));
  if (bitmap == nullptr) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, x, y, picture.width(), picture.height(), memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

}  // namespace controls
