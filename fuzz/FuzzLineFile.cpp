// The drawn-line file linerec.dat laid out on a chart. Input: one byte
// choosing the chart (bit 0: the instrument whose code fills its whole
// field; bits 1-2: the period; bit 3: a chart of three bars instead of 300),
// then the file. The chart's objects are loaded, each is given its pane's
// geometry, laid out, drawn into a picture and hit-tested; then they are
// saved and loaded again and must come back the same, in the same order.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzParts.h"
#include "kline/DrawLine.h"
#include "kline/LineRecords.h"
#include "platform/files/SaveFile.h"
#include "platform/painting/Gdi.h"
#include "platform/qt/QtApplication.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
const RECT kPanes[3] = {{0, 20, 760, 300}, {0, 320, 760, 420}, {0, 440, 760, 560}};
const double kScales[3][2] = {{400, 800}, {0, 1e4}, {-50, 50}};

struct Environment {
  std::string folder;
  std::vector<std::uint32_t> times;
  std::vector<KLineBar> bars;
  HDC dc = nullptr;
  Environment() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::EnsureQtApplication();
    folder = fuzzing::MakeFolder("lines");
    for (int i = 0; i < 300; ++i) {
      times.push_back(1000 + 2 * i);
      KLineBar b{};
      b.time = times.back();
      b.close = 500 + (i * 37) % 200;
      b.open = b.close - 5;
      b.high = b.close + 20;
      b.low = b.close - 20;
      bars.push_back(b);
    }
    dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, CreateCompatibleBitmap(dc, kWidth, kHeight));
    SetLineTextPrompt([](TLine&) { return false; });
  }
};

void LayOut(Environment& env, TLine& line, int bars) {
  const int pane = line.context.pane;
  const int first = bars > 100 ? bars - 120 : 0;
  CopyChartGeometry(line.context, pane, STKPTR(), env.times.data(), bars, env.bars.data(), bars, first, bars - first,
                    kPanes[pane], kScales[pane][0], kScales[pane][1], 5, 1, 1, 2);
  line.LayoutAndDraw(env.dc, true);
  for (const POINT p : {POINT{10, 30}, POINT{400, 200}, POINT{line.anchors[0].x, line.anchors[0].y}}) {
    line.HitTest(p.x, p.y);
    POINT q = p;
    line.ClampToPlot(q, true);
  }
}

bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameObject(const TLine& a, const TLine& b) {
  if (a.kind != b.kind || a.context.pane != b.context.pane || a.colour != b.colour) return false;
  for (int i = 0; i < a.anchorCount; ++i) {
    if (a.anchors[i].time != b.anchors[i].time || !SameFloat(a.anchors[i].price, b.anchors[i].price)) return false;
  }
  return a.kind != kLineText || (std::memcmp(a.text, b.text, sizeof a.text) == 0 && a.fontHeight == b.fontHeight &&
                                 a.style == b.style && std::memcmp(a.fontName, b.fontName, sizeof a.fontName) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Environment env;
  if (size < 1) return 0;
  LineChart chart;
  chart.market = "fu";
  chart.code = (data[0] & 1) ? "ABCDEFG" : "IF2603";
  chart.period = data[0] >> 1 & 3;
  chart.paneNames = {"KLINE", "VOL", "MACD"};
  const int bars = (data[0] & 8) ? 3 : 300;
  const std::string path = env.folder + "/linerec.dat";
  std::remove((path + ".bad").c_str());
  if (!platform::SaveFileContents(path, std::string(reinterpret_cast<const char*>(data + 1), size - 1))) return 0;

  const std::vector<std::unique_ptr<TLine>> lines = LoadDrawnLines(path, chart);
  if (lines.size() > static_cast<std::size_t>(kMaxLines)) __builtin_trap();
  for (const auto& line : lines) {
    if (line->context.pane < 0 || line->context.pane >= 3) __builtin_trap();
    LayOut(env, *line, bars);
  }

  if (!SaveDrawnLines(path, chart, lines)) return 0;
  const std::vector<std::unique_ptr<TLine>> again = LoadDrawnLines(path, chart);
  if (again.size() != lines.size()) __builtin_trap();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!SameObject(*lines[i], *again[i])) __builtin_trap();
  }
  return 0;
}
