// The quote list on a page, headless: rows from the block, keys and mouse
// through injected input, the change highlight on the fake clock, the chart
// request of Enter, and what the picture shows.
#include "ReportViewFixture.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "market/TBlockGroup.h"
#include "pages/PaneMessages.h"
#include "quotes/ReportGrid.h"

#include <fstream>
#include <string>
#include <vector>

namespace quotestest {
namespace {

constexpr int kFutureRows = 36;

TEST_F(ReportViewTest, AttachFillsTheRowsOfTheBlockAndPaintsThem) {
  TReport& r = Open(kFutures);
  ASSERT_FALSE(r.Failed());
  EXPECT_EQ(r.RowCount(), kFutureRows);
  EXPECT_EQ(r.Model().RowCount(), kFutureRows + 1);
  EXPECT_EQ(r.Model().Row(), 1);
  EXPECT_EQ(r.TabCount(), 1);
  EXPECT_GT(r.Model().VisibleRowCount(), 5);
  EXPECT_LT(r.Model().VisibleRowCount(), kFutureRows);
  EXPECT_TRUE(r.VScroll().visible);
  EXPECT_GE(main_->Count(UM_RESUBSCRIBE), 1);
  // The header row in COLOR34, an odd data row in COLOR17, an even one in COLOR63.
  const QImage& image = r.GridImage();
  ASSERT_FALSE(image.isNull());
  const int lastCol = ColumnOf(kColLast);
  ASSERT_GE(lastCol, 0);
  EXPECT_GT(Inked(lastCol, 0, Key(34), 0), 0);
  EXPECT_GT(Inked(lastCol, 3, Key(17), 0), 0);
  EXPECT_GT(Inked(lastCol, 2, Key(63), 0), 0);
}

TEST_F(ReportViewTest, RisingAndFallingPricesInTheirColours) {
  e.Quote(kFutures, 0).prevSettle = 50000;
  e.Quote(kFutures, 0).last = 50500;  // rise: COLOR21
  e.Quote(kFutures, 1).prevSettle = 50000;
  e.Quote(kFutures, 1).last = 49500;  // fall: COLOR19
  TReport& r = Open(kFutures);
  const int lastCol = ColumnOf(kColLast);
  r.GridControl().PaintAll();
  EXPECT_GT(Inked(lastCol, 1, Key(21)), 10);
  EXPECT_EQ(Inked(lastCol, 1, Key(19)), 0);
  EXPECT_GT(Inked(lastCol, 2, Key(19)), 10);
  EXPECT_EQ(Inked(lastCol, 2, Key(21)), 0);
}

TEST_F(ReportViewTest, UpAndDownWrapAndResubscribeWhenReleased) {
  TReport& r = Open(kFutures);
  e.env.driver.KeyDown(VK_UP, Grid());
  e.env.driver.ProcessPending();
  EXPECT_EQ(r.Model().Row(), kFutureRows);  // up from the first row: the last
  EXPECT_EQ(QuoteLists().scrollTracking, 1);
  const int before = main_->Count(UM_RESUBSCRIBE);
  e.env.driver.KeyUp(VK_UP, Grid());
  e.env.driver.ProcessPending();
  EXPECT_EQ(QuoteLists().scrollTracking, 0);
  EXPECT_EQ(main_->Count(UM_RESUBSCRIBE), before + 1);
  EXPECT_GE(r.Model().TopRow() + r.Model().VisibleRowCount(), kFutureRows);  // scrolled into view
  Press(VK_DOWN);
  EXPECT_EQ(r.Model().Row(), 1);  // down from the last: the first
  EXPECT_EQ(r.Model().TopRow(), 1);
  Press(VK_DOWN);
  EXPECT_EQ(r.Model().Row(), 2);
  EXPECT_EQ(r.m_Attr.instrument.index, 1);
}

// The keys the wheel posts move the selection but leave the resubscription
// to the main window, once the wheel stops and clears the flag.
TEST_F(ReportViewTest, WheelKeysLeaveTheResubscriptionToTheMainWindow) {
  TReport& r = Open(kFutures);
  const int before = main_->Count(UM_RESUBSCRIBE);
  r.SetWheelScrolling();
  for (int notch = 0; notch < 3; ++notch) Press(VK_DOWN);
  EXPECT_EQ(r.Model().Row(), 4);
  EXPECT_EQ(main_->Count(UM_RESUBSCRIBE), before);
  r.Call(ViewCall::kClearWheelScrolling, 0);
  Press(VK_DOWN);
  EXPECT_EQ(main_->Count(UM_RESUBSCRIBE), before + 1);
}

TEST_F(ReportViewTest, PagesWrapAtBothEnds) {
  TReport& r = Open(kFutures);
  const int v = r.Model().VisibleRowCount();
  const int lastTop = kFutureRows + 1 - v;
  Press(VK_PRIOR);  // on the first page: the last page
  EXPECT_EQ(r.Model().TopRow(), lastTop);
  EXPECT_EQ(r.Model().Row(), lastTop);
  Press(VK_NEXT);  // on the last page: the first
  EXPECT_EQ(r.Model().TopRow(), 1);
  Press(VK_NEXT);
  EXPECT_EQ(r.Model().TopRow(), std::min(1 + v, lastTop));
  Press(VK_DOWN);
  const int distance = r.Model().Row() - r.Model().TopRow();
  Press(VK_PRIOR);
  EXPECT_EQ(r.Model().TopRow(), 1);
  EXPECT_EQ(r.Model().Row() - r.Model().TopRow(), distance);  // the selection keeps its place
}

TEST_F(ReportViewTest, ProductGroupPagingPicksTheMostActiveContract) {
  e.Quote(kFutures, 0).volume = 50;  // cu1301
  e.Quote(kFutures, 1).volume = 20;  // cu1302, with open interest: equal to cu1301
  e.Quote(kFutures, 1).amount = 30;
  e.Quote(kFutures, 3).volume = 10;  // al1301
  e.Quote(kFutures, 4).volume = 30;  // al1302
  TReport& r = Open(kFutures);
  r.m_Attr.Property |= 0x100;
  Press(VK_NEXT);
  EXPECT_EQ(Selected().index, 4);  // the al group's busiest
  Press(VK_PRIOR);
  EXPECT_EQ(Selected().index, 1);  // of cu1301 and cu1302 equal: the later one
  // From the last group, down wraps to the first group.
  for (int i = 0; i < 6; ++i) Press(VK_NEXT);
  EXPECT_EQ(Selected().index, 0);  // equal highest going down: the first one
  // Without the property bit, PageDown scrolls a page.
  r.m_Attr.Property &= ~0x100u;
  Press(VK_NEXT);
  EXPECT_GT(r.Model().TopRow(), 1);
}

TEST_F(ReportViewTest, HeaderDoubleClickSortsAndTogglesTheDirection) {
  TReport& r = Open(kFutures);
  const int nameCol = ColumnOf(kColName);
  ASSERT_GE(nameCol, 0);
  RECT h = Cell(nameCol, 0);
  Mouse(WM_LBUTTONDBLCLK, (h.left + h.right) / 2, (h.top + h.bottom) / 2);
  EXPECT_EQ(r.m_Attr.sortColumn, 1u);
  EXPECT_EQ(r.SortDirection(), 1);
  EXPECT_EQ(r.RowEntries()[0].index, 3);  // al1301 first: by code
  EXPECT_EQ(r.Model().Row(), 1);
  Mouse(WM_LBUTTONDBLCLK, (h.left + h.right) / 2, (h.top + h.bottom) / 2);
  EXPECT_EQ(r.SortDirection(), 0);
  EXPECT_EQ(r.RowEntries()[0].index, 5);  // zn1301 first: the reverse
  // The time and open-interest columns do not sort.
  const int interestCol = ColumnOf(kColInterestChange);
  ASSERT_GE(interestCol, 0);
  h = Cell(interestCol, 0);
  if (h.right > h.left) {
    Mouse(WM_LBUTTONDBLCLK, (h.left + h.right) / 2, (h.top + h.bottom) / 2);
    EXPECT_EQ(r.m_Attr.sortColumn, 1u);
  }
  // By ordinal in the reversed direction: the block's order backwards.
  r.m_Attr.sortColumn = 0;
  r.SortRows(1);
  EXPECT_EQ(r.RowEntries()[0].index, kFutureRows - 1);
}

// Enter as the window system delivers it, a key event of the grid widget: the
// view that opens in the list's place destroys the list inside that event.
TEST_F(ReportViewTest, EnterFromTheKeyboardOpensAViewInTheListsPlace) {
  TReport& r = Open(kFutures);
  host_.onOpen = [&](const ViewRequest& request) {
    VIEW_ATTR_13 next = request.attr;
    next.kind = VIEW_REPORT;  // the only kind this page builds
    page_->SwitchPaneView(r.node, &next, 1, true, request.list);
  };
  auto* grid = r.findChild<ReportGrid*>();
  ASSERT_NE(grid, nullptr);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
  QCoreApplication::sendEvent(grid, &press);
  e.env.driver.ProcessPending();
  ASSERT_EQ(host_.charts.size(), 1u);
  ASSERT_EQ(page_->Views().size(), 1u);
  EXPECT_NE(page_->Views()[0], static_cast<TMultiViewChild*>(&r)) << "the list was replaced";
}

TEST_F(ReportViewTest, EnterPostsTheChartRequestWithItsOwnList) {
  TReport& r = Open(kFutures);
  Press(VK_DOWN);
  Press(VK_DOWN);
  Press(VK_RETURN);
  ASSERT_EQ(host_.charts.size(), 1u);
  const ViewRequest& c = host_.charts[0];
  EXPECT_EQ(c.attr.kind, VIEW_KLINE);
  EXPECT_EQ(c.attr.instrument.market, kFutures);
  EXPECT_EQ(c.attr.instrument.index, 2);
  EXPECT_EQ(c.attr.currentBlock, static_cast<uint32_t>(kFutures));
  ASSERT_NE(c.list.items, nullptr);
  ASSERT_EQ(c.list.items->size(), static_cast<std::size_t>(kFutureRows));
  EXPECT_EQ(c.list.position, 2);
  EXPECT_EQ((*c.list.items)[2].index, 2);
  // The rows move afterwards; the request's list does not.
  r.m_Attr.sortColumn = kColName;
  r.SortRows(1);
  EXPECT_NE(r.RowEntries()[0].index, (*c.list.items)[0].index);
  EXPECT_EQ((*c.list.items)[0].index, 0);
  // A double click on a data row opens the chart as Enter does.
  EXPECT_EQ(Selected().index, 2);  // the sort kept the selected instrument
  const RECT cell = Cell(ColumnOf(kColLast), r.Model().TopRow() + 1);
  Mouse(WM_LBUTTONDBLCLK, cell.left + 4, (cell.top + cell.bottom) / 2);
  EXPECT_EQ(host_.charts.size(), 2u);
  // Esc asks the page for the pane's previous view.
  Press(VK_ESCAPE);
}

TEST_F(ReportViewTest, PushedQuoteHighlightsItsCellForSixteenTicks) {
  for (std::uint16_t start : {std::uint16_t{100}, std::uint16_t{64995}}) {
    TReport& r = Open(kFutures);
    r.SetFlashCounter(start);
    const int lastCol = ColumnOf(kColLast);
    e.Quote(kFutures, 2).prevSettle = 100;
    e.Quote(kFutures, 2).last = 101;
    r.HandleCommand(0, e.Stk(kFutures, 2), 0, kChangedLast);
    EXPECT_EQ(Inked(lastCol, 3, Key(25), 0), 0) << start;  // painted at the next tick
    e.env.driver.RunFor(100);
    EXPECT_GT(Inked(lastCol, 3, Key(25), 0), 20) << start;  // inverse: COLOR25 behind
    EXPECT_EQ(Inked(lastCol, 2, Key(25), 0), 0) << start;
    e.env.driver.RunFor(1400);  // 15 ticks
    EXPECT_GT(Inked(lastCol, 3, Key(25), 0), 20) << start;
    e.env.driver.RunFor(100);  // the 16th: over
    EXPECT_EQ(Inked(lastCol, 3, Key(25), 0), 0) << start;
    EXPECT_EQ(r.RowEntries()[2].flags, 0u) << start;
    // Flags 0 repaint the row and keep the stamp; an unknown instrument changes nothing.
    r.HandleCommand(0, e.Stk(kFutures, 2), 0, 0);
    r.HandleCommand(0, e.Stk(kStocks, 1), 0, kChangedLast);
    EXPECT_EQ(r.RowEntries()[2].flags, 0u);
  }
}

// A tick repaints only the cells of quoted rows whose drawing changed; the
// picture must be what a full repaint makes, through rises, falls, flashes,
// their end and a move of the selected row.
TEST_F(ReportViewTest, RowsRepaintedForQuotesShowWhatAFullRepaintShows) {
  TReport& r = Open(kFutures);
  r.GridControl().PaintAll();
  const auto sameAsFullRepaint = [&](const char* step) {
    const QImage ticked = r.GridImage().copy();
    r.GridControl().PaintAll();
    EXPECT_TRUE(ticked == r.GridImage()) << step;
  };
  const auto push = [&](int row, std::uint32_t last, std::uint32_t flags) {
    e.Quote(kFutures, row).prevSettle = 50000;
    e.Quote(kFutures, row).last = last;
    r.HandleCommand(0, e.Stk(kFutures, row), 0, flags);
  };
  push(0, 50500, kChangedLast);
  push(1, 49500, kChangedLast);
  push(3, 50000, 0);
  e.env.driver.RunFor(100);
  sameAsFullRepaint("rise, fall, unchanged");
  push(1, 49400, kChangedLast);
  e.env.driver.RunFor(100);
  sameAsFullRepaint("a flashing row quoted again");
  e.env.driver.RunFor(1600);
  sameAsFullRepaint("flashes over");
  Press(VK_DOWN);
  push(1, 49300, kChangedLast);
  push(2, 51000, kChangedLast);
  e.env.driver.RunFor(100);
  sameAsFullRepaint("the selected row moved");
}

TEST_F(ReportViewTest, WatchedStocksAreTheVisibleRows) {
  TReport& r = Open(kFutures);
  EArray<STKMS> list(16);
  r.AddWatchedStocks(&list);
  EXPECT_EQ(list.GetCount(), r.Model().VisibleRowCount() + 1);
  const STKMS first = list.GetItem(0);
  EXPECT_EQ(int{first.index}, 0);
  EXPECT_EQ(int{first.market}, kFutures);
}

// A pane that grows shows more rows: the frame must be asked to subscribe
// them, or their quotes stay "---" until the list scrolls or sorts.
TEST_F(ReportViewTest, APaneThatGrowsAsksForTheQuotesOfTheRowsItNowShows) {
  TReport& r = Open(kFutures);
  const int width = r.width();
  r.resize(width, 90);
  e.env.driver.ProcessPending();
  const int shown = r.Model().VisibleRowCount();
  const int before = main_->Count(UM_RESUBSCRIBE);
  r.resize(width, 360);
  e.env.driver.ProcessPending();
  ASSERT_GT(r.Model().VisibleRowCount(), shown);
  EXPECT_GT(main_->Count(UM_RESUBSCRIBE), before) << "the rows that came into view are subscribed";
  const int grown = main_->Count(UM_RESUBSCRIBE);
  r.resize(width, 350);  // nothing new in view: no new subscription
  e.env.driver.ProcessPending();
  EXPECT_EQ(main_->Count(UM_RESUBSCRIBE), grown);
}

TEST_F(ReportViewTest, PageCycleTickWrapsToTheFirstRow) {
  TReport& r = Open(kFutures);
  Press(VK_UP);  // the last row
  const int before = main_->Count(UM_RESUBSCRIBE);
  r.HandleCommand(8, STKPTR(), 0, 0);
  e.env.driver.ProcessPending();
  EXPECT_EQ(r.Model().Row(), 1);
  EXPECT_GT(main_->Count(UM_RESUBSCRIBE), before);
  r.HandleCommand(8, STKPTR(), 0, 0);  // not the last row: a PageDown
  e.env.driver.ProcessPending();
  EXPECT_GT(r.Model().TopRow(), 1);
}

TEST_F(ReportViewTest, ColumnDragChangesTheSchemeOfTheBlockKind) {
  TReport& r = Open(kFutures);
  const int first = r.m_Attr.columns[3];
  r.DrawGrid1ColumnMoved(3, 1);
  EXPECT_EQ(r.m_Attr.columns[1], first);
  EXPECT_EQ(ColumnSchemes()->schemes[0].ids[1], first);  // futures' scheme for every later list
}

TEST_F(ReportViewTest, HeaderDraggedWithTheMouseMovesItsColumn) {
  TReport& r = Open(kFutures);
  const int fixed = r.Model().FixedCols();
  const int from = fixed + 2, to = fixed;
  const int moved = r.m_Attr.columns[from], width = r.Model().ColWidth(from);
  const RECT a = Cell(from, 0), b = Cell(to, 0);
  const int y = (a.top + a.bottom) / 2;
  Mouse(WM_LBUTTONDOWN, (a.left + a.right) / 2, y);
  Mouse(WM_MOUSEMOVE, b.left + 2, y);
  Mouse(WM_LBUTTONUP, b.left + 2, y);
  EXPECT_EQ(r.m_Attr.columns[to], moved);
  EXPECT_EQ(r.Model().ColWidth(to), width);  // the width goes with its column
  EXPECT_EQ(ColumnSchemes()->schemes[0].ids[to], moved);
  // A click without a move, a press on a data row and a drop on a fixed column change nothing.
  const std::vector<uint8_t> order(r.m_Attr.columns, r.m_Attr.columns + r.m_Attr.columnCount);
  const RECT c = Cell(fixed + 1, 0);
  Mouse(WM_LBUTTONDOWN, c.left + 2, y);
  Mouse(WM_LBUTTONUP, c.left + 4, y);
  const RECT d = Cell(fixed + 1, 2);
  Mouse(WM_LBUTTONDOWN, d.left + 2, (d.top + d.bottom) / 2);
  Mouse(WM_LBUTTONUP, b.left + 2, (d.top + d.bottom) / 2);
  EXPECT_EQ(std::vector<uint8_t>(r.m_Attr.columns, r.m_Attr.columns + r.m_Attr.columnCount), order);
}

// The order panel asks the list to show its contract: the list follows
// without telling the panel anything back (a cleared order contract would
// throw away the code the trader just typed).
TEST_F(ReportViewTest, LocatingAnInstrumentOfAnotherBlockShowsItsTab) {
  TReport& r = Open(kFutures, {kFutures, kStocks});
  EXPECT_EQ(r.TabCount(), 2);
  host_.contracts.clear();
  r.LocateStock(e.Stk(kStocks, 2).Value());
  EXPECT_EQ(r.ShownBlock()->id, kStocks);
  EXPECT_EQ(Selected().index, 2);
  r.LocateStock(e.Stk(kFutures, 7).Value());
  EXPECT_EQ(r.ShownBlock()->id, kFutures);
  EXPECT_EQ(Selected().index, 7);
  e.env.driver.ProcessPending();
  EXPECT_TRUE(host_.contracts.empty()) << "the order panel was told " << host_.contracts.size() << " times";
}

TEST_F(ReportViewTest, FontZoomStopsAtItsEnds) {
  TReport& r = Open(kFutures);
  const int height = r.Model().DefaultRowHeight();
  r.HandleCommand(15, STKPTR(), -1, 0);  // at step 1: nothing
  EXPECT_EQ(r.m_Attr.zoom, 1);
  r.HandleCommand(15, STKPTR(), 1, 0);
  EXPECT_EQ(r.m_Attr.zoom, 2);
  EXPECT_GT(r.Model().DefaultRowHeight(), height);
}

// A list ranked by one of its columns keeps that column through a font zoom
// and new display settings (options dialog, colour scheme), so its ranking
// goes on.
TEST_F(ReportViewTest, ZoomAndDisplaySettingsKeepTheSortColumn) {
  TReport& r = Open(kFutures);
  for (int column : {kColLast, kColName}) {
    ASSERT_GE(ColumnOf(column), 0);
    r.HandleCommand(1, STKPTR(), kFutures, column);
    ASSERT_EQ(r.m_Attr.sortColumn, static_cast<uint32_t>(column));
    r.HandleCommand(15, STKPTR(), 1, 0);
    EXPECT_EQ(r.m_Attr.sortColumn, static_cast<uint32_t>(column)) << "zoom in, column " << column;
    r.HandleCommand(15, STKPTR(), -1, 0);
    EXPECT_EQ(r.m_Attr.sortColumn, static_cast<uint32_t>(column)) << "zoom out, column " << column;
    r.ApplyDisplaySettings();
    EXPECT_EQ(r.m_Attr.sortColumn, static_cast<uint32_t>(column)) << "display settings, column " << column;
  }
}

}  // namespace
}  // namespace quotestest

namespace quotestest {
namespace {

TEST_F(ReportViewTest, VerticalBarScrollsAndResubscribesOnRelease) {
  TReport& r = Open(kFutures);
  ASSERT_TRUE(r.VScroll().visible);
  RECT client{};
  GetClientRect(r.Handle(), &client);
  const int x = client.right - 8;
  const int gridBottom = r.Model().ClientHeight();
  Mouse(WM_LBUTTONDOWN, x, gridBottom - 5);  // the lower arrow: one row
  EXPECT_EQ(r.Model().TopRow(), 2);
  EXPECT_EQ(QuoteLists().scrollTracking, 1);
  const int before = main_->Count(UM_RESUBSCRIBE);
  Mouse(WM_LBUTTONUP, x, gridBottom - 5);
  EXPECT_EQ(QuoteLists().scrollTracking, 0);
  EXPECT_EQ(main_->Count(UM_RESUBSCRIBE), before + 1);
  int y = gridBottom - 16, bar = 0;
  while (y > 0 && r.ScrollCodeAt(x, y, &bar) != 3) --y;
  Mouse(WM_LBUTTONDOWN, x, y);  // below the thumb: a page
  EXPECT_EQ(r.Model().TopRow(), 2 + r.Model().VisibleRowCount());
  Mouse(WM_LBUTTONUP, x, y);
  EXPECT_EQ(r.VScroll().pos, (r.Model().TopRow() - 1) * r.Model().DefaultRowHeight());
}

// A ranking answer re-ranks the rows where the trader left the list: the
// scroll position stays, a row keeps its change highlight wherever it moves,
// and each record ranks the row of the instrument it names, whatever its
// place in the answer.
TEST_F(ReportViewTest, ARankingAnswerKeepsTheScrollAndHighlightsAndRanksByKey) {
  TReport& r = Open(kFutures);
  ASSERT_EQ(r.RowCount(), kFutureRows);
  r.m_Attr.sortColumn = 6;  // ranked by the server: 8-byte records, A / divisor
  RECT client{};
  GetClientRect(r.Handle(), &client);
  for (int i = 0; i < 3; ++i) {  // the lower arrow, three rows
    Mouse(WM_LBUTTONDOWN, client.right - 8, r.Model().ClientHeight() - 5);
    Mouse(WM_LBUTTONUP, client.right - 8, r.Model().ClientHeight() - 5);
  }
  const int top = r.Model().TopRow();
  ASSERT_EQ(top, 4);
  e.Quote(kFutures, 5).prevSettle = 100;
  e.Quote(kFutures, 5).last = 101;
  r.HandleCommand(0, e.Stk(kFutures, 5), 0, kChangedLast);
  ASSERT_NE(r.RowEntries()[5].flags, 0u);
  const std::uint16_t stamp = r.RowEntries()[5].stamp;

  // The answer lists the instruments last first; each value is its code index + 1.
  std::string answer;
  for (int i = kFutureRows - 1; i >= 0; --i) {
    const std::uint16_t index = static_cast<std::uint16_t>(i);
    const float a = static_cast<float>(i + 1);
    answer += static_cast<char>(kFutures);
    answer.append(reinterpret_cast<const char*>(&index), 2);
    answer.append(reinterpret_cast<const char*>(&a), 4);
    answer += '\0';
  }
  const std::string path = e.env.tree.path("rank.tmp");
  std::ofstream(path, std::ios::binary) << answer;
  ASSERT_TRUE(r.ReadSortSnapshot(path));
  for (int i = 0; i < kFutureRows; ++i) ASSERT_EQ(r.RowEntries()[i].index, kFutureRows - 1 - i) << "place " << i;
  EXPECT_EQ(r.Model().TopRow(), top) << "the list stays where the trader scrolled it";
  const ReportRow& moved = r.RowEntries()[kFutureRows - 1 - 5];
  EXPECT_NE(moved.flags, 0u) << "the change highlight goes with its row";
  EXPECT_EQ(moved.stamp, stamp);
  for (int i = 0; i < kFutureRows; ++i) {
    if (r.RowEntries()[i].index != 5) {
      EXPECT_EQ(r.RowEntries()[i].flags, 0u) << "place " << i;
    }
  }
}

// Only a list the trader scrolled with its bar keeps its scroll through
// ranking answers, and only until it is placed again; any other answer (the
// first after opening or a tab switch, a sort tick of a list nobody
// scrolled) shows the selected row.
TEST_F(ReportViewTest, ARankingAnswerShowsTheSelectedRowUnlessTheTraderScrolled) {
  TReport& r = Open(kFutures, {kFutures, kStocks});
  ASSERT_EQ(r.RowCount(), kFutureRows);
  ASSERT_LT(r.Model().VisibleRowCount() * 2, kFutureRows);
  r.m_Attr.sortColumn = 6;
  const std::string path = e.env.tree.path("rank.tmp");
  // Ranks the first instrument last (largest first: each value its code
  // index + 1) or first.
  const auto rank = [&](bool firstLast) {
    std::string answer;
    for (int i = 0; i < kFutureRows; ++i) {
      const std::uint16_t index = static_cast<std::uint16_t>(i);
      const float a = static_cast<float>(firstLast ? i + 1 : kFutureRows - i);
      answer += static_cast<char>(kFutures);
      answer.append(reinterpret_cast<const char*>(&index), 2);
      answer.append(reinterpret_cast<const char*>(&a), 4);
      answer += '\0';
    }
    std::ofstream(path, std::ios::binary) << answer;
    return r.ReadSortSnapshot(path);
  };
  const auto selectedOnScreen = [&] {
    const GridModel& g = r.Model();
    return g.Row() >= g.TopRow() && g.Row() < g.TopRow() + g.VisibleRowCount();
  };

  ASSERT_EQ(Selected().index, 0);
  ASSERT_TRUE(rank(true));
  ASSERT_EQ(r.Model().Row(), kFutureRows);
  EXPECT_TRUE(selectedOnScreen()) << "the first answer after opening";
  r.LocateStock(static_cast<std::uint32_t>(kFutures));  // the list goes to the foot, unscrolled
  ASSERT_GT(r.Model().TopRow(), 1);
  ASSERT_TRUE(rank(false));
  ASSERT_EQ(r.Model().Row(), 1);
  EXPECT_TRUE(selectedOnScreen()) << "a sort tick of a list nobody scrolled";

  RECT client{};
  GetClientRect(r.Handle(), &client);
  const int placed = r.Model().TopRow(), x = client.right - 8;
  int y = 0, bar = 0;  // the bar's upper arrow, or the lower one at the top
  while (y < r.Model().ClientHeight() && r.ScrollCodeAt(x, y, &bar) != (placed > 1 ? 0 : 1)) ++y;
  Mouse(WM_LBUTTONDOWN, x, y);
  Mouse(WM_LBUTTONUP, x, y);
  const int scrolled = r.Model().TopRow();
  ASSERT_EQ(scrolled, placed > 1 ? placed - 1 : placed + 1);
  ASSERT_TRUE(rank(true));
  EXPECT_EQ(r.Model().TopRow(), scrolled) << "scrolled";
  ASSERT_TRUE(rank(false));
  EXPECT_EQ(r.Model().TopRow(), scrolled) << "still scrolled at the next tick";

  ASSERT_TRUE(r.ShowBlockTab(kStocks, false));
  ASSERT_TRUE(r.ShowBlockTab(kFutures, false));
  ASSERT_EQ(Selected().index, 0);
  ASSERT_TRUE(rank(true));
  ASSERT_EQ(r.Model().Row(), kFutureRows);
  EXPECT_TRUE(selectedOnScreen()) << "the first answer after a tab switch";
}

TEST_F(ReportViewTest, DraggingTheVerticalThumbScrollsWithItAndSettlesOnARow) {
  TReport& r = Open(kFutures);
  ASSERT_TRUE(r.VScroll().visible);
  RECT client{};
  GetClientRect(r.Handle(), &client);
  const int x = client.right - 8;
  int y = 16, bar = 0;
  while (y < client.bottom && r.ScrollCodeAt(x, y, &bar) != -1) ++y;  // the thumb's top
  ASSERT_EQ(bar, 2);
  const int before = main_->Count(UM_RESUBSCRIBE);
  Mouse(WM_LBUTTONDOWN, x, y);
  EXPECT_EQ(QuoteLists().scrollTracking, 1);
  EXPECT_EQ(r.Model().TopRow(), 1);             // a press on the thumb alone does not scroll
  Mouse(WM_MOUSEMOVE, x, client.bottom + 200);  // past the end: the last page
  const int last = r.Model().TopRow();
  EXPECT_GT(last, 1);
  EXPECT_EQ(r.VScroll().pos, r.VScroll().max + 1 - r.VScroll().page);
  EXPECT_EQ(main_->Count(UM_RESUBSCRIBE), before);  // held while dragging
  Mouse(WM_MOUSEMOVE, x, y + 3);                    // back near the start, following the mouse
  const int nearStart = r.Model().TopRow();
  EXPECT_LT(nearStart, last);
  Mouse(WM_LBUTTONUP, x, y + 3);
  EXPECT_EQ(QuoteLists().scrollTracking, 0);
  EXPECT_EQ(main_->Count(UM_RESUBSCRIBE), before + 1);
  EXPECT_EQ(r.VScroll().pos, (r.Model().TopRow() - 1) * r.Model().DefaultRowHeight());  // settled on a row
  EXPECT_EQ(GetCapture(), HWND{});
}

TEST_F(ReportViewTest, DraggingTheHorizontalThumbMovesTheLeftColumn) {
  TReport& r = Open(kFutures);
  ASSERT_TRUE(r.HScroll().visible);
  RECT client{};
  GetClientRect(r.Handle(), &client);
  int x = 0, y = client.bottom, bar = 0;
  while (bar != 1 && --y > 0) {  // the bar lies above the block tabs
    for (x = 16; x < client.right; ++x) {
      bar = 0;
      if (r.ScrollCodeAt(x, y, &bar) == -1 && bar == 1) break;
    }
  }
  ASSERT_EQ(bar, 1);
  const int left = r.Model().LeftCol();
  Mouse(WM_LBUTTONDOWN, x, y);
  Mouse(WM_MOUSEMOVE, x + 2000, y);
  Mouse(WM_LBUTTONUP, x + 2000, y);
  EXPECT_GT(r.Model().LeftCol(), left);
}

}  // namespace
}  // namespace quotestest
