// An off-screen picture over plain memory: 24-bit rows bottom-up, each padded
// to a multiple of 4 bytes (the default), or 32-bit rows top-down, which the
// painting layer draws on in place (texts need no scratch copy). The painting
// layer wraps the bits as an image for the device context it was sized for.
// Writers that go straight to the bits find a pixel with PixelAt. Owns its
// bits; GUI thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/windows/WinTypes.h"

class EDibBitmap {
 public:
  enum class Layout { kBottomUp24, kTopDown32 };

  explicit EDibBitmap(Layout layout = Layout::kBottomUp24) : layout_(layout) {}
  ~EDibBitmap();
  EDibBitmap(const EDibBitmap&) = delete;
  EDibBitmap& operator=(const EDibBitmap&) = delete;

  // Resizes for `dc` (sizes below 1 become 1). Nothing happens when the size is
  // unchanged and bits exist. On failure the bits are null and the old sizes stay.
  // 32-bit pictures start opaque white (the fourth byte of every pixel 0xFF).
  void SetSize(HDC dc, int width, int height);

  BYTE* GetBits() const { return bits_; }
  HDC GetDC() const { return dc_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetStride() const { return stride_; }
  int GetImageSize() const { return imageSize_; }
  int GetBytesPerPixel() const { return layout_ == Layout::kTopDown32 ? 4 : 3; }

  // The first byte of row y (0 is the top row), blue first; the caller keeps
  // 0 <= y < height and checks the bits exist.
  BYTE* Row(int y) const {
    const int row = layout_ == Layout::kTopDown32 ? y : height_ - 1 - y;
    return bits_ + static_cast<std::ptrdiff_t>(row) * stride_;
  }
  // Pixel (x, y): blue, green, red (and the fourth byte of 32-bit pixels).
  BYTE* PixelAt(int x, int y) const { return Row(y) + static_cast<std::ptrdiff_t>(x) * GetBytesPerPixel(); }

  // Writers that go straight to the bits keep inside the write box: the
  // whole picture, or the part a partial render redraws while it is set
  // (null sets the whole picture again). The DC's own clip is the caller's.
  void SetWriteBox(const RECT* box);
  // The box, within the picture (empty when there are no bits).
  RECT WriteBox() const;
  bool Writable(int x, int y) const {
    return bits_ != nullptr && x >= 0 && y >= 0 && x < width_ && y < height_ &&
           (!boxed_ || (x >= box_.left && x < box_.right && y >= box_.top && y < box_.bottom));
  }

  // Bytes per row for a 24-bit row of `width` pixels, padded to 4 bytes.
  static std::int64_t StrideFor(int width) { return (std::int64_t{width} * 24 + 31) / 32 * 4; }

 private:
  void Release();

  Layout layout_;
  BYTE* bits_ = nullptr;
  HDC dc_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  int imageSize_ = 0;
  bool boxed_ = false;
  RECT box_{};
};
