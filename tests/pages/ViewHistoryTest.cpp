/*
 * Tests the list of views a pane has shown and the choice of builder for a view kind. Push keeps
 * one record per kind, newest last, with trend views split further by mode. The factory falls back
 * to another kind when none is registered, and the situation decides which one and what arguments
 * reach it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "pages/PaneTree.h"
#include "pages/ViewHistory.h"

namespace {

// The tag goes into period, so that tests can tell records of one kind apart. The fields are set
// after InitViewAttr, which would otherwise overwrite them.
VIEW_ATTR_13 Record(int16_t kind, uint32_t flags = 0, uint8_t tag = 0) {
  VIEW_ATTR_13 r;
  InitViewAttr(&r, 0);
  r.kind = kind;
  r.flags = flags;
  r.period = tag;
  return r;
}

TEST(ViewHistory, SameKindReplacesNewestAndTrendModesStayApart) {
  ViewHistory h;
  for (int i = 0; i < 3; ++i) {
    h.Push(Record(VIEW_REPORT, 0, static_cast<uint8_t>(i)));
    h.Push(Record(VIEW_KLINE, 0, static_cast<uint8_t>(i)));
  }
  ASSERT_EQ(h.Count(), 2);
  EXPECT_EQ(h.At(0).kind, VIEW_REPORT);
  EXPECT_EQ(h.At(0).period, 2);
  EXPECT_EQ(h.At(1).kind, VIEW_KLINE);

  ViewHistory t;
  t.Push(Record(VIEW_TREND, 0, 1));
  t.Push(Record(VIEW_TREND, kTrendTickFlag, 2));
  EXPECT_EQ(t.Count(), 2);
  t.Push(Record(VIEW_TREND, 0x02, 3));  // minute mode again: replaces the first
  ASSERT_EQ(t.Count(), 2);
  // The tick record moved to the front: the older minute record was removed and the new one
  // appended, not written in its place.
  EXPECT_EQ(t.At(0).period, 2);
  EXPECT_EQ(t.At(1).period, 3);
}

TEST(ViewHistory, NeverMoreThanTwentyAndNoHandOver) {
  ViewHistory h;
  for (int i = 0; i < 20; ++i) h.Push(Record(static_cast<int16_t>(100 + i)));
  ASSERT_EQ(h.Count(), 20);
  VIEW_ATTR_13 r = Record(500);
  std::memset(r.handOver, 0x5A, sizeof(r.handOver));
  h.Push(r);
  // A full list drops its five oldest, kinds 100 to 104, before the new record goes in: 20 - 5 + 1
  // = 16.
  ASSERT_EQ(h.Count(), 16);
  EXPECT_EQ(h.At(0).kind, 105);
  EXPECT_EQ(h.At(15).kind, 500);
  for (uint8_t b : h.At(15).handOver) EXPECT_EQ(b, 0);
  h.Push(Record(110));  // same kind: replaced, no drop
  EXPECT_EQ(h.Count(), 16);
  EXPECT_EQ(h.FindNewest(110), 15);
  EXPECT_EQ(h.FindNewest(999), -1);
  h.DropNewest(2);
  EXPECT_EQ(h.Count(), 14);
  // Asking for more than the 14 left empties the list.
  h.DropNewest(50);
  EXPECT_EQ(h.Count(), 0);
}

struct StandIn : PaneView {
  int16_t kind = 0;
  bool had_request = false;
  bool had_data = false;
};

TEST(ViewFactory, KindsWithoutClassBySituation) {
  std::vector<std::unique_ptr<StandIn>> made;
  ViewFactory f;
  for (int16_t kind : {int16_t{0}, VIEW_REPORT, VIEW_KLINE}) {
    f.Register(kind, [&made, kind](const ViewBuildArgs& a) {
      made.push_back(std::make_unique<StandIn>());
      made.back()->kind = kind;
      made.back()->had_request = a.request != nullptr;
      made.back()->had_data = a.data != nullptr;
      return made.back().get();
    });
  }
  VIEW_ATTR_13 req = Record(VIEW_KLINE);
  MVCDATA_12 data;
  InitPaneData(&data, 0);
  // Request and data are both set, so a null seen by a builder was put there by the factory.
  const ViewBuildArgs args{&req, &data, nullptr, 1};
  struct Case {
    int16_t kind;
    ViewSituation situation;
    int16_t built;
    bool request, data;
  } cases[] = {
      {VIEW_KLINE, ViewSituation::kPageRead, VIEW_KLINE, true, true},
      {777, ViewSituation::kSwitch, VIEW_REPORT, false, true},
      {777, ViewSituation::kPageRead, 0, false, false},
      {777, ViewSituation::kSplit, 0, false, true},
      {0, ViewSituation::kSwitch, VIEW_REPORT, false, true},
      {VIEW_F10, ViewSituation::kSplit, 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto* v = static_cast<StandIn*>(f.Build(c.kind, c.situation, args));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, c.built);
    EXPECT_EQ(v->had_request, c.request);
    EXPECT_EQ(v->had_data, c.data);
  }
}

}  // namespace
