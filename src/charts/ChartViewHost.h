// What the chart views need of the main window's trading panel, the alarm
// engine and the instrument chooser, as one small interface the main window
// implements (the blocks, modal flag, hot keys and view notices come through
// QuoteViewHost). The base does nothing and answers "none": that is what a
// chart view meets while no main window is set (before the main window is
// made, after it is gone, in tests that build a view alone); tests override
// what they check. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "market/STKPTR.h"
#include "platform/windows/WinTypes.h"
#include "trade/TradeLinkRecords.h"

// What the options dialog shows and edits of a trend view.
struct TrendOptions {
  bool showPanel = false;         // 显示信息窗口
  bool panelLeft = false;         // 将信息窗口置于左侧
  bool tradeLines = true;         // 显示持仓线和委托线
  bool dealsUpwards = false;      // 成交明细由下至上显示
  bool enterCycles = true;        // 按下回车键时在报价、走势、K线间循环
  bool centreOnReference = true;  // 分时图以昨收为中线
  bool tickAverage = true;        // 闪电图中显示均线
  bool redGreenVolume = false;    // 成交量线分红绿显示
  bool raisedInterest = true;     // 持仓量线抬高显示
  // The quote board's items in the dialog's order; checked ones are shown.
  struct Item {
    std::uint8_t code;
    bool checked;
  };
  std::vector<Item> items;
  bool itemsLocked = false;  // index classes of stock markets keep their items
};

class ChartViewHost {
 public:
  virtual ~ChartViewHost() = default;
  // The positions and working orders the trading side holds for a contract
  // (code, or the second code when not empty); records past those filled are
  // left alone.
  virtual void GetChartTradeMarks(const char* /*code*/, const char* /*secondCode*/, PositionMark* /*positions*/,
                                  int /*positionRoom*/, OrderMark* /*orders*/, int /*orderRoom*/) {}
  // The order panel selects the contract and takes the price.
  virtual void SetOrderPriceFromView(const STKPTR& /*instrument*/, double /*price*/) {}
  // An order from the chart: the order panel's buy or sell button by the
  // panel's open or close choice.
  virtual void OrderFromChart() {}
  // The alarm engine exists (the alarm item does nothing without it).
  virtual bool HasAlarmEngine() { return false; }
  // The alarm editor for a new alarm on the instrument (all limits off);
  // true when the edited alarm was accepted by the engine.
  virtual bool EditNewAlarm(HWND /*owner*/, const STKPTR& /*instrument*/) { return false; }
  // The instrument chooser (market tree only, the market preselected); true
  // with the choice. Nothing when a chooser is open already.
  virtual bool ChooseInstrument(HWND /*owner*/, int /*market*/, STKPTR* /*chosen*/) { return false; }
  // Asks the information client for the broker queue (nothing offline).
  virtual void RequestBrokerQueue(const STKPTR& /*instrument*/) {}
  // Ticks the main window's own 联动 item off.
  virtual void UncheckLinkItem() {}
  // The date picker; true with the chosen day as a packed date (time bits 0).
  virtual bool PickDate(HWND /*owner*/, std::uint32_t* /*date*/) { return false; }
  // The options dialog on its chart page for a trend view; true on OK with the
  // user's choices written back.
  virtual bool EditTrendOptions(HWND /*owner*/, const STKPTR& /*instrument*/, TrendOptions* /*options*/) {
    return false;
  }
};

// The host the chart views use; never null (the do-nothing base while none is set).
ChartViewHost& ChartHost();
// Sets the host (null: back to the do-nothing one). The caller keeps it alive.
void SetChartHost(ChartViewHost* host);
