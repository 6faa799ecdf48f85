#include "core/EDibBitmap.h"

#include <algorithm>
#include <limits>

#include "core/MemAlloc.h"

EDibBitmap::~EDibBitmap() { Release(); }

void EDibBitmap::Release() {
  MemFree(bits_);
  bits_ = nullptr;
}

void EDibBitmap::SetSize(HDC dc, int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (bits_ != nullptr && width == width_ && height == height_) return;
  Release();
  const std::int64_t stride = StrideFor(width);
  const std::int64_t imageSize = stride * height;
  // Sizes are kept as 32-bit values, as the picture's header holds them.
  if (imageSize > std::numeric_limits<int>::max()) return;
  bits_ = static_cast<BYTE*>(MemAlloc(static_cast<std::size_t>(imageSize)));
  if (bits_ == nullptr) return;
  dc_ = dc;
  width_ = width;
  height_ = height;
  stride_ = static_cast<int>(stride);
  imageSize_ = static_cast<int>(imageSize);
}
