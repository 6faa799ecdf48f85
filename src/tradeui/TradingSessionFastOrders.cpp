// The fast-order row and the quick-deal bar of the trading session: the
// fast row's contract, price, volume and tick fields, its one-click mode
// and order keys; the quick-deal bar mirrored from and into the standard
// or keyboard panel, and its order buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "controls/PlainNumbers.h"
#include "platform/clock/Clock.h"
#include "platform/shell/DialogHost.h"
#include "platform/windows/WinMessages.h"
#include "trade/TradeFiles.h"
#include "tradeui/TradingSession.h"
#include "tradeui/TradingSessionKit.h"

namespace tradeui {

using sessionkit::Field;
using sessionkit::Formatted;
using sessionkit::NumberAbove;
using sessionkit::PlainPrice;
using sessionkit::Refill;
using sessionkit::RefillFromQuote;
using sessionkit::Q;
using sessionkit::S;
using sessionkit::SetNote;

// ---- Fast-order panel.

void TradingSession::FastContractChange() {
  if (quiet_) return;
  FastOrderPanel& f = *view_->fast;
  // The fast row is not mirrored to the quick-deal bar, so no sync follows here; a box without the
  // focus is taken as left at once.
  if (expandContract(f.contract)) {
    if (!f.contract->hasFocus()) FastContractExit(true);
    return;
  }
  setOrderContract(kNoOrderContract);
  f.volume->setText("1");
}

void TradingSession::FastContractExit(bool byUser) {
  FastOrderPanel& f = *view_->fast;
  if (byUser && focusInLists && focusInLists()) return;
  const CContractInfo* c = FindContract(handler_.Model().contracts, S(f.contract->currentText()).substr(0, 31));
  if (c == nullptr) {
    setOrderContract(kNoOrderContract);
    RefreshOrderPrice(orderContract_, nullptr);
    return;
  }
  const CContractInfo info = *c;
  // The same contract again keeps the typed price, the volume and the offset.
  if (info.Item == orderContract_) return;
  setOrderContract(info.Item);
  fastPriceTyped_ = false;  // a typed price belonged to the contract before
  if (byUser) {
    f.volume->setText(QString::number(info.DefaultOpenVolume));
    // The refresh goes first because FastQuery reads the price field. The query follows only for
    // the first offset, the one row FastQuery accepts.
    RefreshOrderPrice(orderContract_, nullptr);
    if (f.offset->currentIndex() == 0) FastQuery(false);
  } else {
    RefreshOrderPrice(orderContract_, nullptr);
  }
  syncContractView(info.Item);
}

void TradingSession::FastPriceSpin(int direction) {
  FastOrderPanel& f = *view_->fast;
  const CContractInfo* c = nullptr;
  for (const CContractInfo& info : handler_.Model().contracts)
    if (orderContract_ != kNoOrderContract && info.Item == orderContract_) c = &info;
  if (c == nullptr || !(c->PriceTick > 0)) return;
  int decimals = 2;
  const OrderQuote q = QuoteOf(c->Item, &decimals);
  double p = 0;
  // Without a usable number in the field the spin starts from the last price: an empty field with
  // a last price of 3500 steps from 3500.
  if (!NumberAbove(S(f.price->text()), 0.0001, &p)) p = q.last;
  // If StepPrice gives no result, the price stays as it was rather than being lost.
  if (p > 0.0001) p = StepPrice(p, c->PriceTick, direction).value_or(p);
  f.price->setText(Q(PlainPrice(p, decimals)));
  // A spun price counts as typed. With neither a typed nor a last price there is nothing to step,
  // and the field goes on counting as untyped.
  fastPriceTyped_ = p > 0.0001;
}

// Field 0 is the volume, 1 and 2 are the tick rows 0 and 1. Unreadable text counts as 0. The
// volume stops at 1 and the ticks stop at 0, so a step down from an empty field gives 1 for the
// volume and 0 for a tick row.
void TradingSession::FastSpin(int which, int direction) {
  FastOrderPanel& f = *view_->fast;
  QLineEdit* field = which == 0 ? f.volume : f.ticks[which - 1];
  int v = 0;
  if (!controls::ParsePlainCount(S(field->text()), &v)) v = 0;
  v += direction;
  if (which == 0 && v <= 0) v = 1;
  if (which != 0 && v < 0) v = 0;
  field->setText(QString::number(v));
  // Text set by the program does not count as an edit in a QLineEdit, so the new tick count is
  // stored by this call.
  if (which != 0) FastTickEdited(which - 1);
}

void TradingSession::FastTickEdited(int row) {
  const std::string path = AccountFilePath(paths_.dataPrefix, handler_.Model().investorId, "OptionShortcut.dat");
  if (path.empty()) return;
  // Only a whole count (or nothing, 0) is kept: a pasted "1,5" changes nothing.
  const std::string text = S(view_->fast->ticks[row]->text());
  int v = 0;
  if (!text.empty() && !controls::ParsePlainCount(text, &v)) return;
  auto& keySlots = handler_.Model().optionShortcuts;
  // Each row feeds two slots, row 0 slots 5 and 7, row 1 slots 6 and 8, and both get the same
  // count. The key is read first and written back because a slot is stored as key and number
  // together.
  for (int slot : {row == 0 ? 5 : 6, row == 0 ? 7 : 8}) {
    char key = 0;
    GetOptionShortcut(keySlots, slot, &key, nullptr);
    SetOptionShortcut(path, keySlots, slot, key, v);
  }
}

void TradingSession::FastTickZero(int row) {
  view_->fast->ticks[row]->setText("0");
  FastTickEdited(row);
}

// Returns what PlaceManualOrder gave, or 0 when the contract is unknown or nothing was placed; in
// those cases the row keeps its input.
int TradingSession::FastSend() {
  FastOrderPanel& f = *view_->fast;
  if (FindContract(handler_.Model().contracts, S(f.contract->currentText()).substr(0, 31)) == nullptr) return 0;
  const bool buy = f.direction->currentIndex() == 0;
  const int sent = manual_.PlaceManualOrder(buy, FastOffsetOf(f.offset->currentIndex()));
  if (sent == 0) return 0;
  if (options_.resetToNow && orderContract_ != kNoOrderContract) {
    int decimals = 2;
    const OrderQuote q = QuoteOf(orderContract_, &decimals);
    // With defaultPrice 0 a buy goes back to the ask and a sell to the bid. With 1 the comparison
    // turns round: a buy gets the bid and a sell the ask.
    const bool ask = (options_.defaultPrice == 0) == buy;
    f.price->setText(Q(PlainPrice(ask ? q.ask1 : q.bid1, decimals)));
    fastPriceTyped_ = false;
  }
  if (options_.resetToOpen) f.offset->setCurrentIndex(0);
  return sent;
}

void TradingSession::FastQuery(bool byUser) {
  FastOrderPanel& f = *view_->fast;
  const std::string code = S(f.contract->currentText()).substr(0, 31);
  if (f.offset->currentIndex() != 0 || code.empty()) return;
  if (!throttle_.Allow(GetTickCount(), code, byUser)) {
    ::MessageBox(window_, Formatted("两次查询之间应间隔 %u 秒。", throttle_.IntervalSeconds()), "提示",
                 MB_ICONWARNING | MB_TOPMOST);
    RefocusOrderPanel();
    return;
  }
  const CContractInfo* c = FindContract(handler_.Model().contracts, code);
  if (c == nullptr) return;
  double price = 0;
  // An unusable price is replaced by the ask for the query alone; the field is not changed.
  if (!NumberAbove(S(f.price->text()), 0.0001, &price)) {
    int decimals = 2;
    price = QuoteOf(c->Item, &decimals).ask1;
  }
  if (!(price > 0.0001)) {
    // A query started by a contract change gives up quietly when there is no price, since the user
    // did not ask for it.
    if (byUser) {
      ::MessageBox(window_, "请填入正确的价格。", "提示", MB_ICONWARNING | MB_TOPMOST);
      RefocusOrderPanel();
    }
    return;
  }
  const int r = queryMaxVolume(*c, price);
  if (r == 0) {
    // The old figures are cleared once the request is accepted, so they cannot be mistaken for the
    // new answer.
    f.funds->clear();
    f.openable->clear();
  } else if (byUser) {
    ::MessageBox(window_, Formatted("查询可开数量失败 (%i) ", r), "提示", MB_ICONWARNING | MB_TOPMOST);
    RefocusOrderPanel();
  }
}

void TradingSession::FastOneClick(bool on) {
  FastOrderPanel& f = *view_->fast;
  // Switching off changes only the layout and the focus; contract, price and volume stay in the
  // row.
  if (!on) {
    f.LayOutOneClick(false);
    f.contract->setFocus();
    return;
  }
  f.maskKeys->setChecked(true);
  // Runs before the rows are chosen below, because it empties and refills the direction and offset
  // lists.
  BuildOrderKeyLabels();
  f.LayOutOneClick(true);
  const std::uint32_t item = activeInstrument ? activeInstrument() : kNoOrderContract;
  const CContractInfo* c = nullptr;
  for (const CContractInfo& info : handler_.Model().contracts)
    if (item != kNoOrderContract && info.Item == item) c = &info;
  if (c == nullptr) {
    f.contract->setEditText(QString());
    return;
  }
  f.direction->setCurrentIndex(0);
  f.offset->setCurrentIndex(0);
  const CContractInfo info = *c;
  // Keeps FastContractChange from treating the new text as typing; the contract is set directly on
  // the next lines instead.
  quiet_ = true;
  f.contract->setEditText(Q(Field(info.InstrumentID, 8)));
  quiet_ = false;
  setOrderContract(info.Item);
  int decimals = 2;
  const OrderQuote q = QuoteOf(info.Item, &decimals);
  // The direction was just set to row 0, which FastSend reads as buy, so the ask is used unless
  // defaultPrice is 1.
  f.price->setText(Q(PlainPrice(options_.defaultPrice == 1 ? q.bid1 : q.ask1, decimals)));
  fastPriceTyped_ = false;
  f.volume->setText(QString::number(info.DefaultOpenVolume));
  f.contract->setFocus();
  // Selected so that typing replaces the code. A combo that is not editable has no line edit,
  // hence the test.
  if (f.contract->lineEdit()) f.contract->lineEdit()->selectAll();
}

void TradingSession::BuildOrderKeyLabels() {
  FastOrderPanel& f = *view_->fast;
  const auto& keySlots = handler_.Model().optionShortcuts;
  char key = 0;
  int number = 0;
  // The tick fields are filled from slots 5 and 6 only; FastTickEdited writes the same count to 7
  // and 8.
  GetOptionShortcut(keySlots, 5, &key, &number);
  f.ticks[0]->setText(QString::number(number));
  GetOptionShortcut(keySlots, 6, &key, &number);
  f.ticks[1]->setText(QString::number(number));
  static constexpr int labelSlots[4] = {5, 6, 7, 8};
  for (int i = 0; i < 4; ++i) {
    GetOptionShortcut(keySlots, labelSlots[i], &key, nullptr);
    f.keyLabels[i]->setText(key ? QString(QChar(key)) : QString());
  }
  f.SetColour(options_.orderColor);
  // Noted before the lists are emptied, since clearing loses the selection. Afterwards the same
  // rows are chosen again, and a list that had none (-1) gets row 0.
  const int d = f.direction->currentIndex(), o = f.offset->currentIndex();
  const bool was = quiet_;
  quiet_ = true;
  f.direction->clear();
  for (const std::string& item : FastDirectionItems(keySlots)) f.direction->addItem(Q(item));
  f.offset->clear();
  for (const std::string& item : FastOffsetItems(keySlots)) f.offset->addItem(Q(item));
  f.direction->setCurrentIndex(std::max(0, d));
  f.offset->setCurrentIndex(std::max(0, o));
  quiet_ = was;
  f.direction->SetItemColour(0, 0xFF0000);
  f.direction->SetItemColour(1, 0x008000);
  f.offset->SetItemColour(0, 0x000000);
  f.offset->SetItemColour(1, 0x0000FF);
  f.offset->SetItemColour(2, 0xD200D2);
}

// ---- Quick-deal bar.

int TradingSession::QuickDealHeight() const { return quickDeal_->isVisible() ? QuickDealBar::kHeight : 0; }

void TradingSession::SyncQuickDealFromPanel(bool contract, bool volume, bool price, bool fromQuote) {
  // Only the standard and keyboard modes have a panel to pair with the bar; in other modes both
  // sync directions do nothing.
  if (uiMode_ != kUiStandard && uiMode_ != kUiKeyboard) return;
  const PanelFields p = Fields(uiMode_);
  QuickDealBar& q = *quickDeal_;
  const bool was = quiet_;
  // Stops the bar's change handler from sending the text straight back to the panel. The earlier
  // value is restored at the end, because callers may already hold the flag.
  quiet_ = true;
  if (contract) q.contract->setEditText(p.contract->currentText());
  if (volume) Refill(q.volume, p.volume->text());
  if (price) {
    q.price->setEnabled(p.price->isEnabled());
    if (fromQuote)
      RefillFromQuote(q.price, p.price->text());
    else
      Refill(q.price, p.price->text());
  }
  quiet_ = was;
}

void TradingSession::SyncPanelFromQuickDeal(bool contract, bool volume, bool price) {
  if (uiMode_ != kUiStandard && uiMode_ != kUiKeyboard) return;
  const PanelFields p = Fields(uiMode_);
  QuickDealBar& q = *quickDeal_;
  const bool was = quiet_;
  quiet_ = true;
  if (contract) p.contract->setEditText(q.contract->currentText());
  if (volume) Refill(p.volume, q.volume->text());
  if (price) {
    // The bar has no kind box, so its price field carries the kind: enabled stands for row 0,
    // disabled for row 1.
    p.kind->setCurrentIndex(q.price->isEnabled() ? 0 : 1);
    p.price->setEnabled(q.price->isEnabled());
    Refill(p.price, q.price->text());
  }
  quiet_ = was;
}

void TradingSession::QdContractChange() {
  if (quiet_) return;
  QuickDealBar& q = *quickDeal_;
  if (expandContract(q.contract)) {
    SyncPanelFromQuickDeal(true, false, false);
    // In the standard mode the focus moves on to the volume, so the contract is taken below. In
    // the keyboard mode it stays, and the contract waits until the box is left.
    if (uiMode_ != kUiKeyboard && q.contract->hasFocus()) {
      q.volume->setFocus(Qt::TabFocusReason);
      q.volume->selectAll();
    }
    if (!q.contract->hasFocus()) QdContractExit();
    return;
  }
  setOrderContract(kNoOrderContract);
  quiet_ = true;
  q.volume->setText("1");
  quiet_ = false;
  SyncPanelFromQuickDeal(true, true, false);
  RefreshOrderPrice(orderContract_, nullptr);
  if (uiMode_ == kUiStandard && options_.expressOrder)
    SetNote(view_->entry->note, "警告: 按下买入或卖出将直接下单", TextColor::kRed);
}

void TradingSession::QdContractExit() {
  // The panel must have the code first, because its exit handler reads its own box. That handler
  // may fill in a new volume and price, so all three fields are then copied back to the bar.
  SyncPanelFromQuickDeal(true, false, false);
  if (uiMode_ == kUiStandard)
    StdContractExit(false);
  else if (uiMode_ == kUiKeyboard)
    KbdContractExit(false);
  SyncQuickDealFromPanel(true, true, true);
}

void TradingSession::QdPriceSpin(int direction) {
  // The spin is done by the panel on its own fields, so the bar's contract and price go there
  // first; only the price can change and comes back.
  SyncPanelFromQuickDeal(true, true, true);
  if (uiMode_ == kUiStandard)
    StdPriceSpin(direction);
  else if (uiMode_ == kUiKeyboard)
    KbdPriceSpin(direction);
  SyncQuickDealFromPanel(false, false, true);
}

void TradingSession::QdOrder(int button) {
  // A locked panel places nothing, from a click on the bar as from its keys.
  if (!TradingOpen()) return;
  const QuickDealButton& b = kQuickDealButtons[std::clamp(button, 0, 5)];
  // The order call receives only side and offset, so the bar's contract, volume and price have to
  // be in the panel before it.
  SyncPanelFromQuickDeal(true, true, true);
  if (manual_.PlaceManualOrder(b.buy, b.offset) == 0) return;
  QuickDealBar& q = *quickDeal_;
  // A disabled price field holds no price the user chose, so it is not reset. The new word goes to
  // the panel too, before the refresh.
  if (options_.resetToNow && q.price->isEnabled()) {
    q.price->setText(Q(priceWordText(priceKindStd_)));
    SyncPanelFromQuickDeal(false, false, true);
    RefreshOrderPrice(orderContract_, nullptr);
  }
  const int page = handler_.Model().page;
  // Pages 12 and 13 are kept as they are; from any other page the session goes to 12. A hidden
  // trading panel is then opened after the order.
  if (options_.resetUI && page != 12 && page != 13) setPage(12);
  if (!shown_) ToggleTradingPanel();
}

}  // namespace tradeui
