// One price alarm as the engine keeps it, with its fired bits and the
// off-value of its limits. GUI thread only.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "market/STKPTR.h"
#include "platform/windows/WinTypes.h"

namespace quotes {

// Fired bits: which limit was reached.
inline constexpr std::uint32_t kAlarmPriceAbove = 0x01;
inline constexpr std::uint32_t kAlarmPriceBelow = 0x02;
inline constexpr std::uint32_t kAlarmLastVolume = 0x10;
inline constexpr std::uint32_t kAlarmVolume = 0x20;
inline constexpr std::uint32_t kAlarmAmount = 0x40;  // turnover, or open interest on futures

// The limits in their stored order.
enum AlarmLimit { kLimitUpper, kLimitLower, kLimitLastVolume, kLimitVolume, kLimitAmount, kAlarmLimitCount };

inline constexpr int kMaxAlarms = 100;
inline constexpr int kAlarmSoundPathSize = 260;

// A limit that is off holds the NaN with all bits set.
inline float AlarmLimitOff() { return std::bit_cast<float>(0xFFFFFFFFu); }
inline bool AlarmLimitOn(float limit) { return !std::isnan(limit); }

struct AlarmData {
  STKPTR instrument;
  std::uint32_t fired = 0;  // 0: armed
  float limits[kAlarmLimitCount] = {AlarmLimitOff(), AlarmLimitOff(), AlarmLimitOff(), AlarmLimitOff(),
                                    AlarmLimitOff()};
  char sound[kAlarmSoundPathSize] = {};  // empty: the default sound
  SYSTEMTIME firedAt = {};               // local clock; cleared while armed
};

}  // namespace quotes
