// The condition-order page filled with 200 live orders: the refill the page
// runs on every change of the list (ConditionOrderPage::Refill, the row texts
// and the list items). The anchor is a plain Qt list of the same scene: 200
// rows of eight texts formatted from the same records into a QTreeWidget.
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TradePanelBench.h"
#include "trade/AutoOrderText.h"
#include "tradeui/ConditionOrderPage.h"
#include "tradeui/TradingSession.h"

namespace {

constexpr int kOrders = 200;

ConditionOrder Order(int i) {
  ConditionOrder o{};
  autoorder::SetField(o.InstrumentID, "rb2310");
  o.Direction = i % 2 ? '1' : '0';
  o.OffsetFlag = '0';
  o.TriggerKind = static_cast<std::uint8_t>(i % 2);
  o.TickCount = static_cast<std::uint8_t>(1 + i % 3);
  o.PriceKind = conditionprice::kOpponent;
  o.Volume = 1 + i % 5;
  o.Level = 3700 + i;
  o.StopLoss = i % 4 ? 3600 + i : 0;
  o.CancelAfter = i % 3 ? 5 : -1;
  o.ValidDate = i % 2 ? 20230901 : 0;
  o.Item = 1u << 16;
  return o;
}

struct Desk : benchpanel::Desk {
  Desk() {
    for (int i = 0; i < kOrders; ++i) session->Desk().Automation().Conditions().Orders().push_back(Order(i));
    session->ShowTradePage(4);
    frame.show();
  }
};

void BM_ConditionPageRefill200(benchmark::State& st) {
  Desk d;
  tradeui::ConditionOrderPage& page = *d.session->Pages().ConditionPage();
  for (auto _ : st) page.Refill();
  benchmark::DoNotOptimize(page.List()->topLevelItemCount());
}
BENCHMARK(BM_ConditionPageRefill200)->Unit(benchmark::kMicrosecond);

void BM_PlainQtList200(benchmark::State& st) {
  benchpanel::Qt qt;
  QTreeWidget list;
  list.setColumnCount(8);
  list.resize(1000, 200);
  list.show();
  std::vector<ConditionOrder> orders;
  for (int i = 0; i < kOrders; ++i) orders.push_back(Order(i));
  for (auto _ : st) {
    list.clear();
    for (auto it = orders.rbegin(); it != orders.rend(); ++it) {
      auto* item = new QTreeWidgetItem(&list);
      char text[96];
      std::snprintf(text, sizeof text, "%s %.1f", it->InstrumentID, double(it->Level));
      item->setText(0, QString::fromUtf8("正常"));
      item->setText(1, QString::fromUtf8(text));
      item->setText(2, QString::fromUtf8("对手价"));
      std::snprintf(text, sizeof text, "%i", it->Volume);
      item->setText(3, QString::fromUtf8(text));
      std::snprintf(text, sizeof text, "%.1f / %.1f / %.1f", double(it->StopLoss), double(it->TrailStep),
                    double(it->TakeProfit));
      item->setText(4, QString::fromUtf8(text));
      item->setText(5, QString::number(it->CancelAfter));
      item->setText(6, QString::fromUtf8(it->ReOrder ? "√" : "×"));
      item->setText(7, QString::fromUtf8(it->ValidDate ? "当日" : "永久"));
    }
  }
  benchmark::DoNotOptimize(list.topLevelItemCount());
}
BENCHMARK(BM_PlainQtList200)->Unit(benchmark::kMicrosecond);

// The panel walked through its pages as the page tree does (trade, orders,
// trades, positions, conditions, queries, help, bank), each page laid out,
// shown and rendered whole into an image of the panel's size.
constexpr int kWalk[8] = {0, 1, 2, 3, 4, 5, 7, 8};

void BM_PanelPageWalk(benchmark::State& st) {
  benchpanel::Desk d;
  d.frame.show();
  QWidget& panel = d.session->View();
  QImage image(panel.size(), QImage::Format_RGB32);
  int i = 0;
  for (auto _ : st) {
    d.session->ShowTradePage(kWalk[i++ % 8]);
    panel.render(&image);
  }
  benchmark::DoNotOptimize(image.constBits());
  st.counters["pages"] = 8;
}
BENCHMARK(BM_PanelPageWalk)->Unit(benchmark::kMicrosecond);

// Anchor: a plain Qt panel of the same size, a page list beside a stacked
// widget of eight pages built from stock widgets of the same kinds and
// counts (lists, edits, buttons, tabs, a memo, labels), walked the same way.
void BM_PlainQtStackedPages(benchmark::State& st) {
  benchpanel::Desk d;  // the same panel size
  QWidget panel;
  panel.resize(d.session->View().size());
  auto* tree = new QListWidget(&panel);
  tree->setGeometry(0, 0, 100, panel.height());
  for (const char* item :
       {"交易", "当日委托", "当日成交", "持仓", "条件单", "查询", "参数设置", "帮助及说明", "银期转帐", "交易统计"})
    tree->addItem(QString::fromUtf8(item));
  auto* pages = new QStackedWidget(&panel);
  pages->setGeometry(103, 0, panel.width() - 103, panel.height());
  auto list = [](QWidget* parent, int x, int w, int h) {
    auto* l = new QTreeWidget(parent);
    l->setColumnCount(8);
    l->setGeometry(x, 0, w, h);
    return l;
  };
  const int w = pages->width(), h = pages->height();
  auto* trade = new QWidget;
  for (int k = 0; k < 6; ++k) (new QLineEdit(trade))->setGeometry(4, 4 + 26 * k, 120, 22);
  (new QPushButton(QString::fromUtf8("买入"), trade))->setGeometry(130, 4, 80, 40);
  (new QPushButton(QString::fromUtf8("卖出"), trade))->setGeometry(130, 50, 80, 40);
  list(trade, 220, (w - 220) / 2, h);
  list(trade, 220 + (w - 220) / 2, (w - 220) / 2, h);
  pages->addWidget(trade);
  for (int k = 0; k < 3; ++k) {
    auto* p = new QWidget;
    list(p, 0, w, h);
    pages->addWidget(p);
  }
  auto* conditions = new QWidget;
  (new QTabBar(conditions))->addTab(QString::fromUtf8("未触发的条件单"));
  list(conditions, 0, w, h - 30)->move(0, 24);
  for (int k = 0; k < 4; ++k)
    (new QPushButton(QString::fromUtf8("删除"), conditions))->setGeometry(4 + 70 * k, h - 26, 64, 24);
  pages->addWidget(conditions);
  auto* queries = new QWidget;
  auto* tabs = new QTabBar(queries);
  for (const char* t : {"资金状况", "结算单", "持仓明细", "历史成交", "交易统计", "月结算单", "修改密码"})
    tabs->addTab(QString::fromUtf8(t));
  (new QLineEdit(queries))->setGeometry(4, 28, 100, 22);
  (new QLineEdit(queries))->setGeometry(110, 28, 100, 22);
  (new QPushButton(QString::fromUtf8("查询"), queries))->setGeometry(216, 28, 64, 22);
  (new QPlainTextEdit(queries))->setGeometry(0, 54, w, h - 54);
  pages->addWidget(queries);
  auto* help = new QWidget;
  for (int k = 0; k < 3; ++k)
    (new QLabel(QString::fromUtf8("卡洛星盘 期货交易终端"), help))->setGeometry(8, 8 + 24 * k, 400, 20);
  pages->addWidget(help);
  auto* bank = new QWidget;
  for (int k = 0; k < 2; ++k) (new QComboBox(bank))->setGeometry(4, 4 + 26 * k, 160, 22);
  for (int k = 0; k < 6; ++k) (new QLabel(QString::fromUtf8("待查"), bank))->setGeometry(180, 4 + 22 * k, 120, 20);
  for (int k = 0; k < 3; ++k) (new QPushButton(QString::fromUtf8("查询"), bank))->setGeometry(310, 4 + 26 * k, 64, 22);
  pages->addWidget(bank);
  panel.show();
  QImage image(panel.size(), QImage::Format_RGB32);
  int i = 0;
  for (auto _ : st) {
    const int page = i++ % 8;
    tree->setCurrentRow(kWalk[page]);
    pages->setCurrentIndex(page);
    panel.render(&image);
  }
  benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BM_PlainQtStackedPages)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
