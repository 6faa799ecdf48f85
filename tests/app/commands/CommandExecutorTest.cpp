// The command executor against a recording main window and page: every
// command reaches its work, boards are numbered from the market tables, the
// period cycle and the user block behave at their edges.
#include <gtest/gtest.h>

#include <cstring>

#include "app/commands/CommandTable.h"
#include "app/support/CommandTestEnv.h"
#include "market/ProfileAccess.h"

namespace {

// Label put into failure messages, so that a failing row of a table names the command code it ran.
std::string Row(int code) { return "command " + std::to_string(code); }

// One row of the command table below: the code to run, the kind of the single view on the page
// when it runs, and the effect expected. The kind matters because many commands do nothing, or
// something else, on another view.
struct Reach {
  int code;
  int activeKind;
  // Text looked for inside a recorded effect, which may be longer. "switch kind 8193", for
  // instance, also matches "switch kind 8193 stk 0:65535 board 0 period 8", so a row states just
  // the part that identifies its command.
  const char* effect;
};

// One active view of the kind; the effect that shows the command ran.
const Reach kReach[] = {
    {1, VIEW_KLINE, "page 2540 view 1"},
    {2, VIEW_KLINE, "view 1 period 1"},
    {3, VIEW_KLINE, "view 1 period 2"},
    {4, VIEW_KLINE, "view 1 period 4"},
    {5, VIEW_KLINE, "view 1 period 5"},
    {6, VIEW_KLINE, "view 1 period 6"},
    {7, VIEW_KLINE, "view 1 period 7"},
    {8, VIEW_KLINE, "view 1 period 13"},
    {9, VIEW_KLINE, "view 1 period 14"},
    {10, VIEW_KLINE, "view 1 period 8"},
    {11, VIEW_KLINE, "view 1 period 9"},
    {12, VIEW_KLINE, "view 1 period 10"},
    {13, VIEW_KLINE, "view 1 period 11"},
    {14, VIEW_KLINE, "view 1 period 3"},
    {15, VIEW_KLINE, "view 1 period 12"},
    {16, VIEW_TREND, "switch kind 8193"},
    {17, VIEW_TREND, "switch kind 8193"},
    {18, VIEW_TREND, "switch kind 8193"},
    {19, VIEW_TREND, "switch kind 8193"},
    {20, VIEW_TREND, "switch kind 8193"},
    {21, VIEW_TREND, "switch kind 8193"},
    {22, VIEW_TREND, "view 2 msg 2532 11"},
    {23, VIEW_TREND, "view 2 msg 2532 11"},
    {24, VIEW_TREND, "view 2 msg 2532 11"},
    {25, VIEW_TREND, "view 2 msg 2532 11"},
    {26, VIEW_TREND, "view 2 msg 2532 11"},
    {27, VIEW_TREND, "view 2 msg 2532 11"},
    {28, VIEW_TREND, "view 1 sub-page 28"},
    {29, VIEW_KLINE, "view 1 sub-page 29"},
    {30, VIEW_TREND, "view 1 sub-page 30"},
    {31, VIEW_KLINE, "view 1 sub-page 31"},
    {32, VIEW_KLINE, "linked kind 4097 stk 0:0 board 0"},
    {33, VIEW_KLINE, "linked kind 4097 stk 0:0 board 0"},
    {34, VIEW_KLINE, "linked kind 4097 stk 1:0 board 1"},
    {35, VIEW_KLINE, "linked kind 4097 stk 1:0 board 1"},
    {36, VIEW_TREND, "switch kind 4098"},
    {37, VIEW_KLINE, "switch kind 4097"},
    {38, VIEW_TREND, "switch kind 8193"},
    {39, VIEW_TREND, "switch kind 8193"},
    {40, VIEW_KLINE, "view 1 strip click"},
    {41, VIEW_REPORT, "view 1 strip click"},
    {42, VIEW_KLINE, "frame cycle order"},
    {43, VIEW_TREND, "frame cycle order"},
    {44, VIEW_TREND, "view 2 news back"},
    {45, VIEW_KLINE, "view 2 news back"},
    {46, VIEW_TREND, "switch kind 8196"},
    {47, VIEW_REPORT, "switch kind 8196"},
    {48, VIEW_TREND, "frame trading panel"},
    {49, VIEW_KLINE, "view 1 command 19"},
    {50, VIEW_TREND, "switch kind 8197 stk 0:65535 board 0"},
    {51, VIEW_TREND, "switch kind 8197 stk 0:65535 board 2"},
    {52, VIEW_TREND, "switch kind 8192"},
    {53, VIEW_TREND, "switch kind 8192"},
    {54, VIEW_TREND, "switch kind 8192"},
    {55, VIEW_TREND, "switch kind 8192"},
    {56, VIEW_TREND, "switch kind 8192"},
    {57, VIEW_TREND, "switch kind 8192"},
    {58, VIEW_TREND, "frame page cycling"},
    {59, VIEW_TREND, "frame full screen"},
    {60, VIEW_TREND, "page 2538 view 1"},
    {61, VIEW_TREND, "frame next page"},
    {62, VIEW_TREND, "frame refresh"},
    {63, VIEW_REPORT, "view 1 add block tab"},
    {64, VIEW_REPORT, "view 1 close block tab"},
    {65, VIEW_REPORT, "choose user block"},
    {66, VIEW_TREND, "view 1 side panel"},
    {67, VIEW_KLINE, "view 1 overlay"},
    {68, VIEW_KLINE, "view 1 arbitrage"},
    {69, VIEW_KLINE, "frame line tools"},
    {70, VIEW_KLINE, "view 1 adjust 1"},
    {71, VIEW_KLINE, "view 1 adjust 2"},
    {72, VIEW_KLINE, "view 1 indicator manager"},
    {73, VIEW_KLINE, "view 1 invert axis"},
    {74, VIEW_KLINE, "frame cycle order"},
    {75, VIEW_TREND, "frame previous page"},
    {76, VIEW_TREND, "frame exit"},
    {77, VIEW_KLINE, "view 1 sub-page 77"},
    {78, VIEW_KLINE, "view 1 sub-page 78"},
    {79, VIEW_KLINE, "view 1 sub-page 79"},
    {80, VIEW_KLINE, "view 1 sub-page 80"},
    {81, VIEW_TREND, "frame alarm settings"},
    {82, VIEW_KLINE, "page 2541 view 1"},
    {83, VIEW_TREND, "outside order 2"},
};

TEST(CommandExecutor, EveryCommandReachesItsWork) {
  // Ties the table to the command count at compile time: a command added without a row stops the
  // build. It compares numbers of rows, not their codes, so a new row must still carry the right
  // code.
  static_assert(std::size(kReach) == kCommandCount);
  for (const Reach& r : kReach) {
    // A fresh environment for each row keeps the effects of one command out of the next and
    // restarts the view ids. The table relies on that: the added view is view 1, and one opened by
    // the command is view 2.
    CommandTestEnv t;
    ASSERT_TRUE(t.built);
    t.target.AddView(r.activeKind);
    t.exec.ExecuteCommand(r.code);
    EXPECT_TRUE(t.HasEffect(r.effect)) << Row(r.code) << " wanted \"" << r.effect << "\"";
  }
}

TEST(CommandExecutor, OnlyTheLowByteCounts) {
  // Values whose low byte is no command: 0, 256 and -256 give 0, 84 and 512 + 84 give 84, one past
  // the last code 83, and 255 stays 255. Each must leave the page untouched.
  for (int code : {0, 84, 255, 256, 512 + 84, -256}) {
    CommandTestEnv t;
    t.target.AddView(VIEW_KLINE);
    t.exec.ExecuteCommand(code);
    EXPECT_TRUE(t.Effects().empty()) << code;
  }
  CommandTestEnv t;
  t.target.AddView(VIEW_KLINE);
  // 256 + 16 = 272 has the low byte 16, so it acts as command 16 and the higher bits are dropped.
  t.exec.ExecuteCommand(256 + 16);
  EXPECT_TRUE(t.HasEffect("switch kind 8193"));
}

TEST(CommandExecutor, BoardsCountMarketsThenClassesOfTheFirstTwoMarkets) {
  // M = 3, C = 7: class k of market 0 is board 3 + k, of market 1 board 10 + k.
  const struct {
    // Codes 16 to 21 walk the classes: 16 is class 1 of market 0, board 3 + 1 = 4; 18 is class 5,
    // board 8; 19 is class 1 of market 1, board 3 + 7 + 1 = 11; 21 is class 6, board 16. 22 and 27
    // reach the same boards as 16 and 21, and so do 52 and 57, on a ranking instead of a list.
    int code;
    int board;
  } kBoards[] = {{16, 4}, {17, 5},  {18, 8}, {19, 11}, {20, 12}, {21, 16},
                 {22, 4}, {27, 16}, {52, 4}, {54, 8},  {55, 11}, {57, 16}};
  for (const auto& b : kBoards) {
    CommandTestEnv t;
    // The view that the command looks for is already on the page, a ranking from code 52 on and a
    // quote list below that. The command must therefore reuse view 1; with no such view it would
    // switch the kind instead, as the command table shows.
    const ViewId list = t.target.AddView(b.code >= 52 ? VIEW_RANKING : VIEW_REPORT);
    t.exec.ExecuteCommand(b.code);
    if (b.code >= 52) {
      // The ranking on the page is re-targeted to the one board.
      EXPECT_TRUE(t.HasEffect("view 1 command 1 stk 0:65535 arg " + std::to_string(b.board))) << Row(b.code);
      EXPECT_EQ(int{t.target.View(list).lastRequest.attr.blockCount}, 1);
      EXPECT_EQ(int{t.target.View(list).lastRequest.attr.blocks[0]}, b.board) << Row(b.code);
    } else {
      EXPECT_TRUE(t.HasEffect("view 1 show tab " + std::to_string(b.board))) << Row(b.code);
    }
  }
}

TEST(CommandExecutor, BoardListOnAPageWithoutOneTakesTheActivePaneAndKeepsAtMost60Tabs) {
  // Sixty tabs numbered 100 to 159, so board 4 is not among them. The last two are 158 and 159;
  // replacing the last leaves 158 and 4, which is what the third case expects.
  auto fullTabs = [] {
    std::vector<std::uint16_t> tabs;
    for (int i = 0; i < 60; ++i) tabs.push_back(static_cast<std::uint16_t>(100 + i));
    return tabs;
  };
  const struct {
    const char* name;
    std::vector<std::uint16_t> before;
    // The tail is enough to tell appending, keeping and replacing apart. Each case must end with
    // two tabs or more, because the check steps back two from the end.
    std::vector<std::uint16_t> lastTwoAfter;
    std::size_t countAfter;
  } kCases[] = {
      {"room left: appended", {1, 2}, {2, 4}, 3},
      {"already a tab: unchanged", {4, 9}, {4, 9}, 2},
      {"60 tabs, as many as the record holds: the last one replaced", fullTabs(), {158, 4}, 60},
  };
  for (const auto& c : kCases) {
    CommandTestEnv t;
    t.target.AddView(VIEW_TREND);
    // Tabs that a quote list opened by the command starts with. They have to be set before the
    // command runs, since the new list is made during it.
    t.target.newListTabs = c.before;
    t.exec.ExecuteCommand(16);  // board 4
    // The trend view took id 1, so the list opened by the command is view 2.
    const FakeView& list = t.target.View(2);
    ASSERT_EQ(list.kind, VIEW_REPORT) << c.name;
    EXPECT_EQ(list.tabs.size(), c.countAfter) << c.name;
    EXPECT_EQ(std::vector<std::uint16_t>(list.tabs.end() - 2, list.tabs.end()), c.lastTwoAfter) << c.name;
    EXPECT_EQ(list.currentBoard, 4) << c.name;
    EXPECT_FALSE(t.HasEffect("show tab")) << c.name << ": the new list is not shown the board twice";
  }
}

TEST(CommandExecutor, BoardListFoundElsewhereIsActivatedAndTakesTheMaximisedPlace) {
  CommandTestEnv t;
  const ViewId chart = t.target.AddView(VIEW_KLINE);
  const ViewId list = t.target.AddView(VIEW_REPORT);
  // The chart is made active again after the list was added, so the command has to search the page
  // for the list rather than find it under the active view.
  t.target.SetActive(chart);
  t.target.SetMaximised(chart);
  t.exec.ExecuteCommand(17);
  // The whole sequence is compared, so order counts as well: the list is activated first, then
  // shown board 5 of command 17, and the page message about it comes last. No second list may be
  // opened.
  EXPECT_EQ(t.Effects(), (std::vector<std::string>{"activate 2", "view 2 show tab 5", "page 2534 view 2"}));
  EXPECT_EQ(t.target.ActiveView(), list);
}

// One step of the period cycle: the state of the active chart, the direction, and the effect
// wanted. The tick flag matters for a trend view, which has no period of its own to step from
// unless it is in tick mode.
struct Cycle {
  const char* name;
  int kind;
  bool tick;
  int period;
  bool forward;
  // Indices into the cycle order, not periods: with the order used below, position 10 stands for
  // period 8.
  std::vector<int> enabledPositions;
  const char* effect;
};

TEST(CommandExecutor, PeriodCycling) {
  // Cycle order: positions 0..14 hold these periods.
  const std::uint8_t kOrder[kPeriodCount] = {0, 1, 2, 4, 5, 6, 7, 13, 14, 3, 8, 9, 10, 11, 12};
  // Positions 0, 9 and 14 are left out, that is periods 0, 3 and 12. From period 14 at position 8
  // the step passes 9 and lands on 10, period 8. From period 11 at position 13 it passes 14 and 0
  // and lands on 1, period 1; backward from period 1 it passes 0 and 14 and lands on 13, period
  // 11.
  const std::vector<int> kUsual = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13};
  // With one position enabled the search has to go the full circle and may end where it began:
  // from period 8 at position 10, forward finds position 10 again. A search that stopped one short
  // would find nothing and bring up the message box.
  const Cycle kCases[] = {
      {"next position", VIEW_KLINE, false, 7, true, kUsual, "view 1 period 13"},
      {"skips a disabled position", VIEW_KLINE, false, 14, true, kUsual, "view 1 period 8"},
      {"wraps past the end", VIEW_KLINE, false, 11, true, kUsual, "view 1 period 1"},
      {"backward wraps past the start", VIEW_KLINE, false, 1, false, kUsual, "view 1 period 11"},
      {"tick chart counts as period 0", VIEW_TREND, true, 0, true, kUsual,
       "switch kind 4098 stk 0:65535 board 0 period 1"},
      {"minute trend starts at the first enabled", VIEW_TREND, false, 0, false, kUsual,
       "switch kind 4098 stk 0:65535 board 0 period 1"},
      {"one enabled: forward lands on it", VIEW_KLINE, false, 8, true, {10}, "view 1 period 8"},
      {"one enabled: backward lands on it", VIEW_KLINE, false, 1, false, {10}, "view 1 period 8"},
      {"one enabled, from elsewhere", VIEW_KLINE, false, 5, true, {10}, "view 1 period 8"},
  };
  for (const Cycle& c : kCases) {
    CommandTestEnv t;
    std::memcpy(Settings().cycleOrder, kOrder, sizeof kOrder);
    // The flags are cleared as a whole first, so that exactly the positions listed in the case
    // take part.
    std::memset(Settings().cycleFlags, 0, sizeof Settings().cycleFlags);
    for (int p : c.enabledPositions) Settings().cycleFlags[p] = 1;
    const ViewId v = t.target.AddView(c.kind);
    t.target.View(v).tick = c.tick;
    t.target.View(v).period = c.period;
    // Command 42 steps forward and 74 backward through the same order.
    t.exec.ExecuteCommand(c.forward ? 42 : 74);
    EXPECT_TRUE(t.HasEffect(c.effect)) << c.name;
    // A box would mean the search found no enabled position, which is the subject of the next
    // test.
    EXPECT_TRUE(t.env.Boxes().empty()) << c.name;
  }
}

TEST(CommandExecutor, PeriodCyclingWithNothingEnabledAsksForAnOrder) {
  for (int code : {42, 43, 74}) {
    CommandTestEnv t;
    t.target.AddView(VIEW_TREND);
    bool modalDuringBox = false;
    // The callback runs while the box is being answered, the one moment when the modal flag can be
    // seen set. After the command returns it must be 0 again, or it would still look as if a
    // dialog were open.
    t.env.driver.Dialogs().AnswerBox(
        IDOK, [&](const platform::MessageBoxCall&) { modalDuringBox = platform::ModalFlag() != 0; });
    t.exec.ExecuteCommand(code);
    EXPECT_TRUE(modalDuringBox) << "keys stay silent while the box is up";
    EXPECT_EQ(platform::ModalFlag(), 0);
    EXPECT_EQ(t.Effects(), (std::vector<std::string>{"frame cycle order", "box 提示:请先设定周期循环次序。  "}));
  }
  CommandTestEnv t;
  t.target.AddView(VIEW_REPORT);
  t.exec.ExecuteCommand(42);
  EXPECT_TRUE(t.Effects().empty()) << "only charts cycle";
}

TEST(CommandExecutor, UserBlockKeyCreatesMyBlockOnceThenOpensIt) {
  CommandTestEnv t;
  TBlockGroup blocks;
  // The block table is handed to the executor when it is built, so this test makes its own
  // executor over the same recording page and leaves the one in the environment unused.
  CommandExecutor exec(t.target, &blocks);
  t.target.AddView(VIEW_TREND);
  const int before = blocks.BlockCount();

  exec.ExecuteCommand(38);
  ASSERT_EQ(blocks.BlockCount(), before + 1);
  // The count taken before the command is the index of the record it adds, so this is the new
  // block.
  const BlockRecord& made = blocks.Block(before);
  EXPECT_STREQ(made.name, platform::GBK("我的板块").c_str());
  EXPECT_EQ(int{made.type}, kBlockUser);
  const BlockGroupRecord* group = blocks.FindUserBlockGroup();
  ASSERT_NE(group, nullptr);
  // Block and group point at each other: the block holds the index of its group, and the group
  // lists the id of the block. Both sides are checked, as either one alone would leave the two
  // tables disagreeing.
  EXPECT_EQ(int{made.groupIndex}, int{group->groupIndex});
  ASSERT_EQ(int{group->blockCount}, 1);
  EXPECT_EQ(int{group->blockIds[0]}, int{made.id});
  // Saved: the user's block file has the new block.
  EXPECT_EQ(mkt::ProfileSectionNames(t.env.user("blocks.ini")),
            (std::vector<std::string>{"FileInfo", platform::GBK("我的板块")}));
  const ViewId list = 2;
  EXPECT_EQ(t.target.View(list).currentBoard, int{made.id});
  // The menu is rebuilt before the list is opened.
  EXPECT_EQ(t.target.calls.front(), "rebuild user block menu");

  // Clearing the calls leaves just those of the second press. Command 39 now finds the block and
  // the open list, so the tab is shown and the menu is not rebuilt.
  t.target.calls.clear();
  exec.ExecuteCommand(39);
  EXPECT_EQ(blocks.BlockCount(), before + 1) << "a second press makes no second block";
  EXPECT_EQ(t.target.calls, (std::vector<std::string>{"view 2 show tab " + std::to_string(int{made.id})}));
}

TEST(CommandExecutor, UserBlockThatCannotBeMadeOpensTheListWithoutABoard) {
  CommandTestEnv t;
  TBlockGroup blocks;
  // Every block record is taken, so creating the user block must fail. The fillers are marked as
  // system blocks, to keep them from passing for the user's own.
  while (blocks.BlockCount() < TBlockGroup::kMaxBlocks) {
    BlockRecord* b = blocks.AllocBlock();
    ASSERT_NE(b, nullptr);
    b->type = kBlockSystem;
  }
  CommandExecutor exec(t.target, &blocks);
  t.target.AddView(VIEW_TREND);
  t.target.newListTabs = {1};
  exec.ExecuteCommand(38);
  // The list still opens, but the block is dropped quietly: no box appears, no board is current
  // (-1), and the tabs the list came up with stay as they were.
  EXPECT_EQ(t.Effects(), (std::vector<std::string>{"switch kind 8193 stk 0:65535 board 0 period 8"}));
  EXPECT_EQ(t.target.View(2).currentBoard, -1);
  EXPECT_EQ(t.target.View(2).tabs, (std::vector<std::uint16_t>{1}));
}

TEST(CommandExecutor, ChartSwitchGoesBetweenTrendAndKLineOnly) {
  // A trend view goes to the K-line chart, kind 4098, and a K-line, F10 or quote list view goes to
  // the trend, kind 4097. Rankings and news have no such switch.
  const struct {
    int kind;
    const char* effect;  // "" for nothing
  } kCases[] = {
      {VIEW_TREND, "switch kind 4098"},
      {VIEW_KLINE, "switch kind 4097"},
      {VIEW_F10, "switch kind 4097"},
      {VIEW_REPORT, "switch kind 4097"},
      {VIEW_RANKING, ""},
      {VIEW_NEWS, ""},
  };
  for (const auto& c : kCases) {
    CommandTestEnv t;
    t.target.AddView(c.kind);
    t.exec.ExecuteCommand(36);
    if (*c.effect) {
      EXPECT_TRUE(t.HasEffect(c.effect)) << c.kind;
    } else {
      EXPECT_TRUE(t.Effects().empty()) << c.kind;
    }
  }
}

TEST(CommandExecutor, ChartSwitchFromAQuoteListCarriesItsRowsAndTheHistoryRecord) {
  CommandTestEnv t;
  const ViewId list = t.target.AddView(VIEW_REPORT);
  FakeView& v = t.target.View(list);
  v.instrument = STKPTR(0, 0, 1);
  v.board = 5;
  v.rows = {STKPTR(0, 0, 0), STKPTR(0, 0, 1)};
  v.gridRow = 2;
  // An earlier trend view in the history of the list. Its zoom of 7 shows whether the request was
  // built from it, while its instrument and block are zero, so index 1 and board 5 in the request
  // can only have come from the list.
  VIEW_ATTR_13 old{};
  old.kind = VIEW_TREND;
  old.flags = kTrendTickFlag;
  old.zoom = 7;
  v.history.push_back(old);

  t.exec.ExecuteCommand(36);
  const FakeView& trend = t.target.View(2);
  EXPECT_EQ(int{trend.lastRequest.attr.zoom}, 7) << "the newest trend record is the request";
  EXPECT_EQ(int{trend.lastRequest.attr.instrument.index}, 1);
  EXPECT_EQ(std::uint32_t{trend.lastRequest.attr.currentBlock}, 5u);
  ASSERT_TRUE(trend.lastRequest.list.items);
  EXPECT_EQ(trend.lastRequest.list.items->size(), 2u);
  EXPECT_EQ(trend.lastRequest.list.position, 1) << "grid row 2 is the second instrument";
}

TEST(CommandExecutor, TickChartPreferenceForLeadingIndexAndChartSwitch) {
  const struct {
    const char* name;
    bool preferred;
    bool existingTrend;
    bool trendInTick;  // the found view's mode, or the mode a new view comes up in
    // A trend view that was found is toggled whenever its mode differs from the preference. A new
    // one is toggled only out of tick mode when tick is not preferred; one that came up in minute
    // mode is left so, even if tick is preferred.
    bool toggled;
  } kCases[] = {
      {"found, preferred, in minute mode", true, true, false, true},
      {"found, preferred, in tick mode", true, true, true, false},
      {"found, not preferred, in tick mode", false, true, true, true},
      {"found, not preferred, in minute mode", false, true, false, false},
      {"new, not preferred, came up in tick mode", false, false, true, true},
      {"new, preferred, came up in minute mode", true, false, false, false},
      {"new, preferred, came up in tick mode", true, false, true, false},
  };
  // The leading index key and the chart switch key must treat the preference alike, so both run
  // through the same cases.
  for (int code : {32, 37}) {
    for (const auto& c : kCases) {
      CommandTestEnv t;
      t.target.tickPreferred = c.preferred;
      t.target.newTrendInTick = c.trendInTick;
      const ViewId chart = t.target.AddView(VIEW_KLINE);
      if (c.existingTrend) t.target.View(t.target.AddView(VIEW_TREND)).tick = c.trendInTick;
      t.target.SetActive(chart);
      t.exec.ExecuteCommand(code);
      EXPECT_EQ(t.HasEffect("toggle tick"), c.toggled) << Row(code) << ": " << c.name;
    }
  }
}

TEST(CommandExecutor, LeadingIndexMissingFromItsMarketDoesNothing) {
  CommandTestEnv t;
  // The tables are rebuilt with one market holding one instrument. Command 32 must not take
  // whatever stands at index 0 of market 0, and command 34 must cope with market 1 not being
  // there.
  ASSERT_TRUE(t.env.Build({fixtures::MarketDesc{}}, {{{0, 0, "600000", "P", 100, 1, 2, 0}}}));
  t.target.AddView(VIEW_KLINE);
  t.exec.ExecuteCommand(32);
  t.exec.ExecuteCommand(34);
  EXPECT_TRUE(t.Effects().empty());
}

TEST(CommandExecutor, ExRightsKeysToggleAgainstNone) {
  CommandTestEnv t;
  const ViewId v = t.target.AddView(VIEW_KLINE);
  t.exec.ExecuteCommand(70);
  EXPECT_EQ(t.target.View(v).adjustment, ExRights::kForward);
  t.exec.ExecuteCommand(70);
  EXPECT_EQ(t.target.View(v).adjustment, ExRights::kNone);
  t.exec.ExecuteCommand(70);
  // Here the adjustment is forward again, after none, forward and none. The backward key must then
  // go straight to backward; only pressing the key of the adjustment in force returns to none.
  t.exec.ExecuteCommand(71);
  EXPECT_EQ(t.target.View(v).adjustment, ExRights::kBackward) << "the other adjustment replaces one in force";
}

TEST(CommandExecutor, F10OnlyFromChartsListsAndRankings) {
  const struct {
    int kind;
    // Whether a row of the ranking is selected. The ranking then supplies the instrument of that
    // row, 1:0, and not its own view instrument 0:1; with no row selected there is nothing to
    // open.
    bool rankingRow;
    const char* effect;
  } kCases[] = {
      {VIEW_F10, false, ""},
      {VIEW_NEWS, false, ""},
      {VIEW_RANKING, false, ""},
      {VIEW_RANKING, true, "switch kind 8196 stk 1:0"},
      {VIEW_KLINE, false, "switch kind 8196 stk 0:1"},
  };
  for (const auto& c : kCases) {
    CommandTestEnv t;
    const ViewId v = t.target.AddView(c.kind);
    t.target.View(v).instrument = STKPTR(0, 0, 1);
    t.target.View(v).rankingSelected = c.rankingRow;
    t.target.View(v).rankingInstrument = STKPTR(1, 0, 0);
    t.exec.ExecuteCommand(46);
    if (*c.effect) {
      EXPECT_TRUE(t.HasEffect(c.effect)) << c.kind;
    } else {
      EXPECT_TRUE(t.Effects().empty()) << c.kind;
    }
  }
}

TEST(CommandExecutor, F10LinkModeOpensTheFuturesAddress) {
  const struct {
    const char* name;
    // A null leaves the key out of the file, while an empty string writes the key with no value.
    // The two reach the command differently but must both end in nothing happening.
    const char* link;  // null: no entry
    bool browserFails;
    std::vector<std::string> effects;
  } kCases[] = {
      {"address opened", "http://f10.example.test/IF", false, {"open http://f10.example.test/IF"}},
      {"empty value does nothing", "", false, {}},
      {"no entry does nothing", nullptr, false, {}},
      {"browser fails", "http://f10.example.test/IF", true, {"box 错误:无法启动浏览器。  "}},
  };
  for (const auto& c : kCases) {
    CommandTestEnv t;
    Settings().f10Mode = 1;
    if (c.link) mkt::WriteProfileString(t.env.cfg("F10Link.ini"), "F10", "IF24", c.link);
    t.env.driver.Shell().FailUrls(c.browserFails);
    const ViewId v = t.target.AddView(VIEW_TREND);
    t.target.View(v).instrument = STKPTR(2, 0, 0);
    t.exec.ExecuteCommand(46);
    std::vector<std::string> effects = t.Effects();
    // For a failing browser the attempt to open the address is left out of the comparison, so that
    // the message box alone is checked.
    if (c.browserFails) std::erase_if(effects, [](const std::string& e) { return e.starts_with("open "); });
    EXPECT_EQ(effects, c.effects) << c.name;
  }
  // A stock instrument opens the text view even in link mode.
  CommandTestEnv t;
  Settings().f10Mode = 1;
  // Market 0 holds the stock here, while the cases above used an instrument of market 2.
  t.target.View(t.target.AddView(VIEW_TREND)).instrument = STKPTR(0, 0, 0);
  t.exec.ExecuteCommand(46);
  EXPECT_TRUE(t.HasEffect("switch kind 8196"));
}

TEST(CommandExecutor, NewsKeyFindsOrOpensTheNewsViewAndGoesBackToItsList) {
  CommandTestEnv t;
  t.target.AddView(VIEW_KLINE);
  const ViewId news = t.target.AddView(VIEW_NEWS);
  // The chart is active and the news view waits as view 2, so the command has to activate the
  // existing view and then send it back to its list, without opening another.
  t.target.SetActive(1);
  t.exec.ExecuteCommand(44);
  EXPECT_EQ(t.Effects(), (std::vector<std::string>{"activate 2", "view 2 news back"}));
  EXPECT_EQ(t.target.ActiveView(), news);
}

TEST(CommandExecutor, AddToBlockRunsTheChooserUnderTheModalFlag) {
  // -1 stands for a chooser closed without a choice, after which nothing may be added. The modal
  // flag must be released on both paths.
  for (int chosen : {-1, 7}) {
    CommandTestEnv t;
    t.target.chosenBlock = chosen;
    t.target.AddView(VIEW_KLINE);
    t.exec.ExecuteCommand(65);
    EXPECT_TRUE(t.target.modalFlagDuringDialog);
    EXPECT_EQ(platform::ModalFlag(), 0);
    EXPECT_EQ(t.HasEffect("add view 1 to block 7"), chosen == 7);
  }
  CommandTestEnv t;
  t.target.AddView(VIEW_NEWS);
  t.exec.ExecuteCommand(65);
  EXPECT_TRUE(t.Effects().empty());
}

TEST(CommandExecutor, TradingKeyFocusesTheKeyboardOrderButtonsOnlyWhenShownInThatMode) {
  const struct {
    bool checked;
    int mode;
    bool expanded;
    bool focus;
  } kCases[] = {{true, 1, true, true}, {false, 1, true, false}, {true, 0, true, false}, {true, 1, false, false}};
  // The first case meets the three conditions, and each of the others breaks exactly one, so a
  // condition dropped from the command shows up as a failing case.
  for (const auto& c : kCases) {
    CommandTestEnv t;
    t.target.tradingChecked = c.checked;
    t.target.orderEntryMode = c.mode;
    t.target.panelExpanded = c.expanded;
    t.exec.ExecuteCommand(48);
    EXPECT_EQ(t.HasEffect("focus order buttons"), c.focus) << c.checked << c.mode << c.expanded;
  }
}

TEST(CommandExecutor, AnalysisCycleFromAQuoteList) {
  // Period 5 goes into the request directly. Periods 3 and 12 travel as period 8, and view 2 is
  // asked for the real one once it exists, hence two effects in that order. Period 0 opens no
  // chart from a list but sends the same page message as command 1.
  const struct {
    int period;
    std::vector<std::string> effects;
  } kCases[] = {
      {5, {"switch kind 4098 stk 0:1 board 4 period 5"}},
      // The counted periods keep the default period and let the new view ask for the count.
      {3, {"switch kind 4098 stk 0:1 board 4 period 8", "view 2 period 3"}},
      {12, {"switch kind 4098 stk 0:1 board 4 period 8", "view 2 period 12"}},
      {0, {"page 2540 view 1"}},
  };
  for (const auto& c : kCases) {
    CommandTestEnv t;
    const ViewId list = t.target.AddView(VIEW_REPORT);
    t.target.View(list).instrument = STKPTR(0, 0, 1);
    t.target.View(list).board = 4;
    t.exec.SetAnalysisCycle(c.period);
    EXPECT_EQ(t.Effects(), c.effects) << c.period;
  }
  // A trend view in minute mode switches to its tick chart for period 0.
  CommandTestEnv t;
  t.target.AddView(VIEW_TREND);
  t.exec.SetAnalysisCycle(0);
  EXPECT_EQ(t.Effects(), (std::vector<std::string>{"view 1 toggle tick"}));
}

TEST(CommandExecutor, NewRequestsTakeTheUsersDisplayPropertyAndTheStartWebAddress) {
  CommandTestEnv t;
  // The two settings come from files of the same name in different folders: the display property
  // from the user's folder, the web address from the program's configuration folder.
  mkt::WriteProfileString(t.env.user("defui.ini"), "UI", "Property", "3");
  mkt::WriteProfileString(t.env.cfg("defui.ini"), "News", "WebURL1",
                          "http://news.example.test/" + std::string(200, 'x'));
  t.target.AddView(VIEW_REPORT);
  t.exec.SetAnalysisCycle(8);
  const VIEW_ATTR_13& made = t.target.View(2).lastRequest.attr;
  EXPECT_EQ(std::uint32_t{made.Property}, 3u);
  // The bounded length keeps the read inside the field. If the cut address had lost its NUL the
  // length would equal the field size, and the check for one less would fail.
  const std::string web(made.webAddress, strnlen(made.webAddress, sizeof made.webAddress));
  EXPECT_EQ(web.size(), sizeof made.webAddress - 1) << "cut to the field, which keeps its NUL";
  EXPECT_TRUE(web.starts_with("http://news.example.test/xxx"));
}

}  // namespace
