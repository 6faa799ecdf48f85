#include "core/PackedTime.h"

bool TicksElapsed(std::uint32_t start, std::uint32_t now, std::uint32_t interval) {
  return static_cast<std::uint32_t>(now - start) >= interval;
}
