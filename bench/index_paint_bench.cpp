// Indicator painting: a 1920 x 1080 K-line frame (price pane of candles with
// four moving averages, VOL, MACD and KDJ panes) drawn by the pane routines
// into the off-screen picture, with 300 and 2,000 visible bars; the hit test
// of every pane per mouse move over 2,000 bars. Anchors: a plain QPainter
// program drawing the same scene into a QImage, one call per bar and batched
// (one call per kind of primitive).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QLine>
#include <QPainter>
#include <QPolygon>
#include <QRect>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/EDibBitmap.h"
#include "formula/CalculateIndex.h"
#include "formula/FormulaCompiler.h"
#include "formula/VxIndex.h"
#include "formulaui/IndexPaintHost.h"
#include "formulaui/IndexPainter.h"
#include "formulaui/IndexPane.h"
#include "market/MarketRecords.h"
#include "platform/painting/Gdi.h"
#include "platform/qt/QtApplication.h"

namespace {

// Builds one scene of 2,200 generated bars and four calculated indicators, then times painting it,
// painting a comparable picture with plain QPainter calls, and hit-testing it. The scene is a
// single static object made on first use, so compiling and calculating the formulas stay outside
// the timed loops. Each frame clears the canvas, then finds the value range of each pane, draws
// its scale and draws its lines with that same range. The plain version works from pixel positions
// prepared beforehand, so its loop contains only clearing and drawing.
constexpr int kWidth = 1920, kHeight = 1080, kPlotRight = 1850;

// Slots beyond the table wrap round its seven colours: slot 8 gives the same colour as slot 1.
class Scheme : public IndexPaintHost {
 public:
  COLORREF SchemeColour(int slot) override {
    static const COLORREF colours[] = {RGB(0, 0, 0),     RGB(0, 255, 255), RGB(255, 60, 60), RGB(255, 255, 255),
                                       RGB(255, 255, 0), RGB(255, 0, 255), RGB(0, 255, 0)};
    return colours[slot % 7];
  }
};

struct Pane {
  RECT rect;
  std::unique_ptr<CVxIndex> ind;
};

// Owns everything the painters borrow: the colour host registered in the constructor, and the bar
// and time arrays that each PaneWindow points into. Those arrays must not grow after construction
// while a window is in use.
struct Scene {
  std::vector<KLineBar> bars;
  std::vector<std::uint32_t> times;
  STKNAME name{};
  std::vector<Pane> panes;
  Scheme scheme;
  EDibBitmap dib;
  HDC dc = nullptr;
  HBITMAP over = nullptr;

  Scene() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::EnsureQtApplication();
    SetIndexPaintHost(&scheme);
    name.priceDivisor = 100;
    name.decimals = 2;
    // A fixed seed makes the walk identical in every run, so figures from different runs compare
    // the same picture.
    std::uint32_t price = 350000, seed = 7;
    for (std::uint32_t i = 0; i < 2200; ++i) {
      seed = seed * 1103515245u + 12345u;
      const std::uint32_t open = price;
      // Moves the price by -1000 to +1000, that is up to 10.00 at the divisor of 100. The
      // arithmetic is unsigned, and a negative step comes out right through wrap-around.
      price = price + (seed >> 16) % 2001 - 1000;
      KLineBar b{};
      b.time = 1000 + i;
      b.open = open;
      b.close = price;
      // Built from the larger of open and close, and the low from the smaller, so the wick always
      // encloses the body.
      b.high = std::max(open, price) + (seed >> 8) % 500;
      b.low = std::min(open, price) - (seed >> 4) % 500;
      b.volume = static_cast<float>(1000 + (seed >> 12) % 9000);
      bars.push_back(b);
      times.push_back(b.time);
    }
    const char* formulas[] = {
        "K:C,KSTICK;MA5:MA(C,5);MA10:MA(C,10);MA20:MA(C,20);MA60:MA(C,60);",
        "VOL:VOL,VOLSTICK;M5:MA(VOL,5);M10:MA(VOL,10);",
        "DIF:EMA(C,12)-EMA(C,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;",
        "RSV:=(C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100;K:SMA(RSV,3,1);D:SMA(K,3,1);J:3*K-2*D;",
    };
    // The panes stack without gaps: 600 pixels for the price, then three of 160 that end at 1080.
    const int tops[] = {0, 600, 760, 920}, bottoms[] = {600, 760, 920, 1080};
    for (int i = 0; i < 4; ++i) {
      Pane p{{0, tops[i], kPlotRight, bottoms[i]}, std::make_unique<CVxIndex>()};
      CompileFormula(p.ind.get(), formulas[i], true);
      p.ind->AssignDefaultColors(3);
      CalculateIndex(p.ind.get(), 0, "CU1009", 7, 1, &name, bars.data(), static_cast<std::uint32_t>(bars.size()), false,
                     false);
      panes.push_back(std::move(p));
    }
    dc = CreateCompatibleDC(nullptr);
    // The size has to be set first, because the bitmap below is created over the canvas's own bits
    // and stride.
    dib.SetSize(dc, kWidth, kHeight);
    over = CreateBitmapOverBits(dib.GetBits(), kWidth, kHeight, dib.GetStride());
    SelectObject(dc, over);
  }

  // Shows the newest bars: with 300 visible of 2,200 the first index is 1900, with 2,000 it is
  // 200. A count above 2,200 would make the first index negative.
  PaneWindow Window(int visible) const {
    PaneWindow w;
    w.firstIndex = static_cast<std::int32_t>(times.size()) - visible;
    w.visibleCount = visible;
    w.times = times.data();
    w.timesCount = static_cast<std::uint32_t>(times.size());
    w.bars = bars.data();
    w.barCount = static_cast<std::uint32_t>(bars.size());
    return w;
  }
  // Splits one bar's slot into 70% body and 30% gap. For 300 bars the slot is about 6.17 pixels,
  // the body 4.32 and the gap 1.85. The count must not be zero.
  static void Slots(int visible, double& width, double& gap) {
    const double slot = static_cast<double>(kPlotRight) / visible;
    width = slot * 0.7;
    gap = slot - width;
  }

  void Frame(int visible) {
    std::memset(dib.GetBits(), 0, dib.GetImageSize());
    const PaneWindow w = Window(visible);
    double width, gap;
    Slots(visible, width, gap);
    const RECT labels{kPlotRight, 0, kWidth, kHeight};
    for (Pane& p : panes) {
      double low, high;
      // The range is worked out again in every frame and is part of the measured cost. A pane
      // without a range is skipped, since low and high are not initialised here.
      if (!GetIndexValueRange(p.ind.get(), p.rect, w, low, high, false, true)) continue;
      DrawIndexScale(p.ind.get(), dib, &p.rect, &labels, low, high, 0, 0, true, false, 1.0);
      DrawIndex(p.ind.get(), dib, &p.rect, w, width, gap, low, high, false, 1.0, true, false);
    }
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

void BM_IndexPaneFrame(benchmark::State& state) {
  Scene& scene = TheScene();
  const int visible = static_cast<int>(state.range(0));
  for (auto _ : state) {
    scene.Frame(visible);
    benchmark::DoNotOptimize(scene.dib.GetBits()[0]);
  }
}
BENCHMARK(BM_IndexPaneFrame)->Arg(300)->Arg(2000)->Unit(benchmark::kMillisecond);

// The anchor's scene, computed once: the same bars, lines and sticks as
// pixel positions.
struct PlainScene {
  std::vector<QRect> bodies;
  std::vector<QLine> wicks;
  std::vector<QRgb> bodyColours;
  std::vector<QPolygon> lines;
  std::vector<QRect> volumes;
  std::vector<QLine> sticks;
};

// Candles and volumes come from the scene's own bars, while sticks and polylines follow simple
// patterns that give a similar amount of drawing without the indicator values.
PlainScene MakePlain(int visible) {
  Scene& scene = TheScene();
  PlainScene plain;
  double width, gap;
  Scene::Slots(visible, width, gap);
  const std::size_t first = scene.bars.size() - visible;
  // Maps low to the bottom edge and high to 17 pixels below the top. A volume of 5,000 on the 0 to
  // 10,000 scale in the pane 600 to 760 lands at 760 - 71 = 689. High must differ from low.
  const auto y = [](double v, double low, double high, int top, int bottom) {
    return bottom - static_cast<int>((v - low) * (bottom - top - 17) / (high - low));
  };
  double low = 1e18, high = -1e18;
  for (std::size_t i = first; i < scene.bars.size(); ++i) {
    low = std::min(low, scene.bars[i].low / 100.0);
    high = std::max(high, scene.bars[i].high / 100.0);
  }
  for (int k = 0; k < visible; ++k) {
    const KLineBar& b = scene.bars[first + k];
    const int left = static_cast<int>((width + gap) * k + gap), right = left + static_cast<int>(width);
    const int yo = y(b.open / 100.0, low, high, 0, 600), yc = y(b.close / 100.0, low, high, 0, 600);
    // A QRect made from two points includes both corners, hence right - 1. The min and max put the
    // upper edge first for rising and falling bars alike, and equal prices still give a body one
    // pixel high.
    plain.bodies.emplace_back(QPoint(left, std::min(yo, yc)), QPoint(right - 1, std::max(yo, yc)));
    plain.bodyColours.push_back(b.close >= b.open ? qRgb(255, 60, 60) : qRgb(0, 255, 255));
    plain.wicks.emplace_back((left + right) / 2, y(b.high / 100.0, low, high, 0, 600), (left + right) / 2,
                             y(b.low / 100.0, low, high, 0, 600));
    plain.volumes.emplace_back(QPoint(left, y(b.volume, 0, 10000, 600, 760)), QPoint(right - 1, 759));
    // Sticks start at the middle of the third pane and end between 860 and 821, so they point both
    // down and up.
    plain.sticks.emplace_back((left + right) / 2, 840, (left + right) / 2, 840 - (k % 40) + 20);
  }
  // 4 MAs, 2 volume MAs, DIF and DEA, K, D and J: eleven polylines.
  for (int l = 0; l < 11; ++l) {
    QPolygon line;
    const int top = l < 4 ? 0 : (l < 6 ? 600 : (l < 8 ? 760 : 920));
    for (int k = 0; k < visible; ++k)
      line << QPoint(static_cast<int>((width + gap) * k + gap + width / 2), top + 30 + (k * 7 + l * 13) % 120);
    plain.lines.push_back(line);
  }
  return plain;
}

void BM_PlainQPainterFrame(benchmark::State& state) {
  const int visible = static_cast<int>(state.range(0));
  const bool batched = state.range(1) != 0;
  const PlainScene plain = MakePlain(visible);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::black);
    QPainter painter(&image);
    // Batching allows one pen and brush per call, so all bars share one colour here, while the
    // other branch switches to each bar's own colour.
    if (batched) {
      painter.setPen(QColor(255, 60, 60));
      painter.drawLines(plain.wicks.data(), static_cast<int>(plain.wicks.size()));
      painter.setBrush(QColor(255, 60, 60));
      painter.drawRects(plain.bodies.data(), static_cast<int>(plain.bodies.size()));
      painter.drawRects(plain.volumes.data(), static_cast<int>(plain.volumes.size()));
      painter.drawLines(plain.sticks.data(), static_cast<int>(plain.sticks.size()));
    } else {
      // The bar vectors were filled together, one entry per bar, so one index serves them all.
      for (std::size_t i = 0; i < plain.bodies.size(); ++i) {
        painter.setPen(QColor::fromRgb(plain.bodyColours[i]));
        painter.drawLine(plain.wicks[i]);
        painter.fillRect(plain.bodies[i], QColor::fromRgb(plain.bodyColours[i]));
        painter.fillRect(plain.volumes[i], QColor::fromRgb(plain.bodyColours[i]));
        painter.drawLine(plain.sticks[i]);
      }
    }
    painter.setPen(QColor(255, 255, 0));
    for (const QPolygon& line : plain.lines) painter.drawPolyline(line);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PlainQPainterFrame)
    ->Args({300, 0})
    ->Args({300, 1})
    ->Args({2000, 0})
    ->Args({2000, 1})
    ->Unit(benchmark::kMillisecond);

// A mouse move over the chart: every pane's indicator tested at one point
// that hits nothing (the whole list is walked).
void BM_HitTestIndexPerMove(benchmark::State& state) {
  Scene& scene = TheScene();
  const PaneWindow w = scene.Window(2000);
  double width, gap;
  Scene::Slots(2000, width, gap);
  // Ranges are found once, in pane order, so the loop below times the hit tests alone.
  std::vector<std::pair<double, double>> ranges;
  for (Pane& p : scene.panes) {
    double low = 0, high = 1;
    GetIndexValueRange(p.ind.get(), p.rect, w, low, high, false, true);
    ranges.emplace_back(low, high);
  }
  int x = 0;
  for (auto _ : state) {
    // Steps through 50 columns, 37 pixels apart, before repeating, and stays left of the label
    // strip.
    x = (x + 37) % kPlotRight;
    bool hit = false;
    for (std::size_t i = 0; i < scene.panes.size(); ++i) {
      Pane& p = scene.panes[i];
      // The |= does not short-circuit, so every pane is tested even after a hit.
      hit |= HitTestIndex(p.ind.get(), POINT{x, p.rect.top + 3}, p.rect, w, width, gap, ranges[i].first,
                          ranges[i].second, false);
    }
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_HitTestIndexPerMove)->Unit(benchmark::kMicrosecond);

}  // namespace
