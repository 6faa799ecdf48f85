// The order actions of the trading session: cancel, modify, quick close,
// reverse and lock, close all and the stop dialogs behind the lists'
// buttons and menus; and the links from the views to the order panel
// (order contract, picked price, orders from a chart, remapping).
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>

#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"
#include "trade/AutoOrderText.h"
#include "trade/HeldVolume.h"
#include "trade/OrderRecordText.h"
#include "trade/TraderDll.h"
#include "tradeui/TradingSession.h"
#include "tradeui/TradingSessionKit.h"

namespace tradeui {

using platform::GBK;
using sessionkit::Field;
using sessionkit::Q;

// ---- Order actions.

int TradingSession::cancelOrder(CKaloOrderField& order, const char* note) {
  // The request is logged before the library is called, so the log holds it even when the cancel
  // is refused. Logging a refusal is left to the caller, which has the result code.
  handler_.Log().TradeLog(3013, autoorder::GbkFormat("%s|手动", Field(order.OrderRef, sizeof order.OrderRef).c_str()));
  auto& dll = TraderDll();
  // The library is handed this copy and not the entry in the book that `order` refers to.
  const CKaloOrderField copy = order;
  NoteCancelAsked(handler_.Model(), Field(order.OrderRef, sizeof order.OrderRef));
  // A trade library without OrderAction gives -1, which takes the caller down the same path as a
  // refused cancel, since any result but 0 counts as a refusal.
  return dll.OrderAction != nullptr ? dll.OrderAction(&copy, GBK(note).c_str()) : -1;
}

// Cancels the orders at `indexes`: a kept opening order is marked and dropped
// at the end, one with a reference that can be cancelled goes to the library,
// any other counts as not cancellable. The first refusal ends the walk.
bool TradingSession::cancelWalk(const std::vector<int>& indexes, int* notCancellable, int* done) {
  auto& orders = handler_.Model().orders;
  for (int i : indexes) {
    // An index outside the book is passed over and counts in neither total.
    if (i < 0 || i >= static_cast<int>(orders.size())) continue;
    CKaloOrderField& o = orders[static_cast<std::size_t>(i)];
    if (o.Status == 'p') {
      // Only marked here: removing the entry inside the loop would shift the orders that the
      // remaining indexes stand for.
      o.SubStatus = '1';
      ++*done;
    } else if ((o.OrderSysID[0] != 0 || o.OrderRef[0] != 0) && IsOrderCancellable(o)) {
      const int r = cancelOrder(o, "手工撤单");
      if (r != 0) {
        // Opening orders marked earlier in this walk must still go when it ends early, and they go
        // before the message box opens.
        desk_.Automation().Opening().DropCancelledOpeningOrders();
        handler_.Log().TradeLog(3014, autoorder::GbkFormat("1|%i", r));
        // On any other page the refusal shows only in the log.
        if (handler_.Model().page == 12) {
          char text[64];
          std::snprintf(text, sizeof text, "撤单出错 (%i) ", r);
          ::MessageBox(window_, text, "提示", MB_ICONERROR | MB_TOPMOST);
          RefocusOrderPanel();
        }
        return false;
      }
      // Counts requests the library accepted, not confirmed cancels. For a kept opening order, an
      // accepted cancel and a filled order, the walk ends with done = 2 and notCancellable = 1.
      // Both counters are only added to, so the caller starts them at 0.
      ++*done;
    } else {
      ++*notCancellable;
    }
  }
  desk_.Automation().Opening().DropCancelledOpeningOrders();
  return true;
}

void TradingSession::CancelSelectedOrders() {
  const std::vector<int> selected = view_->lists->orders->list->SelectedIndexes();
  if (selected.empty()) {
    ::MessageBox(window_, "请先选择需要撤单的委托。  ", "提示", MB_ICONINFORMATION | MB_TOPMOST);
    RefocusTradePanel();
    return;
  }
  int notCancellable = 0, done = 0;
  // After a refusal there is no summary: cancelWalk has already logged it and, on page 12, shown
  // it.
  if (!cancelWalk(selected, &notCancellable, &done)) return;
  const std::string text = CancelOutcomeText(notCancellable, done);
  if (!text.empty()) {
    ::MessageBox(window_, text, "失败", MB_ICONERROR | MB_TOPMOST);
    RefocusTradePanel();
  }
}

void TradingSession::CancelAllOrders() {
  // Takes every index of the book as it stands now; cancelWalk checks each one again against the
  // current size. Neither the counts nor the result are used, so orders that cannot be cancelled
  // raise no box here, unlike in CancelSelectedOrders.
  std::vector<int> all(handler_.Model().orders.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  int notCancellable = 0, done = 0;
  cancelWalk(all, &notCancellable, &done);
}

void TradingSession::ModifyOrder() {
  // Modifying means cancelling the old order and loading what is left of it into the order panel.
  // With several orders selected, only the first is taken.
  TradeListView* list = view_->lists->orders->list;
  const std::vector<int> selected = list->SelectedIndexes();
  auto& orders = handler_.Model().orders;
  if (selected.empty() || selected.front() < 0 || selected.front() >= static_cast<int>(orders.size())) {
    ::MessageBox(window_, "请先选择需要修改的委托。  ", "提示", MB_ICONINFORMATION | MB_TOPMOST);
    RefocusTradePanel();
    return;
  }
  // The book may move under every box below: the order is used as a copy,
  // and its state is taken from the book again after a box.
  CKaloOrderField order = orders[static_cast<std::size_t>(selected.front())];
  if (order.Status == '0' || order.Status == '5') {
    // Nothing to cancel: the order is only loaded.
  } else if (order.Status == 'p') {
    // A kept opening order needs no call to the library. The mark takes effect at the end of the
    // method, once its values have been loaded from the copy.
    orders[static_cast<std::size_t>(selected.front())].SubStatus = '1';
  } else {
    // The question comes up only when both numbers are empty. Answering yes does not skip the
    // cancel, which is still tried below.
    if (order.OrderSysID[0] == 0 && order.OrderRef[0] == 0 &&
        ::MessageBox(window_, "需要修改的委托编号为空，无法撤单。是否继续修改？  ", " 确认",
                     MB_YESNO | MB_ICONWARNING | MB_TOPMOST) != IDYES)
      return;
    // If the order has left the book in the meantime, the earlier copy is used on with its last
    // known state.
    if (const int now = FindBookOrder(orders, order); now >= 0) order = orders[static_cast<std::size_t>(now)];
    if (!IsOrderCancellable(order) && ::MessageBox(window_, "需要修改的委托处于不可撤状态。是否继续修改？  ", " 确认",
                                                   MB_YESNO | MB_ICONWARNING | MB_TOPMOST) != IDYES)
      return;
    CKaloOrderField copy = order;
    handler_.Log().TradeLog(3013, autoorder::GbkFormat("%s|手动改单", Field(copy.OrderRef, 13).c_str()));
    auto& dll = TraderDll();
    NoteCancelAsked(handler_.Model(), Field(copy.OrderRef, sizeof copy.OrderRef));
    const int r = dll.OrderAction != nullptr ? dll.OrderAction(&copy, GBK("手工撤单").c_str()) : -1;
    // Going on after a refusal means the old order may still be working while its remainder is
    // loaded as a new one, hence the question.
    if (r != 0) {
      handler_.Log().TradeLog(3014, autoorder::GbkFormat("1|%i", r));
      if (::MessageBox(window_, "需要修改的委托撤单失败。是否继续修改？  ", " 确认",
                       MB_YESNO | MB_ICONERROR | MB_TOPMOST) != IDYES)
        return;
    }
  }
  // Only the untraded part is loaded: 10 ordered and 4 traded gives 6. The subtraction runs in 64
  // bits, so it cannot overflow before HeldVolume reduces the result.
  int volume = HeldVolume(static_cast<std::int64_t>(order.Volume) - order.TradedVolume);
  const CContractInfo* info = FindContract(handler_.Model().contracts, Field(order.InstrumentID, 8));
  // With nothing left to trade, the contract's default opening volume stands in, held within 1 to
  // 32767, or 1 if the contract is not in the list.
  if (volume < 1) volume = std::clamp(info != nullptr ? info->DefaultOpenVolume : 1, 1, 32767);
  // Any direction that does not map to '0' is loaded as a sell.
  const bool buy = tradecode::DirectionOf(order.Direction) == '0';
  loadClosingOrder(platform::GbkToUtf8(Field(order.InstrumentID, 8)), buy, order.OffsetFlag, volume, false);
  desk_.Automation().Opening().DropCancelledOpeningOrders();
}

void TradingSession::QuickOnPositions(QuickAction action) {
  PositionsPart& p = *view_->lists->positions;
  const std::vector<int> selected = p.list->SelectedIndexes();
  if (selected.empty()) {
    // An empty list gives no message, as there is nothing the user could have selected.
    if (p.list->RowCount() > 0) {
      ::MessageBox(window_, NoPositionSelectedText(action), "提示", MB_ICONINFORMATION | MB_TOPMOST);
      RefocusTradePanel();
    }
    return;
  }
  // Quick close does nothing, without a message, unless the list is showing holdings; the other
  // actions have no such condition.
  if (action == QuickAction::kClose && !p.Holdings()) return;
  const QuickTasks q = PositionTasks(action, desk_.Book().Entries(), selected);
  OrderTasks& tasks = desk_.Automation().Tasks();
  for (const OrderScript& t : q.tasks) tasks.Add(t);
  // This tests the whole shared queue, not just the tasks added above, so tasks already waiting
  // also lead to a start. The frozen text appears only when the queue is empty and something was
  // held back.
  if (!tasks.IsEmpty()) {
    tasks.StartOrderTasks();
  } else if (action != QuickAction::kLock && q.frozen > 0) {
    ::MessageBox(window_, kFrozenText, "提示", MB_ICONINFORMATION | MB_TOPMOST);
  }
}

void TradingSession::QuickOnOrders(QuickAction action) {
  const std::vector<int> selected = view_->lists->orders->list->SelectedIndexes();
  // The callback tells whether the contract's exchange has a separate close-today; a contract
  // missing from the list counts as no.
  const auto tasksFor = OrderTasksFor(action, handler_.Model().orders, selected, [this](const CKaloOrderField& o) {
    const CContractInfo* info = FindContract(handler_.Model().contracts, Field(o.InstrumentID, 8));
    return info != nullptr && ExchangeUsesCloseToday(Field(info->ExchangeID, 8));
  });
  OrderTasks& tasks = desk_.Automation().Tasks();
  for (const OrderScript& t : tasksFor) tasks.Add(t);
  // There is no separate check for an empty selection: it adds no tasks and ends here, unless the
  // queue already held some.
  if (tasks.IsEmpty()) {
    ::MessageBox(window_, NoOrderSelectedText(action), "提示", MB_ICONINFORMATION | MB_TOPMOST);
    RefocusTradePanel();
    return;
  }
  tasks.StartOrderTasks();
}

void TradingSession::CloseAllPositions() {
  // A reference to the live book, so what is closed below is the book as it stands after the
  // user's answer, not as it was when the question opened.
  const auto& book = desk_.Book().Entries();
  if (book.empty()) return;
  if (::MessageBox(window_, "对所有持仓执行平仓操作，是否确认？  ", "提示", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) !=
      IDYES)
    return;
  // Built after the box for that reason: indexes taken before it might no longer match the
  // entries.
  std::vector<int> all(book.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  const QuickTasks q = PositionTasks(QuickAction::kCloseAll, book, all);
  OrderTasks& tasks = desk_.Automation().Tasks();
  for (const OrderScript& t : q.tasks) tasks.Add(t);
  if (!tasks.IsEmpty()) {
    tasks.StartOrderTasks();
  } else if (q.frozen > 0) {
    ::MessageBox(window_, kFrozenText, "提示", MB_ICONINFORMATION | MB_TOPMOST);
  }
}

// ---- Stops.

void TradingSession::PositionPress(int row, int column) {
  // "止损/数量" and "止盈/数量"; the column after them is "投保".
  if (row < 0 || (column != 9 && column != 10)) return;
  // The right is a single bit: rights of 5 contain 4 and pass, rights of 3 do not.
  if ((market_.Rights() & 0x04) == 0) {
    ::MessageBox(window_, "您没有使用止损止盈的权限。  ", "警告", MB_ICONWARNING | MB_TOPMOST);
    RefocusTradePanel();
    return;
  }
  // The pressed row is a position on screen; the dialog needs the index stored in that row.
  // StopOrderButton gets such indexes straight from SelectedIndexes.
  const auto& rows = view_->lists->positions->list->Model()->Rows();
  if (row < static_cast<int>(rows.size())) pages_->ShowStopOrderDialog(rows[static_cast<std::size_t>(row)].index);
}

void TradingSession::StopOrderButton() {
  TradeListView* list = view_->lists->positions->list;
  if ((market_.Rights() & 0x04) == 0) {
    ::MessageBox(window_, "您没有使用止损止盈的权限。  ", "警告", MB_ICONWARNING | MB_TOPMOST);
    RefocusTradePanel();
    return;
  }
  const std::vector<int> selected = list->SelectedIndexes();
  if (selected.empty()) {
    // With an empty list only the focus goes back to the panel; the hint would ask for something
    // impossible.
    if (list->RowCount() > 0)
      ::MessageBox(window_, "请先选中需要修改止损止盈价的合约。  ", "提示", MB_ICONINFORMATION | MB_TOPMOST);
    RefocusTradePanel();
    return;
  }
  pages_->ShowStopOrderDialog(selected.front());
}

// ---- Links between views and the order panel.

bool TradingSession::SelectOrderContract(std::uint32_t item) {
  // Returns true when the item is a known contract and false otherwise. An unknown item still has
  // an effect: it empties the current mode's panel, unless it is already the order contract.
  const TradeSessionModel& m = handler_.Model();
  if (m.contracts.empty()) return false;
  // The arbitrage view is switched back to holdings before ScrollToPosition looks for the
  // contract's row.
  if (uiMode_ == kUiArbitrage && !view_->lists->positions->Holdings()) {
    view_->lists->positions->holdings->setChecked(true);
    RefillPositionRows();
  }
  const CContractInfo* found = nullptr;
  for (const CContractInfo& c : m.contracts) {
    if (c.Item == item) {
      found = &c;
      break;
    }
  }
  const std::string code = found != nullptr ? platform::GbkToUtf8(Field(found->InstrumentID, 8)) : std::string();
  adjustHedgeItems(found != nullptr ? Field(found->InstrumentID, 8) : std::string());
  // Choosing the current contract again only scrolls, so a volume or price already typed stays.
  if (found != nullptr && item == orderContract_) {
    ScrollToPosition(item);
    return true;
  }
  if (found == nullptr && item == orderContract_) return false;
  // These figures belong to the previous contract and must not stand beside the new one.
  view_->keyboard->funds->clear();
  view_->keyboard->openable->clear();
  view_->fast->funds->clear();
  view_->fast->openable->clear();
  // quiet_ marks the field changes below as the program's own. Each branch lowers it before
  // setOrderContract, so the contract change itself runs with it off.
  quiet_ = true;
  if (found != nullptr) {
    // A copy, because the item is read again after calls that work on the panels and the session;
    // it does not depend on the contract list staying in place.
    const CContractInfo info = *found;
    const int volume = std::clamp(info.DefaultOpenVolume, 1, 32767);
    if (uiMode_ == kUiStandard || uiMode_ == kUiArbitrage) {
      view_->entry->contract->setEditText(Q(code));
      quiet_ = false;
      setOrderContract(info.Item);
      StdReset(false);
      if (options_.expressOrder) ShowExpressWarning();
    } else if (uiMode_ == kUiKeyboard) {
      view_->keyboard->contract->setEditText(Q(code));
      view_->keyboard->volume->setText(QString::number(volume));
      quiet_ = false;
      setOrderContract(info.Item);
      RefreshOrderPrice(orderContract_, nullptr);
    } else {
      FastOrderPanel& f = *view_->fast;
      // Row i of the combo is taken to be contract i of the list; the count check covers a combo
      // with fewer rows. The code is written as text afterwards in either case.
      for (std::size_t i = 0; i < m.contracts.size(); ++i)
        if (m.contracts[i].Item == item && static_cast<int>(i) < f.contract->count())
          f.contract->setCurrentIndex(static_cast<int>(i));
      f.contract->setEditText(Q(code));
      f.volume->setText(QString::number(volume));
      quiet_ = false;
      setOrderContract(info.Item);
      RefreshOrderPrice(orderContract_, nullptr);
    }
    ShowCloseableVolumes();
    ScrollToPosition(item);
  } else {
    // For an unknown item only the panel of the current mode is emptied: no contract, volume 1.
    QLineEdit* volume = uiMode_ == kUiKeyboard ? view_->keyboard->volume
                        : uiMode_ == kUiFast   ? view_->fast->volume
                                               : view_->entry->volume;
    ContractCombo* contract = uiMode_ == kUiKeyboard ? view_->keyboard->contract
                              : uiMode_ == kUiFast   ? view_->fast->contract
                                                     : view_->entry->contract;
    if (uiMode_ == kUiFast) contract->setCurrentIndex(-1);
    contract->setEditText(QString());
    volume->setText("1");
    quiet_ = false;
    setOrderContract(kNoOrderContract);
    RefreshOrderPrice(orderContract_, nullptr);
  }
  // Known or not, a changed contract drops the keyboard panel's old price and goes back to the
  // default price word.
  priceKindKbd_ = options_.defaultPrice;
  quiet_ = true;
  view_->keyboard->price->setText(Q(options_.defaultPrice == 1 ? "挂单价" : "对手价"));
  quiet_ = false;
  SyncQuickDealFromPanel(true, true, true);
  return found != nullptr;
}

bool TradingSession::SetOrderPriceFromView(std::uint32_t item, double price) {
  if (uiMode_ == kUiStandard) {
    StandardOrderPanel& e = *view_->entry;
    // Mode 0 resets the standard entry on every picked price. Mode 1 does so only when no offset
    // is chosen, or when one of the first three is chosen with both buy and sell enabled. Any
    // other mode leaves the entry alone.
    if (grapPriceMode_ == 0) {
      StdReset(false);
    } else if (grapPriceMode_ == 1) {
      const int choice = e.offset->currentIndex();
      if ((choice >= 0 && choice <= 2 && e.buy->isEnabled() && e.sell->isEnabled()) || choice < 0) StdReset(true);
    }
  }
  // The price is written only after this call, because selecting a new contract puts the price
  // word into the keyboard panel and would overwrite it.
  if (!SelectOrderContract(item)) return false;
  char text[64];
  // With 2 decimals, 3512.5 becomes "3512.50". The clamp keeps an unusual decimal count within
  // what the buffer is meant for.
  std::snprintf(text, sizeof text, "%.*f", std::clamp(market_.PriceDecimals(item), 0, 8), price);
  quiet_ = true;
  // The fast and arbitrage modes get the contract but no price text, and the result is still true.
  if (uiMode_ == kUiStandard) view_->entry->price->setText(text);
  if (uiMode_ == kUiKeyboard) view_->keyboard->price->setText(text);
  quiet_ = false;
  SyncQuickDealFromPanel(true, true, true);
  return true;
}

void TradingSession::OrderFromChart() {
  // A locked panel places nothing, from a chart as from its own buttons.
  if (!TradingOpen()) return;
  // Chart orders use the offset and the enabled buttons of the standard panel to settle the side;
  // if these give no clear choice, nothing is placed.
  StandardOrderPanel& e = *view_->entry;
  switch (OrderFromChartChoice(e.offset->currentIndex(), e.buy->isEnabled(), e.sell->isEnabled())) {
    case ChartOrder::kBuy:
      return StdOrder(true);
    case ChartOrder::kSell:
      return StdOrder(false);
    default:
      return;
  }
}

void TradingSession::RemapTradeContracts(const std::function<std::uint32_t(const std::string&)>& resolve) {
  auto remap = [&](const char* code, std::size_t size, std::uint32_t& item) {
    // Looks the item number up by contract code. A code that resolves to nothing keeps its old
    // number.
    const std::uint32_t found = resolve(Field(code, size));
    if (found != kNoQuoteItem) item = found;
  };
  // Contracts, positions and conditions are renumbered in one go, since they are matched with each
  // other by item and a part left behind would no longer be found.
  for (CContractInfo& c : handler_.Model().contracts) remap(c.InstrumentID, sizeof c.InstrumentID, c.Item);
  for (InvestorPosition_Lite& e : desk_.Book().Entries()) remap(e.contract, sizeof e.contract, e.item);
  for (ConditionOrder& o : desk_.Automation().Conditions().Orders())
    remap(o.InstrumentID, sizeof o.InstrumentID, o.Item);
}

}  // namespace tradeui
