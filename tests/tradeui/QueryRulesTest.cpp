// The queries page's rules without widgets: the shared query interval on the
// 32-bit tick counter, the default dates, the date checks and where the
// printed memo lines go.
#include <gtest/gtest.h>

#include "tradeui/QueryRules.h"

namespace {

using namespace tradeui;

TEST(QueryRules, IntervalCountsOnTheTickCounterAcrossItsWrap) {
  struct Case {
    std::uint32_t last, now;
    bool allowed;
    const char* what;
  } cases[] = {
      {0, 5, true, "no query yet"},
      {1000, 10999, false, "one millisecond short"},
      {1000, 11000, true, "the whole interval"},
      {0xFFFFF000u, 0x00001000u + 5000, true, "13.2 s across the wrap"},
      {0xFFFFD000u, 0x00001000u, true, "16.4 s across the wrap"},
      {0xFFFFF000u, 0x00000100u, false, "4.3 s across the wrap"},
      {1, 0, false, "the same tick 0, stored as 1"},
      {5000, 5000 + 0x90000000u, true, "long ago (more than half the counter)"},
  };
  for (const Case& c : cases) EXPECT_EQ(QueryAllowed(c.last, c.now, 10000), c.allowed) << c.what;
  EXPECT_EQ(QueryTick(0), 1u);
  EXPECT_EQ(QueryTick(77), 77u);
}

TEST(QueryRules, DaysBackStepTheCalendar) {
  EXPECT_EQ(DaysBefore("20230901", 6), "20230826");
  EXPECT_EQ(DaysBefore("20230901", 30), "20230802");
  EXPECT_EQ(DaysBefore("20240305", 6), "20240228");  // leap year
  EXPECT_EQ(DaysBefore("20230305", 6), "20230227");
  EXPECT_EQ(DaysBefore("20230110", 30), "20221211");  // year boundary
  for (const char* bad : {"", "2023091", "2023-9-1", "20231301", "20230231"}) EXPECT_EQ(DaysBefore(bad, 6), bad);
}

TEST(QueryRules, DatesAreOrderedAndHeldToTheTradingDay) {
  struct Case {
    const char *first, *second, *today;
    bool clamp;
    DateCheck result;
    const char *firstAfter, *secondAfter;
  } cases[] = {
      {"20230901", "20230826", "20230901", true, DateCheck::kReversed, "20230901", "20230826"},
      {"20230826", "20230901", "20230901", true, DateCheck::kOk, "20230826", "20230901"},
      {"20230826", "20230915", "20230901", true, DateCheck::kOk, "20230826", "20230901"},
      {"20230910", "20230915", "20230901", true, DateCheck::kOk, "20230901", "20230901"},
      {"20230826", "20230915", "20230901", false, DateCheck::kOk, "20230826", "20230915"},  // statistics, deposits
      {"20230826", "20230915", "", true, DateCheck::kOk, "20230826", "20230915"},           // no trading day known
      {"", "", "20230901", true, DateCheck::kOk, "", ""},
      {"20230826", "", "20230901", true, DateCheck::kReversed, "20230826", ""},
  };
  for (const Case& c : cases) {
    std::string first = c.first, second = c.second;
    EXPECT_EQ(CheckQueryDates(first, second, c.today, c.clamp), c.result) << c.first << "-" << c.second;
    EXPECT_EQ(first, c.firstAfter);
    EXPECT_EQ(second, c.secondAfter);
  }
}

TEST(QueryRules, MemoLinesFillPagesAndATooTallLineTakesAPageAlone) {
  // A 2480 x 3508 page; a line 40 high takes 48.
  std::vector<MemoLineExtent> lines(3, {1000, 40});
  auto places = LayOutMemoPrint(lines, 2480, 3508);
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0].y, 200);
  EXPECT_EQ(places[1].y, 248);
  EXPECT_EQ(places[2].y, 296);
  EXPECT_EQ(places[2].page, 0);

  // A line twice the printable width wraps into two more rows: 3.2 x 40.
  places = LayOutMemoPrint({{4600, 40}, {10, 40}}, 2480, 3508);
  EXPECT_EQ(places[0].advance, 128);
  EXPECT_EQ(places[1].y, 328);

  // 64 lines of 48 fill the page (200 + 64 x 48 = 3272 <= 3308); the 65th starts page 1.
  places = LayOutMemoPrint(std::vector<MemoLineExtent>(65, {100, 40}), 2480, 3508);
  EXPECT_EQ(places[63].page, 0);
  EXPECT_EQ(places[64].page, 1);
  EXPECT_EQ(places[64].y, 200);

  // A line that can never fit (here 200 rows of 40) is printed alone at the
  // top of its own page and printing goes on; before, pages started for ever.
  places = LayOutMemoPrint({{10, 40}, {200 * 2280, 40}, {10, 40}, {10, 40}}, 2480, 3508);
  ASSERT_EQ(places.size(), 4u);
  EXPECT_EQ(places[0].page, 0);
  EXPECT_EQ(places[1].page, 1);
  EXPECT_EQ(places[1].y, 200);
  EXPECT_EQ(places[2].page, 2);
  EXPECT_EQ(places[2].y, 200);
  EXPECT_EQ(places[3].page, 2);
  EXPECT_EQ(places[3].y, 248);
  // As the very first line it stays on page 0.
  places = LayOutMemoPrint({{200 * 2280, 40}, {10, 40}}, 2480, 3508);
  EXPECT_EQ(places[0].page, 0);
  EXPECT_EQ(places[1].page, 1);

  // A page no wider than the margin divides by nothing.
  places = LayOutMemoPrint({{500, 40}}, 150, 3508);
  EXPECT_EQ(places[0].page, 0);
}

}  // namespace
