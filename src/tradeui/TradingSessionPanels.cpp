// The order-entry panels of the trading session as a whole: their wiring,
// the field rules the standard, keyboard, fast and quick-deal entries
// share, the entries as the manual orders read them, the shown prices that
// follow the quotes, the openable-volume query and the panels' reset
// after an order or a new login.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "controls/PlainNumbers.h"
#include "platform/text/GbkCodec.h"
#include "trade/TraderDll.h"
#include "tradeui/TradingSession.h"
#include "tradeui/TradingSessionKit.h"

namespace tradeui {

using platform::GBK;
using sessionkit::Field;
using sessionkit::kVolumeMax;
using sessionkit::NumberAbove;
using sessionkit::PlainPrice;
using sessionkit::Refill;
using sessionkit::RefillFromQuote;
using sessionkit::Q;
using sessionkit::S;

// ---- Wiring.

void TradingSession::wireOrderPanels() {
  // Signals such as textChanged and currentIndexChanged also fire when code writes a field. Many
  // handlers here therefore test quiet_ first, and code that fills fields sets it, so that a write
  // does not run the trader's change rules or echo between the panel and the quick-deal bar.
  installKeyRouter();
  StandardOrderPanel& e = *view_->entry;
  KeyboardOrderPanel& k = *view_->keyboard;
  wireEntry(e.contract, e.kind, e.price, e.priceSpin, e.volume, e.volumeSpin, e.presets, e.onPreset, e.priceList,
            e.hedge, false);
  wireEntry(k.contract, k.kind, k.price, k.priceSpin, k.volume, k.volumeSpin, k.presets, k.onPreset, k.priceList,
            k.hedge, true);
  // The setting of the open/close choice during a panel reset happens under quiet_, so
  // StdOffsetChange runs for real changes and not for the refill.
  QObject::connect(e.offset, &QComboBox::currentIndexChanged, view_, [this] {
    if (!quiet_) StdOffsetChange();
  });
  QObject::connect(e.query, &QPushButton::clicked, view_, [this] { StdQuery(true); });
  QObject::connect(e.reset, &QPushButton::clicked, view_, [this] { StdReset(true); });
  QObject::connect(e.buy, &QPushButton::clicked, view_, [this] { StdOrder(true); });
  QObject::connect(e.sell, &QPushButton::clicked, view_, [this] { StdOrder(false); });
  // toggled is sent for setChecked as well as for clicks, so the open/close box is disabled
  // whenever automatic offset is on, whoever switched it.
  QObject::connect(e.autoOffset, &QCheckBox::toggled, view_,
                   [this](bool on) { view_->entry->offset->setEnabled(!on); });
  QObject::connect(e.condition, &QPushButton::clicked, view_, [this] {
    if (onConditionOrder) onConditionOrder();
  });
  e.onPanelClick = [this] { RefocusOrderPanel(); };
  k.onPanelClick = [this] { RefocusOrderPanel(); };
  // A click on a price label copies its text into the price field. The text is cut to 15 bytes and
  // loses its leading spaces, and a label of spaces alone becomes empty. The copy happens only if
  // NumberAbove accepts what is left, so a blank label does not wipe the entry.
  k.onPriceLabelClick = [this](QLabel* label) {
    std::string text = S(label->text()).substr(0, 15);
    text.erase(0, text.find_first_not_of(' '));
    double v = 0;
    if (NumberAbove(text, 0.0001, &v)) view_->keyboard->price->setText(Q(text));
  };
  for (int i = 0; i < 6; ++i) QObject::connect(k.orders[i], &QPushButton::clicked, view_, [this, i] { KbdOrder(i); });
  // What the trader types into an entry of the keyboard panel stays
  // unfinished until the entry is left (Enter, an arrow, Tab, a click).
  QObject::connect(k.contract->lineEdit(), &QLineEdit::textEdited, view_,
                   [this] { unfinishedEntry_ = view_->keyboard->contract; });
  for (QLineEdit* entry : {k.volume, k.price})
    QObject::connect(entry, &QLineEdit::textEdited, view_, [this, entry] { unfinishedEntry_ = entry; });
  // Compares the widget losing focus with the entry last typed into, so focus moving between other
  // widgets leaves the unfinished mark alone.
  QObject::connect(qApp, &QApplication::focusChanged, view_, [this](QWidget* old, QWidget*) {
    if (old != nullptr && old == unfinishedEntry_) unfinishedEntry_.clear();
  });
  QObject::connect(k.cancelAll, &QPushButton::clicked, view_, [this] { CancelAllOrders(); });
  QObject::connect(k.query, &QPushButton::clicked, view_, [this] { KbdQuery(true); });
  QObject::connect(k.condition, &QPushButton::clicked, view_, [this] {
    if (onConditionOrder) onConditionOrder();
  });

  FastOrderPanel& f = *view_->fast;
  f.contract->onExit = [this](bool byUser) { FastContractExit(byUser); };
  f.contract->onDropDown = [this] { ContractDropDown(view_->fast->contract); };
  QObject::connect(f.contract, &QComboBox::currentTextChanged, view_, [this] { FastContractChange(); });
  // The direction also decides which side of the quote fills the fast price: index 1 takes the
  // bid, the others the ask. The price is therefore refreshed at once instead of waiting for the
  // next quote.
  QObject::connect(f.direction, &QComboBox::currentIndexChanged, view_, [this] {
    FastOrderPanel& p = *view_->fast;
    p.direction->SetItemColour(p.direction->currentIndex(), p.direction->currentIndex() == 0 ? 0xFF0000 : 0x008000);
    RefreshOrderPrice(orderContract_, nullptr);
  });
  QObject::connect(f.offset, &QComboBox::currentIndexChanged, view_, [this](int i) {
    static constexpr std::uint32_t colours[3] = {0x000000, 0x0000FF, 0xD200D2};
    if (i >= 0 && i < 3) view_->fast->offset->SetItemColour(i, colours[i]);
  });
  // textEdited is sent for typing but not for setText, so quote refills do not count as typed.
  // Once the trader types, RefreshOrderPrice leaves the price alone; emptying the field lets the
  // quotes fill it again.
  QObject::connect(f.price, &QLineEdit::textEdited, view_,
                   [this](const QString& text) { fastPriceTyped_ = !text.isEmpty(); });
  f.priceSpin->onStep = [this](int d) { FastPriceSpin(d); };
  f.volumeSpin->onStep = [this](int d) { FastSpin(0, d); };
  f.tickSpins[0]->onStep = [this](int d) { FastSpin(1, d); };
  f.tickSpins[1]->onStep = [this](int d) { FastSpin(2, d); };
  for (int row = 0; row < 2; ++row)
    QObject::connect(f.ticks[row], &QLineEdit::textEdited, view_, [this, row] { FastTickEdited(row); });
  f.onTickLabelDoubleClick = [this](int row) { FastTickZero(row); };
  QObject::connect(f.send, &QPushButton::clicked, view_, [this] { FastSend(); });
  QObject::connect(f.query, &QPushButton::clicked, view_, [this] { FastQuery(true); });
  QObject::connect(f.lock, &QPushButton::clicked, view_, [this] { LockClick(); });
  // clicked is not sent by setChecked, so code that sets the box does not run FastOneClick.
  QObject::connect(f.oneClick, &QCheckBox::clicked, view_, [this](bool on) { FastOneClick(on); });
  QObject::connect(f.maskKeys, &QCheckBox::clicked, view_, [this] { view_->fast->contract->setFocus(); });

  QuickDealBar& q = *quickDeal_;
  q.contract->onExit = [this](bool) { QdContractExit(); };
  q.contract->onDropDown = [this] { ContractDropDown(quickDeal_->contract); };
  QObject::connect(q.contract, &QComboBox::currentTextChanged, view_, [this] { QdContractChange(); });
  // Volume and price of the bar go into the shown panel one at a time; the three flags pick
  // contract, volume and price in that order. The quiet_ test stops a value that came from the
  // panel from being sent back to it.
  QObject::connect(q.volume, &QLineEdit::textChanged, view_, [this] {
    if (!quiet_) SyncPanelFromQuickDeal(false, true, false);
  });
  QObject::connect(q.price, &QLineEdit::textChanged, view_, [this] {
    if (!quiet_) SyncPanelFromQuickDeal(false, false, true);
  });
  // Leaving the bar's price is treated as leaving the panel's. The bar's entries go to the panel
  // first, then the panel's own exit rule works on the price, and last the resulting price is
  // copied back. With another order the exit rule would see the old price, or the bar would keep
  // showing the text from before the rule.
  QObject::connect(q.price, &QLineEdit::editingFinished, view_, [this] {
    SyncPanelFromQuickDeal(true, true, true);
    if (uiMode_ == kUiKeyboard)
      KbdPriceExit();
    else if (uiMode_ == kUiStandard)
      StdPriceExit();
    SyncQuickDealFromPanel(false, false, true);
  });
  q.priceSpin->onStep = [this](int d) { QdPriceSpin(d); };
  // The arrows step the panel's volume field, not the bar's, and the result is then copied to the
  // bar. In the fast mode Fields would return the standard panel, which is why other modes leave
  // early.
  q.volumeSpin->onStep = [this](int d) {
    if (uiMode_ != kUiStandard && uiMode_ != kUiKeyboard) return;
    stepVolume(Fields(uiMode_).volume, d, 1, kVolumeMax);
    SyncQuickDealFromPanel(false, true, false);
  };
  for (int i = 0; i < 6; ++i) QObject::connect(q.buttons[i], &QPushButton::clicked, view_, [this, i] { QdOrder(i); });
}

void TradingSession::wireEntry(ContractCombo* contract, QComboBox* kind, QLineEdit* price, UpDown* priceSpin,
                               QLineEdit* volume, UpDown* volumeSpin, QWidget* presets,
                               std::function<void(const std::string&)>& onPreset, QListWidget* priceList,
                               QComboBox* hedge, bool keyboard) {
  // Connects one entry block for either the standard or the keyboard panel; the keyboard flag
  // picks which set of handlers runs. The lambdas keep the widget pointers, so the widgets must
  // live as long as the connections and callbacks do.
  contract->onDropDown = [this, contract] { ProductDropDown(contract); };
  contract->onExit = [this, keyboard](bool byUser) { keyboard ? KbdContractExit(byUser) : StdContractExit(byUser); };
  auto changed = [this, keyboard] { keyboard ? KbdContractChange() : StdContractChange(); };
  QObject::connect(contract, &QComboBox::currentTextChanged, view_, changed);
  // currentTextChanged is silent when the trader picks the item that is already shown, but
  // activated is still sent. With both connected the handler also runs for such a repeated pick,
  // and it may run twice for a pick that changes the text.
  QObject::connect(contract, &QComboBox::activated, view_, changed);
  QObject::connect(kind, &QComboBox::currentIndexChanged, view_, [this, keyboard] {
    if (!quiet_) keyboard ? KbdKindChange() : StdKindChange();
  });
  QObject::connect(price, &QLineEdit::textChanged, view_,
                   [this, keyboard] { keyboard ? KbdPriceChange() : StdPriceChange(); });
  QObject::connect(price, &QLineEdit::editingFinished, view_,
                   [this, keyboard] { keyboard ? KbdPriceExit() : StdPriceExit(); });
  priceSpin->onStep = [this, keyboard](int d) { keyboard ? KbdPriceSpin(d) : StdPriceSpin(d); };
  volumeSpin->onStep = [this, volume](int d) { stepVolume(volume, d, 1, kVolumeMax); };
  // A new volume closes the preset list, whether it was typed, stepped or picked from that list,
  // and then goes on to the quick-deal bar.
  QObject::connect(volume, &QLineEdit::textChanged, view_, [this, presets] {
    presets->hide();
    if (!quiet_) SyncQuickDealFromPanel(false, true, false);
  });
  onPreset = [volume](const std::string& v) { volume->setText(Q(v)); };
  // The picked row is stored before the text is set, because setText runs the price handler at
  // once. RefreshOrderPrice later writes kPriceWords of the stored row back into the field, so a
  // row left unstored would bring the previous word back with the next quote.
  QObject::connect(priceList, &QListWidget::itemClicked, view_,
                   [this, keyboard, price, priceList](QListWidgetItem* item) {
                     (keyboard ? priceKindKbd_ : priceKindStd_) = priceList->row(item);
                     price->setText(item->text());
                     priceList->hide();
                   });
  QObject::connect(hedge, &QComboBox::currentIndexChanged, view_, [this, keyboard](int i) {
    if (!quiet_) HedgeChange(i, keyboard);
  });
}

// ---- Field rules shared by the panels.

TradingSession::PanelFields TradingSession::Fields(int mode) const {
  // Modes other than the keyboard one get the standard panel's fields, the fast mode included.
  // Callers that may run in the fast mode have to deal with it before they come here.
  if (mode == kUiKeyboard) {
    KeyboardOrderPanel& k = *view_->keyboard;
    return {k.contract, k.hedge, k.volume, k.kind, k.price};
  }
  StandardOrderPanel& e = *view_->entry;
  return {e.contract, e.hedge, e.volume, e.kind, e.price};
}

// A kind outside 0 to 4 gives the word at index 2: kind 1 gives word 1, while kinds 5 and -1 both
// give word 2.
std::string TradingSession::priceWordText(int kind) const { return kPriceWords[kind >= 0 && kind <= 4 ? kind : 2]; }

// The session and the market side each hold the order contract. Changing it through here keeps
// them equal, and RefreshOrderPrice compares incoming quotes with the session's copy.
void TradingSession::setOrderContract(std::uint32_t item) {
  orderContract_ = item;
  market_.SetOrderContract(item);
}

// Replaces a short name in the box by the full code, then tells whether the box now holds a known
// contract. The lookup works on GBK text, hence the conversion. A text that is no short name stays
// as it is and is looked up directly.
bool TradingSession::expandContract(ContractCombo* combo) {
  const std::string text = S(combo->currentText());
  const std::string code = ExpandShortName(handler_.Model().shortNames, GBK(text));
  if (!code.empty()) {
    // The previous quiet_ is kept and put back rather than cleared, so this also works when called
    // from code that is already quiet.
    const bool was = quiet_;
    quiet_ = true;
    combo->setEditText(Q(code));
    if (combo->lineEdit()) combo->lineEdit()->end(false);
    quiet_ = was;
  }
  return FindContract(handler_.Model().contracts, S(combo->currentText()).substr(0, 31)) != nullptr;
}

// Keeps the hedge boxes of both panels in step with the contract: the third item exists only while
// the code allows arbitrage. Calling it again for the same code changes nothing, since the item
// count is tested first.
void TradingSession::adjustHedgeItems(const std::string& code) {
  const bool was = quiet_;
  quiet_ = true;
  for (QComboBox* h : {view_->entry->hedge, view_->keyboard->hedge}) {
    if (HasArbitrageHedge(code)) {
      if (h->count() < 3) h->addItem(Q("套利"));
    } else if (h->count() > 2) {
      // The choice moves to the first item before the third is removed, so the box never points at
      // a missing item. HedgeChange is held off by quiet_ here, so the flag has to be set by hand
      // to match the first item.
      h->setCurrentIndex(0);
      h->removeItem(2);
      options_.hedgeFlag = '1';
    }
  }
  quiet_ = was;
}

void TradingSession::stepVolume(QLineEdit* edit, int step, int lowest, int highest) {
  // A text that is no count steps from the lowest volume, never from a part of itself.
  int v = 0;
  // Starting at lowest - step makes the addition below land exactly on the lowest volume. With
  // lowest 1 and step 5, an unreadable text starts at -4 and ends at 1. A readable 1 stepped by -1
  // gives 0 and is raised back to 1.
  if (!controls::ParsePlainCount(S(edit->text()), &v)) v = lowest - step;
  edit->setText(QString::number(std::max(lowest, std::min(highest, v + step))));
}

// Needs both the option and a callback; without either one the call does nothing.
void TradingSession::syncContractView(std::uint32_t item) {
  if (options_.syncContract && onShowContract) onShowContract(item);
}

// The hedge choice is one setting shown in two boxes. The flag is stored first and the other
// panel's box then follows quietly. An index that already matches the flag returns at once, so the
// two boxes cannot call each other in a loop.
void TradingSession::HedgeChange(int index, bool keyboardPanel) {
  const char hedge = HedgeCharOf(index);
  if (hedge == options_.hedgeFlag) return;
  options_.hedgeFlag = hedge;
  QComboBox* other = keyboardPanel ? view_->entry->hedge : view_->keyboard->hedge;
  const bool was = quiet_;
  quiet_ = true;
  // The boxes may differ in length for a moment, so an index the other box lacks is not forced on
  // it.
  if (index < other->count()) other->setCurrentIndex(index);
  quiet_ = was;
}

// Rebuilds the list from the contracts currently known while keeping what was typed. Signals are
// blocked because clear and addItem change the text, and the text handlers of these boxes are
// connected without a quiet_ test.
void TradingSession::ContractDropDown(ContractCombo* c) {
  const QString kept = c->currentText();
  QSignalBlocker quiet(c);
  c->clear();
  for (const CContractInfo& info : handler_.Model().contracts) c->addItem(Q(Field(info.InstrumentID, 8)));
  // Adding to an empty combo box selects its first item, so the selection is dropped before the
  // kept text is put back.
  c->setCurrentIndex(-1);
  c->setEditText(kept);
}

void TradingSession::ProductDropDown(ContractCombo* c) {
  const bool was = quiet_;
  quiet_ = true;
  c->ShowProducts(handler_.Model().products);
  quiet_ = was;
}

// ---- The entries as the manual orders read them.

OrderEntry TradingSession::Entry() {
  // The texts are handed over as typed, without a check here. The fast panel has no price kind, so
  // market keeps its default there, and its volume limit is 100 against 32767 for the other two.
  // The hedge flag comes from the shared option, not from a box.
  OrderEntry out;
  out.hedge = options_.hedgeFlag;
  if (uiMode_ == kUiFast) {
    const FastOrderPanel& f = *view_->fast;
    out.contract = f.contract->currentText().toStdString();
    out.volumeText = f.volume->text().toStdString();
    out.priceText = f.price->text().toStdString();
    out.volumeMax = 100;
    out.oneClick = true;
    return out;
  }
  const PanelFields p = Fields(uiMode_);
  out.contract = p.contract->currentText().toStdString();
  out.market = p.kind->currentIndex() == 1;
  out.volumeText = p.volume->text().toStdString();
  out.volumeMax = 32767;
  out.priceText = p.price->text().toStdString();
  return out;
}

void TradingSession::SetVolume(int volume) {
  if (uiMode_ == kUiFast) return;
  QLineEdit* edit = Fields(uiMode_).volume;
  // Writing the same number again would still move the cursor and drop the selection, so an equal
  // text is left alone.
  if (edit->text() != QString::number(volume)) edit->setText(QString::number(volume));
}

void TradingSession::ShowExpressWarning() {
  if (uiMode_ != kUiStandard) return;
  view_->entry->note->setStyleSheet("color:rgb(255,0,0);");
  view_->entry->note->setText(Q("警告: 按下买入或卖出将直接下单"));
  view_->entry->note->show();
}

// Focus goes to the price field of the mode in use, and a hidden view is left alone so that it
// does not take the keyboard.
void TradingSession::Refocus() {
  if (!view_->isVisible()) return;
  if (uiMode_ == kUiFast) {
    view_->fast->price->setFocus();
  } else {
    Fields(uiMode_).price->setFocus();
  }
}

// Tells whether an answer to a volume query still belongs to what the panel shows, since contract
// or hedge may have changed since the question. The fast and keyboard panels accept answers for
// offset '0' only; the standard panel accepts other offsets too.
bool TradingSession::MaxVolumeApplies(const MaxOrderVolumeRecord& r) const {
  // The length is bounded by the field size, so a code that fills the whole array without a
  // terminator is read correctly.
  const std::string code(r.InstrumentID, strnlen(r.InstrumentID, sizeof r.InstrumentID));
  if (r.HedgeFlag != options_.hedgeFlag) return false;
  if (uiMode_ == kUiFast) return r.OffsetFlag == '0' && code == view_->fast->contract->currentText().toStdString();
  if (uiMode_ == kUiKeyboard)
    return r.OffsetFlag == '0' && code == view_->keyboard->contract->currentText().toStdString();
  return code == view_->entry->contract->currentText().toStdString();
}

// Turns the raw quote into prices by dividing by the contract's divisor: a raw 351200 with divisor
// 100 becomes 3512. Without a live quote the result is a default OrderQuote, but decimals is
// filled in either case.
OrderQuote TradingSession::QuoteOf(std::uint32_t item, int* decimals) {
  OrderQuote q;
  *decimals = market_.PriceDecimals(item);
  const STKREAL* r = market_.LiveQuote(item);
  if (r == nullptr) return q;
  const double d = market_.PriceDivisor(item);
  q.last = r->last / d;
  q.bid1 = r->bids[0].price / d;
  q.ask1 = r->asks[0].price / d;
  q.limitUp = r->limitUp / d;
  q.limitDown = r->limitDown / d;
  q.prevClose = r->prevClose / d;
  return q;
}

std::string TradingSession::StandardPriceText() const { return view_->entry->price->text().toStdString(); }

// ---- Shown prices and volumes.

void TradingSession::resetOrderPanels() {
  // Brings the order fields back to their starting state. The fields are written under quiet_, and
  // the colours, hints, hedge flag and price kinds follow afterwards. quiet_ ends as false instead
  // of its earlier value, so a caller that needs it set must set it again.
  StandardOrderPanel& e = *view_->entry;
  KeyboardOrderPanel& k = *view_->keyboard;
  FastOrderPanel& f = *view_->fast;
  quiet_ = true;
  // The open/close choices: three, or five in the grab-price mode.
  const int choices = OffsetChoiceCount(grapPriceMode_);
  while (e.offset->count() > choices) e.offset->removeItem(e.offset->count() - 1);
  // Appends only what is missing. With three items shown and five wanted it adds entries 3 and 4,
  // and items already there keep their places.
  for (int i = e.offset->count(); i < choices; ++i) e.offset->addItem(Q(kOffsetChoices[i].text));
  for (int i = 0; i < choices; ++i) e.offset->SetItemColour(i, kOffsetChoices[i].itemRgb);
  const QString word = Q(kPriceWords[options_.defaultPrice == 1 ? 1 : 0]);
  for (QComboBox* c : std::initializer_list<QComboBox*>{e.contract, k.contract, f.contract, quickDeal_->contract}) {
    c->clear();
    c->setEditText(QString());
  }
  for (QComboBox* h : {e.hedge, k.hedge}) {
    while (h->count() > 2) h->removeItem(2);
    h->setCurrentIndex(0);
  }
  e.kind->setCurrentIndex(0);
  k.kind->setCurrentIndex(0);
  e.price->setEnabled(true);
  k.price->setEnabled(true);
  e.offset->setCurrentIndex(0);
  e.volume->setText("1");
  k.volume->setText("1");
  e.price->setText(word);
  k.price->setText(word);
  f.price->clear();
  f.volume->setText("1");
  k.bid->clear();
  k.ask->clear();
  k.funds->clear();
  k.openable->clear();
  f.funds->clear();
  f.openable->clear();
  quickDeal_->volume->setText("1");
  quickDeal_->price->setEnabled(true);
  quickDeal_->price->setText(word);
  quiet_ = false;
  e.SetHints("", "");
  e.note->clear();
  e.SetPanelColour(0xFFFFFF);
  e.query->show();
  options_.hedgeFlag = '1';
  priceKindStd_ = priceKindKbd_ = std::clamp(options_.defaultPrice, 0, 4);
  k.ShowKeyLabels(uiMode_ == kUiKeyboard);
}

// Refills the shown price of the active panel from the quote. The record passed in is not read:
// the quote comes from QuoteOf, so callers may pass nullptr. Items other than the order contract
// are ignored, which lets this be called for any incoming quote.
void TradingSession::RefreshOrderPrice(std::uint32_t item, const STKREAL*) {
  TradeSessionModel& m = handler_.Model();
  if (m.contracts.empty()) return;
  if (item != orderContract_) return;
  const bool was = quiet_;
  quiet_ = true;
  int decimals = 2;
  // With no order contract the quote is a default one and decimals stays 2; the branches below
  // then clear the shown values instead of using it.
  const OrderQuote q = orderContract_ == kNoOrderContract ? OrderQuote{} : QuoteOf(orderContract_, &decimals);
  if (uiMode_ == kUiStandard) {
    StandardOrderPanel& e = *view_->entry;
    double typed = 0;
    if (orderContract_ == kNoOrderContract) {
      e.SetHints("", "");
    } else if (e.kind->currentIndex() == 1) {
      RefillFromQuote(e.price, Q("市价"));
      e.SetHints("", "");
    } else if (NumberAbove(StandardPriceText(), 0.0001, &typed)) {
      // A typed price is the same for buying and selling, so both hints show it and the field
      // itself is not touched.
      e.SetHints(HintText(typed, decimals), HintText(typed, decimals));
    } else {
      // What is left is a word or an empty field. The word of the chosen kind is written back, and
      // the hints show the price it stands for on each side.
      const int word = std::clamp(priceKindStd_, 0, 4);
      RefillFromQuote(e.price, Q(kPriceWords[word]));
      const PriceHints h = PriceWordHints(word, q, options_.useLastClose);
      e.SetHints(HintText(h.buy, decimals), HintText(h.sell, decimals));
    }
  } else if (uiMode_ == kUiKeyboard) {
    KeyboardOrderPanel& k = *view_->keyboard;
    const std::string text = k.price->text().toStdString();
    double typed = 0;
    if (orderContract_ == kNoOrderContract) {
      k.bid->clear();
      k.ask->clear();
    } else {
      const int word = PriceWordIndex(text);
      // The labels start from best bid and ask. A typed number replaces both, so 3500 shows 3500
      // twice; words from index 2 on also give one price for both. Words 0 and 1 keep the two
      // sides apart. With the option set, the previous close steps in only when both sides are
      // zero.
      double bid = q.bid1, ask = q.ask1;
      if (NumberAbove(text, 0, &typed)) {
        bid = ask = typed;
      } else if (word >= 2) {
        bid = ask = PriceWordHints(word, q, options_.useLastClose).buy;
      } else if (options_.useLastClose && q.bid1 == 0 && q.ask1 == 0) {
        bid = ask = q.prevClose;
      }
      k.bid->setText(Q(PlainPrice(bid, decimals)));
      k.ask->setText(Q(PlainPrice(ask, decimals)));
      if (k.kind->currentIndex() == 1) {
        RefillFromQuote(k.price, Q("市价"));
      } else if (!NumberAbove(text, 0.0001, &typed) && !(text.empty() && k.price->hasFocus())) {
        // An emptied field the trader is still in waits for the price he
        // types; leaving it empty brings the word back.
        RefillFromQuote(k.price, Q(kPriceWords[std::clamp(priceKindKbd_, 0, 4)]));
      }
    }
  } else if (uiMode_ == kUiFast) {
    FastOrderPanel& f = *view_->fast;
    if (orderContract_ == kNoOrderContract) {
      fastPriceTyped_ = false;
      f.price->clear();
    } else if (!fastPriceTyped_) {
      // Index 1 of the direction shows the bid and the others the ask, and this lasts until the
      // trader types a price.
      RefillFromQuote(f.price, Q(PlainPrice(f.direction->currentIndex() == 1 ? q.bid1 : q.ask1, decimals)));
    }
  }
  quiet_ = was;
  // quiet_ is restored before the bar is updated, and only the price is passed on. The fast mode
  // has no part in this copy.
  if (uiMode_ == kUiStandard || uiMode_ == kUiKeyboard) SyncQuickDealFromPanel(false, false, true, true);
}

// Adds up what can still be closed for the shown contract and hedge, for the choices at index 1
// and 2 only. Lots frozen by other orders are taken off, and positions of direction '3' count as
// closeable by buying, the others by selling.
void TradingSession::ShowCloseableVolumes() {
  if (uiMode_ != kUiStandard) return;
  StandardOrderPanel& e = *view_->entry;
  const int choice = e.offset->currentIndex();
  if (choice != 1 && choice != 2) return;
  const std::string code = e.contract->currentText().toStdString().substr(0, 31);
  const CContractInfo* c = FindContract(handler_.Model().contracts, code);
  if (c == nullptr) {
    // An unknown contract has no volumes to show, so in the express mode the note line carries the
    // warning instead.
    if (options_.expressOrder) ShowExpressWarning();
    return;
  }
  const bool closeToday = ExchangeUsesCloseToday(Field(c->ExchangeID, sizeof c->ExchangeID));
  int buyable = 0, sellable = 0;
  for (const InvestorPosition_Lite& p : desk_.Book().Entries()) {
    if (std::strncmp(p.contract, c->InstrumentID, sizeof p.contract) != 0 || p.hedge != options_.hedgeFlag) continue;
    const bool today = p.kind == positionkind::kToday;
    // Take 3 free lots from today and 4 older ones. Choice 1 counts 3 where the exchange separates
    // closing today, and 7 where it does not. Choice 2 counts the 4 older lots in both cases.
    const bool counted = choice == 1 ? (today || !closeToday) : !today;
    if (!counted) continue;
    (p.direction == '3' ? buyable : sellable) += p.volume - p.frozenVolume;
  }
  char text[96];
  std::snprintf(text, sizeof text, closeToday && choice == 1 ? "可买平今: %i  可卖平今: %i" : "可买平: %i  可卖平: %i",
                buyable, sellable);
  e.note->setStyleSheet("color:rgb(0,0,255);");
  e.note->setText(Q(text));
}

// ---- The openable-volume query and the reset after an order.

std::optional<double> TradingSession::queryPrice(bool market, const std::string& text, std::uint32_t item) {
  // A market order asks with price 0. Otherwise a typed number is used as it is, and a price word
  // is turned into its current buy price. A text that is neither gives no value, so the caller can
  // tell it from the 0 of a market order.
  if (market) return 0.0;
  double price = 0;
  if (NumberAbove(text, 0.0001, &price)) return price;
  const int word = PriceWordIndex(text);
  if (word < 0) return std::nullopt;
  int decimals = 2;
  return PriceWordHints(word, QuoteOf(item, &decimals), options_.useLastClose).buy;
}

int TradingSession::queryMaxVolume(const CContractInfo& c, double price) {
  auto& dll = TraderDll();
  // The entry point may be absent from the loaded DLL; -1 then stands for no query made.
  if (dll.QueryMaxOrderVolume == nullptr) return -1;
  return dll.QueryMaxOrderVolume(c.InstrumentID, c.ExchangeID, price, '1', '0', options_.hedgeFlag);
}

void TradingSession::afterOrder(bool limit, int mode) {
  resetPanelAfterOrder(limit, mode);
  const int page = handler_.Model().page;
  // Pages 12 and 13 are kept if one of them is open; from other pages the view moves to page 12,
  // and only if the option asks for it.
  if (options_.resetUI && page != 12 && page != 13) setPage(12);
}

// Readies the panel the order came from for the next one. Its order buttons are enabled again in
// each case, while open/close choice and price go back only if their options are set.
void TradingSession::resetPanelAfterOrder(bool limit, int mode) {
  if (mode == kUiStandard) {
    StandardOrderPanel& e = *view_->entry;
    e.buy->setEnabled(true);
    e.sell->setEnabled(true);
    if (options_.resetToOpen) {
      // The volume goes back to the contract's default only when the choice was not already the
      // first one, so a volume typed for opening survives the order. The default is held between 1
      // and kVolumeMax, and an unknown contract gives 1.
      if (e.offset->currentIndex() != 0) {
        const CContractInfo* c = FindContract(handler_.Model().contracts, S(e.contract->currentText()).substr(0, 31));
        e.volume->setText(QString::number(c ? std::clamp(c->DefaultOpenVolume, 1, kVolumeMax) : 1));
      }
      e.offset->setCurrentIndex(0);
      // setCurrentIndex sends no signal when the index was already 0, so the rules of the choice
      // are run here directly.
      StdOffsetChange();
    }
    if (options_.resetToNow && limit) {
      // The word must be written before the refresh. RefreshOrderPrice keeps a typed number, so
      // without this step the price of the last order would stay in the field.
      e.price->setText(Q(priceWordText(priceKindStd_)));
      RefreshOrderPrice(orderContract_, nullptr);
    }
  } else if (mode == kUiKeyboard) {
    KeyboardOrderPanel& k = *view_->keyboard;
    for (OrderButton* b : k.orders) b->setEnabled(true);
    if (options_.resetToNow && limit) {
      k.price->setText(Q(priceWordText(priceKindKbd_)));
      RefreshOrderPrice(orderContract_, nullptr);
    }
  }
}

void TradingSession::ResetOrderPanelAsAfterOrder() {
  const bool standard = uiMode_ == kUiStandard;
  // Modes other than the standard one are handled as the keyboard panel. Index 0 of the kind box
  // counts as a limit order, which is what lets the price go back to its word.
  const QComboBox* kind = standard ? view_->entry->kind : view_->keyboard->kind;
  resetPanelAfterOrder(kind->currentIndex() == 0, standard ? kUiStandard : kUiKeyboard);
}

}  // namespace tradeui
