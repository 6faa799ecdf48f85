// An off-screen 24-bit picture: rows bottom-up, each padded to a multiple of 4
// bytes, over plain memory. The painting layer wraps the bits as an image for
// the device context it was sized for. Owns its bits; GUI thread only.
#pragma once

#include <cstdint>

#include "platform/windows/WinTypes.h"

class EDibBitmap {
 public:
  EDibBitmap() = default;
  ~EDibBitmap();
  EDibBitmap(const EDibBitmap&) = delete;
  EDibBitmap& operator=(const EDibBitmap&) = delete;

  // Resizes for `dc` (sizes below 1 become 1). Nothing happens when the size is
  // unchanged and bits exist. On failure the bits are null and the old sizes stay.
  void SetSize(HDC dc, int width, int height);

  BYTE* GetBits() const { return bits_; }
  HDC GetDC() const { return dc_; }
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  int GetStride() const { return stride_; }
  int GetImageSize() const { return imageSize_; }

  // Bytes per row for a 24-bit row of `width` pixels, padded to 4 bytes.
  static std::int64_t StrideFor(int width) { return (std::int64_t{width} * 24 + 31) / 32 * 4; }

 private:
  void Release();

  BYTE* bits_ = nullptr;
  HDC dc_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  int imageSize_ = 0;
};
