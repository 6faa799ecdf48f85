// The order price display on every pushed quote of the order contract, with
// the trading panel open on its trade page (the standard order panel showing
// "对手价"): TradingSession::RefreshOrderPrice, the call the main window's
// quote handler makes. The anchor is a plain Qt form of the same scene: two
// push buttons given their word and price line from the same quote.
#include <benchmark/benchmark.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "TradePanelBench.h"

namespace {

struct OneQuote : tradeui::TradeMarket {
  bool FindInstrument(const std::string&, std::uint32_t* item) override {
    *item = 1u << 16;
    return true;
  }
  const STKREAL* LiveQuote(std::uint32_t) override { return &quote; }
  std::uint32_t PriceDivisor(std::uint32_t) override { return 10; }
  int PriceDecimals(std::uint32_t) override { return 1; }
  std::uint8_t Rights() override { return 0xFF; }
  STKREAL quote{};
};

struct Desk : benchpanel::DeskOf<OneQuote> {
  Desk() : DeskOf(false) {
    CContractInfo c{};
    std::strcpy(c.InstrumentID, "rb2310");
    std::strcpy(c.ExchangeID, "SHFE");
    c.PriceTick = 1;
    c.Item = 1u << 16;
    session->Model().contracts.push_back(c);
    OpenPanel();
    session->View().ShowPage(12);
    session->View().entry->price->setText("对手价");
    session->View().entry->contract->setCurrentText("rb2310");
    frame.show();
    market.quote.last = 37200;
    market.quote.bids[0].price = 37190;
    market.quote.asks[0].price = 37210;
  }
};

void BM_RefreshOrderPricePerQuote(benchmark::State& st) {
  Desk d;
  std::uint32_t tick = 0;
  for (auto _ : st) {
    d.market.quote.asks[0].price = 37210 + (++tick & 7);
    d.market.quote.bids[0].price = 37190 + (tick & 3);
    d.session->RefreshOrderPrice(1u << 16, &d.market.quote);
  }
  benchmark::DoNotOptimize(d.session->View().entry->BuyHint());
}
BENCHMARK(BM_RefreshOrderPricePerQuote)->Unit(benchmark::kMicrosecond);

void BM_PlainQtTwoButtonsPerQuote(benchmark::State& st) {
  benchpanel::Qt qt;
  QWidget form;
  form.resize(300, 220);
  QLineEdit price(QString::fromUtf8("对手价"), &form);
  QPushButton buy(&form), sell(&form);
  buy.setGeometry(8, 148, 110, 40);
  sell.setGeometry(126, 148, 110, 40);
  form.show();
  STKREAL q{};
  std::uint32_t tick = 0;
  for (auto _ : st) {
    q.asks[0].price = 37210 + (++tick & 7);
    q.bids[0].price = 37190 + (tick & 3);
    if (price.text() != QString::fromUtf8("对手价")) price.setText(QString::fromUtf8("对手价"));
    char a[32], b[32];
    std::snprintf(a, sizeof a, "^%.1f", q.asks[0].price / 10.0 + 0.000001);
    std::snprintf(b, sizeof b, "^%.1f", q.bids[0].price / 10.0 + 0.000001);
    buy.setText(QString::fromUtf8("买入\n") + QString::fromUtf8(a));
    sell.setText(QString::fromUtf8("卖出\n") + QString::fromUtf8(b));
  }
  benchmark::DoNotOptimize(buy.text());
}
BENCHMARK(BM_PlainQtTwoButtonsPerQuote)->Unit(benchmark::kMicrosecond);

// One navigation key in the standard panel: the key routed by the panel's
// table and the focus moved (Down from the contract to 卖出, Up back).
void BM_OrderPanelKeyWalk(benchmark::State& st) {
  Desk d;
  tradeui::StandardOrderPanel& e = *d.session->View().entry;
  QWidget* chain[] = {e.contract, e.offset, e.volume, e.kind, e.price, e.buy, e.sell};
  int at = 0, dir = 1;
  for (auto _ : st) {
    if (at == 6) dir = -1;
    if (at == 0) dir = 1;
    d.session->OrderPanelKey(chain[at], dir > 0 ? ::Qt::Key_Down : ::Qt::Key_Up, false);
    at += dir;
  }
}
BENCHMARK(BM_OrderPanelKeyWalk)->Unit(benchmark::kMicrosecond);

void BM_PlainQtFocusWalk(benchmark::State& st) {
  benchpanel::Qt qt;
  QWidget form;
  form.resize(300, 220);
  QComboBox contract(&form), offset(&form), kind(&form);
  QLineEdit volume(&form), price(&form);
  QPushButton buy(&form), sell(&form);
  QWidget* chain[] = {&contract, &offset, &volume, &kind, &price, &buy, &sell};
  form.show();
  int at = 0, dir = 1;
  for (auto _ : st) {
    if (at == 6) dir = -1;
    if (at == 0) dir = 1;
    at += dir;
    chain[at]->setFocus(::Qt::TabFocusReason);
  }
}
BENCHMARK(BM_PlainQtFocusWalk)->Unit(benchmark::kMicrosecond);

// The quick-deal bar taking the panel's contract, volume and price.
void BM_QuickDealMirror(benchmark::State& st) {
  Desk d;
  int n = 0;
  for (auto _ : st) {
    d.session->View().entry->volume->setText(QString::number(1 + (++n & 7)));
    d.session->SyncQuickDealFromPanel(true, true, true);
  }
  benchmark::DoNotOptimize(d.session->QuickDeal().volume->text());
}
BENCHMARK(BM_QuickDealMirror)->Unit(benchmark::kMicrosecond);

void BM_PlainQtCopyThreeFields(benchmark::State& st) {
  benchpanel::Qt qt;
  QWidget form;
  QComboBox contract(&form), barContract(&form);
  contract.setEditable(true);
  barContract.setEditable(true);
  contract.setEditText("rb2310");
  QLineEdit volume(&form), price(QString::fromUtf8("对手价"), &form), barVolume(&form), barPrice(&form);
  form.show();
  int n = 0;
  for (auto _ : st) {
    volume.setText(QString::number(1 + (++n & 7)));
    barContract.setEditText(contract.currentText());
    barVolume.setText(volume.text());
    barPrice.setEnabled(price.isEnabled());
    barPrice.setText(price.text());
  }
  benchmark::DoNotOptimize(barVolume.text());
}
BENCHMARK(BM_PlainQtCopyThreeFields)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
