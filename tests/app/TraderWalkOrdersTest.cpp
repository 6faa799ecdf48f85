// A trader's walk through orders on the trading panel of the running
// program, with the stand-in broker library: an order that rests, modified
// from the orders list, then cancelled.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "TraderWalkFixture.h"
#include "tradeui/OrderLists.h"
#include "tradeui/OrderPanels.h"

namespace {

using apptest::TraderWalkTradingTest;

// The book index of the newest order of a contract at a price, -1 none.
int OrderAt(tradeui::TradingSession& s, const std::string& code, double price) {
  const auto& orders = s.Model().orders;
  for (int i = static_cast<int>(orders.size()) - 1; i >= 0; --i) {
    const CKaloOrderField& o = orders[static_cast<std::size_t>(i)];
    if (std::string(o.InstrumentID, strnlen(o.InstrumentID, sizeof o.InstrumentID)) == code && o.Price == price)
      return i;
  }
  return -1;
}

// The list row showing a book index, -1 none.
int RowOf(tradeui::TradeListView& list, int index) {
  const auto& rows = list.Model()->Rows();
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (rows[r].index == index) return static_cast<int>(r);
  return -1;
}

// A buy below the market rests; 改单 takes it back into the order entry
// (cancelled at the broker), a new price sends it again; 撤单 cancels that.
TEST_F(TraderWalkTradingTest, AnOrderRestsIsModifiedAndCancelled) {
  Start();
  ASSERT_TRUE(LogIn());
  tradeui::TradingSession& s = *tradeSide.Session();
  tradeui::TradePanelView& panel = s.View();
  tradeui::TradeListView& orders = *panel.lists->orders->list;
  auto status = [&](int i) { return s.Model().orders[static_cast<std::size_t>(i)].Status; };

  panel.entry->contract->setCurrentText("rb2310");
  panel.entry->price->setText("3600");
  panel.entry->volume->setText("1");
  env_.driver.Dialogs().AnswerBox(IDYES);
  panel.entry->buy->click();
  int first = -1;
  ASSERT_TRUE(Pump([&] {
    first = OrderAt(s, "rb2310", 3600);
    return first >= 0 && RowOf(orders, first) >= 0 && s.Model().orders[first].OrderSysID[0] != 0;
  })) << "the resting order is listed";
  EXPECT_EQ(s.Model().orders[static_cast<std::size_t>(first)].TradedVolume, 0) << "below the market: no fill";

  // 改单: the order is cancelled and its contract, side and volume come back
  // to the entry for a new price.
  orders.SelectRows({RowOf(orders, first)});
  env_.driver.Dialogs().AnswerBox(IDYES);
  panel.lists->orders->buttons[2]->click();
  env_.driver.ProcessPending();
  ASSERT_TRUE(Pump([&] { return status(first) == '5'; })) << "the modified order is cancelled at the broker";
  EXPECT_EQ(panel.entry->contract->currentText().toStdString(), "rb2310");
  EXPECT_EQ(panel.entry->volume->text().toStdString(), "1");
  panel.entry->price->setText("3650");
  env_.driver.Dialogs().AnswerBox(IDYES);
  panel.entry->buy->click();
  int second = -1;
  ASSERT_TRUE(Pump([&] {
    second = OrderAt(s, "rb2310", 3650);
    return second >= 0 && RowOf(orders, second) >= 0 && s.Model().orders[second].OrderSysID[0] != 0;
  })) << "sent again at the new price";
  const CKaloOrderField& again = s.Model().orders[static_cast<std::size_t>(second)];
  EXPECT_EQ(tradecode::DirectionOf(again.Direction), '0') << "still a buy";

  // 撤单 on the new order.
  orders.SelectRows({RowOf(orders, second)});
  env_.driver.Dialogs().AnswerBox(IDYES);
  panel.lists->orders->buttons[0]->click();
  ASSERT_TRUE(Pump([&] { return status(second) == '5'; })) << "撤单 cancels it";
  EXPECT_TRUE(env_.Boxes().empty() || env_.Boxes().back().find("失败") == std::string::npos) << env_.Boxes().back();
  Shoot("walk_orders_cancelled.png");
}

}  // namespace
