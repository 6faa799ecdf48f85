// Geometry of the trading panel as pure functions of its size and state:
// the page layout, the two-list layout of the trade page, the splitter's
// stored proportion, the floating frame's hit test and the floating
// rectangle's check. The widgets apply what these return.
#pragma once

#include <array>

namespace tradeui {

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool visible = false;
  bool operator==(const Box&) const = default;
};

// Design constants of the panel (pixels).
inline constexpr int kTreeWidth = 121;
inline constexpr int kCollapseWidth = 9;
inline constexpr int kCommandWidth = 21;
inline constexpr int kTabHeight = 23;
inline constexpr int kEntryHeight = 218;
inline constexpr int kMaxEntryWidth = 287;

struct PanelState {
  int width = 0, height = 0;
  bool docked = true;
  int page = 0;
  int uiMode = 0;
  bool collapsed = false;
  int fastBarHeight = 60;  // the fast-order bar's own height
};

// Where the parts of the panel go for one state.
struct PanelGeometry {
  Box loginForm;       // the login page (pages 0, 3, 4, 5)
  Box noticePage;      // pages 1, 2, 7, 8, 20
  Box checkPage;       // page 9
  Box tree;            // docked, logged in
  Box tabs;            // floating, logged in
  Box commands;        // the command strip
  Box entry;           // the standard or keyboard order panel
  Box collapse;        // the collapse button
  Box fastBar;         // the fast-order bar
  Box lists;           // the lists area
  Box pageControl;     // queries, bank, help pages
  int treeIndex = -1;  // item selected for the page
};

// The entry width W before collapsing.
int EntryWidth(const PanelState& s);
// previousLists: the lists area kept by the arbitrage mode.
PanelGeometry LayOutPanel(const PanelState& s, const Box& previousLists = {});

// The two lists of the trade page: the area's size, parts A (LayOut1) and
// Z (LayOut2), P / PW millionths. Returns each part's box (0 positions,
// 1 orders, 2 trades, 3 condition orders) and the splitter's.
struct TwoListLayout {
  std::array<Box, 4> parts;
  Box splitter;
};
TwoListLayout LayOutTwoLists(int areaWidth, int areaHeight, bool sideBySide, int first, int second, int pPercent,
                             int pPercentWidth);

// The proportion stored after a splitter drag from the positions part's size.
int SplitterProportion(bool sideBySide, int positionsSize, int areaSize);

// Hit codes of the floating frame.
inline constexpr int kHitClient = 1, kHitCaption = 2, kHitLeft = 10, kHitRight = 11, kHitTop = 12, kHitTopLeft = 13,
                     kHitTopRight = 14, kHitBottom = 15, kHitBottomLeft = 16, kHitBottomRight = 17;
int FloatingHitTest(int x, int y, int width, int height);

// The floating rectangle to use: the stored one, or the centred default when
// it is too small or off the main window.
std::array<int, 4> CheckFloatPos(const std::array<int, 4>& stored, int mainWidth, int mainHeight);

// The docked height after floating: at least the minimum.
int DockedHeight(int stored);

}  // namespace tradeui
