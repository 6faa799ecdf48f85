// The quote list in the running program against the test quote service: the
// default page's list filled from the service, a pushed quote changing and
// lighting its cell, a sort by 幅度% following the service's ranking, and a
// picture of the main window with the list.
#include "QuoteServiceFrame.h"
#include "app/menus/MainMenu.h"
#include "quotes/ReportColumns.h"
#include "quotes/ReportGrid.h"
#include "quotes/TReport.h"
#include "quoteserver/QuoteServer.h"

namespace {

class QuoteListRunTest : public apptest::QuoteServiceFrameTest {
 protected:
  TReport* List() { return FirstView<TReport>(); }
  int ColumnOf(const TReport& r, int id) {
    for (uint32_t c = 0; c < r.m_Attr.columnCount; ++c)
      if (r.m_Attr.columns[c] == id) return static_cast<int>(c);
    return -1;
  }
  double Field(const ReportRow& row, int column) {
    double v = 0;
    GetQuoteFieldValue(RowInstrument(row), column, &v);
    return v;
  }
};

TEST_F(QuoteListRunTest, DefaultPageListFillsLightsAPushedQuoteAndFollowsTheRanking) {
  TReport* r = List();
  ASSERT_NE(r, nullptr) << "the default page's pane is the real quote list";
  ASSERT_FALSE(r->Failed());
  ASSERT_GT(r->RowCount(), 2) << "rows from the service's market tables";
  const int lastCol = ColumnOf(*r, kColLast);
  ASSERT_GE(lastCol, 0);

  // The list subscribes its visible rows; the service's pushed quotes fill
  // the price cells and light the changed ones.
  ReportRow* rows = const_cast<ReportRow*>(r->RowEntries());
  const int shown = std::min(r->RowCount(), r->Model().VisibleRowCount());
  int litRow = -1;
  ASSERT_TRUE(Pump([&] {
    for (int i = 0; i < shown && litRow < 0; ++i)
      if (r->IsRowFlashing(rows[i]) && r->IsCellFlashing(kColLast, rows[i])) litRow = i;
    return litRow >= 0;
  })) << "a pushed quote lit a visible last price";
  const std::uint32_t litPrice = TDataIO::Market(rows[litRow].market)->Quotes()[rows[litRow].index].last;
  EXPECT_NE(litPrice, 0u);
  r->GridControl().PaintAll();
  EXPECT_GT(Inked(r->GridImage(), r->Model().CellRect(lastCol, litRow + 1), SchemeColor(25)), 10)
      << "the changed price on the highlight colour";

  // Sort by 幅度% through the service: the rows follow its ranking, the
  // change against the previous close, largest first (the pushed quotes carry
  // the prices the ranking used, the clock standing still).
  auto serviceChange = [&](const ReportRow& row) {
    const auto& q = TDataIO::Market(row.market)->Quotes()[row.index];
    return q.prevClose == 0 ? 0.0 : (double(q.last) - q.prevClose) * 100.0 / q.prevClose;
  };
  auto ranked = [&](auto value) {
    for (int i = 1; i < r->RowCount(); ++i)
      if (value(rows[i - 1]) < value(rows[i]) - 1e-3) return false;
    return value(rows[0]) != value(rows[r->RowCount() - 1]);
  };
  const std::int32_t sequence = r->SortSequence();
  ASSERT_FALSE(ranked(serviceChange)) << "the block's order is not the ranking's";
  PostMessage(r->Handle(), UM_REPORT_RELOAD, kColChangePct, 0);
  env_.driver.ProcessPending();
  EXPECT_EQ(r->SortSequence(), sequence + 1);
  EXPECT_TRUE(Pump([&] { return ranked(serviceChange); })) << "rows ranked by the service's change, largest first";
  EXPECT_LT(Field(rows[r->RowCount() - 1], kColChangePct), Field(rows[0], kColChangePct));
  EXPECT_EQ(r->m_Attr.sortColumn, static_cast<uint32_t>(kColChangePct));
}

TEST_F(QuoteListRunTest, ScreenshotOfTheMainWindowWithTheQuoteList) {
  TReport* r = List();
  ASSERT_NE(r, nullptr);
  const STKPTR first = RowInstrument(r->RowEntries()[0]);
  ASSERT_TRUE(Pump([&] {
    const auto& q = TDataIO::Market(first.market)->Quotes()[first.index];
    return q.last != 0;
  }));
  env_.driver.RunFor(2000);
  InvalidateRect(r->Handle(), nullptr, TRUE);
  r->GridControl().PaintAll();
  env_.driver.ProcessPending();
  frame_->PaintFrame();
  const QImage shot = frame_->grab().toImage();
  ASSERT_TRUE(
      shot.save(QString::fromStdString((apptest::kBuildFolder / "main_window_quote_list.png").string()), "PNG"));

  // Where the list's grid sits in the picture.
  const QPoint at = r->GridControl().mapTo(frame_.get(), QPoint(0, 0));
  const int nameCol = ColumnOf(*r, kColName), lastCol = ColumnOf(*r, kColLast);
  ASSERT_GE(nameCol, 0);
  ASSERT_GE(lastCol, 0);
  // The header: titles (Chinese glyphs) drawn on COLOR34 over the name and
  // the price columns.
  const int visible = std::min(r->RowCount(), r->Model().VisibleRowCount());
  ASSERT_GT(visible, 2);
  for (int col : {nameCol, lastCol}) {
    const RECT header = r->Model().CellRect(col, 0);
    EXPECT_GT(Inked(shot, header, SchemeColor(34), at.x(), at.y()), 100) << "header background " << col;
    int ink = 0;
    for (int y = header.top; y < header.bottom; ++y)
      for (int x = header.left; x < header.right; ++x)
        ink += Near(shot.pixel(x + at.x(), y + at.y()), SchemeColor(34), 150) ? 0 : 1;
    EXPECT_GT(ink, 20) << "the title is drawn " << col;
  }
  // Data rows on COLOR17 and COLOR63 by turns.
  EXPECT_GT(Inked(shot, r->Model().CellRect(lastCol, 2), SchemeColor(63), at.x(), at.y()), 100);
  EXPECT_GT(Inked(shot, r->Model().CellRect(lastCol, 3), SchemeColor(17), at.x(), at.y()), 100);
  // Prices: red where the last is above the reference, green where below.
  int checked = 0;
  for (int row = 1; row <= visible; ++row) {
    double change = 0;
    if (GetQuoteFieldValue(RowInstrument(r->RowEntries()[row - 1]), kColChange, &change) == 0 || change == 0) continue;
    const RECT c = r->Model().CellRect(lastCol, row);
    const int red = Inked(shot, c, SchemeColor(21), at.x(), at.y());
    const int green = Inked(shot, c, SchemeColor(19), at.x(), at.y());
    if (change > 0) {
      EXPECT_GT(red, 5) << row;
      EXPECT_EQ(green, 0) << row;
    } else {
      EXPECT_GT(green, 5) << row;
      EXPECT_EQ(red, 0) << row;
    }
    ++checked;
  }
  EXPECT_GT(checked, 0) << "some rows moved since the reference price";
}

}  // namespace

namespace {

TEST_F(QuoteListRunTest, GridLinesFollowTheMenuItem) {
  TReport* r = List();
  ASSERT_NE(r, nullptr);
  ASSERT_GT(r->RowCount(), 1);
  const int lastCol = ColumnOf(*r, kColLast);
  ASSERT_GE(lastCol, 0);
  // The cell's bottom line and right edge, where the lines go.
  auto lineInk = [&] {
    const RECT c = r->Model().CellRect(lastCol, 1);
    return Inked(r->GridImage(), RECT{c.left, c.bottom - 1, c.right - 1, c.bottom}, SchemeColor(26)) +
           Inked(r->GridImage(), RECT{c.right - 1, c.top, c.right, c.bottom - 1}, SchemeColor(26));
  };
  ASSERT_FALSE(frame_->Menu()->Checked("N51"));
  r->GridControl().PaintAll();
  const int off = lineInk();
  frame_->RunMenuCommand(app::MenuCommand::kReportGrid);
  EXPECT_TRUE(frame_->Menu()->Checked("N51"));
  const RECT c = r->Model().CellRect(lastCol, 1);
  EXPECT_GT(lineInk(), off + (c.right - c.left) / 2) << "lines drawn at once";
  frame_->RunMenuCommand(app::MenuCommand::kReportGrid);
  EXPECT_EQ(lineInk(), off) << "and gone again";
}

}  // namespace
