/*
 * Checks the size arithmetic of a bitmap with 3 bytes per pixel and when its pixel memory is kept,
 * replaced or refused. SetSize drives it all, and a null GetBits is how a failed or refused size
 * shows.
 */
#include "core/EDibBitmap.h"

#include <gtest/gtest.h>

#include "core/MemAlloc.h"

namespace {
struct DibCase {
  int width, height;
  int expectedWidth, expectedHeight, stride, imageSize;
};
}  // namespace

TEST(EDibBitmap, StrideAndImageSize) {
  // A row is width x 3 bytes rounded up to a multiple of 4: 641 x 3 = 1923 becomes 1924, and two
  // rows make 3848. Zero or negative dimensions are raised to 1.
  const DibCase cases[] = {
      {1, 1, 1, 1, 4, 4},           {2, 3, 2, 3, 8, 24}, {4, 2, 4, 2, 12, 24},
      {5, 1, 5, 1, 16, 16},         {0, -3, 1, 1, 4, 4}, {640, 480, 640, 480, 1920, 921600},
      {641, 2, 641, 2, 1924, 3848},
  };
  for (const auto& c : cases) {
    EDibBitmap dib;
    dib.SetSize(nullptr, c.width, c.height);
    ASSERT_NE(dib.GetBits(), nullptr);
    EXPECT_EQ(dib.GetWidth(), c.expectedWidth) << c.width;
    EXPECT_EQ(dib.GetHeight(), c.expectedHeight) << c.height;
    EXPECT_EQ(dib.GetStride(), c.stride) << c.width;
    EXPECT_EQ(dib.GetImageSize(), c.imageSize) << c.width;
    EXPECT_EQ(MemSize(dib.GetBits()), static_cast<std::size_t>(c.imageSize));
    dib.GetBits()[c.imageSize - 1] = 0xFF;  // the last byte is ours
  }
}

TEST(EDibBitmap, SameSizeKeepsTheBitsAndAFailedResizeCanBeRetried) {
  EDibBitmap dib;
  dib.SetSize(nullptr, 10, 10);
  BYTE* bits = dib.GetBits();
  bits[0] = 7;
  dib.SetSize(nullptr, 10, 10);
  EXPECT_EQ(dib.GetBits(), bits);
  EXPECT_EQ(dib.GetBits()[0], 7);

  SetAllocationFailureAfter(0);
  dib.SetSize(nullptr, 20, 20);
  SetAllocationFailureAfter(-1);
  EXPECT_EQ(dib.GetBits(), nullptr);
  EXPECT_EQ(dib.GetWidth(), 10);
  // The width still reads 10 after the failure, so the same-size shortcut must not apply while the
  // bits are null, or this retry would allocate nothing.
  dib.SetSize(nullptr, 10, 10);
  EXPECT_NE(dib.GetBits(), nullptr);
}

TEST(EDibBitmap, RefusesASizeBeyond32Bits) {
  EDibBitmap dib;
  // 300000 bytes a row times 100000 rows is 30,000,000,000, far above what 32 bits can hold.
  dib.SetSize(nullptr, 100000, 100000);
  EXPECT_EQ(dib.GetBits(), nullptr);
  EXPECT_EQ(dib.GetWidth(), 0);
}
