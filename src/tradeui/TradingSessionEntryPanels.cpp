// The standard and keyboard order panels of the trading session: contract,
// offset, kind and price changes, price spins, the openable-volume query,
// reset and the order buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "platform/clock/Clock.h"
#include "platform/shell/DialogHost.h"
#include "platform/windows/WinMessages.h"
#include "tradeui/TradingSession.h"
#include "tradeui/TradingSessionKit.h"

namespace tradeui {

using sessionkit::Formatted;
using sessionkit::kVolumeMax;
using sessionkit::NumberAbove;
using sessionkit::Q;
using sessionkit::S;
using sessionkit::SetNote;

namespace {

// A product picked from the product list: its contracts replace the items
// and the list opens again. True when it took the change.
bool PickProduct(ContractCombo* c, const TradeSessionModel& m, bool& quiet) {
  // The flag is the session's quiet_, passed by reference. It stays up while the combo swaps its
  // items, so the change handlers that test it ignore the swap. The earlier value is put back
  // rather than false, so a call made under a raised flag leaves it raised.
  const bool was = quiet;
  quiet = true;
  const bool took = c->PickProduct(m.products, m.contracts);
  quiet = was;
  return took;
}

// The spin of a panel's price field; false when nothing changed.
bool SpinField(QLineEdit* price, const CContractInfo* c, const OrderQuote& q, int decimals, int direction) {
  if (c == nullptr) return false;
  const auto text = SpinPriceText(price->text().toStdString(), q, c->PriceTick, decimals, direction);
  // No new text means no change, and the field then keeps both its text and the focus where it
  // was.
  if (!text) return false;
  price->setFocus();
  price->setText(QString::fromStdString(*text));
  return true;
}

}  // namespace

// ---- Standard panel.

void TradingSession::StdContractChange() {
  if (quiet_) return;
  StandardOrderPanel& e = *view_->entry;
  // A product pick ends the change here: the order contract, the volume and the quick-deal bar
  // stay as they are until a contract is picked from the reopened list.
  if (PickProduct(e.contract, handler_.Model(), quiet_)) return;
  e.buy->setEnabled(true);
  e.sell->setEnabled(true);
  e.contract->stage = 0;
  if (expandContract(e.contract)) {
    SyncQuickDealFromPanel(true, false, false);
    // The volume field takes the focus, which leaves the combo; a change by
    // the program is taken as left at once.
    if (e.contract->hasFocus()) {
      // Selected, so that digits typed on replace the volume rather than
      // append to it.
      e.volume->setFocus(Qt::TabFocusReason);
      e.volume->selectAll();
    } else {
      StdContractExit(true);
    }
    return;
  }
  // The text does not lead to a contract, so the order contract is dropped and the volume falls
  // back to 1. The bar then takes over contract and volume, but not the price.
  setOrderContract(kNoOrderContract);
  quiet_ = true;
  e.volume->setText("1");
  quiet_ = false;
  SyncQuickDealFromPanel(true, true, false);
  RefreshOrderPrice(orderContract_, nullptr);
  e.note->clear();
}

// Takes the contract in the box as the order contract. With byUser true a new contract resets the
// whole panel and starts a query; QdContractExit passes false, which keeps the chosen offset and
// kind, refills only price and volume and sends no query.
void TradingSession::StdContractExit(bool byUser) {
  StandardOrderPanel& e = *view_->entry;
  e.contract->stage = 0;
  // Focus that moved into the lists does not count as leaving, so the contract is not taken yet.
  // The callback may be unset and is tested before the call.
  if (byUser && focusInLists && focusInLists()) return;
  const std::string code = S(e.contract->currentText()).substr(0, 31);
  const CContractInfo* c = FindContract(handler_.Model().contracts, code);
  if (c == nullptr) {
    setOrderContract(kNoOrderContract);
    RefreshOrderPrice(orderContract_, nullptr);
    // Only a code that was typed and is on view earns the red note; an empty box just clears it.
    if (view_->isVisible() && !code.empty()) {
      SetNote(e.note, "指定的合约不存在或不可交易。", TextColor::kRed);
    } else {
      e.note->clear();
    }
    return;
  }
  // A copy, so the steps below do not depend on the entry in the model's contract list staying in
  // place.
  const CContractInfo info = *c;
  adjustHedgeItems(code);
  // Leaving the box with the same contract in it changes nothing further, so a price or volume
  // already typed survives.
  if (info.Item != orderContract_) {
    e.buy->setEnabled(true);
    e.sell->setEnabled(true);
    // Set before StdReset, which looks up the default volume by orderContract_.
    setOrderContract(info.Item);
    if (byUser) {
      StdReset(false);
      RefreshOrderPrice(orderContract_, nullptr);
      e.note->clear();
      if (e.offset->currentIndex() != 0) {
        ShowCloseableVolumes();
      } else {
        StdQuery(true);
      }
    } else {
      quiet_ = true;
      e.price->clear();
      // The default is forced into the range from 1 to kVolumeMax: a contract with a default of 0
      // starts at 1.
      e.volume->setText(QString::number(std::clamp(info.DefaultOpenVolume, 1, kVolumeMax)));
      quiet_ = false;
      RefreshOrderPrice(orderContract_, nullptr);
      e.note->clear();
      if (e.offset->currentIndex() != 0) ShowCloseableVolumes();
    }
    syncContractView(info.Item);
  }
}

void TradingSession::StdOffsetChange() {
  StandardOrderPanel& e = *view_->entry;
  // A combo without a selection reports -1, which is taken as row 0 so that the table is not read
  // out of bounds.
  const int i = std::clamp(e.offset->currentIndex(), 0, 4);
  const OffsetChoice& o = kOffsetChoices[i];
  e.buy->setEnabled(o.buyEnabled);
  e.sell->setEnabled(o.sellEnabled);
  e.SetPanelColour(o.panelRgb);
  e.query->setVisible(o.queryShown);
  e.offset->SetItemColour(i, o.itemRgb);
  // Rows 1 and 2 give the note over to the closeable volumes; the express-order warning appears on
  // the other rows only.
  if (i == 1 || i == 2) {
    ShowCloseableVolumes();
  } else if (options_.expressOrder) {
    SetNote(e.note, "警告: 按下买入或卖出将直接下单", TextColor::kRed);
  }
}

// A price can be typed only while the first kind is chosen. The refresh follows because the price
// to show depends on the kind as well as on the contract.
void TradingSession::StdKindChange() {
  StandardOrderPanel& e = *view_->entry;
  e.price->setEnabled(e.kind->currentIndex() == 0);
  RefreshOrderPrice(orderContract_, nullptr);
}

void TradingSession::StdPriceChange() {
  if (quiet_) return;
  // The bar is updated before the contract is checked, so it follows the typing even when no
  // contract is chosen and no hints can be worked out.
  SyncQuickDealFromPanel(false, false, true);
  StandardOrderPanel& e = *view_->entry;
  if (orderContract_ == kNoOrderContract || e.kind->currentIndex() == 1) return;
  const CContractInfo* c = nullptr;
  for (const CContractInfo& info : handler_.Model().contracts)
    if (info.Item == orderContract_) c = &info;
  if (c == nullptr) return;
  int decimals = 2;
  const OrderQuote q = QuoteOf(orderContract_, &decimals);
  const std::string text = S(e.price->text());
  double typed = 0;
  // A number serves both sides, so typing 3500 puts the same hint on buy and sell. A price word is
  // looked up in the quote and can give each side its own price. Any other text, such as a
  // half-typed word, blanks both hints.
  if (NumberAbove(text, 0.0001, &typed)) {
    e.SetHints(HintText(typed, decimals), HintText(typed, decimals));
  } else if (const int word = PriceWordIndex(text); word >= 0) {
    const PriceHints h = PriceWordHints(word, q, options_.useLastClose);
    e.SetHints(HintText(h.buy, decimals), HintText(h.sell, decimals));
  } else {
    e.SetHints("", "");
  }
}

// Tidies the field when it is left: a number above 0.0001 stays as typed, while anything else, 0
// included, gives way to the word for priceKindStd_, or to nothing when there is no contract.
void TradingSession::StdPriceExit() {
  StandardOrderPanel& e = *view_->entry;
  if (NumberAbove(S(e.price->text()), 0.0001)) return;
  e.price->setText(orderContract_ == kNoOrderContract ? QString() : Q(priceWordText(priceKindStd_)));
}

void TradingSession::StdPriceSpin(int direction) {
  StandardOrderPanel& e = *view_->entry;
  if (orderContract_ == kNoOrderContract || e.kind->currentIndex() == 1) return;
  // Looked up by the text in the box, not by orderContract_, so an unknown code there makes the
  // spin do nothing.
  const CContractInfo* c = FindContract(handler_.Model().contracts, S(e.contract->currentText()).substr(0, 31));
  if (c == nullptr) return;
  // Written as a negation so that a tick that is not a number is refused along with zero and
  // negative ones.
  if (!(c->PriceTick > 0)) {
    SetNote(e.note, "合约的最小变动价位无效，无法调整价格。", TextColor::kRed);
    return;
  }
  int decimals = 2;
  SpinField(e.price, c, QuoteOf(c->Item, &decimals), decimals, direction);
}

void TradingSession::StdQuery(bool byUser) {
  StandardOrderPanel& e = *view_->entry;
  const int i = e.offset->currentIndex();
  // Rows 1 and 2 are answered by ShowCloseableVolumes in StdOffsetChange, so no openable-volume
  // query is sent for them.
  if (i != 0 && i != 3 && i != 4) return;
  const std::string code = S(e.contract->currentText()).substr(0, 31);
  if (code.empty()) return;
  if (!throttle_.Allow(GetTickCount(), code, byUser)) {
    SetNote(e.note, Formatted("两次查询之间应间隔 %u 秒。", throttle_.IntervalSeconds()), TextColor::kRed);
    return;
  }
  const CContractInfo* c = FindContract(handler_.Model().contracts, code);
  if (c == nullptr) return;
  // An empty result means that no usable price came from the kind, the text or the contract, and
  // nothing is sent.
  const std::optional<double> price = queryPrice(e.kind->currentIndex() == 1, S(e.price->text()), c->Item);
  if (!price) {
    SetNote(e.note, "请填入正确的价格。", TextColor::kRed);
    return;
  }
  const int r = queryMaxVolume(*c, *price);
  // Zero means the request was accepted, not that an answer is there, so the blue note only says
  // that the query is running.
  if (r != 0) {
    SetNote(e.note, Formatted("查询可开数量失败 (%i) ", r), TextColor::kRed);
  } else {
    SetNote(e.note, "正在查询可开数量...", TextColor::kBlue);
  }
}

// Puts the fields back to the defaults for the current contract. Only a reset by the user also
// returns the hedge choice to its first row, in both panels and in the options; a reset after a
// contract change leaves it alone.
void TradingSession::StdReset(bool byUser) {
  StandardOrderPanel& e = *view_->entry;
  e.buy->setEnabled(true);
  e.sell->setEnabled(true);
  const CContractInfo* c = nullptr;
  // The test against kNoOrderContract keeps that marker from matching an entry, so without a
  // contract the volume becomes 1.
  for (const CContractInfo& info : handler_.Model().contracts)
    if (orderContract_ != kNoOrderContract && info.Item == orderContract_) c = &info;
  const int volume = c == nullptr ? 1 : std::clamp(c->DefaultOpenVolume, 1, kVolumeMax);
  // Held up over all the writes so that StdPriceChange does not mirror a half-reset panel to the
  // bar; one sync follows below when the fields are complete.
  quiet_ = true;
  e.volume->setText(QString::number(volume));
  e.offset->setCurrentIndex(0);
  e.kind->setCurrentIndex(0);
  e.price->setText(Q(kPriceWords[options_.defaultPrice == 1 ? 1 : 0]));
  if (byUser) {
    e.hedge->setCurrentIndex(0);
    view_->keyboard->hedge->setCurrentIndex(0);
  }
  quiet_ = false;
  if (byUser) options_.hedgeFlag = '1';
  priceKindStd_ = std::clamp(options_.defaultPrice, 0, 4);
  // Called directly because a combo sends no index change when it already stands on row 0, and the
  // buttons, colour, note and price must be brought up to date in that case too.
  StdOffsetChange();
  StdKindChange();
  SyncQuickDealFromPanel(false, true, true);
  if (options_.expressOrder) {
    SetNote(e.note, "警告: 按下买入或卖出将直接下单", TextColor::kRed);
    e.note->show();
  }
}

void TradingSession::StdOrder(bool buy) {
  StandardOrderPanel& e = *view_->entry;
  // In the arbitrage mode the positions list shows the holdings the order changes.
  if (uiMode_ == kUiArbitrage && !view_->lists->positions->Holdings()) {
    view_->lists->positions->holdings->setChecked(true);
    view_->lists->positions->side->update();
    RefillPositionRows();
  }
  // With automatic offset the offset box is not read: the call gets the book entries instead, and
  // afterOrder is not run.
  if (e.autoOffset->isChecked()) {
    manual_.PlaceAutoOffsetOrder(buy, desk_.Book().Entries());
    return;
  }
  const char offset = kOffsetChoices[std::clamp(e.offset->currentIndex(), 0, 4)].offset;
  // Zero means nothing was placed, so the panel keeps its input and the follow-up steps are
  // skipped.
  if (manual_.PlaceManualOrder(buy, offset) == 0) return;
  afterOrder(e.kind->currentIndex() == 0, kUiStandard);
}

// ---- Keyboard panel.

void TradingSession::KbdContractChange() {
  if (quiet_) return;
  KeyboardOrderPanel& k = *view_->keyboard;
  if (PickProduct(k.contract, handler_.Model(), quiet_)) return;
  k.contract->stage = 0;
  if (expandContract(k.contract)) {
    SyncQuickDealFromPanel(true, false, false);
    // Unlike the standard panel, the focus is not moved on to the volume. While the box still has
    // it, the contract is taken later, on leaving; otherwise it is taken now.
    if (!k.contract->hasFocus()) KbdContractExit(true);
    return;
  }
  setOrderContract(kNoOrderContract);
  quiet_ = true;
  k.volume->setText("1");
  quiet_ = false;
  SyncQuickDealFromPanel(true, true, false);
  RefreshOrderPrice(orderContract_, nullptr);
}

void TradingSession::KbdContractExit(bool byUser) {
  KeyboardOrderPanel& k = *view_->keyboard;
  k.contract->stage = 0;
  if (byUser && focusInLists && focusInLists()) return;
  const std::string code = S(k.contract->currentText()).substr(0, 31);
  const CContractInfo* c = FindContract(handler_.Model().contracts, code);
  if (c == nullptr) {
    setOrderContract(kNoOrderContract);
    k.openable->clear();
    // The fast row works on the same orderContract_, so its openable figure is out of date as
    // well.
    view_->fast->openable->clear();
    RefreshOrderPrice(orderContract_, nullptr);
    // The quick-deal bar comes here with byUser false and gets no message box. After the box is
    // closed the focus has to be put back by hand.
    if (!code.empty() && byUser) {
      ::MessageBox(window_, "指定的合约不存在或不可交易。  ", "提示", MB_ICONWARNING | MB_TOPMOST);
      RefocusTradePanel();
    }
    return;
  }
  const CContractInfo info = *c;
  adjustHedgeItems(code);
  if (info.Item == orderContract_) return;
  for (OrderButton* b : k.orders) b->setEnabled(true);
  setOrderContract(info.Item);
  k.openable->clear();
  view_->fast->openable->clear();
  // Without the flag, KbdPriceChange would copy the emptied price to the bar and refresh before
  // the new volume is in place.
  quiet_ = true;
  k.price->clear();
  k.volume->setText(QString::number(std::clamp(info.DefaultOpenVolume, 1, kVolumeMax)));
  quiet_ = false;
  RefreshOrderPrice(orderContract_, nullptr);
  // Comes after the price refresh because the query reads the price field. The false marks it for
  // the throttle as a query the user did not ask for.
  if (byUser) KbdQuery(false);
  syncContractView(info.Item);
}

void TradingSession::KbdKindChange() {
  KeyboardOrderPanel& k = *view_->keyboard;
  k.price->setEnabled(k.kind->currentIndex() == 0);
  RefreshOrderPrice(orderContract_, nullptr);
}

void TradingSession::KbdPriceChange() {
  if (quiet_) return;
  SyncQuickDealFromPanel(false, false, true);
  RefreshOrderPrice(orderContract_, nullptr);
}

void TradingSession::KbdPriceExit() {
  KeyboardOrderPanel& k = *view_->keyboard;
  if (NumberAbove(S(k.price->text()), 0.0001)) return;
  k.price->setText(orderContract_ == kNoOrderContract ? QString() : Q(priceWordText(priceKindKbd_)));
}

void TradingSession::KbdPriceSpin(int direction) {
  KeyboardOrderPanel& k = *view_->keyboard;
  if (orderContract_ == kNoOrderContract || k.kind->currentIndex() == 1) return;
  const CContractInfo* c = FindContract(handler_.Model().contracts, S(k.contract->currentText()).substr(0, 31));
  int decimals = 2;
  // SpinField sets the text only when a new price results, so an unusable tick or price brings no
  // message here, unlike in the standard panel.
  if (c != nullptr) SpinField(k.price, c, QuoteOf(c->Item, &decimals), decimals, direction);
}

void TradingSession::KbdQuery(bool byUser) {
  KeyboardOrderPanel& k = *view_->keyboard;
  // The order buttons come back on even if the query itself is refused below.
  for (OrderButton* b : k.orders) b->setEnabled(true);
  const std::string code = S(k.contract->currentText()).substr(0, 31);
  if (code.empty()) return;
  if (!throttle_.Allow(GetTickCount(), code, byUser)) {
    ::MessageBox(window_,
                 Formatted("为减轻对交易服务器的压力，两次查询之间应间隔 %u 秒。  ", throttle_.IntervalSeconds()),
                 "提示", MB_ICONWARNING | MB_TOPMOST);
    // Back to the order block, as a click on it: the next digit is an order
    // key, not a character for the contract box.
    const int page = handler_.Model().page;
    if (page >= 12 && page <= 15 && KeyboardBlockOnScreen())
      k.query->setFocus();
    else
      RefocusTradePanel();
    return;
  }
  const CContractInfo* c = FindContract(handler_.Model().contracts, code);
  if (c == nullptr) return;
  const std::optional<double> price = queryPrice(k.kind->currentIndex() == 1, S(k.price->text()), c->Item);
  if (!price) {
    ::MessageBox(window_, "请填入正确的价格。  ", "提示", MB_ICONWARNING | MB_TOPMOST);
    // Names the field to return to and must be set before RefocusOrderPanel, so that the user can
    // correct the price at once.
    refocus_ = k.price;
    RefocusOrderPanel();
    return;
  }
  const int r = queryMaxVolume(*c, *price);
  if (r != 0) {
    ::MessageBox(window_, Formatted("查询可开数量失败(%i)。  ", r), "提示", MB_ICONWARNING | MB_TOPMOST);
    RefocusTradePanel();
  }
}

void TradingSession::KbdOrder(int button) {
  // A number outside the six keys is taken as the nearest one, so 7 reads entry 5.
  const KeyboardButton& b = kKeyboardButtons[std::clamp(button, 0, 5)];
  if (manual_.PlaceManualOrder(b.buy, b.offset) == 0) return;
  afterOrder(view_->keyboard->kind->currentIndex() == 0, kUiKeyboard);
}

}  // namespace tradeui
