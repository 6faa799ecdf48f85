// The page's list views painted whole at 1920x1080: the ranking view's nine
// panes over a 600-instrument block, the news list, the exchange notices and
// the F10 text, each beside a plain Qt program that paints the same texts,
// boxes and lines with one QPainter on a QImage of the same size.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "MarketFixtures.h"
#include "OneViewPage.h"
#include "TempInstallTree.h"
#include "info/InfoViews.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "platform/text/GbkCodec.h"
#include "quotes/QuoteFields.h"
#include "quotes/QuoteViewHost.h"
#include "quotes/RankingPanes.h"
#include "quotes/TInteSort.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kInstruments = 600;
constexpr int kLines = 60;

// A COLORREF keeps red in its lowest byte and blue in the third, so 0x0000FF becomes QColor(255,
// 0, 0).
QColor Q(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
QString U(const std::string& gbk) { return QString::fromStdString(platform::GbkToUtf8(gbk)); }

class RankingHost : public QuoteViewHost {
 public:
  // The host keeps ownership and callers get a plain pointer, which is null until the fixture has
  // loaded the blocks.
  TBlockGroup* Blocks() override { return blocks.get(); }
  bool HasMarketRight(int, int) override { return true; }
  std::unique_ptr<TBlockGroup> blocks;
};

// The six ranking answers for the block, records in block order.
void WriteAnswers(const std::string& folder) {
  std::filesystem::create_directories(folder);
  for (int type = 1; type <= 6; ++type) {
    // The record length depends on the type: 15 bytes for type 3, 8 for type 5 and 11 for the
    // rest. Byte 0 stays zero, the index takes bytes 1 and 2, and floats follow at 3, 7 and 11 as
    // far as the length allows; in the 8-byte record the last byte stays zero too.
    const int size = type == 3 ? 15 : type == 5 ? 8 : 11;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) * kInstruments, 0);
    for (int i = 0; i < kInstruments; ++i) {
      std::uint8_t* r = bytes.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(size);
      const std::uint16_t index = static_cast<std::uint16_t>(i);
      // The fields lie at odd offsets, so they are copied bytewise rather than stored through a
      // typed pointer.
      std::memcpy(r + 1, &index, 2);
      // The factor 37 scatters the values, so the records in block order are not sorted by them: i
      // = 1 gives 103.7, i = 5 gives 118.5 and i = 6 falls back to 102.2. The range is 100.0 to
      // 119.9.
      const float a = 100.0f + static_cast<float>((i * 37) % 200) / 10, b = 100.0f,
                  c = 50.0f + static_cast<float>(i % 9);
      std::memcpy(r + 3, &a, 4);
      if (size >= 11) std::memcpy(r + 7, &b, 4);
      if (size == 15) std::memcpy(r + 11, &c, 4);
    }
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before ReadAnswer opens it.
    std::ofstream(folder + "/answer" + std::to_string(type), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

struct ViewsBench {
  ViewsBench() {
    benchpages::StartViewBench(tree.path("user") + "/");
    // Every font slot gets the 14 pixels that QtPage also uses, so that the views and their
    // anchors draw text of the same size.
    for (int i = 0; i < kFontSlots; ++i) {
      Settings().fonts[i].size = 14;
      const std::string face = platform::GBK("宋体");
      std::memcpy(Settings().fonts[i].face, face.data(), face.size());
    }
    std::vector<fixtures::NameDesc> names;
    for (int i = 0; i < kInstruments; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "%06d", 600000 + i);
      names.push_back({0, 1, code, platform::GBK("股票") + std::to_string(i), 100, 100, 2, i});
    }
    fixtures::MarketDesc market{
        0, 1, "S", "s", "ss", 8, kInstruments + 8, {fixtures::ClassDesc{}, fixtures::ClassDesc{}}};
    fixtures::WriteMkinfo(tree.path("cfg/mkinfo.cfg"), {market});
    fixtures::WriteNameTable(tree.path("data/s/nametbl.ss"), names);
    // Must come after both files are written. Any result but 1 leaves ok false and the views
    // unbuilt, and the benchmarks then skip instead of touching them.
    ok = TDataIO::InitMarkets(true, 0) == 1;
    if (!ok) return;
    STKREAL* q = TDataIO::Market(0)->Quotes();
    for (int i = 0; i < kInstruments; ++i) {
      q[i].prevSettle = q[i].prevClose = 10000;
      // Spreads the last prices from 9000 up to at most 10999 around the previous close of 10000.
      // As 37 shares no factor with 2000, all 600 prices differ.
      q[i].last = 9000 + static_cast<std::uint32_t>((i * 37) % 2000);
      q[i].volume = static_cast<float>(1000 + i);
    }
    host.blocks = std::make_unique<TBlockGroup>();
    host.blocks->ReloadBlocks();
    // Installed before the views are built and withdrawn in the destructor after they are gone.
    SetQuoteHost(&host);
    WriteAnswers(tree.path("user"));

    ranking = std::make_unique<benchpages::OneViewPage>(
        VIEW_RANKING, [](const ViewBuildArgs& a) { return new TInteSort(a); }, kWidth, kHeight, STKPTR(0, 1, 0));
    if (auto* v = ranking->As<TInteSort>()) {
      // The block of the market's second class (the market's block is 0, its classes follow).
      v->HandleCommand(1, STKPTR(0, 1, 0), 2, 0);
      v->FormResize();
      // ReadAnswer stands on the left of the &&, so all six files are read even when an earlier
      // one has failed, and one failure is enough to clear ok.
      for (int type = 1; type <= 6; ++type)
        ok = v->ReadAnswer(tree.path("user") + "/answer" + std::to_string(type), type) && ok;
    }

    news = std::make_unique<benchpages::OneViewPage>(
        VIEW_NEWS, [](const ViewBuildArgs& a) { return new info::TMsgForm(a); }, kWidth, kHeight, STKPTR(0, 1, 0));
    notes = std::make_unique<benchpages::OneViewPage>(
        VIEW_NOTICE, [](const ViewBuildArgs& a) { return new info::TZQNote(a); }, kWidth, kHeight, STKPTR(0, 1, 0));
    f10 = std::make_unique<benchpages::OneViewPage>(
        VIEW_F10, [](const ViewBuildArgs& a) { return new info::TTextForm(a); }, kWidth, kHeight, STKPTR(0, 1, 0));
    // The three views get the same 60 lines. At 20 pixels a row that makes 1200 pixels, more than
    // the page height, so the painted page is full to the bottom.
    for (int i = 0; i < kLines; ++i) {
      char line[96];
      std::snprintf(line, sizeof line, "12/%02d %02d:%02d %s%d", 1 + i % 28, 9 + i % 6, i % 60,
                    platform::GBK("螺纹钢早盘震荡走高").c_str(), i);
      if (auto* v = news->As<info::TMsgForm>()) v->lines.push_back({line, i});
      if (auto* v = notes->As<info::TZQNote>()) v->lines.push_back({line, i});
      if (auto* v = f10->As<info::TTextForm>()) v->textLines.push_back(line);
    }
    if (auto* v = f10->As<info::TTextForm>()) {
      const char* titles[3] = {"公司概况", "财务分析", "股东研究"};
      for (int i = 0; i < 3; ++i) {
        const std::string t = platform::GBK(titles[i]);
        // An index entry is 256 bytes with its title at byte 11, so the second title starts at
        // byte 267. The F10 anchor gets its titles from the view through EntryTitle.
        std::memcpy(v->index + i * 256 + 11, t.data(), t.size());
      }
    }
    // Checking the concrete types here lets the benchmarks dereference the As results of these
    // three views after testing ok alone.
    ok = ok && news->As<info::TMsgForm>() != nullptr && notes->As<info::TZQNote>() != nullptr &&
         f10->As<info::TTextForm>() != nullptr;
  }
  // The pages go first, while the quote host and the market data they were built on still exist;
  // only then is the host withdrawn and the markets deleted.
  ~ViewsBench() {
    ranking.reset();
    news.reset();
    notes.reset();
    f10.reset();
    SetQuoteHost(nullptr);
    TDataIO::DeleteMarkets();
  }

  // Declared first, so it is destroyed last, after the destructor body has closed the pages and
  // deleted the markets.
  fixtures::TempInstallTree tree;
  bool ok = false;
  RankingHost host;
  std::unique_ptr<benchpages::OneViewPage> ranking, news, notes, f10;
};

ViewsBench& Fixture() {
  // Built at the first call and shared by every benchmark of this file, which keeps the costly
  // set-up out of the timed loops. A failed build is not tried again: ok stays false and each
  // benchmark skips.
  static ViewsBench b;
  return b;
}

QFont ViewFont(int pixels) {
  QFont f(U(platform::GBK("宋体")));
  // A size in pixels, unlike one in points, does not change with the screen's resolution.
  f.setPixelSize(pixels);
  return f;
}

// ---------------------------------------------------------------- ranking

void BM_RankingViewPaint(benchmark::State& state) {
  ViewsBench& b = Fixture();
  if (!b.ok) return state.SkipWithError("scene");
  TInteSort& v = *b.ranking->As<TInteSort>();
  for (auto _ : state) v.PaintView();
  state.counters["rows_per_pane"] = v.RowsPerPane();
  state.counters["items"] = static_cast<double>(v.Pane(0).items.size());
}
BENCHMARK(BM_RankingViewPaint)->Unit(benchmark::kMicrosecond);

// The same nine framed panes: caption, then name, price and value per row.
void BM_QtRankingPanes(benchmark::State& state) {
  ViewsBench& b = Fixture();
  if (!b.ok) return state.SkipWithError("scene");
  TInteSort& v = *b.ranking->As<TInteSort>();
  // Row height, row count, pane rectangles and items are all taken from the real view, so the
  // anchor draws the same amount in the same places.
  const int h = v.RowHeight(), rows = v.RowsPerPane();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  const QFont font = ViewFont(v.FontSize());
  for (auto _ : state) {
    // A new painter for each pass, as a paint cycle would have; the fill below covers what the
    // previous pass left in the reused image.
    QPainter p(&image);
    p.setFont(font);
    p.fillRect(image.rect(), Q(SchemeColor(17)));
    for (int pane = 0; pane < kRankingPaneCount; ++pane) {
      const RECT r = v.PaneRect(pane);
      const QRect box(r.left, r.top, r.right - r.left, r.bottom - r.top);
      // Flipping all 24 colour bits gives a frame that stands out from the background: black turns
      // into white.
      p.setPen(Q(SchemeColor(17) ^ 0xFFFFFF));
      // drawRect with a one-pixel pen reaches one pixel past the given width and height, so the
      // box is shrunk to keep the right and bottom edges inside the pane.
      p.drawRect(box.adjusted(0, 0, -1, -1));
      p.drawText(QRect(box.left(), box.top(), box.width(), h), Qt::AlignCenter,
                 QString::fromUtf8(RankingPane(pane).caption));
      const auto& items = v.Pane(pane).items;
      const int third = box.width() / 3;
      // Stops at whichever ends first, the rows that fit in a pane or the items it has, so a short
      // list is not read past its end.
      for (int i = 0; i < rows && i < static_cast<int>(items.size()); ++i) {
        const RankingItem& it = items[static_cast<std::size_t>(i)];
        // The caption takes the first row, so item 0 starts one row height below the top of the
        // box.
        const int y = box.top() + h * (i + 1);
        p.setPen(Q(SchemeColor(47)));
        // The name is converted from GBK inside the timed loop, whereas the list anchors convert
        // their texts once beforehand.
        p.drawText(QRect(box.left() + 2, y, third, h), Qt::AlignLeft | Qt::AlignVCenter, U(it.name));
        p.setPen(Q(SchemeColor(21)));
        p.drawText(QRect(box.left() + third, y, third, h), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(it.price, 'f', 2));
        p.setPen(Q(SchemeColor(19)));
        p.drawText(QRect(box.left() + 2 * third, y, third - 2, h), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(it.value, 'f', 2));
      }
    }
  }
  benchmark::DoNotOptimize(image.constBits());
}
BENCHMARK(BM_QtRankingPanes)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- information views

void PaintView(info::InfoPaneView& v) {
  // The device context is fetched and released on each call, so its cost is part of the measured
  // paint.
  HDC dc = GetDC(v.Handle());
  v.PaintTo(dc);
  ReleaseDC(v.Handle(), dc);
}

// The list or text rows as the panes lay them out: 20-pixel rows.
void QtRows(QPainter& p, const std::vector<QString>& rows, int top, int x, COLORREF colour) {
  p.setPen(Q(colour));
  // Rows starting below the page are left out: from top 44 the last one drawn is i = 51, at 1064.
  // drawText takes a baseline, hence the added 3 + 14, which puts the first text at 61.
  for (std::size_t i = 0; i < rows.size() && top + static_cast<int>(i) * 20 < kHeight; ++i)
    p.drawText(x, top + static_cast<int>(i) * 20 + 3 + 14, rows[i]);
}

std::vector<QString> Texts(const std::vector<info::NewsLine>& lines) {
  std::vector<QString> out;
  for (const auto& l : lines) out.push_back(U(l.text));
  return out;
}

// One information view painted whole through its window's device context.
void BM_InfoViewPaint(benchmark::State& state, std::unique_ptr<benchpages::OneViewPage> ViewsBench::*scene) {
  ViewsBench& b = Fixture();
  if (!b.ok) return state.SkipWithError("scene");
  // The member pointer picks the page, and the brackets are needed because -> binds tighter than
  // .*. The three views share the base InfoPaneView, so one body serves them all.
  auto* view = (b.*scene)->As<info::InfoPaneView>();
  for (auto _ : state) PaintView(*view);
}
// Only a pointer to member is captured, so registering the benchmark before main does not build
// the fixture.
BENCHMARK_CAPTURE(BM_InfoViewPaint, News, &ViewsBench::news)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_InfoViewPaint, Notices, &ViewsBench::notes)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_InfoViewPaint, F10, &ViewsBench::f10)->Unit(benchmark::kMicrosecond);

// The anchors' page: the background, the header the caller draws, then the
// rows from `top` (a list's first row under its selection bar).
template <typename Header>
void QtPage(benchmark::State& state, Header header, const std::vector<QString>& rows, int top, int x, COLORREF colour,
            bool selection) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  const QFont font = ViewFont(14);
  for (auto _ : state) {
    QPainter p(&image);
    p.setFont(font);
    p.fillRect(image.rect(), Q(Settings().colors[26]));
    // The caller's header is drawn in every pass and is therefore timed; the painter already has
    // its font, so a header can measure text with it.
    header(p);
    // Filled before the rows so that the first text lies on top of it. The XOR flips one bit in
    // each channel: 0xFFFFFF gives a bar of 0xBFBFBF.
    if (selection) p.fillRect(0, top, kWidth, 20, Q(colour ^ 0x404040));
    QtRows(p, rows, top, x, colour);
  }
  benchmark::DoNotOptimize(image.constBits());
}

void BM_QtNewsList(benchmark::State& state) {
  ViewsBench& b = Fixture();
  if (!b.ok) return state.SkipWithError("scene");
  const info::TMsgForm& v = *b.news->As<info::TMsgForm>();
  std::vector<QString> tabs;
  for (const auto& t : v.tabs) tabs.push_back(U(t.name));
  const auto header = [&](QPainter& p) {
    p.setPen(Q(Settings().colors[56]));
    int x = 4;
    for (const QString& t : tabs) {
      p.drawText(x, 17, t);
      // Each tab starts 12 pixels after the measured end of the one before, so the positions
      // follow the text widths.
      x += p.fontMetrics().horizontalAdvance(t) + 12;
    }
    p.setPen(Q(Settings().colors[58]));
    p.drawText(4, 38, QString::fromUtf8(" 全部 "));
  };
  QtPage(state, header, Texts(v.lines), 44, 4, Settings().colors[27], true);
}
BENCHMARK(BM_QtNewsList)->Unit(benchmark::kMicrosecond);

void BM_QtNoticeList(benchmark::State& state) {
  ViewsBench& b = Fixture();
  if (!b.ok) return state.SkipWithError("scene");
  const auto header = [](QPainter& p) {
    p.setPen(Q(Settings().colors[58]));
    p.drawText(8, 18, QString::fromUtf8("● 上海信息   ○ 深圳信息"));
  };
  QtPage(state, header, Texts(b.notes->As<info::TZQNote>()->lines), 23, 4, Settings().colors[27], true);
}
BENCHMARK(BM_QtNoticeList)->Unit(benchmark::kMicrosecond);

// The header's two rows of item boxes with the name, code and titles, the
// line under them, and the text.
void BM_QtF10Text(benchmark::State& state) {
  ViewsBench& b = Fixture();
  if (!b.ok) return state.SkipWithError("scene");
  const info::TTextForm& v = *b.f10->As<info::TTextForm>();
  std::vector<QString> rows;
  for (const std::string& s : v.textLines) rows.push_back(U(s));
  std::vector<QString> titles;
  for (int i = 0; i < 3; ++i) titles.push_back(U(v.EntryTitle(i)));
  // (1920 - 200) / 75 rounds down to 22 boxes a row; the last starts at 95 + 75 * 21 = 1670 and
  // ends well inside the page.
  const int columns = (kWidth - 200) / 75;
  const auto header = [&](QPainter& p) {
    p.setPen(Q(Settings().colors[58]));
    for (int j = 0; j < columns; ++j) {
      // One pixel wider than the step of 75, so neighbouring boxes overlap at their edges and
      // leave no gap.
      p.drawRect(95 + 75 * j, 2, 76, 24);
      p.drawRect(95 + 75 * j, 25, 76, 25);
    }
    p.drawRect(10, 2, 75, 24);
    p.drawRect(10, 25, 75, 25);
    p.drawText(QRect(10, 2, 75, 24), Qt::AlignCenter, QStringLiteral("600000"));
    for (int i = 0; i < 3; ++i)
      p.drawText(QRect(95 + 75 * i, 2, 75, 24), Qt::AlignCenter, titles[static_cast<std::size_t>(i)]);
    p.setPen(Q(Settings().colors[45]));
    p.drawLine(0, 56, kWidth, 56);
  };
  QtPage(state, header, rows, 65, 12, Settings().colors[45], false);
}
BENCHMARK(BM_QtF10Text)->Unit(benchmark::kMicrosecond);

}  // namespace
