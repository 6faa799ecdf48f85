// What the quote views need of the main window (the block tables and block
// dialogs, hot keys, the order panel's contract, the tool buttons), as one
// small interface: the views sit below the main window and reach it only
// through this, which the main window implements. The base does nothing and
// answers "none": it serves a view with no main window set, and tests start
// from it. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "market/STKPTR.h"
#include "platform/windows/WinTypes.h"

class TBlockGroup;
class InfoRequestService;
struct ViewRequest;

class QuoteViewHost {
 public:
  virtual ~QuoteViewHost() = default;
  // The block tables (null before they are built).
  virtual TBlockGroup* Blocks() { return nullptr; }
  // The main window: target of UM_RESUBSCRIBE and of the chart request 2026.
  virtual HWND MainWindow() { return 0; }
  // The information client's requests; null while offline.
  virtual InfoRequestService* InfoRequests() { return nullptr; }
  virtual bool HasMarketRight(int market, int cls);
  // The order panel's contract (market 255, code index 0xFFFF: none).
  virtual void SelectOrderContract(const STKPTR& /*instrument*/) {}
  // Check marks of the main window's items 报价网格(&G) and 走势图优先(&M).
  virtual bool GridLinesChecked() { return false; }
  virtual bool TrendFirstChecked() { return false; }
  // The 联动(&S) item is unchecked (a view switched its own link off).
  virtual void UncheckLinkItem() {}
  // The modal flag of the main window (hot keys stay quiet while it is set).
  virtual void SetModalFlag(bool /*on*/) {}
  // The user block dialog: the chosen block id, -1 when cancelled.
  virtual int ChooseUserBlock(HWND /*owner*/, const char* /*captionUtf8*/) { return -1; }
  // The block chooser over block types lowest..highest (types 2 and unused
  // blocks never listed): the chosen block id, -1 when cancelled.
  virtual int ChooseBlock(HWND /*owner*/, const char* /*captionUtf8*/, int /*lowest*/, int /*highest*/) { return -1; }
  // The main window's 板块设置: the editable list of user blocks.
  virtual void OpenBlockSettings() {}
  // The user blocks changed: the main window's block menus follow.
  virtual void RebuildUserBlockMenu() {}
  // The quote list page of the options dialog (the view repaints
  // afterwards); the wheel choice goes into the view's Property bits.
  virtual void ShowQuoteListOptions(HWND /*owner*/, std::uint32_t* /*property*/) {}
  // Every shown view of the page gets HandleCommand(code, instrument, a, b).
  virtual void NotifyViews(int /*code*/, const STKPTR& /*instrument*/, int /*a*/, int /*b*/) {}
  // The tool buttons and period items follow a quote list.
  virtual void PressReportTool() {}
  // The tool buttons follow a trend chart (闪电图 in tick mode, else 走势图).
  virtual void PressTrendTool(bool /*tick*/) {}
  // The period items and buttons follow a K-line chart of this period (1-14).
  virtual void ShowChartPeriod(int /*period*/) {}
  // The hot-key text of a main-window command by its GBK name ("" none).
  virtual std::string HotkeyCaption(const std::string& /*commandGbk*/) { return {}; }
  // Opens a view for the request (a chart, with the instruments to page
  // through beside it): sends UM_REALTIME_EVENT (2026) to the main window,
  // which copies the request at once. The switch may close the sender.
  virtual void OpenView(const ViewRequest& request);
  // The process's temporary folder, ending in a separator ("" unknown).
  virtual std::string TempFolder();
};

// The host the quote views use; never null (a do-nothing one until set).
QuoteViewHost& QuoteHost();
// Sets the host (null: back to the do-nothing one). The caller keeps it alive.
void SetQuoteHost(QuoteViewHost* host);
