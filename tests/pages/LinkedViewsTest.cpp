/*
 * Checks which view FindView picks and which views ShowInLinkedViews serves, without real windows.
 * StandIn has a fixed kind and linked flag and logs the commands it gets, so a test can see whom a
 * request reached. Views to be maximised come back through a callback that collects them in a
 * vector.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pages/LinkedViews.h"
#include "pages/ViewHistory.h"

namespace {

struct StandIn : PageViewRef {
  StandIn(int16_t k, bool l) : kind(k), linked(l) {}
  int16_t Kind() const override { return kind; }
  bool Linked() const override { return linked; }
  void HandleCommand(int code, const STKPTR&, uint32_t block, const ViewRequest*) override {
    commands.push_back(code);
    last_block = block;
  }
  int16_t kind;
  bool linked;
  std::vector<int> commands;
  uint32_t last_block = 0;
};

TEST(LinkedViews, FindViewPrefersTheActiveOne) {
  StandIn a(VIEW_KLINE, false), b(VIEW_KLINE, true), c(VIEW_REPORT, true);
  const std::vector<PageViewRef*> views{&a, &b, &c};
  EXPECT_EQ(FindView(views, &b, VIEW_KLINE, false), &b);
  // With true an unlinked view will do, so a is found although the active c is of another kind.
  EXPECT_EQ(FindView(views, &c, VIEW_KLINE, true), &a);
  EXPECT_EQ(FindView(views, &a, VIEW_KLINE, false), &b);  // the active one is not linked
  EXPECT_EQ(FindView(views, nullptr, VIEW_TREND, true), nullptr);
}

TEST(LinkedViews, ResultFollowsTheLastServedView) {
  StandIn trend(VIEW_TREND, true), f10(VIEW_F10, true), kline(VIEW_KLINE, true), off(VIEW_KLINE, false),
      report(VIEW_REPORT, true);
  ViewRequest req;
  InitViewAttr(&req.attr, 0);
  req.attr.currentBlock = 12;
  std::vector<PageViewRef*> posted;
  auto post = [](PageViewRef* v, void* ctx) { static_cast<std::vector<PageViewRef*>*>(ctx)->push_back(v); };
  // The view served last decides the result: 0 for F10, 1 for the trend. The third call serves
  // nobody and gives 0.
  EXPECT_EQ(ShowInLinkedViews({&trend, &f10}, req, false, nullptr, post, &posted), 0);
  EXPECT_EQ(ShowInLinkedViews({&f10, &trend}, req, false, nullptr, post, &posted), 1);
  EXPECT_EQ(ShowInLinkedViews({&off, &report}, req, false, nullptr, post, &posted), 0);
  EXPECT_TRUE(off.commands.empty());
  EXPECT_TRUE(report.commands.empty());
  EXPECT_EQ(trend.commands, (std::vector<int>{1, 1}));
  EXPECT_EQ(trend.last_block, 12u);
  // Only the first served view that is not the maximised pane is maximised.
  EXPECT_EQ(ShowInLinkedViews({&trend, &kline, &f10}, req, true, &trend, post, &posted), 0);
  // trend is passed as the maximised pane, so kline is the first that qualifies.
  EXPECT_EQ(posted, (std::vector<PageViewRef*>{&kline}));
}

}  // namespace
