/*
 * Works on plain values alone and keeps no state, so a result depends only on the arguments. Date
 * texts become numbers such as 20240520, whose order is calendar order, before they are compared.
 * DaysBefore hands an unusable text back as it came, while CheckQueryDates rewrites its two
 * arguments in place.
 */
#include "tradeui/QueryRules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/PackedTime.h"

namespace tradeui {

bool QueryAllowed(std::uint32_t lastTick, std::uint32_t now, std::uint32_t intervalMs) {
  if (lastTick == 0) return true;
  // A query in the very tick 0 was stored as 1: the difference wraps to the
  // largest value, which is "no time passed", not "an age passed".
  if (static_cast<std::uint32_t>(now - lastTick) == UINT32_MAX) return false;
  return TicksElapsed(lastTick, now, intervalMs);
}

std::string DaysBefore(const std::string& yyyymmdd, int days) {
  if (yyyymmdd.size() != 8) return yyyymmdd;
  // strtol would take a sign or leading blanks, so only digits get past here.
  for (char c : yyyymmdd)
    if (c < '0' || c > '9') return yyyymmdd;
  const long value = std::strtol(yyyymmdd.c_str(), nullptr, 10);
  const unsigned year = static_cast<unsigned>(value / 10000), month = static_cast<unsigned>(value / 100 % 100),
                 day = static_cast<unsigned>(value % 100);
  if (month < 1 || month > 12 || day < 1 || day > MonthLength(year, month)) return yyyymmdd;
  PackedTime t = MakePackedTime(year, month, day);
  // 20240301 with days 1 gives 20240229; zero or negative days step nowhere.
  for (int i = 0; i < days; ++i) PrevDay(&t);
  char text[16];
  std::snprintf(text, sizeof text, "%u%02u%02u", PackedYear(t), PackedMonth(t), PackedDay(t));
  return text;
}

DateCheck CheckQueryDates(std::string& first, std::string& second, const std::string& tradingDay, bool clamp) {
  const long from = std::strtol(first.c_str(), nullptr, 10);
  const long to = std::strtol(second.c_str(), nullptr, 10);
  if (to < from) return DateCheck::kReversed;
  if (!clamp) return DateCheck::kOk;
  const long today = std::strtol(tradingDay.c_str(), nullptr, 10);
  if (today <= 0) return DateCheck::kOk;  // no trading day to hold the dates to
  // The order survives the clamp: with trading day 20240520, 20240510 to 20240601 ends at
  // 20240520, and two later dates both become 20240520.
  if (today < to) second = tradingDay;
  if (today < from) first = tradingDay;
  return DateCheck::kOk;
}

std::vector<MemoLinePlace> LayOutMemoPrint(const std::vector<MemoLineExtent>& lines, int pageWidth, int pageHeight) {
  std::vector<MemoLinePlace> out;
  out.reserve(lines.size());
  const int room = std::max(1, pageWidth - kMemoPrintMargin);
  const double bottom = pageHeight - kMemoPrintMargin;
  int page = 0, y = kMemoPrintMargin;
  for (const MemoLineExtent& line : lines) {
    const int rows = std::max(0, line.width) / room;
    const double need = (rows + 1.2) * std::max(0, line.height);
    // The top-of-page test keeps an oversized line from leaving an empty page before it.
    if (bottom < y + need && y != kMemoPrintMargin) {
      ++page;
      y = kMemoPrintMargin;
    }
    const int advance = static_cast<int>(need);
    out.push_back({page, y, advance});
    if (bottom < y + need) {
      // Taller than a whole page: it had the page to itself.
      ++page;
      y = kMemoPrintMargin;
    } else {
      y += advance;
    }
  }
  return out;
}

}  // namespace tradeui
