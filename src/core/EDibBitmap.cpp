/*
 * Manages the pixel memory and the box that direct writers stay inside. SetSize drops the old bits
 * before it allocates, and records the new sizes only once that succeeds.
 */
#include "core/EDibBitmap.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/MemAlloc.h"

EDibBitmap::~EDibBitmap() { Release(); }

void EDibBitmap::SetWriteBox(const RECT* box) {
  boxed_ = box != nullptr;
  if (box) box_ = *box;
}

RECT EDibBitmap::WriteBox() const {
  if (!bits_) return RECT{};
  RECT r{0, 0, width_, height_};
  if (boxed_) {
    r.left = std::max(r.left, box_.left);
    r.top = std::max(r.top, box_.top);
    // Holding right at or above left turns a box outside the picture into an empty one: for width
    // 100, a box from 120 to 150 gives 120 to 120.
    r.right = std::max(r.left, std::min(r.right, box_.right));
    r.bottom = std::max(r.top, std::min(r.bottom, box_.bottom));
  }
  return r;
}

void EDibBitmap::Release() {
  MemFree(bits_);
  bits_ = nullptr;
}

void EDibBitmap::SetSize(HDC dc, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (bits_ != nullptr && width == width_ && height == height_) return;
  Release();
  // Computed in 64 bits so that the limit check below sees the true size. A 24-bit row of 5 pixels
  // takes 16 bytes.
  const std::int64_t stride = layout_ == Layout::kTopDown32 ? std::int64_t{width} * 4 : StrideFor(width);
  const std::int64_t imageSize = stride * height;
  // Sizes are kept as 32-bit values, as the picture's header holds them.
  if (imageSize > std::numeric_limits<int>::max()) return;
  bits_ = static_cast<BYTE*>(MemAlloc(static_cast<std::size_t>(imageSize)));
  if (bits_ == nullptr) return;
  // Painters take 32-bit rows as opaque pixels: writers of three bytes keep the fourth.
  if (layout_ == Layout::kTopDown32) std::memset(bits_, 0xFF, static_cast<std::size_t>(imageSize));
  dc_ = dc;
  width_ = width;
  height_ = height;
  stride_ = static_cast<int>(stride);
  imageSize_ = static_cast<int>(imageSize);
}
