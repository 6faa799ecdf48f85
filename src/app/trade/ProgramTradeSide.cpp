/*
 * Joins the main window to the trading session. Calls about the panel, orders and positions are
 * forwarded to session_ and do nothing or answer zero, false or empty while it is null; the link
 * and library calls go to global functions and need no session. CreatePanel sets up the market
 * tables first and then the session, which takes over widgets that PrepareWidgets may have made
 * earlier. Contracts cross this boundary as packed 32-bit values, made with STKPTR::Value and read
 * back with STKPTR::FromValue. The callbacks hold the frame by reference, so the frame must
 * outlive them.
 */
#include "app/trade/ProgramTradeSide.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QResizeEvent>
#include <algorithm>

#include "app/TMFrame.h"
#include "controls/EditCues.h"
#include "info/ServerMessages.h"
#include "market/CMarketMerger.h"
#include "market/TDataIO.h"
#include "market/UtilSettings.h"
#include "pages/ViewHistory.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinApi.h"
#include "trade/TradeLink.h"
#include "trade/TraderDll.h"
#include "tradeui/TradePanelView.h"
#include "tradeui/TradingSession.h"

namespace app {

namespace {

// Works on its own copy, so the caller's settings string keeps its backslashes: "a\b\" comes back
// as "a/b/".
std::string ForwardSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares the types
// behind the unique_ptr members, and deleting those needs the full types.
ProgramTradeSide::ProgramTradeSide() = default;
// Members die in reverse order of declaration: session_ goes before market_, whose tables it was
// given. Keep that order in the header.
ProgramTradeSide::~ProgramTradeSide() = default;

void ProgramTradeSide::PrepareWidgets(TMFrame& frame) {
  // A second call must not replace widgets still waiting in made_, and once the session exists
  // there is nobody left to take them.
  if (session_ || made_) return;
  made_ = std::make_unique<tradeui::PanelWidgets>(&frame);
}

void ProgramTradeSide::CreatePanel(TMFrame& frame) {
  // The first panel stays: running on would replace market_ under the session that was built with
  // it.
  if (session_) return;
  frame_ = &frame;
  market_ = std::make_unique<tradeui::MarketTables>();
  market_->setOrderContract = [&frame](std::uint32_t item) {
    // The panel's "no contract" value becomes the frame's own empty instrument, which has market
    // 255; any other value is unpacked as it is.
    frame.SetOrderContract(item == tradeui::kNoOrderContract ? STKPTR{255, 255, 0xFFFF} : STKPTR::FromValue(item));
  };
  market_->setTitle = [&frame](const std::string& utf8) { frame.setWindowTitle(QString::fromStdString(utf8)); };
  // The page area gives room to the docked panel: the frame fits it again.
  market_->panelChanged = [&frame] {
    // Old and new size are equal on purpose. Calling resize() with the present size would deliver
    // no event, so one is sent directly; sendEvent returns after handling it, which is why it may
    // live on the stack.
    QResizeEvent event(frame.size(), frame.size());
    QCoreApplication::sendEvent(&frame, &event);
  };
  // The panel's own close hides it too: the trade item and button follow,
  // so the next press shows it again.
  market_->panelHidden = [&frame] { frame.TradePanelShownChanged(false); };
  TradeSessionPaths paths;
  paths.dataPrefix = ForwardSlashes(Settings().userFolder);
  // made_ is null after the move, and it is also null here if PrepareWidgets never ran, so the
  // session has to accept both cases. The table callbacks are set above so that they are in place
  // from the session's construction on.
  session_ = std::make_unique<tradeui::TradingSession>(&frame, frame.Handle(), *market_, paths, std::move(made_));
  // The order panels' contract is shown or located by the active view, and
  // the one-click layout takes the active view's instrument.
  session_->onShowContract = [&frame](std::uint32_t item) {
    // The active view is looked up at each call, so the handler follows page changes; with no
    // pages or no view the request is dropped.
    PageView* active = frame.Pages() ? frame.Pages()->ActiveView() : nullptr;
    if (active == nullptr) return;
    const STKPTR instrument = STKPTR::FromValue(item);
    if (active->Kind() == VIEW_TREND || active->Kind() == VIEW_KLINE) {
      // The instrument's market doubles as its block here, and it is set before the command that
      // brings the instrument.
      active->SetCurrentBlock(instrument.market);
      active->HandleCommand(1, instrument, instrument.market, 0);
    } else if (active->Kind() == VIEW_REPORT) {
      active->Call(ViewCall::kLocateStock, item);
    }
  };
  session_->activeInstrument = [&frame]() -> std::uint32_t {
    PageView* active = frame.Pages() ? frame.Pages()->ActiveView() : nullptr;
    // Market 255 marks a view without an instrument. It is turned into the panel's own "none"
    // value, the reverse of what setOrderContract does above.
    if (active == nullptr || active->Instrument().market == 255) return tradeui::kNoOrderContract;
    return active->Instrument().Value();
  };
  session_->onDisclaimer = [&frame] { info::ShowTradeAdvert(&frame); };
  // The three handlers are set before Create so that it can already call them; the cues come after
  // it because they reach into the session's view.
  session_->Create();
  AddPanelCues(frame);
}

void ProgramTradeSide::AddPanelCues(TMFrame& frame) {
  tradeui::TradePanelView& view = session_->View();
  // The empty contract edits of the standard and keyboard panels show a grey cue.
  if (view.entry != nullptr && view.entry->contract != nullptr)
    controls::InstallCueText(view.entry->contract->lineEdit(), QString::fromUtf8(" 请选择合约"));
  if (view.keyboard != nullptr && view.keyboard->contract != nullptr)
    controls::InstallCueText(view.keyboard->contract->lineEdit(), QString::fromUtf8(" 请选择合约"));
  // The broker's text decides the address: only http(s) leaves the program.
  const HWND owner = frame.Handle();
  controls::InstallTextLinks(
      view.notice,
      [owner](const std::string& address) {
        // The address is tested before the shell is asked. A refused address, no shell host and a
        // failed OpenUrl all end in the same message box. The window handle is captured by value,
        // so this callback doesn't hold the frame.
        platform::ShellHost* shell = platform::CurrentShellHost();
        if (platform::IsWebAddress(address) && shell != nullptr && shell->OpenUrl(address)) return;
        MessageBox(owner, "无法启动浏览器。  ", "错误", MB_OK | MB_ICONERROR);
      },
      [owner] { MessageBox(owner, "链接地址太长。  ", "错误", MB_OK | MB_ICONWARNING); });
}

// Zero before CreatePanel, so a layout pass may ask at any time.
int ProgramTradeSide::DockedPanelHeight() { return session_ ? session_->DockedHeight() : 0; }

int ProgramTradeSide::QuickDealHeight() { return session_ ? session_->QuickDealHeight() : 0; }

void ProgramTradeSide::FocusKeyboardOrderWhenIdle(DWORD idleMs, bool frameActive) {
  if (session_) session_->FocusKeyboardOrderWhenIdle(idleMs, frameActive);
}

void ProgramTradeSide::PlacePanel(int left, int top, int width, int height) {
  if (session_) session_->PlaceInFrame(left, top, width, height);
}

std::vector<std::string> ProgramTradeSide::LinkSubscriptionCodes() {
  LinkSubscription subscriptions[64];
  // Goes in as the room in the array and is read back as the number of entries. The loop checks 64
  // as well, so a larger count can't lead past the array.
  int count = 64;
  CopyLinkSubscriptions(subscriptions, &count);
  std::vector<std::string> out;
  for (int i = 0; i < count && i < 64; ++i) {
    // strnlen stops at the size of the field, so a code that fills it with no closing zero is
    // still read correctly.
    out.emplace_back(subscriptions[i].Code, strnlen(subscriptions[i].Code, sizeof subscriptions[i].Code));
  }
  return out;
}

namespace {
// Unpacks each value and keeps only market and index, since STKMS is built without the class.
// Order and duplicates stay as given.
std::vector<STKMS> Instruments(const std::vector<std::uint32_t>& items) {
  std::vector<STKMS> out;
  for (std::uint32_t v : items) {
    const STKPTR p = STKPTR::FromValue(v);
    out.push_back(STKMS{p.market, p.index});
  }
  return out;
}
}  // namespace

std::vector<STKMS> ProgramTradeSide::PositionInstruments() {
  return session_ ? Instruments(session_->Desk().PositionItems()) : std::vector<STKMS>{};
}

std::vector<STKMS> ProgramTradeSide::ConditionOrderInstruments() {
  return session_ ? Instruments(session_->Desk().ConditionOrderItems()) : std::vector<STKMS>{};
}

// The leading :: picks the global function. Without it the method would call itself without end;
// the same holds for the other link calls below.
void ProgramTradeSide::StartTradeLink() { ::StartTradeLink(); }
void ProgramTradeSide::StopTradeLink() { ::StopTradeLink(); }

void ProgramTradeSide::ClearConditionOrders() {
  if (session_) session_->Desk().Automation().Conditions().RemoveAll();
}

bool ProgramTradeSide::LibraryBound() { return TraderDllBound(); }

std::string ProgramTradeSide::InvestorId() { return session_ ? session_->Model().investorId : std::string(); }

void ProgramTradeSide::StoreTradePanelLayout(const std::string& investor) {
  if (session_) session_->StoreLayoutAtExit(investor);
}

// FinalizeTrader runs even when no panel was ever made; it then gets 0 in place of the window.
void ProgramTradeSide::Finalize() {
  // The session posted to the main window: what it left queued there goes unread.
  FinalizeTrader(session_ && frame_ != nullptr ? frame_->Handle() : 0);
}

// Empties the table but leaves the session and its model alive, so later calls still work and find
// no contracts.
void ProgramTradeSide::FreeContractTable() {
  if (session_) session_->Model().contracts.clear();
}

bool ProgramTradeSide::TradeLogOpen() { return session_ && session_->Handler().Log().IsOpen(); }

void ProgramTradeSide::TradeLog(int code, const std::string& text) {
  if (session_) session_->Handler().Log().TradeLog(code, text);
}

void ProgramTradeSide::SetTradeLinkWindow(HWND window) { ::SetTradeLinkWindow(window); }

bool ProgramTradeSide::TakeLinkContractPick(LinkContractPick* pick) { return ::TakeLinkContractPick(pick); }

void ProgramTradeSide::SendLinkQuote(std::uint32_t instrument, const STKREAL& quote) {
  ::SendLinkQuote(instrument, quote);
}

void ProgramTradeSide::OnTradeEvent(WPARAM wParam, LPARAM lParam) {
  if (session_) session_->OnTradeEvent(wParam, lParam);
}

// The name record is left unnamed because the check needs only the packed instrument and the
// quote.
void ProgramTradeSide::CheckStopsOnTick(const STKPTR& instrument, const STKREAL& quote, const STKNAME&) {
  if (session_) session_->Desk().CheckStopsOnTick(instrument.Value(), quote);
}

int ProgramTradeSide::OrderEntryStyle() { return session_ ? session_->UiMode() : 0; }

const char* ProgramTradeSide::StandardPriceText() {
  // The text is kept in a member because a pointer into a local string would dangle on return. The
  // pointer handed out is good only until the next call, which overwrites it.
  priceText_ = session_ ? session_->StandardPriceText() : std::string();
  return priceText_.c_str();
}

void ProgramTradeSide::RefreshOrderPrice(const STKPTR& instrument, const STKREAL& quote) {
  if (session_) session_->RefreshOrderPrice(instrument.Value(), &quote);
}

void ProgramTradeSide::ToggleTradingPanel() {
  if (session_) session_->ToggleTradingPanel();
}

bool ProgramTradeSide::PanelShown() { return session_ && session_->PanelShown(); }

bool ProgramTradeSide::FloatsPastLogin() { return session_ && session_->FloatsPastLogin(); }

// Asks only whether the panel is collapsed; whether it is on screen is PanelShown's question.
bool ProgramTradeSide::PanelExpanded() { return session_ && !session_->View().Collapsed(); }

bool ProgramTradeSide::HoldsFocus() { return session_ && session_->HoldsFocus(); }

void ProgramTradeSide::FocusKeyboardOrderButtons() {
  if (session_) session_->FocusKeyboardOrderButtons();
}

void ProgramTradeSide::TradePeriodicWork() {
  if (session_) session_->TradePeriodicWork();
}

bool ProgramTradeSide::TradingOpen() { return session_ && session_->TradingOpen(); }

int ProgramTradeSide::AutoLockMinutes() { return session_ ? session_->Options().autoLockSystem : 0; }

void ProgramTradeSide::LockTrading() {
  if (session_) session_->LockClick();
}

void ProgramTradeSide::RemapTradeContracts() {
  if (!session_ || frame_ == nullptr) return;
  // Taken once, before the remapping, so that all codes are resolved against the same minute.
  const unsigned minute = static_cast<unsigned>(frame_->ServerMinute() + 480);
  session_->RemapTradeContracts([minute](const std::string& code) -> std::uint32_t {
    // The futures markets are tried in order and the first one that knows the short code decides.
    // Its record is then exchanged for the one in effect at that minute, or kept if there is none.
    for (int i = 0; i < TDataIO::GetFuturesMarketCount(); ++i) {
      STKNAME* found = TDataIO::FindSecurityByShortCode(code.c_str(), TDataIO::GetFuturesMarket(i));
      if (found == nullptr) continue;
      const STKNAME* inEffect = CMarketMerger::Instance()->FindRecordInEffect(found, minute);
      if (inEffect == nullptr) inEffect = found;
      // The class is put to 0 whatever the record says, the same form SelectOrderContract passes
      // to the session, so that values from both can be compared.
      return STKPTR(inEffect->market, 0, inEffect->codeIndex).Value();
    }
    // No futures market knows this code.
    return kNoQuoteItem;
  });
}

bool ProgramTradeSide::SelectOrderContract(const STKPTR& instrument) {
  // The outside trading program hears of the pick whether or not this one trades.
  if (!instrument.IsNone() && instrument.market < TDataIO::MarketCount()) {
    const STKNAME* name = TDataIO::GetNameRecord(instrument.Value());
    const STKNAME* merged = name != nullptr ? CMarketMerger::Instance()->FindInFuturesMarket(name) : nullptr;
    const STKNAME* contract = merged != nullptr ? merged : name;  // a market in no group is its own
    const STKSHORTCODE* shortCode =
        contract != nullptr
            ? TDataIO::GetShortCodeRecord(STKPTR(contract->market, contract->cls, contract->codeIndex).Value())
            : nullptr;
    // A short code here also means that name is not null: without name, contract and shortCode
    // would both be null. The class test below relies on this.
    if (shortCode != nullptr) {
      const std::string code(shortCode->code, strnlen(shortCode->code, sizeof shortCode->code));
      std::string second;
      // A six-character code of a class 2 record gets a second spelling without its third
      // character: "AB1234" gives "AB234". For other records the second text stays empty.
      if (name->cls == 2 && code.size() == 6) second = code.substr(0, 2) + code.substr(3);
      if (!code.empty()) ::SendLinkContract(code.c_str(), second.c_str());
    }
  }
  // The class is dropped, so records that differ only in class select the same order contract.
  // False means there is no session or it refused the contract.
  return session_ && session_->SelectOrderContract(STKPTR(instrument.market, 0, instrument.index).Value());
}

bool ProgramTradeSide::SetOrderPriceFromView(const STKPTR& instrument, double price) {
  return session_ && session_->SetOrderPriceFromView(STKPTR(instrument.market, 0, instrument.index).Value(), price);
}

void ProgramTradeSide::OrderFromChart() {
  if (session_) session_->OrderFromChart();
}

// Without a session the output arrays are left untouched, so the caller has to initialise them
// first.
void ProgramTradeSide::GetChartTradeMarks(const char* code, const char* secondCode, PositionMark* positions,
                                          int positionRoom, OrderMark* orders, int orderRoom) {
  if (session_) session_->GetChartTradeMarks(code, secondCode, positions, positionRoom, orders, orderRoom);
}

}  // namespace app
