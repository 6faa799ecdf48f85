// The trading options dialog: its tabs and fields, the account's options
// loaded into them and stored on OK, the deal sound and the help link. The
// lists it stores at once are in TradeOptionsDialogLists.cpp.
#include "tradeui/TradeOptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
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

const char* Flag(bool on) { return on ? "1" : "0"; }

bool Write(const char* section, const char* key, const std::string& value, const std::string& ini) {
  return WritePrivateProfileString(section, key, value.c_str(), ini.c_str()) != 0;
}

QCheckBox* Check(QWidget* parent, const char* text, int x, int y, int w = 400) {
  auto* b = new QCheckBox(Q(text), parent);
  b->setGeometry(x, y, w, 20);
  return b;
}

QLabel* Label(QWidget* parent, const char* text, int x, int y, int w = 120) {
  auto* l = new QLabel(Q(text), parent);
  l->setGeometry(x, y, w, 20);
  return l;
}

QComboBox* Combo(QWidget* parent, std::initializer_list<const char*> items, int x, int y, int w = 120) {
  auto* c = new QComboBox(parent);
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
  explicit ListRows(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize natural = QStyledItemDelegate::sizeHint(option, index);
    return {natural.width(), option.fontMetrics.height() + 8};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    const bool focused = list_->hasFocus();
    QColor back(Qt::white);
    const QVariant own = index.data(Qt::BackgroundRole);
    if (own.canConvert<QBrush>() && own.value<QBrush>().style() != Qt::NoBrush) back = own.value<QBrush>().color();
    if (selected) back = option.palette.color(focused ? QPalette::Highlight : QPalette::Button);
    p->save();
    p->fillRect(option.rect, back);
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

// The play button: a square with a small black triangle pointing right.
class PlayButton : public QPushButton {
 public:
  explicit PlayButton(QWidget* parent) : QPushButton(parent) { setObjectName("XPButton3"); }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPushButton::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const QPointF c = QRectF(rect()).center();
    p.drawPolygon(QPolygonF{{c.x() - 3, c.y() - 5}, {c.x() - 3, c.y() + 5}, {c.x() + 4, c.y()}});
  }
};

QSpinBox* Spin(QWidget* parent, int minimum, int maximum, int x, int y, int w = 60) {
  auto* s = new QSpinBox(parent);
  s->setRange(minimum, maximum);
  s->setGeometry(x, y, w, 22);
  return s;
}

constexpr int kSlotNumbers[15] = {0, 0, 0, 0, 0, -1, -1, -1, -1, 1, 1, 1, 0, 0, 0};

}  // namespace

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
  flag("ActionOnLimit", false);
  flag("ActionOnLimitS", false);
  number("StopExpiredDefault", o.stopExpiredDefault);
  number("StopTriggerMethodL", o.stopTriggerMethodL);
  number("StopTriggerMethodP", o.stopTriggerMethodP);
  flag("SyncContract", o.syncContract);
  flag("PlayDealSound", o.playDealSound);
  ok &= Write("Script", "DealSound", o.dealSound.substr(0, 259), a);
  number("Autopending1", o.autopending1);
  number("ManualOffset", o.manualOffset);
  if (focusFieldShown) number("FocusInputOrder", o.focusInputOrder);
  number("PriceOffset", o.priceOffset);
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

// ---- The dialog.

TradeOptionsDialog::BoxField TradeOptionsDialog::boxField(QWidget* parent, const char* caption, int x, int y,
                                                          int minimum, int maximum, int fallback, const char* after) {
  BoxField b;
  b.box = Check(parent, caption, x, y, static_cast<int>(std::strlen(caption)) * 4 + 24);
  const int fx = x + b.box->width() + 2;
  b.field = Spin(parent, minimum, maximum, fx, y - 1);
  b.fallback = fallback;
  Label(parent, after, fx + 64, y, 300);
  QSpinBox* field = b.field;
  QCheckBox* box = b.box;
  connect(box, &QCheckBox::toggled, this, [field, fallback](bool on) {
    field->setEnabled(on);
    if (!on) field->setValue(fallback);
  });
  return b;
}

int TradeOptionsDialog::boxValue(const BoxField& b) const { return b.box->isChecked() ? b.field->value() : 0; }

TradeOptionsDialog::TradeOptionsDialog(QWidget* parent, OptionsDialogContext context)
    : QDialog(parent), ctx_(std::move(context)) {
  setObjectName("TOptionDlg");
  setWindowTitle(Q("交易参数设置"));
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(12);
  setFont(font);
  setFixedSize(648, 443);
  tabs = new QTabBar(this);
  tabs->setObjectName("XPTabControl1");
  for (const char* t : {"交易界面", "快捷操作", "止损止盈", "自动止损止盈", "默认开仓手数", "默认平仓手数", "快捷键"})
    tabs->addTab(Q(t));
  tabs->setGeometry(8, 8, 632, 24);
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
  keyboardMode = Check(p, "键盘下单", 8, 28, 120);
  floatUI = Check(p, "使用浮动的交易窗口", 8, 28, 10);
  floatUI->hide();
  autoHide = Check(p, "交易窗口自动隐藏", 140, 28, 140);
  Label(p, "(仅在窗口浮动时有效)", 282, 28, 150);
  quickDeal = Check(p, "启用下单工具栏", 140, 50, 140);
  Label(p, "(仅在窗口浮动时有效)", 282, 50, 150);
  autoAdjust_ = boxField(p, "使用“对手价、挂单价、最新价”下单时，调整", 8, 74, 1, 20, 1, "价位发出委托");
  sync_ = Check(p, "同步切换行情窗口中的合约", 8, 98);
  directCancel_ = Check(p, "双击未完成的委托直接撤单，无需确认", 8, 120);
  clickToClose_ = Check(p, "双击已完成的开仓委托时进入平仓界面", 8, 142);
  resetUI_ = Check(p, "发出委托后显示“当日委托”", 8, 164);
  resetToOpen_ = Check(p, "发出平仓、平今委托后自动切换回“开仓”状态", 8, 186);
  expressOrder = Check(p, "一键下单", 8, 208);
  connect(expressOrder, &QCheckBox::toggled, this, [this](bool on) {
    if (on && !loading_)
      ::MessageBox(0, "启用“一键下单”后，按下“买入”或“卖出”按钮时委托将直接发出，不再需要确认。  ", "警告",
                   MB_ICONWARNING | MB_TOPMOST);
  });
  playSound_ = Check(p, "成交后播放提示音:", 8, 232, 130);
  sound_ = new QLineEdit(p);
  sound_->setObjectName("XPEdit1");
  sound_->setMaxLength(259);
  sound_->setGeometry(140, 231, 260, 22);
  auto* play = new PlayButton(p);
  play->setGeometry(402, 231, 22, 22);
  connect(play, &QPushButton::clicked, this, [this] { PlaySoundClick(); });
  auto* browse = new QPushButton(Q("浏览..."), p);
  browse->setObjectName("XPButton4");
  browse->setGeometry(426, 231, 64, 22);
  connect(browse, &QPushButton::clicked, this, [this] { BrowseSoundClick(); });
  autoLock_ = boxField(p, "如", 8, 258, 1, 32767, 5, "分钟没有操作则自动锁定");
  Label(p, "默认下单价格:", 8, 284, 90);
  defaultPrice_ = Combo(p, {"对手价", "挂单价"}, 100, 283);
  autopendingLabel_ = Label(p, "非交易时段下单:", 240, 284, 100);
  autopending_ = Combo(p, {"提示是否转为预埋单", "自动转为预埋单", "不转为预埋单"}, 342, 283, 150);
  Label(p, "版面设置:", 8, 310, 70);
  upDown_ = new QRadioButton(Q("使用上下交易窗口"), p);
  upDown_->setGeometry(80, 310, 130, 20);
  leftRight_ = new QRadioButton(Q("使用左右交易窗口"), p);
  leftRight_->setGeometry(214, 310, 130, 20);
  layOut1_ = Combo(p, {"持仓", "委托", "成交", "条件单"}, 350, 309, 70);
  layOut2_ = Combo(p, {"持仓", "委托", "成交", "条件单"}, 424, 309, 70);
  autoCancel_ = Check(p, "如平仓可用数量不足，自动撤销未成交的平仓委托", 8, 336, 320);
  QLabel* colourLabel = Label(p, "下单区颜色:", 330, 336, 70);
  orderColor_ = Combo(p, {"白", "蓝", "灰"}, 400, 335, 50);
  refreshPrice_ = Check(p, "价格随行情刷新", 456, 336, 120);
  for (QWidget* w : {static_cast<QWidget*>(autoCancel_), static_cast<QWidget*>(orderColor_),
                     static_cast<QWidget*>(refreshPrice_), static_cast<QWidget*>(colourLabel)})
    w->setVisible(ctx_.uiMode == kUiFast);
  // Options the page keeps but does not show.
  fastClose_ = Check(p, "双击持仓合约时执行“快捷平仓”（易误操作）", 0, 0);
  resetToNow_ = Check(p, "发出委托后将价格切换回“当前价”", 0, 0);
  useLastClose_ = Check(p, "开盘前，以昨收作为当前价", 0, 0);
  manualOffset_ = boxField(p, "使用“当前价”下单时，调整", 0, 0, 0, 32767, 0, "");
  for (QWidget* w :
       {static_cast<QWidget*>(fastClose_), static_cast<QWidget*>(resetToNow_), static_cast<QWidget*>(useLastClose_),
        static_cast<QWidget*>(manualOffset_.box), static_cast<QWidget*>(manualOffset_.field)})
    w->hide();
  connect(upDown_, &QRadioButton::clicked, this, [this] { Write("UI", "Left", "0", ctx_.accountIni); });
  connect(leftRight_, &QRadioButton::clicked, this, [this] { Write("UI", "Left", "1", ctx_.accountIni); });
  for (QComboBox* combo : {layOut1_, layOut2_}) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo](int index) {
      if (loading_) return;
      QComboBox* other = combo == layOut1_ ? layOut2_ : layOut1_;
      if (index == other->currentIndex()) {
        ::MessageBox(0, "请选择不同的版面!", "提示", MB_OK);
        QSignalBlocker block(combo);
        combo->setCurrentIndex(combo->property("kept").toInt());
        index = combo->currentIndex();
      }
      combo->setProperty("kept", index);
      Write("UI", combo == layOut1_ ? "LayOut1" : "LayOut2", std::to_string(index), ctx_.accountIni);
    });
  }

  // Tab 1: the quick actions.
  p = panel("Panel1");
  Label(p, "※ 以下设置只对快捷平仓、快捷反手、快捷锁仓有效", 8, 4, 600);
  priceOffset_ = boxField(p, "调整", 8, 30, -10000, 32767, 0, "个价位发出委托。");
  timeOut_ = boxField(p, "如发出委托", 8, 56, 1, 32767, 5, "秒后仍未全部成交，则撤单。");
  reOrder_ = boxField(p, "如发出委托", 8, 82, 1, 32767, 5, "秒后仍未全部成交，则撤单，并重新委托。");
  timeOutBox = timeOut_.box;
  timeOutField = timeOut_.field;
  reOrderBox = reOrder_.box;
  reOrderField = reOrder_.field;
  timeOutPair(timeOut_.box, timeOut_.field, reOrder_.box, reOrder_.field);

  // Tab 2: the stops.
  p = panel("Panel2");
  Label(p, "※ 以下设置只对止损止盈有效", 8, 4, 600);
  Label(p, "连续", 8, 30, 30);
  stopTrigger_ = Spin(p, 1, 6, 40, 29, 44);
  Label(p, "笔", 88, 30, 16);
  stopMethodL_ = Combo(p, {"最新价", "买卖价"}, 106, 29, 80);
  Label(p, "达到或超过指定价位时，触发止损。", 190, 30, 300);
  Label(p, "连续", 8, 56, 30);
  stopTriggerP_ = Spin(p, 1, 6, 40, 55, 44);
  Label(p, "笔", 88, 56, 16);
  stopMethodP_ = Combo(p, {"最新价", "买卖价"}, 106, 55, 80);
  Label(p, "达到或超过指定价位时，触发止盈。", 190, 56, 300);
  Label(p, "止损时按照", 8, 82, 70);
  stopLPrice = Combo(p, {"对手价", "挂单价", "停板价", "止损价"}, 80, 81, 80);
  Label(p, "发出委托。", 164, 82, 80);
  Label(p, "止盈时按照", 8, 108, 70);
  stopPPrice = Combo(p, {"对手价", "挂单价", "停板价", "止盈价"}, 80, 107, 80);
  Label(p, "发出委托。", 164, 108, 80);
  priceOffsetS_ = boxField(p, "买入调整", 8, 134, -10000, 32767, 0, "个价位发出委托。");
  priceOffsetSSell_ = boxField(p, "卖出调整", 8, 160, -10000, 32767, 0, "个价位发出委托。");
  offsetBuyBox = priceOffsetS_.box;
  offsetSellBox = priceOffsetSSell_.box;
  offsetBuyField = priceOffsetS_.field;
  offsetSellField = priceOffsetSSell_.field;
  timeOutS_ = boxField(p, "如发出委托", 8, 186, 1, 32767, 5, "秒后仍未全部成交，则撤单。");
  reOrderS_ = boxField(p, "如发出委托", 8, 212, 1, 32767, 5, "秒后仍未全部成交，则撤单，并重新委托。");
  timeOutSBox = timeOutS_.box;
  reOrderSBox = reOrderS_.box;
  timeOutPair(timeOutS_.box, timeOutS_.field, reOrderS_.box, reOrderS_.field);
  Label(p, "止损止盈单默认有效期:", 8, 238, 140);
  stopExpired_ = Combo(p, {"触发前永久有效", "当日有效"}, 150, 237, 120);
  connect(stopLPrice, &QComboBox::currentIndexChanged, this, [this] { stopPriceKindRule(); });
  connect(stopPPrice, &QComboBox::currentIndexChanged, this, [this] { stopPriceKindRule(); });

  // Tab 3: the automatic stops.
  p = panel("Panel20");
  Label(p, "开仓后，以成交价调整         价位止损，调整         价位止盈。浮动止损为         价位。", 8, 8, 600);
  for (int i = 0; i < 3; ++i) stopFields[std::size_t(i)] = Spin(p, 0, 32767, 130 + i * 130, 30, 60);
  productLabel_ = Label(p, "------", 8, 30, 50);
  sideLabel_ = Label(p, "--", 60, 30, 30);
  Label(p, "请先选择合约。数值填写完毕请按“修改”按钮。填 0 表示不使用此功能。", 8, 56, 600);
  auto* modifyStops = new QPushButton(Q("修改"), p);
  modifyStops->setObjectName("XPButton37");
  modifyStops->setGeometry(540, 28, 70, 24);
  connect(modifyStops, &QPushButton::clicked, this, [this] { ModifyAutoStop(); });
  autoStops = new QListWidget(p);
  autoStops->setObjectName("XPListBox2");
  autoStops->setGeometry(8, 80, 616, 276);
  autoStops->setItemDelegate(new ListRows(autoStops));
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
  volumeField = Spin(p, 1, 32767, 74, 7, 70);
  shortName = new QLineEdit(p);
  shortName->setMaxLength(6);
  shortName->setGeometry(74, 7, 70, 22);
  shortContract = new QLineEdit(p);
  shortContract->setMaxLength(6);
  shortContract->setGeometry(186, 7, 70, 22);
  modify = new QPushButton(Q("修改"), p);
  modify->setObjectName("XPButton34");
  modify->setGeometry(192, 6, 64, 24);
  remove = new QPushButton(Q("删除"), p);
  remove->setObjectName("XPButton35");
  remove->setGeometry(334, 6, 64, 24);
  products = new QListWidget(p);
  products->setObjectName("XPListBox1");
  products->setGeometry(8, 36, 616, 320);
  products->setItemDelegate(new ListRows(products));
  connect(modify, &QPushButton::clicked, this, [this] { ModifyVolumeOrShortName(); });
  connect(remove, &QPushButton::clicked, this, [this] { DeleteShortName(); });
  connect(shortName, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (Tab() != 6) return;
    const std::string gbk = GBK(text.toStdString());
    bool exists = false;
    for (const ShortContractName& s : ctx_.model.shortNames) exists |= autoorder::EqualsNoCase(FieldView(s.Name), gbk);
    modify->setText(Q(exists ? "修改" : "添加"));
  });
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
    volumeField->setValue(Tab() == 4 ? c.DefaultOpenVolume : c.DefaultCloseVolume);
  });

  // The fast-order key page: never shown, stored on OK.
  auto* keys = new QWidget(this);
  keys->setObjectName("PanelF1");
  keys->hide();
  for (int i = 0; i < 15; ++i) {
    keyFields[std::size_t(i)] = new QLineEdit(keys);
    connect(keyFields[std::size_t(i)], &QLineEdit::textChanged, this, [this, i](const QString& t) { KeyEdited(i, t); });
  }

  auto* reset = new QPushButton(Q("全部复位"), this);
  reset->setObjectName("XPButton5");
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
  auto* ok = new QPushButton(Q("确定"), this);
  ok->setObjectName("XPButton1");
  ok->setDefault(true);
  ok->setGeometry(480, 408, 74, 26);
  connect(ok, &QPushButton::clicked, this, [this] {
    if (Confirm()) accept();
  });
  auto* cancel = new QPushButton(Q("取消"), this);
  cancel->setObjectName("XPButton2");
  cancel->setGeometry(562, 408, 74, 26);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  reset->setProperty("resetButton", true);
  connect(tabs, &QTabBar::currentChanged, this, [this, reset](int tab) {
    for (QWidget* w : panels_) w->hide();
    panels_[std::size_t(std::min(tab, 4))]->show();
    reset->setVisible(tab >= 3 && tab <= 5);
    if (tab == 2) stopPriceKindRule();
    if (tab >= 4) RefillProducts();
  });
  load();
  for (QWidget* w : panels_) w->hide();
  panels_[0]->show();
  reset->hide();
}

void TradeOptionsDialog::PlaySoundClick() {
  const std::string file = platform::GbkFromQString(sound_->text());
  if (file.empty()) return;
  if (!platform::FileExists(platform::ResolvePath(file))) {
    ::MessageBox(0, "指定的声音文件不存在。  ", "提示", MB_ICONWARNING | MB_TOPMOST);
    return;
  }
  if (auto* shell = platform::CurrentShellHost()) shell->PlaySound(file, SND_ASYNC);
}

void TradeOptionsDialog::BrowseSoundClick() {
  platform::FileDialogRequest r;
  r.title = "选择提示声音";
  r.folder = ".\\";
  r.fileName = sound_->text().left(260).toStdString();
  r.filters = {{"声音波形文件(*.wav)", "*.wav"}};
  r.mustExist = true;
  if (std::optional<std::string> chosen = platform::ShowFileDialog(r)) sound_->setText(Q(*chosen));
}

void TradeOptionsDialog::HelpClick() {
  if (ctx_.helpAddress.empty() || !ctx_.openAddress) return;
  static const char* const anchors[7] = {"#option1", "", "#option2", "", "#defvol", "#shortcut", "#autostop"};
  const int tab = Tab();
  ctx_.openAddress(ctx_.helpAddress + (tab >= 0 && tab < 7 ? anchors[tab] : ""));
}

void TradeOptionsDialog::timeOutPair(QCheckBox* first, QSpinBox* firstField, QCheckBox* second, QSpinBox* secondField) {
  connect(first, &QCheckBox::toggled, this, [second](bool on) {
    if (on) second->setChecked(false);
  });
  connect(second, &QCheckBox::toggled, this, [first](bool on) {
    if (on) first->setChecked(false);
  });
  (void)firstField;
  (void)secondField;
}

void TradeOptionsDialog::stopPriceKindRule() {
  const bool noOpponent = stopLPrice->currentIndex() != 0 && stopPPrice->currentIndex() != 0;
  for (QCheckBox* b : {offsetBuyBox, offsetSellBox}) {
    if (noOpponent) b->setChecked(false);
    b->setEnabled(!noOpponent);
  }
  offsetBuyField->setEnabled(!noOpponent && offsetBuyBox->isChecked());
  offsetSellField->setEnabled(!noOpponent && offsetSellBox->isChecked());
}

void TradeOptionsDialog::load() {
  loading_ = true;
  const TradeOptions& o = ctx_.options;
  const bool kindOne = ctx_.backendKind == 1;
  autopendingLabel_->setVisible(kindOne);
  autopending_->setVisible(kindOne);
  keyboardMode->setChecked(ctx_.uiMode == kUiKeyboard);
  floatUI->setChecked(o.floatUI);
  // The two floating-only boxes keep their stored values when docked.
  autoHide->setChecked(o.floatUIAutoHide);
  quickDeal->setChecked(o.quickDeal);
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
  defaultPrice_->setCurrentIndex(std::clamp(o.defaultPrice, 0, 1));
  autopending_->setCurrentIndex(std::clamp(o.autopending1, 0, 2));
  (o.left ? leftRight_ : upDown_)->setChecked(true);
  layOut1_->setCurrentIndex(std::clamp(o.layOut1, 0, 3));
  layOut2_->setCurrentIndex(std::clamp(o.layOut2, 0, 3));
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
    GetOptionShortcut(ctx_.model.optionShortcuts, i, &key, &number);
    keys_[std::size_t(i)] = key;
    QSignalBlocker block(keyFields[std::size_t(i)]);
    keyFields[std::size_t(i)]->setText(key ? QString(QChar(key)) : QString());
  }
  runs_ = ProductRuns(ctx_.model.contracts);
  RefillProducts();
  loading_ = false;
}

void TradeOptionsDialog::SelectTab(int tab) { tabs->setCurrentIndex(tab); }
int TradeOptionsDialog::Tab() const { return tabs->currentIndex(); }

bool TradeOptionsDialog::Confirm() {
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
  o.alpha = alpha_;
  o.autoAdjustPrice = boxValue(autoAdjust_);
  o.syncContract = sync_->isChecked();
  o.directCancelOrder = directCancel_->isChecked();
  o.clickOrderToClose = clickToClose_->isChecked();
  o.resetUI = resetUI_->isChecked();
  o.resetToOpen = resetToOpen_->isChecked();
  o.expressOrder = expressOrder->isChecked();
  o.playDealSound = playSound_->isChecked();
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

  bool ok = Write("Script", "SimpleUI", EncodeSimpleUI(mode), ctx_.installIni);
  ok &= StoreTradeOptions(o, ctx_.accountIni, false);
  for (int i = 0; i < 15; ++i) {
    char key = 0;
    int number = 0;
    GetOptionShortcut(ctx_.model.optionShortcuts, i, &key, &number);
    const int wanted = kSlotNumbers[i] < 0 ? number : kSlotNumbers[i];
    ok &= SetOptionShortcut(ctx_.shortcutFile, ctx_.model.optionShortcuts, i, keys_[std::size_t(i)], wanted);
  }
  ok &= Write("Script", "OrderColor", std::to_string(o.orderColor), ctx_.accountIni);
  ctx_.options = o;
  ctx_.uiMode = mode;
  if (!ok) ::MessageBox(0, "交易参数未能全部保存，请检查数据文件夹是否可写。  ", "错误", MB_ICONERROR | MB_TOPMOST);
  return true;
}

}  // namespace tradeui
