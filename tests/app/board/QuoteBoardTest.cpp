// The quote board: its price split and layout rules, and the board in the
// running program against the test quote service (cards, live redraw of one
// card, the chart opened with the whole block, the picture).
#include <gtest/gtest.h>

#include <QMenu>
#include <cstring>
#include <fstream>

#include "app/QuoteServiceFrame.h"
#include "app/board/QuoteBoard.h"
#include "market/LiveQuotes.h"
#include "market/TBlockGroup.h"
#include "net/NetMessages.h"
#include "pages/TMultiViewChild.h"
#include "pages/ViewHistory.h"
#include "platform/text/GbkCodec.h"

namespace {

using app::BoardGrid;
using app::LayOutBoard;
using app::SplitBoardPrice;

TEST(QuoteBoardRules, PriceSplitsIntoSmallLeadAndLargeTail) {
  struct Row {
    std::uint32_t price, divisor;
    int decimals;
    const char* lead;
    const char* tail;
  };
  const Row rows[] = {
      {3456, 1, 0, "34", "56"}, {1234, 100, 2, "12.", "34"}, {12345, 10, 1, "123", "4.5"}, {7, 1, 0, "", "7"},
      {42, 1, 0, "", "42"},     {105, 1, 0, "1", "05"},      {5, 10, 1, "", "0.5"},  // shorter than 3 with one decimal:
                                                                                     // all of it trailing
  };
  for (const Row& r : rows) {
    const std::string text = app::BoardPriceText(r.price, r.divisor, r.decimals);
    const app::BoardPrice p = SplitBoardPrice(text, r.decimals);
    EXPECT_EQ(p.lead, r.lead) << text;
    EXPECT_EQ(p.tail, r.tail) << text;
  }
  EXPECT_EQ(app::BoardBand(10), 14);
  EXPECT_EQ(app::BoardBand(15), 21);  // 21.0
  EXPECT_EQ(app::BoardBand(5), 7);    // 7.0; 12 * 1.4 = 16.8 -> 17
  EXPECT_EQ(app::BoardBand(12), 17);
  EXPECT_EQ(app::BoardBand(25), 35);
}

TEST(QuoteBoardRules, LayoutColumnsRowsAndWidth) {
  const int cw = 80, rh = 70;
  // Fixed: the width follows the columns; rows as the members need, no more than fit.
  BoardGrid g = LayOutBoard(true, 2, 999, 700, cw, rh, 5);
  EXPECT_EQ(g.columns, 2);
  EXPECT_EQ(g.width, 160);
  EXPECT_EQ(g.rows, 3);
  g = LayOutBoard(true, 2, 0, 140, cw, rh, 50);
  EXPECT_EQ(g.rows, 2);  // the height holds two rows: the other members are not shown
  EXPECT_EQ(LayOutBoard(true, 2, 0, 700, cw, rh, -1).rows, 1);  // no block
  EXPECT_EQ(LayOutBoard(true, 2, 0, 700, cw, rh, 0).rows, 1);   // the hint's row
  // Fitted: a splitter dragged past four columns still gives three.
  g = LayOutBoard(false, 1, 5 * cw + 10, 700, cw, rh, 30);
  EXPECT_EQ(g.columns, 3);
  EXPECT_EQ(g.width, 5 * cw + 10);
  g = LayOutBoard(false, 3, cw - 1, 700, cw, rh, 30);
  EXPECT_EQ(g.columns, 1);
  EXPECT_EQ(g.width, cw);
  // Three columns are refused unless they fit the window less 30.
  EXPECT_FALSE(app::BoardColumnsFit(3, cw, 3 * cw + 30));
  EXPECT_TRUE(app::BoardColumnsFit(3, cw, 3 * cw + 31));
  // A narrower window leaves the page 150 pixels.
  EXPECT_EQ(app::BoardColumnsForWindow(3, cw, 3 * cw + 150), 3);
  EXPECT_EQ(app::BoardColumnsForWindow(3, cw, 3 * cw + 149), 2);
  EXPECT_EQ(app::BoardColumnsForWindow(3, cw, 100), 1);
}

// The board in the running program, with a user block of the first six
// instruments of market 0.
class QuoteBoardRunTest : public apptest::QuoteServiceFrameTest {
 protected:
  int ColumnWidth() const { return board_->CellRect(0, 0).width(); }
  void SetUp() override {
    QuoteServiceFrameTest::SetUp();
    if (HasFatalFailure()) return;
    auto& c = Settings().colors;
    c[17 - 1] = RGB(0, 0, 0);      // grid background
    c[56 - 1] = RGB(0, 0, 120);    // name and price bands
    c[62 - 1] = RGB(0, 90, 0);     // time and low/high bands
    c[24 - 1] = RGB(255, 255, 0);  // names and the hint
    c[32 - 1] = RGB(255, 0, 255);  // card frames
    TMarketData* m = TDataIO::Market(0);
    ASSERT_NE(m, nullptr);
    std::string folder, ext;
    ASSERT_TRUE(CacheFolderOf(m->Info(), &folder, &ext));
    std::string ini = "[FileInfo]\r\nVersion=1\r\n[" + platform::GBK("报价") + "]\r\n";
    for (int i = 0; i < 6 && i < m->Count(); ++i) {
      ini += "I" + std::to_string(i + 1) + "=" + folder + " " +
             std::string(m->Names()[i].code, strnlen(m->Names()[i].code, 7)) + "\r\n";
      members_.emplace_back(0, 0, static_cast<std::uint16_t>(i));
    }
    ini += "[" + platform::GBK("空板块") + "]\r\n";
    std::ofstream(env_.user("blocks.ini"), std::ios::binary) << ini;
    frame_->BlockTables()->ReloadBlocks();
    board_ = frame_->Board();
    ASSERT_NE(board_, nullptr);
  }
  void ShowBlock(const char* name) {
    BlockRecord* block = frame_->BlockTables()->FindBlockByName(platform::GBK(name).c_str());
    ASSERT_NE(block, nullptr);
    frame_->SetBoardBlock(block, block->id);
    frame_->SetQuoteBoardShown(true);
    env_.driver.ProcessPending();
  }
  QRect OnFrame(const QRect& cell) const { return cell.translated(board_->geometry().topLeft()); }

  app::QuoteBoard* board_ = nullptr;
  std::vector<STKPTR> members_;
};

TEST_F(QuoteBoardRunTest, BoardTakesTheRightEdgeAndShowsTheBlockAsCards) {
  ShowBlock("报价");
  ASSERT_TRUE(board_->isVisible());
  EXPECT_EQ(board_->Columns(), 2);
  EXPECT_EQ(board_->Rows(), 3);
  EXPECT_GE(ColumnWidth(), board_->RowHeight());  // never narrower than tall
  const QRect pageArea = frame_->Chrome()->PageArea();
  EXPECT_EQ(board_->geometry().right(), pageArea.right());
  EXPECT_EQ(board_->width(), 2 * ColumnWidth());
  EXPECT_EQ(board_->Splitter()->geometry().right() + 1, board_->geometry().left());
  // The page gave the board and the splitter its room.
  EXPECT_EQ(frame_->PageAreaBesideTrade().width(), pageArea.width() - board_->width() - 2);
  // The visible members are in the live subscription.
  EXPECT_EQ(board_->VisibleMembers().size(), 6u);

  env_.driver.ProcessPending();
  frame_->PaintFrame();
  const QImage shot = frame_->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString((apptest::kBuildFolder / "quote_board.png").string()), "PNG"));
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const QRect card = OnFrame(board_->CellRect(i % 2, i / 2));
    const RECT top{card.left() + 2, card.top() + 2, card.right() - 1, card.top() + 6};
    EXPECT_GT(Inked(shot, top, RGB(0, 0, 120)), 20);  // the name band
    const RECT name{card.left() + 2, card.top() + 2, card.right() - 1, card.top() + board_->RowHeight() / 4};
    EXPECT_GT(Inked(shot, name, RGB(255, 255, 0)), 5);  // the name's text
    EXPECT_GT(Inked(shot,
                    RECT{card.left() + 2, card.top() + board_->RowHeight() / 4 + 4, card.right() - 1,
                         card.top() + board_->RowHeight() / 4 + 8},
                    RGB(0, 90, 0)),
              10);                             // the time band
    const int frameX = card.left() - (i % 2);  // a right card's frame shares its neighbour's line
    EXPECT_GT(Inked(shot, RECT{frameX, card.top() + 4, frameX + 1, card.bottom() - 4}, RGB(255, 0, 255)), 10);
  }
  // Below the cards the grid's background.
  const QRect last = OnFrame(board_->CellRect(0, 2));
  EXPECT_GT(Inked(shot, RECT{last.left() + 2, last.bottom() + 4, last.right(), last.bottom() + 20}, RGB(0, 0, 0)), 100);
}

TEST_F(QuoteBoardRunTest, PushedQuoteRepaintsOnlyItsCard) {
  ShowBlock("报价");
  TMarketData* m = TDataIO::Market(0);
  const QImage before = board_->Image().copy();
  const int painted = board_->CardsPainted();
  STKREAL& q = m->Quotes()[3];
  q.last = q.prevSettle + 777 * std::max<std::uint32_t>(1, m->Names()[3].priceDivisor / 100);
  RealEvent e{};
  e.instrument = members_[3];
  e.flags = 1;
  SendMessage(frame_->Handle(), 2026, (1u << 16) | 5u, reinterpret_cast<LPARAM>(&e));
  EXPECT_EQ(board_->CardsPainted(), painted + 1);
  const QImage after = board_->Image();
  const QRect card = board_->CellRect(1, 1);
  int changedInside = 0, changedOutside = 0;
  for (int y = 0; y < after.height(); ++y)
    for (int x = 0; x < after.width(); ++x)
      if (before.pixel(x, y) != after.pixel(x, y)) ++(card.contains(x, y) ? changedInside : changedOutside);
  EXPECT_GT(changedInside, 0);
  EXPECT_EQ(changedOutside, 0);
  // An instrument not on the board paints nothing.
  e.instrument = STKPTR(1, 0, 0);
  SendMessage(frame_->Handle(), 2026, (1u << 16) | 5u, reinterpret_cast<LPARAM>(&e));
  EXPECT_EQ(board_->CardsPainted(), painted + 1);
}

TEST_F(QuoteBoardRunTest, DoubleClickOpensTheChartWithTheWholeBlockAndClickPicksTheOrderContract) {
  ShowBlock("报价");
  const QRect card = board_->CellRect(0, 2);  // member 4
  board_->DrawGrid1DblClick(card.center().x(), card.center().y());
  env_.driver.ProcessPending();
  auto* pages = dynamic_cast<app::FramePages*>(frame_->Pages());
  ASSERT_NE(pages, nullptr);
  TMultiViewChild* view = pages->Page()->ActiveView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->m_Attr.kind, VIEW_TREND);  // 走势图优先 is checked by default
  EXPECT_EQ(view->m_Attr.instrument.index, members_[4].index);
  EXPECT_EQ(static_cast<int>(view->m_Attr.currentBlock), frame_->BoardBlockId());
  const InstrumentList list = view->HandOver();
  ASSERT_TRUE(list.items != nullptr);
  ASSERT_EQ(list.items->size(), members_.size());
  for (std::size_t i = 0; i < members_.size(); ++i) EXPECT_EQ((*list.items)[i].index, members_[i].index);
  EXPECT_EQ(list.position, 4);

  // A click outside the members changes nothing; on a card it picks the order contract.
  const STKPTR before = frame_->OrderContract();
  board_->DrawGrid1Click(card.center().x(), card.center().y() + board_->RowHeight());
  EXPECT_EQ(frame_->OrderContract().index, before.index);
  board_->DrawGrid1Click(card.center().x(), card.center().y());
  EXPECT_EQ(frame_->OrderContract().index, members_[4].index);
  EXPECT_EQ(frame_->OrderContract().market, 0);
}

// A member added to the board's block (the block editors tell the frame
// with code 10) gets its card, and is subscribed; a change of another block
// leaves the board as it is.
TEST_F(QuoteBoardRunTest, AChangedBlockOnTheBoardIsLaidOutAgain) {
  ShowBlock("报价");
  ASSERT_EQ(board_->Rows(), 3);
  BlockRecord* block = frame_->BlockTables()->FindBlockByName(platform::GBK("报价").c_str());
  BlockRecord* other = frame_->BlockTables()->FindBlockByName(platform::GBK("空板块").c_str());
  ASSERT_NE(other, nullptr);
  auto add = [](BlockRecord& b, int index) {
    BlockMember& m = b.members[b.memberCount];
    m = BlockMember{};
    m.market = 0;
    m.index = static_cast<std::uint16_t>(index);
    m.position = b.memberCount++;
  };
  add(*other, 7);
  frame_->NotifyViews(10, STKPTR(0, 0, 7), static_cast<std::uint32_t>(other->id), 0);
  EXPECT_EQ(board_->Rows(), 3);
  add(*block, 6);
  frame_->NotifyViews(10, STKPTR(0, 0, 6), static_cast<std::uint32_t>(block->id), 0);
  env_.driver.ProcessPending();
  EXPECT_EQ(board_->Rows(), 4);
  EXPECT_EQ(board_->VisibleMembers().size(), 7u);
}

// The board's block deleted or the blocks reloaded while the board is hidden:
// the freed record may hold another block by the time the board comes back,
// so the board lets go of it (deleted) or finds it again by name (reloaded).
TEST_F(QuoteBoardRunTest, AHiddenBoardLetsGoOfABlockDeletedOrReloadedMeanwhile) {
  TBlockGroup* blocks = frame_->BlockTables();
  ShowBlock("报价");
  board_->N41Click();
  ASSERT_FALSE(frame_->QuoteBoardShown());
  BlockRecord* shown = blocks->FindBlockByName(platform::GBK("报价").c_str());
  const int id = shown->id;
  shown->inUse = 0;  // deleted in the block editor, which tells the frame
  SendMessage(frame_->Handle(), 2627, static_cast<WPARAM>(id), 0);
  BlockRecord* reused = blocks->AllocBlock();
  ASSERT_NE(reused, nullptr);
  ASSERT_EQ(static_cast<int>(reused->id), id) << "the freed record is taken by the next new block";
  reused->members[0] = BlockMember{};
  reused->members[0].index = 7;
  reused->memberCount = 1;
  frame_->SetQuoteBoardShown(true);
  env_.driver.ProcessPending();
  EXPECT_EQ(frame_->BoardBlockId(), -1);
  EXPECT_EQ(board_->Rows(), 1);
  EXPECT_TRUE(board_->VisibleMembers().empty()) << "another block's member";

  // Reloaded while hidden (a code-table download): a new block now comes
  // first, so the board's block moves to another record.
  std::ifstream in(env_.user("blocks.ini"), std::ios::binary);
  const std::string ini((std::istreambuf_iterator<char>(in)), {});
  blocks->ReloadBlocks();
  ShowBlock("报价");
  const int before = frame_->BoardBlockId();
  board_->N41Click();
  const std::string header = "[FileInfo]\r\nVersion=1\r\n";
  std::ofstream(env_.user("blocks.ini"), std::ios::binary) << header << "[" + platform::GBK("新板块") + "]\r\n"
                                                           << ini.substr(header.size());
  SendMessage(frame_->Handle(), UM_SERVER_DATA, WPARAM{51} << 16, 1);
  env_.driver.ProcessPending();
  const BlockRecord* now = blocks->FindBlockByName(platform::GBK("报价").c_str());
  ASSERT_NE(now, nullptr);
  ASSERT_NE(now->id, before);
  frame_->SetQuoteBoardShown(true);
  env_.driver.ProcessPending();
  EXPECT_EQ(frame_->BoardBlockId(), now->id);
  EXPECT_EQ(board_->VisibleMembers().size(), members_.size());
}

TEST_F(QuoteBoardRunTest, MenuColumnsEmptyBlockHintAndClosing) {
  ShowBlock("空板块");
  EXPECT_EQ(board_->Rows(), 1);
  // "请向报价排板块中添加品种。" in colour 24.
  EXPECT_GT(Inked(board_->Image(), RECT{0, 0, ColumnWidth(), board_->RowHeight()}, RGB(255, 255, 0)), 10);

  ShowBlock("报价");
  QStringList captions;
  board_->SetMenuTracker([&](QMenu& menu, QPoint) {
    emit menu.aboutToShow();
    for (QAction* a : menu.actions()) captions << a->text();
    for (QAction* a : menu.findChildren<QAction*>())
      if (a->objectName() == "N210") EXPECT_TRUE(a->isChecked());
  });
  board_->DrawGrid1MouseDown(QPoint(0, 0));
  EXPECT_EQ(captions, (QStringList{QString::fromUtf8("选择商品(&B)"), QString::fromUtf8("显示列数(&V)"), QString(),
                                   QString::fromUtf8("关闭(&C)")}));
  // Three columns fit this window (1000 wide); refusals are in the rules above.
  board_->N110Click(3);
  EXPECT_EQ(board_->Columns(), 3);
  EXPECT_EQ(board_->width(), 3 * ColumnWidth());
  EXPECT_EQ(frame_->QuoteColumns(), 3);
  // The splitter dragged wide: three columns at most.
  board_->Splitter1Moved(5 * ColumnWidth());
  EXPECT_EQ(board_->Columns(), 3);
  board_->N41Click();
  EXPECT_FALSE(board_->isVisible());
  EXPECT_FALSE(frame_->QuoteBoardShown());
  EXPECT_TRUE(board_->VisibleMembers().empty());
  EXPECT_EQ(frame_->PageAreaBesideTrade().width(), frame_->Chrome()->PageArea().width());
}

}  // namespace
