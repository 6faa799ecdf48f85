// Packed date and time helpers of the general library.
#pragma once

#include <cstdint>

// True when at least `interval` milliseconds passed from `start` to `now` on the
// 32-bit tick counter; unsigned arithmetic keeps it right across the wrap.
bool TicksElapsed(std::uint32_t start, std::uint32_t now, std::uint32_t interval);
