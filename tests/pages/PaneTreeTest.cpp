/*
 * Tests how a page is divided into panes, with a recording host in place of real windows. The
 * tests build a page, call the tree, then compare the node sizes it computed with the rectangles,
 * visibility and glyphs it asked the host for. Nodes and windows can differ for a while, since a
 * drag changes nodes and leaves windows alone until Layout runs. The root node is one pixel larger
 * than the client area; a window sits 2 pixels inside its node and is 5 smaller.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "pages/PaneTree.h"

namespace {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

class TestPane : public PaneView {
 public:
  explicit TestPane(int id) : id(id) {}
  int id;
  bool visible = true;
  bool maximised_glyph = false;
};

// Records what the tree asks of the windows.
class TestHost : public PaneHost {
 public:
  PaneView* MakeBlankPane() override { return Make(); }
  // Held by unique_ptr so that the raw pointers given to the tree stay valid when the vector
  // grows.
  TestPane* Make() {
    panes.push_back(std::make_unique<TestPane>(next_id++));
    return panes.back().get();
  }
  void PlacePane(PaneView* v, int x, int y, int w, int h) override { placed[v] = {x, y, w, h}; }
  void ShowPane(PaneView* v, bool show) override { static_cast<TestPane*>(v)->visible = show; }
  // Notes the id but keeps the object in panes, so a test may still read a closed pane, as
  // CloseRules does with r->id.
  void DestroyPane(PaneView* v) override {
    destroyed.push_back(static_cast<TestPane*>(v)->id);
    placed.erase(v);
  }
  void ActiveChanged(PaneView*, PaneView* now) override { activations.push_back(now); }
  void MaximisedChanged(PaneView* v, bool on) override { static_cast<TestPane*>(v)->maximised_glyph = on; }

  std::vector<std::unique_ptr<TestPane>> panes;
  std::map<PaneView*, Rect> placed;
  std::vector<int> destroyed;
  std::vector<PaneView*> activations;
  int next_id = 1;
};

class PaneTreeTest : public ::testing::Test {
 protected:
  // A page of one pane at the given client size.
  TestPane* OnePane(int w, int h) {
    // Layout must run before a split is tried, because the split limits are checked against the
    // node sizes it computes.
    TestPane* p = host.Make();
    tree.AddFirstPane(p);
    tree.Layout(w, h);
    tree.SetActive(p);
    return p;
  }
  // The new pane gets the right or bottom half, and p keeps the other. A refusal is reported by
  // EXPECT, but the split still goes ahead.
  TestPane* SplitOff(TestPane* p, bool horizontal) {
    EXPECT_EQ(tree.CheckSplit(p, horizontal), SplitResult::kDone);
    TestPane* q = host.Make();
    tree.Split(p, horizontal, q);
    return q;
  }
  // Reads through v->node at each call, because a split or close can move a view to another node.
  static int Width(const PaneView* v) { return v->node->width; }
  static int Height(const PaneView* v) { return v->node->height; }

  TestHost host;
  // Declared after host, so the tree is destroyed first and its host outlives it.
  PaneTree tree{&host};
};

TEST_F(PaneTreeTest, OnePaneFillsThePageInsideTheFrame) {
  TestPane* p = OnePane(800, 600);
  EXPECT_EQ(p->node, tree.TopNode());
  EXPECT_EQ(p->node->width, 801);
  EXPECT_EQ(p->node->height, 601);
  EXPECT_EQ(host.placed[p], (Rect{2, 2, 796, 596}));
}

TEST_F(PaneTreeTest, RatiosRoundHalfUp) {
  struct Case {
    int client_width;
    float ratio;
    int first_width, second_left, second_width;
  };
  // Root width is client + 1; both halves round up, the second from the right.
  const Case cases[] = {
      {199, 0.5f, 100, 100, 100},
      {200, 0.5f, 101, 100, 101},
      {600, 0.25f, 150, 150, 451},
      {999, 0.3f, 300, 300, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client_width);
    tree.Clear();
    TestPane* p = OnePane(c.client_width, 400);
    TestPane* q = host.Make();
    tree.Split(p, false, q);
    // Both ratios change together so that they still add up to 1. For client 200 the root is 201,
    // and 100.5 rounds up to 101 for both halves; the second starts at 201 - 101 = 100 and shares
    // one column with the first.
    p->node->ratio = c.ratio;
    q->node->ratio = 1.0f - c.ratio;
    tree.Layout(c.client_width, 400);
    EXPECT_EQ(Width(p), c.first_width);
    EXPECT_EQ(q->node->left, c.second_left);
    EXPECT_EQ(Width(q), c.second_width);
    EXPECT_EQ(host.placed[q], (Rect{c.second_left + 2, 2, c.second_width - 5, 396}));
  }
}

TEST_F(PaneTreeTest, SplitLimits) {
  struct Case {
    bool horizontal;
    int leaf_extent;
    bool allowed;
    int half;
  };
  // Both halves must reach 100 pixels across or 50 down: a width of 199 is refused, 200 gives 100
  // and 100.
  const Case cases[] = {{false, 199, false, 0}, {false, 200, true, 100}, {true, 99, false, 0}, {true, 100, true, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaf_extent);
    tree.Clear();
    // Client one pixel less than the leaf: the root reaches one pixel further.
    TestPane* p = c.horizontal ? OnePane(400, c.leaf_extent - 1) : OnePane(c.leaf_extent - 1, 400);
    const SplitResult r = tree.CheckSplit(p, c.horizontal);
    EXPECT_EQ(r == SplitResult::kDone, c.allowed);
    if (!c.allowed) continue;
    TestPane* q = host.Make();
    tree.Split(p, c.horizontal, q);
    EXPECT_EQ(c.horizontal ? Height(p) : Width(p), c.half);
    EXPECT_EQ(c.horizontal ? Height(q) : Width(q), c.half);
    EXPECT_EQ(p->node->kind, c.horizontal ? kPaneTop : kPaneLeft);
    EXPECT_EQ(q->node->kind, c.horizontal ? kPaneBottom : kPaneRight);
    EXPECT_EQ(tree.Active(), p);
  }
}

TEST_F(PaneTreeTest, NoSplitWhileMaximised) {
  TestPane* p = OnePane(800, 600);
  TestPane* q = SplitOff(p, false);
  tree.Maximise(q, true);
  // At 601 pixels high p is large enough to split, so the refusal comes from the maximised state,
  // although q is the maximised pane.
  EXPECT_EQ(tree.CheckSplit(p, true), SplitResult::kMaximised);
}

TEST_F(PaneTreeTest, CloseRules) {
  TestPane* p = OnePane(800, 600);
  EXPECT_FALSE(tree.Close(p));  // the only pane stays
  TestPane* q = SplitOff(p, false);
  TestPane* r = SplitOff(q, true);
  tree.SetActive(r);
  // Closing the active pane activates the first of the array.
  ASSERT_TRUE(tree.Close(r));
  EXPECT_EQ(tree.Active(), p);
  EXPECT_EQ(host.destroyed, std::vector<int>{r->id});
  // q takes over the area it had shared with r, so it turns from a top pane back into the right
  // pane at full height.
  EXPECT_EQ(q->node->kind, kPaneRight);
  EXPECT_EQ(Height(q), 601);
  // Closing the first pane while active activates the second.
  ASSERT_TRUE(tree.Close(p));
  EXPECT_EQ(tree.Active(), q);
  EXPECT_EQ(q->node, tree.TopNode());
  EXPECT_EQ(host.placed[q], (Rect{2, 2, 796, 596}));
  EXPECT_EQ(tree.Views().size(), 1u);
}

TEST_F(PaneTreeTest, CloseKeepsSiblingSubtree) {
  TestPane* p = OnePane(800, 600);
  TestPane* q = SplitOff(p, false);
  TestPane* r = SplitOff(q, true);
  ASSERT_TRUE(tree.Close(p));
  // The right half's inner node moved up into the top node.
  EXPECT_EQ(q->node->parent, tree.TopNode());
  EXPECT_EQ(r->node->parent, tree.TopNode());
  EXPECT_EQ(Width(q), 801);
  // 601 halved is 300.5, which rounds up to 301 twice: one row is shared.
  EXPECT_EQ(Height(q) + Height(r), 602);
}

TEST_F(PaneTreeTest, HitTestFindsThePageBorderFirst) {
  TestPane* p = OnePane(800, 600);
  TestPane* q = SplitOff(p, false);
  struct Case {
    int x, y;
    const PaneNode* node;
    PaneEdge edge;
  };
  // p covers columns 0 to 400 and q 400 to 800. Near the page border the root is reported,
  // although a pane lies there too. On the inner line, 399 and 400 give p's right edge and 401
  // gives q's left edge. In the last row x counts modulo 65536, so 65936 hits the same spot as
  // 400.
  const Case cases[] = {
      {0, 300, tree.Root(), kEdgeLeft},    {1, 300, tree.Root(), kEdgeLeft},
      {799, 300, tree.Root(), kEdgeRight}, {800, 300, tree.Root(), kEdgeRight},
      {400, 0, tree.Root(), kEdgeTop},     {400, 600, tree.Root(), kEdgeBottom},
      {399, 300, p->node, kEdgeRight},     {400, 300, p->node, kEdgeRight},
      {401, 300, q->node, kEdgeLeft},      {402, 300, nullptr, kEdgeNone},
      {403, 300, nullptr, kEdgeNone},      {200, 300, nullptr, kEdgeNone},
      {-5, 300, nullptr, kEdgeNone},       {65536 + 400, 300, p->node, kEdgeRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const PaneHit hit = tree.HitTest(c.x, c.y);
    EXPECT_EQ(hit.node, c.node);
    EXPECT_EQ(hit.edge, c.edge);
  }
}

TEST_F(PaneTreeTest, PaneCountAlongAxes) {
  TestPane* p = OnePane(1200, 600);
  TestPane* q = SplitOff(p, false);
  TestPane* r = SplitOff(q, false);
  SplitOff(r, true);
  // Along x, neighbours add up and a stack counts once: p, q, and r with its lower half make 3.
  // Down the page the tallest stack counts, which is 2.
  EXPECT_EQ(PaneTree::PaneCount(tree.TopNode(), true), 3);
  EXPECT_EQ(PaneTree::PaneCount(tree.TopNode(), false), 2);
  EXPECT_EQ(PaneTree::PaneCount(q->node->parent, true), 2);
}

TEST_F(PaneTreeTest, SplitDragStopsAtSiblingMinimum) {
  // Left pane, then three panes side by side on the right.
  TestPane* p = OnePane(1199, 600);
  TestPane* q = SplitOff(p, false);
  TestPane* r = SplitOff(q, false);
  SplitOff(r, false);
  const int line = p->node->left + Width(p) - 1;
  PaneDrag drag;
  ASSERT_TRUE(tree.BeginDrag(line, 300, &drag));
  ASSERT_EQ(drag.node, p->node);
  ASSERT_EQ(drag.edge, kEdgeRight);
  // The three panes on the right need 3 * 100 = 300, so p can grow only from 600 to 900. drag.x
  // advances by the 300 that took effect, not the 900 asked for, and the next step is measured
  // from there.
  tree.DragStep(&drag, line + 900, 300);
  EXPECT_EQ(tree.TopNode()->second->width, 300);
  EXPECT_EQ(Width(p), 900);
  EXPECT_EQ(drag.x, line + 300);
  // Dragging back the other way stops at the left pane's minimum.
  tree.DragStep(&drag, 0, 300);
  EXPECT_EQ(Width(p), 100);
  // The drag moves no window: only the release lays the page out.
  EXPECT_NE(host.placed[p].w, 95);
  tree.Layout(1199, 600);
  EXPECT_EQ(host.placed[p].w, 95);
}

TEST_F(PaneTreeTest, DragStepIgnoresWrongEdgesAndNoMovement) {
  TestPane* p = OnePane(800, 600);
  TestPane* q = SplitOff(p, false);
  const float before = p->node->ratio;
  PaneDrag drag{p->node, kEdgeLeft, 100, 0};  // a first child's left edge is not a split line
  tree.DragStep(&drag, 150, 0);
  EXPECT_EQ(p->node->ratio, before);
  drag = {q->node, kEdgeLeft, 401, 0};
  tree.DragStep(&drag, 401, 50);  // no movement along x
  EXPECT_EQ(p->node->ratio, before);
  tree.DragStep(&drag, 451, 0);
  EXPECT_EQ(Width(p), 451);
  EXPECT_EQ(drag.x, 451);
}

TEST_F(PaneTreeTest, BorderDragMakesAPaneOfAtLeastTheMinimum) {
  struct Case {
    int client_width;
    int distance;
    int expected_panes;
    int new_width;
  };
  // A drag of 30 is raised to the minimum of 100, while 250 is used as it is and leaves p 601 -
  // 250 = 351. Client 198 gives a root of 199, too narrow for two panes of 100.
  const Case cases[] = {{600, 30, 2, 100}, {600, 250, 2, 250}, {198, 60, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    tree.Clear();
    TestPane* p = OnePane(c.client_width, 400);
    PaneDrag drag;
    ASSERT_TRUE(tree.BeginDrag(0, 200, &drag));
    ASSERT_EQ(drag.node, tree.Root());
    tree.DragStep(&drag, c.distance, 200);
    EXPECT_EQ(drag.edge, kEdgeRight);  // continues on the new pane's inner edge
    tree.Layout(c.client_width, 400);
    ASSERT_EQ(tree.Views().size(), static_cast<size_t>(c.expected_panes));
    if (c.expected_panes == 1) {
      EXPECT_EQ(p->node, tree.TopNode());
      continue;
    }
    const PaneView* fresh = tree.Views()[1];
    EXPECT_EQ(fresh->node->kind, kPaneLeft);
    EXPECT_EQ(Width(fresh), c.new_width);
    EXPECT_EQ(Width(p), c.client_width + 1 - c.new_width);
  }
}

TEST_F(PaneTreeTest, BorderDragOutwardDoesNothing) {
  OnePane(600, 400);
  PaneDrag drag;
  ASSERT_TRUE(tree.BeginDrag(600, 200, &drag));
  ASSERT_EQ(drag.edge, kEdgeRight);
  tree.DragStep(&drag, 620, 200);
  EXPECT_TRUE(tree.TopNode()->IsLeaf());
  tree.DragStep(&drag, 500, 200);  // inward from the right: a new right pane
  EXPECT_EQ(tree.TopNode()->second->kind, kPaneRight);
  // The width is the way from 600 to 500. The outward step to 620 does not count, or it would be
  // 120.
  EXPECT_EQ(tree.TopNode()->second->width, 100);
}

TEST_F(PaneTreeTest, MaximiseHidesOthersAndRefusesDrags) {
  TestPane* p = OnePane(800, 600);
  TestPane* q = SplitOff(p, false);
  TestPane* r = SplitOff(q, true);
  tree.Maximise(q, true);
  EXPECT_EQ(tree.Maximised(), q);
  // SplitOff left p active, so it is Maximise that activated q.
  EXPECT_EQ(tree.Active(), q);
  EXPECT_TRUE(q->maximised_glyph);
  EXPECT_FALSE(p->visible);
  EXPECT_FALSE(r->visible);
  EXPECT_EQ(host.placed[q], (Rect{2, 2, 796, 596}));
  PaneDrag drag;
  EXPECT_FALSE(tree.BeginDrag(400, 300, &drag));
  // A resize keeps the maximised pane over the whole page.
  tree.Layout(1000, 700);
  EXPECT_EQ(host.placed[q], (Rect{2, 2, 996, 696}));
  // Maximising another pane carries the glyph over.
  tree.Maximise(r, true);
  EXPECT_FALSE(q->maximised_glyph);
  EXPECT_TRUE(r->maximised_glyph);
  tree.Maximise(q, false);  // not the maximised one: nothing
  EXPECT_EQ(tree.Maximised(), r);
  tree.Maximise(r, false);
  EXPECT_EQ(tree.Maximised(), nullptr);
  EXPECT_TRUE(p->visible);
  EXPECT_TRUE(q->visible);
  EXPECT_EQ(host.placed[r], (Rect{r->node->left + 2, r->node->top + 2, Width(r) - 5, Height(r) - 5}));
}

TEST_F(PaneTreeTest, LoadedEmptyLeavesGetPanes) {
  // A top/bottom page whose bottom leaf is too small gets enlarged to the minimum.
  auto* top = new PaneNode;
  auto* a = new PaneNode;
  auto* b = new PaneNode;
  a->parent = b->parent = top;
  top->first = a;
  top->second = b;
  a->kind = kPaneTop;
  b->kind = kPaneBottom;
  a->ratio = 0.9f;
  b->ratio = 0.1f;
  tree.Attach(top);
  tree.Layout(800, 299);
  ASSERT_EQ(tree.Views().size(), 2u);
  // The root is 300 high, so ratio 0.1 gives 30, raised to 50; a gets the remaining 250.
  EXPECT_EQ(b->height, 50);
  EXPECT_EQ(a->height, 250);
  EXPECT_NE(a->view, nullptr);
  EXPECT_NE(b->view, nullptr);
}

}  // namespace
