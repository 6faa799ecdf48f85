#include "quotes/InstrumentChooser.h"

#include <string>

#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "platform/text/GbkQt.h"

namespace quotes {

TSelStockDlg* SelStockDlg = nullptr;

namespace {

QString Gbk(const char* field, std::size_t width) {
  return platform::QStringFromGbk(std::string_view(field, strnlen(field, width)));
}

constexpr int kMarketRole = Qt::UserRole;
constexpr int kClassRole = Qt::UserRole + 1;
constexpr int kHandleRole = Qt::UserRole + 2;

}  // namespace

TSelStockDlg::TSelStockDlg(QWidget* owner, int layout, int market) : platform::TForm(owner, 0), layout_(layout) {
  setObjectName("TSelStockDlg");
  setWindowTitle(QString::fromUtf8("选择商品"));
  QFont font = this->font();
  font.setPixelSize(12);
  setFont(font);
  MarketTree = new QTreeWidget(this);
  MarketTree->setHeaderHidden(true);
  StockList = new QListWidget(this);
  OkButton = new controls::TXPButton(this);
  OkButton->setText(QString::fromUtf8("确定"));
  CancelButton = new controls::TXPButton(this);
  CancelButton->setText(QString::fromUtf8("取消"));
  const bool list = layout == 3;
  const int width = list ? 420 : 220;
  MarketTree->setGeometry(8, 8, 200, 300);
  StockList->setGeometry(214, 8, 198, 300);
  StockList->setVisible(list);
  OkButton->setGeometry(width - 164, 316, 75, 25);
  CancelButton->setGeometry(width - 83, 316, 75, 25);
  setFixedSize(width, 350);
  connect(OkButton, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  connect(MarketTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item != nullptr && item->parent() != nullptr)
      FillList(item->data(0, kMarketRole).toInt(), item->data(0, kClassRole).toInt());
  });
  connect(StockList, &QListWidget::itemDoubleClicked, this, [this] { OkClick(); });
  SelStockDlg = this;
  FillTree(market);
}

TSelStockDlg::~TSelStockDlg() {
  if (SelStockDlg == this) SelStockDlg = nullptr;
}

void TSelStockDlg::FillTree(int market) {
  if (market < 0 && MarketTree->currentItem() != nullptr)
    market = MarketTree->currentItem()->data(0, kMarketRole).toInt();
  MarketTree->clear();
  StockList->clear();
  listMarket_ = -1;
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
      if (m == market && select == nullptr) select = child;
    }
  }
  if (select != nullptr) {
    select->parent()->setExpanded(true);
    MarketTree->setCurrentItem(select);
  }
}

void TSelStockDlg::FillList(int market, int cls) {
  StockList->clear();
  listMarket_ = market;
  TMarketData* md = TDataIO::Market(market);
  if (md == nullptr || md->Names() == nullptr) return;
  const STKNAME* names = md->Names();
  for (int i = 0; i < md->Count(); ++i) {
    if (names[i].cls != cls) continue;
    const QString text = platform::QStringFromGbk(CodeOf(names[i])) + "  " + Gbk(names[i].name, sizeof names[i].name);
    auto* item = new QListWidgetItem(text, StockList);
    item->setData(
        kHandleRole,
        static_cast<uint>(STKPTR(static_cast<std::uint8_t>(market), 0, static_cast<std::uint16_t>(i)).Value()));
  }
  if (StockList->count() > 0) StockList->setCurrentRow(0);
}

STKPTR TSelStockDlg::Chosen() const {
  const QListWidgetItem* item = StockList->currentItem();
  if (layout_ != 3 || item == nullptr) return STKPTR();
  return STKPTR::FromValue(item->data(kHandleRole).toUInt());
}

void TSelStockDlg::OkClick() {
  if (layout_ == 3 && Chosen().IsNone()) return;
  done(IDOK);
}

}  // namespace quotes
