// The quote list as a trader reads it: every row of the shown block with its
// quote, the block tabs, sorting by a column, paging with keys and the wheel,
// and the pages turning by themselves (循环报价).
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "PageLayout.h"
#include "WalkFixture.h"

namespace walk {
namespace {

using L = QuoteListLayout;
constexpr int kShanghaiRows = 6;
constexpr int kNumberX = 40;  // the 序 column, left of 代码
constexpr char kCycleDialog[] = "循环报价";
// In its dialog, from the client's top left.
constexpr QPoint kStartCycling{228, 75}, kStopCycling{307, 75};

class QuoteListWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() { OpenSession("quotelist"); }
  static void TearDownTestSuite() { CloseSession(); }

  static QRect Column(int x, int w, int rows) { return L::Column(x, w, rows); }
  static QImage Cell(int row, int x, int w) {
    return InkMask(Look(L::Column(x, w, 1).translated(0, (row - 1) * L::kRowHeight)));
  }
  // The rows of the shown block whose 开盘 and 最新 cells show no value.
  static std::string RowsWithoutQuotes(int rows) {
    std::string missing;
    for (int r = 1; r <= rows; ++r)
      if (!ShowsValue(Look(L::Cell(r, L::kOpenX, L::kOpenW))) || !ShowsValue(Look(L::Cell(r, L::kLastX, L::kLastW))))
        missing += " " + std::to_string(r);
    return missing;
  }
};

TEST_F(QuoteListWalk, EveryRowOfTheShownBlockShowsItsQuote) {
  std::string missing;
  const bool filled = WaitFor([&] { return (missing = RowsWithoutQuotes(kShanghaiRows)).empty(); }, 15000);
  EXPECT_TRUE(filled) << "rows of 上海证券 still showing ---:" << missing;
}

TEST_F(QuoteListWalk, ATabShowsItsBlockAndTheFirstTabComesBack) {
  const QRect codes = Column(L::kCodeX, L::kCodeW, kShanghaiRows);
  const QImage shanghai = InkMask(Settled(codes));
  const QImage before = Look(codes);
  Click(QPoint(L::kTabZhengzhou, L::kTabsY));
  EXPECT_TRUE(WaitChange(codes, before, 0.05, 5000)) << "郑州商品 lists other codes";
  Click(QPoint(L::kTabShanghai, L::kTabsY));
  EXPECT_TRUE(WaitFor([&] { return Difference(InkMask(Look(codes)), shanghai) < 0.05; }, 5000))
      << "上海证券 lists its codes again";
}

TEST_F(QuoteListWalk, DoubleClicksOnTheCodeHeaderSortBothWays) {
  const QRect names = Column(L::kNameX, L::kNameW, kShanghaiRows);
  const QPoint header(L::kCodeX + L::kCodeW / 2, L::kHeaderY);
  DoubleClick(header);
  Settled(names);
  QImage first[kShanghaiRows + 1];
  for (int r = 1; r <= kShanghaiRows; ++r) first[r] = Cell(r, L::kNameX, L::kNameW);
  DoubleClick(header);
  Settled(names);
  // The second double click reverses the order: row r now holds what row 7-r held.
  for (int r = 1; r <= kShanghaiRows; ++r) {
    EXPECT_LT(Difference(Cell(r, L::kNameX, L::kNameW), first[kShanghaiRows + 1 - r]), 0.02)
        << "row " << r << " after reversing the sort";
  }
}

// PgDn and PgUp page through a block longer than the list, a list's height
// at a time in the block's own order (the 序 column numbers the rows): PgDn
// from the top shows the rows after it, PgUp from there the top again, not
// the page after.
TEST_F(QuoteListWalk, PageKeysPageThroughALongBlock) {
  Click(QPoint(L::kTabFutures, L::kTabsY));
  const QRect codes = Column(L::kCodeX, L::kCodeW, 10);
  ASSERT_TRUE(WaitFor([&] { return InkRows(Look(codes), Look(codes).pixel(0, 0)) > 100; }, 5000))
      << "上海期货 fills the list";
  // The rows' numbers and codes, whatever row is selected.
  const QRect numbered(kNumberX, codes.y(), L::kCodeX + L::kCodeW - kNumberX, codes.height());
  Click(L::Row(1));
  const QImage top = InkMask(Settled(numbered));
  Keys("Next");
  EXPECT_TRUE(WaitFor([&] { return Difference(InkMask(Look(numbered)), top) > 0.02; }, 5000))
      << "PgDn shows other rows: they differ from the top in " << Difference(InkMask(Look(numbered)), top);
  const QImage next = InkMask(Settled(numbered));
  Keys("Prior");
  EXPECT_TRUE(WaitFor([&] { return Difference(InkMask(Look(numbered)), top) < 0.01; }, 5000))
      << "PgUp shows the top rows again; the rows shown differ from them in "
      << Difference(InkMask(Look(numbered)), top) << " and from the page PgDn showed in "
      << Difference(InkMask(Look(numbered)), next);
  Click(QPoint(L::kTabShanghai, L::kTabsY));
}

// The wheel over the list moves its selection a row a step (the default
// wheel setting), down towards the user and back up away from them.
TEST_F(QuoteListWalk, TheWheelMovesTheSelection) {
  const QRect rows = Column(L::kCodeX, L::kCodeW + L::kNameW, 6);
  Click(L::Row(1));
  const QImage selected = Settled(rows);
  S().Screen().Wheel(At(L::Row(4)), -3);
  EXPECT_TRUE(WaitChange(rows, selected, 0.01, 5000)) << "the wheel turned down moves the selection";
  S().Screen().Wheel(At(L::Row(4)), 3);
  EXPECT_TRUE(WaitFor([&] { return Difference(Look(rows), selected) < 0.01; }, 5000))
      << "the wheel turned up brings it back";
}

// The minus key opens 循环报价's dialog; the seconds typed there with 开始循环
// turn the list's pages at that period (not the fifteen the settings start
// with), and 停止循环 in the dialog opened again stops them.
TEST_F(QuoteListWalk, TheMinusKeyCyclesThePagesAtTheTypedPeriod) {
  Click(QPoint(L::kTabFutures, L::kTabsY));
  const QRect codes = Column(L::kCodeX, L::kCodeW, 10);
  ASSERT_TRUE(WaitFor([&] { return InkRows(Look(codes), Look(codes).pixel(0, 0)) > 100; }, 5000))
      << "上海期货 fills the list";
  const QRect numbered(kNumberX, codes.y(), L::kCodeX + L::kCodeW - kNumberX, codes.height());
  Click(L::Row(1));
  Settled(numbered);
  Keys("minus");
  std::optional<ShownWindow> dialog = S().WaitWindow(kCycleDialog, 8000);
  ASSERT_TRUE(dialog) << "- opens 循环报价";
  Keys("End BackSpace BackSpace BackSpace BackSpace");  // the period it shows goes
  S().Screen().Type("4");
  S().Screen().Click(dialog->frame.topLeft() + kStartCycling);
  ASSERT_TRUE(S().WaitWindowGone(kCycleDialog, 5000)) << "开始循环 closes the dialog";

  using Clock = std::chrono::steady_clock;
  std::vector<double> gaps;
  QImage page = InkMask(Look(numbered));
  Clock::time_point last;
  for (int turn = 0; turn < 4; ++turn) {
    ASSERT_TRUE(WaitFor([&] { return Difference(InkMask(Look(numbered)), page) > 0.02; }, 20000))
        << "the pages turn by themselves; turn " << turn + 1;
    const Clock::time_point now = Clock::now();
    if (turn > 0) gaps.push_back(std::chrono::duration<double>(now - last).count());
    last = now;
    page = InkMask(Settled(numbered, 1000));
  }
  for (double gap : gaps) EXPECT_TRUE(gap > 3.0 && gap < 7.0) << "a page every 4 seconds; one came after " << gap;

  S().FocusMain();
  Keys("minus");
  dialog = S().WaitWindow(kCycleDialog, 8000);
  ASSERT_TRUE(dialog) << "- opens 循环报价 again (the first press opened no keyboard wizard)";
  S().Screen().Click(dialog->frame.topLeft() + kStopCycling);
  ASSERT_TRUE(S().WaitWindowGone(kCycleDialog, 5000)) << "停止循环 closes the dialog";
  const QImage still = Settled(numbered, 2000);
  EXPECT_FALSE(WaitChange(numbered, still, 0.02, 6000)) << "the pages stay once cycling stopped";
  Click(QPoint(L::kTabShanghai, L::kTabsY));
}

}  // namespace
}  // namespace walk
