// Drawn chart objects: one refresh of 128 mixed objects (every kind in turn)
// over a chart of 15,000 bars, each object given the pane geometry, mapped
// from bar time and price and drawn, against QPainter drawing the same
// segments in XOR on a QImage; and a save of the drawn-line file holding
// 10,000 records, against QSaveFile writing the same bytes.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "kline/LineRecords.h"
#include "market/UtilSettings.h"
#include "platform/files/SaveFile.h"
#include "platform/painting/Gdi.h"
#include "platform/qt/QtApplication.h"

namespace {

constexpr int kBars = 15000;
constexpr int kObjects = 128;
constexpr int kWidth = 1600, kHeight = 900;
// The plot is 1540 by 860 pixels inside the 1600 by 900 picture, leaving margins at the top, right
// and bottom.
constexpr RECT kPlot{0, 20, 1540, 880};

// Builds the chart and places its objects by simulated clicks. The constructor also changes
// process-wide settings, the text prompt and the snap switch, so building it affects other code
// that runs in the same process.
struct Scene {
  std::vector<std::uint32_t> times;
  std::vector<KLineBar> bars;
  std::vector<std::unique_ptr<TLine>> lines;
  CLineContext context;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  QImage anchor{kWidth, kHeight, QImage::Format_RGB32};
  std::vector<QLine> segments;  // what the objects drew, for the anchor

  Scene() {
    platform::EnsureQtApplication();
    Settings().colors[0] = RGB(0, 0, 0);
    Settings().colors[34] = RGB(255, 255, 0);
    for (int i = 0; i < kBars; ++i) {
      times.push_back(1000 + i);
      KLineBar b{};
      b.time = 1000 + i;
      // Closes run from 500 to 699, so highs and lows stay within 480 to 719, inside the 400 to
      // 800 passed to CopyChartGeometry.
      b.close = 500 + (i * 37) % 200;
      b.high = b.close + 20;
      b.low = b.close - 20;
      bars.push_back(b);
    }
    // The last 256 bars are on view, starting at index 14744.
    const int first = kBars - 256;  // zoom 16: pitch 6
    CopyChartGeometry(context, 0, STKPTR(), times.data(), kBars, bars.data(), kBars, first, 256, kPlot, 400, 800, 5, 1,
                      1, 2);
    // Installed before the objects are placed, so a request for text is answered at once with a
    // fixed word and nothing waits for a person.
    SetLineTextPrompt([](TLine& l) {
      std::strcpy(l.text, "level");
      return true;
    });
    SetLineSnap(false);
    for (int i = 0; i < kObjects; ++i) {
      // The 128 objects are four full rounds of 26 kinds plus 24 more. The first 26 entries of
      // lines follow the order of kLineKinds, and BM_OneObjectByKind relies on that.
      auto line = CreateLineByType(kLineKinds[i % 26]);
      line->context = context;
      // The bar lies 10 to 159 places after the first visible one, well within the 256 on view,
      // and y0 runs from 200 to 699. Object 1 sits on bar first + 17 at y = 213.
      const int x0 = SlotX(context, first + 10 + (i * 7) % 150), y0 = 200 + (i * 13) % 500;
      line->OnMouseDown(x0, y0, nullptr);
      // Objects with two anchors get a second click, 60 to 99 pixels to the right and at most 80
      // pixels up or 79 down.
      if (line->anchorCount == 2) line->OnMouseDown(x0 + 60 + i % 40, y0 - 80 + (i * 11) % 160, nullptr);
      line->MeasureText();
      lines.push_back(std::move(line));
      // line is empty after the move, so the object is reached through the vector from here on.
      const TLine& l = *lines.back();
      // Joins the first anchor to the last. With a single anchor both ends are the same point.
      segments.emplace_back(l.anchors[0].x, l.anchors[0].y, l.anchors[l.anchorCount - 1].x,
                            l.anchors[l.anchorCount - 1].y);
      // Derived points are taken in pairs, and an odd one at the end is left out: five points give
      // the segments 0-1 and 2-3.
      for (int k = 0; k + 1 < l.derivedCount; k += 2)
        segments.emplace_back(l.derived[k].x, l.derived[k].y, l.derived[k + 1].x, l.derived[k + 1].y);
    }
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, kWidth, kHeight);
    SelectObject(dc, bitmap);
  }
};

Scene& TheScene() {
  // Built on the first call and shared by the benchmarks that draw. They fetch it before their
  // loops, so the building is not timed.
  static Scene s;
  return s;
}

void BM_RefreshOf128ObjectsOver15000Bars(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    for (auto& line : s.lines) {
      line->context = s.context;
      line->LayoutAndDraw(s.dc, false);
    }
  }
  state.counters["objects"] = kObjects;
}
BENCHMARK(BM_RefreshOf128ObjectsOver15000Bars)->Unit(benchmark::kMicrosecond);

// One object of each kind alone (argument: its place in the palette), to see
// which kinds a refresh spends its time on.
void BM_OneObjectByKind(benchmark::State& state) {
  Scene& s = TheScene();
  TLine& line = *s.lines[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    line.context = s.context;
    line.LayoutAndDraw(s.dc, false);
  }
  state.counters["kind"] = line.kind;
}
BENCHMARK(BM_OneObjectByKind)->DenseRange(0, 25)->Unit(benchmark::kMicrosecond);

void BM_QtXorSegmentsOfTheSameScene(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    QPainter p(&s.anchor);
    // XOR drawing undoes itself: a second pass over the same segments restores the pixels the
    // first one changed.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QColor(255, 255, 0));
    p.drawLines(s.segments.data(), static_cast<int>(s.segments.size()));
  }
  state.counters["segments"] = static_cast<double>(s.segments.size());
}
BENCHMARK(BM_QtXorSegmentsOfTheSameScene)->Unit(benchmark::kMicrosecond);

// 10,000 records of 100 other charts, then one chart's 128 objects replaced.
struct FileScene {
  QTemporaryDir dir;
  std::string path;
  LineChart chart;
  std::string bytes;
  FileScene() {
    path = dir.filePath("linerec.dat").toStdString();
    chart.market = "SHFE";
    chart.code = "cu2501";
    chart.period = 5;
    chart.paneNames = {"K"};
    // 9,872 records leave room for the chart's 128 objects to bring the file to 10,000.
    std::vector<LKEEPER> records(10000 - kObjects);
    for (std::size_t i = 0; i < records.size(); ++i) {
      LKEEPER& r = records[i];
      // The records go to the file as raw memory, so the fields not set below must have a fixed
      // value.
      std::memset(&r, 0, sizeof r);
      // The codes run from c0000 to c0099 and none equals cu2501, so these records do not belong
      // to the chart being saved.
      std::snprintf(r.code, sizeof r.code, "c%04zu", i % 100);
      std::strcpy(r.market, "SHFE");
      std::strcpy(r.pane, "K");
      r.period = 5;
      r.kind = kLineSegment;
    }
    // File layout: four tag bytes, a four-byte record count in the machine's byte order, then the
    // records one after another. The count must match the number of records appended.
    bytes.assign("KSL6", 4);
    const auto count = static_cast<std::uint32_t>(records.size());
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    bytes.append(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(LKEEPER));
    platform::SaveFileContents(path, bytes);
  }
};

void BM_SaveDrawnLinesOf10000Records(benchmark::State& state) {
  Scene& s = TheScene();
  // The library may call this function several times. As a static, the file is prepared once, and
  // its folder lasts until the program ends.
  static FileScene f;
  for (auto _ : state) SaveDrawnLines(f.path, f.chart, s.lines);
  std::vector<LKEEPER> records;
  // Reads the last save back, so the reported count shows what really reached the file: 10,000
  // when the 128 objects stand beside the other 9,872 records.
  ReadLineRecords(f.path, &records);
  state.counters["records"] = static_cast<double>(records.size());
}

void BM_QSaveFileOfTheSameBytes(benchmark::State& state) {
  // This is a separate static with its own temporary folder, so the two save benchmarks never
  // write the same file.
  static FileScene f;
  // Adds zero bytes for the 128 objects, because the plain writer depends on the size and not on
  // the content.
  const std::string bytes = f.bytes + std::string(kObjects * sizeof(LKEEPER), '\0');
  for (auto _ : state) {
    QSaveFile file(QString::fromStdString(f.path));
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // commit moves the finished temporary file over the target, so each pass pays for a full
    // replacement.
    file.commit();
  }
}

}  // namespace

BENCHMARK(BM_SaveDrawnLinesOf10000Records)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QSaveFileOfTheSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
