/*
 * Decides whether a market trades on a date, using two process-wide lists that end at a zero date.
 * Weekdays trade unless the holiday list names them; weekend days do not unless the exception list
 * does. LoadHolidays fills both lists; before that they are zero and the weekday alone decides.
 */
#include "market/TradingCalendar.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "market/PackedDate.h"
#include "market/ProfileAccess.h"

namespace {

std::uint32_t g_holidays[kHolidaySlots];
WeekendTradingDay g_weekend[kWeekendSlots];

constexpr const char* kHolidayFile = "..\\cfg\\hldy.ini";
constexpr const char* kWeekendFile = "..\\cfg\\hldyex.ini";

void LoadHolidayList() {
  std::memset(g_holidays, 0, sizeof g_holidays);
  // Reads at most 63 entries so the last slot stays 0 as the terminator. The first missing or zero
  // key ends the list, hiding later ones.
  for (int i = 1; i <= kHolidaySlots - 1; ++i) {
    int v = mkt::ProfileInt(kHolidayFile, "JJR", std::to_string(i), 0);
    g_holidays[i - 1] = static_cast<std::uint32_t>(v);
    if (v == 0) break;
  }
}

void LoadWeekendList() {
  std::memset(g_weekend, 0, sizeof g_weekend);
  for (int j = 1; j <= kWeekendSlots - 1; ++j) {
    std::string v = mkt::ProfileString(kWeekendFile, "WKND", std::to_string(j), "", 15);
    std::size_t comma = v.find(',');
    // An entry is "date,market"; the first without a comma ends the list.
    if (v.empty() || comma == std::string::npos) break;
    g_weekend[j - 1].date = static_cast<std::uint32_t>(std::strtoul(v.substr(0, comma).c_str(), nullptr, 10));
    g_weekend[j - 1].market = static_cast<std::uint32_t>(std::strtoul(v.substr(comma + 1).c_str(), nullptr, 10));
  }
}

bool ObservesHolidayList(std::uint32_t marketNumber) {
  return marketNumber == 0 || marketNumber == 1 || marketNumber == 3 || marketNumber == 5 || marketNumber == 15;
}

}  // namespace

void LoadHolidays() {
  LoadHolidayList();
  LoadWeekendList();
}

int IsNonTradingDay(std::uint32_t packedDate, std::uint32_t marketNumber) {
  std::uint32_t ymd = mkt::PackedYmd(packedDate);
  int weekday = mkt::PackedDayOfWeek(packedDate);
  if (weekday >= 1 && weekday <= 5) {
    // Markets outside this group trade on every weekday here.
    if (!ObservesHolidayList(marketNumber)) return 0;
    for (int i = 0; i < kHolidaySlots && g_holidays[i] != 0; ++i) {
      if (g_holidays[i] == ymd) return 1;
    }
    return 0;
  }
  for (int i = 0; i < kWeekendSlots && g_weekend[i].date != 0; ++i) {
    // Date and market must both match, so a day shared by two markets needs two entries.
    if (g_weekend[i].date == ymd && g_weekend[i].market == marketNumber) return 0;
  }
  return 1;
}

const std::uint32_t* HolidayList() { return g_holidays; }
const WeekendTradingDay* WeekendTradingList() { return g_weekend; }
