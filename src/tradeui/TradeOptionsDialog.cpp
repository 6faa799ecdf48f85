// The trading options dialog: its tabs and fields, the account's options
// loaded into them and stored on OK, the deal sound and the help link. The
// lists it stores at once are in TradeOptionsDialogLists.cpp.
#include "tradeui/TradeOptionsDialog.h"

#include <QIntValidator>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/files/FileApi.h"
#include "platform/profile/Profile.h"
#include "platform/shell/CommonDialogs.h"
#include "platform/shell/DialogHost.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"
#include "platform/windows/WinMessages.h"
#include "trade/AutoOrderText.h"
#include "trade/TradeContracts.h"

namespace tradeui {

using autoorder::FieldView;
using platform::GBK;
using platform::GbkToUtf8;

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// The loader reads a flag as a number and takes anything but 0 as on, so these two texts survive a
// round trip.
const char* Flag(bool on) { return on ? "1" : "0"; }

// True when the profile call reports success. The callers gather these results, so one failed key
// can be reported after all the others were tried.
bool Write(const char* section, const char* key, const std::string& value, const std::string& ini) {
  return WritePrivateProfileString(section, key, value.c_str(), ini.c_str()) != 0;
}

controls::TXPCheckBox* Check(QWidget* parent, const char* name, const char* text, int x, int y, int w = 400) {
  auto* b = new controls::TXPCheckBox(parent);
  b->setObjectName(name);
  b->setText(Q(text));
  b->setGeometry(x, y, w, 20);
  return b;
}

QLabel* Label(QWidget* parent, const char* text, int x, int y, int w = 120) {
  auto* l = new QLabel(Q(text), parent);
  l->setGeometry(x, y, w, 20);
  return l;
}

// The order of the items is part of the stored format: Confirm writes currentIndex() and load()
// selects by it. Reordering the items, or inserting one before the end, would change the meaning
// of values already in the account's file.
controls::TXPComboBox* Combo(QWidget* parent, const char* name, std::initializer_list<const char*> items, int x, int y,
                             int w = 120) {
  auto* c = new controls::TXPComboBox(parent);
  c->setObjectName(name);
  for (const char* i : items) c->addItem(Q(i));
  c->setGeometry(x, y, w, 22);
  return c;
}

// The rows of the dialog's two lists: 8 pixels taller than their text,
// white or the row's own colour, the selection in the highlight colour while
// the list has the focus and in the button face when not, black text on one
// line cut with an ellipsis, a focus frame on the focused selection.
class ListRows : public QStyledItemDelegate {
 public:
  // The list is also the delegate's parent, which is what frees it: a Qt view does not take
  // ownership of the delegate set on it.
  explicit ListRows(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}
  // The width stays the style's own; only the height is replaced. A font 14 pixels high gives rows
  // of 22.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize natural = QStyledItemDelegate::sizeHint(option, index);
    return {natural.width(), option.fontMetrics.height() + 8};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const bool focused = list_->hasFocus();
    QColor back(Qt::white);
    const QVariant own = index.data(Qt::BackgroundRole);
    // A row without a colour of its own returns an empty variant, which cannot convert, and a
    // brush without a style counts as no colour too. Both stay white.
    if (own.canConvert<QBrush>() && own.value<QBrush>().style() != Qt::NoBrush) back = own.value<QBrush>().color();
    // Comes after the row's own colour, so a selection hides it.
    if (selected) back = option.palette.color(focused ? QPalette::Highlight : QPalette::Button);
    // The view uses the same painter for its other rows, so the pen set here must not outlast this
    // call.
    p->save();
    p->fillRect(option.rect, back);
    // The text takes the highlight's text colour only on a focused selection. Without the focus
    // the selected row is black on the button face, like an unselected one on its own colour.
    p->setPen(selected && focused ? option.palette.color(QPalette::HighlightedText) : QColor(Qt::black));
    const QRect text = option.rect.adjusted(2, 0, -2, 0);
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    if (selected && focused) {
      QStyleOptionFocusRect frame;
      frame.rect = option.rect;
      frame.state = option.state;
      frame.backgroundColor = back;
      list_->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, p, list_);
    }
    p->restore();
  }

 private:
  QListWidget* list_;
};

// The play button: a square whose caption is a small black triangle
// pointing right.
class PlayButton : public controls::TXPButton {
 public:
  explicit PlayButton(QWidget* parent) : controls::TXPButton(parent) { setObjectName("XPButton3"); }

 protected:
  void DrawCaption(HDC dc) override {
    const int cx = width() / 2, cy = height() / 2;
    // On the 22 by 22 button the centre is (11, 11), which gives the corners (8, 6), (8, 16) and
    // (15, 11).
    const POINT triangle[3] = {{cx - 3, cy - 5}, {cx - 3, cy + 5}, {cx + 4, cy}};
    // SelectObject hands back the object it replaces. Both are put back after drawing, so the
    // caller's device context is unchanged; stock objects need no deletion.
    HGDIOBJ brush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Polygon(dc, triangle, 3);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
  }
};

// upDownName may be null, as for the automatic stop fields; the up-down then gets no object name.
NumberField* Spin(QWidget* parent, int minimum, int maximum, int x, int y, int w, const char* editName,
                  const char* upDownName) {
  auto* s = new NumberField(parent, minimum, maximum, editName, upDownName);
  s->setGeometry(x, y, w, 22);
  return s;
}

controls::TXPButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new controls::TXPButton(parent);
  b->setObjectName(name);
  b->setText(Q(caption));
  return b;
}

// The fast-order key fields by slot.
constexpr const char* kKeyFieldNames[15] = {"XPEditF24", "XPEditF25", "XPEditF26", "XPEditF27", "XPEditF28",
                                            "XPEditF5",  "XPEditF8",  "XPEditF9",  "XPEditF10", "XPEditF14",
                                            "XPEditF15", "XPEditF29", "XPEditF20", "XPEditF21", "XPEditF22"};

// The number stored with each shortcut slot on OK. -1 means that the slot keeps the number it
// already has; 0 and 1 are written as they stand. The positions match kKeyFieldNames, so both
// tables must change together.
constexpr int kSlotNumbers[15] = {0, 0, 0, 0, 0, -1, -1, -1, -1, 1, 1, 1, 0, 0, 0};

}  // namespace

// Writes the options to the account's file, key by key, under the names LoadTradeOptions reads.
// The results are joined with &= rather than &&, so a failed key does not stop the ones after it.
// No [UI] key is written here: the layout is stored by the dialog's own click handlers. Options
// without a line here, such as orderColor, are left to the caller.
bool StoreTradeOptions(const TradeOptions& o, const std::string& a, bool focusFieldShown) {
  bool ok = true;
  auto flag = [&](const char* key, bool v) { ok &= Write("Script", key, Flag(v), a); };
  auto number = [&](const char* key, int v) { ok &= Write("Script", key, std::to_string(v), a); };
  flag("FloatUI", o.floatUI);
  flag("FloatUIAutoHide", o.floatUIAutoHide);
  flag("QuickDeal", o.quickDeal);
  number("Alpha", o.alpha);
  ok &= Write("Config", "ExpressOrder", Flag(o.expressOrder), a);
  flag("DirectCancelOrder", o.directCancelOrder);
  flag("ClickOrderToClose", o.clickOrderToClose);
  flag("FastClosePosition", o.fastClosePosition);
  flag("ResetUI", o.resetUI);
  flag("ResetToNow", o.resetToNow);
  flag("ResetToOpen", o.resetToOpen);
  flag("UseLastClose", o.useLastClose);
  number("StopLPrice", o.stopLPrice);
  number("StopPPrice", o.stopPPrice);
  flag("ReInputOrder", o.reInputOrder);
  flag("ReInputOrderS", o.reInputOrderS);
  // Both limit actions are stored as off, whatever the struct holds.
  flag("ActionOnLimit", false);
  flag("ActionOnLimitS", false);
  number("StopExpiredDefault", o.stopExpiredDefault);
  number("StopTriggerMethodL", o.stopTriggerMethodL);
  number("StopTriggerMethodP", o.stopTriggerMethodP);
  flag("SyncContract", o.syncContract);
  flag("PlayDealSound", o.playDealSound);
  // 259 bytes plus the terminating null fill the 260-byte buffer the loader reads this key with.
  ok &= Write("Script", "DealSound", o.dealSound.substr(0, 259), a);
  number("Autopending1", o.autopending1);
  number("ManualOffset", o.manualOffset);
  // Without the field on the page the key is left untouched, so the file keeps the value it had.
  if (focusFieldShown) number("FocusInputOrder", o.focusInputOrder);
  number("PriceOffset", o.priceOffset);
  // LoadTradeOptions reads this key and PriceOffsetReInOrderS without using them; both are kept in
  // the file as 0.
  number("PriceOffsetReInOrder", 0);
  number("PriceOffsetS", o.priceOffsetS);
  number("PriceOffsetSSell", o.priceOffsetSSell);
  number("PriceOffsetReInOrderS", 0);
  number("TimeOut", o.timeOut);
  number("TimeOutS", o.timeOutS);
  number("StopTrigger", o.stopTrigger);
  number("StopTriggerP", o.stopTriggerP);
  number("DefaultPrice", o.defaultPrice);
  flag("RefreshPrice", o.refreshPrice);
  number("AutoLockSystem", o.autoLockSystem);
  number("AutoAdjustPrice", o.autoAdjustPrice);
  flag("AutoCancleOrder", o.autoCancleOrder);
  return ok;
}

// ---- The number fields.

NumberField::NumberField(QWidget* parent, int minimum, int maximum, const char* editName, const char* upDownName)
    : QWidget(parent), edit_(new controls::TXPEdit(this)), upDown_(new controls::TXPUpDown(this)) {
  // The edit and the up-down share one number. The edit's text is what value() reads, while
  // setValue goes through the up-down.
  edit_->setObjectName(editName);
  if (upDownName != nullptr) upDown_->setObjectName(upDownName);
  // Digits only, and a leading minus where the range goes below 0.
  edit_->setValidator(new QIntValidator(std::min(minimum, 0), maximum, edit_));
  upDown_->Min = minimum;
  upDown_->Max = maximum;
  // The edit has to be attached before a position is set, since a new position reaches the text
  // only through the up-down.
  upDown_->SetAssociate(edit_);
  upDown_->SetPosition(minimum);
}

// Tells what the typed text counts as, which may differ from what is shown. Text that is no
// number, such as an empty field or a lone minus, counts as 0, and the result is then held to the
// range. In a field of 1 to 20 an empty text gives 1 and "50" gives 20. The validator alone is not
// enough, because it lets unfinished input stand.
int NumberField::value() const {
  bool ok = false;
  const int typed = edit_->text().trimmed().toInt(&ok);
  return std::clamp(ok ? typed : 0, upDown_->Min, upDown_->Max);
}

void NumberField::setValue(int value) { upDown_->SetPosition(value); }

// The number is read under the old minimum and put back under the new one. An empty field with
// minimum 1 counts as 1, and so shows 1 after the minimum drops to 0.
void NumberField::setMinimum(int minimum) {
  const int now = value();
  upDown_->Min = minimum;
  setValue(now);
}

void NumberField::resizeEvent(QResizeEvent*) {
  // The up-down stands at the field's right end.
  edit_->setGeometry(0, 0, std::max(width() - 16, 0), height());
  upDown_->setGeometry(width() - 16, 0, 16, height());
}

// ---- The dialog.

TradeOptionsDialog::BoxField TradeOptionsDialog::boxField(QWidget* parent, const char* caption, int x, int y,
                                                          int minimum, int maximum, int fallback, const char* after,
                                                          std::array<const char*, 3> names) {
  // Builds a check box, its number field and the text after it on one line. The box's width comes
  // from the caption's UTF-8 length: a Chinese character takes 3 bytes and is 12 pixels wide in
  // this font, so 4 pixels a byte, plus 24 for the box. "调整" has 6 bytes and gives 48; at x 8 the
  // field then starts at 58 and the text after it at 122.
  BoxField b;
  b.box = Check(parent, names[0], caption, x, y, static_cast<int>(std::strlen(caption)) * 4 + 24);
  const int fx = x + b.box->width() + 2;
  b.field = Spin(parent, minimum, maximum, fx, y - 1, 60, names[1], names[2]);
  b.fallback = fallback;
  Label(parent, after, fx + 64, y, 300);
  NumberField* field = b.field;
  QCheckBox* box = b.box;
  // The field follows the box: unchecking disables it and puts the fallback back, so a number
  // typed earlier is gone when the box is checked again. The lambda holds the two values it needs,
  // not the BoxField, which is returned by value.
  connect(box, &QCheckBox::toggled, this, [field, fallback](bool on) {
    field->setEnabled(on);
    if (!on) field->setValue(fallback);
  });
  return b;
}

// An option switched off is stored as 0, and load() takes 0 as off. A checked box whose field
// holds 0 therefore comes back unchecked.
int TradeOptionsDialog::boxValue(const BoxField& b) const { return b.box->isChecked() ? b.field->value() : 0; }

// Builds every tab's controls first, connects them, and only then calls load(), whose values pass
// through the same signal handlers as the user's input. Handlers that must tell the two apart test
// loading_, block signals, or use clicked, which setChecked does not emit. Most options wait for
// OK, but the layout choices are written to the account's file at once and so outlive a cancel.
TradeOptionsDialog::TradeOptionsDialog(QWidget* parent, OptionsDialogContext context)
    : QDialog(parent), ctx_(std::move(context)) {
  setObjectName("TOptionDlg");
  setWindowTitle(Q("交易参数设置"));
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(12);
  setFont(font);
  setFixedSize(648, 443);
  tabs = new controls::TXPTabControl(this);
  tabs->setObjectName("XPTabControl1");
  for (const char* t : {"交易界面", "快捷操作", "止损止盈", "自动止损止盈", "默认开仓手数", "默认平仓手数", "快捷键"})
    tabs->addTab(Q(t));
  tabs->setGeometry(8, 8, 632, 24);
  // Each panel is appended to panels_, and the tab handler picks it by position, so the calls must
  // stay in tab order. All of them share one rectangle; the handler shows one and hides the rest.
  auto panel = [this](const char* name) {
    auto* p = new QWidget(this);
    p->setObjectName(name);
    p->setGeometry(8, 34, 632, 362);
    panels_.push_back(p);
    return p;
  };

  // Tab 0: the order entry.
  QWidget* p = panel("Panel10");
  Label(p, "※ 本页设置只对下单界面有效，对快捷操作及止损止盈无效。", 8, 4, 600);
  keyboardMode = Check(p, "XPCheckBox30", "键盘下单", 8, 28, 120);
  // Shares its place with the keyboard box and is hidden at once. It exists to carry the stored
  // value from load() to Confirm().
  floatUI = Check(p, "XPCheckBox15", "使用浮动的交易窗口", 8, 28, 10);
  floatUI->hide();
  autoHide = Check(p, "XPCheckBox16", "交易窗口自动隐藏", 140, 28, 140);
  Label(p, "(仅在窗口浮动时有效)", 282, 28, 150);
  quickDeal = Check(p, "XPCheckBox17", "启用下单工具栏", 140, 50, 140);
  Label(p, "(仅在窗口浮动时有效)", 282, 50, 150);
  autoAdjust_ = boxField(p, "使用“对手价、挂单价、最新价”下单时，调整", 8, 74, 1, 20, 1, "价位发出委托",
                         {"XPCheckBoxAutoAdjustPrice", "XPEdit15", "XPUpDown19"});
  sync_ = Check(p, "XPCheckBox6", "同步切换行情窗口中的合约", 8, 98);
  directCancel_ = Check(p, "XPCheckBox3", "双击未完成的委托直接撤单，无需确认", 8, 120);
  clickToClose_ = Check(p, "XPCheckBox11", "双击已完成的开仓委托时进入平仓界面", 8, 142);
  resetUI_ = Check(p, "XPCheckBox18", "发出委托后显示“当日委托”", 8, 164);
  resetToOpen_ = Check(p, "XPCheckBox13", "发出平仓、平今委托后自动切换回“开仓”状态", 8, 186);
  expressOrder = Check(p, "XPCheckBox14", "一键下单", 8, 208);
  connect(expressOrder, &QCheckBox::toggled, this, [this](bool on) {
    // loading_ keeps the warning away while load() checks the box from the stored option; only a
    // change made afterwards brings it up.
    if (on && !loading_)
      ::MessageBox(0, "启用“一键下单”后，按下“买入”或“卖出”按钮时委托将直接发出，不再需要确认。  ", "警告",
                   MB_ICONWARNING | MB_TOPMOST);
  });
  playSound_ = Check(p, "XPCheckBox12", "成交后播放提示音:", 8, 232, 130);
  sound_ = new controls::TXPEdit(p);
  sound_->setObjectName("XPEdit1");
  // This limit counts characters, while the stored text is GBK with two bytes for a Chinese
  // character, so Confirm cuts the converted text to 259 bytes again.
  sound_->setMaxLength(259);
  sound_->setGeometry(140, 231, 260, 22);
  auto* play = new PlayButton(p);
  play->setGeometry(402, 231, 22, 22);
  connect(play, &QPushButton::clicked, this, [this] { PlaySoundClick(); });
  auto* browse = Button(p, "XPButton4", "浏览...");
  browse->setGeometry(426, 231, 64, 22);
  connect(browse, &QPushButton::clicked, this, [this] { BrowseSoundClick(); });
  autoLock_ =
      boxField(p, "如", 8, 258, 1, 32767, 5, "分钟没有操作则自动锁定", {"XPCheckBoxLock", "XPEdit5", "XPUpDown7"});
  Label(p, "默认下单价格:", 8, 284, 90);
  defaultPrice_ = Combo(p, "XPComboBoxF5", {"对手价", "挂单价"}, 100, 283);
  autopendingLabel_ = Label(p, "非交易时段下单:", 240, 284, 100);
  autopending_ =
      Combo(p, "XPComboBoxAutopending", {"提示是否转为预埋单", "自动转为预埋单", "不转为预埋单"}, 342, 283, 150);
  Label(p, "版面设置:", 8, 310, 70);
  upDown_ = new controls::TXPRadioButton(p);
  upDown_->setObjectName("XPRadioButton1");
  upDown_->setText(Q("使用上下交易窗口"));
  upDown_->setGeometry(80, 310, 130, 20);
  leftRight_ = new controls::TXPRadioButton(p);
  leftRight_->setObjectName("XPRadioButton2");
  leftRight_->setText(Q("使用左右交易窗口"));
  leftRight_->setGeometry(214, 310, 130, 20);
  layOut1_ = Combo(p, "XPComboBox4", {"持仓", "委托", "成交", "条件单"}, 350, 309, 70);
  layOut2_ = Combo(p, "XPComboBox6", {"持仓", "委托", "成交", "条件单"}, 424, 309, 70);
  autoCancel_ = Check(p, "XPCheckBox25", "如平仓可用数量不足，自动撤销未成交的平仓委托", 8, 336, 320);
  QLabel* colourLabel = Label(p, "下单区颜色:", 330, 336, 70);
  orderColor_ = Combo(p, "XPComboBox5", {"白", "蓝", "灰"}, 400, 335, 50);
  refreshPrice_ = Check(p, "XPCheckBoxF25", "价格随行情刷新", 456, 336, 120);
  // These four belong to the fast-order mode. In other modes they are hidden but still loaded, and
  // Confirm still stores their values.
  for (QWidget* w : {static_cast<QWidget*>(autoCancel_), static_cast<QWidget*>(orderColor_),
                     static_cast<QWidget*>(refreshPrice_), static_cast<QWidget*>(colourLabel)})
    w->setVisible(ctx_.uiMode == kUiFast);
  // Options the page keeps but does not show.
  fastClose_ = Check(p, "XPCheckBox2", "双击持仓合约时执行“快捷平仓”（易误操作）", 0, 0);
  resetToNow_ = Check(p, "XPCheckBox7", "发出委托后将价格切换回“当前价”", 0, 0);
  useLastClose_ = Check(p, "XPCheckBox9", "开盘前，以昨收作为当前价", 0, 0);
  manualOffset_ =
      boxField(p, "使用“当前价”下单时，调整", 0, 0, 0, 32767, 0, "", {"XPCheckBox10", "XPEdit19", "XPUpDown9"});
  for (QWidget* w :
       {static_cast<QWidget*>(fastClose_), static_cast<QWidget*>(resetToNow_), static_cast<QWidget*>(useLastClose_),
        static_cast<QWidget*>(manualOffset_.box), static_cast<QWidget*>(manualOffset_.field)})
    w->hide();
  // Bound to clicked rather than toggled, so load() selecting a button does not write the file.
  // The choice is stored immediately, and StoreTradeOptions has no line for it.
  connect(upDown_, &QRadioButton::clicked, this, [this] { Write("UI", "Left", "0", ctx_.accountIni); });
  connect(leftRight_, &QRadioButton::clicked, this, [this] { Write("UI", "Left", "1", ctx_.accountIni); });
  for (QComboBox* combo : {layOut1_, layOut2_}) {
    // Keeps the two layout lists different. With 0 in the first and 1 in the second, choosing 1 in
    // the first shows the message and returns it to 0, the index remembered in its "kept"
    // property.
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo](int index) {
      // load() sets the two lists one after the other, and they may match for a moment in between.
      if (loading_) return;
      QComboBox* other = combo == layOut1_ ? layOut2_ : layOut1_;
      if (index == other->currentIndex()) {
        ::MessageBox(0, "请选择不同的版面!", "提示", MB_OK);
        // Without the blocker, putting the old index back would run this handler again.
        QSignalBlocker block(combo);
        combo->setCurrentIndex(combo->property("kept").toInt());
        index = combo->currentIndex();
      }
      // Remembers the accepted index as the one to return to after the next refusal.
      combo->setProperty("kept", index);
      Write("UI", combo == layOut1_ ? "LayOut1" : "LayOut2", std::to_string(index), ctx_.accountIni);
    });
  }

  // Tab 1: the quick actions.
  p = panel("Panel1");
  Label(p, "※ 以下设置只对快捷平仓、快捷反手、快捷锁仓有效", 8, 4, 600);
  // A negative number is allowed here, unlike in the waiting times below, which start at 1.
  priceOffset_ =
      boxField(p, "调整", 8, 30, -10000, 32767, 0, "个价位发出委托。", {"XPCheckBox1", "XPEdit6", "XPUpDown1"});
  timeOut_ = boxField(p, "如发出委托", 8, 56, 1, 32767, 5, "秒后仍未全部成交，则撤单。",
                      {"XPCheckBox4", "XPEdit7", "XPUpDown2"});
  reOrder_ = boxField(p, "如发出委托", 8, 82, 1, 32767, 5, "秒后仍未全部成交，则撤单，并重新委托。",
                      {"XPCheckBox27", "XPEdit9", "XPUpDown14"});
  // Public names for the widgets the BoxField already holds; they point to the same objects, which
  // their panel owns as Qt parent.
  timeOutBox = timeOut_.box;
  timeOutField = timeOut_.field;
  reOrderBox = reOrder_.box;
  reOrderField = reOrder_.field;
  timeOutPair(timeOut_.box, timeOut_.field, reOrder_.box, reOrder_.field);

  // Tab 2: the stops.
  p = panel("Panel2");
  Label(p, "※ 以下设置只对止损止盈有效", 8, 4, 600);
  Label(p, "连续", 8, 30, 30);
  stopTrigger_ = Spin(p, 1, 6, 40, 29, 44, "XPEdit12", "XPUpDown4");
  Label(p, "笔", 88, 30, 16);
  stopMethodL_ = Combo(p, "XPComboBox2", {"最新价", "买卖价"}, 106, 29, 80);
  Label(p, "达到或超过指定价位时，触发止损。", 190, 30, 300);
  Label(p, "连续", 8, 56, 30);
  stopTriggerP_ = Spin(p, 1, 6, 40, 55, 44, "XPEdit4", "XPUpDown6");
  Label(p, "笔", 88, 56, 16);
  stopMethodP_ = Combo(p, "XPComboBox3", {"最新价", "买卖价"}, 106, 55, 80);
  Label(p, "达到或超过指定价位时，触发止盈。", 190, 56, 300);
  Label(p, "止损时按照", 8, 82, 70);
  stopLPrice = Combo(p, "XPComboBox8", {"对手价", "挂单价", "停板价", "止损价"}, 80, 81, 80);
  Label(p, "发出委托。", 164, 82, 80);
  Label(p, "止盈时按照", 8, 108, 70);
  stopPPrice = Combo(p, "XPComboBox7", {"对手价", "挂单价", "停板价", "止盈价"}, 80, 107, 80);
  Label(p, "发出委托。", 164, 108, 80);
  priceOffsetS_ =
      boxField(p, "买入调整", 8, 134, -10000, 32767, 0, "个价位发出委托。", {"XPCheckBox21", "XPEdit2", "XPUpDown3"});
  priceOffsetSSell_ =
      boxField(p, "卖出调整", 8, 160, -10000, 32767, 0, "个价位发出委托。", {"XPCheckBox28", "XPEdit11", "XPUpDown16"});
  // Set before the two price lists are connected below, because stopPriceKindRule reaches the
  // boxes and fields through these pointers.
  offsetBuyBox = priceOffsetS_.box;
  offsetSellBox = priceOffsetSSell_.box;
  offsetBuyField = priceOffsetS_.field;
  offsetSellField = priceOffsetSSell_.field;
  timeOutS_ = boxField(p, "如发出委托", 8, 186, 1, 32767, 5, "秒后仍未全部成交，则撤单。",
                       {"XPCheckBox22", "XPEdit3", "XPUpDown5"});
  reOrderS_ = boxField(p, "如发出委托", 8, 212, 1, 32767, 5, "秒后仍未全部成交，则撤单，并重新委托。",
                       {"XPCheckBox29", "XPEdit13", "XPUpDown17"});
  timeOutSBox = timeOutS_.box;
  reOrderSBox = reOrderS_.box;
  timeOutPair(timeOutS_.box, timeOutS_.field, reOrderS_.box, reOrderS_.field);
  Label(p, "止损止盈单默认有效期:", 8, 238, 140);
  stopExpired_ = Combo(p, "XPComboBox1", {"触发前永久有效", "当日有效"}, 150, 237, 120);
  connect(stopLPrice, &QComboBox::currentIndexChanged, this, [this] { stopPriceKindRule(); });
  connect(stopPPrice, &QComboBox::currentIndexChanged, this, [this] { stopPriceKindRule(); });

  // Tab 3: the automatic stops.
  p = panel("Panel20");
  Label(p, "开仓后，以成交价调整         价位止损，调整         价位止盈。浮动止损为         价位。", 8, 8, 600);
  const char* stopFieldNames[3] = {"XPEdit20", "XPEdit22", "XPEdit23"};
  // The three fields stand at x 130, 260 and 390 and hold, in this order, the stop loss, the
  // take-profit and the trailing distance.
  for (int i = 0; i < 3; ++i)
    stopFields[std::size_t(i)] = Spin(p, 0, 32767, 130 + i * 130, 30, 60, stopFieldNames[i], nullptr);
  productLabel_ = Label(p, "------", 8, 30, 50);
  sideLabel_ = Label(p, "--", 60, 30, 30);
  Label(p, "请先选择合约。数值填写完毕请按“修改”按钮。填 0 表示不使用此功能。", 8, 56, 600);
  auto* modifyStops = Button(p, "XPButton37", "修改");
  modifyStops->setGeometry(540, 28, 70, 24);
  connect(modifyStops, &QPushButton::clicked, this, [this] { ModifyAutoStop(); });
  autoStops = new controls::TXPListBox(p);
  autoStops->setObjectName("XPListBox2");
  autoStops->setGeometry(8, 80, 616, 276);
  autoStops->setItemDelegate(new ListRows(autoStops));
  // Each product takes two rows, the even one for buying and the odd one for selling. The item's
  // user data is the contract's index plus 1, so that 0, also the result when no data is set, can
  // mean a row without a contract. Row 5 with user data 3 shows contracts[2] and side 1, the sell
  // side.
  connect(autoStops, &QListWidget::currentRowChanged, this, [this](int row) {
    QListWidgetItem* item = autoStops->item(row);
    if (item == nullptr || item->data(Qt::UserRole).toInt() == 0) return;
    const CContractInfo& c = ctx_.model.contracts[std::size_t(item->data(Qt::UserRole).toInt() - 1)];
    const int side = row % 2;
    productLabel_->setText(Q(GbkToUtf8(ProductCodeOf(FieldView(c.InstrumentID)))));
    sideLabel_->setText(Q(side == 0 ? "买" : "卖"));
    sideLabel_->setStyleSheet(side == 0 ? "color:rgb(255,0,0);" : "color:rgb(0,128,0);");
    stopFields[0]->setValue(c.StopLossTicks[side]);
    stopFields[1]->setValue(c.TakeProfitTicks[side]);
    stopFields[2]->setValue(c.TrailTicks[side]);
  });

  // Tabs 4-6: default volumes and short names.
  volumePanel_ = p = panel("Panel19");
  Label(p, "默认手数:", 8, 8, 64);
  // The volume field and the short-name edit below occupy the same place on the one panel that
  // tabs 4 to 6 share, so only one of them can be of use at a time.
  volumeField = Spin(p, 1, 32767, 74, 7, 70, "XPEdit16", "XPUpDown8");
  shortName = new controls::TXPEdit(p);
  shortName->setObjectName("XPEdit17");
  shortName->setMaxLength(6);
  shortName->setGeometry(74, 7, 70, 22);
  shortContract = new controls::TXPEdit(p);
  shortContract->setObjectName("XPEdit18");
  shortContract->setMaxLength(6);
  shortContract->setGeometry(186, 7, 70, 22);
  modify = Button(p, "XPButton34", "修改");
  modify->setGeometry(192, 6, 64, 24);
  remove = Button(p, "XPButton35", "删除");
  remove->setGeometry(334, 6, 64, 24);
  products = new controls::TXPListBox(p);
  products->setObjectName("XPListBox1");
  products->setGeometry(8, 36, 616, 320);
  products->setItemDelegate(new ListRows(products));
  connect(modify, &QPushButton::clicked, this, [this] { ModifyVolumeOrShortName(); });
  connect(remove, &QPushButton::clicked, this, [this] { DeleteShortName(); });
  // The button reads "修改" when the typed name is already in the list, compared without regard to
  // case, and "添加" otherwise. The text is converted first because the stored names are GBK. On the
  // other tabs sharing this panel the caption is left alone.
  connect(shortName, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (Tab() != 6) return;
    const std::string gbk = GBK(text.toStdString());
    bool exists = false;
    for (const ShortContractName& s : ctx_.model.shortNames) exists |= autoorder::EqualsNoCase(FieldView(s.Name), gbk);
    modify->setText(Q(exists ? "修改" : "添加"));
  });
  // The meaning of a row depends on the tab. On tab 6 it is an index into the short names; on tabs
  // 4 and 5 it is an index into runs_, whose first member is the index of the contract the volume
  // is read from. A row of -1 means that nothing is current, as when the list is emptied.
  connect(products, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row < 0) return;
    if (Tab() == 6) {
      if (row >= static_cast<int>(ctx_.model.shortNames.size())) return;
      const ShortContractName& s = ctx_.model.shortNames[std::size_t(row)];
      shortName->setText(Q(GbkToUtf8(std::string(FieldView(s.Name)))));
      shortContract->setText(Q(GbkToUtf8(std::string(FieldView(s.Contract)))));
      return;
    }
    if (row >= static_cast<int>(runs_.size())) return;
    const CContractInfo& c = ctx_.model.contracts[std::size_t(runs_[std::size_t(row)].first)];
    // Tab 4 edits the opening volume, tab 5 the closing one.
    volumeField->setValue(Tab() == 4 ? c.DefaultOpenVolume : c.DefaultCloseVolume);
  });

  // The fast-order key page: never shown, stored on OK.
  auto* keys = new QWidget(this);
  keys->setObjectName("PanelF1");
  keys->hide();
  // These fields are not in panels_, so the tab handler cannot bring them up. The slot number is
  // captured by value; each field reports its own slot to KeyEdited.
  for (int i = 0; i < 15; ++i) {
    keyFields[std::size_t(i)] = new controls::TXPEdit(keys);
    keyFields[std::size_t(i)]->setObjectName(kKeyFieldNames[i]);
    connect(keyFields[std::size_t(i)], &QLineEdit::textChanged, this, [this, i](const QString& t) { KeyEdited(i, t); });
  }

  auto* reset = Button(this, "XPButton5", "全部复位");
  reset->setGeometry(8, 408, 80, 26);
  connect(reset, &QPushButton::clicked, this, [this] { ResetAll(); });
  Label(this, "修改参数前，请先", 100, 412, 100);
  auto* help = new QLabel(Q("<a href=\"#\" style=\"color:rgb(0,0,255)\">查看帮助</a>"), this);
  help->setObjectName("Label55");
  help->setGeometry(200, 412, 60, 20);
  help->setCursor(Qt::PointingHandCursor);
  connect(help, &QLabel::linkActivated, this, [this] { HelpClick(); });
  // Without a help page there is nothing to look at.
  help->setVisible(!ctx_.helpAddress.empty());
  auto* ok = Button(this, "XPButton1", "确定");
  ok->setDefault(true);
  ok->setGeometry(480, 408, 74, 26);
  connect(ok, &QPushButton::clicked, this, [this] {
    if (Confirm()) accept();
  });
  auto* cancel = Button(this, "XPButton2", "取消");
  cancel->setGeometry(562, 408, 74, 26);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  reset->setProperty("resetButton", true);
  // Tabs 4, 5 and 6 share the fifth panel: tab 6 gives min(6, 4) = 4. Its list holds something
  // else on each of them, so it is refilled on every change among them. The reset button belongs
  // to tabs 3 to 5.
  connect(tabs, &QTabBar::currentChanged, this, [this, reset](int tab) {
    for (QWidget* w : panels_) w->hide();
    panels_[std::size_t(std::min(tab, 4))]->show();
    reset->setVisible(tab >= 3 && tab <= 5);
    // Applied again on entry, because load() sets the offset boxes after the price lists and
    // setBox enables a checked box's field without asking the rule.
    if (tab == 2) stopPriceKindRule();
    if (tab >= 4) RefillProducts();
  });
  // Tab 0 is already current, so no change signal will arrive for it; its panel is shown and the
  // reset button hidden by hand.
  load();
  for (QWidget* w : panels_) w->hide();
  panels_[0]->show();
  reset->hide();
}

void TradeOptionsDialog::PlaySoundClick() {
  // The edit holds Unicode, while the file functions take the path as GBK bytes.
  const std::string file = platform::GbkFromQString(sound_->text());
  if (file.empty()) return;
  if (!platform::FileExists(platform::ResolvePath(file))) {
    ::MessageBox(0, "指定的声音文件不存在。  ", "提示", MB_ICONWARNING | MB_TOPMOST);
    return;
  }
  // Asynchronous, so the dialog stays responsive while the sound plays. Without a shell host the
  // click has no effect.
  if (auto* shell = platform::CurrentShellHost()) shell->PlaySound(file, SND_ASYNC);
}

void TradeOptionsDialog::BrowseSoundClick() {
  platform::FileDialogRequest r;
  r.title = "选择提示声音";
  r.folder = ".\\";
  r.fileName = sound_->text().left(260).toStdString();
  r.filters = {{"声音波形文件(*.wav)", "*.wav"}};
  r.mustExist = true;
  // No value means that the user cancelled; the path in the edit then stays as it was.
  if (std::optional<std::string> chosen = platform::ShowFileDialog(r)) sound_->setText(Q(*chosen));
}

void TradeOptionsDialog::HelpClick() {
  if (ctx_.helpAddress.empty() || !ctx_.openAddress) return;
  static const char* const anchors[7] = {"#option1", "", "#option2", "", "#defvol", "#shortcut", "#autostop"};
  const int tab = Tab();
  ctx_.openAddress(ctx_.helpAddress + (tab >= 0 && tab < 7 ? anchors[tab] : ""));
}

// Makes the two boxes exclude each other while allowing both to be off. Only switching on acts on
// the partner, so the signals cannot chase each other. The partner's own toggled handler from
// boxField then disables its field and restores the fallback.
void TradeOptionsDialog::timeOutPair(controls::TXPCheckBox* first, NumberField* firstField,
                                     controls::TXPCheckBox* second, NumberField* secondField) {
  connect(first, &QCheckBox::toggled, this, [second](bool on) {
    if (on) second->setChecked(false);
  });
  connect(second, &QCheckBox::toggled, this, [first](bool on) {
    if (on) first->setChecked(false);
  });
  (void)firstField;
  (void)secondField;
}

// The price offsets apply only while at least one of the two price lists stands on its first item,
// "对手价". Otherwise both boxes are unchecked and locked; unchecking resets their fields to 0, so
// boxValue stores 0. With "挂单价" for the stop and "对手价" for the take-profit, the offsets stay
// available.
void TradeOptionsDialog::stopPriceKindRule() {
  const bool noOpponent = stopLPrice->currentIndex() != 0 && stopPPrice->currentIndex() != 0;
  for (QCheckBox* b : {offsetBuyBox, offsetSellBox}) {
    if (noOpponent) b->setChecked(false);
    b->setEnabled(!noOpponent);
  }
  // A field needs both the rule's consent and its own checked box, so enabling the boxes again
  // does not open the field of an unchecked one.
  offsetBuyField->setEnabled(!noOpponent && offsetBuyBox->isChecked());
  offsetSellField->setEnabled(!noOpponent && offsetSellBox->isChecked());
}

// Puts the context's options into the controls. loading_ is set throughout, so that the handlers
// testing it neither warn nor write to the file.
void TradeOptionsDialog::load() {
  loading_ = true;
  const TradeOptions& o = ctx_.options;
  const bool kindOne = ctx_.backendKind == 1;
  // Only backend kind 1 offers this choice. The list is filled and stored for the others too.
  autopendingLabel_->setVisible(kindOne);
  autopending_->setVisible(kindOne);
  keyboardMode->setChecked(ctx_.uiMode == kUiKeyboard);
  floatUI->setChecked(o.floatUI);
  // The two floating-only boxes keep their stored values when docked.
  autoHide->setChecked(o.floatUIAutoHide);
  quickDeal->setChecked(o.quickDeal);
  // Sets the field directly and does not rely on the toggled signal, which does not fire when the
  // box already has the wanted state. The number goes in last, so the fallback set by an
  // unchecking cannot replace it.
  auto setBox = [](BoxField& b, bool on, int value) {
    b.box->setChecked(on);
    b.field->setEnabled(on);
    b.field->setValue(on ? value : b.fallback);
  };
  setBox(autoAdjust_, o.autoAdjustPrice >= 1, o.autoAdjustPrice);
  sync_->setChecked(o.syncContract);
  directCancel_->setChecked(o.directCancelOrder);
  clickToClose_->setChecked(o.clickOrderToClose);
  resetUI_->setChecked(o.resetUI);
  resetToOpen_->setChecked(o.resetToOpen);
  expressOrder->setChecked(o.expressOrder);
  playSound_->setChecked(o.playDealSound);
  sound_->setText(Q(GbkToUtf8(o.dealSound)));
  setBox(autoLock_, o.autoLockSystem >= 1, o.autoLockSystem);
  // Clamped because a combo box given an index outside its items ends up with none selected, and
  // Confirm would then store -1. A stored 5 selects item 1 here.
  defaultPrice_->setCurrentIndex(std::clamp(o.defaultPrice, 0, 1));
  autopending_->setCurrentIndex(std::clamp(o.autopending1, 0, 2));
  (o.left ? leftRight_ : upDown_)->setChecked(true);
  layOut1_->setCurrentIndex(std::clamp(o.layOut1, 0, 3));
  layOut2_->setCurrentIndex(std::clamp(o.layOut2, 0, 3));
  // Seeds the index the layout handler returns to, since that handler leaves early during loading.
  layOut1_->setProperty("kept", layOut1_->currentIndex());
  layOut2_->setProperty("kept", layOut2_->currentIndex());
  autoCancel_->setChecked(o.autoCancleOrder);
  orderColor_->setCurrentIndex(std::clamp(o.orderColor, 0, 2));
  refreshPrice_->setChecked(o.refreshPrice);
  fastClose_->setChecked(o.fastClosePosition);
  resetToNow_->setChecked(o.resetToNow);
  useLastClose_->setChecked(o.useLastClose);
  setBox(manualOffset_, o.manualOffset != 0, o.manualOffset);
  alpha_ = o.alpha;
  setBox(priceOffset_, o.priceOffset != 0, o.priceOffset);
  // One stored number serves both boxes, and reInputOrder tells which of them it belongs to. With
  // timeOut 8 and reInputOrder on, the second box is checked and shows 8, while the first is off
  // and shows its fallback 5. timeOutS below works the same way.
  setBox(timeOut_, o.timeOut >= 1 && !o.reInputOrder, o.timeOut);
  setBox(reOrder_, o.reInputOrder, o.timeOut);
  stopTrigger_->setValue(o.stopTrigger);
  stopMethodL_->setCurrentIndex(std::clamp(o.stopTriggerMethodL, 0, 1));
  stopTriggerP_->setValue(o.stopTriggerP);
  stopMethodP_->setCurrentIndex(std::clamp(o.stopTriggerMethodP, 0, 1));
  stopLPrice->setCurrentIndex(std::clamp(o.stopLPrice, 0, 3));
  stopPPrice->setCurrentIndex(std::clamp(o.stopPPrice, 0, 3));
  setBox(priceOffsetS_, o.priceOffsetS != 0, o.priceOffsetS);
  setBox(priceOffsetSSell_, o.priceOffsetSSell != 0, o.priceOffsetSSell);
  setBox(timeOutS_, o.timeOutS >= 1 && !o.reInputOrderS, o.timeOutS);
  setBox(reOrderS_, o.reInputOrderS, o.timeOutS);
  stopExpired_->setCurrentIndex(std::clamp(o.stopExpiredDefault, 0, 1));
  for (int i = 0; i < 15; ++i) {
    char key = 0;
    int number = 0;
    // key is preset to 0, the value taken here as no key; such a slot shows an empty field.
    GetOptionShortcut(ctx_.model.optionShortcuts, i, &key, &number);
    keys_[std::size_t(i)] = key;
    // The letter comes from the stored shortcuts, so KeyEdited must not treat it as typed. keys_
    // is filled directly above instead, and that array is what Confirm stores.
    QSignalBlocker block(keyFields[std::size_t(i)]);
    keyFields[std::size_t(i)]->setText(key ? QString(QChar(key)) : QString());
  }
  // Must come before the refill: the list's row handler uses runs_ to get from a row to its
  // contract.
  runs_ = ProductRuns(ctx_.model.contracts);
  RefillProducts();
  loading_ = false;
}

void TradeOptionsDialog::SelectTab(int tab) { tabs->setCurrentIndex(tab); }
int TradeOptionsDialog::Tab() const { return tabs->currentIndex(); }

// Gathers the controls into a copy of the loaded options, stores them, and hands the result back
// through the context. Starting from the copy matters: options without a control here, such as
// orderTag or the trigger for conditional orders, keep their loaded values.
bool TradeOptionsDialog::Confirm() {
  // With the automatic stops tab open, its fields go through ModifyAutoStop before the rest is
  // gathered.
  if (Tab() == 3) ModifyAutoStop(true);
  TradeOptions o = ctx_.options;
  // The fast-order and arbitrage modes stay unless the keyboard mode is chosen.
  int mode = ctx_.uiMode;
  if (keyboardMode->isChecked())
    mode = kUiKeyboard;
  else if (mode == kUiKeyboard)
    mode = kUiStandard;
  o.floatUI = floatUI->isChecked();
  o.floatUIAutoHide = autoHide->isChecked();
  o.quickDeal = quickDeal->isChecked();
  // The page has no control for this value; alpha_ carries it from load() unchanged.
  o.alpha = alpha_;
  o.autoAdjustPrice = boxValue(autoAdjust_);
  o.syncContract = sync_->isChecked();
  o.directCancelOrder = directCancel_->isChecked();
  o.clickOrderToClose = clickToClose_->isChecked();
  o.resetUI = resetUI_->isChecked();
  o.resetToOpen = resetToOpen_->isChecked();
  o.expressOrder = expressOrder->isChecked();
  o.playDealSound = playSound_->isChecked();
  // Cut after the conversion, since the limit is in bytes.
  o.dealSound = GBK(sound_->text().toStdString()).substr(0, 259);
  o.autoLockSystem = boxValue(autoLock_);
  o.defaultPrice = defaultPrice_->currentIndex();
  o.autopending1 = autopending_->currentIndex();
  o.autoCancleOrder = autoCancel_->isChecked();
  o.orderColor = orderColor_->currentIndex();
  o.refreshPrice = refreshPrice_->isChecked();
  o.fastClosePosition = fastClose_->isChecked();
  o.resetToNow = resetToNow_->isChecked();
  o.useLastClose = useLastClose_->isChecked();
  o.manualOffset = boxValue(manualOffset_);
  o.priceOffset = boxValue(priceOffset_);
  // Both boxes off means 0, no timeout. At most one of the two is on, because timeOutPair keeps
  // them apart, so the order of the next two lines does not matter.
  o.timeOut = 0;
  if (timeOut_.box->isChecked()) o.timeOut = timeOut_.field->value();
  if (reOrder_.box->isChecked()) o.timeOut = reOrder_.field->value();
  o.reInputOrder = reOrder_.box->isChecked();
  o.stopTrigger = stopTrigger_->value();
  o.stopTriggerMethodL = stopMethodL_->currentIndex();
  o.stopTriggerP = stopTriggerP_->value();
  o.stopTriggerMethodP = stopMethodP_->currentIndex();
  o.stopLPrice = stopLPrice->currentIndex();
  o.stopPPrice = stopPPrice->currentIndex();
  o.priceOffsetS = boxValue(priceOffsetS_);
  o.priceOffsetSSell = boxValue(priceOffsetSSell_);
  o.timeOutS = 0;
  if (timeOutS_.box->isChecked()) o.timeOutS = timeOutS_.field->value();
  if (reOrderS_.box->isChecked()) o.timeOutS = reOrderS_.field->value();
  o.reInputOrderS = reOrderS_.box->isChecked();
  o.stopExpiredDefault = stopExpired_->currentIndex();
  o.actionOnLimit = o.actionOnLimitS = false;

  // The panel mode is the one value stored in the install's file; the options go to the account's.
  bool ok = Write("Script", "SimpleUI", EncodeSimpleUI(mode), ctx_.installIni);
  // This page has no field for FocusInputOrder, so false leaves that key as it is in the file.
  ok &= StoreTradeOptions(o, ctx_.accountIni, false);
  for (int i = 0; i < 15; ++i) {
    char key = 0;
    int number = 0;
    GetOptionShortcut(ctx_.model.optionShortcuts, i, &key, &number);
    // The slots marked -1, indexes 5 to 8, keep the number just read. The others get the table's
    // number even when their key has not changed.
    const int wanted = kSlotNumbers[i] < 0 ? number : kSlotNumbers[i];
    ok &= SetOptionShortcut(ctx_.shortcutFile, ctx_.model.optionShortcuts, i, keys_[std::size_t(i)], wanted);
  }
  // StoreTradeOptions has no line for this key, so it is written separately.
  ok &= Write("Script", "OrderColor", std::to_string(o.orderColor), ctx_.accountIni);
  // The context takes the new values even when a write failed, so they hold for whoever reads the
  // context while the file may still have old ones. The message below tells the user.
  ctx_.options = o;
  ctx_.uiMode = mode;
  if (!ok) ::MessageBox(0, "交易参数未能全部保存，请检查数据文件夹是否可写。  ", "错误", MB_ICONERROR | MB_TOPMOST);
  return true;
}

}  // namespace tradeui
