#pragma once
// What the main window needs of the parts that are built later: the trading
// side, the alarm engine, the data agents, the quote board and the page
// container. Each is a small interface whose base implementation is the
// stand-in used until its own part exists (it holds nothing and does
// nothing); tests derive from them to feed the subscription sources. The
// page container and the data agents' side are FramePages and FrameAgents.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/EArray.h"
#include "market/STKPTR.h"

namespace app {

// The trading side: the loopback trade link, positions, conditional orders,
// the broker library's entries and the trade log.
class TradeSide {
 public:
  virtual ~TradeSide() = default;
  // Contract codes the outside trading program asked quotes for (at most 64),
  // copied under the link's lock.
  virtual std::vector<std::string> LinkSubscriptionCodes() { return {}; }
  // Instruments of the positions (market 255: not mapped) and of the
  // conditional orders.
  virtual std::vector<STKMS> PositionInstruments() { return {}; }
  virtual std::vector<STKMS> ConditionOrderInstruments() { return {}; }
  virtual void StartTradeLink() {}
  virtual void StopTradeLink() {}
  virtual void ClearConditionOrders() {}
  // The broker trade library is bound.
  virtual bool LibraryBound() { return false; }
  // The logged-in investor id (empty when none), then the logout.
  virtual std::string InvestorId() { return {}; }
  virtual void Finalize() {}
  virtual void FreeContractTable() {}
  virtual bool TradeLogOpen() { return false; }
  virtual void TradeLog(int code, const std::string& text) {}
};

// The alarm engine: the instruments of the alarms that have not fired yet.
class AlarmSide {
 public:
  virtual ~AlarmSide() = default;
  virtual void Create() {}
  virtual void Destroy() {}
  virtual std::vector<STKMS> UnfiredAlarmInstruments() { return {}; }
};

// The data agents of every market and class.
class DataAgentSide {
 public:
  virtual ~DataAgentSide() = default;
  virtual std::vector<STKMS> AgentInstruments() { return {}; }
  // Every agent reloads its market (after a reconnection).
  virtual void ReloadAll() {}
};

// The quote board: whether it is visible with a block, and that block's
// first columns x rows members (no more than the block has).
class QuoteBoardSide {
 public:
  virtual ~QuoteBoardSide() = default;
  virtual std::vector<STKMS> VisibleMembers() { return {}; }
};

// The page container and the views of its page.
class PageWindow {
 public:
  virtual ~PageWindow() = default;
  // The current page's path ("" for none).
  virtual std::string PagePath() const = 0;
  // A pane of the page has no view yet.
  virtual bool HasEmptyPane() const { return false; }
  // Saves the page asking for a name; false when the user gave none.
  virtual bool SaveAskingName() { return false; }
  // Every view adds the instruments it watches, from the last view to the first.
  virtual void AddWatchedStocks(EArray<STKMS>& list) {}
  // After a reconnection: quote lists that sort through the server ask again,
  // trend and K-line views rebuild their data. Returns how many quote lists
  // asked the server (their replies subscribe again).
  virtual int RefreshAfterReconnect() { return 0; }
  // Every news view refills its headline list.
  virtual void RefreshNewsViews() {}
  // The main window's shutdown: the page is closed (and auto-saved) before
  // the container goes.
  virtual void Close() {}
};

}  // namespace app
