// The queries page showing a statement: a 2000-line answer of the trade
// library handed to the panel as the trade event handler hands it (the
// view's query memo text, routed to the page's memo). The anchor is a plain
// Qt program of the same scene: the same text set into a QPlainTextEdit of
// the same size and font.
#include <benchmark/benchmark.h>

#include <QPlainTextEdit>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TradePanelBench.h"
#include "tradeui/QueryPage.h"
#include "tradeui/TradingSession.h"

namespace {

constexpr int kLines = 2000;

std::string Statement() {
  std::string text;
  for (int i = 0; i < kLines; ++i) {
    char line[160];
    std::snprintf(line, sizeof line, "|20230901| rb2310 | 买 | 开 | %8.1f | %4i | %10.2f | 投机 | %08i |\n",
                  3700.0 + i % 50, 1 + i % 9, 37000.0 + i, 10000000 + i);
    text += line;
  }
  return text;
}

struct Desk : benchpanel::Desk {
  Desk() {
    session->ShowTradePage(5);
    frame.show();
  }
};

void BM_QueryPageStatement2000(benchmark::State& st) {
  Desk d;
  const std::string text = Statement();
  for (auto _ : st) {
    d.session->View().SetText(TradeText::kQueryMemo, text, TextColor::kNormal);
    d.session->View().SetText(TradeText::kQueryNote, "日期格式为YYYYMMDD，如20070801。", TextColor::kBlue);
  }
  benchmark::DoNotOptimize(d.session->Pages().Queries()->memo->blockCount());
}
BENCHMARK(BM_QueryPageStatement2000)->Unit(benchmark::kMicrosecond);

void BM_PlainQtMemo2000(benchmark::State& st) {
  Desk d;  // the same page size and font
  const QPlainTextEdit& shown = *d.session->Pages().Queries()->memo;
  QPlainTextEdit memo;
  memo.setReadOnly(true);
  memo.setLineWrapMode(QPlainTextEdit::NoWrap);
  memo.setFont(shown.font());
  memo.resize(shown.size());
  memo.show();
  const std::string text = Statement();
  for (auto _ : st) memo.setPlainText(QString::fromStdString(text));
  benchmark::DoNotOptimize(memo.blockCount());
}
BENCHMARK(BM_PlainQtMemo2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
