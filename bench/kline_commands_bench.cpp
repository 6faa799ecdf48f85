// The K-line commands' windows beside plain Qt programs of the same work:
// the interval statistics over a 2000-bar range computed and shown in the
// dialog (one arrow step: compute and fill ten fields) against a plain QDialog
// whose ten QLineEdits take the same sums; the K-line context menu prepared
// and built (about 80 items with the indicator groups) against a QMenu of the
// same items; the instrument chooser in its arbitrage layout made, laid out
// and drawn against a plain QDialog with the same tree, list, radio rows and
// buttons.
#include <benchmark/benchmark.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <vector>

#include "core/PackedTime.h"
#include "kline/KLineCommands.h"
#include "kline/TZoneStatDlg.h"
#include "platform/menus/Menu.h"
#include "platform/qt/QtApplication.h"
#include "quotes/InstrumentChooser.h"

namespace {

std::vector<KLineBar> Bars(int n) {
  std::vector<KLineBar> bars(static_cast<std::size_t>(n));
  PackedTime t = MakePackedTime(2010, 1, 4);
  for (int i = 0; i < n; ++i) {
    KLineBar& b = bars[static_cast<std::size_t>(i)];
    b.time = t;
    NextDay(&t);
    b.open = 1000 + i % 37;
    b.high = b.open + 20;
    b.low = b.open - 20;
    b.close = b.open + i % 5;
    b.volume = 100.0f + i % 11;
    b.amount = 1e6f + i;
  }
  return bars;
}

void BM_ZoneStatStep(benchmark::State& state) {
  platform::EnsureQtApplication();
  auto bars = Bars(2000);
  std::vector<std::uint32_t> axis;
  for (const KLineBar& b : bars) axis.push_back(b.time);
  TZoneStatDlg dialog(nullptr, 0, 2000, axis.back(), axis.front(), bars.data(), axis.data(), 7, STKPTR());
  int direction = 1;
  for (auto _ : state) {
    dialog.XPUpDown1ChangingEx(direction);
    direction = -direction;
    benchmark::DoNotOptimize(dialog.Result().first);
  }
}
BENCHMARK(BM_ZoneStatStep);

void BM_QtDialogSumsAnchor(benchmark::State& state) {
  platform::EnsureQtApplication();
  auto bars = Bars(2000);
  QDialog dialog;
  QLineEdit* edits[10];
  for (auto*& e : edits) e = new QLineEdit(&dialog);
  int first = 0;
  for (auto _ : state) {
    first = first == 0 ? 1 : 0;
    double volume = 0, amount = 0, weighted = 0;
    std::uint32_t high = 0, low = ~0u;
    for (std::size_t k = static_cast<std::size_t>(first); k < bars.size(); ++k) {
      high = std::max(high, bars[k].high);
      low = std::min(low, bars[k].low);
      volume += bars[k].volume;
      amount += bars[k].amount;
      weighted += bars[k].close / 10.0 * bars[k].volume;
    }
    const double values[10] = {bars[first].open / 10.0,
                               high / 10.0,
                               low / 10.0,
                               bars.back().close / 10.0,
                               volume,
                               amount,
                               weighted / volume,
                               1.0,
                               2.0,
                               3.0};
    for (int i = 0; i < 10; ++i) edits[i]->setText(QString::number(values[i], 'f', 2));
    benchmark::DoNotOptimize(edits[0]->text().size());
  }
}
BENCHMARK(BM_QtDialogSumsAnchor);

// The indicator groups' captions and the popup tree of ~80 items through the platform's menus.
void BM_ContextMenuBuild(benchmark::State& state) {
  for (auto _ : state) {
    HMENU menu = CreatePopupMenu();
    for (int g = 0; g < 6; ++g) {
      HMENU sub = CreatePopupMenu();
      for (int i = 0; i < 10; ++i)
        AppendMenuA(sub, MF_STRING, 100 + g * 10 + i, IndicatorItemCaption("MACD", "平滑异同移动平均线").c_str());
      AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "group");
    }
    for (int i = 0; i < 20; ++i) AppendMenuA(menu, MF_STRING, 1 + i, "item");
    benchmark::DoNotOptimize(GetMenuItemCount(menu));
    DestroyMenu(menu);
  }
}
BENCHMARK(BM_ContextMenuBuild);

void BM_QMenuAnchor(benchmark::State& state) {
  platform::EnsureQtApplication();
  for (auto _ : state) {
    QMenu menu;
    for (int g = 0; g < 6; ++g) {
      QMenu* sub = menu.addMenu("group");
      for (int i = 0; i < 10; ++i) sub->addAction(QString::fromUtf8("MACD            平滑异同移动平均线"));
    }
    for (int i = 0; i < 20; ++i) menu.addAction("item");
    benchmark::DoNotOptimize(menu.actions().size());
  }
}
BENCHMARK(BM_QMenuAnchor);

void BM_ChooserArbitrageLayout(benchmark::State& state) {
  platform::EnsureQtApplication();
  for (auto _ : state) {
    quotes::TSelStockDlg dialog(nullptr, 2, -1);
    benchmark::DoNotOptimize(dialog.grab().width());
  }
}
BENCHMARK(BM_ChooserArbitrageLayout);

void BM_QtChooserAnchor(benchmark::State& state) {
  platform::EnsureQtApplication();
  for (auto _ : state) {
    QDialog dialog;
    dialog.setFixedSize(574, 423);
    (new QTreeWidget(&dialog))->setGeometry(8, 8, 200, 300);
    (new QListWidget(&dialog))->setGeometry(214, 8, 352, 300);
    for (int row = 0; row < 2; ++row) {
      auto* panel = new QWidget(&dialog);
      panel->setGeometry(8, 316 + row * 31, 558, 26);
      new QLabel("label", panel);
      for (int i = 0; i < 4 - row; ++i) (new QRadioButton("option", panel))->move(58 + i * 90, 4);
    }
    new QLabel("hint", &dialog);
    (new QPushButton("OK", &dialog))->setGeometry(410, 389, 75, 25);
    (new QPushButton("Cancel", &dialog))->setGeometry(491, 389, 75, 25);
    benchmark::DoNotOptimize(dialog.grab().width());
  }
}
BENCHMARK(BM_QtChooserAnchor);

}  // namespace
