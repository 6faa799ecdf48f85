/*
 * Builds the panel's own pages on first need and runs its dialogs modally, between the trading
 * session, the market and the panel view. The constructor hooks into the view, and the destructor
 * takes the hooks back if the view still lives. After a layout of the view, laidOut shows the page
 * that matches the current page number and hides the others. Texts and bank changes that arrive
 * before their page exists are kept and replayed when it is built. The dialogs get their context
 * from the session's state at the moment they open, and the stop dialog can be reached by fills
 * while it runs.
 */
#include "tradeui/TradePanelPages.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdlib>

#include "controls/PlainNumbers.h"
#include "core/CTime32.h"
#include "platform/clock/Clock.h"
#include "platform/profile/Profile.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinMessages.h"
#include "trade/AutoOrderText.h"
#include "trade/PositionStops.h"
#include "trade/TradeContracts.h"
#include "trade/TraderDll.h"
#include "tradeui/AutoOrderCheck.h"
#include "tradeui/BankTransferPage.h"
#include "tradeui/ConditionOrderDialog.h"
#include "tradeui/ConditionOrderPage.h"
#include "tradeui/HelpLink.h"
#include "tradeui/MarginCentreForm.h"
#include "tradeui/QueryPage.h"
#include "tradeui/StopOrderDialog.h"
#include "tradeui/TradeOptionsDialog.h"
#include "tradeui/TradingSession.h"

namespace tradeui {

using autoorder::FieldView;
using platform::GBK;
using platform::GbkToUtf8;

namespace {

// Runs a dialog modally through the dialog host (a script in tests). It is a
// modal dialog of the main window: the window's modal flag keeps its keys
// from the quote hot keys and the keyboard wizard while it is shown.
int RunDialog(QDialog& dialog) {
  const platform::ModalDialogCall call{dialog.objectName().toStdString(), dialog.windowTitle().toStdString(), 0,
                                       &dialog};
  struct FlagScope {
    // The earlier value is put back rather than 0, so a dialog opened from another dialog does not
    // clear the flag while the outer one is still shown.
    unsigned char previous = platform::ModalFlag();
    FlagScope() { platform::ModalFlag() = 1; }
    ~FlagScope() { platform::ModalFlag() = previous; }
  } modal;
  return platform::RunModalDialog(call, [&dialog] { return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL; });
}

// Accepts null for a page that was not built. A hidden box leaves the old geometry alone; a
// visible one also raises the page, because it shares its area with other children of the view.
void Place(QWidget* w, const Box& b) {
  if (w == nullptr) return;
  if (!b.visible) {
    w->hide();
    return;
  }
  w->setGeometry(b.x, b.y, b.w, b.h);
  w->show();
  w->raise();
}

}  // namespace

TradePanelPages::TradePanelPages(TradingSession& session, TradeMarket& market, TradeOptions& options, int& uiMode)
    : session_(session), market_(market), options_(options), uiMode_(uiMode) {
  TradePanelView& v = session_.View();
  // view_ is a QPointer, which turns null when the view is deleted; the destructor relies on that.
  view_ = &v;
  TradeSessionModel& model = session_.Model();
  check_ = std::make_unique<AutoOrderCheck>(model, session_.Handler().Log(), session_.Desk(),
                                            [this](std::uint32_t item) { return decimals(item); });
  // The pages the view leaves to others; the widgets come when first needed.
  v.ownedPages.insert(22);
  v.ownedPages.insert(17);
  v.ownedPages.insert(16);
  queryIntervalMs_ = QueryIntervalMs(session_.InstallIni());
  passwordChangeAllowed_ = GetPrivateProfileInt("UI", "ChangeP", 1, session_.InstallIni().c_str()) != 0;
  // The query note and memo belong to the queries page, other texts to the bank page. Until the
  // page exists the map keeps one entry per control, so a later text replaces an earlier one.
  v.onOtherText = [this](TradeText control, const std::string& utf8, TextColor color) {
    const bool query = control == TradeText::kQueryNote || control == TradeText::kQueryMemo;
    QueryPage* page = query ? queryPage_ : nullptr;
    BankTransferPage* bank = query ? nullptr : bankPage_;
    if (page != nullptr) return page->SetText(control, utf8, color);
    if (bank != nullptr) return bank->SetText(control, utf8, color);
    (query ? queryTexts_ : bankTexts_)[control] = {utf8, color};
  };
  // A flag is enough here: however many changes come before the page is built, BankPage reports
  // them to it once.
  v.onBanksChanged = [this] {
    if (bankPage_ != nullptr)
      bankPage_->BanksChanged();
    else
      banksPending_ = true;
  };
  v.onLaidOut = [this] { laidOut(); };
}

TradePanelPages::~TradePanelPages() {
  // A view that outlives the session must not reach its parts any more (in
  // the program the frame deletes the view first).
  QObject::disconnect(positionsClick_);
  if (view_.isNull()) return;
  view_->onLaidOut = nullptr;
  view_->onOtherText = nullptr;
  view_->onBanksChanged = nullptr;
}

AutoOrderCheckPage* TradePanelPages::CheckPage() {
  if (checkPage_ != nullptr) return checkPage_;
  checkPage_ = new AutoOrderCheckPage(session_.View().CheckPage(), *check_);
  checkPage_->onExit = [this] { session_.Handler().ExitPressed(); };
  // Follows the selection only while the option for it is on and the session has set the hook;
  // both are looked at on each call, not when the page is built.
  checkPage_->onSelectInstrument = [this](std::uint32_t item) {
    // A position of an instrument outside the markets has no view to show.
    if ((item >> 24) == 0xFF || !options_.syncContract || !session_.onShowContract) return;
    session_.onShowContract(item);
  };
  return checkPage_;
}

ConditionOrderPage* TradePanelPages::ConditionPage() {
  if (conditionPage_ != nullptr) return conditionPage_;
  // The rights and the decimals go in as functions, so the page asks the market each time instead
  // of keeping a value from the moment it was built.
  ConditionPageContext c{
      session_.Model(),
      session_.Handler().Log(),
      session_.Desk(),
      [this](std::uint32_t item) { return decimals(item); },
      [this] { return (market_.Rights() & 0x08) != 0; },
      [this](const CContractInfo& contract, int index) { return modifyConditionOrder(contract, index); },
      [this](const std::string& code) {
        // The box is written only if the code differs, so choosing an order of the contract
        // already entered does not disturb the order panel.
        QComboBox* box = session_.View().entry->contract;
        if (box->currentText().toStdString() != code) box->setCurrentText(QString::fromStdString(code));
      }};
  conditionPage_ = new ConditionOrderPage(&session_.View(), c);
  // Built hidden; laidOut shows it when its page number comes up. The same holds for the bank and
  // queries pages.
  conditionPage_->hide();
  return conditionPage_;
}

BankTransferPage* TradePanelPages::BankPage() {
  if (bankPage_ != nullptr) return bankPage_;
  bankPage_ = new BankTransferPage(&session_.View(), session_.Model(), queryIntervalMs_);
  bankPage_->hide();
  // Replays once what came in before the page existed, then empties the store. From here on the
  // hooks set in the constructor find bankPage_ and pass things on directly.
  if (banksPending_) bankPage_->BanksChanged();
  banksPending_ = false;
  for (const auto& [control, text] : bankTexts_) bankPage_->SetText(control, text.first, text.second);
  bankTexts_.clear();
  return bankPage_;
}

QueryPage* TradePanelPages::Queries() {
  if (queryPage_ != nullptr) return queryPage_;
  // The hook, when set, takes the place of the session's own refill; the choice is made at each
  // call.
  auto refreshLists = [this] {
    if (session_.refreshOrderListsHook)
      session_.refreshOrderListsHook();
    else
      session_.RefillLists();
  };
  QueryPageContext q{session_.Model(),
                     session_.Handler(),
                     static_cast<std::uint32_t>(queryIntervalMs_),
                     passwordChangeAllowed_,
                     [this] { return market_.TradingHoursNow(); },
                     refreshLists,
                     [this] {
                       if (stopDialog_ != nullptr) stopDialog_->reject();
                     },
                     [this] { session_.FocusOrderPanel(); },
                     [this] { session_.FocusTradePanel(); }};
  queryPage_ = new QueryPage(&session_.View(), std::move(q));
  queryPage_->hide();
  for (const auto& [control, text] : queryTexts_) queryPage_->SetText(control, text.first, text.second);
  queryTexts_.clear();
  return queryPage_;
}

int TradePanelPages::decimals(std::uint32_t item) const { return market_.PriceDecimals(item); }

void TradePanelPages::refreshLists(bool manual) { Queries()->RefreshLists(manual); }

// Runs at the end of the view's layout, when the geometry is final. The pages needed are built by
// the Place calls, so the later steps may use the matching pointer without a null test.
void TradePanelPages::laidOut() {
  TradePanelView& v = session_.View();
  const PanelGeometry& g = v.Geometry();
  const int page = v.Page();
  if (g.checkPage.visible) {
    // Leaves 26 pixels for the text line above the list and 36 for the buttons below it. The three
    // buttons are 64 wide and 70 apart: a width of 600 puts them at 198, 268 and 338. The view has
    // already placed its confirm button for a page without the other two, so it is moved here.
    const int w = g.checkPage.w, h = g.checkPage.h;
    AutoOrderCheckPage* check = CheckPage();
    check->setGeometry(0, 26, w, std::max(0, h - 26 - 36));
    check->show();
    v.checkConfirm->setGeometry(w / 2 - 102, h - 30, 64, 24);
    check->deleteAll->setGeometry(w / 2 - 32, h - 30, 64, 24);
    check->exit->setGeometry(w / 2 + 38, h - 30, 64, 24);
  }
  // A page not built yet has nothing to hide.
  Place(page == 22 ? ConditionPage() : conditionPage_, page == 22 ? g.lists : Box{});
  Place(page == 17 ? BankPage() : bankPage_, page == 17 ? g.pageControl : Box{});
  Place(page == 16 ? Queries() : queryPage_, page == 16 ? g.pageControl : Box{});
  // Each login starts the queries page afresh: tab 0 with the day's date.
  if (page < 12) queriesFresh_ = false;
  // A page number below 12 clears the flag, so the reset happens on the first showing after that.
  // Going from the queries to another page of 12 or above and back keeps what the trader had
  // there.
  if (page == 16 && !queriesFresh_) {
    queriesFresh_ = true;
    queryPage_->Reset();
  }
  if (page == 22) conditionPage_->Refill();
  if (page == 17) {
    static bool named = false;
    if (!named && TraderDllBound() && TraderDll().GetNameOfTradeSystem != nullptr) {
      char name[64] = {};
      TraderDll().GetNameOfTradeSystem(name, sizeof name);
      bankPage_->SetTradeSystemName(GbkToUtf8(std::string(FieldView(name, sizeof name))));
    }
    bankPage_->TabChanged();
  }
}

void TradePanelPages::FillCheckList() { CheckPage()->Fill(); }

// Nothing is done for a hidden page, since laidOut refills it when it is shown; on a tab other
// than 0 the list of orders is not the one in view.
void TradePanelPages::ConditionOrdersChanged() {
  // A page not built yet is filled when it is first shown.
  if (conditionPage_ != nullptr && conditionPage_->isVisible() && conditionPage_->Tab() == 0) conditionPage_->Refill();
}

// Made afresh for each dialog, so the hedge flag and default price are those in force when it
// opens.
ConditionDialogContext TradePanelPages::conditionContext() {
  auto decimalsOf = [this](std::uint32_t item) { return decimals(item); };
  auto quote = [this](std::uint32_t item, double* bid, double* ask) {
    // Quotes hold undivided prices; the divisor turns them into real ones. Without a quote both
    // sides come out as 0.
    const STKREAL* q = market_.LiveQuote(item);
    const double d = market_.PriceDivisor(item);
    *bid = q ? q->bids[0].price / d : 0;
    *ask = q ? q->asks[0].price / d : 0;
  };
  return ConditionDialogContext{session_.Model(),
                                session_.Handler().Log(),
                                session_.Desk().Automation().Conditions().Orders(),
                                session_.PerAccountIni(),
                                session_.InstallIni(),
                                options_.hedgeFlag,
                                options_.defaultPrice,
                                decimalsOf,
                                quote,
                                HelpAddress(session_.InstallIni(), "ConditionOrder")};
}

// A negative index opens nothing and counts as not changed; otherwise true means the trader closed
// the dialog with OK.
bool TradePanelPages::modifyConditionOrder(const CContractInfo& contract, int index) {
  ConditionOrderDialog dialog(session_.View().window(), conditionContext());
  if (index >= 0)
    dialog.SetOrder(&contract, index);
  else
    return false;
  return RunDialog(dialog) == IDOK;
}

// Takes contract, price and volume from the order panel, checks them in that order and opens the
// dialog with them filled in. Only after OK are the orders saved and the condition-order page
// brought up; a cancelled dialog leaves the order panel's entries as they were.
void TradePanelPages::NewConditionOrder(bool buy, char offset) {
  if ((market_.Rights() & 0x08) == 0) {
    ::MessageBox(0, "您没有使用条件单的权限。  ", "警告", MB_ICONWARNING);
    return;
  }
  // The entries of the order panel the trader sees: the standard one, or
  // the keyboard panel in every other mode.
  TradePanelView& v = session_.View();
  const bool standard = uiMode_ == kUiStandard;
  const QComboBox& contractBox = standard ? *v.entry->contract : *v.keyboard->contract;
  const QLineEdit& priceBox = standard ? *v.entry->price : *v.keyboard->price;
  const QLineEdit& volumeBox = standard ? *v.entry->volume : *v.keyboard->volume;
  const std::string code = contractBox.currentText().toStdString();
  const std::string price = priceBox.text().toStdString();
  // A refusal gives the keys back to the order panel.
  const auto refuse = [this](const char* text) {
    ::MessageBox(0, text, "提示", MB_ICONINFORMATION);
    session_.FocusOrderPanel();
  };
  if (code.empty()) return refuse("请先选择合约。  ");
  static const char* const words[4] = {"对手价", "挂单价", "涨停价", "跌停价"};
  // The four price words go into the dialog as text and skip both the number check and the tick
  // check.
  bool word = false;
  for (const char* w : words) word |= price == w;
  double value = 0;
  if (!word && !(controls::ParsePlainDecimal(price, &value) && value > 0.0001))
    return refuse("请填入正确的下单价格。  ");
  const CContractInfo* contract = FindContractInfo(session_.Model().contracts, GBK(code));
  if (contract == nullptr) return refuse("指定的合约不存在或不可交易。  ");
  // Rounds the price down to a whole number of ticks and compares. With a tick of 0.2, 10.3 gives
  // 51.5 ticks, so 51 * 0.2 = 10.2, which is 0.1 off and refused; 10.4 gives 52 and passes. The
  // 0.0000001 keeps a quotient such as 51.99999999 from falling to 51. A contract without a tick
  // size is not checked.
  if (!word && contract->PriceTick > 0 &&
      std::abs(value - std::floor(value / contract->PriceTick + 0.0000001) * contract->PriceTick) > 0.0001) {
    char text[128];
    std::snprintf(text, sizeof text, "下单价格应为 %.*f 的倍数。  ", decimals(contract->Item), contract->PriceTick);
    return refuse(text);
  }
  // The volume goes into the dialog as typed or not at all: "3,5" is no 3.
  int volume = 0;
  if (!controls::ParsePlainCount(volumeBox.text().toStdString(), &volume) || volume < 1 || volume > 32767)
    return refuse("下单数量应在 1 到 32767 手之间。  ");
  ConditionOrderDialog dialog(session_.View().window(), conditionContext());
  // '0' becomes 0, '1' becomes 2 and any other offset 1.
  const int offsetCode = offset == '0' ? 0 : offset == '1' ? 2 : 1;
  dialog.SetNewOrder(contract, buy ? 0 : 1, offsetCode, price, volume);
  if (RunDialog(dialog) != IDOK) return;
  session_.Desk().Automation().Conditions().SaveConditionOrders();
  session_.ResetOrderPanelAsAfterOrder();
  // ConditionPage() builds the page if need be, and only after this line may conditionPage_ be
  // used directly. The refill comes last so that the list holds the new order when it takes the
  // focus.
  ConditionPage()->SelectTab(0);
  session_.ShowTradePage(4);
  conditionPage_->Refill();
  conditionPage_->List()->setFocus();
}

// Opens the stop editor for one position and stays until it closes. An index out of range, an
// empty position or another direction than '2' or '3' ends it without a message; a missing right
// or an item outside the markets is told to the trader.
void TradePanelPages::ShowStopOrderDialog(int index) {
  PositionBook& book = session_.Desk().Book();
  if (index < 0 || index >= static_cast<int>(book.Entries().size())) return;
  if ((market_.Rights() & 0x04) == 0) {
    ::MessageBox(0, "您没有使用止损止盈的权限。  ", "警告", MB_ICONWARNING);
    return;
  }
  // A copy, because trade events handled in the dialog's loop can change the book while this
  // method is still running.
  const InvestorPosition_Lite entry = book.Entries()[std::size_t(index)];
  if (entry.volume <= 0 || (entry.direction != '2' && entry.direction != '3')) return;
  if ((entry.item >> 24) == 0xFF) {
    ::MessageBox(0, "该合约不存在或不可交易。  ", "提示", MB_ICONINFORMATION);
    return;
  }
  const CContractInfo* contract = book.ContractOf(entry);
  const std::uint32_t item = entry.item;
  // Reads the quote anew at each call, so the editor sees the price of that moment; 0 means there
  // is no quote.
  auto lastPrice = [this, item] {
    const STKREAL* q = market_.LiveQuote(item);
    return q ? q->last / static_cast<double>(market_.PriceDivisor(item)) : 0.0;
  };
  const int tradeDate = std::atoi(session_.Model().tradingDay.c_str());
  // Puts together local time, trading day and last price when it is called, not when the dialog
  // opens.
  auto stamp = [lastPrice, tradeDate] {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return StopStamp{CTime32(st).GetValue(), tradeDate, lastPrice()};
  };
  StopEditorServices services{book, session_.Handler().Log(), lastPrice, stamp, options_.stopExpiredDefault};
  // Without a contract record the default volume is 0, and the tick size below likewise.
  StopOrderEditor editor(services, index, contract ? contract->DefaultCloseVolume : 0);
  editor.Start();
  StopOrderDialog dialog(session_.View().window(), editor, decimals(item), tradeDate);
  dialog.SetPriceTick(contract ? contract->PriceTick : 0);
  dialog.SetHelpAddress(HelpAddress(session_.InstallIni(), "StopOrder"));
  book.stopDialog = OpenStopDialog{true, entry.item, entry.direction, entry.hedge};
  // Points to a local object, so it has to be null again before this method returns. While it is
  // set, PositionFilled passes fills on to the dialog.
  stopDialog_ = &dialog;
  const std::string key = std::string(FieldView(entry.contract)) + "|" + entry.direction + "|" + entry.hedge;
  // Opening is logged with 3 and closing with 4, both with the same key of contract, direction and
  // hedge flag. The contract is left in GBK, which is why the Chinese part is converted before
  // they are joined.
  session_.Handler().Log().TradeLog(3009, GBK("3|手动修改|") + key);
  RunDialog(dialog);
  stopDialog_ = nullptr;
  book.stopDialog = OpenStopDialog{};
  session_.Handler().Log().TradeLog(3009, GBK("4|手动修改|") + key);
  // Done after OK and cancel alike.
  session_.RefillLists();
}

void TradePanelPages::PositionFilled(const InvestorPosition_Lite& entry, const StopOrder& added) {
  if (stopDialog_ != nullptr) stopDialog_->PositionChanged(entry, added);
}

bool TradePanelPages::ShowOptionsDialog() {
  // Without a bound trader library, or with one that lacks this function, the number is 0.
  const int backend =
      TraderDllBound() && TraderDll().GetShortNameOfTradeSystem ? TraderDll().GetShortNameOfTradeSystem(nullptr, 0) : 0;
  OptionsDialogContext ctx{options_,
                           uiMode_,
                           session_.Model(),
                           session_.PerAccountIni(),
                           session_.InstallIni(),
                           session_.Handler().AccountFile("OptionShortcut.dat"),
                           backend};
  char help[256] = {};
  GetPrivateProfileString("Help", "HelpAddress", "", help, sizeof help, session_.InstallIni().c_str());
  ctx.helpAddress = platform::GbkToUtf8(help);
  ctx.openAddress = session_.View().onOpenAddress;
  TradeOptionsDialog dialog(session_.View().window(), ctx);
  return RunDialog(dialog) == IDOK;
}

// Shown modally and freed when the trader closes it; the trade events that
// come meanwhile are handled in its loop. The centre's address is the
// installation's setting; none is built in.
void TradePanelPages::ShowMarginForm(const CfmmcLoginInfo& info) {
  char base[512] = {};
  GetPrivateProfileString("Config", "CfmmcAddress", "", base, sizeof base, session_.InstallIni().c_str());
  MarginCentreForm form(session_.View().window(), info, market_.BuildNumber(), std::string(base));
  RunDialog(form);
}

}  // namespace tradeui
