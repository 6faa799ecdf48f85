// A still picture of the screen, as the screen capture takes it before the
// user chooses a region. The Qt backend reads the primary screen (on the
// offscreen platform: what its top-level windows show). GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct ScreenPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // rows top-down, each pixel 0xFFRRGGBB
};

// The whole primary screen; empty (0 x 0) when there is no screen.
ScreenPicture GrabScreen();

}  // namespace platform
