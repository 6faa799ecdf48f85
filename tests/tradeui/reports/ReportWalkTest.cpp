// The day walk: ranges of the three choices, weekends, holidays and the date limit.
#include <gtest/gtest.h>

#include <set>

#include "core/PackedTime.h"
#include "platform/clock/Clock.h"
#include "tradeui/reports/ReportWalk.h"

namespace tradeui {
namespace {

std::vector<std::string> Walk(const ReportRange& range, const std::string& limit, std::set<std::string> holidays = {}) {
  ReportWalk walk;
  walk.Start(range, PackedDayOf(limit), [holidays](std::uint32_t packed) {
    char day[16];
    std::snprintf(day, sizeof day, "%04u%02u%02u", PackedYear(packed), PackedMonth(packed), PackedDay(packed));
    return PackedDayOfWeek(packed) == 0 || PackedDayOfWeek(packed) == 6 || holidays.count(day) != 0;
  });
  std::vector<std::string> days;
  while (walk.NextReportDay()) days.push_back(walk.Current());
  EXPECT_FALSE(walk.Running());
  // Ended, it holds no place in the range: asked again it starts over.
  if (!days.empty()) {
    EXPECT_TRUE(walk.NextReportDay());
    EXPECT_EQ(walk.Current(), days.front());
  }
  return days;
}

TEST(ReportWalk, TradingDaysOldestFirstBeforeTheLimit) {
  using Days = std::vector<std::string>;
  // 2023-09-08 is a Friday; 2023-09-02/03 and 09-09/10 are weekends.
  ReportRange range;
  ASSERT_TRUE(PickedRange("20230901", "20230912", &range));
  EXPECT_EQ(range.dayCount, 12);
  EXPECT_EQ(Walk(range, "20991231"),
            (Days{"20230901", "20230904", "20230905", "20230906", "20230907", "20230908", "20230911", "20230912"}));
  EXPECT_EQ(Walk(range, "20991231", {"20230905", "20230912"}),
            (Days{"20230901", "20230904", "20230906", "20230907", "20230908", "20230911"}));
  // The limit (the market's today) and every day after it are never asked for.
  EXPECT_EQ(Walk(range, "20230906"), (Days{"20230901", "20230904", "20230905"}));
  EXPECT_EQ(Walk(range, "20230901"), Days{});
  // A weekend only; one day; across a month end.
  ASSERT_TRUE(PickedRange("20230909", "20230910", &range));
  EXPECT_EQ(Walk(range, "20991231"), Days{});
  ASSERT_TRUE(PickedRange("20230905", "20230905", &range));
  EXPECT_EQ(range.dayCount, 1);
  EXPECT_EQ(Walk(range, "20991231"), Days{"20230905"});
  ASSERT_TRUE(PickedRange("20230228", "20230301", &range));
  EXPECT_EQ(Walk(range, "20991231"), (Days{"20230228", "20230301"}));
  EXPECT_FALSE(PickedRange("20230906", "20230905", &range));
  EXPECT_FALSE(PickedRange("2023090", "20230905", &range));
}

TEST(ReportWalk, LastWeekAndMonthEndYesterdayInMarketTime) {
  // 2023-09-11 01:00 in the market (UTC+8) is still 2023-09-10 in UTC.
  const std::int64_t now = platform::UtcMsFromSystemTime(SYSTEMTIME{2023, 9, 0, 10, 17, 0, 0, 0});
  const ReportRange week = LastWeekRange(now);
  EXPECT_EQ(week.start, "20230904");
  EXPECT_EQ(week.end, "20230910");
  EXPECT_EQ(week.dayCount, 7);
  EXPECT_EQ(Walk(week, "20230911"),
            (std::vector<std::string>{"20230904", "20230905", "20230906", "20230907", "20230908"}));
  const ReportRange month = LastMonthRange(now);
  EXPECT_EQ(month.start, "20230812");
  EXPECT_EQ(month.end, "20230910");
  EXPECT_EQ(month.dayCount, 30);
}

}  // namespace
}  // namespace tradeui
