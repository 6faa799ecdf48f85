// The order-entry panels of the trading session: the standard and keyboard
// panels, the fast-order row and the quick-deal bar, their mirroring and
// their keyboard navigation.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "controls/PlainNumbers.h"
#include "platform/clock/Clock.h"
#include "platform/profile/Profile.h"
#include "platform/qt/KeyRepeat.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/MouseState.h"
#include "platform/windows/WinMessages.h"
#include "trade/TradeContracts.h"
#include "trade/TradeFiles.h"
#include "trade/TraderDll.h"
#include "tradeui/TradingSession.h"

namespace tradeui {

using platform::GBK;

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string S(const QString& q) { return q.toStdString(); }
// The length is bounded by size, so a fixed-width array that is filled to its last byte and has no
// terminating zero is still read within its bounds.
std::string Field(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

// True when the text parses as a plain decimal strictly above floor. A number that parses but is
// too low is still written to *value, so "0" against 0.0001 returns false and leaves 0 there; a
// text that does not parse leaves *value untouched.
bool NumberAbove(const std::string& text, double floor, double* value = nullptr) {
  double v = 0;
  if (!ParsePlainDecimal(text, &v)) return false;
  if (value) *value = v;
  return v > floor;
}

void SetNote(QLabel* note, const std::string& utf8, TextColor color) {
  note->setStyleSheet(color == TextColor::kRed    ? "color:rgb(255,0,0);"
                      : color == TextColor::kBlue ? "color:rgb(0,0,255);"
                                                  : "");
  note->setText(Q(utf8));
}

std::string Formatted(const char* format, long long value) {
  char text[160];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The value is nudged by 0.000001 away from zero before printing, so that a half that binary
// floating point stores slightly low still rounds up: 1.005 at two decimals is held as 1.00499...,
// becomes 1.005001 and prints "1.01" where the bare value would print "1.00". Decimals outside 0
// to 8 are clamped.
std::string PlainPrice(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 8), value + (value >= 0 ? 0.000001 : -0.000001));
  return text;
}

// A widget counts as inside itself, and null is inside nothing. Qt's isAncestorOf holds only
// within one window, so a widget in a popup window of its own is not inside the panel that opened
// it.
bool Inside(const QWidget* w, const QWidget* ancestor) {
  return w != nullptr && (w == ancestor || ancestor->isAncestorOf(w));
}

// The panels' widgets are no platform windows, so their keys and clicks
// would never count as the trader's input: the idle focus step and the idle
// lock would fire while the trader types a price.
void NoteQtInput(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      // An application-wide filter sees the same input on its way to the QWindow and again to the
      // widget. Testing for a widget keeps the deliveries to other objects from being counted.
      if (watched->isWidgetType()) platform::NoteInput();
      break;
    default:
      break;
  }
}

// Upper bound for the volumes that the spins, the keys and a contract's default put into the
// standard and keyboard panels.
constexpr int kVolumeMax = 32767;
// Upper bound of the fast row's volume when a key steps it in OrderPanelKey.
constexpr int kFastVolumeMax = 100;

}  // namespace

// ---- Key routing: the application's key presses that concern the panels.

class TradingSession::KeyRouter : public QObject {
 public:
  // The set is filled once from the controls that exist now, so the panels must be fully built
  // before the router is made. A control added later is not in the set, and its keys are then
  // taken only through the focus test in eventFilter.
  KeyRouter(TradingSession& s, std::initializer_list<QWidget*> panels) : s_(s) {
    // The controls of the entry panels; a key that one of them leaves goes
    // on to its parents, which are not asked again.
    for (QWidget* panel : panels)
      for (QWidget* w : panel->findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus) controls_.insert(w);
    qApp->installEventFilter(this);
  }
  ~KeyRouter() override { qApp->removeEventFilter(this); }

 protected:
  // Returning true swallows the key before any widget sees it. Input is noted before the modal
  // test, so typing into a modal dialog also counts as activity, while no key is routed to the
  // panels as long as the modal flag is set.
  bool eventFilter(QObject* watched, QEvent* event) override {
    NoteQtInput(watched, event);
    if (event->type() != QEvent::KeyPress || platform::ModalFlag() != 0) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool keypad = (key->modifiers() & Qt::KeypadModifier) != 0;
    const bool repeat = platform::IsHeldKeyRepeat(*key);
    QWidget* focus = QApplication::focusWidget();
    if (controls_.count(watched) != 0)
      return s_.OrderPanelKey(static_cast<QWidget*>(watched), key->key(), keypad, repeat);
    // Elsewhere only the focus window's own key counts, once.
    if (watched != focus || focus == nullptr) return false;
    return s_.OrderPanelKey(focus, key->key(), keypad, repeat);
  }

 private:
  // A plain reference: the session must outlive the router, which can be called for any event of
  // the application until its destructor removes the filter.
  TradingSession& s_;
  // The pointers are compared with the watched object and not followed, and just widgets are
  // inserted, which is what makes the cast to QWidget* in eventFilter valid for a member of the
  // set.
  std::unordered_set<QObject*> controls_;
};

// ---- Wiring.

void TradingSession::wireOrderPanels() {
  keys_ = new KeyRouter(*this, {view_->entry, view_->keyboard, view_->fast, quickDeal_});
  StandardOrderPanel& e = *view_->entry;
  KeyboardOrderPanel& k = *view_->keyboard;
  wireEntry(e.contract, e.kind, e.price, e.priceSpin, e.volume, e.volumeSpin, e.presets, e.onPreset, e.priceList,
            e.hedge, false);
  wireEntry(k.contract, k.kind, k.price, k.priceSpin, k.volume, k.volumeSpin, k.presets, k.onPreset, k.priceList,
            k.hedge, true);
  // StdReset sets the offset under quiet_ and then calls StdOffsetChange itself, so the handler
  // runs once there instead of in the middle of a half-filled panel.
  QObject::connect(e.offset, &QComboBox::currentIndexChanged, view_, [this] {
    if (!quiet_) StdOffsetChange();
  });
  QObject::connect(e.query, &QPushButton::clicked, view_, [this] { StdQuery(true); });
  QObject::connect(e.reset, &QPushButton::clicked, view_, [this] { StdReset(true); });
  QObject::connect(e.buy, &QPushButton::clicked, view_, [this] { StdOrder(true); });
  QObject::connect(e.sell, &QPushButton::clicked, view_, [this] { StdOrder(false); });
  // While the automatic offset is ticked, StdOrder takes another route before it reads the offset
  // box, so the box is disabled to show that its choice has no effect.
  QObject::connect(e.autoOffset, &QCheckBox::toggled, view_,
                   [this](bool on) { view_->entry->offset->setEnabled(!on); });
  // The callback is tested at each click and not at wiring time, so it may be set later or left
  // empty, in which case the click does nothing.
  QObject::connect(e.condition, &QPushButton::clicked, view_, [this] {
    if (onConditionOrder) onConditionOrder();
  });
  e.onPanelClick = [this] { RefocusOrderPanel(); };
  k.onPanelClick = [this] { RefocusOrderPanel(); };
  k.onPriceLabelClick = [this](QLabel* label) {
    // At most the first 15 bytes of the label count, and leading blanks are dropped; a label of
    // blanks becomes an empty text. Unless the rest is a number above 0.0001 the price field keeps
    // what it has.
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
  // Leaving the marked entry finishes it. FocusKeyboardOrderWhenIdle reads the mark and leaves the
  // focus alone as long as it stands.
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
  // This handler does not test quiet_, so it also runs when BuildOrderKeyLabels refills the list:
  // the colour follows the index (red for the first item, green otherwise) and the price is
  // refreshed for the new side.
  QObject::connect(f.direction, &QComboBox::currentIndexChanged, view_, [this] {
    FastOrderPanel& p = *view_->fast;
    p.direction->SetItemColour(p.direction->currentIndex(), p.direction->currentIndex() == 0 ? 0xFF0000 : 0x008000);
    RefreshOrderPrice(orderContract_, nullptr);
  });
  QObject::connect(f.offset, &QComboBox::currentIndexChanged, view_, [this](int i) {
    static constexpr std::uint32_t colours[3] = {0x000000, 0x0000FF, 0xD200D2};
    // Clearing the combo reports index -1, which has no entry in the colour table, hence the range
    // test.
    if (i >= 0 && i < 3) view_->fast->offset->SetItemColour(i, colours[i]);
  });
  // Typing makes the price the trader's own; deleting the last character gives that up again. Text
  // set by the program does not come through here, so the code that fills or steps the price sets
  // the flag itself.
  QObject::connect(f.price, &QLineEdit::textEdited, view_,
                   [this](const QString& text) { fastPriceTyped_ = !text.isEmpty(); });
  f.priceSpin->onStep = [this](int d) { FastPriceSpin(d); };
  // FastSpin takes 0 for the volume and 1 or 2 for the two tick fields, one more than the row
  // number that FastTickEdited uses.
  f.volumeSpin->onStep = [this](int d) { FastSpin(0, d); };
  f.tickSpins[0]->onStep = [this](int d) { FastSpin(1, d); };
  f.tickSpins[1]->onStep = [this](int d) { FastSpin(2, d); };
  for (int row = 0; row < 2; ++row)
    QObject::connect(f.ticks[row], &QLineEdit::textEdited, view_, [this, row] { FastTickEdited(row); });
  f.onTickLabelDoubleClick = [this](int row) { FastTickZero(row); };
  QObject::connect(f.send, &QPushButton::clicked, view_, [this] { FastSend(); });
  QObject::connect(f.query, &QPushButton::clicked, view_, [this] { FastQuery(true); });
  QObject::connect(f.lock, &QPushButton::clicked, view_, [this] { LockClick(); });
  QObject::connect(f.oneClick, &QCheckBox::clicked, view_, [this](bool on) { FastOneClick(on); });
  // The signal is clicked and not toggled: FastOneClick ticks this box with setChecked, which
  // sends no clicked and so does not move the focus in the middle of its work.
  QObject::connect(f.maskKeys, &QCheckBox::clicked, view_, [this] { view_->fast->contract->setFocus(); });

  QuickDealBar& q = *quickDeal_;
  q.contract->onExit = [this](bool) { QdContractExit(); };
  q.contract->onDropDown = [this] { ContractDropDown(quickDeal_->contract); };
  QObject::connect(q.contract, &QComboBox::currentTextChanged, view_, [this] { QdContractChange(); });
  // Typing here copies the volume to the panel. SyncPanelFromQuickDeal sets quiet_ while it
  // writes, so the panel's own change handler sees the flag and does not copy the text back. The
  // price below works the same way.
  QObject::connect(q.volume, &QLineEdit::textChanged, view_, [this] {
    if (!quiet_) SyncPanelFromQuickDeal(false, true, false);
  });
  QObject::connect(q.price, &QLineEdit::textChanged, view_, [this] {
    if (!quiet_) SyncPanelFromQuickDeal(false, false, true);
  });
  // The bar has no rules of its own for a finished price. Its fields go to the panel, the panel's
  // exit handler replaces a text that is no usable number by the remembered price word, and the
  // result is copied back, so both places end with the same text.
  QObject::connect(q.price, &QLineEdit::editingFinished, view_, [this] {
    SyncPanelFromQuickDeal(true, true, true);
    if (uiMode_ == kUiKeyboard)
      KbdPriceExit();
    else if (uiMode_ == kUiStandard)
      StdPriceExit();
    SyncQuickDealFromPanel(false, false, true);
  });
  q.priceSpin->onStep = [this](int d) { QdPriceSpin(d); };
  // The step is taken on the panel's volume field, which has the limits, and the result is then
  // shown in the bar. In the other modes the bar has no panel to work on and the click does
  // nothing.
  q.volumeSpin->onStep = [this](int d) {
    if (uiMode_ != kUiStandard && uiMode_ != kUiKeyboard) return;
    stepVolume(Fields(uiMode_).volume, d, 1, kVolumeMax);
    SyncQuickDealFromPanel(false, true, false);
  };
  for (int i = 0; i < 6; ++i) QObject::connect(q.buttons[i], &QPushButton::clicked, view_, [this, i] { QdOrder(i); });
}

// Shared wiring of the standard and keyboard panels, whose entries behave alike; the keyboard flag
// picks the handler family. The lambdas keep the raw control pointers, so the controls must live
// as long as their connections and callbacks.
void TradingSession::wireEntry(ContractCombo* contract, QComboBox* kind, QLineEdit* price, UpDown* priceSpin,
                               QLineEdit* volume, UpDown* volumeSpin, QWidget* presets,
                               std::function<void(const std::string&)>& onPreset, QListWidget* priceList,
                               QComboBox* hedge, bool keyboard) {
  contract->onDropDown = [this, contract] { ProductDropDown(contract); };
  contract->onExit = [this, keyboard](bool byUser) { keyboard ? KbdContractExit(byUser) : StdContractExit(byUser); };
  auto changed = [this, keyboard] { keyboard ? KbdContractChange() : StdContractChange(); };
  QObject::connect(contract, &QComboBox::currentTextChanged, view_, changed);
  // Picking the item that is already shown leaves the text as it is and sends no
  // currentTextChanged, so activated is needed as well. A pick that does change the text therefore
  // runs the handler twice, and the handlers must stand being repeated.
  QObject::connect(contract, &QComboBox::activated, view_, changed);
  QObject::connect(kind, &QComboBox::currentIndexChanged, view_, [this, keyboard] {
    if (!quiet_) keyboard ? KbdKindChange() : StdKindChange();
  });
  // No test of quiet_ is needed here because both price handlers begin with one.
  QObject::connect(price, &QLineEdit::textChanged, view_,
                   [this, keyboard] { keyboard ? KbdPriceChange() : StdPriceChange(); });
  QObject::connect(price, &QLineEdit::editingFinished, view_,
                   [this, keyboard] { keyboard ? KbdPriceExit() : StdPriceExit(); });
  priceSpin->onStep = [this, keyboard](int d) { keyboard ? KbdPriceSpin(d) : StdPriceSpin(d); };
  volumeSpin->onStep = [this, volume](int d) { stepVolume(volume, d, 1, kVolumeMax); };
  QObject::connect(volume, &QLineEdit::textChanged, view_, [this, presets] {
    // The preset list closes on any change of the volume, even one made under quiet_; only the
    // copy to the bar is held back.
    presets->hide();
    if (!quiet_) SyncQuickDealFromPanel(false, true, false);
  });
  onPreset = [volume](const std::string& v) { volume->setText(Q(v)); };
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

// Gathers the fields that both panels have, so that the mirroring and the volume steps need not
// know which one they work on. Any mode but the keyboard one yields the standard panel; callers
// for which that matters test the mode first.
TradingSession::PanelFields TradingSession::Fields(int mode) const {
  if (mode == kUiKeyboard) {
    KeyboardOrderPanel& k = *view_->keyboard;
    return {k.contract, k.hedge, k.volume, k.kind, k.price};
  }
  StandardOrderPanel& e = *view_->entry;
  return {e.contract, e.hedge, e.volume, e.kind, e.price};
}

// A kind outside 0 to 4, such as row -1 of a list without that item, falls back to word 2, so the
// table is not read past its ends.
std::string TradingSession::priceWordText(int kind) const { return kPriceWords[kind >= 0 && kind <= 4 ? kind : 2]; }

// The order contract is held both here and in market_. Changing it through this method keeps the
// two equal; setting orderContract_ alone would leave market_ on the old contract.
void TradingSession::setOrderContract(std::uint32_t item) {
  orderContract_ = item;
  market_.SetOrderContract(item);
}

// Replaces a short name in the box by the full code and tells whether the box then holds a known
// contract. An empty expansion leaves the text as typed. The rewrite is done under quiet_, since
// the change handlers call this method and would otherwise be entered again, and the cursor goes
// to the end so that typing continues after the code.
bool TradingSession::expandContract(ContractCombo* combo) {
  const std::string text = S(combo->currentText());
  const std::string code = ExpandShortName(handler_.Model().shortNames, GBK(text));
  if (!code.empty()) {
    // The old value is saved and put back, not set to false, so a call from code that is already
    // quiet does not end its silence early.
    const bool was = quiet_;
    quiet_ = true;
    combo->setEditText(Q(code));
    if (combo->lineEdit()) combo->lineEdit()->end(false);
    quiet_ = was;
  }
  return FindContract(handler_.Model().contracts, S(combo->currentText()).substr(0, 31)) != nullptr;
}

// Gives both panels the third hedge item when the contract has arbitrage hedging and takes it away
// otherwise, so the two boxes keep the same items.
void TradingSession::adjustHedgeItems(const std::string& code) {
  const bool was = quiet_;
  quiet_ = true;
  for (QComboBox* h : {view_->entry->hedge, view_->keyboard->hedge}) {
    if (HasArbitrageHedge(code)) {
      if (h->count() < 3) h->addItem(Q("套利"));
    } else if (h->count() > 2) {
      // When the item goes, the selection returns to the first one even if the second was chosen.
      // The handler is silenced by quiet_, so the flag that belongs to the first item is set by
      // hand here; otherwise box and flag would differ.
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
  // Starting at lowest - step makes the sum below come out at lowest: "1,5" with step 1 and lowest
  // 1 starts from 0 and gives "1", and with step -1 it starts from 2 and gives "1" too. At the
  // other end, "32767" with step 1 stays 32767 for the panels' limit.
  if (!controls::ParsePlainCount(S(edit->text()), &v)) v = lowest - step;
  edit->setText(QString::number(std::max(lowest, std::min(highest, v + step))));
}

void TradingSession::syncContractView(std::uint32_t item) {
  if (options_.syncContract && onShowContract) onShowContract(item);
}

// The hedge choice is one setting shown in two panels. The flag is stored first and the other
// panel's box then follows under quiet_, so its signal does not come back here. An index that the
// other box does not have is not applied to it.
void TradingSession::HedgeChange(int index, bool keyboardPanel) {
  const char hedge = HedgeCharOf(index);
  if (hedge == options_.hedgeFlag) return;
  options_.hedgeFlag = hedge;
  QComboBox* other = keyboardPanel ? view_->entry->hedge : view_->keyboard->hedge;
  const bool was = quiet_;
  quiet_ = true;
  if (index < other->count()) other->setCurrentIndex(index);
  quiet_ = was;
}

// ---- Standard panel.

void TradingSession::StdContractDropDown() { ProductDropDown(view_->entry->contract); }

// Fills the list with the code of each contract while keeping what was typed. The signals are
// blocked at the combo itself, because clearing and refilling would look like new text to the
// change handlers, and these drop the order contract for an unknown text.
void TradingSession::ContractDropDown(ContractCombo* c) {
  const QString kept = c->currentText();
  QSignalBlocker quiet(c);
  c->clear();
  for (const CContractInfo& info : handler_.Model().contracts) c->addItem(Q(Field(info.InstrumentID, 8)));
  // The first addItem to an empty combo selects that item, and deselecting empties the edit field,
  // so the typed text has to be put back as the last step.
  c->setCurrentIndex(-1);
  c->setEditText(kept);
}

void TradingSession::ProductDropDown(ContractCombo* c) {
  const bool was = quiet_;
  quiet_ = true;
  c->ShowProducts(handler_.Model().products);
  quiet_ = was;
}

namespace {

// A product picked from the product list: its contracts replace the items
// and the list opens again. True when it took the change.
bool PickProduct(ContractCombo* c, const TradeSessionModel& m, bool& quiet) {
  // quiet is the session's own flag, passed by reference: the pick changes the combo's items and
  // text, and the change handler that called this must not be entered again for that. The previous
  // value is restored.
  const bool was = quiet;
  quiet = true;
  const bool took = c->PickProduct(m.products, m.contracts);
  quiet = was;
  return took;
}

}  // namespace

// Runs for each typed character or pick. A product pick ends here, since it just opens the next
// list. A text that names a contract goes to the bar and on to the exit step, which adopts the
// contract; any other text, half a code included, drops the order contract at once, so no order
// refers to the contract shown before.
void TradingSession::StdContractChange() {
  if (quiet_) return;
  StandardOrderPanel& e = *view_->entry;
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
  setOrderContract(kNoOrderContract);
  // The volume is set quietly and then sent to the bar together with the contract, in one call,
  // instead of once from its own handler and again here.
  quiet_ = true;
  e.volume->setText("1");
  quiet_ = false;
  SyncQuickDealFromPanel(true, true, false);
  RefreshOrderPrice(orderContract_, nullptr);
  e.note->clear();
}

// Adopts the contract in the box. byUser is true for the panel's own entry and brings a full reset
// and a volume query; false, used by the bar, fills in the default volume and empties the price
// but leaves kind, offset and hedge as chosen.
void TradingSession::StdContractExit(bool byUser) {
  StandardOrderPanel& e = *view_->entry;
  e.contract->stage = 0;
  // When the user has gone to the lists the box is not evaluated and the order contract stays what
  // it was.
  if (byUser && focusInLists && focusInLists()) return;
  const std::string code = S(e.contract->currentText()).substr(0, 31);
  const CContractInfo* c = FindContract(handler_.Model().contracts, code);
  if (c == nullptr) {
    setOrderContract(kNoOrderContract);
    RefreshOrderPrice(orderContract_, nullptr);
    if (view_->isVisible() && !code.empty()) {
      SetNote(e.note, "指定的合约不存在或不可交易。", TextColor::kRed);
    } else {
      e.note->clear();
    }
    return;
  }
  // The contract is copied because the calls below run a good deal of other code; the values used
  // afterwards then do not depend on an element of the contract list staying in place.
  const CContractInfo info = *c;
  adjustHedgeItems(code);
  // Leaving the box with the same contract changes neither price nor volume, so passing through it
  // does not wipe what was entered.
  if (info.Item != orderContract_) {
    e.buy->setEnabled(true);
    e.sell->setEnabled(true);
    setOrderContract(info.Item);
    if (byUser) {
      // StdReset takes the default volume from the contract that orderContract_ names, so
      // setOrderContract must have run before it.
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
      e.volume->setText(QString::number(std::clamp(info.DefaultOpenVolume, 1, kVolumeMax)));
      quiet_ = false;
      RefreshOrderPrice(orderContract_, nullptr);
      e.note->clear();
      if (e.offset->currentIndex() != 0) ShowCloseableVolumes();
    }
    syncContractView(info.Item);
  }
}

// One table row per offset choice decides which buttons are enabled, the panel colour and whether
// the query button is shown. An index of -1 is treated as the first choice. Choices 1 and 2 show
// the closeable volumes; with the others the note line is free for the express-order warning.
void TradingSession::StdOffsetChange() {
  StandardOrderPanel& e = *view_->entry;
  const int i = std::clamp(e.offset->currentIndex(), 0, 4);
  const OffsetChoice& o = kOffsetChoices[i];
  e.buy->setEnabled(o.buyEnabled);
  e.sell->setEnabled(o.sellEnabled);
  e.SetPanelColour(o.panelRgb);
  e.query->setVisible(o.queryShown);
  e.offset->SetItemColour(i, o.itemRgb);
  if (i == 1 || i == 2) {
    ShowCloseableVolumes();
  } else if (options_.expressOrder) {
    SetNote(e.note, "警告: 按下买入或卖出将直接下单", TextColor::kRed);
  }
}

void TradingSession::StdKindChange() {
  StandardOrderPanel& e = *view_->entry;
  // A price can be entered for kind 0 only; the disabled state is also what the bar copies and
  // reads as "not a limit order".
  e.price->setEnabled(e.kind->currentIndex() == 0);
  RefreshOrderPrice(orderContract_, nullptr);
}

// Copies the price to the bar, then updates the hints that show which prices a buy and a sell
// would stand for. The early returns come after the copy, so the bar follows even without a
// contract or with a market order.
void TradingSession::StdPriceChange() {
  if (quiet_) return;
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
  // A typed number holds for both sides. A price word is resolved against the quote and may give a
  // different price for buying and for selling. Any other text, such as a half-typed number that
  // does not parse, blanks both hints.
  if (NumberAbove(text, 0.0001, &typed)) {
    e.SetHints(HintText(typed, decimals), HintText(typed, decimals));
  } else if (const int word = PriceWordIndex(text); word >= 0) {
    const PriceHints h = PriceWordHints(word, q, options_.useLastClose);
    e.SetHints(HintText(h.buy, decimals), HintText(h.sell, decimals));
  } else {
    e.SetHints("", "");
  }
}

// A number above 0.0001 is kept. Anything else, an empty field as well as a word, is replaced by
// the word of the remembered price kind, or by nothing when no contract is chosen.
void TradingSession::StdPriceExit() {
  StandardOrderPanel& e = *view_->entry;
  if (NumberAbove(S(e.price->text()), 0.0001)) return;
  e.price->setText(orderContract_ == kNoOrderContract ? QString() : Q(priceWordText(priceKindStd_)));
}

namespace {

// The spin of a panel's price field; false when nothing changed.
bool SpinField(QLineEdit* price, const CContractInfo* c, const OrderQuote& q, int decimals, int direction) {
  if (c == nullptr) return false;
  const auto text = SpinPriceText(price->text().toStdString(), q, c->PriceTick, decimals, direction);
  if (!text) return false;
  price->setFocus();
  price->setText(QString::fromStdString(*text));
  return true;
}

}  // namespace

void TradingSession::StdPriceSpin(int direction) {
  StandardOrderPanel& e = *view_->entry;
  if (orderContract_ == kNoOrderContract || e.kind->currentIndex() == 1) return;
  const CContractInfo* c = FindContract(handler_.Model().contracts, S(e.contract->currentText()).substr(0, 31));
  if (c == nullptr) return;
  // Written as a negated comparison so that a tick that is not a number is refused along with zero
  // and negative ones.
  if (!(c->PriceTick > 0)) {
    SetNote(e.note, "合约的最小变动价位无效，无法调整价格。", TextColor::kRed);
    return;
  }
  int decimals = 2;
  SpinField(e.price, c, QuoteOf(c->Item, &decimals), decimals, direction);
}

// Asks the trading library how much can be opened. The checks run from cheap to costly: offset
// choice, a code in the box, the throttle, a known contract and a usable price. Reasons the user
// can act on appear in the note line; an empty box or an unknown contract ends the query silently.
void TradingSession::StdQuery(bool byUser) {
  StandardOrderPanel& e = *view_->entry;
  const int i = e.offset->currentIndex();
  if (i != 0 && i != 3 && i != 4) return;
  const std::string code = S(e.contract->currentText()).substr(0, 31);
  if (code.empty()) return;
  if (!throttle_.Allow(GetTickCount(), code, byUser)) {
    SetNote(e.note, Formatted("两次查询之间应间隔 %u 秒。", throttle_.IntervalSeconds()), TextColor::kRed);
    return;
  }
  const CContractInfo* c = FindContract(handler_.Model().contracts, code);
  if (c == nullptr) return;
  const std::optional<double> price = queryPrice(e.kind->currentIndex() == 1, S(e.price->text()), c->Item);
  if (!price) {
    SetNote(e.note, "请填入正确的价格。", TextColor::kRed);
    return;
  }
  const int r = queryMaxVolume(*c, *price);
  // Zero means that the request was accepted, not that a volume is known, so the note says that
  // the query is under way.
  if (r != 0) {
    SetNote(e.note, Formatted("查询可开数量失败 (%i) ", r), TextColor::kRed);
  } else {
    SetNote(e.note, "正在查询可开数量...", TextColor::kBlue);
  }
}

// A market order is queried with price 0. A number above 0.0001 is taken as typed, and a price
// word is resolved to its buy price whichever side is meant later. An empty result tells the
// caller that the text is neither.
std::optional<double> TradingSession::queryPrice(bool market, const std::string& text, std::uint32_t item) {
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
  // A trading library without this entry point is reported as -1, which the callers show like any
  // other failure code.
  if (dll.QueryMaxOrderVolume == nullptr) return -1;
  return dll.QueryMaxOrderVolume(c.InstrumentID, c.ExchangeID, price, '1', '0', options_.hedgeFlag);
}

// Puts the panel into its starting state. The fields are set under quiet_, and the handlers that
// were held back are then called once each, when the new values are all in place. byUser marks the
// reset button: that also returns the hedge choice to its first item in both panels, while a
// change of contract keeps it.
void TradingSession::StdReset(bool byUser) {
  StandardOrderPanel& e = *view_->entry;
  e.buy->setEnabled(true);
  e.sell->setEnabled(true);
  const CContractInfo* c = nullptr;
  for (const CContractInfo& info : handler_.Model().contracts)
    if (orderContract_ != kNoOrderContract && info.Item == orderContract_) c = &info;
  const int volume = c == nullptr ? 1 : std::clamp(c->DefaultOpenVolume, 1, kVolumeMax);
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
  // The hedge boxes were set under quiet_, so HedgeChange did not run and the flag is set to match
  // them here.
  if (byUser) options_.hedgeFlag = '1';
  priceKindStd_ = std::clamp(options_.defaultPrice, 0, 4);
  StdOffsetChange();
  StdKindChange();
  SyncQuickDealFromPanel(false, true, true);
  if (options_.expressOrder) {
    SetNote(e.note, "警告: 按下买入或卖出将直接下单", TextColor::kRed);
    e.note->show();
  }
}

// The button's side is combined with the chosen offset. A result of 0 means that nothing was
// placed; the panel then keeps its fields so that the entry can be corrected and sent again.
void TradingSession::StdOrder(bool buy) {
  StandardOrderPanel& e = *view_->entry;
  // In the arbitrage mode the positions list shows the holdings the order changes.
  if (uiMode_ == kUiArbitrage && !view_->lists->positions->Holdings()) {
    view_->lists->positions->holdings->setChecked(true);
    view_->lists->positions->side->update();
    RefillPositionRows();
  }
  // An automatic offset order is worked out from the entries of the position book instead of the
  // offset box. It returns before afterOrder, so neither the fields nor the page change.
  if (e.autoOffset->isChecked()) {
    manual_.PlaceAutoOffsetOrder(buy, desk_.Book().Entries());
    return;
  }
  const char offset = kOffsetChoices[std::clamp(e.offset->currentIndex(), 0, 4)].offset;
  if (manual_.PlaceManualOrder(buy, offset) == 0) return;
  afterOrder(e.kind->currentIndex() == 0, kUiStandard);
}

void TradingSession::afterOrder(bool limit, int mode) {
  resetPanelAfterOrder(limit, mode);
  const int page = handler_.Model().page;
  // Pages 12 and 13 are left as they are; from any other page the reset option leads to page 12.
  if (options_.resetUI && page != 12 && page != 13) setPage(12);
}

void TradingSession::resetPanelAfterOrder(bool limit, int mode) {
  if (mode == kUiStandard) {
    StandardOrderPanel& e = *view_->entry;
    e.buy->setEnabled(true);
    e.sell->setEnabled(true);
    if (options_.resetToOpen) {
      // The default volume returns only when the offset really changes back to the first choice. A
      // trader who places one opening order after another keeps the typed volume.
      if (e.offset->currentIndex() != 0) {
        const CContractInfo* c = FindContract(handler_.Model().contracts, S(e.contract->currentText()).substr(0, 31));
        e.volume->setText(QString::number(c ? std::clamp(c->DefaultOpenVolume, 1, kVolumeMax) : 1));
      }
      e.offset->setCurrentIndex(0);
      // setCurrentIndex sends a signal only when the index changes. The direct call makes the
      // colour, the buttons and the note right also when the first choice was already set.
      StdOffsetChange();
    }
    // Only a limit order has a price field to set back; the number in it is replaced by the
    // remembered price word, so the next order follows the quote again.
    if (options_.resetToNow && limit) {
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

// Runs the same field reset without an order having been placed, and without the change of page
// that afterOrder makes. Any mode but the standard one resets the keyboard panel.
void TradingSession::ResetOrderPanelAsAfterOrder() {
  const bool standard = uiMode_ == kUiStandard;
  const QComboBox* kind = standard ? view_->entry->kind : view_->keyboard->kind;
  resetPanelAfterOrder(kind->currentIndex() == 0, standard ? kUiStandard : kUiKeyboard);
}

// ---- Keyboard panel.

void TradingSession::KbdContractChange() {
  if (quiet_) return;
  KeyboardOrderPanel& k = *view_->keyboard;
  if (PickProduct(k.contract, handler_.Model(), quiet_)) return;
  k.contract->stage = 0;
  if (expandContract(k.contract)) {
    SyncQuickDealFromPanel(true, false, false);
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

// Adopts the contract in the box. The openable figures of the keyboard panel and of the fast row
// are both cleared, as they belong to the contract before. With byUser false, as the bar calls it,
// an unknown code brings no message box and a new contract starts no query.
void TradingSession::KbdContractExit(bool byUser) {
  KeyboardOrderPanel& k = *view_->keyboard;
  k.contract->stage = 0;
  if (byUser && focusInLists && focusInLists()) return;
  const std::string code = S(k.contract->currentText()).substr(0, 31);
  const CContractInfo* c = FindContract(handler_.Model().contracts, code);
  if (c == nullptr) {
    setOrderContract(kNoOrderContract);
    k.openable->clear();
    view_->fast->openable->clear();
    RefreshOrderPrice(orderContract_, nullptr);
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
  // Price and volume are changed quietly, because KbdPriceChange would otherwise refresh the price
  // between the two; one refresh follows when both are set.
  quiet_ = true;
  k.price->clear();
  k.volume->setText(QString::number(std::clamp(info.DefaultOpenVolume, 1, kVolumeMax)));
  quiet_ = false;
  RefreshOrderPrice(orderContract_, nullptr);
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
  if (c != nullptr) SpinField(k.price, c, QuoteOf(c->Item, &decimals), decimals, direction);
}

// The order buttons are enabled first, whatever becomes of the query. The steps then match
// StdQuery, but problems are shown in message boxes, and after each box the focus has to be put
// back by hand.
void TradingSession::KbdQuery(bool byUser) {
  KeyboardOrderPanel& k = *view_->keyboard;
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
    if (page >= 12 && page <= 15 && view_->isVisible() && !view_->Collapsed() && k.isVisible())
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

// The button's index picks side and offset together, so one key press is a complete order. As in
// StdOrder, 0 means that nothing was placed and the panel stays as it is.
void TradingSession::KbdOrder(int button) {
  const KeyboardButton& b = kKeyboardButtons[std::clamp(button, 0, 5)];
  if (manual_.PlaceManualOrder(b.buy, b.offset) == 0) return;
  afterOrder(view_->keyboard->kind->currentIndex() == 0, kUiKeyboard);
}

// ---- Fast-order panel.

void TradingSession::FastContractChange() {
  if (quiet_) return;
  FastOrderPanel& f = *view_->fast;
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
  // The same contract again leaves price and volume alone. FastOneClick relies on this: it sets
  // the contract and fills the row itself, and leaving the box afterwards must not overwrite that.
  if (info.Item == orderContract_) return;
  setOrderContract(info.Item);
  fastPriceTyped_ = false;  // a typed price belonged to the contract before
  if (byUser) {
    f.volume->setText(QString::number(info.DefaultOpenVolume));
    RefreshOrderPrice(orderContract_, nullptr);
    if (f.offset->currentIndex() == 0) FastQuery(false);
  } else {
    RefreshOrderPrice(orderContract_, nullptr);
  }
  syncContractView(info.Item);
}

// Steps from the price in the field, or from the last price when the field holds no usable number.
// The contract is found through orderContract_ and not through the text of the box. Without any
// price above 0.0001 there is nothing to step, and the result does not count as typed.
void TradingSession::FastPriceSpin(int direction) {
  FastOrderPanel& f = *view_->fast;
  const CContractInfo* c = nullptr;
  for (const CContractInfo& info : handler_.Model().contracts)
    if (orderContract_ != kNoOrderContract && info.Item == orderContract_) c = &info;
  if (c == nullptr || !(c->PriceTick > 0)) return;
  int decimals = 2;
  const OrderQuote q = QuoteOf(c->Item, &decimals);
  double p = 0;
  if (!NumberAbove(S(f.price->text()), 0.0001, &p)) p = q.last;
  // When the step gives no result the price stays where it is.
  if (p > 0.0001) p = StepPrice(p, c->PriceTick, direction).value_or(p);
  f.price->setText(Q(PlainPrice(p, decimals)));
  fastPriceTyped_ = p > 0.0001;
}

void TradingSession::FastSpin(int which, int direction) {
  FastOrderPanel& f = *view_->fast;
  QLineEdit* field = which == 0 ? f.volume : f.ticks[which - 1];
  int v = 0;
  // A text that is no count starts from 0. The volume then stops at 1 and the ticks at 0: an empty
  // volume stepped by -1 gives -1 and is raised to 1, an empty tick field gives 0.
  if (!controls::ParsePlainCount(S(field->text()), &v)) v = 0;
  v += direction;
  if (which == 0 && v <= 0) v = 1;
  if (which != 0 && v < 0) v = 0;
  field->setText(QString::number(v));
  // setText sends no textEdited, so the new tick count has to be saved by this call. FastTickZero
  // does the same for the same reason.
  if (which != 0) FastTickEdited(which - 1);
}

// Saves a row's tick count in the account's shortcut file. Without a path nothing is stored, and
// the check comes before the slots are touched, so memory and file do not drift apart here.
void TradingSession::FastTickEdited(int row) {
  const std::string path = AccountFilePath(paths_.dataPrefix, handler_.Model().investorId, "OptionShortcut.dat");
  if (path.empty()) return;
  // Only a whole count (or nothing, 0) is kept: a pasted "1,5" changes nothing.
  const std::string text = S(view_->fast->ticks[row]->text());
  int v = 0;
  if (!text.empty() && !controls::ParsePlainCount(text, &v)) return;
  auto& keySlots = handler_.Model().optionShortcuts;
  // Each row feeds two slots: row 0 writes slots 5 and 7, row 1 slots 6 and 8. The slot's key is
  // read first and written back unchanged, because SetOptionShortcut takes key and number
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

// Returns what PlaceManualOrder returned, or 0 when the box holds no known contract. The fields
// are set back only after something was placed.
int TradingSession::FastSend() {
  FastOrderPanel& f = *view_->fast;
  if (FindContract(handler_.Model().contracts, S(f.contract->currentText()).substr(0, 31)) == nullptr) return 0;
  const bool buy = f.direction->currentIndex() == 0;
  const int sent = manual_.PlaceManualOrder(buy, FastOffsetOf(f.offset->currentIndex()));
  if (sent == 0) return 0;
  if (options_.resetToNow && orderContract_ != kNoOrderContract) {
    int decimals = 2;
    const OrderQuote q = QuoteOf(orderContract_, &decimals);
    // With default price 0 a buy takes the ask and a sell the bid; with another default it is the
    // other way round. For example default 1 and a buy gives 0, so the bid is used, while default
    // 1 and a sell gives 1 and the ask.
    const bool ask = (options_.defaultPrice == 0) == buy;
    f.price->setText(Q(PlainPrice(ask ? q.ask1 : q.bid1, decimals)));
    fastPriceTyped_ = false;
  }
  if (options_.resetToOpen) f.offset->setCurrentIndex(0);
  return sent;
}

// Works for the first offset choice only. A field without a usable number falls back to the ask
// price of the quote. byUser false is the query that follows a new contract: a missing price or a
// failed request then stays silent instead of interrupting with a message box.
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
  if (!NumberAbove(S(f.price->text()), 0.0001, &price)) {
    int decimals = 2;
    price = QuoteOf(c->Item, &decimals).ask1;
  }
  if (!(price > 0.0001)) {
    if (byUser) {
      ::MessageBox(window_, "请填入正确的价格。", "提示", MB_ICONWARNING | MB_TOPMOST);
      RefocusOrderPanel();
    }
    return;
  }
  const int r = queryMaxVolume(*c, price);
  if (r == 0) {
    // The old figures go once the request is accepted, so they are not taken for the answer to the
    // new one. After a failure they stay.
    f.funds->clear();
    f.openable->clear();
  } else if (byUser) {
    ::MessageBox(window_, Formatted("查询可开数量失败 (%i) ", r), "提示", MB_ICONWARNING | MB_TOPMOST);
    RefocusOrderPanel();
  }
}

// Switching on turns on the key mask, rebuilds the labels, changes the layout and then loads the
// instrument that is active in the quotes. Switching off restores the layout and returns the focus
// to the contract box.
void TradingSession::FastOneClick(bool on) {
  FastOrderPanel& f = *view_->fast;
  if (!on) {
    f.LayOutOneClick(false);
    f.contract->setFocus();
    return;
  }
  f.maskKeys->setChecked(true);
  BuildOrderKeyLabels();
  f.LayOutOneClick(true);
  const std::uint32_t item = activeInstrument ? activeInstrument() : kNoOrderContract;
  const CContractInfo* c = nullptr;
  for (const CContractInfo& info : handler_.Model().contracts)
    if (item != kNoOrderContract && info.Item == item) c = &info;
  if (c == nullptr) {
    // An active instrument that cannot be traded empties the box. This is not done under quiet_,
    // so a box that held a code runs FastContractChange, which drops the order contract and sets
    // the volume to 1.
    f.contract->setEditText(QString());
    return;
  }
  f.direction->setCurrentIndex(0);
  f.offset->setCurrentIndex(0);
  const CContractInfo info = *c;
  // Quiet, because the contract is already known: FastContractChange would run the exit steps and
  // with them a query. The order contract is therefore set directly below.
  quiet_ = true;
  f.contract->setEditText(Q(Field(info.InstrumentID, 8)));
  quiet_ = false;
  setOrderContract(info.Item);
  int decimals = 2;
  const OrderQuote q = QuoteOf(info.Item, &decimals);
  // The direction was just set to buy, so the default price picks between the two quotes without
  // looking at the side.
  f.price->setText(Q(PlainPrice(options_.defaultPrice == 1 ? q.bid1 : q.ask1, decimals)));
  fastPriceTyped_ = false;
  f.volume->setText(QString::number(info.DefaultOpenVolume));
  f.contract->setFocus();
  if (f.contract->lineEdit()) f.contract->lineEdit()->selectAll();
}

// Rebuilds what depends on the shortcut slots: tick counts, key labels and the items of both
// lists. The tick fields are read from slots 5 and 6; FastTickEdited keeps 7 and 8 at the same
// numbers. Filling them with setText does not trigger a save.
void TradingSession::BuildOrderKeyLabels() {
  FastOrderPanel& f = *view_->fast;
  const auto& keySlots = handler_.Model().optionShortcuts;
  char key = 0;
  int number = 0;
  GetOptionShortcut(keySlots, 5, &key, &number);
  f.ticks[0]->setText(QString::number(number));
  GetOptionShortcut(keySlots, 6, &key, &number);
  f.ticks[1]->setText(QString::number(number));
  static constexpr int labelSlots[4] = {5, 6, 7, 8};
  for (int i = 0; i < 4; ++i) {
    GetOptionShortcut(keySlots, labelSlots[i], &key, nullptr);
    // A slot without a key shows an empty label instead of a zero character.
    f.keyLabels[i]->setText(key ? QString(QChar(key)) : QString());
  }
  f.SetColour(options_.orderColor);
  // Clearing a combo loses its index, so both choices are read before the refill and set again
  // after it; -1 becomes the first item. The colours follow last because they belong to the new
  // items.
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

// Copies the chosen fields of the active panel to the bar, in the standard and keyboard modes
// only. quiet_ is set meanwhile so that the bar's handlers do not send the same text back.
void TradingSession::SyncQuickDealFromPanel(bool contract, bool volume, bool price) {
  if (uiMode_ != kUiStandard && uiMode_ != kUiKeyboard) return;
  const PanelFields p = Fields(uiMode_);
  QuickDealBar& q = *quickDeal_;
  const bool was = quiet_;
  quiet_ = true;
  if (contract) q.contract->setEditText(p.contract->currentText());
  if (volume) q.volume->setText(p.volume->text());
  if (price) {
    // The bar has no box for the order kind. The enabled state of its price field stands for it:
    // enabled is a limit order, disabled a market order.
    q.price->setEnabled(p.price->isEnabled());
    q.price->setText(p.price->text());
  }
  quiet_ = was;
}

// The opposite direction, with the same guard against echoes.
void TradingSession::SyncPanelFromQuickDeal(bool contract, bool volume, bool price) {
  if (uiMode_ != kUiStandard && uiMode_ != kUiKeyboard) return;
  const PanelFields p = Fields(uiMode_);
  QuickDealBar& q = *quickDeal_;
  const bool was = quiet_;
  quiet_ = true;
  if (contract) p.contract->setEditText(q.contract->currentText());
  if (volume) p.volume->setText(q.volume->text());
  if (price) {
    // The kind is read back from the enabled state. As quiet_ keeps the kind handler from running,
    // the panel's price field is enabled or disabled here as well.
    p.kind->setCurrentIndex(q.price->isEnabled() ? 0 : 1);
    p.price->setEnabled(q.price->isEnabled());
    p.price->setText(q.price->text());
  }
  quiet_ = was;
}

void TradingSession::QdContractChange() {
  if (quiet_) return;
  QuickDealBar& q = *quickDeal_;
  if (expandContract(q.contract)) {
    SyncPanelFromQuickDeal(true, false, false);
    // In the keyboard mode the focus stays in the contract box. Otherwise it goes on to the
    // volume, selected so that typed digits replace it. The focus is then tested again, so that
    // leaving the box this way adopts the contract too.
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

// The panel does the work: it gets the code, adopts the contract with byUser false, and the
// default volume and emptied price it sets are copied back. The final copy covers all three fields
// because the panel makes those changes under quiet_.
void TradingSession::QdContractExit() {
  SyncPanelFromQuickDeal(true, false, false);
  if (uiMode_ == kUiStandard)
    StdContractExit(false);
  else if (uiMode_ == kUiKeyboard)
    KbdContractExit(false);
  SyncQuickDealFromPanel(true, true, true);
}

// The bar's entries go to the panel first so that the step starts from the price shown here; the
// panel's spin computes the new price and just the price returns.
void TradingSession::QdPriceSpin(int direction) {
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
  // The panel of the mode must hold what the bar shows before the order is placed, kind included,
  // so all three fields are copied first.
  SyncPanelFromQuickDeal(true, true, true);
  if (manual_.PlaceManualOrder(b.buy, b.offset) == 0) return;
  QuickDealBar& q = *quickDeal_;
  if (options_.resetToNow && q.price->isEnabled()) {
    q.price->setText(Q(priceWordText(priceKindStd_)));
    SyncPanelFromQuickDeal(false, false, true);
    RefreshOrderPrice(orderContract_, nullptr);
  }
  const int page = handler_.Model().page;
  if (options_.resetUI && page != 12 && page != 13) setPage(12);
  // An order from the bar can be placed with the trading panel hidden; the panel is then opened
  // after it.
  if (!shown_) ToggleTradingPanel();
}

// ---- Keys.

Ctl TradingSession::controlOf(QWidget* w) const {
  if (w == nullptr) return Ctl::kNone;
  const StandardOrderPanel& e = *view_->entry;
  const KeyboardOrderPanel& k = *view_->keyboard;
  const FastOrderPanel& f = *view_->fast;
  const QuickDealBar& q = *quickDeal_;
  const std::pair<const QWidget*, Ctl> table[] = {
      {e.contract, Ctl::kStdContract},   {e.offset, Ctl::kStdOffset},       {e.volume, Ctl::kStdVolume},
      {e.kind, Ctl::kStdKind},           {e.price, Ctl::kStdPrice},         {e.buy, Ctl::kStdBuy},
      {e.sell, Ctl::kStdSell},           {k.contract, Ctl::kKbdContract},   {k.volume, Ctl::kKbdVolume},
      {k.kind, Ctl::kKbdKind},           {k.price, Ctl::kKbdPrice},         {k.funds, Ctl::kKbdFunds},
      {k.openable, Ctl::kKbdOpenable},   {k.cancelAll, Ctl::kKbdCancelAll}, {k.query, Ctl::kKbdQuery},
      {k.condition, Ctl::kKbdCondition}, {q.contract, Ctl::kQdContract},    {q.volume, Ctl::kQdVolume},
      {q.price, Ctl::kQdPrice},          {f.contract, Ctl::kFastContract},  {f.direction, Ctl::kFastDirection},
      {f.offset, Ctl::kFastOffset},      {f.price, Ctl::kFastPrice},        {f.volume, Ctl::kFastVolume},
      {f.send, Ctl::kFastSend},          {f.query, Ctl::kFastQuery},        {f.lock, Ctl::kFastLock},
  };
  // Matching by containment lets an inner widget, such as the line edit of a combo, stand for its
  // control. The first match wins.
  for (const auto& [widget, ctl] : table)
    if (Inside(w, widget)) return ctl;
  for (int i = 0; i < 6; ++i) {
    if (w == k.orders[i]) return kKeyboardButtons[i].ctl;
    if (w == q.buttons[i]) return kQuickDealButtons[i].ctl;
  }
  // Tested last, so that a control with a name of its own is not reported as just some part of the
  // block.
  if (Inside(w, k.block)) return Ctl::kKbdOtherButton;
  return Ctl::kOther;
}

// Turns a navigation target back into its widget. Values that stand for no single control, such as
// kOther, give null, and the callers test for that.
QWidget* TradingSession::widgetOf(Ctl c) const {
  const StandardOrderPanel& e = *view_->entry;
  const KeyboardOrderPanel& k = *view_->keyboard;
  const FastOrderPanel& f = *view_->fast;
  const QuickDealBar& q = *quickDeal_;
  switch (c) {
    case Ctl::kStdContract:
      return e.contract;
    case Ctl::kStdOffset:
      return e.offset;
    case Ctl::kStdVolume:
      return e.volume;
    case Ctl::kStdKind:
      return e.kind;
    case Ctl::kStdPrice:
      return e.price;
    case Ctl::kStdBuy:
      return e.buy;
    case Ctl::kStdSell:
      return e.sell;
    case Ctl::kKbdContract:
      return k.contract;
    case Ctl::kKbdVolume:
      return k.volume;
    case Ctl::kKbdKind:
      return k.kind;
    case Ctl::kKbdPrice:
      return k.price;
    case Ctl::kKbdFunds:
      return k.funds;
    case Ctl::kKbdOpenable:
      return k.openable;
    case Ctl::kKbdCancelAll:
      return k.cancelAll;
    case Ctl::kKbdQuery:
      return k.query;
    case Ctl::kKbdCondition:
      return k.condition;
    case Ctl::kQdContract:
      return q.contract;
    case Ctl::kQdVolume:
      return q.volume;
    case Ctl::kQdPrice:
      return q.price;
    case Ctl::kFastContract:
      return f.contract;
    case Ctl::kFastDirection:
      return f.direction;
    case Ctl::kFastOffset:
      return f.offset;
    case Ctl::kFastPrice:
      return f.price;
    case Ctl::kFastVolume:
      return f.volume;
    case Ctl::kFastSend:
      return f.send;
    case Ctl::kFastQuery:
      return f.query;
    case Ctl::kFastLock:
      return f.lock;
    default:
      break;
  }
  for (int i = 0; i < 6; ++i) {
    if (c == kKeyboardButtons[i].ctl) return k.orders[i];
    if (c == kQuickDealButtons[i].ctl) return q.buttons[i];
  }
  return nullptr;
}

// Works in three steps: the Qt key becomes a NavKey, the Navigate function of the active panel
// turns key and focused control into an action, and the switch carries it out. True means the key
// is used up. False lets it go on to the widget, which is how ordinary characters reach the entry
// fields.
bool TradingSession::OrderPanelKey(QWidget* focus, int qtKey, bool keypad, bool repeat) {
  (void)keypad;
  // An open drop-down list keeps its own keys.
  if (focus != nullptr && focus->window() != view_->window()) return false;
  const bool inPanel = Inside(focus, view_);
  const bool inBar = Inside(focus, quickDeal_);
  const bool open = TradingOpen();
  // F1-F9 pick the logged-in pages while the focus is in the panel.
  if (inPanel && qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F9) return FunctionKey(qtKey - Qt::Key_F1 + 1);
  NavKey key = NavKey::kOther;
  int digit = -1;
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      key = NavKey::kEnter;
      break;
    case Qt::Key_Up:
      key = NavKey::kUp;
      break;
    case Qt::Key_Down:
      key = NavKey::kDown;
      break;
    case Qt::Key_Left:
      key = NavKey::kLeft;
      break;
    case Qt::Key_Right:
      key = NavKey::kRight;
      break;
    case Qt::Key_Plus:
    // The equals sign counts as plus, so the key that carries both on common layouts works without
    // Shift.
    case Qt::Key_Equal:
      key = NavKey::kPlus;
      break;
    case Qt::Key_Period:
      key = NavKey::kDot;
      break;
    default:
      if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        key = NavKey::kDigit;
        digit = qtKey - Qt::Key_0;
      }
  }
  NavState s;
  s.keyboardMode = uiMode_ == kUiKeyboard;
  const Ctl ctl = controlOf(focus);
  NavResult r;
  // -2 marks the quick-deal bar, which has no mode of its own; its steps are taken on the panel of
  // uiMode_ and copied back.
  int mode = -1;  // the panel whose fields the action works on
  if (open && inPanel && uiMode_ == kUiKeyboard && Inside(focus, view_->keyboard)) {
    s.priceEnabled = view_->keyboard->price->isEnabled();
    r = NavigateKeyboard(ctl, key, digit, s);
    mode = kUiKeyboard;
  } else if (open && inPanel && uiMode_ == kUiStandard && Inside(focus, view_->entry)) {
    s.priceEnabled = view_->entry->price->isEnabled();
    r = NavigateStandard(ctl, key, digit, s);
    // With the mask ticked this branch also takes keys pressed outside the panel. In the main
    // window letters, digits, plus and dot are used up, while Escape, the page keys and F1 to F12
    // are exempt. The arrows and Enter match neither test.
    mode = kUiStandard;
  } else if (open && uiMode_ == kUiFast && (view_->fast->maskKeys->isChecked() || Inside(focus, view_->fast))) {
    s.fastTopHidden = view_->fast->left->isHidden();
    if (Inside(focus, view_->fast)) {
      r = NavigateFast(ctl, key, digit, s);
    } else if (!inPanel && key == NavKey::kOther && qtKey != Qt::Key_Escape && qtKey != Qt::Key_PageUp &&
               qtKey != Qt::Key_PageDown && !(qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) && focus != nullptr &&
               focus->window() == parent_->window()) {
      // The box keeps the quote hot keys from firing while the row is in use.
      r = {NavAction::kTaken};
    } else if (!inPanel && (key == NavKey::kDigit || key == NavKey::kPlus || key == NavKey::kDot) && focus != nullptr &&
               focus->window() == parent_->window()) {
      r = {NavAction::kTaken};
    }
    mode = kUiFast;
  } else if (!locked_ && inBar && (uiMode_ == kUiStandard || uiMode_ == kUiKeyboard)) {
    s.priceEnabled = quickDeal_->price->isEnabled();
    r = NavigateQuickDeal(ctl, key, digit, s);
    mode = -2;
  } else {
    return false;
  }
  // A held key repeats its key-down: it moves and steps, but what it would
  // send or open goes once, on the first press.
  const bool acts = r.action == NavAction::kPress || r.action == NavAction::kCancelAll ||
                    r.action == NavAction::kCondition || r.action == NavAction::kQuery;
  // The repeat is swallowed rather than passed on, so that it does not trigger something else
  // further along.
  if (repeat && acts) return true;
  switch (r.action) {
    case NavAction::kPass:
      // Enter presses a focused button of the panels and the bar (once per press).
      if (key == NavKey::kEnter && (inPanel || inBar)) {
        if (auto* button = qobject_cast<QPushButton*>(focus)) {
          // A disabled button or a repeated press does nothing, but the key is used up all the
          // same.
          if (!repeat && button->isEnabled()) button->click();
          return true;
        }
      }
      return false;
    case NavAction::kTaken:
      return true;
    case NavAction::kFocus:
      if (QWidget* w = widgetOf(r.target)) w->setFocus(Qt::TabFocusReason);
      return true;
    case NavAction::kVolumeStep:
      if (mode == kUiFast) {
        QLineEdit* v = view_->fast->volume;
        int n = 0;
        if (!controls::ParsePlainCount(S(v->text()), &n)) n = 0;
        // The volume stays between 0 and 100: a step up from 100 leaves 100, and a text that is no
        // count starts from 0.
        v->setText(QString::number(std::clamp(n + r.step, 0, kFastVolumeMax)));
      } else if (mode == -2) {
        stepVolume(Fields(uiMode_).volume, r.step, 1, kVolumeMax);
        SyncQuickDealFromPanel(false, true, false);
      } else {
        stepVolume(Fields(mode).volume, r.step, 1, kVolumeMax);
      }
      return true;
    case NavAction::kPriceStep:
      if (mode == kUiFast) {
        FastPriceSpin(r.step);
      } else if (mode == -2) {
        QdPriceSpin(r.step);
        // The panel's spin has given the focus to the panel's own price field; it is fetched back
        // so that the next arrow key steps the bar again.
        quickDeal_->price->setFocus();
      } else if (mode == kUiKeyboard) {
        KbdPriceSpin(r.step);
      } else {
        StdPriceSpin(r.step);
      }
      return true;
    case NavAction::kChooseItem:
      // Here the combo is the control that has the focus, not r.target; a control that is no combo
      // is left alone and the key still counts as taken.
      if (auto* combo = qobject_cast<QComboBox*>(widgetOf(ctl)); combo && combo->currentIndex() != r.item)
        combo->setCurrentIndex(r.item);
      return true;
    case NavAction::kPress:
      // A disabled button places nothing, by key as by mouse.
      for (int i = 0; i < 6; ++i)
        if (kKeyboardButtons[i].ctl == r.target && view_->keyboard->orders[i]->isEnabled()) KbdOrder(i);
      return true;
    case NavAction::kCancelAll:
      CancelAllOrders();
      return true;
    case NavAction::kCondition:
      if (onConditionOrder) onConditionOrder();
      return true;
    case NavAction::kQuery:
      KbdQuery(true);
      return true;
  }
  return false;
}

// Toggles the panel and lays it out again. After the user has collapsed it the focus goes to the
// list of the current page (13 gives part 1, 14 part 2, any other part 0) instead of staying with
// the entry controls.
void TradingSession::CollapseClick(bool byUser) {
  view_->SetCollapsed(!view_->Collapsed());
  view_->Panel7Resize();
  if (!view_->Collapsed() || !byUser) return;
  const int page = handler_.Model().page;
  const int part = page == 13 ? 1 : page == 14 ? 2 : 0;
  view_->lists->parts[part]->setFocus();
}

// Moves the focus to the order block once the trader has been idle for long enough. It applies to
// the visible, uncollapsed keyboard panel in an active frame, and does nothing when the focus is
// already in the block.
void TradingSession::FocusKeyboardOrderWhenIdle(std::uint32_t idleMs, bool frameActive) {
  if (uiMode_ != kUiKeyboard || view_->Collapsed() || !view_->isVisible() || !view_->keyboard->isVisible() ||
      !frameActive)
    return;
  if (Inside(QApplication::focusWidget(), view_->keyboard->block)) return;
  // An entry typed into and not finished keeps the focus, however long the
  // pause: the digit that finishes a price must never press an order button.
  if (unfinishedEntry_ != nullptr && QApplication::focusWidget() == unfinishedEntry_) return;
  // The option counts seconds: 3 means a wait until idleMs reaches 3000. A negative setting is
  // treated as 0, which means no wait at all.
  if (idleMs < static_cast<std::uint32_t>(std::max(0, options_.focusInputOrder)) * 1000u) return;
  // As a click on the block: "查可开", so that the next digit typed is no order.
  view_->keyboard->query->setFocus();
}

}  // namespace tradeui
