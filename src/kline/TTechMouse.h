// The K-line view's mouse state: the three drags (split line, time-axis pan,
// range), the drawing state of its drawn objects, the chosen drawing tool
// and the cursor mode. Owned by TTechForm; GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "kline/DrawLine.h"
#include "platform/windows/WinTypes.h"

// What the line-properties dialog edits (画线属性).
struct DrawnLineValues {
  COLORREF colour = 0;
  int anchorCount = 0;
  std::uint32_t time[2] = {};
  float price[2] = {};
};

struct KLineMouseState {
  int cursorIndex = 0;  // 0 normal .. 8 (the mode picks the pointer shape)
  bool crossHair = false;
  POINT crossPoint{-1, -1};
  POINT lastMouse{-1, -1};
  // Split drag: the pane below the dragged line (0 none) and the rows allowed.
  int dragKind = 0;
  int splitTop = 0, splitBottom = 0;
  // Time-axis pan and its anchor.
  bool dragging = false;
  POINT panAnchor{-1, -1};
  // Range drag: press point, current point, whether a rubber band shows.
  bool rangeMarking = false;
  bool rangeMarked = false;
  POINT rangeFrom{}, rangeTo{};
  RECT rangeClip{};
  // Drawn objects: 0 idle, 1 placing, 2 moving; the kind of the current press.
  int hotLine = 0;
  int newLineKind = -1;
  int lineIndex = 0;  // active object; the count when none
  int drawTool = -1;  // chosen palette tool, -1 none
  int menuTag = -1;   // object of the drawn-object menu
  bool subPaneMaximized = false;
  bool linesUnsaved = false;  // a save failed: retried at close
};

// Answers from the palette and dialogs of drawn objects.
struct KLineDrawHooks {
  std::function<void()> toolReleased;                    // raise the palette's button
  std::function<bool(DrawnLineValues&)> editProperties;  // 画线属性; OK: true
  // 区间统计 over the bars from start to end (packed times).
  std::function<void(std::uint32_t start, std::uint32_t end)> rangeStatistics;
  // 选择商品 of the quick-overlay menu: the overlay command's chooser.
  std::function<void()> chooseOverlay;
};

// The zoom level a dragged range of `span` bar pitches zooms to on a plot
// `plotWidth` wide: the largest level whose pitch is at most plotWidth / span.
int ZoomLevelForRange(int plotWidth, double span);
