// What the main window, its hub and its commands ask of a view beyond the
// pane base, by code. Kept here, below the views and the main window, so
// that both sides name the same things.
#pragma once

// Calls the main window makes on one view; each kind of view acts on those it knows.
enum class ViewCall {
  kFetchPositionsAndOrders,  // trend and K-line: the trade marks
  kRebuildAndRender,         // trend
  kRenderChart,              // K-line
  kRefreshChart,             // K-line
  kReloadSettings,           // K-line: the K-line settings changed
  kRebuildData,              // trend and K-line
  kRepaintSideGrid,          // trend and K-line: the broker queue grid
  kRepaintGrid,              // quote list
  kSetGridLines,             // quote list, arg 1 lines on, 0 off
  kClearWheelScrolling,      // quote list
  kRefreshNewsList,          // news
  kShowArticle,              // news: reload the article shown
  kLoadItemText,             // F10
  kToggleTickMode,           // trend: tick chart <-> minute trend
  kSetZoomLevel,             // K-line, arg the zoom level
  kSetTickZoom,              // trend, arg the tick zoom
  kLocateStock,              // quote list, arg the instrument's 32-bit value
  kRemoveBlockTab,           // quote list, arg the block id
  kLoadNoteList,             // notices, arg the exchange number
};

// View-specific handlers that some commands forward to the active view.
enum class ViewHandler {
  kAddBlockTab,       // quote list
  kCloseBlockTab,     // quote list
  kSidePanel,         // trend and K-line
  kOverlay,           // trend and K-line
  kArbitrage,         // K-line
  kLineTools,         // K-line
  kIndicatorManager,  // K-line
  kInvertAxis,        // K-line
  kToggleTick,        // trend: tick chart <-> minute trend
  kNewsBack,          // news: back to the list
};

// K-line ex-rights adjustment.
enum class ExRights { kNone, kForward, kBackward };
