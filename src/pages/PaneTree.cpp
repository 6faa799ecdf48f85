/*
 * Keeps a page's panes as a binary split tree and turns it into window rectangles. root_ is a
 * sentinel with the real tree as its first child; an inner node divides its rectangle between two
 * children by their kind and ratio, and a leaf carries a view. Attach or AddFirstPane fills the
 * tree, Layout computes the rectangles and has the host make panes for empty leaves, and Split,
 * Close and DragStep reshape nodes and lay out the changed part. views_ lists the panes in the
 * order they were added.
 */
#include "pages/PaneTree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int RoundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

bool IsHorizontalKind(int32_t kind) { return kind == kPaneLeft || kind == kPaneRight; }

int Extent(const PaneNode* n, bool horizontal) { return horizontal ? n->width : n->height; }

// The node's rectangle from its parent's, by its kind.
void ComputeRect(PaneNode* n) {
  // The parent's rectangle must be up to date, so layout runs from the top down. Right and bottom
  // children are anchored to the parent's far edge, which leaves no gap there after rounding: with
  // a parent 101 wide and both ratios 0.5, each child is 51 wide and the right one starts at
  // column 50.
  const PaneNode* p = n->parent;
  n->left = p->left;
  n->top = p->top;
  n->width = p->width;
  n->height = p->height;
  switch (n->kind) {
    case kPaneLeft:
      n->width = RoundHalfUp(p->width * static_cast<double>(n->ratio));
      break;
    case kPaneRight:
      n->width = RoundHalfUp(p->width * static_cast<double>(n->ratio));
      n->left = p->left + p->width - n->width;
      break;
    case kPaneTop:
      n->height = RoundHalfUp(p->height * static_cast<double>(n->ratio));
      break;
    case kPaneBottom:
      n->height = RoundHalfUp(p->height * static_cast<double>(n->ratio));
      n->top = p->top + p->height - n->height;
      break;
    default:
      break;
  }
}

PaneEdge EdgeAt(const PaneNode* n, int x, int y) {
  const bool in_rows = n->top <= y && y < n->top + n->height;
  const bool in_cols = n->left <= x && x < n->left + n->width;
  // Each edge is a band two pixels wide inside the rectangle. Left and right are tested first, so
  // a corner counts as one of them.
  if (n->left <= x && x < n->left + 2 && in_rows) return kEdgeLeft;
  if (n->left + n->width - 2 <= x && x <= n->left + n->width - 1 && in_rows) return kEdgeRight;
  if (n->top <= y && y < n->top + 2 && in_cols) return kEdgeTop;
  if (n->top + n->height - 2 <= y && y <= n->top + n->height - 1 && in_cols) return kEdgeBottom;
  return kEdgeNone;
}

PaneHit HitNode(PaneNode* n, int x, int y) {
  if (n == nullptr) return {};
  // A node is tested before its children, so where nested rectangles share an edge the outermost
  // node is returned. On a split line the first child is asked before the second.
  const PaneEdge e = EdgeAt(n, x, y);
  if (e != kEdgeNone) return {n, e};
  PaneHit hit = HitNode(n->first, x, y);
  if (hit.node != nullptr) return hit;
  return HitNode(n->second, x, y);
}

}  // namespace

PaneTree::PaneTree(PaneHost* host) : host_(host), root_(new PaneNode) {}

PaneTree::~PaneTree() {
  Clear();
  delete root_;
}

void PaneTree::Clear() {
  // The sentinel itself stays allocated, so the tree can be filled again. Panes are destroyed
  // through the host, which therefore has to outlive the tree. ActiveChanged is not called for the
  // pane that was active.
  FreeSubtree(root_->first);
  FreeSubtree(root_->second);
  root_->first = root_->second = nullptr;
  views_.clear();
  active_ = maximised_ = nullptr;
}

void PaneTree::FreeSubtree(PaneNode* node) {
  if (node == nullptr) return;
  FreeSubtree(node->first);
  FreeSubtree(node->second);
  if (node->view != nullptr) host_->DestroyPane(node->view);
  delete node;
}

void PaneTree::Attach(PaneNode* top) {
  // Takes ownership of the nodes. The old tree is freed first, so top must not belong to it. Views
  // already set in the new nodes are not added to views_; empty leaves get theirs at the next
  // Layout.
  Clear();
  root_->first = top;
  if (top != nullptr) top->parent = root_;
}

void PaneTree::Layout(int client_width, int client_height) {
  client_width_ = client_width;
  client_height_ = client_height;
  // The sentinel reaches one pixel past the client area so the page's own
  // border is hit before any pane edge lying on it.
  root_->width = client_width + 1;
  root_->height = client_height + 1;
  LayoutNode(root_, true, true);
  if (maximised_ != nullptr) host_->PlacePane(maximised_, 2, 2, client_width - 4, client_height - 4);
}

void PaneTree::PlaceLeaf(PaneNode* n) {
  // The margins leave the edge bands uncovered by the pane. For a client 400 wide the sentinel is
  // 401, so a single pane gets 401 - 5 = 396, the same as the 400 - 4 of a maximised one.
  host_->PlacePane(n->view, n->left + 2, n->top + 2, n->width - 5, n->height - 5);
}

void PaneTree::MakePaneFor(PaneNode* leaf, bool /*show*/) {
  PaneView* v = host_->MakeBlankPane();
  leaf->view = v;
  v->node = leaf;
  views_.push_back(v);
}

// Moves the view and children of from into node, which keeps its own parent, kind and ratio and so
// its place in the tree. The back pointers must be redirected before from is deleted, and any
// pointer to from is dead afterwards.
void PaneTree::TakeOver(PaneNode* node, PaneNode* from) {
  node->view = from->view;
  node->first = from->first;
  node->second = from->second;
  if (node->view != nullptr) node->view->node = node;
  if (node->first != nullptr) node->first->parent = node;
  if (node->second != nullptr) node->second->parent = node;
  delete from;
}

// With show, leaves are placed on screen unless a pane is maximised; with make_panes, empty leaves
// get a pane, or are dropped when there is no room. With both false only rectangles change, which
// is what a drag uses. Nodes can be deleted when make_panes is set, so pointers to nodes below n
// should not be kept across the call.
void PaneTree::LayoutNode(PaneNode* n, bool show, bool make_panes) {
  if (n->parent != nullptr) ComputeRect(n);
  if (make_panes && n != root_ && n->IsEmptyLeaf()) MakePaneFor(n, show);
  if (show && maximised_ == nullptr && n->view != nullptr) PlaceLeaf(n);
  for (int i = 0; i < 2; ++i) {
    PaneNode* child = i == 0 ? n->second : n->first;
    if (child == nullptr) continue;
    if (make_panes && n != root_ && child->IsEmptyLeaf()) {
      const bool horizontal = IsHorizontalKind(child->kind);
      const int extent = Extent(n, horizontal);
      const int minimum = horizontal ? kMinWidth : kMinHeight;
      // If the minimum were 100, an empty child with ratio 0.1 of 500 would be raised to 0.2 and
      // its sibling cut to 0.8; with an extent below 200 the child would be dropped instead.
      if (RoundHalfUp(extent * static_cast<double>(child->ratio)) < minimum) {
        PaneNode* sibling = child == n->first ? n->second : n->first;
        if (extent < 2 * minimum) {
          // No room for a new pane: drop it and let this node hold the rest.
          delete child;
          n->first = n->second = nullptr;
          if (sibling != nullptr) TakeOver(n, sibling);
          // n now has the sibling's content, or is an empty leaf itself if there was none, so it
          // is laid out afresh. The return is needed because the loop's children are gone.
          LayoutNode(n, show, make_panes);
          return;
        }
        child->ratio = static_cast<float>(minimum) / static_cast<float>(extent);
        if (sibling != nullptr) {
          sibling->ratio = 1.0f - child->ratio;
          // The second child is visited first, so when the first one is widened its sibling has
          // already been laid out with the old ratio and must be redone. In the other case the
          // next pass reaches it.
          if (child == n->first) LayoutNode(sibling, show, make_panes);
        }
      }
    }
    LayoutNode(child, show, make_panes);
  }
}

PaneHit PaneTree::HitTest(int x, int y) const {
  // Coordinates are cut to signed 16 bits, so 65535 is read as -1.
  return HitNode(root_, static_cast<int16_t>(x), static_cast<int16_t>(y));
}

int PaneTree::PaneCount(const PaneNode* node, bool horizontal) {
  if (node == nullptr) return 0;
  if (node->IsLeaf()) return 1;
  const int a = PaneCount(node->first, horizontal);
  const int b = PaneCount(node->second, horizontal);
  const int32_t side_by_side = horizontal ? kPaneLeft : kPaneTop;
  // Children lying along the asked axis add up; otherwise the larger count decides. Two stacked
  // panes beside a third give max(1, 1) + 1 = 2 across and max(2, 1) = 2 down.
  if (node->first != nullptr && node->first->kind == side_by_side) return a + b;
  return std::max(a, b);
}

bool PaneTree::BeginDrag(int x, int y, PaneDrag* drag) const {
  if (maximised_ != nullptr) return false;
  const PaneHit hit = HitTest(x, y);
  if (hit.edge == kEdgeNone) return false;
  *drag = {hit.node, hit.edge, x, y};
  return true;
}

void PaneTree::DragStep(PaneDrag* drag, int x, int y) {
  const bool horizontal = drag->edge == kEdgeLeft || drag->edge == kEdgeRight;
  const int old_pos = horizontal ? drag->x : drag->y;
  const int new_pos = horizontal ? x : y;
  if (new_pos == old_pos || drag->node == nullptr) return;
  PaneNode* node = drag->node;

  if (node == root_) {
    PaneNode* top = TopNode();
    if (maximised_ != nullptr || top == nullptr) return;
    const bool towards_end = drag->edge == kEdgeLeft || drag->edge == kEdgeTop;
    if ((new_pos > old_pos) != towards_end) return;  // only inward starts a pane
    const int extent = Extent(top, horizontal);
    if (extent <= 0) return;
    static constexpr int32_t kSiblingKind[] = {0, kPaneRight, kPaneLeft, kPaneBottom, kPaneTop};
    // A new inner node takes the place of the top node and holds it together with an empty leaf on
    // the dragged side. Kind left with ratio 1 makes it fill the sentinel's whole rectangle.
    auto* inner = new PaneNode{*top};
    inner->parent = root_;
    inner->view = nullptr;
    inner->kind = kPaneLeft;
    inner->ratio = 1.0f;
    auto* leaf = new PaneNode;
    leaf->parent = inner;
    // The edge value is stored directly as the pane kind and also indexes kSiblingKind, so the two
    // enums must keep matching numbers.
    leaf->kind = drag->edge;
    const float share = static_cast<float>(std::abs(new_pos - old_pos)) / static_cast<float>(extent);
    leaf->ratio = std::min(share, 1.0f);
    top->parent = inner;
    top->kind = kSiblingKind[drag->edge];
    top->ratio = 1.0f - leaf->ratio;
    inner->first = towards_end ? leaf : top;
    inner->second = towards_end ? top : leaf;
    root_->first = inner;
    // No pane is made yet: the leaf stays empty during the drag, and a later layout with
    // make_panes gives it a view or drops it.
    LayoutNode(inner, false, false);
    // The drag goes on at the new pane's inner edge, as a split line.
    drag->node = leaf;
    drag->edge = static_cast<PaneEdge>(kSiblingKind[drag->edge]);
    drag->x = horizontal ? new_pos : 0;
    drag->y = horizontal ? 0 : new_pos;
    return;
  }

  PaneNode* parent = node->parent;
  if (parent == nullptr || parent == root_) return;
  const bool needs_second = drag->edge == kEdgeLeft || drag->edge == kEdgeTop;
  // A split line is the far edge of the first child or the near edge of the second; other edges do
  // not move anything.
  if (node != (needs_second ? parent->second : parent->first)) return;
  // The edge must lie across the split it moves.
  if (IsHorizontalKind(node->kind) != horizontal) return;
  PaneNode* first = parent->first;
  PaneNode* second = parent->second;
  if (first == nullptr || second == nullptr) return;

  int delta = new_pos - old_pos;
  const PaneNode* shrinking = delta > 0 ? second : first;
  // An empty leaf may shrink to nothing, so a newly pulled-out pane can be pushed back. Other
  // subtrees keep one minimum for each pane lying along the axis.
  const int minimum =
      shrinking->IsEmptyLeaf() ? 0 : PaneCount(shrinking, horizontal) * (horizontal ? kMinWidth : kMinHeight);
  const int extent = Extent(shrinking, horizontal);
  if (extent - std::abs(delta) < minimum) {
    // A move past the limit is shortened, not refused: from 300 to 380 with 50 pixels of room, the
    // line stops at 350 and that position is stored for the next step. A side already under its
    // minimum has room 0.
    const int room = std::max(0, extent - minimum);
    delta = delta > 0 ? room : -room;
  }
  if (delta == 0) return;
  const int parent_extent = Extent(parent, horizontal);
  if (parent_extent <= 0) return;
  first->ratio = static_cast<float>(Extent(first, horizontal) + delta) / static_cast<float>(parent_extent);
  second->ratio = 1.0f - first->ratio;
  LayoutNode(first, false, false);
  LayoutNode(second, false, false);
  drag->x = horizontal ? old_pos + delta : 0;
  drag->y = horizontal ? 0 : old_pos + delta;
}

SplitResult PaneTree::CheckSplit(PaneView* view, bool horizontal) const {
  if (maximised_ != nullptr) return SplitResult::kMaximised;
  const PaneNode* leaf = view->node;
  if (leaf == nullptr) return SplitResult::kTooSmall;
  // Here horizontal means a horizontal dividing line with one pane above the other, so the height
  // must hold two minimums. In DragStep and PaneCount it means the x axis.
  if (horizontal ? leaf->height < 2 * kMinHeight : leaf->width < 2 * kMinWidth) return SplitResult::kTooSmall;
  return SplitResult::kDone;
}

// Does no size check of its own and needs a view that is in the tree; CheckSplit covers both. The
// old leaf becomes the inner node, so its parent's links stay valid, and the two views move to new
// leaves.
void PaneTree::Split(PaneView* view, bool horizontal, PaneView* new_view) {
  PaneNode* leaf = view->node;
  auto* a = new PaneNode;
  auto* b = new PaneNode;
  a->parent = b->parent = leaf;
  a->view = view;
  b->view = new_view;
  a->kind = horizontal ? kPaneTop : kPaneLeft;
  b->kind = horizontal ? kPaneBottom : kPaneRight;
  a->ratio = b->ratio = 0.5f;
  leaf->view = nullptr;
  leaf->first = a;
  leaf->second = b;
  view->node = a;
  new_view->node = b;
  views_.push_back(new_view);
  ComputeRect(a);
  ComputeRect(b);
  LayoutNode(leaf, true, true);
  SetActive(view);
}

// Meant for an empty tree, as root_->first is overwritten without being freed. The rectangle is
// computed but the pane is not placed until a layout runs.
void PaneTree::AddFirstPane(PaneView* new_view) {
  auto* leaf = new PaneNode;
  leaf->parent = root_;
  leaf->view = new_view;
  new_view->node = leaf;
  root_->first = leaf;
  views_.push_back(new_view);
  ComputeRect(leaf);
}

void PaneTree::RemoveView(PaneView* view) {
  views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

bool PaneTree::Close(PaneView* view) {
  PaneNode* leaf = view->node;
  // The top pane cannot be closed, so a page keeps at least one.
  if (leaf == nullptr || leaf == TopNode() || leaf->parent == nullptr) return false;
  if (view == active_) {
    PaneView* next = nullptr;
    if (!views_.empty() && views_[0] != view)
      next = views_[0];
    else if (views_.size() > 1)
      next = views_[1];
    // Activation moves on while the closing view is still whole, since the host receives it as the
    // old view. The choice is the earliest added pane other than this one.
    SetActive(next);
  }
  PaneNode* parent = leaf->parent;
  PaneNode* sibling = leaf == parent->first ? parent->second : parent->first;
  parent->first = parent->second = nullptr;
  if (sibling != nullptr) TakeOver(parent, sibling);
  RemoveView(view);
  delete leaf;
  view->node = nullptr;
  host_->DestroyPane(view);
  if (maximised_ == view) {
    maximised_ = nullptr;
    Layout(client_width_, client_height_);
  } else {
    LayoutNode(parent, true, true);
  }
  return true;
}

void PaneTree::Maximise(PaneView* view, bool on) {
  if (on) {
    if (maximised_ == view) return;
    if (maximised_ != nullptr) host_->MaximisedChanged(maximised_, false);
    maximised_ = view;
    host_->MaximisedChanged(view, true);
    for (PaneView* v : views_)
      if (v != view) host_->ShowPane(v, false);
    host_->PlacePane(view, 2, 2, client_width_ - 4, client_height_ - 4);
    SetActive(view);
    return;
  }
  if (maximised_ != view) return;
  host_->MaximisedChanged(view, false);
  // Must be cleared before Layout, which would otherwise place only this pane, over the whole
  // client area.
  maximised_ = nullptr;
  for (PaneView* v : views_)
    if (v != view) host_->ShowPane(v, true);
  Layout(client_width_, client_height_);
}

void PaneTree::SetActive(PaneView* view) {
  if (view == active_) return;
  PaneView* old_view = active_;
  // Set before the host is told, so a nested call with the same view returns at once. view may be
  // null when Close finds no other pane.
  active_ = view;
  host_->ActiveChanged(old_view, view);
}
