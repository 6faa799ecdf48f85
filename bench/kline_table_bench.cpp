// The K-line view's history table at 1920x1080 over 300 day bars: a whole
// paint of the shown rows (every cell's text formatted and drawn), and one
// row step (Up or Down and the repaint). Anchor: a plain QPainter program
// formatting and drawing the same cells on the same row colours onto a QImage.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <memory>

#include "KLinePageBench.h"
#include "kline/TTechForm.h"
#include "platform/windows/WinMessages.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kBars = 300;

struct TableBench {
  TableBench() {
    if (!page.OpenMarket(false)) return;
    view = page.OpenView(kWidth, kHeight, kBars);
    if (view == nullptr) return;
    view->ShowSubPage(28);
    ok = view->HistoryTableShown();
  }

  benchpages::KLinePage page;
  bool ok = false;
  TTechForm* view = nullptr;
};

TableBench& Fixture() {
  static TableBench b;
  return b;
}

bool Ready(benchmark::State& state) {
  if (Fixture().ok) return true;
  state.SkipWithError("fixture");
  return false;
}

void BM_KLineHistoryTablePaint(benchmark::State& state) {
  if (!Ready(state)) return;
  HistoryGrid& grid = *Fixture().view->DrawGrid1();
  for (auto _ : state) benchmark::DoNotOptimize(grid.Picture().constBits());
  state.counters["rows"] = grid.VisibleRows();
}
BENCHMARK(BM_KLineHistoryTablePaint)->Unit(benchmark::kMicrosecond);

void BM_KLineHistoryTableRowStep(benchmark::State& state) {
  if (!Ready(state)) return;
  HistoryGrid& grid = *Fixture().view->DrawGrid1();
  int step = 0;
  // The key repaints the grid.
  for (auto _ : state) grid.MoveByKey((step++ & 1) != 0 ? VK_DOWN : VK_UP);
}
BENCHMARK(BM_KLineHistoryTableRowStep)->Unit(benchmark::kMicrosecond);

// Anchor: the same rows and cells by QPainter, the texts formatted as the table's.
void BM_QtSameHistoryTable(benchmark::State& state) {
  if (!Ready(state)) return;
  TTechForm& v = *Fixture().view;
  HistoryGrid& grid = *v.DrawGrid1();
  const KLineModel& m = v.Model();
  const int rows = grid.VisibleRows(), top = grid.TopRow();
  QImage image(grid.width(), grid.height(), QImage::Format_RGB32);
  QFont font("Tahoma");
  font.setPixelSize(12);
  for (auto _ : state) {
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::black);
    p.setFont(font);
    for (int r = 0; r <= rows; ++r) {
      const int row = r == 0 ? 0 : top + r - 1;
      if (row >= grid.RowCount()) break;
      const int y = r * (grid.RowHeight + 1);
      p.fillRect(0, y, 7 * 83, grid.RowHeight, row == 0 ? Qt::darkBlue : row % 2 == 0 ? Qt::darkGray : Qt::gray);
      for (int c = 0; c < 7; ++c) {
        char text[64] = "时间";
        if (row > 0) {
          const KLineBar& b = m.Bars[row - 1];
          const std::uint32_t values[] = {0, b.open, b.high, b.low, b.close};
          if (c == 0) {
            std::snprintf(text, sizeof text, "%02u-%02u-%02u", PackedYear(b.time), PackedMonth(b.time),
                          PackedDay(b.time));
          } else if (c <= 4) {
            std::snprintf(text, sizeof text, "%-8.2f", values[c] / 100.0);
          } else {
            std::snprintf(text, sizeof text, "%8.0f", c == 5 ? double(b.volume) : double(b.amount));
          }
        }
        p.setPen(c == 4 ? Qt::red : Qt::white);
        p.drawText(QRect(c * 83 + 3, y, 76, grid.RowHeight),
                   (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, QString::fromUtf8(text));
      }
    }
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_QtSameHistoryTable)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
