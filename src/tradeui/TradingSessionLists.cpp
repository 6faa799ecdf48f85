// The orders, trades and positions lists of the trading session: their
// wiring, fills, filters, selections into the entry panel, double-clicks
// and menus.
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>

#include "platform/profile/Profile.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"
#include "trade/AutoOrderText.h"
#include "trade/OrderRecordText.h"
#include "tradeui/TradingSession.h"
#include "tradeui/TradingSessionKit.h"

namespace tradeui {

using platform::GBK;
using sessionkit::Field;
using sessionkit::Q;
using sessionkit::S;

namespace {

// The live quotes of the market tables as the positions list reads them.
class SessionQuotes final : public PositionQuotes {
 public:
  // The market is only borrowed. The refill methods build this adapter on the stack for a single
  // fill, so it must not be kept beyond the market it refers to.
  explicit SessionQuotes(TradeMarket& market) : market_(market) {}
  const STKREAL* Quote(std::uint32_t item) override { return market_.LiveQuote(item); }
  std::uint32_t Divisor(std::uint32_t item) override { return market_.PriceDivisor(item); }
  int Decimals(std::uint32_t item) override { return market_.PriceDecimals(item); }

 private:
  TradeMarket& market_;
};

// Item 0 stands for '1', item 1 for '3' and item 2 for anything else. A hedge box may hold fewer
// items, so the caller checks the result against the box's count before selecting it.
int HedgeItem(char hedge) { return hedge == '1' ? 0 : hedge == '3' ? 1 : 2; }

// A null or hidden target leaves the mouse where it is, so callers may pass the result of a search
// that found no button.
void MoveCursorTo(QWidget* w) {
  if (w != nullptr && w->isVisible()) QCursor::setPos(w->mapToGlobal(w->rect().center()));
}

// Shows the menu and blocks until it closes. Id 0 marks a separator and is also the result of a
// dismissed menu, so no real entry may use it. A leading '*' shows the entry checked and is cut
// from its text.
int DefaultMenu(const std::vector<std::pair<int, std::string>>& items, QPoint at) {
  QMenu menu;
  std::vector<std::pair<QAction*, int>> actions;
  for (const auto& [id, text] : items) {
    if (id == 0) {
      menu.addSeparator();
      continue;
    }
    const bool checked = !text.empty() && text[0] == '*';
    QAction* a = menu.addAction(Q(checked ? text.substr(1) : text));
    if (checked) {
      a->setCheckable(true);
      a->setChecked(true);
    }
    actions.emplace_back(a, id);
  }
  QAction* chosen = menu.exec(at);
  // A dismissed menu gives a null action, which matches no entry here and so ends in 0.
  for (const auto& [a, id] : actions)
    if (a == chosen) return id;
  return 0;
}

}  // namespace

// ---- Wiring.

void TradingSession::wireLists() {
  ListsArea& l = *view_->lists;
  // The list menus of this file are shown through runMenu, which takes the id and text pairs and
  // returns the chosen id, or 0 for none.
  runMenu = DefaultMenu;
  l.orders->onFilter = [this](bool on) { SetOrderFilter(on); };
  l.orders->onSideMenu = [this](QPoint at) { OrdersSideMenu(at); };
  // OrdersMenu calls this handler with its own ids less 2, so the button numbers 0 to 5 and that
  // menu's ids 2 to 7 must be changed together.
  l.orders->onButton = [this](int button) {
    switch (button) {
      case 0:
        return CancelSelectedOrders();
      case 1:
        return CancelAllOrders();
      case 2:
        return ModifyOrder();
      case 3:
        return QuickOnOrders(QuickAction::kClose);
      case 4:
        return QuickOnOrders(QuickAction::kReverse);
      case 5:
        return QuickOnOrders(QuickAction::kLock);
      default:
        return handler_.RefreshOrders(true);
    }
  };
  l.orders->list->onCurrentRow = [this](int row) { OrderRowSelected(row); };
  l.orders->list->onDoubleClick = [this](int row, QPoint) { OrderDoubleClick(row); };
  l.orders->list->onContextMenu = [this](QPoint at) { OrdersMenu(at); };
  l.trades->onGrouping = [this](TradeGrouping g) { SetTradeGrouping(g); };
  l.trades->onRefresh = [this] { handler_.RefreshTrades(true); };
  l.trades->list->onCurrentRow = [this](int row) { TradeRowSelected(row); };
  // The passed flag is ignored because the refill asks the positions part itself which choice is
  // on.
  l.positions->onChoice = [this](bool) { RefillPositionRows(); };
  l.positions->onButton = [this](int button) {
    switch (button) {
      case 0:
        return QuickOnPositions(QuickAction::kClose);
      case 1:
        return QuickOnPositions(QuickAction::kReverse);
      case 2:
        return QuickOnPositions(QuickAction::kLock);
      case 3:
        return CloseAllPositions();
      case 4:
        return StopOrderButton();
      default:
        return handler_.RefreshPositions(true);
    }
  };
  l.positions->list->onCurrentRow = [this](int row) { PositionRowSelected(row); };
  l.positions->list->onDoubleClick = [this](int row, QPoint) { PositionDoubleClick(row); };
  l.positions->list->onLeftPress = [this](int row, int column) { PositionPress(row, column); };
  l.positions->list->onContextMenu = [this](QPoint at) { PositionsMenu(at); };
  // Leaving the contract box for a list resolves nothing: picking a row there
  // must not be disturbed by the box's contract.
  focusInLists = [this] {
    // The focus may sit on a child of a list rather than on the list itself, so descendants count
    // too.
    QWidget* focus = QApplication::focusWidget();
    const ListsArea& a = *view_->lists;
    for (QWidget* list : {static_cast<QWidget*>(a.positions->list), static_cast<QWidget*>(a.orders->list),
                          static_cast<QWidget*>(a.trades->list)})
      if (focus != nullptr && (focus == list || list->isAncestorOf(focus))) return true;
    return false;
  };
  // Pages 12 and 13 each keep their own 可撤 choice (tens and units of OrderTag).
  auto laidOut = view_->onPageLaidOut;
  view_->onPageLaidOut = [this, laidOut] {
    // The callback installed before this one was captured above and still runs first; without this
    // call its layout work would be lost.
    if (laidOut) laidOut();
    const int page = handler_.Model().page;
    if (page != 12 && page != 13) return;
    // The tens digit belongs to page 12 and the units digit to page 13. With orderTag 10, page 12
    // shows only the cancellable orders and page 13 shows them all.
    const bool want = (page == 12 ? options_.orderTag / 10 % 10 : options_.orderTag % 10) == 1;
    // The filter is set only when it differs, so laying out a page again with the same choice does
    // not touch the handler.
    if (want != handler_.Model().cancellableFilter) handler_.SetCancellableFilter(want);
  };
  // The order panels' 条件单: a new condition order from the entries of the
  // panel shown, preset as its enabled order buttons say.
  onConditionOrder = [this] {
    if (uiMode_ == kUiStandard) {
      const StandardOrderPanel& e = *view_->entry;
      // The clamp also covers a box with no selection, whose index of -1 takes the first choice.
      const OffsetChoice& o = kOffsetChoices[std::clamp(e.offset->currentIndex(), 0, 4)];
      return pages_->NewConditionOrder(o.buyEnabled, o.offset);
    }
    // Only enabled buttons are counted. A single enabled buy button is enough to preset a buy, and
    // with no button enabled the preset is a sell with offset '1'.
    bool buys = false, opensOrToday = false, others = false;
    for (int i = 0; i < 6; ++i) {
      if (!view_->keyboard->orders[i]->isEnabled()) continue;
      const KeyboardButton& b = kKeyboardButtons[i];
      buys |= b.buy;
      opensOrToday |= b.offset == '0' || b.offset == '3';
      others |= b.offset != '3';
    }
    // Only '3' buttons enabled gives '3', and neither '0' nor '3' enabled gives '1'. Every other
    // mix gives '0': with a '3' and a '1' button enabled, both flags are true and the result is
    // '0'.
    const char offset = !others && opensOrToday ? '3' : !opensOrToday ? '1' : '0';
    pages_->NewConditionOrder(buys, offset);
  };
}

// ---- Fills.

void TradingSession::RefreshOrderLists() {
  RefillOrderRows();
  RefillTradeRows();
  RefillPositionRows();
}

void TradingSession::RefillOrderRows() {
  const TradeSessionModel& m = handler_.Model();
  // The filter control and the rows are both set from the model's flag, so they agree even when
  // the filter was changed elsewhere than on the control.
  view_->lists->orders->SetFilter(m.cancellableFilter);
  view_->lists->orders->list->Model()->SetRows(BuildOrderRows(m.orders, m.cancellableFilter));
}

void TradingSession::RefillTradeRows() {
  const TradeSessionModel& m = handler_.Model();
  // The grouping's numeric value is the index of its button, so the enum and the button array must
  // keep the same order.
  view_->lists->trades->grouping[static_cast<std::size_t>(m.grouping)]->setChecked(true);
  view_->lists->trades->list->Model()->SetRows(BuildTradeRows(m.trades, m.grouping));
}

void TradingSession::RefillPositionRows() {
  PositionsPart& p = *view_->lists->positions;
  // The list shows book entries only under the holdings choice; under the other choice this fill
  // leaves it empty.
  if (!p.Holdings()) {
    p.list->Model()->SetRows({});
    return;
  }
  SessionQuotes quotes(market_);
  p.list->Model()->SetRows(BuildPositionRows(desk_.Book().Entries(), handler_.Model().contracts, quotes));
}

// Redraws a single book entry in place, which spares the list a full refill. This relies on row
// number and book index being the same, as a full refill from the book lays them out.
void TradingSession::positionRowChanged(int index) {
  PositionsPart& p = *view_->lists->positions;
  const auto& book = desk_.Book().Entries();
  if (!p.Holdings()) return;
  // A negative index, or a row count that no longer matches the book, means that one row cannot be
  // replaced on its own, so the whole list is rebuilt.
  if (index < 0 || p.list->RowCount() != static_cast<int>(book.size())) {
    RefillPositionRows();
    return;
  }
  SessionQuotes quotes(market_);
  p.list->Model()->SetRow(
      index, BuildPositionRow(book[static_cast<std::size_t>(index)], index, handler_.Model().contracts, quotes));
}

void TradingSession::UpdatePositionStopColumns(int index) {
  const auto& book = desk_.Book().Entries();
  if (index < 0 || index >= static_cast<int>(book.size())) return;
  const InvestorPosition_Lite& given = book[static_cast<std::size_t>(index)];
  // Entries of the same item, direction and hedge are redrawn together. The kind is not compared,
  // so a today entry and its counterpart of another kind both get new stop columns.
  for (std::size_t i = 0; i < book.size(); ++i) {
    const InvestorPosition_Lite& e = book[i];
    if (e.item == given.item && e.direction == given.direction && e.hedge == given.hedge)
      positionRowChanged(static_cast<int>(i));
  }
}

void TradingSession::SetOrderFilter(bool cancellableOnly) {
  const int page = handler_.Model().page;
  if (page == 12 || page == 13) {
    // Only the shown page's digit changes. With orderTag 11, turning the filter off on page 13
    // keeps the tens digit 1, sets the units digit to 0 and stores 10.
    int tens = options_.orderTag / 10 % 10, units = options_.orderTag % 10;
    (page == 12 ? tens : units) = cancellableOnly ? 1 : 0;
    options_.orderTag = tens * 10 + units;
    // The choice goes to a per-account file, so it is written only once an investor is known;
    // until then it lives in the options alone.
    if (!handler_.Model().investorId.empty())
      WritePrivateProfileString("UI", "OrderTag", std::to_string(options_.orderTag).c_str(), PerAccountIni().c_str());
  }
  // On pages other than 12 and 13 the filter still changes, but nothing is remembered for the next
  // layout.
  handler_.SetCancellableFilter(cancellableOnly);
}

void TradingSession::SetTradeGrouping(TradeGrouping grouping) { handler_.SetTradeGrouping(grouping); }

void TradingSession::ScrollToPosition(std::uint32_t item) {
  TradeListView* list = view_->lists->positions->list;
  const auto& book = desk_.Book().Entries();
  for (int row = 0; row < list->RowCount(); ++row) {
    // A row carries the index of its book entry, and that index is checked against the book before
    // use. The loop does not stop at a match, so with several rows of the item the last one is
    // scrolled to last.
    const int i = list->Model()->Rows()[static_cast<std::size_t>(row)].index;
    if (i >= 0 && i < static_cast<int>(book.size()) && book[static_cast<std::size_t>(i)].item == item)
      list->scrollTo(list->Model()->index(row, 0));
  }
}

// ---- Selection into the entry panel.

void TradingSession::contractToPanel(const std::string& code) {
  // quiet_ is a plain flag and not a counter: this method leaves it false after a write even if
  // the caller had raised it. Callers therefore lower it before coming here. Each case ends by
  // calling its panel's contract exit step directly, outside the quiet stretch.
  switch (uiMode_) {
    case kUiStandard:
    case kUiArbitrage: {
      ContractCombo* c = view_->entry->contract;
      // Equal text is not written again, but the exit step below runs either way, so picking the
      // same contract twice still goes through it.
      if (S(c->currentText()) != code) {
        quiet_ = true;
        c->setEditText(Q(code));
        quiet_ = false;
      }
      StdContractExit(false);
      return;
    }
    case kUiKeyboard: {
      ContractCombo* c = view_->keyboard->contract;
      if (S(c->currentText()) != code) {
        quiet_ = true;
        c->setEditText(Q(code));
        quiet_ = false;
      }
      KbdContractExit(false);
      return;
    }
    default: {
      ContractCombo* c = view_->fast->contract;
      const auto& table = handler_.Model().contracts;
      quiet_ = true;
      for (std::size_t i = 0; i < table.size(); ++i) {
        // The table holds GBK text while the code is UTF-8, hence the conversion. The table
        // position is used as the box's item index, and the count test covers a box filled with
        // fewer items than the table.
        if (Field(table[i].InstrumentID, 8) == GBK(code) && static_cast<int>(i) < c->count())
          c->setCurrentIndex(static_cast<int>(i));
      }
      // Selecting an item replaces the edit text, so the code is written afterwards. A code
      // missing from the table thus still ends up in the box.
      c->setEditText(Q(code));
      quiet_ = false;
      FastContractExit(false);
    }
  }
}

void TradingSession::OrderRowSelected(int row) {
  // The arbitrage mode ignores selections in the orders and trades lists, although contractToPanel
  // could fill its entry panel.
  if (uiMode_ == kUiArbitrage) return;
  const std::string code = view_->lists->orders->list->CellText(row, 1);
  if (!code.empty()) contractToPanel(code);
}

void TradingSession::TradeRowSelected(int row) {
  if (uiMode_ == kUiArbitrage) return;
  const std::string code = view_->lists->trades->list->CellText(row, 1);
  if (!code.empty()) contractToPanel(code);
}

void TradingSession::PositionRowSelected(int row) {
  PositionsPart& p = *view_->lists->positions;
  if (!p.Holdings()) return;
  // The contract is in column 0 here, while the orders and trades lists have it in column 1.
  const std::string code = p.list->CellText(row, 0);
  if (code.empty()) return;
  // Only the fast row also gets a direction and an offset from the position; the other modes take
  // just the contract.
  if (uiMode_ != kUiFast) {
    contractToPanel(code);
    return;
  }
  FastOrderPanel& f = *view_->fast;
  quiet_ = true;
  // The row is turned into its closing order: a row starting with "买" selects the sell item, any
  // other the buy item. An offset column starting with "今" selects 平今, otherwise 平仓.
  f.direction->setCurrentIndex(
      f.direction->findText(Q(p.list->CellText(row, 1).rfind("买", 0) == 0 ? "3.卖出" : "1.买入")));
  f.offset->setCurrentIndex(f.offset->findText(Q(p.list->CellText(row, 2).rfind("今", 0) == 0 ? "2.平今" : "3.平仓")));
  quiet_ = false;
  contractToPanel(code);
  // The volume is written after the contract step, so the contract's default open volume is what
  // remains in the field. An unknown contract leaves the volume as it is.
  if (const CContractInfo* c = FindContract(handler_.Model().contracts, GBK(code)))
    f.volume->setText(QString::number(c->DefaultOpenVolume));
}

// Loads a closing (or, for modify, any) order into the entry panel of mode 0 or 1.
void TradingSession::loadClosingOrder(const std::string& code, bool buy, char offset, int volume, bool closeOnly) {
  // Read once, because it decides both which controls are prepared below and whether the focus and
  // mouse go to the panel or to the quick-deal bar.
  const bool collapsed = view_->Collapsed();
  QWidget* target = nullptr;
  if (uiMode_ == kUiStandard || uiMode_ == kUiArbitrage) {
    StandardOrderPanel& e = *view_->entry;
    // Offset '3' is item 1, '0' is item 0 and anything else is item 2.
    e.offset->setCurrentIndex(offset == '3' ? 1 : offset == '0' ? 0 : 2);
    StdOffsetChange();
    if (S(e.contract->currentText()) != code) {
      quiet_ = true;
      e.contract->setEditText(Q(code));
      quiet_ = false;
    }
    StdContractExit(false);
    // The three fields change under one quiet stretch, and the kind step is then called once by
    // hand, when volume, price and kind are all in place.
    quiet_ = true;
    e.volume->setText(QString::number(volume));
    e.price->clear();
    e.kind->setCurrentIndex(0);
    quiet_ = false;
    StdKindChange();
    target = buy ? static_cast<QWidget*>(e.buy) : e.sell;
    if (!collapsed) {
      e.price->setFocus();
      // For a pure close only the closing side stays enabled, so the loaded order cannot be sent
      // in the opposite direction. This comes after the offset, contract and kind steps so that it
      // has the last word on the buttons.
      if (closeOnly) {
        e.buy->setEnabled(buy);
        e.sell->setEnabled(!buy);
      }
    }
  } else if (uiMode_ == kUiKeyboard) {
    KeyboardOrderPanel& k = *view_->keyboard;
    if (S(k.contract->currentText()) != code) {
      quiet_ = true;
      k.contract->setEditText(Q(code));
      quiet_ = false;
    }
    KbdContractExit(false);
    quiet_ = true;
    k.volume->setText(QString::number(volume));
    k.price->clear();
    k.kind->setCurrentIndex(0);
    quiet_ = false;
    KbdKindChange();
    for (int i = 0; i < 6; ++i) {
      const KeyboardButton& b = kKeyboardButtons[i];
      // A button fits when both direction and offset match. If none does, target stays null and
      // the mouse is not moved. With closeOnly the others are disabled, and OrderPanelKey presses
      // no disabled order button, so the digit keys are held to the fitting one as well.
      const bool fits = b.buy == buy && b.offset == offset;
      if (fits) target = k.orders[static_cast<std::size_t>(i)];
      if (closeOnly && !collapsed) k.orders[static_cast<std::size_t>(i)]->setEnabled(fits);
    }
    if (!collapsed) k.price->setFocus();
  } else {
    return;
  }
  // The bar is brought up to date before the collapsed branch sends the trader to it, so its
  // fields already show this order.
  SyncQuickDealFromPanel(true, true, true);
  if (collapsed && quickDeal_->isVisible()) {
    quickDeal_->price->setFocus();
    for (std::size_t i = 0; i < quickDeal_->buttons.size(); ++i) {
      const QuickDealButton& b = kQuickDealButtons[i];
      // The mouse lands on the bar's button with the same direction and offset; if there is none,
      // only the focus has moved.
      if (b.buy == buy && b.offset == offset) MoveCursorTo(quickDeal_->buttons[i]);
    }
  } else if (!collapsed) {
    MoveCursorTo(target);
  }
}

// ---- Double-clicks.

void TradingSession::PositionDoubleClick(int row) {
  TradeListView* list = view_->lists->positions->list;
  const auto& book = desk_.Book().Entries();
  if (row < 0 || row >= list->RowCount()) return;
  // The row's own index leads to the book entry; both the row and the index are checked, since the
  // list and the book can differ in length.
  const int index = list->Model()->Rows()[static_cast<std::size_t>(row)].index;
  if (index < 0 || index >= static_cast<int>(book.size())) return;
  const InvestorPosition_Lite p = book[static_cast<std::size_t>(index)];
  // Volume already frozen cannot be closed again: 10 held with 4 frozen leaves 6.
  const int available = p.volume - p.frozenVolume;
  const std::string code = platform::GbkToUtf8(Field(p.contract, sizeof p.contract));
  const CContractInfo* info = FindContract(handler_.Model().contracts, Field(p.contract, sizeof p.contract));
  const int closeDefault = info != nullptr ? info->DefaultCloseVolume : 0;
  if (available <= 0) {
    ::MessageBox(window_, kFrozenText, "提示", MB_ICONINFORMATION | MB_TOPMOST);
    RefocusTradePanel();
    return;
  }
  // Only long ('2') and short ('3') entries can be turned into a closing order; any other
  // direction is ignored.
  if (p.direction != '2' && p.direction != '3') return;
  const bool isLong = p.direction == '2';
  const char offset = p.kind == positionkind::kToday ? '3' : '1';
  // With this option the closing tasks are queued and started straight away, without filling a
  // panel. It is tested before the mode, so it also works where the panels below would not be
  // filled. All tasks are added before the start.
  if (options_.fastClosePosition) {
    QuickTasks q = PositionTasks(QuickAction::kClose, book, {index});
    OrderTasks& tasks = desk_.Automation().Tasks();
    for (const OrderScript& t : q.tasks) tasks.Add(t);
    tasks.StartOrderTasks();
    return;
  }
  if (uiMode_ != kUiStandard && uiMode_ != kUiArbitrage && uiMode_ != kUiKeyboard) return;
  options_.hedgeFlag = p.hedge;
  quiet_ = true;
  for (QComboBox* h : {view_->entry->hedge, view_->keyboard->hedge}) {
    const int item = HedgeItem(p.hedge);
    // The standard and keyboard hedge boxes are both set, and a box without that item keeps its
    // selection.
    if (item < h->count()) h->setCurrentIndex(item);
  }
  quiet_ = false;
  // The keyboard panel gets everything available. Otherwise a positive default close volume is
  // used if it fits: with a default of 5, 8 available gives 5 and 3 available gives 3. A default
  // of 0 gives all that is available.
  const int volume =
      uiMode_ == kUiKeyboard ? available : (closeDefault > 0 && available >= closeDefault ? closeDefault : available);
  // Closing takes the opposite side, so a long position loads a sell.
  loadClosingOrder(code, !isLong, offset, volume, true);
}

void TradingSession::OrderDoubleClick(int row) {
  TradeListView* list = view_->lists->orders->list;
  auto& orders = handler_.Model().orders;
  if (row < 0 || row >= list->RowCount()) return;
  const int index = list->Model()->Rows()[static_cast<std::size_t>(row)].index;
  if (index < 0 || index >= static_cast<int>(orders.size())) return;
  // A copy is taken because the question box below lets pushes change the orders, after which a
  // reference into the list could point at another order or at nothing.
  CKaloOrderField o = orders[static_cast<std::size_t>(index)];
  // Status 'p' orders are exempt from the number check because they are removed from the session's
  // own list further down, not cancelled by number.
  if (o.Status != 'p' && o.OrderSysID[0] == 0 && o.OrderRef[0] == 0) {
    ::MessageBox(window_, "由于委托号为空，撤单失败。  ", "失败", MB_ICONERROR | MB_TOPMOST);
    return;
  }
  // Status '5' counts only if part of the order was traded; '0' counts as it is.
  const bool traded = o.Status == '0' || (o.Status == '5' && o.TradedVolume > 0);
  // A traded opening order is turned into its close here and never reaches the cancel step: the
  // return below also holds in modes that load nothing.
  if (options_.clickOrderToClose && o.OffsetFlag == '0' && traded) {
    if (uiMode_ == kUiStandard || uiMode_ == kUiKeyboard) {
      const CContractInfo* info = FindContract(handler_.Model().contracts, Field(o.InstrumentID, 8));
      const bool today = info != nullptr && ExchangeUsesCloseToday(Field(info->ExchangeID, 8));
      const bool bought = tradecode::DirectionOf(o.Direction) == '0';
      // An order that bought 3 loads a sell of 3, with offset '3' where the exchange uses
      // close-today and '1' elsewhere. The last argument is false, so the other order buttons are
      // not disabled.
      loadClosingOrder(platform::GbkToUtf8(Field(o.InstrumentID, 8)), !bought, today ? '3' : '1', o.TradedVolume,
                       false);
    }
    return;
  }
  if (IsOrderCancellable(o)) {
    // With directCancelOrder set, the question is skipped and the double-click itself cancels.
    if (!options_.directCancelOrder &&
        ::MessageBox(window_, "撤销选中的委托吗？  ", "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) {
      RefocusTradePanel();
      return;
    }
    if (o.Status == 'p') {
      // The box let pushes move the book: the kept order is found again, or has gone.
      const int now = FindBookOrder(orders, o);
      if (now < 0) {
        RefocusTradePanel();
        return;
      }
      handler_.Log().TradeLog(
          3008, autoorder::GbkFormat("2||%s|%s|%.3f|%c|%c|%c|%i", Field(o.OrderRef, 13).c_str(),
                                     Field(o.InstrumentID, 8).c_str(), o.Price, tradecode::DirectionOf(o.Direction),
                                     o.OffsetFlag, o.HedgeFlag, o.Volume));
      orders.erase(orders.begin() + now);
      // Rows refer to orders by index, and the erase shifts the later ones, so the list is
      // refilled at once. The opening orders are saved after the removal.
      handler_.RefillOrderList();
      desk_.Automation().Opening().SaveOpeningOrders();
    } else {
      const int r = cancelOrder(o, "手工撤单");
      if (r != 0) {
        // Every failed cancel is logged with its code, but the message box appears only on page
        // 12.
        handler_.Log().TradeLog(3014, autoorder::GbkFormat("1|%i", r));
        if (handler_.Model().page == 12) {
          char text[64];
          std::snprintf(text, sizeof text, "撤单出错 (%i) ", r);
          ::MessageBox(window_, text, "提示", MB_ICONERROR | MB_TOPMOST);
        }
      }
    }
    RefocusTradePanel();
    return;
  }
  ::MessageBox(window_, "撤单失败，委托处于不可撤状态。  ", "失败", MB_ICONERROR | MB_TOPMOST);
  RefocusTradePanel();
}

// ---- Menus.

void TradingSession::OrdersSideMenu(QPoint at) {
  // The star marks the choice now in force, which DefaultMenu shows as a check mark.
  const bool cancellable = handler_.Model().cancellableFilter;
  const int id = runMenu({{1, std::string(cancellable ? "" : "*") + "当日委托(&O)"},
                          {2, std::string(cancellable ? "*" : "") + "可撤单(&C)"}},
                         at);
  // A dismissed menu returns 0 and leaves the filter alone.
  if (id == 1 || id == 2) SetOrderFilter(id == 2);
}

void TradingSession::OrdersMenu(QPoint at) {
  const int id = runMenu({{1, "刷新(&R)"},
                          {0, ""},
                          {2, "撤单(&Q)"},
                          {3, "全部撤单(&A)"},
                          {4, "改单(&M)"},
                          {0, ""},
                          {5, "快捷平仓(&C)"},
                          {6, "快捷反手(&O)"},
                          {7, "快捷锁仓(&L)"}},
                         at);
  if (id == 1) {
    handler_.RefreshOrders(true);
  } else if (id >= 2 && id <= 7) {
    // Ids 2 to 7 become buttons 0 to 5, so the menu and the buttons share one handler: 快捷平仓 is id
    // 5, hence button 3.
    view_->lists->orders->onButton(id - 2);
  }
}

void TradingSession::PositionsMenu(QPoint at) {
  std::vector<std::pair<int, std::string>> items = {{1, "刷新(&R)"}, {0, ""}, {2, "快捷平仓(&C)"}};
  // Reverse, lock and stop orders are offered only under the holdings choice; refresh and quick
  // close are always there.
  if (view_->lists->positions->Holdings()) {
    items.insert(items.end(), {{3, "快捷反手(&O)"}, {4, "快捷锁仓(&L)"}, {0, ""}, {5, "止损止盈(&S)"}});
  }
  switch (runMenu(items, at)) {
    case 1:
      return handler_.RefreshPositions(true);
    case 2:
      return QuickOnPositions(QuickAction::kClose);
    case 3:
      return QuickOnPositions(QuickAction::kReverse);
    case 4:
      return QuickOnPositions(QuickAction::kLock);
    case 5:
      return StopOrderButton();
    default:
      return;
  }
}

}  // namespace tradeui
