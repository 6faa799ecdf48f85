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

#include "platform/qt/QtApplication.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/Window.h"
#include "tradeui/QueryPage.h"
#include "tradeui/TradingSession.h"

namespace {

constexpr int kLines = 2000;

struct OneMarket : tradeui::TradeMarket {
  bool FindInstrument(const std::string&, std::uint32_t* item) override {
    *item = 1u << 16;
    return true;
  }
  const STKREAL* LiveQuote(std::uint32_t) override { return nullptr; }
  std::uint32_t PriceDivisor(std::uint32_t) override { return 10; }
  int PriceDecimals(std::uint32_t) override { return 1; }
  std::uint8_t Rights() override { return 0xFF; }
};

struct Frame : platform::Window {
  Frame() { CreateHandle({}); }
};

struct Qt {
  Qt() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::EnsureQtApplication();
  }
};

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

struct Desk {
  Desk() {
    frame.resize(1100, 300);
    session = std::make_unique<tradeui::TradingSession>(&frame, window.Handle(), market, paths);
    session->Model().page = 12;
    session->ToggleTradingPanel();
    session->PlaceInFrame(0, 0, 1100, 300);
    session->ShowTradePage(5);
    frame.show();
  }
  Qt qt;
  platform::TestDriver driver;
  QWidget frame;
  Frame window;
  OneMarket market;
  TradeSessionPaths paths{"./", "./", "./"};
  std::unique_ptr<tradeui::TradingSession> session;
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
  Qt qt;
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
