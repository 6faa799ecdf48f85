// The main window's command table: 83 numbered commands, each with a fixed
// name, a default hot key and a row in the display order. Constant data; any
// thread.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kCommandCount = 83;

// The command numbers the executor and the key layer name in code.
enum CommandCode : int {
  kCmdTickChart = 1,
  kCmdBoardFirst = 16,
  kCmdBoardSortedFirst = 22,
  kCmdTradeDetail = 28,
  kCmdShanghaiIndex = 32,
  kCmdShenzhenIndex = 34,
  kCmdSwitchChart = 36,
  kCmdUserBlock = 38,
  kCmdPaneZoom = 40,
  kCmdCycleForward = 42,
  kCmdNews = 44,
  kCmdF10 = 46,
  kCmdTrading = 48,
  kCmdInfoMine = 49,
  kCmdShanghaiNotices = 50,
  kCmdShenzhenNotices = 51,
  kCmdRankingFirst = 52,
  kCmdPageCycling = 58,
  kCmdFullScreen = 59,
  kCmdClosePane = 60,
  kCmdNextPage = 61,
  kCmdRefresh = 62,
  kCmdAddBlockTab = 63,
  kCmdCloseBlockTab = 64,
  kCmdAddToBlock = 65,
  kCmdSidePanel = 66,
  kCmdOverlay = 67,
  kCmdArbitrage = 68,
  kCmdLineTools = 69,
  kCmdForwardAdjust = 70,
  kCmdBackwardAdjust = 71,
  kCmdIndicatorManager = 72,
  kCmdInvertAxis = 73,
  kCmdCycleBackward = 74,
  kCmdPreviousPage = 75,
  kCmdExit = 76,
  kCmdIndicatorUp = 77,
  kCmdIndicatorDown = 80,
  kCmdAlarmSettings = 81,
  kCmdMinuteTrend = 82,
  kCmdOutsideOrder = 83,
};

struct CommandInfo {
  const char* name;        // UTF-8; the GBK form is made at the edge
  const char* defaultKey;  // hot-key text, "" for none
};

// Valid for 1..kCommandCount.
const CommandInfo& CommandAt(int code);
// The command's row in the display order (0 first).
int CommandOrder(int code);
// Record indices (command number minus 1) in display order: the order in
// which key presses and typed codes are matched.
const std::array<std::uint8_t, kCommandCount>& CommandIndicesInOrder();
// The period of commands 1 to 15, -1 for other codes.
int CommandPeriod(int code);
