// The split tree of a page, kept apart from any window so its layout rules can
// be checked alone. The tree owns its nodes; the views are only referred to and
// are made, placed and destroyed through the host. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

struct PaneNode;

// What the tree needs of a pane: the leaf that holds it.
class PaneView {
 public:
  virtual ~PaneView() = default;
  PaneNode* node = nullptr;
};

// Where a node lies inside its parent.
enum PaneKind : int32_t { kPaneLeft = 1, kPaneRight = 2, kPaneTop = 3, kPaneBottom = 4 };

// Edge of a node under the mouse; the numbers match the pane kinds on purpose.
enum PaneEdge : int { kEdgeNone = 0, kEdgeLeft = 1, kEdgeRight = 2, kEdgeTop = 3, kEdgeBottom = 4 };

struct PaneNode {
  PaneNode* parent = nullptr;
  PaneNode* first = nullptr;   // kind 1 or 3
  PaneNode* second = nullptr;  // kind 2 or 4
  PaneView* view = nullptr;    // leaves only
  int32_t left = 0, top = 0, width = 0, height = 0;
  int32_t kind = kPaneLeft;
  float ratio = 1.0f;

  bool IsLeaf() const { return first == nullptr && second == nullptr; }
  bool IsEmptyLeaf() const { return IsLeaf() && view == nullptr; }
};

// The window side of the tree.
class PaneHost {
 public:
  virtual ~PaneHost() = default;
  // A blank pane for an empty leaf.
  virtual PaneView* MakeBlankPane() = 0;
  // Shows the pane's window at this rectangle (no activation, z-order kept).
  virtual void PlacePane(PaneView* view, int x, int y, int w, int h) = 0;
  virtual void ShowPane(PaneView* view, bool show) = 0;
  // Sends the pane its close and frees it; the tree no longer refers to it.
  virtual void DestroyPane(PaneView* view) = 0;
  virtual void ActiveChanged(PaneView* old_view, PaneView* new_view) = 0;
  virtual void MaximisedChanged(PaneView* view, bool on) = 0;
};

struct PaneHit {
  PaneNode* node = nullptr;
  PaneEdge edge = kEdgeNone;
};

// State of a split-line drag between steps.
struct PaneDrag {
  PaneNode* node = nullptr;
  PaneEdge edge = kEdgeNone;
  int x = 0, y = 0;
};

enum class SplitResult { kDone, kMaximised, kTooSmall };

class PaneTree {
 public:
  static constexpr int kMinWidth = 100;
  static constexpr int kMinHeight = 50;

  explicit PaneTree(PaneHost* host);
  ~PaneTree();
  PaneTree(const PaneTree&) = delete;
  PaneTree& operator=(const PaneTree&) = delete;

  PaneNode* Root() const { return root_; }
  PaneNode* TopNode() const { return root_->first; }
  const std::vector<PaneView*>& Views() const { return views_; }
  PaneView* Active() const { return active_; }
  PaneView* Maximised() const { return maximised_; }

  // Destroys every pane and node and starts an empty page.
  void Clear();
  // Hangs a tree read from a file under the root; takes ownership. Empty
  // leaves get their blank panes at the next layout.
  void Attach(PaneNode* top);
  // Registers a view made outside the tree (in creation order).
  void AddView(PaneView* view) { views_.push_back(view); }
  // Drops a view from the array (order kept); nothing when it is not there.
  void RemoveView(PaneView* view);
  // The view that replaced the maximised one in its pane.
  void SetMaximisedView(PaneView* view) { maximised_ = view; }

  void Layout(int client_width, int client_height);
  void LayoutNode(PaneNode* node, bool show, bool make_panes);

  PaneHit HitTest(int x, int y) const;
  // Pane count along an axis: widths when horizontal, else heights.
  static int PaneCount(const PaneNode* node, bool horizontal);

  // Starts a drag at a page or split edge under the point; false when none.
  bool BeginDrag(int x, int y, PaneDrag* drag) const;
  void DragStep(PaneDrag* drag, int x, int y);

  // Whether the pane may be split: not while a pane is maximised, and only
  // when both halves keep the minimum size.
  SplitResult CheckSplit(PaneView* view, bool horizontal) const;
  // Splits a checked pane in two halves, the new view below (horizontal) or right.
  void Split(PaneView* view, bool horizontal, PaneView* new_view);
  // The first pane of an empty page.
  void AddFirstPane(PaneView* new_view);
  bool Close(PaneView* view);
  void Maximise(PaneView* view, bool on);
  void SetActive(PaneView* view);

 private:
  void PlaceLeaf(PaneNode* node);
  void MakePaneFor(PaneNode* leaf, bool show);
  void TakeOver(PaneNode* node, PaneNode* from);
  void FreeSubtree(PaneNode* node);

  PaneHost* host_;
  PaneNode* root_;
  std::vector<PaneView*> views_;
  PaneView* active_ = nullptr;
  PaneView* maximised_ = nullptr;
  int client_width_ = 0, client_height_ = 0;
};
