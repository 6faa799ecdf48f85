// The quote board's redraw of one card per pushed quote, with 60 cards of a
// block on the board (goal: 50 us a card), beside a plain Qt program that
// paints the same card (four bands, five texts, a frame) with QPainter.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "MarketFixtures.h"
#include "OffscreenQt.h"
#include "TempInstallTree.h"
#include "app/TMFrame.h"
#include "app/board/QuoteBoard.h"
#include "market/TBlockGroup.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"

namespace {

// Builds a market of 60 instruments in a temporary install tree, loads it into the program-wide
// TDataIO and Settings, and shows it as one block on a frame's board. Both timing loops call the
// same static fixture, made on first use. One loop writes a price into the market's own quote
// record and has the board redraw that cell; the other paints a fixed layout straight into an
// image. Both walk the cards in a ring, so successive iterations land on different cards.
constexpr int kCards = 60;

struct BoardBench {
  BoardBench() {
    benchpages::StartOffscreenQt();
    Settings() = UtilSettings{};
    Settings().userFolder = tree.path("user") + "/";
    // Sizes cycle through 12, 14 and 16, the same three the plain Qt card uses.
    for (int i = 0; i < 16; ++i) Settings().fonts[i] = FontRecord{0, "Arial", 12 + (i % 3) * 2};
    for (int i = 0; i < 64; ++i) Settings().colors[i] = RGB(i * 4, 255 - i * 4, 128);
    std::vector<fixtures::NameDesc> names;
    for (int i = 0; i < kCards; ++i) names.push_back({0, 0, "C" + std::to_string(1000 + i), "N", 1, 1, 0, i});
    fixtures::MarketDesc market{0, 2, "F", "f", "ff", 8, kCards + 8, {fixtures::ClassDesc{}}};
    fixtures::WriteMkinfo(tree.path("cfg/mkinfo.cfg"), {market});
    fixtures::WriteNameTable(tree.path("data/f/nametbl.ff"), names);
    TDataIO::InitMarkets(true, 0);
    members.resize(kCards);
    for (int i = 0; i < kCards; ++i) members[i] = BlockMember{0, 0, static_cast<std::uint16_t>(i), 0, {}};
    block.memberCount = kCards;
    // The block borrows the vector's storage, so members must not be resized after this.
    block.members = members.data();
    block.inUse = 1;
    app::FrameParts parts;
    parts.loadIndexStores = [] {};
    frame = std::make_unique<app::TMFrame>(std::move(parts));
    frame->resize(1600, 2400);
    frame->SetQuoteColumns(3);
    frame->SetBoardBlock(&block, 1);
    frame->Board()->MeasureQuoteBoard();
    frame->SetQuoteBoardShown(true);
  }
  ~BoardBench() {
    // The frame goes first, while the market its board draws from still exists.
    frame.reset();
    TDataIO::DeleteMarkets();
  }
  // Declared first and so destroyed last: the directory outlasts the block and the frame.
  fixtures::TempInstallTree tree;
  std::vector<BlockMember> members;
  BlockRecord block{};
  std::unique_ptr<app::TMFrame> frame;
};

BoardBench& Fixture() {
  static BoardBench b;
  return b;
}

void BM_BoardCardRedrawPerQuote(benchmark::State& state) {
  BoardBench& b = Fixture();
  app::QuoteBoard& board = *b.frame->Board();
  STKREAL* quotes = TDataIO::Market(0)->Quotes();
  int i = 0;
  for (auto _ : state) {
    quotes[i].last = 3000 + static_cast<std::uint32_t>(state.iterations() % 97);
    // The cell is named by the same index as the record just written, so the write has to come
    // first.
    board.RedrawCell(STKPTR(0, 0, static_cast<std::uint16_t>(i)));
    benchmark::DoNotOptimize(board.Image().constBits());
    i = (i + 1) % kCards;
  }
  state.counters["cards_shown"] = board.Columns() * board.Rows();
}
BENCHMARK(BM_BoardCardRedrawPerQuote)->Unit(benchmark::kMicrosecond);

// The same card painted by a plain Qt program.
void BM_PlainQtCard(benchmark::State& state) {
  // Called for its side effect: Qt must be running before fonts and text are used, even when this
  // benchmark runs alone.
  Fixture();
  // Three columns by 20 rows of 120x100 cells hold exactly 60 cards; a larger kCards needs a
  // taller image.
  QImage image(3 * 120, 20 * 100, QImage::Format_RGB32);
  QFont name("Arial"), small("Arial"), large("Arial");
  name.setPixelSize(12);
  small.setPixelSize(14);
  large.setPixelSize(16);
  int i = 0;
  for (auto _ : state) {
    // Card 7, for example, is column 1, row 2, at (120, 200).
    const QRect cell((i % 3) * 120, (i / 3) * 100, 120, 100);
    QPainter p(&image);
    // The bands' heights, 20 + 20 + 30 + 30, fill the 100-pixel cell, so nothing of the previous
    // round shows through.
    p.fillRect(cell.left(), cell.top(), cell.width(), 20, QColor(0, 0, 120));
    p.fillRect(cell.left(), cell.top() + 20, cell.width(), 20, QColor(0, 90, 0));
    p.fillRect(cell.left(), cell.top() + 40, cell.width(), 30, QColor(0, 0, 120));
    p.fillRect(cell.left(), cell.top() + 70, cell.width(), 30, QColor(0, 90, 0));
    p.setPen(Qt::yellow);
    p.setFont(name);
    p.drawText(QRect(cell.left(), cell.top(), cell.width(), 20), Qt::AlignCenter, QStringLiteral("N"));
    p.drawText(QRect(cell.left(), cell.top() + 20, cell.width(), 20), Qt::AlignCenter, QStringLiteral("10:00:00"));
    p.setFont(small);
    p.drawText(QRect(cell.left(), cell.top() + 40, 60, 30), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("30"));
    p.setFont(large);
    p.drawText(QRect(cell.left() + 60, cell.top() + 40, 60, 30), Qt::AlignLeft | Qt::AlignBottom,
               QString::number(state.iterations() % 97));
    p.setFont(name);
    p.drawText(QRect(cell.left(), cell.top() + 70, 60, 30), Qt::AlignCenter, QStringLiteral("L:2990"));
    p.drawText(QRect(cell.left() + 60, cell.top() + 70, 60, 30), Qt::AlignCenter, QStringLiteral("H:3100"));
    p.setPen(Qt::magenta);
    // A one-pixel outline extends a pixel past the rectangle's width and height; the adjustment
    // keeps it inside the cell.
    p.drawRect(cell.adjusted(0, 0, -1, -1));
    benchmark::DoNotOptimize(image.constBits());
    i = (i + 1) % kCards;
  }
}
BENCHMARK(BM_PlainQtCard)->Unit(benchmark::kMicrosecond);

}  // namespace
