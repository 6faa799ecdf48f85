// The keys of the trading session's order panels: the application-wide key
// filter that routes the panels' key presses, the map between the panels'
// widgets and their navigation names, the navigation itself and the idle
// focus step of the keyboard panel.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>
#include <algorithm>
#include <unordered_set>

#include "controls/PlainNumbers.h"
#include "platform/qt/KeyRepeat.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/MouseState.h"
#include "tradeui/TradingSession.h"
#include "tradeui/TradingSessionKit.h"

namespace tradeui {

using sessionkit::Inside;
using sessionkit::kFastVolumeMax;
using sessionkit::kVolumeMax;
using sessionkit::S;

namespace {

// The panels' widgets are no platform windows, so their keys and clicks
// would never count as the trader's input: the idle focus step and the idle
// lock would fire while the trader types a price.
void NoteQtInput(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      if (watched->isWidgetType()) platform::NoteInput();
      break;
    default:
      break;
  }
}

}  // namespace

// ---- Key routing: the application's key presses that concern the panels.

class TradingSession::KeyRouter : public QObject {
 public:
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
  bool eventFilter(QObject* watched, QEvent* event) override {
    NoteQtInput(watched, event);
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType())
      s_.PressOn(static_cast<QWidget*>(watched));
    if (event->type() == QEvent::Wheel && s_.WheelAtFocus(static_cast<QWheelEvent*>(event)->angleDelta().y()))
      return true;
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
  TradingSession& s_;
  std::unordered_set<QObject*> controls_;
};

void TradingSession::installKeyRouter() {
  keys_ = new KeyRouter(*this, {view_->entry, view_->keyboard, view_->fast, quickDeal_});
}

// ---- Navigation.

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
  for (const auto& [widget, ctl] : table)
    if (Inside(w, widget)) return ctl;
  for (int i = 0; i < 6; ++i) {
    if (w == k.orders[i]) return kKeyboardButtons[i].ctl;
    if (w == q.buttons[i]) return kQuickDealButtons[i].ctl;
  }
  if (Inside(w, k.block)) return Ctl::kKbdOtherButton;
  return Ctl::kOther;
}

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
  int mode = -1;  // the panel whose fields the action works on
  if (open && inPanel && uiMode_ == kUiKeyboard && Inside(focus, view_->keyboard)) {
    s.priceEnabled = view_->keyboard->price->isEnabled();
    r = NavigateKeyboard(ctl, key, digit, s);
    mode = kUiKeyboard;
  } else if (open && inPanel && uiMode_ == kUiStandard && Inside(focus, view_->entry)) {
    s.priceEnabled = view_->entry->price->isEnabled();
    r = NavigateStandard(ctl, key, digit, s);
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
  if (repeat && acts) return true;
  switch (r.action) {
    case NavAction::kPass:
      // Enter presses a focused button of the panels and the bar (once per press).
      if (key == NavKey::kEnter && (inPanel || inBar)) {
        if (auto* button = qobject_cast<QPushButton*>(focus)) {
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
        quickDeal_->price->setFocus();
      } else if (mode == kUiKeyboard) {
        KbdPriceSpin(r.step);
      } else {
        StdPriceSpin(r.step);
      }
      return true;
    case NavAction::kChooseItem:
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

bool TradingSession::KeyboardBlockOnScreen() const {
  return view_->isVisible() && !view_->Collapsed() && view_->keyboard->isVisible();
}

void TradingSession::FocusKeyboardOrderWhenIdle(std::uint32_t idleMs, bool frameActive) {
  if (uiMode_ != kUiKeyboard || !KeyboardBlockOnScreen() || !frameActive) return;
  if (Inside(QApplication::focusWidget(), view_->keyboard->block)) return;
  // An entry typed into and not finished keeps the focus, however long the
  // pause: the digit that finishes a price must never press an order button.
  if (unfinishedEntry_ != nullptr && QApplication::focusWidget() == unfinishedEntry_) return;
  if (idleMs < static_cast<std::uint32_t>(std::max(0, options_.focusInputOrder)) * 1000u) return;
  // As a click on the block: "查可开", so that the next digit typed is no order.
  view_->keyboard->query->setFocus();
}

void TradingSession::FocusKeyboardOrderButtons() {
  if (!shown_ || uiMode_ != kUiKeyboard || !KeyboardBlockOnScreen()) return;
  // A floating panel moved partly off the main window is not clicked into.
  if (!parent_->rect().contains(view_->geometry())) return;
  view_->keyboard->query->setFocus(Qt::MouseFocusReason);
}

void TradingSession::PressOn(QWidget* widget) {
  if (!floating_ || view_->Docked() || !shown_ || !view_->isVisible() || !options_.floatUIAutoHide) return;
  // The panel's own strip, pages and quick-deal bar, its lists' pop-ups and
  // its dialogs are all the panel's; only the main window's other windows
  // put it away.
  if (Inside(widget, view_) || Inside(widget, quickDeal_) || widget->window() != parent_->window()) return;
  ToggleTradingPanel();
}

bool TradingSession::HoldsFocus() const {
  const QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr) return false;
  return (viewAlive_ && Inside(focus, view_)) || (barAlive_ && Inside(focus, quickDeal_));
}

bool TradingSession::WheelAtFocus(int delta) {
  QWidget* focus = QApplication::focusWidget();
  if (delta == 0 || focus == nullptr) return false;
  const int step = delta > 0 ? 1 : -1;
  if (focus == view_->entry->price) {
    StdPriceSpin(step);
  } else if (focus == view_->keyboard->price) {
    KbdPriceSpin(step);
  } else {
    return false;
  }
  // Taken: the chart or list under the mouse is not scrolled as well.
  return true;
}

}  // namespace tradeui
