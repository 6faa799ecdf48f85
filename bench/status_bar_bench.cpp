// The status bar's repaint once a second with the ticker moving: the whole
// bar (index strip, ticker, indicator, clock) on the shipped skin's
// background, beside the ticker panel alone (the 30 ms step) as the anchor.
// A pushed index quote: the whole index strip repainted (what the fan-out
// asked for before) beside the index's own area of it, with the fan-out's
// test of whether what it shows changed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/TMFrame.h"
#include "app/bars/StatusBar.h"
#include "platform/qt/QtApplication.h"

namespace {

struct Bar {
  Bar() {
    platform::EnsureQtApplication();
    QImage left(24, 24, QImage::Format_RGB32), right(24, 24, QImage::Format_RGB32);
    left.fill(QColor(58, 66, 84));
    right.fill(QColor(20, 22, 30));
    skin.leftBottom = left;
    skin.rightBottom = right;
    skin.statusText = RGB(220, 224, 232);
    skin.statusTextRed = RGB(255, 70, 70);
    skin.statusTextGreen = RGB(60, 210, 90);
    painter.SetSkin(&skin);
    for (int i = 0; i < 6; ++i) headlines.push_back({300, "headline of the day, number " + std::to_string(i)});
    state.headlines = &headlines;
    state.index[0] = {3000000, 3012340, 2.5e10f, 1000};
    state.index[1] = {10000000, 9990000, 3.1e10f, 1000};
    state.index[2] = {4000000, 4000000, 1.2e10f, 1000};
    state.indicatorTag = 2;
    state.utcMinute = 17 * 60 + 5;
  }
  app::FrameSkin skin;
  app::StatusBarPainter painter;
  std::vector<app::TickerItem> headlines;
  app::StatusBarState state;
  QImage image;
};

void BM_StatusBarRepaintWithTicker(benchmark::State& st) {
  Bar bar;
  for (auto _ : st) {
    bar.state.tickerOffset = (bar.state.tickerOffset + 33) % 900;  // one second of 30 ms steps
    bar.painter.Paint(bar.image, 1280, 24, bar.state);
    benchmark::DoNotOptimize(bar.image.constBits());
  }
}
BENCHMARK(BM_StatusBarRepaintWithTicker)->Unit(benchmark::kMicrosecond);

void BM_TickerPanelOnly(benchmark::State& st) {
  Bar bar;
  bar.painter.Paint(bar.image, 1280, 24, bar.state);
  // The 30 ms step repaints the ticker panel's rectangle of the bar.
  const QRect ticker = app::LayOutStatusPanels(1280, 24).ticker;
  for (auto _ : st) {
    bar.state.tickerOffset = (bar.state.tickerOffset + 1) % 900;
    bar.painter.Paint(bar.image, 1280, 24, bar.state, ticker);
    benchmark::DoNotOptimize(bar.image.constBits());
  }
}
BENCHMARK(BM_TickerPanelOnly)->Unit(benchmark::kMicrosecond);

// Index 0's quote moving by a hundredth each push.
void PushIndexQuote(Bar& bar, std::uint32_t& step) {
  bar.state.index[0].last = 3012340 + 10 * (++step % 50);
}

void BM_IndexQuoteWholeStrip(benchmark::State& st) {
  Bar bar;
  bar.painter.Paint(bar.image, 1280, 24, bar.state);
  const QRect strip = app::LayOutStatusPanels(1280, 24).strip;
  std::uint32_t step = 0;
  for (auto _ : st) {
    PushIndexQuote(bar, step);
    bar.painter.Paint(bar.image, 1280, 24, bar.state, strip);
    benchmark::DoNotOptimize(bar.image.constBits());
  }
}
BENCHMARK(BM_IndexQuoteWholeStrip)->Unit(benchmark::kMicrosecond);

void BM_IndexQuoteItsArea(benchmark::State& st) {
  Bar bar;
  bar.painter.Paint(bar.image, 1280, 24, bar.state);
  const QRect area = app::IndexCellRect(app::LayOutStatusPanels(1280, 24).strip, 0);
  std::uint32_t step = 0;
  std::int64_t repaints = 0;
  for (auto _ : st) {
    const app::IndexFigures before = bar.state.index[0];
    PushIndexQuote(bar, step);
    if (app::IndexCellChanged(before, bar.state.index[0])) {
      bar.painter.Paint(bar.image, 1280, 24, bar.state, area);
      ++repaints;
    }
    benchmark::DoNotOptimize(bar.image.constBits());
  }
  st.counters["repaints"] = benchmark::Counter(static_cast<double>(repaints), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IndexQuoteItsArea)->Unit(benchmark::kMicrosecond);

}  // namespace
