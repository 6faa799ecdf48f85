// The trading side of the main window as one object: the trading panel's
// view, the trade event handler, the trade desk (positions, stops, automatic
// orders), the account's options and the manual orders, with the panel's
// states: the login page and logged-in set-ups, page switching with its
// guard, the command strip (close, float, hide, lock), the login button and
// the unlock, and the order price display. The main window reaches it
// through its own small interface; what the session needs of the market and
// of the main window is TradeMarket. GUI thread only.
//
// Its code lives in files by concern:
//   TradingSession.cpp             market tables, construction, view wiring,
//                                  what the trade engine asks of the session
//   TradingSessionLogin.cpp        login page, login, close and lock
//   TradingSessionPages.cpp        pages, task page, the panel's place and focus
//   TradingSessionPanels.cpp       order panels' wiring, shared field rules,
//                                  shown prices, query and reset after orders
//   TradingSessionEntryPanels.cpp  standard and keyboard panels
//   TradingSessionFastOrders.cpp   fast-order row and quick-deal bar
//   TradingSessionKeys.cpp         the panels' key filter and navigation
//   TradingSessionLists.cpp        orders, trades and positions lists
//   TradingSessionOrderActions.cpp cancel, modify, quick actions, stops, and
//                                  the links from the views
//   TradingSessionKit.h            small helpers these files share
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QPointer>

#include "market/MarketRecords.h"
#include "trade/AutoOrderServices.h"
#include "trade/PositionBook.h"
#include "trade/TradeDesk.h"
#include "trade/TradeEventHandler.h"
#include "tradeui/LoginForm.h"
#include "tradeui/ManualOrders.h"
#include "tradeui/OrderActions.h"
#include "tradeui/OrderEntryRules.h"
#include "tradeui/TradeOptions.h"
#include "tradeui/TradePanelPages.h"
#include "tradeui/TradePanelView.h"

class QComboBox;
class QObject;
class QLineEdit;
class QListWidget;
class QWidget;

namespace tradeui {

// The market tables and the main window as the trading side uses them.
class TradeMarket {
 public:
  virtual ~TradeMarket() = default;
  // The instrument handle of a futures contract code; false when none.
  virtual bool FindInstrument(const std::string& code, std::uint32_t* item) = 0;
  virtual const STKREAL* LiveQuote(std::uint32_t item) = 0;
  virtual const STKSNAP* QuoteHistory(std::uint32_t item) { return nullptr; }
  virtual std::uint32_t PriceDivisor(std::uint32_t item) = 0;  // never 0
  virtual int PriceDecimals(std::uint32_t item) = 0;
  virtual std::string InstrumentName(std::uint32_t item) { return {}; }  // GBK
  // First byte of the quote login's rights area.
  virtual std::uint8_t Rights() = 0;
  // The main window: the order contract its quote handler watches (none: 0xFFFFFFFF),
  // its title, and a relayout after the docked panel changed.
  virtual void SetOrderContract(std::uint32_t item) {}
  virtual void SetTitle(const std::string& utf8) {}
  virtual void PanelChanged() {}
  // The panel was put away (by the trade button or by its own close).
  virtual void PanelHidden() {}
  virtual std::uint32_t BuildNumber() const { return 0; }
  // The queries page's trading-time clock (the market table's entry 3): true
  // when the entry is missing or its market trades now.
  virtual bool TradingHoursNow() { return true; }
};

// The process's market tables (the futures markets of the data store).
class MarketTables final : public TradeMarket {
 public:
  bool FindInstrument(const std::string& code, std::uint32_t* item) override;
  const STKREAL* LiveQuote(std::uint32_t item) override;
  const STKSNAP* QuoteHistory(std::uint32_t item) override;
  std::uint32_t PriceDivisor(std::uint32_t item) override;
  int PriceDecimals(std::uint32_t item) override;
  std::string InstrumentName(std::uint32_t item) override;
  std::uint8_t Rights() override;
  bool TradingHoursNow() override;
  std::function<void(std::uint32_t)> setOrderContract;
  std::function<void(const std::string&)> setTitle;
  std::function<void()> panelChanged;
  std::function<void()> panelHidden;
  void SetOrderContract(std::uint32_t item) override {
    if (setOrderContract) setOrderContract(item);
  }
  void SetTitle(const std::string& utf8) override {
    if (setTitle) setTitle(utf8);
  }
  void PanelChanged() override {
    if (panelChanged) panelChanged();
  }
  void PanelHidden() override {
    if (panelHidden) panelHidden();
  }
};

inline constexpr std::uint32_t kNoOrderContract = 0xFFFFFFFF;

// The trade log's settings line (3004): 34 fields, each followed by "|".
std::string TradeSettingsText(const TradeOptions& options);

// The panel's widgets (the view and the quick-deal bar) made ahead of the
// session that wires them: the main window makes them while the login's
// round trips are in flight, when its GUI thread would wait. They are made
// hidden in `parent` and read nothing the login changes; those no session
// took go with this.
class PanelWidgets {
 public:
  explicit PanelWidgets(QWidget* parent);
  ~PanelWidgets();
  PanelWidgets(const PanelWidgets&) = delete;
  PanelWidgets& operator=(const PanelWidgets&) = delete;
  TradePanelView* View() const { return view_; }
  QuickDealBar* Bar() const { return bar_; }

 private:
  friend class TradingSession;
  QWidget* parent_;
  QPointer<TradePanelView> view_;
  QPointer<QuickDealBar> bar_;
};

class TradingSession final : private TradeFrame,
                             private PositionHost,
                             private AutoOrderQuotes,
                             private OrderTaskPage,
                             private AutoOrderPanel,
                             private OrderPanelAccess {
 public:
  // parent: the main window's widget; window: its handle (message 2566).
  // made: the panel's widgets made before in the same parent (null: the
  // session makes them).
  TradingSession(QWidget* parent, HWND window, TradeMarket& market, TradeSessionPaths paths,
                 std::unique_ptr<PanelWidgets> made = nullptr);
  ~TradingSession() override;
  TradingSession(const TradingSession&) = delete;
  TradingSession& operator=(const TradingSession&) = delete;

  // The main window's form creation: the login page is set up (libraries bound).
  void Create();
  bool LibraryBound() const;
  TradePanelView& View() { return *view_; }
  TradeEventHandler& Handler() { return handler_; }
  TradeDesk& Desk() { return desk_; }
  const TradeOptions& Options() const { return options_; }
  TradeSessionModel& Model() { return handler_.Model(); }

  // Message 2566.
  void OnTradeEvent(WPARAM wParam, LPARAM lParam);
  // The trade button: shows or hides the panel; hiding stores the layout keys.
  void ToggleTradingPanel();
  // The program ends: the shown panel's layout goes into the account's file
  // (investor: the account logged in until now).
  void StoreLayoutAtExit(const std::string& investor);
  bool PanelShown() const { return shown_; }
  // The panel floats (its FloatUI option) on a page past the login.
  bool FloatsPastLogin() const { return floating_ && handler_.Model().page > 10; }
  // Where the docked panel goes: its height (0 when hidden or floating).
  int DockedHeight() const;
  // The docked panel's own height (the splitter drag), kept within the frame.
  void SetDockedHeight(int height);
  // Lays the panel out in the main window's page area (docked at its bottom).
  void PlaceInFrame(int left, int top, int width, int height);

  // The login button, the confirmation button, close, float, hide, lock.
  void LoginClick();
  void ConfirmClick();
  void CloseClick(bool sender);
  void FloatClick(bool sender);
  void LockClick();
  // The page tree's change guard and change (index of the item or tab).
  bool TreeChanging(int index);
  void ShowTradePage(int index);
  // F1-F6, F8 and F9 select the tree's items while logged in; F7 is swallowed.
  bool FunctionKey(int f);
  bool Locked() const { return locked_; }
  bool TradingOpen() const { return !locked_ && handler_.Model().page >= 12; }
  int UiMode() const { return uiMode_; }

  // Order placement from the entry area.
  int PlaceManualOrder(bool buy, char offset, int volume = 0) { return manual_.PlaceManualOrder(buy, offset, volume); }
  // The shown prices of the current UI for a quote of the order contract
  // (null: read it from the tables).
  void RefreshOrderPrice(std::uint32_t item, const STKREAL* quote);
  void ShowCloseableVolumes() override;
  void TradePeriodicWork();
  void RefreshFlaggedPositions();
  std::uint32_t OrderContract() const { return orderContract_; }
  // The standard panel's price field (UTF-8).
  std::string StandardPriceText() const;
  // Refills the orders, trades and positions lists from the books.
  void RefillLists() { RefreshOrderLists(); }

  // ---- The orders, trades and positions lists.
  // The three lists refilled from the books, orders first (the queries
  // page's refresh chain ends here).
  void RefreshOrderLists();
  void RefillOrderRows();
  void RefillTradeRows();
  void RefillPositionRows();
  // The "可撤"/"全部" choice (tens digit of OrderTag on page 12, units on 13).
  void SetOrderFilter(bool cancellableOnly);
  void SetTradeGrouping(TradeGrouping grouping);
  // Selection and double-clicks of list rows (row of the list, top 0).
  void OrderRowSelected(int row);
  void TradeRowSelected(int row);
  void PositionRowSelected(int row);
  void OrderDoubleClick(int row);
  void PositionDoubleClick(int row);
  void PositionPress(int row, int column);
  // The context menus at a screen point.
  void OrdersMenu(QPoint at);
  void OrdersSideMenu(QPoint at);
  void PositionsMenu(QPoint at);
  // Shows a menu of (id, UTF-8 text; id 0 a separator; checked with a leading
  // '*') and returns the chosen id (0 none). Tests replace it.
  std::function<int(const std::vector<std::pair<int, std::string>>& items, QPoint at)> runMenu;
  // Scrolls the positions list to the rows of an instrument.
  void ScrollToPosition(std::uint32_t item);

  // ---- Order actions.
  void CancelSelectedOrders();
  void ModifyOrder();
  void QuickOnPositions(QuickAction action);
  void QuickOnOrders(QuickAction action);
  void CloseAllPositions();
  // "止损止盈" of the positions part: the stop dialog of the selected row.
  void StopOrderButton();

  // ---- Links between views and the order panel.
  // Makes the instrument the order contract; true when it is a trade contract.
  bool SelectOrderContract(std::uint32_t item);
  // A price picked on a chart: true when taken.
  bool SetOrderPriceFromView(std::uint32_t item, double price);
  void OrderFromChart();
  ChartMarkCounts GetChartTradeMarks(const char* code, const char* secondCode, PositionMark* positions,
                                     int positionRoom, OrderMark* orders, int orderRoom) {
    return desk_.GetChartTradeMarks(code, secondCode, positions, positionRoom, orders, orderRoom);
  }
  // Points the contract table, the positions and the condition orders at
  // the instruments in effect now (`resolve`: a code's instrument,
  // kNoQuoteItem when no futures market knows it; such entries keep theirs).
  void RemapTradeContracts(const std::function<std::uint32_t(const std::string& code)>& resolve);

  // ---- The order-entry panels (a null sender, byUser false, marks a call by the program).
  // Standard panel.
  // The product list (standard and keyboard panels) or the whole contract list.
  void ProductDropDown(ContractCombo* combo);
  void ContractDropDown(ContractCombo* combo);
  void StdContractChange();
  void StdContractExit(bool byUser);
  void StdOffsetChange();
  void StdKindChange();
  void StdPriceChange();
  void StdPriceExit();
  void StdPriceSpin(int direction);
  void StdQuery(bool byUser);
  void StdReset(bool byUser);
  void StdOrder(bool buy);
  void HedgeChange(int index, bool keyboardPanel);
  // Keyboard panel: order button i of kKeyboardButtons.
  void KbdContractChange();
  void KbdContractExit(bool byUser);
  void KbdKindChange();
  void KbdPriceChange();
  void KbdPriceExit();
  void KbdPriceSpin(int direction);
  void KbdQuery(bool byUser);
  void KbdOrder(int button);
  // The keyboard block is on screen: panel shown, order area expanded.
  bool KeyboardBlockOnScreen() const;
  void CancelAllOrders();
  // Fast-order panel.
  void FastContractChange();
  void FastContractExit(bool byUser);
  void FastPriceSpin(int direction);
  // which: 0 volume, 1 top tick count, 2 bottom tick count.
  void FastSpin(int which, int direction);
  void FastTickEdited(int row);
  void FastTickZero(int row);
  int FastSend();
  void FastQuery(bool byUser);
  void FastOneClick(bool on);
  void BuildOrderKeyLabels();
  // Quick-deal bar: button i of kQuickDealButtons.
  QuickDealBar& QuickDeal() { return *quickDeal_; }
  // fromQuote: a quote's refresh, which leaves a price the trader is in alone.
  void SyncQuickDealFromPanel(bool contract, bool volume, bool price, bool fromQuote = false);
  void SyncPanelFromQuickDeal(bool contract, bool volume, bool price);
  void QdContractChange();
  void QdContractExit();
  void QdPriceSpin(int direction);
  void QdOrder(int button);
  int QuickDealHeight() const;
  // A key pressed with the focus on `focus` (inside the panel or the bar):
  // true when the navigation took it. repeat: the key is held (auto-repeat).
  bool OrderPanelKey(QWidget* focus, int qtKey, bool keypad, bool repeat = false);
  // The hide button of the order area; byUser moves the focus to the page's list.
  void CollapseClick(bool byUser);
  // The keyboard block takes the focus back after the user was idle.
  void FocusKeyboardOrderWhenIdle(std::uint32_t idleMs, bool frameActive);
  // The trade button showed the panel: in keyboard order, with the order
  // area expanded and the panel inside the main window, the keyboard block
  // takes the focus, as a click on it would.
  void FocusKeyboardOrderButtons();
  // A mouse press on `widget`: a press on the main window outside the
  // floating panel puts the panel away, as its hide button does, when the
  // account's FloatUIAutoHide asks for it.
  void PressOn(QWidget* widget);
  // A wheel turn (delta as Qt gives it) anywhere in the application: with
  // the focus on the standard or the keyboard panel's price, that price
  // steps once, up or down, and the turn is taken (true).
  bool WheelAtFocus(int delta);
  // The focus is on a control of the panel or of the quick-deal bar.
  bool HoldsFocus() const;
  // What the order panels ask of the main window and of the session's own
  // pages and lists.
  std::function<void()> onConditionOrder;                  // the condition-order dialog
  std::function<void()> onDisclaimer;                      // the trade disclaimer window
  std::function<void(std::uint32_t item)> onShowContract;  // the active view follows the contract
  std::function<bool()> focusInLists;                      // the focus is on a positions, orders or trades list
  std::function<std::uint32_t()> activeInstrument;         // the active view's instrument (kNoOrderContract: none)
  std::string PerAccountIni() const;
  std::string UserIni() const { return paths_.dataPrefix + "Consign.ini"; }
  std::string InstallIni() const { return paths_.cfgFolder + "Consign.ini"; }
  // The panel's own pages and dialogs (check list, condition orders, bank, stops, options).
  TradePanelPages& Pages() { return *pages_; }
  // The focus back after a box: on the order panel, or on the panel itself.
  void FocusOrderPanel() { RefocusOrderPanel(); }
  void FocusTradePanel() { RefocusTradePanel(); }
  // The order panel of the mode shown set back as after a placed order (a
  // condition order was stored from its entries).
  void ResetOrderPanelAsAfterOrder();
  // Set by the orders, trades and positions lists: they show their books
  // again after a refresh emptied them (unset: the plain lists are refilled).
  std::function<void()> refreshOrderListsHook;

 private:
  // TradeFrame.
  HWND Window() const override { return window_; }
  bool FindInstrument(const std::string& code, std::uint32_t* item) override {
    return market_.FindInstrument(code, item);
  }
  std::string InstrumentName(std::uint32_t item) override { return market_.InstrumentName(item); }
  std::uint32_t BuildNumber() const override { return market_.BuildNumber(); }
  void FillContractDefaults(CContractInfo& info) override;
  std::string DealSoundFile() const override { return options_.playDealSound ? options_.dealSound : std::string(); }
  void SetTitle(const std::string& utf8) override;
  void SetTradePanelState(int state) override;
  bool TradePanelOpen() const override { return shown_; }
  void OpenTradePanel() override;
  void RefocusTradePanel() override;
  void RefocusOrderPanel() override;
  void KeepUnlockSecret(const std::string& password) override { secret_.Keep(password); }
  bool MaxVolumeApplies(const MaxOrderVolumeRecord& r) const override;
  void LoadOpeningOrders() override { desk_.LoadOpeningOrders(); }
  void LoadConditionOrders(const std::string& day) override { desk_.LoadConditionOrders(day); }
  void TradingDayMoved(const std::string& day) override { desk_.TradingDayMoved(day); }
  bool HasAutoOrders() const override { return desk_.HasAutoOrders(); }
  void SendOpeningOrders(const std::string& exchange) override { desk_.SendOpeningOrders(exchange); }
  void FireOpenConditionOrders(const std::string& exchange) override { desk_.FireOpenConditionOrders(exchange); }
  void LogAutomationSnapshots() override;
  void FillAutoOrderCheckList() override { pages_->FillCheckList(); }
  void ShowCfmmcForm(const CfmmcLoginInfo& info) override { pages_->ShowMarginForm(info); }
  bool OnTaskCancelError(const char* record) override { return desk_.OnTaskCancelError(record); }
  bool OnOrderRefused(const std::string& ref, const std::string& text) override {
    return desk_.OnOrderRefused(ref, text);
  }
  void OnTaskOrderStatus(const CKaloOrderField* entry) override { desk_.OnTaskOrderStatus(entry); }
  void OrderListRefreshed() override { desk_.OrderListRefreshed(); }
  bool AddPosition(const PositionReplyRecord& r) override { return desk_.AddPosition(r); }
  void PositionListAsked() override { desk_.PositionListAsked(); }
  void StartPositionList() override { desk_.StartPositionList(); }
  bool ClosePositionList() override { return desk_.ClosePositionList(); }
  void PositionListFailed() override { desk_.PositionListFailed(); }
  void OnPositionRecord(const PositionReplyRecord& r) override { desk_.OnPositionRecord(r); }
  void ApplyTradeToPositions(const Trade_Lite& t) override { desk_.ApplyTradeToPositions(t); }
  void RecalcFrozenVolumes() override { desk_.RecalcFrozenVolumes(); }
  void RecalcFrozenVolume(const CKaloOrderField& o) override { desk_.RecalcFrozenVolume(o); }

  // PositionHost.
  bool ExchangeUsesCloseToday(const std::string& exchange) override;
  std::uint32_t FindQuoteItem(const std::string& contract) override;
  const STKREAL* LiveQuote(std::uint32_t item) override { return market_.LiveQuote(item); }
  const STKSNAP* QuoteHistory(std::uint32_t item) override { return market_.QuoteHistory(item); }
  std::uint32_t PriceDivisor(std::uint32_t item) override { return market_.PriceDivisor(item); }
  std::int32_t TradeDate() override;
  void PositionCellsChanged(int index, int, int) override { positionRowChanged(index); }
  void PositionListRefilled() override { RefillPositionRows(); }
  void UpdatePositionStopColumns(int index) override;
  void PositionFilled(const InvestorPosition_Lite& entry, const StopOrder& added) override {
    pages_->PositionFilled(entry, added);
  }

  // AutoOrderQuotes.
  const STKREAL* Quote(std::uint32_t item) const override { return market_.LiveQuote(item); }
  const STKSNAP* RecentQuotes(std::uint32_t item) const override { return market_.QuoteHistory(item); }
  std::uint32_t PriceDivisor(std::uint32_t item) const override { return market_.PriceDivisor(item); }
  int PriceDecimals(std::uint32_t item) const override { return market_.PriceDecimals(item); }

  // OrderTaskPage (page 20 on the notice page).
  void ClearLines() override;
  void AddLine(const std::string& utf8) override;
  void SetButtonCaption(const std::string& utf8) override;
  bool TradingLocked() const override { return locked_; }
  int CurrentPage() const override { return handler_.Model().page; }
  void ShowPage(int page) override;

  // AutoOrderPanel.
  void OrdersChanged() override;
  void ConditionOrdersChanged() override { pages_->ConditionOrdersChanged(); }
  void TradeMarksChanged() override;

  // OrderPanelAccess.
  OrderEntry Entry() override;
  void SetVolume(int volume) override;
  void ShowExpressWarning() override;
  void Refocus() override;
  OrderQuote QuoteOf(std::uint32_t item, int* decimals) override;

  void wireView();
  void wireOrderPanels();
  // The application's key filter of the panels (keys_).
  void installKeyRouter();
  void wireEntry(ContractCombo* contract, QComboBox* kind, QLineEdit* price, UpDown* priceSpin, QLineEdit* volume,
                 UpDown* volumeSpin, QWidget* presets, std::function<void(const std::string&)>& onPreset,
                 QListWidget* priceList, QComboBox* hedge, bool keyboard);
  // The fields of the standard (mode 0, 3) or keyboard (mode 1) panel.
  struct PanelFields {
    ContractCombo* contract;
    QComboBox* hedge;
    QLineEdit* volume;
    QComboBox* kind;
    QLineEdit* price;
  };
  PanelFields Fields(int mode) const;
  // Contract-change rules shared by the three contract combos: the short
  // name expanded; true when the text is a contract of the table.
  bool expandContract(ContractCombo* combo);
  void setOrderContract(std::uint32_t item);
  void adjustHedgeItems(const std::string& code);
  void stepVolume(QLineEdit* edit, int step, int lowest, int highest);
  void syncContractView(std::uint32_t item);
  Ctl controlOf(QWidget* w) const;
  QWidget* widgetOf(Ctl c) const;
  void afterOrder(bool limit, int mode);
  void resetPanelAfterOrder(bool limit, int mode);
  std::string priceWordText(int kind) const;
  void resetOrderPanels();
  // The openable-volume query: its price (none for a text that is no price) and the call.
  std::optional<double> queryPrice(bool market, const std::string& text, std::uint32_t item);
  int queryMaxVolume(const CContractInfo& c, double price);
  void updateQuickDeal();
  // The login page as the lock shows it: the unlock button and the password only.
  void showLockPage();
  void loadHelpTexts();
  void setPage(int page);
  void positionRowChanged(int index);
  void wireLists();
  // The contract of a list row into the order panel of the current mode.
  void contractToPanel(const std::string& code);
  // Loads a closing order into the entry panel (double-clicks, modify).
  void loadClosingOrder(const std::string& code, bool buy, char offset, int volume, bool closeOnly);
  int cancelOrder(CKaloOrderField& order, const char* note);
  bool cancelWalk(const std::vector<int>& indexes, int* notCancellable, int* done);
  void storeLayoutKeys(const std::string& ini);
  void storePanelPlace(const std::string& ini);
  void applyTaskOptions();
  // What the options dialog may change, as it was before the dialog.
  struct OptionsBefore {
    int mode;
    bool floatUI;
  };
  // The options dialog's OK: the panels take the stored options at once.
  void optionsChanged(const OptionsBefore& before);

  QWidget* parent_;
  HWND window_;
  TradeMarket& market_;
  TradeSessionPaths paths_;
  TradePanelView* view_;  // owned by the parent widget
  TradeEventHandler handler_;
  TradeDesk desk_;
  TradeOptions options_;
  ManualOrders manual_;
  UnlockSecret secret_;
  LoginPageSettings login_;
  std::string tradeSystem_;  // the short name: the user-level section
  int uiMode_ = 0;
  bool locked_ = false;
  bool shown_ = false;
  bool floating_ = false;  // FloatUI in memory
  int dockedHeight_ = kMinDockedHeight;
  int serverCount_ = 0;
  std::uint32_t orderContract_ = kNoOrderContract;
  int flaggedCounter_ = 0;
  // Single-position queries asked in a row for a flagged position
  // (contract, direction, hedge), at most kSingleQueryLimit.
  static constexpr int kSingleQueryLimit = 3;
  std::map<std::string, int> singleAsks_;
  std::vector<std::string> taskLines_;
  QRect area_;               // the main window's page area the panel docks in
  QuickDealBar* quickDeal_;  // owned by the parent widget
  QueryThrottle throttle_;
  // The fast row's price was typed or spun by the trader: quotes leave it
  // alone until the contract changes or the program sets a price again.
  bool fastPriceTyped_ = false;
  int priceKindStd_ = 0;
  int priceKindKbd_ = 0;
  int grapPriceMode_ = 0;
  int lastDockedTotal_ = 0;
  QPointer<QWidget> refocus_;
  // The keyboard panel's entry the trader has typed into and not left yet.
  QPointer<QWidget> unfinishedEntry_;
  QPointer<QWidget> viewAlive_, barAlive_;  // the control to focus after a box (the panel's tag)
  bool quiet_ = false;                      // handlers detached while the program sets fields
  class KeyRouter;
  QObject* keys_ = nullptr;  // the application's key filter of the panels
  std::unique_ptr<TradePanelPages> pages_;
};

}  // namespace tradeui
