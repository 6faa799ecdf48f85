// Holidays and weekend trading days from ..\cfg\hldy.ini and ..\cfg\hldyex.ini.
// Process-wide lists; loaded on the GUI thread, read anywhere after.
#pragma once

#include <cstdint>

inline constexpr int kHolidaySlots = 64;
inline constexpr int kWeekendSlots = 128;

struct WeekendTradingDay {
  std::uint32_t market;  // market number (byte 0 of the market record)
  std::uint32_t date;    // yyyymmdd; 0 ends the list
};

// Reads both files; runs at start-up and after both were downloaded.
void LoadHolidays();
// 1 when the market (by its market number) does not trade on the packed date.
int IsNonTradingDay(std::uint32_t packedDate, std::uint32_t marketNumber);

const std::uint32_t* HolidayList();             // 64 slots, 0-terminated
const WeekendTradingDay* WeekendTradingList();  // 128 pairs, ended by date 0
