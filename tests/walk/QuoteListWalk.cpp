// The quote list as a trader reads it: every row of the shown block with its
// quote, the block tabs, sorting by a column, paging with keys and the wheel.
#include <string>

#include "PageLayout.h"
#include "WalkFixture.h"

namespace walk {
namespace {

using L = QuoteListLayout;
constexpr int kShanghaiRows = 6;
constexpr int kNumberX = 40;  // the 序 column, left of 代码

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

}  // namespace
}  // namespace walk
