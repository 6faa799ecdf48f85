// The trading panel's three lists refilled from the books: 128 orders, 256
// trades (grouped by order) and 50 positions with their profits, through the
// session's refill (RefreshOrderLists: the row texts and the lists' models).
// The anchor is a plain Qt program of the same scene: three QTreeWidgets
// given the same rows, formatted from the same records.
#include <benchmark/benchmark.h>

#include <QTreeWidget>
#include <QWidget>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TradePanelBench.h"
#include "trade/AutoOrderText.h"

namespace {

// kTrades is twice kOrders so that the i / 2 in the trade references covers order indexes 0 to
// 127, two trades for each order. kPositions equals the 50 different codes that Code() gives, so
// no two positions share a contract.
constexpr int kOrders = 128, kTrades = 256, kPositions = 50;

// The codes repeat after 50: i = 0 gives rb2301, i = 49 gives rb2350 and i = 50 gives rb2301
// again, so orders and trades always name a contract that Books has listed. Six characters and the
// terminator fit in the eight bytes.
std::string Code(int i) {
  char code[8];
  std::snprintf(code, sizeof code, "rb%04d", 2301 + i % 50);
  return code;
}

// The panel's one market, with a live quote for the positions' profits.
struct Market : benchpanel::OneMarket {
  Market() {
    quote.last = 37200;
    quote.prevSettle = 37100;
  }
  // Whatever instrument is asked for, the answer is the address of the one member quote. The
  // pointer holds only while this Market lives, which is why the benchmark declares the market
  // before the session that uses it.
  const STKREAL* LiveQuote(std::uint32_t) override { return &quote; }
  STKREAL quote{};
};
using benchpanel::Frame;
using benchpanel::Qt;

struct Books {
  Books() {
    // One pass makes the contract and the position of the same code, so each position finds its
    // contract's multiplier and price tick; both records also carry the same item value.
    for (int i = 0; i < kPositions; ++i) {
      CContractInfo c{};
      autoorder::SetField(c.InstrumentID, Code(i));
      autoorder::SetField(c.ExchangeID, "SHFE");
      c.VolumeMultiple = 10;
      c.PriceTick = 1;
      c.Item = 1u << 16;
      contracts.push_back(c);
      InvestorPosition_Lite e;
      autoorder::SetField(e.contract, Code(i));
      e.direction = i % 2 ? '3' : '2';
      e.hedge = '1';
      e.kind = static_cast<std::uint8_t>(i % 3);
      e.volume = 1 + i % 7;
      // Frozen volume is 0 or 1 and volume is at least 1, so the difference shown in the anchor's
      // fifth column cannot go below zero. At i = 7 both are 1 and it is 0.
      e.frozenVolume = i % 2;
      e.avgOpenPrice = e.avgHoldPrice = 3700 + i;
      e.item = 1u << 16;
      positions.push_back(e);
    }
    for (int i = 0; i < kOrders; ++i) {
      CKaloOrderField o{};
      autoorder::SetField(o.InstrumentID, Code(i));
      // The reference is padded on the left to twelve characters. The trades below must use the
      // same format, or their references would no longer equal those of the orders.
      std::snprintf(o.OrderRef, sizeof o.OrderRef, "%12d", 100 + i);
      std::snprintf(o.InsertTime, sizeof o.InsertTime, "09:%02d:%02d", i / 60 % 60, i % 60);
      o.Direction = i % 2 ? '1' : '0';
      o.OffsetFlag = i % 3 ? '0' : '1';
      o.HedgeFlag = '1';
      // Every fourth order, 32 of the 128, gets '3' and stays untraded; the others get '0', which
      // the anchor shows as filled.
      o.Status = i % 4 ? '0' : '3';
      o.SubStatus = '3';
      o.PriceKind = '2';
      o.Price = 3700 + i * 0.5;
      o.Volume = 1 + i % 5;
      // Derived from Status and Volume, so it has to follow both assignments.
      o.TradedVolume = o.Status == '0' ? o.Volume : 0;
      autoorder::SetField(o.Note, "note");
      orders.push_back(o);
    }
    for (int i = 0; i < kTrades; ++i) {
      Trade_Lite t{};
      autoorder::SetField(t.InstrumentID, Code(i));
      // Trades 0 and 1 carry reference 100, trades 2 and 3 carry 101, and trade 255 carries 227,
      // the last order's. This pairing is what the grouping by order works on.
      std::snprintf(t.OrderRef, sizeof t.OrderRef, "%12d", 100 + i / 2);
      std::snprintf(t.TradeTime, sizeof t.TradeTime, "10:%02d:%02d", i / 60 % 60, i % 60);
      t.Direction = i % 2 ? '1' : '0';
      t.OffsetFlag = '0';
      t.HedgeFlag = '1';
      t.Price = 3700 + i * 0.5;
      t.Volume = 1 + i % 3;
      trades.push_back(t);
    }
  }
  std::vector<CContractInfo> contracts;
  std::vector<InvestorPosition_Lite> positions;
  std::vector<CKaloOrderField> orders;
  std::vector<Trade_Lite> trades;
};

void BM_OrderListsRefresh(benchmark::State& st) {
  // Stands before the widgets because Qt needs its application object before the first QWidget; as
  // locals are destroyed in reverse, it also outlives them.
  Qt qt;
  platform::TestDriver driver;
  QWidget frame;
  frame.resize(1100, 400);
  Frame window;
  Market market;
  TradeSessionPaths paths{"./", "./", "./"};
  tradeui::TradingSession session(&frame, window.Handle(), market, paths);
  Books books;
  session.Model().page = 12;
  session.Model().contracts = books.contracts;
  session.Model().orders = books.orders;
  session.Model().trades = books.trades;
  session.Model().grouping = TradeGrouping::kByOrder;
  session.Desk().Book().Entries() = books.positions;
  session.ToggleTradingPanel();
  session.PlaceInFrame(0, 0, 1100, 400);
  frame.show();
  // Only the refill is timed. The books, the session, the panel and the shown frame are all ready
  // before the first iteration.
  for (auto _ : st) session.RefreshOrderLists();
  benchmark::DoNotOptimize(session.View().lists->trades->list->RowCount());
  session.Desk().Book().Entries().clear();
}
BENCHMARK(BM_OrderListsRefresh)->Unit(benchmark::kMicrosecond);

// The anchor: the same three lists as plain tree widgets, texts formatted from the same records.
void BM_PlainQtOrderLists(benchmark::State& st) {
  Qt qt;
  QWidget frame;
  frame.resize(1100, 400);
  std::array<QTreeWidget*, 3> lists{};
  // Each count is one more than the highest column written below: 12 for orders, 7 for trades, 11
  // for positions. Columns that no setText names, such as 7 and 9 of the orders, stay empty.
  const int columns[3] = {13, 8, 12};
  for (int i = 0; i < 3; ++i) {
    // The frame is the parent and deletes the trees, so the array holds plain pointers. Stacked
    // 130 pixels apart, the three end at 390, inside the frame's 400.
    lists[static_cast<std::size_t>(i)] = new QTreeWidget(&frame);
    lists[static_cast<std::size_t>(i)]->setColumnCount(columns[i]);
    lists[static_cast<std::size_t>(i)]->setGeometry(0, i * 130, 1100, 130);
  }
  frame.show();
  Books books;
  char text[64];
  // All calls share the one buffer; that works because fromUtf8 copies the text before the next
  // call overwrites it.
  auto fmt = [&](const char* f, double v) {
    std::snprintf(text, sizeof text, f, v);
    return QString::fromUtf8(text);
  };
  for (auto _ : st) {
    // Deletes the items of the previous iteration, so each pass builds the full set of rows again
    // instead of adding to a growing list.
    lists[0]->clear();
    QList<QTreeWidgetItem*> rows;
    // Walks backwards to put the newest order on top: the first row is reference 227, inserted at
    // 09:02:07.
    for (auto it = books.orders.rbegin(); it != books.orders.rend(); ++it) {
      auto* r = new QTreeWidgetItem;
      r->setText(0, QString::fromUtf8(it->InsertTime));
      r->setText(1, QString::fromUtf8(it->InstrumentID));
      r->setText(2, QString::fromUtf8(it->Direction == '0' ? "买　" : "　卖"));
      r->setText(3, QString::fromUtf8(it->OffsetFlag == '0' ? "开　" : "　平"));
      r->setText(4, fmt("%.3f", it->Price));
      r->setText(5, QString::number(it->Volume));
      r->setText(6, QString::number(it->TradedVolume));
      r->setText(8, QString::fromUtf8(it->Status == '0' ? "已成交" : "已申报，未成交"));
      r->setText(10, QString::fromUtf8(it->Note));
      r->setText(11, QString::fromUtf8("投"));
      r->setText(12, QString::fromUtf8(it->OrderRef));
      rows.push_back(r);
    }
    lists[0]->addTopLevelItems(rows);
    lists[1]->clear();
    // Drops the pointers only. The items now belong to the first tree, and keeping them here would
    // add them to the second one as well.
    rows.clear();
    for (auto it = books.trades.rbegin(); it != books.trades.rend(); ++it) {
      auto* r = new QTreeWidgetItem;
      r->setText(0, QString::fromUtf8(it->TradeTime));
      r->setText(1, QString::fromUtf8(it->InstrumentID));
      r->setText(2, QString::fromUtf8(it->Direction == '0' ? "买　" : "　卖"));
      r->setText(3, QString::fromUtf8("开　"));
      r->setText(4, fmt("%.3f", it->Price));
      r->setText(5, QString::number(it->Volume));
      r->setText(6, QString::fromUtf8("投"));
      r->setText(7, QString::fromUtf8(it->OrderRef));
      rows.push_back(r);
    }
    lists[1]->addTopLevelItems(rows);
    lists[2]->clear();
    rows.clear();
    for (const auto& e : books.positions) {
      auto* r = new QTreeWidgetItem;
      r->setText(0, QString::fromUtf8(e.contract));
      r->setText(1, QString::fromUtf8(e.direction == '2' ? "买　" : "　卖"));
      r->setText(2, QString::fromUtf8(e.kind == 2 ? "今仓" : "昨仓"));
      r->setText(3, QString::number(e.volume));
      r->setText(4, QString::number(e.volume - e.frozenVolume));
      r->setText(5, fmt("%.3f", e.avgOpenPrice));
      // The 10 is the VolumeMultiple given to the contracts. For i = 2 the open price is 3702 and
      // the volume 3, so the cell reads 18 * 3 * 10 = 540.00.
      r->setText(7, fmt("%.2f", (3720 - e.avgOpenPrice) * e.volume * 10));
      r->setText(11, QString::fromUtf8("投机"));
      rows.push_back(r);
    }
    lists[2]->addTopLevelItems(rows);
  }
  benchmark::DoNotOptimize(lists[1]->topLevelItemCount());
}
BENCHMARK(BM_PlainQtOrderLists)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main for the whole program. The other bench files only register their benchmarks, and a
// second main would not link.
BENCHMARK_MAIN();
