// The main window's neighbours holding nothing and doing nothing, for the
// frames of tests about other things and as the bases of the tests' own
// recording and listing neighbours: every call answers empty.
#pragma once

#include <string>
#include <vector>

#include "app/FrameNeighbours.h"
#include "app/TMFrame.h"

namespace apptest {

class IdleTrade : public app::TradeSide {
 public:
  void CreatePanel(app::TMFrame& frame) override {}
  int DockedPanelHeight() override { return 0; }
  int QuickDealHeight() override { return 0; }
  void PlacePanel(int left, int top, int width, int height) override {}
  std::vector<std::string> LinkSubscriptionCodes() override { return {}; }
  std::vector<STKMS> PositionInstruments() override { return {}; }
  std::vector<STKMS> ConditionOrderInstruments() override { return {}; }
  void StartTradeLink() override {}
  void StopTradeLink() override {}
  void ClearConditionOrders() override {}
  bool LibraryBound() override { return false; }
  std::string InvestorId() override { return {}; }
  void Finalize() override {}
  void StoreTradePanelLayout(const std::string& investor) override {}
  void FreeContractTable() override {}
  bool TradeLogOpen() override { return false; }
  void TradeLog(int code, const std::string& text) override {}
  void SetTradeLinkWindow(HWND window) override {}
  bool TakeLinkContractPick(LinkContractPick* pick) override { return false; }
  void SendLinkQuote(std::uint32_t instrument, const STKREAL& quote) override {}
  void OnTradeEvent(WPARAM wParam, LPARAM lParam) override {}
  void CheckStopsOnTick(const STKPTR& instrument, const STKREAL& quote, const STKNAME& name) override {}
  int OrderEntryStyle() override { return 0; }
  const char* StandardPriceText() override { return ""; }
  void RefreshOrderPrice(const STKPTR& instrument, const STKREAL& quote) override {}
  void ToggleTradingPanel() override {}
  bool PanelShown() override { return false; }
  bool PanelExpanded() override { return false; }
  void FocusKeyboardOrderButtons() override {}
  void TradePeriodicWork() override {}
  void RemapTradeContracts() override {}
  bool SelectOrderContract(const STKPTR& instrument) override { return false; }
  bool SetOrderPriceFromView(const STKPTR& instrument, double price) override { return false; }
  void OrderFromChart() override {}
  void GetChartTradeMarks(const char* code, const char* secondCode, PositionMark* positions, int positionRoom,
                          OrderMark* orders, int orderRoom) override {}
  bool TradingOpen() override { return false; }
  int AutoLockMinutes() override { return 0; }
  void LockTrading() override {}
  void FocusKeyboardOrderWhenIdle(DWORD idleMs, bool frameActive) override {}
};

class IdleAlarms : public app::AlarmSide {
 public:
  void Create(HWND frame) override {}
  void Destroy() override {}
  std::vector<STKMS> UnfiredAlarmInstruments() override { return {}; }
  bool Exists() override { return false; }
  void CheckQuote(const STKPTR& instrument, const STKREAL& quote) override {}
  void ClearFiredStates() override {}
  void Save() override {}
  void Load() override {}
  void OnTimer() override {}
  void ShowFired() override {}
  void ShowSettings() override {}
  void ShowList() override {}
};

class IdleAgents : public app::DataAgentSide {
 public:
  std::vector<STKMS> AgentInstruments() override { return {}; }
  void ReloadAll() override {}
  void DispatchQuote(const STKPTR& instrument, const STKREAL& quote, std::uint32_t flags) override {}
  void DispatchDownload(const STKPTR& instrument, int kind, int cycle, int percent) override {}
  void ReloadMarket(int market, int cls) override {}
};

class IdleBoard : public app::QuoteBoardSide {
 public:
  std::vector<STKMS> VisibleMembers() override { return {}; }
  bool Visible() override { return false; }
  void RedrawCell(const STKPTR& instrument) override {}
  void Relayout() override {}
  void ApplyScheme() override {}
  int TakeRoom(int left, int top, int width, int height) override { return 0; }
};

// The frame's trading side and alarm engine left idle where the parts name
// none (the frame would make the program's own: the trading panel with its
// session, the alarm engine with its windows).
struct IdleParts {
  IdleTrade trade;
  IdleAlarms alarms;
  void Fill(app::FrameParts& parts) {
    if (parts.trade == nullptr) parts.trade = &trade;
    if (parts.alarms == nullptr) parts.alarms = &alarms;
  }
};

}  // namespace apptest
