// One instrument's live quote at a moment, derived from the served ticks.
#pragma once

#include <array>
#include <cstdint>

namespace quoteserver {

struct Quote {
  std::uint32_t prevClose = 0, prevSettle = 0, open = 0, limitUp = 0, limitDown = 0;
  float prevInterest = 0;
  std::uint32_t high = 0, low = 0, last = 0;
  float volume = 0, amount = 0, currentVolume = 0;
  std::array<std::uint32_t, 5> bid{}, ask{};
  std::array<float, 5> bidVolume{}, askVolume{};
  std::size_t tickCount = 0;  // ticks of the day behind this quote
};

}  // namespace quoteserver
