// The numbered messages between a page window, its panes and their caption
// strips. lParam of the page messages is the pane concerned.
#pragma once

#include "platform/windows/WinTypes.h"

inline constexpr UINT UM_PANE_MAXIMIZE = 2534;
inline constexpr UINT UM_PANE_RESTORE = 2535;
inline constexpr UINT UM_PANE_SPLIT_HORZ = 2536;
inline constexpr UINT UM_PANE_SPLIT_VERT = 2537;
inline constexpr UINT UM_PANE_CLOSE = 2538;
inline constexpr UINT UM_PANE_SHOW_REPORT = 2539;
inline constexpr UINT UM_PANE_SHOW_TICK = 2540;
inline constexpr UINT UM_PANE_SHOW_TREND = 2541;
inline constexpr UINT UM_PANE_SHOW_KLINE = 2542;
inline constexpr UINT UM_PANE_SHOW_F10 = 2543;
inline constexpr UINT UM_PANE_SHOW_NEWS = 2544;
inline constexpr UINT UM_PANE_SHOW_WEB = 2545;
inline constexpr UINT UM_PANE_BACK = 2546;
inline constexpr UINT UM_PANE_FIRST_SHOW = 2547;  // page -> pane
inline constexpr UINT UM_PANE_STEP_BACK = 2549;
inline constexpr UINT UM_PANE_STEP_FORWARD = 2550;
inline constexpr UINT UM_TOGGLE_INFO_PANEL = 2553;  // strip -> pane
inline constexpr UINT UM_SHOW_PERIOD_MENU = 2554;   // strip -> pane
// To the main window: rebuild the real-time subscription.
inline constexpr UINT UM_RESUBSCRIBE = 2626;
