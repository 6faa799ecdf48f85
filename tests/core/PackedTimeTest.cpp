#include "core/PackedTime.h"

#include <gtest/gtest.h>

TEST(PackedTime, TicksElapsedAcrossTheWrap) {
  EXPECT_TRUE(TicksElapsed(4294967040u, 256u, 512u));
  EXPECT_FALSE(TicksElapsed(4294967040u, 255u, 512u));
}
