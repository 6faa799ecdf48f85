// The rules of the trading panel's queries page that need no widgets: the
// shared minimum interval of manual queries, the default dates, the date
// checks of the dated queries and where the printed lines of the memo go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tradeui {

// Whether a manual query may go now: none was made yet (lastTick 0) or at
// least intervalMs passed on the 32-bit tick counter (across its wrap).
bool QueryAllowed(std::uint32_t lastTick, std::uint32_t now, std::uint32_t intervalMs);
// The tick stored as the last query's: 0 means "none", so 0 is kept as 1.
inline std::uint32_t QueryTick(std::uint32_t now) { return now == 0 ? 1 : now; }

// A "yyyymmdd" day stepped back `days` calendar days; a text that is no
// valid day comes back unchanged.
std::string DaysBefore(const std::string& yyyymmdd, int days);

// The dates of a dated query (compared as numbers, an empty date is 0).
enum class DateCheck { kOk, kReversed };
// Refuses a second date below the first; with `clamp` a date after the
// trading day becomes the trading day (when the trading day is known).
DateCheck CheckQueryDates(std::string& first, std::string& second, const std::string& tradingDay, bool clamp);

// Printing the memo: each line's text extent (printer pixels) in, the page
// and top of each line out. Lines start 200 pixels from the left and top;
// a line wraps into width / (pageWidth - 200) more rows and takes
// (rows + 1.2) x its height. A line that does not fit on an empty page is
// printed alone on its page (it is cut at the page's foot) and the next
// line starts a new page.
struct MemoLineExtent {
  int width = 0;
  int height = 0;
};
struct MemoLinePlace {
  int page = 0;
  int y = 0;
  int advance = 0;  // the height the line takes
};
inline constexpr int kMemoPrintMargin = 200;
std::vector<MemoLinePlace> LayOutMemoPrint(const std::vector<MemoLineExtent>& lines, int pageWidth, int pageHeight);

}  // namespace tradeui
