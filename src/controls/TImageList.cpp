/*
 * Keeps pictures in the row layout GDI blits from, and tells registered users when the list is
 * destroyed. An ImageListLink registers itself under its own address, so its pointer is cleared
 * before the list's memory goes.
 */
#include "controls/TImageList.h"

#include <algorithm>

namespace controls {

TImageList::~TImageList() {
  // A callback may unregister others: take the list first.
  auto users = std::move(users_);
  // A moved-from vector has no specified content; emptied, it lets a callback unregister without
  // harm to the loop below.
  users_.clear();
  for (auto& [user, gone] : users)
    if (gone) gone();
}

void TImageList::AddFreeNotification(const void* user, std::function<void()> gone) {
  // One entry per user: registering again replaces the callback.
  RemoveFreeNotification(user);
  users_.emplace_back(user, std::move(gone));
}

void TImageList::RemoveFreeNotification(const void* user) {
  users_.erase(std::remove_if(users_.begin(), users_.end(), [user](const auto& u) { return u.first == user; }),
               users_.end());
}

bool ImageListLink::Set(TImageList* list) {
  if (list == list_) return false;
  if (list_) list_->RemoveFreeNotification(this);
  list_ = list;
  if (list_) {
    list_->AddFreeNotification(this, [this] {
      // Cleared first, so a Set call made inside gone_ does not reach back into the dying list.
      list_ = nullptr;
      if (gone_) gone_();
    });
  }
  return true;
}

int TImageList::Add(const QImage& picture) {
  // Stored as 24-bit blue-green-red rows, bottom-up, the layout a DC bitmap lends.
  QImage bgr = picture.convertToFormat(QImage::Format_BGR888).mirrored(false, true);
  pictures_.push_back(std::move(bgr));
  return Count() - 1;
}

void TImageList::Draw(HDC dc, int x, int y, int index) const {
  if (index < 0 || index >= Count()) return;
  // bits() detaches, so a picture still shared with a copied list gets its own pixels here.
  QImage& picture = const_cast<QImage&>(pictures_[static_cast<std::size_t>(index)]);
  HBITMAP bitmap =
      CreateBitmapOverBits(picture.bits(), picture.width(), picture.height(), static_cast<int>(picture.bytesPerLine()));
  if (bitmap == nullptr) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, x, y, picture.width(), picture.height(), memory, 0, 0, SRCCOPY);
  // GDI does not delete a bitmap that is still selected into a DC.
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

}  // namespace controls
