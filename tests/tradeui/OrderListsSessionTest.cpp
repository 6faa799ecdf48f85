// The orders, trades and positions lists and the order actions against the
// stand-in broker library: the actions' orders reach the book with their
// side, offset and volume, the lists follow the fills, the entry panel is
// loaded from rows, the views reach the panel, and the charts get their marks.
#include "TradingSessionFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <cstring>
#include <functional>

#include "controls/ControlSetLook.h"

namespace {

using namespace tradeui_testing;

class OrderListsTest : public TradingSessionTest {
 protected:
  TradeListView& Positions() { return *View().lists->positions->list; }
  TradeListView& Orders() { return *View().lists->orders->list; }
  // The row of a list showing book entry `index`.
  static int RowOf(TradeListView& list, int index) {
    for (int r = 0; r < list.RowCount(); ++r)
      if (list.Model()->Rows()[static_cast<std::size_t>(r)].index == index) return r;
    return -1;
  }
  // The positions row of a contract, direction ('2' long) and kind.
  int PositionRow(const char* code, char direction, int kind = -1) {
    const auto& book = session_->Desk().Book().Entries();
    for (std::size_t i = 0; i < book.size(); ++i) {
      if (std::string(book[i].contract) == code && book[i].direction == direction && (kind < 0 || book[i].kind == kind))
        return RowOf(Positions(), static_cast<int>(i));
    }
    return -1;
  }
  int OrderIndex(const char* ref) {
    const auto& orders = session_->Model().orders;
    for (std::size_t i = 0; i < orders.size(); ++i)
      if (std::string(orders[i].OrderRef) == ref) return static_cast<int>(i);
    return -1;
  }
  int Volume(const char* code, char direction) {
    int v = 0;
    for (const auto& e : session_->Desk().Book().Entries())
      if (std::string(e.contract) == code && e.direction == direction) v += e.volume;
    return v;
  }
  // The trade log's 3011 lines of automatic orders of a contract.
  std::vector<std::string> TaskOrders(const std::string& code) {
    std::vector<std::string> out;
    for (const auto& l : LogLines())
      if (l.rfind("3011|" + code + "|", 0) == 0 && l.find("|自动") != std::string::npos) out.push_back(l);
    return out;
  }
  // A buy of rb2310 at 3600 kept for the open.
  static CKaloOrderField KeptOrder(const char* ref) { return TradingSessionTest::KeptOrder("rb2310", ref, 3600); }
  // A buy of rb2310 far below the market: it rests in the book.
  std::string RestingBuy() {
    Order("rb2310", "3600", "1");
    driver_.Dialogs().AnswerBox(IDYES);
    EXPECT_EQ(session_->PlaceManualOrder(true, '0'), 1);
    Pump();
    const auto& orders = session_->Model().orders;
    for (auto it = orders.rbegin(); it != orders.rend(); ++it)
      if (std::string(it->InstrumentID) == "rb2310" && it->Status == '3') return it->OrderRef;
    ADD_FAILURE() << "no resting order";
    return {};
  }
};

TEST_F(OrderListsTest, QuickCloseAndReverseSendTheirOrdersAndTheListsFollowTheFills) {
  LogIn();
  ASSERT_EQ(Positions().RowCount(), static_cast<int>(session_->Desk().Book().Entries().size()));
  const int srRow = PositionRow("SR309", '3');
  ASSERT_GE(srRow, 0);
  EXPECT_EQ(Positions().CellText(srRow, 1), "　卖");
  EXPECT_EQ(Positions().CellText(srRow, 3), "2");
  const int shortBefore = Volume("SR309", '3');

  // Quick close of the short: a buy to close of its two units, filled.
  Positions().SelectRows({srRow});
  EXPECT_EQ(View().entry->contract->currentText().toStdString(), "SR309") << "the selection reaches the panel";
  session_->QuickOnPositions(QuickAction::kClose);
  Pump();
  EXPECT_EQ(Volume("SR309", '3'), shortBefore - 2);
  EXPECT_EQ(PositionRow("SR309", '3'), -1) << "the closed position left the list";

  // Reverse of the IF long: sell to close, then (after the fill) sell to open.
  const int ifRow = PositionRow("IF2309", '2');
  ASSERT_GE(ifRow, 0);
  Positions().SelectRows({ifRow});
  session_->QuickOnPositions(QuickAction::kReverse);
  for (int i = 0; i < 5; ++i) Pump();
  // The trade log is read (and closed) once, at the end.
  auto sent = TaskOrders("SR309");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].substr(0, 18), "3011|SR309|0|1|1|6");
  EXPECT_NE(sent[0].find("|2|自动"), std::string::npos);
  sent = TaskOrders("IF2309");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].substr(0, 16), "3011|IF2309|1|1|");
  EXPECT_EQ(sent[1].substr(0, 16), "3011|IF2309|1|0|");
  EXPECT_EQ(Volume("IF2309", '2'), 0);
  EXPECT_EQ(Volume("IF2309", '3'), 1);
  const int reversed = PositionRow("IF2309", '3');
  ASSERT_GE(reversed, 0);
  EXPECT_EQ(Positions().CellText(reversed, 1), "　卖");

  // Lock of nothing selected names what to select.
  Positions().SelectRows({});
  session_->QuickOnPositions(QuickAction::kLock);
  EXPECT_EQ(BoxTexts().back(), "请先选中需要锁仓的合约。按住 Ctrl 键可进行多选。  ");
}

TEST_F(OrderListsTest, CancelOfALiveAndAFilledOrderAndModifyLoadsThePanel) {
  LogIn();
  EXPECT_TRUE(session_->Model().cancellableFilter) << "OrderTag 10: the trade page starts with 可撤";
  session_->SetOrderFilter(false);
  const std::string live = RestingBuy();
  ASSERT_FALSE(live.empty());
  const int liveRow = RowOf(Orders(), OrderIndex(live.c_str()));
  ASSERT_GE(liveRow, 0);
  EXPECT_EQ(Orders().CellText(liveRow, 4), "3600");
  // The day's first order of cu2309 is filled.
  const int filled = OrderIndex(session_->Model().orders.front().OrderRef);
  ASSERT_EQ(session_->Model().orders[static_cast<std::size_t>(filled)].Status, '0');

  Orders().SelectRows({liveRow, RowOf(Orders(), filled)});
  session_->CancelSelectedOrders();
  Pump();
  EXPECT_EQ(BoxTexts().back(), "部分委托撤单失败，委托号为空或处于不可撤状态。  ");
  EXPECT_EQ(session_->Model().orders[static_cast<std::size_t>(OrderIndex(live.c_str()))].Status, '5');
  EXPECT_EQ(Orders().CellText(RowOf(Orders(), OrderIndex(live.c_str())), 8), "未成交，已撤单");

  // Modify of a working order: cancelled, and loaded into the panel at its rest.
  const std::string second = RestingBuy();
  Orders().SelectRows({RowOf(Orders(), OrderIndex(second.c_str()))});
  View().entry->offset->setCurrentIndex(2);
  session_->ModifyOrder();
  Pump();
  EXPECT_EQ(session_->Model().orders[static_cast<std::size_t>(OrderIndex(second.c_str()))].Status, '5');
  EXPECT_EQ(View().entry->contract->currentText().toStdString(), "rb2310");
  EXPECT_EQ(View().entry->offset->currentIndex(), 0) << "an opening order loads 1.开仓";
  EXPECT_EQ(View().entry->volume->text().toStdString(), "1");
  // Modify of the filled order cancels nothing and takes the contract's default volume.
  const std::size_t boxes = BoxTexts().size();
  Orders().SelectRows({RowOf(Orders(), filled)});
  session_->ModifyOrder();
  EXPECT_EQ(BoxTexts().size(), boxes);
  EXPECT_EQ(View().entry->contract->currentText().toStdString(), "cu2309");
  // 全部撤单 of the keyboard panel cancels every working order, without asking.
  const std::string third = RestingBuy();
  const std::size_t before = BoxTexts().size();
  View().keyboard->cancelAll->click();
  Pump();
  EXPECT_EQ(session_->Model().orders[static_cast<std::size_t>(OrderIndex(third.c_str()))].Status, '5');
  EXPECT_EQ(BoxTexts().size(), before);

  // The trade log is read (and closed) once, at the end.
  const auto lines = LogLines();
  EXPECT_EQ(Count(lines, "3013|" + live + "|手动"), 1);
  EXPECT_EQ(Count(lines, "3013|" + third + "|手动"), 1);
  EXPECT_EQ(Count(lines, "3013|" + second + "|手动改单"), 1);
  EXPECT_EQ(Count(lines, "3013|" + std::string(session_->Model().orders.front().OrderRef) + "|手动改单"), 0);
}

TEST_F(OrderListsTest, DoubleClicksLoadTheClosingOrderAndTheMenusRunTheirItems) {
  LogIn();
  session_->SetOrderFilter(false);
  EXPECT_EQ(session_->Options().orderTag, 0);
  // The filled opening order of cu2309: a double-click prepares its close today (SHFE).
  Orders().SelectRows({});
  session_->OrderDoubleClick(RowOf(Orders(), 0));
  EXPECT_EQ(View().entry->contract->currentText().toStdString(), "cu2309");
  EXPECT_EQ(View().entry->offset->currentText().toStdString(), "2.平今");
  EXPECT_EQ(View().entry->volume->text().toStdString(), "1");
  EXPECT_EQ(View().entry->price->text().toStdString().find_first_of("0123456789"), std::string::npos)
      << "the price field shows its price word, no price";

  // The short SR309: a double-click loads a buy to close of what is free.
  const int sr = PositionRow("SR309", '3');
  session_->PositionDoubleClick(sr);
  EXPECT_EQ(View().entry->contract->currentText().toStdString(), "SR309");
  EXPECT_EQ(View().entry->offset->currentText().toStdString(), "3.平仓");
  EXPECT_TRUE(View().entry->buy->isEnabled());
  EXPECT_FALSE(View().entry->sell->isEnabled());

  // The positions menu lists the holdings' items; its close needs a selection.
  std::vector<std::pair<int, std::string>> shown;
  session_->runMenu = [&](const std::vector<std::pair<int, std::string>>& items, QPoint) {
    shown = items;
    return 2;
  };
  Positions().SelectRows({});
  session_->PositionsMenu({});
  ASSERT_EQ(shown.size(), 7u);
  EXPECT_EQ(shown.back().second, "止损止盈(&S)");
  EXPECT_EQ(BoxTexts().back(), "请先选中需要平仓的合约。按住 Ctrl 键可进行多选。  ");
  // The orders' side menu switches the filter to 可撤.
  session_->runMenu = [&](const std::vector<std::pair<int, std::string>>& items, QPoint) {
    shown = items;
    return 2;
  };
  session_->OrdersSideMenu({});
  EXPECT_EQ(shown[0].second, "*当日委托(&O)");
  EXPECT_TRUE(session_->Model().cancellableFilter);
  EXPECT_EQ(Orders().RowCount(), 0) << "the filled order is not cancellable";
  EXPECT_EQ(session_->Options().orderTag, 10) << "the tens digit is the trade page's";
  // The orders page keeps its own choice (the units digit, 0: 全部).
  session_->ShowTradePage(1);
  EXPECT_EQ(session_->Model().page, 13);
  EXPECT_FALSE(session_->Model().cancellableFilter);
}

TEST_F(OrderListsTest, ViewsPickContractsAndPricesAndChartsGetTheirMarks) {
  // Not logged in: the marks are the outside trading program's (none here).
  PositionMark positions[4]{};
  OrderMark orders[4]{};
  EXPECT_EQ(session_->GetChartTradeMarks("cu2309", "", positions, 4, orders, 4).positions, 0);
  EXPECT_FALSE(session_->SelectOrderContract(market_.items["cu2309"]));
  LogIn();
  const ChartMarkCounts marks = session_->GetChartTradeMarks("CU2309", "", positions, 4, orders, 4);
  ASSERT_EQ(marks.positions, 2) << "the yesterday and the today part";
  EXPECT_EQ(positions[0].Direction, '0');
  EXPECT_EQ(positions[0].Multiplier, 5);
  EXPECT_EQ(positions[0].Volume + positions[1].Volume, Volume("cu2309", '2'));

  // A stock index contract adds 套利 to both hedge choices; a commodity takes it away.
  ASSERT_TRUE(session_->SelectOrderContract(market_.items["IF2309"]));
  EXPECT_EQ(View().entry->contract->currentText().toStdString(), "IF2309");
  EXPECT_EQ(View().entry->hedge->count(), 3);
  EXPECT_EQ(View().keyboard->hedge->count(), 3);
  ASSERT_TRUE(session_->SelectOrderContract(market_.items["rb2310"]));
  EXPECT_EQ(View().entry->hedge->count(), 2);
  EXPECT_EQ(View().entry->hedge->currentIndex(), 0);
  // The same instrument again changes no field.
  View().entry->volume->setText("7");
  EXPECT_TRUE(session_->SelectOrderContract(market_.items["rb2310"]));
  EXPECT_EQ(View().entry->volume->text().toStdString(), "7");
  // Not a trade contract: the field empties, the volume is 1.
  std::uint32_t stock = 0;
  market_.FindInstrument("600000", &stock);
  EXPECT_FALSE(session_->SelectOrderContract(stock));
  EXPECT_TRUE(View().entry->contract->currentText().isEmpty());
  EXPECT_EQ(View().entry->volume->text().toStdString(), "1");
  EXPECT_EQ(session_->OrderContract(), kNoOrderContract);

  // A price clicked on a chart goes into the price field with the instrument's decimals.
  EXPECT_TRUE(session_->SetOrderPriceFromView(market_.items["rb2310"], 3715.04));
  EXPECT_EQ(View().entry->price->text().toStdString(), "3715.0");
}

TEST_F(OrderListsTest, RemappingPointsContractsAndPositionsAtTheInstrumentsInEffect) {
  LogIn();
  const std::uint32_t night = 0x00420007;
  const std::uint32_t before = market_.items["rb2310"];
  session_->RemapTradeContracts([&](const std::string& code) { return code == "cu2309" ? night : kNoQuoteItem; });
  for (const CContractInfo& c : session_->Model().contracts) {
    const std::string code = c.InstrumentID;
    if (code == "cu2309") EXPECT_EQ(c.Item, night);
    if (code == "rb2310") EXPECT_EQ(c.Item, before) << "a code no market knows keeps its instrument";
  }
  for (const auto& e : session_->Desk().Book().Entries())
    if (std::string(e.contract) == "cu2309") EXPECT_EQ(e.item, night);
}

TEST_F(OrderListsTest, TheListsArePicturedWithTheirShadesAndColours) {
  LogIn();
  RestingBuy();
  View().lists->positions->list->setFocus();
  Positions().clearSelection();
  Orders().clearSelection();
  QCoreApplication::processEvents();
  const QImage shot = View().lists->grab().toImage();
  EXPECT_TRUE(shot.save("trade_lists.png", "PNG"));
  // Pixels of a part that pass a test (text is drawn smoothed: a channel that stands out).
  auto count = [&](QWidget* part, const std::function<bool(QColor)>& pick) {
    const QRect r(part->mapTo(View().lists, QPoint(0, 0)), part->size());
    int n = 0;
    for (int y = r.top(); y <= r.bottom() && y < shot.height(); ++y)
      for (int x = r.left(); x <= r.right() && x < shot.width(); ++x) n += pick(shot.pixelColor(x, y));
    return n;
  };
  auto red = [](QColor c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; };
  auto green = [](QColor c) { return c.green() > 90 && c.red() < 80 && c.blue() < 80; };
  auto exactly = [](QColor want) { return [want](QColor c) { return c == want; }; };
  // Positions: the longs of cu2309 in red, the short SR309 in green, odd rows shaded.
  QWidget* positions = Positions().viewport();
  EXPECT_GT(count(positions, red), 30);
  EXPECT_GT(count(positions, green), 10);
  EXPECT_GT(count(positions, exactly(QColor(245, 245, 245))), 200);
  // Orders: the buys in red and no green side; the side panel white with its captions.
  QWidget* orders = Orders().viewport();
  EXPECT_GT(count(orders, red), 20);
  EXPECT_EQ(count(orders, green), 0);
  EXPECT_GT(count(View().lists->orders->side, exactly(QColor(64, 64, 64))), 5) << "全部 checked";
  EXPECT_GT(count(View().lists->orders->side, exactly(QColor(160, 160, 160))), 5) << "可撤 not checked";
  // The lists wear the control set's look: its flat frame and its white header over a frame-coloured line.
  // (The side panels' choices are the set's push radio buttons: captions, no marks.)
  std::vector<std::string> stock;
  for (const std::string& found : controlstest::StockLooking(*View().lists, shot.convertToFormat(QImage::Format_RGB32)))
    if (found.rfind("XPPushRadioButton", 0) != 0) stock.push_back(found);
  EXPECT_EQ(stock, std::vector<std::string>{});
  for (TradeListView* list : {&Positions(), &Orders()}) {
    QHeaderView* header = list->header();
    const QRect r(header->mapTo(View().lists, QPoint(0, 0)), header->size());
    EXPECT_EQ(shot.pixelColor(r.left() + 2, r.top() + 1), QColor(Qt::white)) << list->objectName().toStdString();
    EXPECT_EQ(shot.pixelColor(r.left() + 2, r.bottom()), QColor(127, 157, 185))
        << list->objectName().toStdString();
  }
}

// 持仓/套利 and 全部/可撤 are push radio buttons: the chosen one shows the
// pressed face, the other the raised one; choosing 套利 empties the list.
TEST_F(OrderListsTest, TheChosenListChoiceShowsThePressedFace) {
  LogIn();
  ASSERT_GT(Positions().RowCount(), 0);
  QCoreApplication::processEvents();
  // The face's top line just inside the border: pressed it is the shaded line.
  auto face = [](QWidget* button) { return button->grab().toImage().pixelColor(10, 2).name().toStdString(); };
  const std::string pressed = "#d1ccc1";
  PositionsPart& positions = *View().lists->positions;
  EXPECT_EQ(face(positions.holdings), pressed);
  EXPECT_NE(face(positions.arbitrage), pressed);
  positions.arbitrage->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(face(positions.arbitrage), pressed);
  EXPECT_NE(face(positions.holdings), pressed);
  EXPECT_EQ(Positions().RowCount(), 0) << "套利 chosen: no holdings listed";
  positions.holdings->click();
  EXPECT_GT(Positions().RowCount(), 0);

  OrdersPart& orders = *View().lists->orders;
  session_->SetOrderFilter(true);
  QCoreApplication::processEvents();
  EXPECT_EQ(face(orders.cancellable), pressed);
  EXPECT_NE(face(orders.all), pressed);
}

// The side choices after each login follow the mode: 套利 only for
// arbitrage; the fast-order mode lists live orders only on the trade page,
// without 全部, and starts in its one-click layout; the other modes take the
// trade page's choice from the stored OrderTag (here: all orders). A lone
// choice covers its side panel, so no bare panel half is left to click.
TEST_F(OrderListsTest, TheSideChoicesFollowTheModeOfEachLogin) {
  fs::create_directories(paths_.dataPrefix + "80001");
  ASSERT_TRUE(WritePrivateProfileString("UI", "OrderTag", "1", (paths_.dataPrefix + "80001/Consign.ini").c_str()));
  struct Case {
    int mode;
    bool arbitrage, all, cancellable, oneClick;
  };
  // 套利 is chosen in the arbitrage login: the next login shows 持仓 again.
  const Case cases[] = {{3, true, true, false, false},
                        {0, false, true, false, false},
                        {1, false, true, false, false},
                        {2, false, false, true, true}};
  OrdersPart& orders = *View().lists->orders;
  PositionsPart& positions = *View().lists->positions;
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    if (c.mode != 3) {
      driver_.Dialogs().AnswerBox(IDYES);
      session_->CloseClick(true);
      Pump();
      driver_.Dialogs().Clear();
    }
    LogIn(c.mode);
    QCoreApplication::processEvents();
    EXPECT_EQ(!positions.arbitrage->isHidden(), c.arbitrage);
    EXPECT_TRUE(positions.Holdings());
    EXPECT_GT(Positions().RowCount(), 0);
    EXPECT_EQ(!orders.all->isHidden(), c.all);
    EXPECT_EQ(orders.cancellable->isChecked(), c.cancellable);
    EXPECT_EQ(orders.all->isChecked(), !c.cancellable);
    EXPECT_EQ(session_->Model().cancellableFilter, c.cancellable);
    EXPECT_EQ(View().fast->oneClick->isChecked(), c.oneClick);
    if (c.oneClick) EXPECT_TRUE(View().fast->send->isHidden()) << "the one-click layout";
    if (c.arbitrage) {
      positions.arbitrage->click();
      ASSERT_FALSE(positions.Holdings());
    } else {
      EXPECT_EQ(positions.holdings->geometry(), positions.side->rect());
    }
    if (!c.all) EXPECT_EQ(orders.cancellable->geometry(), orders.side->rect());
  }
}

// In the fast-order mode the orders page offers 全部 (and lists all orders,
// as the stored choice says) and the trade page takes it away again.
TEST_F(OrderListsTest, TheFastOrderModeOffersAllOrdersOnTheOrdersPageOnly) {
  LogIn(2);
  OrdersPart& orders = *View().lists->orders;
  session_->ShowTradePage(1);
  ASSERT_EQ(session_->Model().page, 13);
  EXPECT_FALSE(orders.all->isHidden());
  EXPECT_TRUE(orders.all->isChecked());
  EXPECT_LT(orders.all->height(), orders.side->height()) << "全部 and 可撤 share the side";
  session_->ShowTradePage(0);
  ASSERT_EQ(session_->Model().page, 12);
  EXPECT_TRUE(orders.all->isHidden());
  EXPECT_TRUE(orders.cancellable->isChecked());
  EXPECT_EQ(orders.cancellable->geometry(), orders.side->rect());
}

}  // namespace

// A box of the orders list stays open while pushes change the book: what the
// trader answers acts on the order the box asked about, found again by its
// reference, and on nothing else.
TEST_F(OrderListsTest, AnOrderAskedAboutIsFoundAgainAfterItsBox) {
  fs::create_directories(paths_.dataPrefix + "80001");
  const std::string ini = paths_.dataPrefix + "80001/Consign.ini";
  ASSERT_TRUE(WritePrivateProfileString("Script", "DirectCancelOrder", "0", ini.c_str()));  // a cancel asks first
  LogIn();
  session_->SetOrderFilter(false);
  auto& orders = session_->Model().orders;
  const auto kept = KeptOrder;
  // Double-click on the kept order B; kept order A goes out while the box is open.
  orders.push_back(kept("900001"));
  orders.push_back(kept("900002"));
  session_->Handler().RefillOrderList();
  const int row = RowOf(Orders(), OrderIndex("900002"));
  ASSERT_GE(row, 0);
  driver_.Dialogs().AnswerBox(IDYES, [&](const platform::MessageBoxCall&) {
    orders.erase(orders.begin() + OrderIndex("900001"));
    orders.shrink_to_fit();
  });
  session_->OrderDoubleClick(row);
  EXPECT_EQ(OrderIndex("900002"), -1) << "B was deleted";
  EXPECT_GT(orders.size(), 0u);
  for (const auto& o : orders) EXPECT_NE(o.Status, 'p') << o.OrderRef << ": nothing else went";

  // Modify of an order without a number: the book grows (and moves) under the box.
  CKaloOrderField bare = kept("");
  bare.Status = '3';
  orders.push_back(bare);
  orders.shrink_to_fit();
  session_->Handler().RefillOrderList();
  Orders().SelectRows({RowOf(Orders(), static_cast<int>(orders.size()) - 1)});
  driver_.Dialogs().AnswerBox(IDYES, [&](const platform::MessageBoxCall&) { orders.push_back(kept("900003")); });
  session_->ModifyOrder();
  Pump();
  EXPECT_EQ(View().entry->contract->currentText().toStdString(), "rb2310") << "loaded after the box";
}

// A refill of a list (a position query answered, an order pushed) keeps the
// rows the trader selected, found again by what they stand for wherever they
// moved, and tells the panel nothing: 止损止盈 still finds the position he
// clicked, and the contract he typed since stays in the panel.
TEST_F(OrderListsTest, ARefillKeepsTheSelectedRowsAndLeavesThePanel) {
  LogIn();
  session_->SetOrderFilter(false);
  const int srRow = PositionRow("SR309", '3');
  ASSERT_GE(srRow, 0);
  Positions().SelectRows({srRow});
  const std::vector<int> selected = Positions().SelectedIndexes();
  ASSERT_EQ(selected.size(), 1u);
  View().entry->contract->setCurrentText("rb2310");
  Pump();
  session_->RefillPositionRows();
  EXPECT_EQ(Positions().SelectedIndexes(), selected);
  EXPECT_EQ(Positions().currentIndex().row(), srRow);
  EXPECT_EQ(View().entry->contract->currentText().toStdString(), "rb2310") << "the refill picked a contract";

  auto& orders = session_->Model().orders;
  orders.push_back(KeptOrder("900001"));
  session_->Handler().RefillOrderList();
  Orders().SelectRows({RowOf(Orders(), OrderIndex("900001"))});
  View().entry->contract->setCurrentText("rb2310");
  Pump();
  orders.push_back(KeptOrder("900002"));  // the newest row comes first: the kept one moves down
  session_->Handler().RefillOrderList();
  EXPECT_EQ(Orders().SelectedIndexes(), std::vector<int>{OrderIndex("900001")});
  EXPECT_EQ(View().entry->contract->currentText().toStdString(), "rb2310");
}
