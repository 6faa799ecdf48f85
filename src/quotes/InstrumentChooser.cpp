/*
 * Runs a dialog in which a tree of markets, classes and blocks fills a list of instruments, whose
 * current row becomes chosen_. Control passes through Qt's signals: a new tree item calls FillList
 * or FillBlock, these add rows with AddRow and select the first, and the list's handler stores its
 * instrument. Each row carries its instrument as a packed STKPTR value, so no pointer into the
 * market data is kept. OkClick and TakeInstrument both close the dialog with IDOK.
 */
#include "quotes/InstrumentChooser.h"

#include <initializer_list>
#include <string>

#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "platform/text/GbkQt.h"
#include "quotes/QuoteViewHost.h"

namespace quotes {

TSelStockDlg* SelStockDlg = nullptr;

namespace {

// A name that fills its field may have no terminating zero, so the length is limited to the field
// width.
QString Gbk(const char* field, std::size_t width) {
  return platform::QStringFromGbk(std::string_view(field, strnlen(field, width)));
}

constexpr int kMarketRole = Qt::UserRole;
constexpr int kClassRole = Qt::UserRole + 1;
constexpr int kHandleRole = Qt::UserRole + 2;
constexpr int kBlockRole = Qt::UserRole + 3;

// Adds the row of an instrument: its code and name.
void AddRow(QListWidget* list, int market, int index) {
  TMarketData* md = TDataIO::Market(market);
  // A block can list instruments whose market has no data or whose index is out of range; these
  // get no row, so the list may be shorter than the block.
  if (md == nullptr || md->Names() == nullptr || index < 0 || index >= md->Count()) return;
  const STKNAME& name = md->Names()[index];
  const QString text = platform::QStringFromGbk(CodeOf(name)) + "  " + Gbk(name.name, sizeof name.name);
  auto* item = new QListWidgetItem(text, list);
  item->setData(
      kHandleRole,
      static_cast<uint>(STKPTR(static_cast<std::uint8_t>(market), 0, static_cast<std::uint16_t>(index)).Value()));
}

// A row of radio buttons behind a caption, one exclusive group.
QWidget* RadioPanel(QWidget* owner, const char* caption, std::initializer_list<QAbstractButton*> buttons) {
  auto* panel = new QWidget(owner);
  panel->setAutoFillBackground(true);  // the dialog's own radio button paints over the panel's colour
  auto* label = new QLabel(QString::fromUtf8(caption), panel);
  label->setGeometry(4, 5, 52, 16);
  int x = 58;
  for (QAbstractButton* b : buttons) {
    // The buttons arrive without a parent. The panel takes ownership here, before the size hint is
    // read, since the hint depends on the font inherited from the parent.
    b->setParent(panel);
    const int w = b->sizeHint().width() + 4;
    b->setGeometry(x, 4, w, 18);
    x += w + 14;
  }
  return panel;
}

controls::TXPRadioButton* Radio(const char* text) {
  auto* r = new controls::TXPRadioButton;
  r->setText(QString::fromUtf8(text));
  return r;
}

}  // namespace

TSelStockDlg::TSelStockDlg(QWidget* owner, int layout, int market) : platform::TForm(owner, 0), layout_(layout) {
  setObjectName("TSelStockDlg");
  setWindowTitle(QString::fromUtf8("选择商品"));
  QFont font = this->font();
  font.setPixelSize(12);
  setFont(font);
  MarketTree = new controls::TXPTreeView(this);
  MarketTree->setHeaderHidden(true);
  StockList = new controls::TXPListBox(this);
  RadioButton1 = Radio("绝对坐标");
  RadioButton2 = Radio("相对坐标");
  Panel3 = RadioPanel(this, "坐标:", {RadioButton1, RadioButton2});
  RadioButton2->setChecked(true);
  RadioButton8 = Radio("开盘价");
  RadioButton9 = Radio("最高价");
  RadioButton10 = Radio("最低价");
  RadioButton7 = Radio("收盘价");
  Panel2 = RadioPanel(this, "数据项:", {RadioButton8, RadioButton9, RadioButton10, RadioButton7});
  RadioButton7->setChecked(true);
  RadioButton3 = Radio("差价（D1 - D2）");
  RadioButton4 = Radio("比价（D1 / D2）");
  XPRadioButton1 = new controls::TXPRadioButton;
  XPRadioButton1->setText(QString::fromUtf8("差价及比价"));
  Panel1 = RadioPanel(this, "类型:", {RadioButton3, RadioButton4, XPRadioButton1});
  RadioButton3->setChecked(true);
  Label1 = new QLabel(QString::fromUtf8("提示: 可以使用智能键盘"), this);
  OkButton = new controls::TXPButton(this);
  OkButton->setText(QString::fromUtf8("确定"));
  CancelButton = new controls::TXPButton(this);
  CancelButton->setText(QString::fromUtf8("取消"));
  LayOut();
  connect(OkButton, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  connect(MarketTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // The current item can become null, for instance when the tree is emptied. Block rows are
    // recognised by having a block role at all; a market's own row has neither that role nor a
    // parent, so selecting it leaves the list as it was.
    if (item == nullptr) return;
    if (item->data(0, kBlockRole).isValid()) {
      FillBlock(item->data(0, kBlockRole).toInt());
    } else if (item->parent() != nullptr) {
      FillList(item->data(0, kMarketRole).toInt(), item->data(0, kClassRole).toInt());
    }
  });
  connect(StockList, &QListWidget::itemDoubleClicked, this, [this] { OkClick(); });
  connect(StockList, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    // Without a current row the choice becomes none, so an instrument from an earlier list is not
    // kept.
    chosen_ = item != nullptr ? STKPTR::FromValue(item->data(kHandleRole).toUInt()) : STKPTR();
  });
  SelStockDlg = this;
  // Comes after the connections because selecting the first class in FillTree relies on them to
  // fill the list and set chosen_.
  FillTree(market);
}

// The option panels of the layout go below the tree, the hint and the
// buttons below them.
void TSelStockDlg::LayOut() {
  // Layouts 1 to 3 show the instrument list and are 574 wide; other values show the tree alone at
  // 220.
  const bool list = layout_ >= 1 && layout_ <= 3;
  const int width = list ? 574 : 220;
  MarketTree->setGeometry(8, 8, 200, 300);
  StockList->setGeometry(214, 8, width - 222, 300);
  StockList->setVisible(list);
  constexpr int kPanelTop = 316;
  constexpr int kPanelHeight = 26;
  // All panels are hidden first, then each layout shows its own.
  for (QWidget* panel : {Panel1, Panel2, Panel3}) {
    panel->setGeometry(8, kPanelTop, width - 16, kPanelHeight);
    panel->setVisible(false);
  }
  // Qt's bottom() is top + height - 1, hence the + 1. The tree ends at 308, so the hint goes to
  // 322 here. In layout 1 the panel ends at 342, which puts the hint at 356 and makes the dialog
  // 386 high.
  int hint = MarketTree->geometry().bottom() + 1 + 14;
  if (layout_ == 1) {
    Panel3->setVisible(true);
    hint = Panel3->geometry().bottom() + 1 + 14;
  } else if (layout_ == 2) {
    Panel2->move(8, kPanelTop);
    Panel1->move(8, kPanelTop + kPanelHeight + 5);
    Panel2->setVisible(true);
    Panel1->setVisible(true);
    hint = Panel1->geometry().bottom() + 1 + 16;
  } else if (layout_ == 3) {
    hint = kPanelTop + 14;
  }
  // The tree alone leaves no room for the hint beside the buttons.
  Label1->setVisible(list);
  Label1->setGeometry(8, hint, width - 180, 16);
  OkButton->setGeometry(width - 164, hint - 4, 75, 25);
  CancelButton->setGeometry(width - 83, hint - 4, 75, 25);
  setFixedSize(width, OkButton->geometry().bottom() + 1 + 9);
}

TSelStockDlg::~TSelStockDlg() {
  // A newer dialog may have taken over the global pointer, which must then stay as it is.
  if (SelStockDlg == this) SelStockDlg = nullptr;
}

void TSelStockDlg::FillTree(int market) {
  // A negative market means keeping the one selected now. It has to be read before clear() deletes
  // the items. If a block was selected its market role is -1, so no class matches below and
  // nothing is preselected.
  if (market < 0 && MarketTree->currentItem() != nullptr)
    market = MarketTree->currentItem()->data(0, kMarketRole).toInt();
  MarketTree->clear();
  StockList->clear();
  listMarket_ = -1;
  chosen_ = STKPTR();
  QTreeWidgetItem* select = nullptr;
  for (int m = 0; m < TDataIO::MarketCount(); ++m) {
    if (TDataIO::Market(m) == nullptr) continue;
    const MKINFO& info = TDataIO::MarketRecord(m);
    auto* top = new QTreeWidgetItem(MarketTree, {Gbk(info.name, sizeof info.name)});
    top->setData(0, kMarketRole, m);
    top->setData(0, kClassRole, -1);
    for (int c = 0; c < info.classCount && c < kMaxClasses; ++c) {
      auto* child = new QTreeWidgetItem(top, {Gbk(info.classes[c].name, sizeof info.classes[c].name)});
      child->setData(0, kMarketRole, m);
      child->setData(0, kClassRole, c);
      // The market's first class is taken; a market without classes leaves the tree without a
      // selection.
      if (m == market && select == nullptr) select = child;
    }
  }
  // The system blocks (those not marked hidden with a leading '^'), then the user's.
  if (TBlockGroup* blocks = QuoteHost().Blocks()) {
    // One pass for each type puts all system blocks ahead of the user's, whatever their order in
    // the table.
    for (const std::uint8_t type : {kBlockSystem, kBlockUser}) {
      for (int id = 0; id < blocks->BlockCount(); ++id) {
        const BlockRecord& b = blocks->Block(id);
        if (!b.inUse || b.type != type || (type == kBlockSystem && b.name[0] == '^')) continue;
        auto* top = new QTreeWidgetItem(MarketTree, {Gbk(b.name, sizeof b.name)});
        top->setData(0, kMarketRole, -1);
        top->setData(0, kBlockRole, id);
      }
    }
  }
  if (select != nullptr) {
    select->parent()->setExpanded(true);
    // Triggers the tree handler, which fills the list for this class.
    MarketTree->setCurrentItem(select);
  }
}

void TSelStockDlg::FillBlock(int blockId) {
  StockList->clear();
  // The members of a block carry their own market, so there is no single one to record.
  listMarket_ = -1;
  TBlockGroup* blocks = QuoteHost().Blocks();
  const BlockRecord* b = blocks != nullptr ? blocks->FindBlockById(blockId) : nullptr;
  if (b == nullptr || b->members == nullptr) return;
  for (int i = 0; i < b->memberCount; ++i) AddRow(StockList, b->members[i].market, b->members[i].index);
  // Selecting the first row also sets chosen_, so OK works without a click in the list.
  if (StockList->count() > 0) StockList->setCurrentRow(0);
}

void TSelStockDlg::FillList(int market, int cls) {
  StockList->clear();
  listMarket_ = market;
  TMarketData* md = TDataIO::Market(market);
  if (md == nullptr || md->Names() == nullptr) return;
  const STKNAME* names = md->Names();
  // Index order in the market is kept, and the index doubles as the instrument's number in AddRow.
  for (int i = 0; i < md->Count(); ++i)
    if (names[i].cls == cls) AddRow(StockList, market, i);
  if (StockList->count() > 0) StockList->setCurrentRow(0);
}

// Accepts an instrument from outside the list and closes at once, without selecting its row. None
// is ignored and the dialog stays open.
void TSelStockDlg::TakeInstrument(const STKPTR& instrument) {
  if (instrument.IsNone()) return;
  chosen_ = instrument;
  done(IDOK);
}

void TSelStockDlg::OkClick() {
  // With the list shown, OK waits for a choice. In the tree-only layout the list is hidden and the
  // dialog closes whatever chosen_ holds, so a caller must be ready for none.
  if (StockList->isVisibleTo(this) && chosen_.IsNone()) return;
  done(IDOK);
}

}  // namespace quotes
