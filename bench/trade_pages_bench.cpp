// The condition-order page filled with 200 live orders: the refill the page
// runs on every change of the list (ConditionOrderPage::Refill, the row texts
// and the list items). The anchor is a plain Qt list of the same scene: 200
// rows of eight texts formatted from the same records into a QTreeWidget.
#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
