// The K-line chart's geometry rules as plain functions: the zoom tables, the
// bars that fit the plot, and the pane rectangles from height ratios and back.
// No state; any thread.
#pragma once

#include <cstdint>

#include "platform/windows/WinTypes.h"

inline constexpr int kMaxPanes = 6;
inline constexpr int kZoomLevels = 29;
inline constexpr int kDefaultZoomLevel = 16;
inline constexpr int kTitleStripHeight = 18;  // above the first pane
inline constexpr int kTimeAxisHeight = 16;    // below the last pane
inline constexpr int kPaneTitleHeight = 17;   // inside each pane
// Share of the plot the newest bars fill; the rest stays free on the right.
inline constexpr double kNewestBarsFill = 0.93;

// Bar width and gap in pixels by zoom level.
extern const double kZoomBarWidth[kZoomLevels];
extern const double kZoomBarGap[kZoomLevels];

// A stored or requested zoom level inside the tables (0..28).
int ClampZoomLevel(long level);
// A stored pane count inside the pane arrays: 0 reads as 1, above 6 as 6.
int ClampPaneCount(std::uint32_t count);

// First position shown: scrollStart when the user scrolled (not -1), else
// the newest bars filling 93 % of plotWidth.
std::uint32_t FirstVisibleBar(int plotWidth, int zoomLevel, std::uint32_t axisCount, std::int32_t scrollStart);
// Positions drawn from FirstVisibleBar over the whole plot width.
std::uint32_t VisibleBarCount(int plotWidth, int zoomLevel, std::uint32_t axisCount, std::int32_t scrollStart);

// Default height ratios of `count` panes (a count outside 2..6 gives one pane).
void DefaultPaneRatios(int count, double ratios[kMaxPanes]);
// Ratios from a pane record's stored ones (panes 0..count-2; the defaults
// when the first is 0); the last pane takes what the others leave.
void PaneRatiosFromStored(int count, const float stored[kMaxPanes - 1], double ratios[kMaxPanes]);
// Pane rectangles inside the chart: below the title strip, above the time
// axis, each but the last as tall as its ratio (truncated).
void LayoutPanes(const RECT& chart, int count, const double ratios[kMaxPanes], RECT rects[kMaxPanes]);
// Ratios back from pane rectangles: each height over the sum of heights.
void PaneRatiosFromRects(int count, const RECT rects[kMaxPanes], double ratios[kMaxPanes]);
