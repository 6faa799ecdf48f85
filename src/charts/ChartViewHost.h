// What the chart views need of the main window's trading panel, the alarm
// engine and the instrument chooser, as one small interface the main window
// implements (the blocks, modal flag, hot keys and view notices come through
// QuoteViewHost). The base does nothing and answers "none": it stands in
// until those parts exist, and tests start from it. GUI thread only.
#pragma once

#include "market/STKPTR.h"
#include "platform/windows/WinTypes.h"
#include "trade/TradeLinkRecords.h"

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
};

// The host the chart views use; never null (a do-nothing one until set).
ChartViewHost& ChartHost();
// Sets the host (null: back to the do-nothing one). The caller keeps it alive.
void SetChartHost(ChartViewHost* host);
