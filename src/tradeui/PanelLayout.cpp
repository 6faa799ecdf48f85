/*
 * Computes where each part of the trading panel goes, from the arguments alone and without keeping
 * state. LayOutPanel picks boxes for the current page using the frame's insets and the entry
 * width; a box it does not set stays invisible, so a page shows just what its case assigns.
 * LayOutTwoLists divides an area by proportions in millionths, the same unit SplitterProportion
 * returns after a drag. The remaining functions serve the floating frame and the docked height.
 */
#include "tradeui/PanelLayout.h"

#include <algorithm>

namespace tradeui {
namespace {

// L and Y are the content's left and top; R and V are the whole amounts taken off width and
// height. Floating, R is 6 (3 on each side) and V is 50 (47 above, 3 below).
struct Insets {
  int L, R, Y, V;
};
Insets InsetsOf(const PanelState& s) {
  if (s.docked) return {kTreeWidth, kTreeWidth, 0, 0};
  return {3, 6, kTabHeight + 24, kTabHeight + 27};
}

int TreeIndexOf(int page) {
  switch (page) {
    case 12:
      return 0;
    case 13:
      return 1;
    case 14:
      return 2;
    case 15:
      return 3;
    case 22:
      return 4;
    case 16:
      return 5;
    case 19:
      return 7;
    case 17:
      return 8;
    default:
      return -1;
  }
}

}  // namespace

int EntryWidth(const PanelState& s) {
  // Docked at width 400 this leaves 400 - 21 - 9 - 124 = 246; at 800 it leaves 646, which is cut
  // to 287.
  const int w = s.width - kCommandWidth - kCollapseWidth - (s.docked ? kTreeWidth + 3 : 6);
  return std::clamp(w, 0, kMaxEntryWidth);
}

PanelGeometry LayOutPanel(const PanelState& s, const Box& previousLists) {
  PanelGeometry g;
  const Insets in = InsetsOf(s);
  const int W = EntryWidth(s);
  const int H = std::max(0, std::min(kEntryHeight, s.height - in.V));
  // A collapsed entry keeps its size but is hidden; placing the neighbours by Wc instead of W
  // hands its width to the lists.
  const int Wc = s.collapsed ? 0 : W;
  const int fl3 = s.docked ? 0 : 3;
  const Box whole{s.docked ? 0 : 3, s.docked ? 0 : 24, s.width - (s.docked ? 0 : 6), s.height - (s.docked ? 0 : 27),
                  true};
  switch (s.page) {
    case 0:
    case 3:
    case 4:
    case 5:
      g.loginForm = whole;
      return g;
    case 1:
    case 2:
    case 7:
    case 8:
      g.noticePage = whole;
      return g;
    case 9:
      g.checkPage = whole;
      return g;
    case 20:
      g.noticePage = {s.docked ? 1 : 3, s.docked ? 0 : 24, s.width - (s.docked ? 2 : 6) - kCommandWidth,
                      s.height - (s.docked ? 0 : 27), true};
      g.commands = {s.width - kCommandWidth - fl3, s.docked ? 0 : 24, kCommandWidth, s.height - in.V, true};
      return g;
    case 12:
    case 13:
    case 14:
    case 15:
    case 22: {
      // Docked at width 800 and expanded: 800 - 121 - 287 - 9 - 21 - 2 = 360. In mode 0 the lists
      // then run from 418 to 778, one pixel short of the command strip at 779.
      const int listW = s.width - in.R - Wc - kCollapseWidth - kCommandWidth - 2;
      switch (s.uiMode) {
        case 0:
          g.entry = {in.L + 1, in.Y, W, H, !s.collapsed};
          g.collapse = {in.L + Wc, in.Y - 1, kCollapseWidth, H + 1, true};
          g.lists = {in.L + Wc + kCollapseWidth + 1, in.Y, listW, s.height - in.V, true};
          break;
        case 1:
          g.lists = {in.L, in.Y, listW, s.height - in.V, true};
          g.entry = {s.width - fl3 - Wc - kCollapseWidth - kCommandWidth, in.Y, W, H, !s.collapsed};
          g.collapse = {s.width - fl3 - kCollapseWidth - kCommandWidth, in.Y - 1, kCollapseWidth, H + 1, true};
          break;
        case 2: {
          static constexpr int f[] = {0, 2, 0, 2}, p[] = {2, 1, 2, 1};
          // Pages 12 to 15 index the two offset tables; page 22 lies outside them and takes its
          // own offsets, 2 and 0.
          const int i = s.page == 22 ? -1 : s.page - 12;
          const int fo = i < 0 ? 2 : f[i], po = i < 0 ? 0 : p[i];
          const int bar = s.fastBarHeight;
          g.fastBar = {in.L + fo, in.Y, s.width - in.R - kCommandWidth - 2, bar, true};
          g.lists = {in.L + po, in.Y + bar, s.width - in.R - kCommandWidth - 2,
                     s.height - (s.docked ? bar : kTabHeight + bar + 30), true};
          break;
        }
        default:
          // Other modes place no entry and leave the lists where the caller last had them.
          g.lists = previousLists;
          break;
      }
      break;
    }
    case 16:
    case 17:
    case 19:
      g.pageControl = {in.L + 1, in.Y, s.width - in.R - kCommandWidth, s.height - in.V, true};
      break;
    default:
      // An unknown page returns before the tree, tabs and commands are placed, so nothing is
      // visible.
      return g;
  }
  if (s.docked) {
    g.tree = {0, 0, kTreeWidth, s.height, true};
  } else {
    g.tabs = {3, 24, s.width - 6, kTabHeight, true};
  }
  g.commands = {s.width - kCommandWidth - fl3, in.Y, kCommandWidth, s.height - in.V, true};
  g.treeIndex = TreeIndexOf(s.page);
  return g;
}

TwoListLayout LayOutTwoLists(int aw, int ah, bool sideBySide, int first, int second, int pPercent, int pPercentWidth) {
  TwoListLayout out;
  // The product is formed in extended precision and truncated.
  const auto share = [](int millionths, int size) {
    // A share of 465000 in 1001 pixels is 465.465, truncated to 465.
    return static_cast<int>(static_cast<long double>(millionths) * 0.000001L * size);
  };
  if (!sideBySide) {
    // With a height of 400 and a share of 133, zh is 264: the second part starts at 136, the
    // splitter at 133, and the first part gets the 133 above it.
    int zh = ah - share(pPercent, ah) - 3;
    if (zh == 0) zh = 86;
    const Box z{0, ah - zh, aw, zh, true};
    if (first == second) {
      out.parts[second] = z;
      return out;
    }
    out.parts[second] = z;
    out.splitter = {0, z.y - 3, aw, 3, true};
    out.parts[first] = {0, 0, aw, std::max(0, z.y - 3), true};
    return out;
  }
  int aWidth = aw - share(pPercentWidth, aw) - 3;
  if (first == 0) {
    // List 0 is never narrower than 460 in either part, even if that exceeds the area's width.
    aWidth = std::max(aWidth, 460);
  } else if (aWidth == 0) {
    aWidth = 326;
  }
  out.parts[first] = {0, 0, aWidth, ah, true};
  if (first == second) return out;
  out.splitter = {aWidth, 0, 2, ah, true};
  int zWidth = aw - aWidth - 2;
  if (second == 0) zWidth = std::max(zWidth, 460);
  out.parts[second] = {aWidth + 2, 0, zWidth, ah, true};
  return out;
}

int SplitterProportion(bool sideBySide, int positionsSize, int areaSize) {
  if (areaSize <= 0) return sideBySide ? 465000 : 500000;
  // Widened before multiplying, since 3000 * 1000000 already overflows an int.
  const int v = static_cast<int>(static_cast<long long>(positionsSize) * 1000000 / areaSize);
  // The side-by-side layout keeps the positions part wide enough for its columns.
  if (sideBySide && v < 467000) return 465000;
  return v;
}

int FloatingHitTest(int x, int y, int width, int height) {
  // The border is 3 pixels wide. Top and bottom are tested first so that corners win over plain
  // sides, and the caption is what remains above y 24.
  const bool left = x < 3, right = x >= width - 3;
  if (y < 3) return left ? kHitTopLeft : right ? kHitTopRight : kHitTop;
  if (y >= height - 3) return left ? kHitBottomLeft : right ? kHitBottomRight : kHitBottom;
  if (left) return kHitLeft;
  if (right) return kHitRight;
  if (y < 24) return kHitCaption;
  return kHitClient;
}

std::array<int, 4> CheckFloatPos(const std::array<int, 4>& r, int mainWidth, int mainHeight) {
  const auto [l, t, w, h] = r;
  // In a 1280 by 1024 main window the replacement is 800 by 269 at (240, 377).
  if (w <= 160 || h <= 160 || l + w < 30 || t + h < 100 || l + 30 >= mainWidth || t + 30 >= mainHeight - 20) {
    const int dh = kEntryHeight + 51;
    return {(mainWidth - 800) / 2, (mainHeight - dh) / 2, 800, dh};
  }
  return r;
}

int DockedHeight(int stored) { return std::max(kEntryHeight, stored); }

}  // namespace tradeui
