// 属性 of the K-line view: what the properties page shows and returns, and
// the hook through which the main window shows it (the options dialog is the
// main window's). GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "market/STKPTR.h"
#include "platform/windows/WinTypes.h"

class QWidget;

// Property bits of the K-line view record besides the axis ones.
inline constexpr std::uint32_t kPropertyDealsBottomUp = 0x0001;
inline constexpr std::uint32_t kPropertyEnterNoSwitch = 0x0200;
inline constexpr std::uint32_t kPropertyNoOrderLines = 0x4000;

struct KLinePropertyValues {
  STKPTR instrument;
  bool sidePanel = false;       // 显示信息窗口
  bool panelLeft = false;       // 将信息窗口置于左侧
  bool dealsBottomUp = false;   // 成交明细由下至上显示
  bool enterSwitches = true;    // 按下回车键时在报价、K线之间切换
  bool orderLines = true;       // 显示持仓线和委托线
  bool todayMinOnly = false;    // 分钟线只显示当日数据
  bool noAxis = false;          // 不显示坐标
  bool axisRight = false;       // 坐标置于右侧
  std::uint8_t items[32] = {};  // quote-board items, 0 ends
  bool itemsLocked = false;     // the list and its move buttons are disabled
};

// Shows the page over `owner`; true on OK with the values changed in place.
using KLinePropertiesDialog = std::function<bool(QWidget* owner, KLinePropertyValues* values)>;
void SetKLinePropertiesDialog(KLinePropertiesDialog dialog);
const KLinePropertiesDialog& CurrentKLinePropertiesDialog();
