#pragma once
// The main window's trading side in the program: the trading panel with its
// session (trade event handler, trade desk, options, manual orders) and the
// process's trade link. The panel is made with the main window's form
// (CreatePanel); before that the calls answer as with no panel.

#include <memory>
#include <string>

#include "app/FrameNeighbours.h"

class QWidget;

namespace tradeui {
class PanelWidgets;
class TradingSession;
class MarketTables;
}  // namespace tradeui

namespace app {

class TMFrame;

class ProgramTradeSide final : public TradeSide {
 public:
  ProgramTradeSide();
  ~ProgramTradeSide() override;

  void CreatePanel(TMFrame& frame) override;
  void PrepareWidgets(TMFrame& frame) override;
  int DockedPanelHeight() override;
  int QuickDealHeight() override;
  void FocusKeyboardOrderWhenIdle(DWORD idleMs, bool frameActive) override;
  void PlacePanel(int left, int top, int width, int height) override;

  std::vector<std::string> LinkSubscriptionCodes() override;
  std::vector<STKMS> PositionInstruments() override;
  std::vector<STKMS> ConditionOrderInstruments() override;
  void StartTradeLink() override;
  void StopTradeLink() override;
  void ClearConditionOrders() override;
  bool LibraryBound() override;
  std::string InvestorId() override;
  void Finalize() override;
  void StoreTradePanelLayout(const std::string& investor) override;
  void FreeContractTable() override;
  bool TradeLogOpen() override;
  void TradeLog(int code, const std::string& text) override;
  void SetTradeLinkWindow(HWND window) override;
  bool TakeLinkContractPick(LinkContractPick* pick) override;
  void SendLinkQuote(std::uint32_t instrument, const STKREAL& quote) override;
  void OnTradeEvent(WPARAM wParam, LPARAM lParam) override;
  void CheckStopsOnTick(const STKPTR& instrument, const STKREAL& quote, const STKNAME& name) override;
  int OrderEntryStyle() override;
  const char* StandardPriceText() override;
  void RefreshOrderPrice(const STKPTR& instrument, const STKREAL& quote) override;
  void ToggleTradingPanel() override;
  bool PanelShown() override;
  bool FloatsPastLogin() override;
  bool PanelExpanded() override;
  bool HoldsFocus() override;
  void FocusKeyboardOrderButtons() override;
  void TradePeriodicWork() override;
  bool TradingOpen() override;
  int AutoLockMinutes() override;
  void LockTrading() override;
  void RemapTradeContracts() override;
  bool SelectOrderContract(const STKPTR& instrument) override;
  bool SetOrderPriceFromView(const STKPTR& instrument, double price) override;
  void OrderFromChart() override;
  void GetChartTradeMarks(const char* code, const char* secondCode, PositionMark* positions, int positionRoom,
                          OrderMark* orders, int orderRoom) override;

  tradeui::TradingSession* Session() { return session_.get(); }

 private:
  // The contract edit's cue text and the settlement confirmation's links.
  void AddPanelCues(TMFrame& frame);
  TMFrame* frame_ = nullptr;
  std::unique_ptr<tradeui::PanelWidgets> made_;  // made during the login, until CreatePanel
  std::unique_ptr<tradeui::MarketTables> market_;
  std::unique_ptr<tradeui::TradingSession> session_;
  std::string priceText_;
};

}  // namespace app
