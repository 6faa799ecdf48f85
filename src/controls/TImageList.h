// A list of equally sized pictures, drawn by index into a device context
// (the buttons' and check boxes' optional state pictures). GUI thread only.
#pragma once

#include <QImage>
#include <functional>
#include <utility>
#include <vector>

#include "platform/painting/Gdi.h"

namespace controls {

class TImageList {
 public:
  TImageList() = default;
  // A copy has the pictures, not the users of the original.
  TImageList(const TImageList& other) : pictures_(other.pictures_) {}
  TImageList& operator=(const TImageList& other) {
    pictures_ = other.pictures_;
    return *this;
  }
  // Tells every user still registered that the list is gone.
  ~TImageList();

  // Free notification: `gone` runs when the list is destroyed while `user`
  // is still registered.
  void AddFreeNotification(const void* user, std::function<void()> gone);
  void RemoveFreeNotification(const void* user);

  // Appends a picture; returns its index.
  int Add(const QImage& picture);
  int Count() const { return static_cast<int>(pictures_.size()); }
  // Draws picture `index` with its top-left at (x, y); nothing for a bad index.
  void Draw(HDC dc, int x, int y, int index) const;

 private:
  std::vector<QImage> pictures_;  // RGB888, rows bottom-up as GDI bitmaps keep them
  std::vector<std::pair<const void*, std::function<void()>>> users_;
};

// A control's hold on an image list: registered for the list's free
// notification, so the control lets go of a list destroyed before it.
class ImageListLink {
 public:
  // `gone` runs after the link has let go of a destroyed list.
  explicit ImageListLink(std::function<void()> gone) : gone_(std::move(gone)) {}
  ~ImageListLink() { Set(nullptr); }
  ImageListLink(const ImageListLink&) = delete;
  ImageListLink& operator=(const ImageListLink&) = delete;

  TImageList* Get() const { return list_; }
  // False when the list is the current one.
  bool Set(TImageList* list);

 private:
  TImageList* list_ = nullptr;
  std::function<void()> gone_;
};

}  // namespace controls
