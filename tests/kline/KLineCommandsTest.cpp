// Window-free rules of the K-line commands: the cached bar file a period
// reads, the captions of the indicator menu, and stepping through the
// sub-chart indicators.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../formula/IndexStoreTestSupport.h"
#include "formula/VxIndexManager.h"
#include "kline/KLineCommands.h"

namespace {

// N changes the file for period 3: 7 reads min1, 10 reads min, and 60 and 120 read MIN60. Period
// 12 with N 5 still reads the day file. The comparison is case-sensitive, so the mixed spelling of
// the folders is part of the result.
TEST(KLineCommands, TheBarFileFollowsThePeriodAndN) {
  struct Case {
    int period, n;
    const char* folder;
    const char* suffix;
  } cases[] = {{1, 1, "min1", ".m11"},    {2, 1, "min1", ".m11"},   {3, 7, "min1", ".m11"},   {3, 10, "min", ".mi1"},
               {3, 120, "MIN60", ".hr1"}, {3, 60, "MIN60", ".hr1"}, {4, 1, "min", ".mi1"},    {6, 1, "min", ".mi1"},
               {7, 1, "MIN60", ".hr1"},   {13, 1, "MIN60", ".hr1"}, {14, 1, "MIN60", ".hr1"}, {8, 1, "day", ".DA1"},
               {12, 5, "day", ".DA1"}};
  for (const Case& c : cases) {
    const BarCacheFile f = BarCacheFileOf(c.period, c.n);
    EXPECT_STREQ(f.folder, c.folder) << c.period << "/" << c.n;
    EXPECT_STREQ(f.suffix, c.suffix) << c.period << "/" << c.n;
  }
  EXPECT_TRUE(IsMinutePeriod(13));
  EXPECT_FALSE(IsMinutePeriod(8));
}

TEST(KLineCommands, IndicatorCaptionsPadTheNameAndCutOnACharacter) {
  EXPECT_EQ(IndicatorItemCaption("MACD", "desc"), "MACD            desc");
  EXPECT_EQ(IndicatorOfCaption("MACD            desc"), "MACD");
  // 200 bytes of two-byte characters: cut to 111 bytes without splitting one.
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "\xD6\xD0";
  // The padded name takes 16 of the 111 bytes and leaves 95 for the text. That holds 47 two-byte
  // characters, 94 bytes, so the caption ends at 110 and not in the middle of the 48th.
  const std::string cut = IndicatorItemCaption("K", wide.c_str());
  EXPECT_EQ(cut.size(), 110u);
  EXPECT_EQ(IndicatorOfCaption(cut), "K");
  char full[kIndexNameSize];
  std::memset(full, 'A', sizeof full);  // a name filling its field, no NUL
  // The caption stops at the 16-byte name column, so the name is not read past the end of its
  // field.
  EXPECT_EQ(IndicatorItemCaption(full, "").size(), 16u);
}

// The walk sees VOL, MACD and KDJ, in group order; the overlay MA and the main indicator K are
// stepped over. The start name matches in any letter case. The two directions treat a name outside
// the walk differently: forward, the unknown RSI gives an empty name, while backward MA gives the
// last one.
TEST(KLineCommands, SubChartStepsWalkTheGroupsAndWrap) {
  CVxIndexManager m;
  CVxIndexGroup* a = index_test::AddGroup(m, "A");
  a->AddIndex(index_test::Def("VOL", "V:VOL;", kIndexPaneSub));
  a->AddIndex(index_test::Def("MA", "M:C;", kIndexPaneOverlay));
  a->AddIndex(index_test::Def("MACD", "D:C;", kIndexPaneSub));
  CVxIndexGroup* b = index_test::AddGroup(m, "B");
  b->AddIndex(index_test::Def("KDJ", "K:C;", kIndexPaneSub));
  b->AddIndex(index_test::Def("K", "K:C;", kIndexPaneMain));
  EXPECT_EQ(NextSubIndicatorName(m, "vol"), "MACD");
  EXPECT_EQ(NextSubIndicatorName(m, "MACD"), "KDJ") << "across the groups";
  EXPECT_EQ(NextSubIndicatorName(m, "KDJ"), "VOL") << "from the start again";
  EXPECT_EQ(NextSubIndicatorName(m, "RSI"), "") << "an unknown indicator stays";
  EXPECT_EQ(PrevSubIndicatorName(m, "KDJ"), "MACD");
  EXPECT_EQ(PrevSubIndicatorName(m, "VOL"), "KDJ") << "the first wraps to the last";
  EXPECT_EQ(PrevSubIndicatorName(m, "MA"), "KDJ") << "not a sub-chart indicator: the last";
}

}  // namespace
