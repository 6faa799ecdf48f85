/*
 * Lets the user enter or change a condition order, which waits for a price, the opening, a clock
 * time or a manual send. Entries travel as plain text in a ConditionForm: Form reads the controls,
 * CheckConditionTexts refuses unreadable text, BuildConditionRecord turns the rest into numbers,
 * and CheckConditionRecord and TickWarning judge those numbers before Confirm stores the record.
 * FormOfRecord and SetForm go the other way for an existing order. The checks must run in that
 * order, because the builder takes unreadable text as 0 and clamps counts. The free functions
 * touch no widget; the dialog adds the chosen contract, the simple and advanced views and the
 * price stepping.
 */
#include "tradeui/ConditionOrderDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "controls/PlainNumbers.h"
#include "controls/XPEdit.h"
#include "platform/clock/Clock.h"
#include "platform/profile/Profile.h"
#include "platform/shell/DialogHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/WinMessages.h"
#include "trade/AutoOrderText.h"
#include "tradeui/HelpLink.h"
#include "tradeui/OrderPanels.h"

namespace tradeui {

using autoorder::FieldView;
using platform::GBK;
using platform::GbkToUtf8;

namespace {

// Texts are UTF-8 in std::string and in the form, QString inside the widgets, and GBK in the
// contract and short-name tables, so table text also needs GbkToUtf8 or GBK.
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string S(const QString& q) { return q.toStdString(); }

// Index i here pairs with index i of kPriceWordKinds, and the same words fill the price box, so
// the two arrays must be reordered together.
const char* const kConditionPriceWords[4] = {"对手价", "挂单价", "涨停价", "跌停价"};
constexpr std::uint8_t kPriceWordKinds[4] = {conditionprice::kOpponent, conditionprice::kQueue,
                                             conditionprice::kLimitUp, conditionprice::kLimitDown};

// Gives the index into the word arrays, or -1 when the text is not exactly one of the words; there
// is no trimming, so a word with a blank beside it is no match.
int PriceWord(const std::string& text) {
  for (int i = 0; i < 4; ++i) {
    if (text == kConditionPriceWords[i]) return i;
  }
  return -1;
}

// The small addition lifts values that binary storage holds just under a half: 2.675 is stored
// slightly low and would print as 2.67 with two decimals, but prints as 2.68 here.
std::string PriceText(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", std::clamp(decimals, 0, 8), v + 0.00001);
  return text;
}

// A price counts as given only above 0.0001, so 0, which a blank field turns into, means not
// specified throughout the checks.
bool Set(double v) { return v > 0.0001; }

bool EqualsNoCase(std::string_view a, std::string_view b) { return autoorder::EqualsNoCase(a, b); }

}  // namespace

// Blank and unreadable text both give 0, so a caller that must tell them apart has to run
// CheckConditionTexts first.
double FieldNumber(const std::string& text) {
  double v = 0;
  return controls::ParsePlainDecimal(text, &v) ? v : 0;
}

// Checks only whether texts can be read, and only those the chosen trigger and offset will use.
// Blank passes, since the record builder gives blanks a meaning: 0 for prices, the lowest value
// for counts. The first failure is returned with the field to focus; an empty message means
// nothing was refused.
ConditionRefusal CheckConditionTexts(const ConditionForm& f) {
  using F = ConditionField;
  const auto decimal = [](const std::string& t) {
    double v = 0;
    return t.empty() || controls::ParsePlainDecimal(t, &v);
  };
  const auto count = [](const std::string& t) {
    int v = 0;
    return t.empty() || controls::ParsePlainCount(t, &v);
  };
  // A blank condition price gets past this test and is refused later by CheckConditionRecord,
  // where the level is found to be 0.
  if (f.trigger == 0 && !decimal(f.conditionPrice)) return {"请指定条件价格。  ", F::kConditionPrice};
  if (f.trigger == 0 && !count(f.ticks)) return {"请填入正确的连续笔数。  ", F::kTicks};
  // The same 15-byte cut is made in BuildConditionRecord, so both judge the same text. The price
  // words take 9 bytes in UTF-8 and are never cut.
  const std::string price = f.price.substr(0, 15);
  if (PriceWord(price) < 0 && !decimal(price)) return {"请填入正确的下单价格。  ", F::kPrice};
  if (!count(f.volume)) return {"请填入正确的下单数量。  ", F::kVolume};
  if (f.cancelAfter && !count(f.seconds)) return {"请填入正确的撤单秒数。  ", F::kSeconds};
  // The stop entries are read for opening orders only, matching the builder, which drops them for
  // closes; leftover text in the hidden row therefore cannot block a close.
  if (f.offset == 0) {
    if (!decimal(f.stopLoss)) return {"请填入正确的止损价。  ", F::kStopLoss};
    if (!decimal(f.trailStep)) return {"请填入正确的浮动止损。  ", F::kTrailStep};
    if (!decimal(f.takeProfit)) return {"请填入正确的止盈价。  ", F::kTakeProfit};
  }
  return {};
}

// Turns a form whose texts have already passed CheckConditionTexts into a record. It refuses
// nothing itself: counts out of range are pulled into range, and prices are left for
// CheckConditionRecord to judge.
ConditionOrder BuildConditionRecord(const ConditionForm& f, const CContractInfo& contract, char hedge, int tradeDate) {
  ConditionOrder r;
  // Clears the saved part of the record, so what the branches below skip stays 0: the level for a
  // time trigger, the fixed price for a price word, the stops for a close. The later checks rely
  // on those zeros as not specified.
  std::memset(static_cast<ConditionOrder_Save_14*>(&r), 0, sizeof(ConditionOrder_Save_14));
  std::memcpy(r.InstrumentID, contract.InstrumentID, sizeof r.InstrumentID);
  r.Direction = f.buy ? '0' : '1';
  // Form offsets follow the radio buttons: 0 opens ('0'), 1 closes today's position ('3'), 2
  // closes ('1'). FormOfRecord must stay the inverse of this.
  r.OffsetFlag = f.offset == 0 ? '0' : f.offset == 2 ? '1' : '3';
  r.HedgeFlag = hedge;
  // A blank volume reads as 0 and becomes 1; 12000 becomes 9999.
  r.Volume = static_cast<std::int32_t>(std::clamp(FieldNumber(f.volume), 1.0, 9999.0));
  switch (f.trigger) {
    case 0:
      r.PriceSource = static_cast<std::uint8_t>(std::clamp(f.source, 0, 2));
      // Clamped before the narrowing to one byte: blank gives 1 and 9 gives 6, the same range the
      // spin beside the field allows.
      r.TickCount = static_cast<std::uint8_t>(std::clamp(FieldNumber(f.ticks), 1.0, 6.0));
      r.TriggerKind = f.compare == 1 ? conditiontrigger::kPriceAtOrBelow : conditiontrigger::kPriceAtOrAbove;
      r.Level = FieldNumber(f.conditionPrice);
      break;
    case 1:
      r.TriggerKind = conditiontrigger::kAtOpening;
      break;
    case 2:
      r.TriggerKind = conditiontrigger::kAtTime;
      SetTriggerTime(r, unsigned(f.hour), unsigned(f.minute), unsigned(f.second));
      break;
    default:
      // Trigger 3, the order kept for sending by hand, has neither a level nor a time, so both are
      // left cleared.
      r.TriggerKind = 255;
  }
  const std::string price = f.price.substr(0, 15);
  const int word = PriceWord(price);
  if (word >= 0) {
    r.PriceKind = kPriceWordKinds[word];
  } else {
    r.PriceKind = conditionprice::kFixed;
    r.FixedPrice = FieldNumber(price);
  }
  // -1 stands for no automatic cancel. A positive value is possible only with the opponent or
  // queue price, the same two words for which priceChanged shows the cancel row.
  r.CancelAfter = -1;
  if ((r.PriceKind == conditionprice::kOpponent || r.PriceKind == conditionprice::kQueue) && f.cancelAfter) {
    r.CancelAfter = static_cast<std::int32_t>(std::clamp(FieldNumber(f.seconds), 1.0, 32767.0));
    r.ReOrder = f.reOrder ? 1 : 0;
  }
  if (r.OffsetFlag == '0') {
    r.StopLoss = FieldNumber(f.stopLoss);
    r.TrailStep = FieldNumber(f.trailStep);
    r.TakeProfit = FieldNumber(f.takeProfit);
  }
  // 0 means valid until removed; otherwise the order carries the trading day it was made for.
  r.ValidDate = f.validity == 1 ? tradeDate : 0;
  r.Item = contract.Item;
  return r;
}

// Compares the record's numbers with one another, so it needs the built record. For a buy the stop
// loss must lie below and the take profit above the reference price, for a sell the reverse: a buy
// triggered at 3500 with a stop at 3510 is refused, the same pair as a sell passes this test.
// Equal prices are refused too, and stops that are not set are skipped.
ConditionRefusal CheckConditionRecord(const ConditionOrder& r, int trigger) {
  const bool buy = r.Direction == '0';
  const double s = r.StopLoss, g = r.TakeProfit, f = r.TrailStep;
  using F = ConditionField;
  if (trigger == 0) {
    const double c = r.Level;
    if (!Set(c)) return {"请指定条件价格。  ", F::kConditionPrice};
    if (Set(s) && (buy ? s >= c : s <= c))
      return {buy ? "止损价应小于触发价格。  " : "止损价应大于触发价格。  ", F::kStopLoss};
    if (Set(g) && (buy ? g <= c : g >= c))
      return {buy ? "止盈价应大于触发价格。  " : "止盈价应小于触发价格。  ", F::kTakeProfit};
  }
  // Only a typed price can be compared; the price words have no number in the record.
  if (r.PriceKind == conditionprice::kFixed) {
    const double p = r.FixedPrice;
    if (Set(s) && (buy ? s >= p : s <= p))
      return {buy ? "止损价应小于下单价格。  " : "止损价应大于下单价格。  ", F::kStopLoss};
    if (Set(g) && (buy ? g <= p : g >= p))
      return {buy ? "止盈价应大于下单价格。  " : "止盈价应小于下单价格。  ", F::kTakeProfit};
  }
  // Still needed after the two tests above: with a time trigger and a price word there is no
  // reference price, and this is the only test of the two stops.
  if (Set(s) && Set(g) && (buy ? s >= g : s <= g))
    return {buy ? "止损价应小于止盈价。  " : "止损价应大于止盈价。  ", F::kStopLoss};
  if (Set(f) && !Set(s)) return {"浮动止损必须与止损同时指定，单独使用时浮动止损无效。  ", F::kTrailStep};
  return {};
}

// Returns an empty text when there is nothing to warn about, including a value of 0 or an unknown
// tick. With a tick of 0.2, 3500.3 is 17501.5 ticks, the nearest multiple below is 3500.2, and the
// 0.1 left over gives a warning. The small amount added before the floor keeps a quotient like
// 17501.99999999 from losing a whole tick.
std::string TickWarning(double value, double tick, int decimals, int which) {
  if (value == 0 || tick <= 0) return {};
  if (std::fabs(value - tick * std::floor(value / tick + 0.0000001)) <= 0.0001) return {};
  // Each template is formatted twice. The first pass puts in the decimals, so with 2 the sequence
  // "%%.%if" becomes "%.2f"; the second pass prints the tick with it. A percent sign added to a
  // template would have to survive both passes. The order is stop loss, trailing step, take
  // profit, as Confirm numbers them.
  static const char* const templates[3] = {
      "止损价不是 %%.%if 的倍数。如启用了“止损时以止损价下单”功能，下单可能失败。  \r\n如需修改止损价，请点击“取消”。 "
      " ",
      "浮动止损不是 %%.%if 的倍数。如启用了“止损时以止损价下单”功能，下单可能失败。  "
      "\r\n如需修改浮动止损，请点击“取消”。  ",
      "止盈价不是 %%.%if 的倍数。如启用了“止盈时以止盈价下单”功能，下单可能失败。  \r\n如需修改止盈价，请点击“取消”。 "
      " "};
  char format[512], text[512];
  std::snprintf(format, sizeof format, templates[std::clamp(which, 0, 2)], std::clamp(decimals, 0, 8));
  // The format now holds exactly one conversion, "%.<decimals>f", made above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(text, sizeof text, format, tick);
#pragma GCC diagnostic pop
  return text;
}

// Moves a price by one tick up or down and puts it on the tick grid. Without a tick size the value
// comes back as it was.
double StepConditionPrice(double v, int step, double tick, double bid, double ask, bool trailing) {
  if (tick <= 0) return v;
  // An empty field starts from the market. The base is set one tick short so that the common step
  // below lands on the quote: with bid 3500, ask 3501 and tick 1, up starts at 3500 and gives
  // 3501, down starts at 3501 and gives 3500. A missing side is replaced by the other. The
  // trailing step is a distance, not a price, so it starts from 0.
  if (!Set(v) && !trailing) {
    if (step > 0) {
      const double base = ask > 0 ? ask : bid;
      v = base > 0 ? base - tick : 0;
    } else {
      const double base = bid > 0 ? bid : ask;
      v = base > 0 ? base + tick : 0;
    }
  }
  // Truncating to whole ticks pulls an off-grid entry onto the grid: 3500.3 stepped up with tick
  // 0.2 is 3500.5, or 17502.5 ticks, and becomes 3500.4. The tiny addition stops rounding error
  // from costing a tick.
  v = tick * std::trunc((v + step * tick) / tick + 0.000001);
  // Stepping down from 0, or with no quote at all, stays at 0.
  return v < 0 ? 0 : v;
}

// The inverse of BuildConditionRecord, used to show an existing order. The contract is not part of
// the form and has to be set separately.
ConditionForm FormOfRecord(const ConditionOrder_Save_14& o, int decimals) {
  ConditionForm f;
  f.buy = o.Direction == '0';
  f.offset = o.OffsetFlag == '0' ? 0 : o.OffsetFlag == '1' ? 2 : 1;
  f.volume = std::to_string(o.Volume);
  // Tested before the trigger kinds, because the last branch takes whatever is left to be a price
  // trigger.
  if (IsParked(o)) {
    f.trigger = 3;
  } else if (o.TriggerKind == conditiontrigger::kAtOpening) {
    f.trigger = 1;
  } else if (o.TriggerKind == conditiontrigger::kAtTime) {
    f.trigger = 2;
    // The time comes as one HHMMSS number: 93015 splits into 9, 30 and 15.
    const int t = TriggerTimeOf(o);
    f.hour = t / 10000;
    f.minute = t / 100 % 100;
    f.second = t % 100;
  } else {
    f.trigger = 0;
    f.compare = o.TriggerKind == conditiontrigger::kPriceAtOrBelow ? 1 : 0;
    f.source = o.PriceSource;
    f.ticks = std::to_string(o.TickCount);
    f.conditionPrice = PriceText(o.Level, decimals);
  }
  f.validity = o.ValidDate != 0 ? 1 : 0;
  switch (o.PriceKind) {
    case conditionprice::kFixed:
      f.price = PriceText(o.FixedPrice, decimals);
      break;
    case conditionprice::kOpponent:
    case conditionprice::kQueue:
    case conditionprice::kLimitUp:
    case conditionprice::kLimitDown:
      for (int i = 0; i < 4; ++i) {
        if (kPriceWordKinds[i] == o.PriceKind) f.price = kConditionPriceWords[i];
      }
      break;
    // An unknown price kind gives a blank price, which SetForm then replaces with the default
    // price word through priceLeft.
    default:
      f.price.clear();
  }
  f.cancelAfter = o.CancelAfter > 0;
  f.reOrder = o.ReOrder != 0;
  // Orders without a cancel time still show 5 seconds, ready for when the box is ticked.
  f.seconds = std::to_string(o.CancelAfter > 0 ? o.CancelAfter : 5);
  f.stopLoss = Set(o.StopLoss) ? PriceText(o.StopLoss, decimals) : "";
  // A trailing step without a stop loss is not shown, in line with the rule in
  // CheckConditionRecord that it has no effect alone.
  f.trailStep = Set(o.StopLoss) && Set(o.TrailStep) ? PriceText(o.TrailStep, decimals) : "";
  f.takeProfit = Set(o.TakeProfit) ? PriceText(o.TakeProfit, decimals) : "";
  return f;
}

// The simple view has no controls for these settings, so an order that uses one of them opens in
// the advanced view, where the user can see it.
bool AdvancedViewFor(const ConditionOrder_Save_14& o) {
  return Set(o.StopLoss) || Set(o.TakeProfit) || o.CancelAfter > 0 || o.ValidDate != 0;
}

// ---- The dialog.

ConditionOrderDialog::ConditionOrderDialog(QWidget* parent, ConditionDialogContext context)
    : QDialog(parent), ctx_(std::move(context)) {
  setObjectName("TSetConditionOrderDlg");
  setWindowTitle(Q("条件单设置"));
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(12);
  setFont(font);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  build();
  // Has to follow build, since it shows, hides and moves the controls made there; it also gives
  // the window its fixed size.
  SetAdvanced(false);
}

// Makes every control once at fixed pixel positions; Qt parents own them. Connections are made
// along the way, so a handler must not be set off before the controls it touches exist. That is
// why the starting choices are made at the very end.
void ConditionOrderDialog::build() {
  auto label = [this](QWidget* parent, const char* text, int x, int y, int w = 60) {
    auto* l = new QLabel(Q(text), parent ? parent : this);
    l->setGeometry(x, y, w, 20);
    return l;
  };
  QFont bold = font();
  bold.setBold(true);
  // The direction and open/close captions keep their own colours.
  const auto captionColour = [](QWidget* w, QColor colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, colour);
    w->setPalette(pal);
  };
  const auto button = [](QWidget* parent, const char* name, const char* caption) {
    auto* b = new controls::TXPButton(parent);
    b->setObjectName(name);
    b->setText(Q(caption));
    return b;
  };
  contractLabel_ = label(nullptr, "合约:", 12, 12, 40);
  // Two steps: the products when dropped down, then the picked product's contracts.
  auto* contracts = new ContractCombo(this);
  contractBox = contracts;
  contractBox->setObjectName("XPComboBox4");
  contractBox->setFont(bold);
  contractBox->setMaxVisibleItems(36);
  contractBox->setGeometry(56, 10, 140, 22);
  contracts->onDropDown = [this, contracts] { contracts->ShowProducts(ctx_.model.products); };
  contracts->onExit = [this](bool) { refreshSummary(); };
  // Typed text and picked entries both arrive through this one signal, so contractChanged is where
  // the contract gets resolved.
  connect(contractBox, &QComboBox::currentTextChanged, this, [this] { contractChanged(); });
  // Shares its place with the contract label and box; SetAdvanced shows either this line or those
  // two.
  summary = new QLabel(this);
  summary->setObjectName("Label2");
  summary->setFont(bold);
  summary->setGeometry(12, 12, 430, 20);

  // The trigger.
  auto* trigger = new QWidget(this);
  trigger->setObjectName("Panel4");
  trigger->setGeometry(8, 40, 437, 116);
  label(trigger, "条件:", 4, 4, 40);
  auto* group = new QButtonGroup(this);
  // The first caption is blank because the price trigger's row is filled by the source, tick
  // count, comparison and price controls placed beside its narrow button.
  const char* names[4] = {"", "交易所开盘时", "时间到达", "预埋，手动发出"};
  const char* triggerNames[4] = {"XPRadioButton6", "XPRadioButton7", "XPRadioButton8", "XPRadioButton9"};
  for (int i = 0; i < 4; ++i) {
    auto* r = new controls::TXPRadioButton(trigger);
    r->setObjectName(triggerNames[i]);
    r->setText(Q(names[i]));
    r->setGeometry(44, 4 + i * 28, i == 0 ? 20 : 130, 22);
    group->addButton(r, i);
    // The position in this list is the form's trigger number, which Form and SetForm use as an
    // index; the sides and offsets lists work the same way.
    triggers_.push_back(r);
    // A change of choice toggles two buttons, so the handler runs twice; it reads the buttons
    // afresh each time instead of relying on which one sent the signal.
    connect(r, &QRadioButton::toggled, this, [this] { triggerChanged(); });
  }
  source_ = new controls::TXPComboBox(trigger);
  source_->setObjectName("XPComboBox1");
  for (const char* s : {"最新价", "买一价", "卖一价"}) source_->addItem(Q(s));
  source_->setGeometry(66, 4, 70, 22);
  label(trigger, "连续", 140, 4, 28);
  ticks = new controls::TXPEdit(trigger);
  ticks->setObjectName("XPEdit2");
  ticks->setGeometry(168, 4, 18, 22);
  addCountSpin(trigger, "XPUpDown2", ticks, 186, 4, 1, 6);
  label(trigger, "笔", 196, 4, 16);
  compare_ = new controls::TXPComboBox(trigger);
  compare_->setObjectName("XPComboBox2");
  compare_->addItems({">=", "<="});
  compare_->setGeometry(214, 4, 48, 22);
  conditionPrice = new controls::TXPPriceEdit(trigger);
  conditionPrice->setObjectName("XPPriceEdit2");
  conditionPrice->setGeometry(266, 4, 90, 22);
  addSpin(trigger, "XPUpDownP2", conditionPrice, 356, 4);
  time_ = new QTimeEdit(trigger);
  time_->setDisplayFormat("HH:mm:ss");
  time_->setGeometry(176, 60, 90, 22);
  label(trigger, "时（本机时间）", 270, 60, 100);

  auto* sides = new QWidget(this);
  sides->setObjectName("Panel1");
  sides->setGeometry(8, 160, 437, 26);
  label(sides, "买卖:", 4, 3, 40);
  auto* sideGroup = new QButtonGroup(this);
  for (int i = 0; i < 2; ++i) {
    auto* r = new controls::TXPRadioButton(sides);
    r->setObjectName(i == 0 ? "XPRadioButton1" : "XPRadioButton2");
    r->setText(Q(i == 0 ? "买入" : "卖出"));
    r->setFont(bold);
    captionColour(r, i == 0 ? QColor(255, 0, 0) : QColor(0, 128, 0));
    r->setGeometry(44 + i * 80, 3, 70, 20);
    sideGroup->addButton(r, i);
    sides_.push_back(r);
    connect(r, &QRadioButton::toggled, this, [this] { refreshSummary(); });
  }
  auto* offsets = new QWidget(this);
  offsets->setObjectName("Panel2");
  offsets->setGeometry(8, 188, 437, 26);
  label(offsets, "开平:", 4, 3, 40);
  auto* offsetGroup = new QButtonGroup(this);
  const char* offsetNames[3] = {"开仓", "平今", "平仓"};
  const char* offsetObjects[3] = {"XPRadioButton3", "XPRadioButton4", "XPRadioButton5"};
  for (int i = 0; i < 3; ++i) {
    auto* r = new controls::TXPRadioButton(offsets);
    r->setObjectName(offsetObjects[i]);
    r->setText(Q(offsetNames[i]));
    r->setFont(bold);
    captionColour(r, QColor(92, 92, 92));
    r->setGeometry(44 + i * 80, 3, 70, 20);
    offsetGroup->addButton(r, i);
    offsets_.push_back(r);
    connect(r, &QRadioButton::toggled, this, [this] { offsetChanged(); });
  }

  // The advanced entries.
  advancedPanel_ = new QWidget(this);
  advancedPanel_->setObjectName("Panel3");
  advancedPanel_->setGeometry(8, 218, 437, 128);
  label(advancedPanel_, "价格:", 4, 4, 40);
  priceBox = new controls::TXPComboBox(advancedPanel_);
  priceBox->setObjectName("XPPriceEdit1");
  priceBox->setEditable(true);
  for (const char* w : kConditionPriceWords) priceBox->addItem(Q(w));
  priceBox->setGeometry(44, 4, 92, 22);
  addSpin(advancedPanel_, "XPUpDownP1", priceBox->lineEdit(), 136, 4);
  // Connected after the words were added: the first item added changes the current text, and
  // priceChanged touches the cancel row, which is made further down.
  connect(priceBox, &QComboBox::currentTextChanged, this, [this] { priceChanged(); });
  priceBox->lineEdit()->installEventFilter(this);
  label(advancedPanel_, "数量:", 156, 4, 40);
  volumeBox = new controls::TXPComboBox(advancedPanel_);
  volumeBox->setObjectName("XPEdit3");
  volumeBox->setEditable(true);
  for (int v : {1, 2, 3, 4, 5, 10, 15, 20, 50}) volumeBox->addItem(QString::number(v));
  volumeBox->setGeometry(196, 4, 62, 22);
  addCountSpin(advancedPanel_, "XPUpDown3", volumeBox->lineEdit(), 258, 4, 1, 9999);
  connect(volumeBox, &QComboBox::currentTextChanged, this, [this] { refreshSummary(); });
  label(advancedPanel_, "有效:", 280, 4, 40);
  validity_ = new controls::TXPComboBox(advancedPanel_);
  validity_->setObjectName("XPComboBox3");
  validity_->addItems({Q("永久"), Q("当日")});
  validity_->setGeometry(320, 4, 70, 22);
  cancelRow_ = new QWidget(advancedPanel_);
  cancelRow_->setGeometry(0, 34, 437, 26);
  cancelAfter = new controls::TXPCheckBox(cancelRow_);
  cancelAfter->setObjectName("XPCheckBox8");
  cancelAfter->setText(Q("如果"));
  cancelAfter->setGeometry(4, 3, 52, 20);
  seconds_ = new controls::TXPEdit(cancelRow_);
  seconds_->setObjectName("XPEdit14");
  seconds_->setGeometry(58, 2, 36, 22);
  addCountSpin(cancelRow_, "XPUpDown14", seconds_, 94, 2, 1, 32767);
  label(cancelRow_, "秒内未成交则撤单", 112, 3, 110);
  reOrder_ = new controls::TXPCheckBox(cancelRow_);
  reOrder_->setObjectName("XPCheckBox3");
  reOrder_->setText(Q("并重新下单"));
  reOrder_->setGeometry(226, 3, 100, 20);
  connect(cancelAfter, &QCheckBox::toggled, this, [this](bool on) {
    seconds_->setEnabled(on);
    reOrder_->setEnabled(on);
  });
  stopRow_ = new QWidget(advancedPanel_);
  stopRow_->setGeometry(0, 66, 437, 26);
  const char* stopNames[3] = {"止损:", "浮动:", "止盈:"};
  const char* stopObjects[3] = {"XPPriceEdit3", "XPPriceEdit4", "XPPriceEdit5"};
  const char* stopSpins[3] = {"XPUpDownP3", "XPUpDownP4", "XPUpDownP5"};
  // Pointers to the member pointers let one loop fill all three stop fields; the order must match
  // the captions, object names and spins beside them.
  controls::TXPPriceEdit** stopFields[3] = {&stopLoss, &trailStep, &takeProfit};
  for (int i = 0; i < 3; ++i) {
    label(stopRow_, stopNames[i], 4 + i * 140, 3, 36);
    *stopFields[i] = new controls::TXPPriceEdit(stopRow_);
    (*stopFields[i])->setObjectName(stopObjects[i]);
    (*stopFields[i])->setGeometry(40 + i * 140, 2, 80, 22);
    addSpin(stopRow_, stopSpins[i], *stopFields[i], 120 + i * 140, 2);
    (*stopFields[i])->installEventFilter(this);
  }
  conditionPrice->installEventFilter(this);
  controls::TakePriceKeys(priceBox->lineEdit(), priceBox);

  buttons_ = new QWidget(this);
  buttons_->setGeometry(0, 242, 453, 30);
  viewSwitch = button(buttons_, "XPButton3", "");
  viewSwitch->setGeometry(12, 0, 64, 24);
  connect(viewSwitch, &QPushButton::clicked, this, [this] { SetAdvanced(!advanced_); });
  helpLink = new QLabel(Q("<a href=\"#\" style=\"color:rgb(0,0,255)\">查看帮助</a>"), buttons_);
  helpLink->setObjectName("Label46");
  helpLink->setGeometry(90, 6, 60, 16);
  SetUpHelpLink(helpLink, ctx_.helpAddress);
  auto* ok = button(buttons_, "XPButton1", "确定");
  ok->setDefault(true);
  ok->setGeometry(296, 0, 70, 24);
  connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
  auto* cancel = button(buttons_, "XPButton2", "取消");
  cancel->setGeometry(372, 0, 70, 24);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Checking these buttons sets off triggerChanged, refreshSummary and offsetChanged, which use
  // controls from all over the form, so this stays after everything else.
  triggers_[0]->setChecked(true);
  sides_[0]->setChecked(true);
  offsets_[0]->setChecked(true);
}

// Switches visibility and size only; no entry is cleared. The price, volume and stop texts in the
// hidden panel are still read by Form, which is how the simple view orders at the price and volume
// named in its summary.
void ConditionOrderDialog::SetAdvanced(bool on) {
  advanced_ = on;
  viewSwitch->setText(Q(on ? "简化" : "高级"));
  contractLabel_->setVisible(on);
  contractBox->setVisible(on);
  advancedPanel_->setVisible(on);
  summary->setVisible(!on);
  buttons_->move(0, on ? 355 : 242);
  setFixedSize(453, on ? 389 : 276);
  if (!on) refreshSummary();
}

void ConditionOrderDialog::SetContractText(const std::string& utf8) {
  contractBox->setCurrentText(Q(utf8));
  // Called directly as well, because setCurrentText sends no signal when the text is already the
  // same.
  contractChanged();
}

// Resolves the box's text to a contract: first a product pick, then a short name, then the
// contract code, the last two without regard to case. contract_ ends up null when nothing matches,
// and Confirm and the price stepping check for that.
void ConditionOrderDialog::contractChanged() {
  auto* contracts = static_cast<ContractCombo*>(contractBox);
  // The first of the two steps: a picked product leaves contract_ untouched, and the contract pick
  // that follows comes through here again.
  if (contracts->PickProduct(ctx_.model.products, ctx_.model.contracts)) return;
  contracts->stage = 0;
  std::string text = S(contractBox->currentText()).substr(0, 31);
  if (text.empty()) {
    contract_ = nullptr;
    refreshSummary();
    return;
  }
  const std::string gbk = GBK(text);
  for (const ShortContractName& s : ctx_.model.shortNames) {
    if (EqualsNoCase(FieldView(s.Name), gbk)) {
      text = GbkToUtf8(std::string(FieldView(s.Contract)));
      // The box is rewritten with the full code. Without the blocker that would send the text
      // signal and enter this method again from inside its own loop.
      QSignalBlocker block(contractBox);
      contractBox->setCurrentText(Q(text));
      break;
    }
  }
  // Cleared before the search, so a code that is not in the table cannot leave the previous
  // contract chosen.
  contract_ = nullptr;
  const std::string code = GBK(text);
  for (const CContractInfo& c : ctx_.model.contracts) {
    if (EqualsNoCase(FieldView(c.InstrumentID), code)) {
      // A copy: a re-login while the dialog is open rebuilds the table.
      heldContract_ = c;
      contract_ = &heldContract_;
      break;
    }
  }
  refreshSummary();
}

// Greys out what the chosen trigger does not use; the values stay, so switching back restores
// them.
void ConditionOrderDialog::triggerChanged() {
  const bool price = triggers_[0]->isChecked();
  source_->setEnabled(price);
  ticks->setEnabled(price);
  compare_->setEnabled(price);
  conditionPrice->setEnabled(price);
  time_->setEnabled(triggers_[2]->isChecked());
}

void ConditionOrderDialog::offsetChanged() { stopRow_->setVisible(offsets_[0]->isChecked()); }

void ConditionOrderDialog::priceChanged() {
  const std::string text = S(priceBox->currentText());
  // Keep these two words in step with BuildConditionRecord, which accepts a cancel time for the
  // same two kinds only.
  cancelRow_->setVisible(text == "对手价" || text == "挂单价");
  refreshSummary();
}

// Puts the account's default price word in place of a blank or a number not above 0.0001. It runs
// when the price entry loses the focus, when a form is loaded and again on OK.
void ConditionOrderDialog::priceLeft() {
  const std::string text = S(priceBox->currentText());
  if (PriceWord(text) >= 0 || Set(FieldNumber(text))) return;
  // A text that is not a number at all stays for OK to refuse: turned into a
  // price word it would order at another price than the one meant.
  double v = 0;
  if (!text.empty() && !controls::ParsePlainDecimal(text, &v)) return;
  priceBox->setCurrentText(Q(ctx_.defaultPrice == 1 ? "挂单价" : "对手价"));
}

void ConditionOrderDialog::refreshSummary() {
  // The text is put together from the price and volume boxes, so there is nothing to write until
  // the controls exist.
  if (summary == nullptr || volumeBox == nullptr) return;
  if (contract_ == nullptr) {
    summary->setText(Q("指定的合约不可交易"));
    return;
  }
  const QString price = priceBox->currentText().left(15);
  summary->setText(Q(GbkToUtf8(std::string(FieldView(contract_->InstrumentID))) + "，价格 ") + price + Q("，数量 ") +
                   QString::number(static_cast<int>(FieldNumber(S(volumeBox->currentText())))));
}

// Collects the raw texts without reading them as numbers, so that a refusal can be based on
// exactly what was typed.
ConditionForm ConditionOrderDialog::Form() const {
  ConditionForm f;
  f.buy = sides_[0]->isChecked();
  f.offset = offsets_[1]->isChecked() ? 1 : offsets_[2]->isChecked() ? 2 : 0;
  for (int i = 0; i < 4; ++i) {
    if (triggers_[static_cast<std::size_t>(i)]->isChecked()) f.trigger = i;
  }
  f.source = source_->currentIndex();
  f.ticks = S(ticks->text());
  f.compare = compare_->currentIndex();
  f.conditionPrice = S(conditionPrice->text());
  f.hour = time_->time().hour();
  f.minute = time_->time().minute();
  f.second = time_->time().second();
  f.price = S(priceBox->currentText());
  f.volume = S(volumeBox->currentText());
  f.validity = validity_->currentIndex();
  // isVisibleTo asks about visibility within the dialog, so it also works before the dialog is on
  // screen. It is false when the price hides the row and when the simple view hides the whole
  // panel; a tick left in a hidden box then has no effect.
  f.cancelAfter = cancelRow_->isVisibleTo(this) && cancelAfter->isChecked();
  f.reOrder = reOrder_->isChecked();
  f.seconds = S(seconds_->text());
  f.stopLoss = S(stopLoss->text());
  f.trailStep = S(trailStep->text());
  f.takeProfit = S(takeProfit->text());
  return f;
}

// Loads a form into the controls, clamping the choices so that a bad index in a record cannot
// reach past the button lists.
void ConditionOrderDialog::SetForm(const ConditionForm& f) {
  sides_[f.buy ? 0 : 1]->setChecked(true);
  offsets_[static_cast<std::size_t>(std::clamp(f.offset, 0, 2))]->setChecked(true);
  triggers_[static_cast<std::size_t>(std::clamp(f.trigger, 0, 3))]->setChecked(true);
  source_->setCurrentIndex(std::clamp(f.source, 0, 2));
  ticks->setText(Q(f.ticks));
  compare_->setCurrentIndex(f.compare == 1 ? 1 : 0);
  conditionPrice->setText(Q(f.conditionPrice));
  time_->setTime(QTime(f.hour, f.minute, f.second));
  volumeBox->setCurrentText(Q(f.volume));
  priceBox->setCurrentText(Q(f.price));
  // Run after the price text is set, so a form with a blank or zero price ends up with the default
  // price word.
  priceLeft();
  validity_->setCurrentIndex(f.validity == 1 ? 1 : 0);
  cancelAfter->setChecked(f.cancelAfter);
  // Set directly, because setChecked sends toggled only when the state really changes.
  seconds_->setEnabled(f.cancelAfter);
  reOrder_->setEnabled(f.cancelAfter);
  reOrder_->setChecked(f.reOrder);
  seconds_->setText(Q(f.seconds));
  stopLoss->setText(Q(f.stopLoss));
  trailStep->setText(Q(f.trailStep));
  takeProfit->setText(Q(f.takeProfit));
  // The three handlers are called for the same reason: a choice equal to the present one sends no
  // signal, yet rows and enabling must fit the loaded form.
  triggerChanged();
  offsetChanged();
  priceChanged();
}

// Prepares the form for a new order. A direction of 0 or less buys; an offset of 0 or less opens,
// 2 closes, and other values close today's position. With no contract given, the contract box
// keeps what it has.
void ConditionOrderDialog::SetNewOrder(const CContractInfo* contract, int direction, int offset,
                                       const std::string& price, int volume) {
  if (contract != nullptr) SetContractText(GbkToUtf8(std::string(FieldView(contract->InstrumentID))));
  ConditionForm f;
  f.offset = offset <= 0 ? 0 : offset == 2 ? 2 : 1;
  f.buy = direction <= 0;
  f.volume = std::to_string(volume);
  f.price = price;
  // The view used for the last stored order, written by Confirm.
  const bool advanced = GetPrivateProfileInt("UI", "SetCO", 0, ctx_.accountIni.c_str()) == 1;
  SetAdvanced(advanced);
  // A local flag that hides the member edit of the same name: true when the price is one of the
  // two words that allow a cancel time.
  const bool ticks = price == "对手价" || price == "挂单价";
  if (advanced && ticks) {
    // The installation's value serves as the default for the account's own, so the account wins
    // when it has one, and with neither the order is permanent (0).
    const int fallback =
        static_cast<int>(GetPrivateProfileInt("Script", "COExpiredDefault", 0, ctx_.installIni.c_str()));
    f.validity =
        static_cast<int>(GetPrivateProfileInt("Script", "COExpiredDefault", fallback, ctx_.accountIni.c_str()));
    f.cancelAfter = true;
  } else {
    // In the simple view, or with another price, the order is good for the day and has no cancel
    // time.
    f.validity = 1;
    f.cancelAfter = false;
  }
  // "并重新下单" and 5 seconds are the form's defaults.
  SetForm(f);
  refreshSummary();
}

void ConditionOrderDialog::SetOrder(const CContractInfo* contract, int index) {
  // An index outside the list changes nothing, so the dialog does not enter change mode.
  if (index < 0 || index >= static_cast<int>(ctx_.orders.size())) return;
  const ConditionOrder& o = ctx_.orders[static_cast<std::size_t>(index)];
  changing_ = true;
  // The key is remembered instead of the index, because the list can shift while the dialog is
  // open.
  changingKey_ = o.Key;
  if (contract != nullptr) SetContractText(GbkToUtf8(std::string(FieldView(contract->InstrumentID))));
  const int decimals = ctx_.decimals && contract != nullptr ? ctx_.decimals(contract->Item) : 2;
  // The view is chosen from the record here, not from the saved preference used for new orders.
  SetAdvanced(AdvancedViewFor(o));
  SetForm(FormOfRecord(o, decimals));
}

void ConditionOrderDialog::focusField(ConditionField f) {
  switch (f) {
    case ConditionField::kContract:
      contractBox->setFocus();
      break;
    case ConditionField::kConditionPrice:
      conditionPrice->setFocus();
      break;
    case ConditionField::kStopLoss:
      stopLoss->setFocus();
      break;
    case ConditionField::kTrailStep:
      trailStep->setFocus();
      break;
    case ConditionField::kTakeProfit:
      takeProfit->setFocus();
      break;
    case ConditionField::kPrice:
      priceBox->setFocus();
      break;
    case ConditionField::kVolume:
      volumeBox->setFocus();
      break;
    case ConditionField::kTicks:
      ticks->setFocus();
      break;
    case ConditionField::kSeconds:
      seconds_->setFocus();
      break;
    default:
      break;
  }
}

// Runs the whole chain for OK: contract, readable texts, record, price rules, tick warnings, then
// storing. A refusal shows its message, puts the focus on the field concerned and returns false
// with the dialog still open. The exception is a changed order that has meanwhile gone, which
// closes the dialog as rejected.
bool ConditionOrderDialog::Confirm() {
  if (contract_ == nullptr) {
    ::MessageBox(0, "指定的合约不可交易。  ", "提示", MB_ICONWARNING | MB_TOPMOST);
    focusField(ConditionField::kContract);
    return false;
  }
  // OK can be reached with Enter while the price still has the focus, so the replacement of a
  // blank price is made here too, before the form is read.
  priceLeft();
  const ConditionForm f = Form();
  const ConditionRefusal unreadable = CheckConditionTexts(f);
  if (!unreadable.message.empty()) {
    ::MessageBox(0, unreadable.message, "提示", MB_ICONWARNING | MB_TOPMOST);
    focusField(unreadable.focus);
    return false;
  }
  ConditionOrder r = BuildConditionRecord(f, *contract_, ctx_.hedge, std::atoi(ctx_.model.tradingDay.c_str()));
  // Becomes the default validity for the next new order; it is stored at this point even if a
  // later check stops the order.
  WritePrivateProfileString("Script", "COExpiredDefault", std::to_string(f.validity).c_str(), ctx_.accountIni.c_str());
  const ConditionRefusal refusal = CheckConditionRecord(r, f.trigger);
  if (!refusal.message.empty()) {
    ::MessageBox(0, refusal.message, "提示", MB_ICONWARNING | MB_TOPMOST);
    focusField(refusal.focus);
    return false;
  }
  const int decimals = ctx_.decimals ? ctx_.decimals(contract_->Item) : 2;
  const double values[3] = {r.StopLoss, r.TrailStep, r.TakeProfit};
  const ConditionField fields[3] = {ConditionField::kStopLoss, ConditionField::kTrailStep, ConditionField::kTakeProfit};
  // An off-tick stop is only a warning: OK goes on to the next value, anything else returns to
  // that field. Stops that are not set are 0 and give no warning, so closes pass through without a
  // question.
  for (int i = 0; i < 3; ++i) {
    const std::string warning = TickWarning(values[i], contract_->PriceTick, decimals, i);
    if (warning.empty()) continue;
    if (::MessageBox(0, warning, "提示", MB_OKCANCEL | MB_ICONWARNING | MB_TOPMOST) != IDOK) {
      focusField(fields[i]);
      return false;
    }
  }
  GetLocalTime(&r.Time);
  if (changing_) {
    // The order may have fired or been deleted while the dialog was open.
    const int index = FindConditionOrder(ctx_.orders, changingKey_);
    if (index < 0) {
      ::MessageBox(0, "该条件单已经触发或被删除，修改未能保存。  ", "提示", MB_ICONWARNING | MB_TOPMOST);
      reject();
      return false;
    }
    // The rebuilt record takes over the old key, so the order can still be found under it after
    // its contents are replaced.
    r.Key = changingKey_;
    ctx_.orders[static_cast<std::size_t>(index)] = r;
    ctx_.log.TradeLog(3010, "1|");
  } else {
    ctx_.orders.push_back(r);
    ctx_.log.TradeLog(3010, "0|");
  }
  // Written only once an order has been stored, so switching views and then cancelling does not
  // change the preference.
  WritePrivateProfileString("UI", "SetCO", advanced_ ? "1" : "0", ctx_.accountIni.c_str());
  accept();
  return true;
}

// Tells which objects take price steps and returns null for everything else, including a null
// object, so wheelEvent can pass the focus widget unchecked. The count fields are left out; they
// have spins of their own.
QLineEdit* ConditionOrderDialog::priceField(QObject* o) const {
  if (o == conditionPrice || o == stopLoss || o == trailStep || o == takeProfit) return static_cast<QLineEdit*>(o);
  if (o == priceBox->lineEdit()) return priceBox->lineEdit();
  return nullptr;
}

bool ConditionOrderDialog::eventFilter(QObject* watched, QEvent* event) {
  QLineEdit* field = priceField(watched);
  if (field == nullptr) return QDialog::eventFilter(watched, event);
  // Leaving the field does not consume the event: step stays 0 and it goes on to the default
  // handling below.
  if (event->type() == QEvent::FocusOut && field == priceBox->lineEdit()) priceLeft();
  int step = 0;
  if (event->type() == QEvent::Wheel) step = static_cast<QWheelEvent*>(event)->angleDelta().y() > 0 ? 1 : -1;
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    step = key == Qt::Key_Up ? 1 : key == Qt::Key_Down ? -1 : 0;
  }
  // Without a step or a contract the event is handled as usual, so other keys still edit the text.
  if (step == 0 || contract_ == nullptr) return QDialog::eventFilter(watched, event);
  StepPriceField(field, step);
  // Swallows the wheel or arrow event, so the field does not also act on it, for example by moving
  // to the next price word.
  return true;
}

// The one path for wheel, arrow keys and spins. Text that is not a number reads as 0 and is
// stepped like an empty field; with no quote source both quotes stay 0.
void ConditionOrderDialog::StepPriceField(QLineEdit* field, int step) {
  if (contract_ == nullptr || field == nullptr) return;
  double bid = 0, ask = 0;
  if (ctx_.quote) ctx_.quote(contract_->Item, &bid, &ask);
  const double v =
      StepConditionPrice(FieldNumber(S(field->text())), step, contract_->PriceTick, bid, ask, field == trailStep);
  field->setText(Q(PriceText(v, ctx_.decimals ? ctx_.decimals(contract_->Item) : 2)));
  // Keeps the focus on the stepped field, so that turning the wheel afterwards goes on with the
  // same one.
  field->setFocus();
}

namespace {

// The spins stay at 0 in a range of -1 to 1: a press only gives its
// direction, and the field is stepped as the form steps it.
controls::TXPUpDown* DirectionSpin(QWidget* parent, const char* name, int x, int y,
                                   std::function<void(int step)> onStep) {
  auto* spin = new controls::TXPUpDown(parent);
  spin->setObjectName(name);
  spin->Min = -1;
  spin->Max = 1;
  spin->setGeometry(x, y, 16, 22);
  // Refusing the change is what holds the position at 0; if it were accepted, the spin would stand
  // at its end after one press and could not go further that way.
  spin->OnChanging = [onStep = std::move(onStep)](controls::TObject*, int next, bool* allow) {
    *allow = false;
    onStep(next > 0 ? 1 : -1);
  };
  return spin;
}

}  // namespace

void ConditionOrderDialog::addSpin(QWidget* parent, const char* name, QLineEdit* field, int x, int y) {
  DirectionSpin(parent, name, x, y, [this, field](int step) { StepPriceField(field, step); });
}

void ConditionOrderDialog::addCountSpin(QWidget* parent, const char* name, QLineEdit* field, int x, int y, int lowest,
                                        int highest) {
  DirectionSpin(parent, name, x, y, [field, lowest, highest](int step) {
    int v = 0;
    // For blank or unreadable text the start is chosen so that either direction lands on the
    // lowest value: with lowest 1, up is 0 + 1 and down is 2 - 1. At the ends the clamp holds, so
    // 6 stepped up with highest 6 stays 6.
    if (!controls::ParsePlainCount(S(field->text()), &v)) v = lowest - step;
    field->setText(QString::number(std::clamp(v + step, lowest, highest)));
  });
}

void ConditionOrderDialog::wheelEvent(QWheelEvent* e) {
  // The wheel anywhere over the form steps the price field that has the focus.
  QLineEdit* field = priceField(QApplication::focusWidget());
  // An editable combo box holds the focus itself on behalf of its line edit, so the box has to be
  // recognised here as well.
  if (field == nullptr && QApplication::focusWidget() == priceBox) field = priceBox->lineEdit();
  if (field == nullptr) return QDialog::wheelEvent(e);
  StepPriceField(field, e->angleDelta().y() > 0 ? 1 : -1);
  e->accept();
}

}  // namespace tradeui
