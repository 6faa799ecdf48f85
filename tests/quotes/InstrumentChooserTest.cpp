// The instrument chooser's layouts: which option rows each shows, where the
// hint and the buttons go, the options' defaults and groups, and the chosen
// instrument in every layout with a list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "QuoteTestEnv.h"
#include "platform/qt/QtApplication.h"
#include "quotes/InstrumentChooser.h"
#include "quotes/QuoteViewHost.h"

namespace {

using namespace quotes;
using quotestest::QuoteEnv;

// Builds the chooser in its four layouts without showing it and checks geometry, option groups and
// the instrument it answers with. The layout number given to the constructor decides which panels
// appear and where the hint, buttons and bottom edge fall. An instrument comes from the current
// row of the list, filled by FillList or by choosing a tree item, or from TakeInstrument, which
// overrides the row. The Qt application must exist before the first dialog is made, so SetUp sees
// to that.
class InstrumentChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    ASSERT_TRUE(env_.ok);
  }
  // The block test installs a host that lives on its own stack; clearing the pointer here keeps
  // the next test from reaching a dead object.
  void TearDown() override { SetQuoteHost(nullptr); }
  QuoteEnv env_;
};

// QRect::bottom() is the last row inside the rectangle, so 1 is added to get the first row below
// it: a widget at y 10 with height 20 has bottom() 29 and gives 30.
int Bottom(const QWidget* w) { return w->geometry().bottom() + 1; }

TEST_F(InstrumentChooserTest, EachLayoutShowsItsOptionRowsWithTheHintAndButtonsBelow) {
  struct Case {
    int layout;
    bool list, coordinates, dataItem, spreadType;
  };
  for (const Case c : {Case{0, false, false, false, false}, Case{1, true, true, false, false},
                       Case{2, true, false, true, true}, Case{3, true, false, false, false}}) {
    SCOPED_TRACE(c.layout);
    TSelStockDlg d(nullptr, c.layout, 0);
    // The global points at the live dialog; each pass destroys its own, and the check after the
    // loop expects null.
    EXPECT_EQ(SelStockDlg, &d);
    // The dialog is never shown, so isVisible() would be false for every child. isVisibleTo(&d)
    // tells whether the child would appear if the dialog did.
    EXPECT_EQ(d.StockList->isVisibleTo(&d), c.list);
    EXPECT_EQ(d.Panel3->isVisibleTo(&d), c.coordinates);
    EXPECT_EQ(d.Panel2->isVisibleTo(&d), c.dataItem);
    EXPECT_EQ(d.Panel1->isVisibleTo(&d), c.spreadType);
    const int hint = d.Label1->y();
    switch (c.layout) {
      case 1:
        EXPECT_EQ(hint, Bottom(d.Panel3) + 14);
        break;
      case 2:
        // Panel3 is hidden in this layout but keeps its position, so it still serves as the
        // reference.
        EXPECT_EQ(d.Panel2->y(), d.Panel3->y()) << "the data items take the coordinates' place";
        EXPECT_EQ(d.Panel1->y(), Bottom(d.Panel2) + 5);
        EXPECT_EQ(hint, Bottom(d.Panel1) + 16);
        break;
      case 3:
        // With no option row, the hint moves up to where the coordinates would have begun.
        EXPECT_EQ(hint, d.Panel3->y() + 14);
        break;
      default:
        EXPECT_EQ(hint, Bottom(d.MarketTree) + 14);
    }
    EXPECT_EQ(d.OkButton->y(), hint - 4);
    EXPECT_EQ(d.CancelButton->y(), d.OkButton->y());
    EXPECT_EQ(d.height(), Bottom(d.OkButton) + 9);

    // Nothing shown overlaps anything else, and every option fits its row.
    std::vector<QWidget*> shown;
    // The casts give the braced list a single element type, which the range-for needs.
    for (QWidget* w :
         {static_cast<QWidget*>(d.MarketTree), static_cast<QWidget*>(d.StockList), d.Panel1, d.Panel2, d.Panel3,
          static_cast<QWidget*>(d.Label1), static_cast<QWidget*>(d.OkButton), static_cast<QWidget*>(d.CancelButton)})
      if (w->isVisibleTo(&d)) shown.push_back(w);
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_TRUE(d.rect().contains(shown[i]->geometry())) << shown[i]->metaObject()->className();
      // Starting at i + 1 compares each pair once and no widget with itself.
      for (std::size_t j = i + 1; j < shown.size(); ++j)
        EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry())) << i << " and " << j;
    }
    for (QWidget* panel : {d.Panel1, d.Panel2, d.Panel3})
      if (panel->isVisibleTo(&d))
        for (const QWidget* option : panel->findChildren<QWidget*>()) {
          EXPECT_LE(Bottom(option), panel->height());
          EXPECT_LE(option->geometry().right() + 1, panel->width());
          // A button narrower than its size hint would cut off its text.
          EXPECT_GE(option->width(), option->sizeHint().width()) << "the whole caption";
        }
  }
  EXPECT_EQ(SelStockDlg, nullptr) << "the last chooser is gone";
}

TEST_F(InstrumentChooserTest, OptionsStartAtTheirDefaultsAndEachRowIsItsOwnGroup) {
  TSelStockDlg d(nullptr, 2, 0);
  EXPECT_EQ(d.windowTitle(), QString::fromUtf8("选择商品"));
  // Layout 2 hides the coordinates row, yet its default is set all the same.
  EXPECT_TRUE(d.RadioButton2->isChecked()) << "relative coordinates";
  EXPECT_FALSE(d.RadioButton1->isChecked());
  EXPECT_TRUE(d.RadioButton7->isChecked()) << "the close";
  for (QRadioButton* r : {d.RadioButton8, d.RadioButton9, d.RadioButton10}) EXPECT_FALSE(r->isChecked());
  EXPECT_TRUE(d.RadioButton3->isChecked()) << "the spread";
  EXPECT_FALSE(d.RadioButton4->isChecked());
  EXPECT_FALSE(d.XPRadioButton1->isChecked());
  EXPECT_EQ(d.RadioButton3->text(), QString::fromUtf8("差价（D1 - D2）"));
  EXPECT_EQ(d.Label1->text(), QString::fromUtf8("提示: 可以使用智能键盘"));

  // The dialog's own radio button takes part in its row's group.
  d.XPRadioButton1->click();
  EXPECT_TRUE(d.XPRadioButton1->isChecked());
  EXPECT_FALSE(d.RadioButton3->isChecked());
  // Clicking back tests the group from the other side: the dialog's own button must also give way
  // when a plain one is chosen.
  d.RadioButton4->click();
  EXPECT_FALSE(d.XPRadioButton1->isChecked());
  // A choice in one row leaves the others alone.
  d.RadioButton9->click();
  EXPECT_FALSE(d.RadioButton7->isChecked());
  EXPECT_TRUE(d.RadioButton4->isChecked());
  EXPECT_TRUE(d.RadioButton2->isChecked());
}

TEST_F(InstrumentChooserTest, TheChosenRowOrTheKeyboardsInstrumentIsAnswered) {
  for (int layout : {1, 2, 3}) {
    SCOPED_TRACE(layout);
    TSelStockDlg d(nullptr, layout, 0);
    d.FillList(0, 1);  // the index class: 上证指数, 沪深300
    ASSERT_EQ(d.StockList->count(), 2);
    d.StockList->setCurrentRow(1);
    // Row and instrument index differ: row 1 of this class is instrument 3 of market 0, so Chosen
    // has to map the row and not return its number.
    EXPECT_EQ(d.Chosen().Value(), env_.Stk(0, 3).Value());
    d.OkClick();
    EXPECT_EQ(d.result(), IDOK);
  }
  // The keyboard wizard's instrument wins over the list's row and closes the dialog.
  TSelStockDlg d(nullptr, 2, 0);
  d.FillList(0, 1);
  // Row 0 or none of market 0's list would answer differently, so a result from market 1 can only
  // come from this call.
  d.TakeInstrument(env_.Stk(1, 0));
  EXPECT_EQ(d.result(), IDOK);
  EXPECT_EQ(d.Chosen().Value(), env_.Stk(1, 0).Value());
  // An emptied list chooses nothing, and OK waits for a choice.
  TSelStockDlg empty(nullptr, 1, -1);
  empty.FillList(0, 5);
  EXPECT_TRUE(empty.Chosen().IsNone());
  // With nothing chosen, OK must not end the dialog with IDOK, or the caller would receive an
  // empty instrument.
  empty.OkClick();
  EXPECT_NE(empty.result(), IDOK);
}

// The tree ends with the system blocks (not the hidden '^' ones) and the
// user's blocks; choosing one lists its members.
TEST_F(InstrumentChooserTest, SystemAndUserBlocksFollowTheMarketsAndListTheirMembers) {
  // Supplies only the block group; the dialog reaches the blocks through the host, so it is
  // installed before the dialog is built.
  struct BlockHost : QuoteViewHost {
    TBlockGroup* Blocks() override { return blocks; }
    TBlockGroup* blocks = nullptr;
  } host;
  host.blocks = env_.blocks.get();
  SetQuoteHost(&host);
  auto block = [&](const char* name, BlockType type, std::initializer_list<int> stocks) {
    BlockRecord* b = env_.blocks->AllocBlock();
    std::memset(b->name, 0, sizeof b->name);
    std::strcpy(b->name, name);
    b->type = type;
    // Members are stored in the order given, and the checks on the list below rely on that order.
    for (int i : stocks) b->members[b->memberCount++] = BlockMember{0, 0, static_cast<std::uint16_t>(i), 0, {}};
  };
  // The user's block is allocated before SYS, so finding it last in the tree shows that the order
  // goes by type and not by allocation.
  block("MINE", kBlockUser, {3, 1});
  block("^HIDDEN", kBlockSystem, {0});
  block("SYS", kBlockSystem, {2});

  TSelStockDlg d(nullptr, 1, 0);
  const int n = d.MarketTree->topLevelItemCount();
  // Stops the test before n - 2 and n - 1 could index outside a tree that is too short.
  ASSERT_GE(n, 5);
  EXPECT_EQ(d.MarketTree->topLevelItem(n - 2)->text(0), "SYS") << "system blocks before the user's";
  EXPECT_EQ(d.MarketTree->topLevelItem(n - 1)->text(0), "MINE");
  for (int i = 0; i < n; ++i) EXPECT_NE(d.MarketTree->topLevelItem(i)->text(0), "^HIDDEN");
  EXPECT_EQ(d.MarketTree->topLevelItem(0)->childCount(), 2) << "market 0 with its two classes";

  // Changing the current item is enough to fill the list; no FillList call is needed.
  d.MarketTree->setCurrentItem(d.MarketTree->topLevelItem(n - 1));
  ASSERT_EQ(d.StockList->count(), 2);
  // The block holds 3 and then 1, so instrument 3 comes first; sorting by index would put 1 on
  // top.
  EXPECT_TRUE(d.StockList->item(0)->text().startsWith("000300")) << "in the block's order";
  // No row has been set by hand, so filling the list must already have made its first row current.
  EXPECT_EQ(d.Chosen().Value(), env_.Stk(0, 3).Value());
  d.StockList->setCurrentRow(1);
  EXPECT_EQ(d.Chosen().Value(), env_.Stk(0, 1).Value());
}

}  // namespace
