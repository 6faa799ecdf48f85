// The trading session's core: the market tables as the trading side reads
// them, the session's construction and the wiring of the panel view, and
// what the trade engine asks of the session itself (contract defaults, the
// trade date, the settings line and the periodic refreshes).
#include <QComboBox>
#include <QLabel>
#include <cstdlib>

#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "net/LoginState.h"
#include "platform/profile/Profile.h"
#include "platform/shell/DialogHost.h"
#include "platform/shell/ShellHost.h"
#include "platform/windows/MessageQueue.h"
#include "platform/windows/WinMessages.h"
#include "trade/TradeFiles.h"
#include "trade/TradeLink.h"
#include "trade/TraderDll.h"
#include "tradeui/TradingSession.h"
#include "tradeui/TradingSessionKit.h"

namespace tradeui {

using sessionkit::Field;
using sessionkit::kUmTradeContractsMsg;
using sessionkit::Q;

// ---- The market tables.

bool MarketTables::FindInstrument(const std::string& code, std::uint32_t* item) {
  for (int i = 0; i < TDataIO::GetFuturesMarketCount(); ++i) {
    const int m = TDataIO::GetFuturesMarket(i);
    const STKNAME* found = TDataIO::FindSecurityByShortCode(code.c_str(), m);
    if (found == nullptr && code.size() == 5) {
      // A three-digit month code in its four-digit form.
      const char longer[7] = {code[0], code[1], '1', code[2], code[3], code[4], '\0'};
      found = TDataIO::FindSecurityByShortCode(longer, m);
    }
    if (found != nullptr) {
      *item = STKPTR(found->market, 0, found->codeIndex).Value();
      return true;
    }
  }
  return false;
}

const STKREAL* MarketTables::LiveQuote(std::uint32_t item) {
  const STKPTR p = STKPTR::FromValue(item);
  TMarketData* m = TDataIO::Market(p.market);
  if (m == nullptr || m->Quotes() == nullptr || p.index >= m->Count()) return nullptr;
  return &m->Quotes()[p.index];
}

// The recent trades the live-quote client keeps: what a trigger of two
// quotes or more in a row is confirmed with.
const STKSNAP* MarketTables::QuoteHistory(std::uint32_t item) {
  const STKPTR p = STKPTR::FromValue(item);
  TMarketData* m = TDataIO::Market(p.market);
  if (m == nullptr || m->Snapshots() == nullptr || p.index >= m->Count()) return nullptr;
  return &m->Snapshots()[p.index];
}

std::uint32_t MarketTables::PriceDivisor(std::uint32_t item) {
  const STKPTR p = STKPTR::FromValue(item);
  TMarketData* m = TDataIO::Market(p.market);
  if (m == nullptr || m->Names() == nullptr || p.index >= m->Count()) return 1;
  const std::uint32_t divisor = m->Names()[p.index].priceDivisor;  // a packed field: copied first
  return divisor == 0 ? 1 : divisor;
}

int MarketTables::PriceDecimals(std::uint32_t item) {
  const STKPTR p = STKPTR::FromValue(item);
  TMarketData* m = TDataIO::Market(p.market);
  if (m == nullptr || m->Names() == nullptr || p.index >= m->Count()) return 2;
  return m->Names()[p.index].decimals;
}

std::string MarketTables::InstrumentName(std::uint32_t item) {
  const STKPTR p = STKPTR::FromValue(item);
  TMarketData* m = TDataIO::Market(p.market);
  if (m == nullptr || m->Names() == nullptr || p.index >= m->Count()) return {};
  const STKNAME& n = m->Names()[p.index];
  return Field(n.name, sizeof n.name);
}

std::uint8_t MarketTables::Rights() { return CurrentLogin().rightsArea[0]; }

bool MarketTables::TradingHoursNow() {
  const TMarketData* clock = TDataIO::Market(3);
  return clock == nullptr || clock->IsTradingNow();
}

// ---- The panel's widgets made ahead.

PanelWidgets::PanelWidgets(QWidget* parent)
    : parent_(parent), view_(new TradePanelView(parent)), bar_(new QuickDealBar(parent)) {
  view_->hide();
  bar_->hide();
}

PanelWidgets::~PanelWidgets() {
  delete view_.data();
  delete bar_.data();
}

namespace {

// The made widget, taken from `made`, when it was made in `parent` and is
// still there; else a new one (one not taken goes with `made`).
template <class Widget>
Widget* TakeOrMake(QPointer<Widget>* made, QWidget* madeParent, QWidget* parent) {
  Widget* widget = made != nullptr && madeParent == parent ? made->data() : nullptr;
  if (widget == nullptr) return new Widget(parent);
  *made = nullptr;
  return widget;
}

}  // namespace

// ---- The session.

TradingSession::TradingSession(QWidget* parent, HWND window, TradeMarket& market, TradeSessionPaths paths,
                               std::unique_ptr<PanelWidgets> made)
    : parent_(parent),
      window_(window),
      market_(market),
      paths_(std::move(paths)),
      view_(TakeOrMake(made ? &made->view_ : nullptr, made ? made->parent_ : nullptr, parent)),
      handler_(*this, *view_, paths_),
      desk_(TradeDeskServices{handler_.Model(), handler_.Log(), *this, *this, *this, *this, ProcessTradeLink(),
                              paths_.dataPrefix}),
      manual_(handler_.Model(), handler_.Log(), desk_.Automation().Opening(), options_, *this, window),
      quickDeal_(TakeOrMake(made ? &made->bar_ : nullptr, made ? made->parent_ : nullptr, parent)) {
  viewAlive_ = view_;
  barAlive_ = quickDeal_;
  view_->hide();
  quickDeal_->hide();
  wireView();
  wireOrderPanels();
  pages_ = std::make_unique<TradePanelPages>(*this, market_, options_, uiMode_);
}

TradingSession::~TradingSession() {
  delete keys_;
  // The widgets call back into the session: they go with it, unless their
  // parent took them first.
  if (barAlive_) delete quickDeal_;
  if (viewAlive_) delete view_;
  secret_.Wipe();
}

bool TradingSession::LibraryBound() const { return TraderDllBound(); }

void TradingSession::Create() {
  // The docked height the user left, from the user-level file.
  dockedHeight_ = tradeui::DockedHeight(
      static_cast<int>(GetPrivateProfileInt("UI", "WndHeight", kMinDockedHeight, UserIni().c_str())));
  SetTradePanelState(0);
}

void TradingSession::wireView() {
  TradePanelView& v = *view_;
  v.onLogin = [this] { LoginClick(); };
  v.onLoginExit = [this] { CloseClick(true); };
  v.onConfirm = [this] { ConfirmClick(); };
  v.onNoticeExit = [this] {
    if (handler_.Model().page == 7) {
      handler_.ExitPressed();
      return;
    }
    CloseClick(true);
  };
  v.onCheckConfirm = [this] { handler_.CheckListConfirmed(); };
  v.onCommand = [this](int command) {
    switch (command) {
      case 0:
        return CloseClick(true);
      case 1:
        return FloatClick(true);
      case 2:
        return ToggleTradingPanel();
      default:
        return LockClick();
    }
  };
  v.onTreeChanging = [this](int index) { return TreeChanging(index); };
  v.onTreeChanged = [this](int index) { ShowTradePage(index); };
  v.onFunctionKey = [this](int f) { return FunctionKey(f); };
  v.connectionSource = [this] { return handler_.Model().connectionState; };
  v.bannerHeightSource = [this] { return !locked_ && handler_.Model().page >= 12 ? handler_.Model().bannerHeight : 0; };
  v.onDockedHeightDragged = [this](int height) { SetDockedHeight(height); };
  // The banner's height follows the connection: the page area follows it.
  v.onPageLaidOut = [this] {
    const int height = DockedHeight();
    if (height == lastDockedTotal_) return;
    lastDockedTotal_ = height;
    market_.PanelChanged();
  };
  // A splitter drag keeps the positions part's share for this login; the
  // layout reads the first part's share, so the split moves again when the
  // positions come first (kept as the stored files expect it).
  v.lists->onSplitterMoved = [this](int positionsSize, int areaSize) {
    (options_.left ? options_.pPercentWidth : options_.pPercent) =
        SplitterProportion(options_.left, positionsSize, areaSize);
    view_->SetListLayout(options_.left, options_.layOut1, options_.layOut2, options_.pPercent, options_.pPercentWidth);
    view_->Panel7Resize();
  };
  v.onCollapse = [this] { CollapseClick(true); };
  v.onDisclaimer = [this] {
    if (onDisclaimer) onDisclaimer();
  };
  // The help page's addresses: the browser first, then the address itself.
  v.onOpenAddress = [this](const std::string& address) {
    if (address.empty()) return;
    if (ShellExecuteA(window_, "open", "IEXPLORE.EXE", address.c_str(), nullptr, SW_SHOWNORMAL) > 32) return;
    if (ShellExecuteA(window_, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL) > 32) return;
    ::MessageBox(window_, "无法启动浏览器。  ", "错误", MB_ICONERROR);
    RefocusTradePanel();
  };
  v.refillOrders = [this] { RefillOrderRows(); };
  v.refillTrades = [this] { RefillTradeRows(); };
  wireLists();
  v.onContractsChanged = [this] {
    for (QComboBox* box : std::initializer_list<QComboBox*>{view_->entry->contract, view_->keyboard->contract,
                                                            view_->fast->contract, quickDeal_->contract}) {
      const QString kept = box->currentText();
      box->blockSignals(true);
      box->clear();
      for (const CContractInfo& c : handler_.Model().contracts) box->addItem(Q(Field(c.InstrumentID, 8)));
      box->setCurrentIndex(-1);
      box->setEditText(kept);
      box->blockSignals(false);
    }
  };
}

std::string TradingSession::PerAccountIni() const {
  return AccountFilePath(paths_.dataPrefix, handler_.Model().investorId, "Consign.ini");
}

void TradingSession::SetTitle(const std::string& utf8) {
  view_->SetTitle(utf8);
  market_.SetTitle(utf8);
}

// ---- What the trade engine asks of the session.

std::string TradeSettingsText(const TradeOptions& o) {
  const TradeOptions& x = o;
  const int fields[34] = {x.expressOrder,
                          x.directCancelOrder,
                          x.resetToNow,
                          x.resetToOpen,
                          0,
                          x.autopending1 != 0,
                          0,
                          x.defaultPrice,
                          x.autoAdjustPrice,
                          0,
                          0,
                          x.priceOffset,
                          x.timeOut,
                          x.reInputOrder,
                          0,
                          x.stopTriggerMethodL,
                          x.stopTrigger,
                          x.stopLPrice,
                          0,
                          x.timeOutS,
                          x.reInputOrderS,
                          0,
                          x.stopTriggerMethodP,
                          x.stopTriggerP,
                          x.stopPPrice,
                          0,
                          x.timeOutS,
                          x.reInputOrderS,
                          0,
                          x.stopExpiredDefault,
                          0,
                          0,
                          0,
                          0};
  std::string text;
  for (int i = 0; i < 34; ++i) {
    // The tenth field is the current hedge flag, a character.
    text += i == 9 ? std::string(1, o.hedgeFlag) : std::to_string(fields[i]);
    text += '|';
  }
  return text;
}

void TradingSession::LogAutomationSnapshots() {
  // The end of the login sequence: the settings, then the automatic orders;
  // an account that works floating gets its floating panel now.
  handler_.Log().TradeLog(3004, TradeSettingsText(options_));
  desk_.LogAutomationSnapshots();
  BuildOrderKeyLabels();
  if (options_.floatUI) {
    floating_ = false;
    FloatClick(false);
  }
}

void TradingSession::FillContractDefaults(CContractInfo& info) {
  const std::string ini = PerAccountIni();
  if (ini.empty()) return;
  const std::string code = Field(info.InstrumentID, sizeof info.InstrumentID);
  std::size_t n = 0;
  while (n < code.size() && !(code[n] >= '0' && code[n] <= '9')) ++n;
  const std::string product = code.size() > 6 ? code : code.substr(0, n);
  info.DefaultOpenVolume = static_cast<int>(GetPrivateProfileInt("DefVol", product.c_str(), 1, ini.c_str()));
  info.DefaultCloseVolume = static_cast<int>(GetPrivateProfileInt("DefCloseVol", product.c_str(), 0, ini.c_str()));
  // The automatic stop distances are the handler's, read once and held in range.
}

void TradingSession::OrdersChanged() {
  handler_.RefillOrderList();
  RefillLists();
}

void TradingSession::TradeMarksChanged() { PostMessage(window_, kUmTradeContractsMsg, 0, 0); }

void TradingSession::TradePeriodicWork() {
  handler_.CheckRefresh();
  desk_.Automation().Tasks().CheckTaskTimeouts();
  RefreshFlaggedPositions();
  desk_.Automation().Conditions().FireTimedConditionOrders();
}

void TradingSession::OnTradeEvent(WPARAM wParam, LPARAM lParam) {
  const int before = handler_.Model().connectionState;
  handler_.OnTradeEvent(wParam, lParam);
  // An openable-volume query on its way when the connection drops is never
  // answered: the note stops saying it waits (the trader may ask again).
  if (LOWORD(wParam) == teConnectState && before >= 0 && handler_.Model().connectionState < 0 &&
      sessionkit::S(view_->entry->note->text()) == "正在查询可开数量...")
    view_->entry->note->clear();
}

void TradingSession::RefreshFlaggedPositions() {
  if (handler_.Model().page < 12) return;
  if (++flaggedCounter_ < 3) return;
  flaggedCounter_ = 0;
  auto& dll = TraderDll();
  if (dll.QuerySinglePosition == nullptr) return;
  std::map<std::string, int> asks;
  for (InvestorPosition_Lite& p : desk_.Book().Entries()) {
    if (p.refreshFlag == 0) continue;
    const std::string code = Field(p.contract, sizeof p.contract);
    const std::string key = code + p.direction + p.hedge;
    // A reply whose volume never fits the book (or that never comes) is not
    // asked for the whole session: the next position list sets the averages.
    int& asked = asks[key];
    if (asked == 0) asked = singleAsks_[key] + 1;
    if (asked > kSingleQueryLimit) {
      p.refreshFlag = 0;
      continue;
    }
    dll.QuerySinglePosition(code.c_str(), p.direction, p.hedge, 1);
  }
  // A position no longer flagged starts counting afresh.
  singleAsks_ = std::move(asks);
}

// ---- PositionHost.

bool TradingSession::ExchangeUsesCloseToday(const std::string& exchange) {
  return TraderDll().ProcessCloseToday != nullptr && TraderDll().ProcessCloseToday(exchange.c_str()) != 0;
}

std::uint32_t TradingSession::FindQuoteItem(const std::string& contract) {
  std::uint32_t item = 0;
  return market_.FindInstrument(contract, &item) ? item : kNoQuoteItem;
}

std::int32_t TradingSession::TradeDate() {
  char date[16] = {};
  if (TraderDll().GetTradeDate == nullptr) return 0;
  TraderDll().GetTradeDate(date, sizeof date);
  return static_cast<std::int32_t>(std::strtol(date, nullptr, 10));
}

}  // namespace tradeui
