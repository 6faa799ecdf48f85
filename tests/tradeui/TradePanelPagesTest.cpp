// The trading panel's own pages and dialogs against the stand-in broker
// library: the after-login check list, the stop dialog of a position, the
// condition-order dialog and page, bank transfers and the options dialog,
// with pictures of each.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>
#include <functional>

#include "TradingSessionFixture.h"
#include "controls/ControlSetLook.h"
#include "controls/XPUpDown.h"
#include "market/MarketTestEnv.h"
#include "platform/shell/ShellHost.h"
#include "trade/AutoOrderText.h"
#include "trade/ConditionOrderFile.h"
#include "trade/PositionStops.h"
#include "trade/TradeContracts.h"
#include "tradeui/AutoOrderCheck.h"
#include "tradeui/BankTransferPage.h"
#include "tradeui/ConditionOrderDialog.h"
#include "tradeui/ConditionOrderPage.h"
#include "tradeui/ManualOrders.h"
#include "tradeui/OrderEntryRules.h"
#include "tradeui/OrderLists.h"
#include "tradeui/OrderPanels.h"
#include "tradeui/QueryPage.h"
#include "tradeui/StopOrderDialog.h"
#include "tradeui/TradeOptionsDialog.h"
#include "tradeui/TradePanelView.h"

namespace {

using namespace tradeui_testing;

// The condition-order dialog shows its advanced view: its switch offers the
// simple one and the contract box is there; the simple view shows the summary.
bool ShowsAdvancedView(const ConditionOrderDialog& d) {
  const bool advanced = d.viewSwitch->text().toStdString() == "简化";
  EXPECT_EQ(d.contractBox->isHidden(), !advanced);
  EXPECT_EQ(d.summary->isHidden(), advanced);
  return advanced;
}

// The stop dialog's 查看帮助 link, found by its control name.
QLabel* StopHelpLink(const StopOrderDialog& d) {
  auto* link = d.findChild<QLabel*>("Label9");
  EXPECT_NE(link, nullptr);
  return link;
}

// Pictures go beside the test program's working folder of the start.
const fs::path kPictureFolder = fs::current_path();

// The fake market's instruments live in market 0: a futures market, so the
// automation watches them.
class PanelPagesTest : public TradingSessionTest {
 protected:
  void SetUp() override {
    fixtures::MarketDesc futures;
    futures.type = kMarketFutures;
    futures.folder = "f";
    ASSERT_TRUE(env_.Build({futures}, {}));
    // The market's own driver came second: the boxes and dialogs go to the test's.
    platform::SetDialogHost(&driver_.Dialogs());
    platform::SetShellHost(&driver_.Shell());
    TradingSessionTest::SetUp();
  }
  std::string Account(const std::string& name) { return paths_.dataPrefix + "80001/" + name; }
  // Logs in up to the check page or the logged-in page.
  void LogInTo(int page) {
    FillLoginPage();
    session_->LoginClick();
    for (int i = 0; i < 20 && session_->Model().page != page; ++i) {
      Pump();
      const int p = session_->Model().page;
      if (p == 1 || p == 2 || p == 7 || p == 8) session_->ConfirmClick();
    }
    Pump();
    ASSERT_EQ(session_->Model().page, page);
  }
  // A quote of the fake market handed to the automation as the frame hands it.
  void Walk(const char* code, double last, double bid, double ask) {
    market_.Set(code, last, bid, ask);
    const std::uint32_t item = market_.items[code];
    session_->Desk().CheckStopsOnTick(item, *market_.LiveQuote(item));
    Pump();
  }
  int Entry(const char* code) {
    const auto& entries = session_->Desk().Book().Entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (std::string(entries[i].contract) == code) return static_cast<int>(i);
    return -1;
  }
  int HeldVolume(const char* code) {
    int v = 0;
    for (const auto& e : session_->Desk().Book().Entries()) v += std::string(e.contract) == code ? e.volume : 0;
    return v;
  }
  std::vector<std::string> Boxes() { return BoxTexts(); }
  std::string ProductCodeOfFirst() {
    return ProductCodeOf(autoorder::FieldView(session_->Model().contracts.front().InstrumentID));
  }
  // A picture of a widget with the colours it must show.
  QImage Picture(QWidget* w, const char* file) {
    QImage image = w->grab().toImage();
    image.save(QString::fromStdString((kPictureFolder / file).string()));
    return image;
  }
  // The buttons, edits, combo boxes and check and radio boxes of a pictured
  // widget that are not drawn in the control set's look; only those named,
  // when names are given.
  static std::vector<std::string> StockLooking(QWidget& w, const QImage& image,
                                               std::initializer_list<const char*> only = {}) {
    std::vector<std::string> out;
    for (const std::string& found : controlstest::StockLooking(w, image.convertToFormat(QImage::Format_RGB32))) {
      const std::string name = found.substr(0, found.find(' '));
      if (only.size() == 0 || std::find(only.begin(), only.end(), name) != only.end()) out.push_back(found);
    }
    return out;
  }
  static bool HasColour(const QImage& image, QColor colour, int tolerance = 8) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
            std::abs(c.blue() - colour.blue()) <= tolerance)
          return true;
      }
    return false;
  }

  MarketTestEnv env_;
};

ConditionOrder LiveOrder(const char* code, std::uint8_t trigger, std::uint8_t flags) {
  ConditionOrder o{};
  autoorder::SetField(o.InstrumentID, code);
  o.Direction = '0';
  o.OffsetFlag = '0';
  o.HedgeFlag = '1';
  o.TriggerKind = trigger;
  o.TickCount = 1;
  o.PriceKind = conditionprice::kOpponent;
  o.Volume = 1;
  o.Level = 3800;
  o.CancelAfter = -1;
  o.StateFlags = flags;
  return o;
}

// Live IF2309 buys at these levels, in this order; none holds at 3800.
void ConditionPageOrders(std::vector<ConditionOrder>& orders, std::uint32_t item,
                         std::initializer_list<double> levels) {
  for (double level : levels) {
    ConditionOrder o = LiveOrder("IF2309", 0, 0);
    o.Level = level;
    o.Item = item;
    orders.push_back(o);
  }
}

// The panel's own pages cost the start nothing until the trader needs them:
// what the session told them before is there when they are first shown.
TEST_F(PanelPagesTest, TheOwnPagesAreBuiltWhenFirstNeededWithWhatTheyWereToldBefore) {
  // The pages are told apart by their type (they declare no meta-object of their own).
  auto pagesOf = [this]<typename Page>(Page*) {
    std::vector<Page*> out;
    for (QWidget* w : View().findChildren<QWidget*>())
      if (auto* page = dynamic_cast<Page*>(w)) out.push_back(page);
    return out;
  };
  auto built = [&] {
    return pagesOf(static_cast<QueryPage*>(nullptr)).size() + pagesOf(static_cast<BankTransferPage*>(nullptr)).size() +
           pagesOf(static_cast<ConditionOrderPage*>(nullptr)).size() +
           pagesOf(static_cast<AutoOrderCheckPage*>(nullptr)).size();
  };
  EXPECT_EQ(built(), 0u) << "no page built by the panel's creation";
  View().SetText(TradeText::kBankBalance, "81234.50", TextColor::kNormal);
  EXPECT_EQ(built(), 0u) << "a text alone builds no page";

  LogInTo(12);
  EXPECT_TRUE(pagesOf(static_cast<QueryPage*>(nullptr)).empty());
  // 查询 from the page tree: the page, built now, is shown.
  View().SelectTreeRow(5);
  Pump();
  ASSERT_EQ(session_->Model().page, 16);
  const std::vector<QueryPage*> queries = pagesOf(static_cast<QueryPage*>(nullptr));
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_TRUE(queries.front()->isVisible());
  EXPECT_EQ(queries.front(), session_->Pages().Queries());
  // 银期转帐 likewise, with the balance told before; the queries page hides again.
  View().SelectTreeRow(8);
  Pump();
  const std::vector<BankTransferPage*> banks = pagesOf(static_cast<BankTransferPage*>(nullptr));
  ASSERT_EQ(banks.size(), 1u);
  EXPECT_TRUE(banks.front()->isVisible());
  EXPECT_FALSE(queries.front()->isVisible());
  EXPECT_EQ(banks.front()->balance->text().toStdString(), "81234.50");
  // Told once built: straight to the page.
  View().SetText(TradeText::kBankBalance, "100.00", TextColor::kNormal);
  EXPECT_EQ(banks.front()->balance->text().toStdString(), "100.00");
  EXPECT_EQ(pagesOf(static_cast<BankTransferPage*>(nullptr)).size(), 1u) << "built once";
}

TEST_F(PanelPagesTest, TheCheckPageListsTheKeptOrdersOnceAndDeletesOnlyWhatItShows) {
  // Kept from an earlier session: two stops of the long cu2309 position (held
  // as a yesterday and a today part), a live, a parked and a paused condition order.
  fs::create_directories(Account("stoporder"));
  StopOrderPointer stops;
  stops.Append(StopOrder{0, 0, 1, 0, 68000, 0, 0, 0, 0, 0});
  stops.Append(StopOrder{0, 0, 1, 0, 67900, 0, 69000, 0, 0, 0});
  ASSERT_TRUE(WriteStopFile(Account("stoporder/cu230921.sto"), &stops));
  ASSERT_EQ(WriteConditionList(Account("DEALLIST.SET"), {LiveOrder("IF2309", 0, 0), LiveOrder("IF2309", 0x80, 0),
                                                         LiveOrder("IF2309", 0, kConditionPaused)}),
            ConditionSaveResult::kOk);
  LogInTo(9);
  EXPECT_TRUE(View().CheckPage()->isVisible());
  AutoOrderCheckPage& page = *session_->Pages().CheckPage();
  QTreeWidget& list = *page.List();
  std::vector<std::uint32_t> data;
  for (int i = 0; i < list.topLevelItemCount(); ++i)
    data.push_back(list.topLevelItem(i)->data(0, Qt::UserRole + 1).toUInt());
  const int p = Entry("cu2309");
  ASSERT_GE(p, 0);
  const std::uint32_t stop = kCheckStop + std::uint32_t(p) * 10000;
  EXPECT_EQ(data, (std::vector<std::uint32_t>{stop, stop + 1, 0, kCheckCondition}))
      << "the shared list once, a separator, the live order only";
  EXPECT_EQ(list.topLevelItem(0)->text(0).toStdString(), "止损止盈");
  EXPECT_EQ(list.topLevelItem(3)->text(0).toStdString(), "价格触发");
  EXPECT_EQ(list.topLevelItem(3)->text(3).toStdString(), "当 最新价>=3800.0 时以 对手价 买开仓");

  const QImage image = Picture(View().CheckPage(), "check_page.png");
  EXPECT_TRUE(HasColour(image, QColor(0, 0, 255))) << "the blue 删除 links";
  EXPECT_TRUE(HasColour(image, QColor(0xF5, 0xF5, 0xF5), 0)) << "the odd rows' shade";
  EXPECT_EQ(StockLooking(*View().CheckPage(), image, {"XPButton51", "XPButton52"}), std::vector<std::string>{});

  // One stop node: only that node goes, logged and saved.
  page.DeleteRow(stop + 1);
  const auto& entry = session_->Desk().Book().Entries()[std::size_t(p)];
  ASSERT_NE(entry.stops, nullptr);
  ASSERT_EQ(entry.stops->Nodes().size(), 1u);
  EXPECT_EQ(entry.stops->Nodes()[0].order.stopPrice, 68000);
  EXPECT_EQ(ReadStopFile(Account("stoporder/cu230921.sto"), 0).size(), 1u);
  page.DeleteRow(0);  // a separator does nothing
  EXPECT_EQ(list.topLevelItemCount(), 3);

  // 全部删除 asks; no keeps everything, yes deletes what the list shows.
  driver_.Dialogs().AnswerBox(IDNO);
  page.DeleteAll();
  EXPECT_EQ(session_->Desk().Automation().Conditions().Orders().size(), 3u);
  driver_.Dialogs().AnswerBox(IDYES);
  page.DeleteAll();
  EXPECT_EQ(list.topLevelItemCount(), 0);
  const auto& left = session_->Desk().Automation().Conditions().Orders();
  ASSERT_EQ(left.size(), 2u) << "the parked and the paused order were not listed and stay";
  EXPECT_TRUE(IsParked(left[0]));
  EXPECT_TRUE(IsPaused(left[1]));
  EXPECT_TRUE(entry.stops == nullptr || entry.stops->Nodes().empty());
  EXPECT_EQ(ReadConditionList(Account("DEALLIST.SET")).records.size(), 2u);

  session_->View().checkConfirm->click();
  Pump();
  EXPECT_EQ(session_->Model().page, 12);
  const auto lines = LogLines();
  EXPECT_EQ(Count(lines, "3009|2|登录前"), 2);
  EXPECT_EQ(Count(lines, "3010|2|登录前"), 1);
  EXPECT_EQ(Count(lines, "3008|2|登录前|"), 1);
  for (const char* code : {"3008|4|", "3009|4|", "3010|4|"}) EXPECT_EQ(Count(lines, code), 1) << code;
}

// Selecting a kept order on the check page shows its instrument in the active
// view; a separator shows nothing.
TEST_F(PanelPagesTest, SelectingAKeptOrderOnTheCheckPageShowsItsInstrument) {
  fs::create_directories(Account("stoporder"));
  StopOrderPointer stops;
  stops.Append(StopOrder{0, 0, 1, 0, 68000, 0, 0, 0, 0, 0});
  ASSERT_TRUE(WriteStopFile(Account("stoporder/cu230921.sto"), &stops));
  ASSERT_EQ(WriteConditionList(Account("DEALLIST.SET"), {LiveOrder("IF2309", 0, 0)}), ConditionSaveResult::kOk);
  std::vector<std::uint32_t> shown;
  session_->onShowContract = [&](std::uint32_t item) { shown.push_back(item); };
  LogInTo(9);
  QTreeWidget& list = *session_->Pages().CheckPage()->List();
  ASSERT_EQ(list.topLevelItemCount(), 3);
  shown.clear();
  for (int row : {0, 1, 2}) list.setCurrentItem(list.topLevelItem(row));
  EXPECT_EQ(shown, (std::vector<std::uint32_t>{market_.items["cu2309"], market_.items["IF2309"]}));
}

// Leaving the contract box for a positions, orders or trades list resolves
// nothing (a row is being picked there); leaving it for a field does.
TEST_F(PanelPagesTest, LeavingTheContractBoxForAListResolvesNothing) {
  LogIn();
  session_->ShowTradePage(0);
  QWidget* window = View().window();
  window->show();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  StandardOrderPanel& e = *View().entry;
  auto leaveFor = [&](QWidget* next) {
    e.contract->setFocus();
    QCoreApplication::processEvents();
    e.contract->setCurrentText("zz9999");
    e.note->clear();
    EXPECT_TRUE(e.contract->hasFocus());
    next->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(next->hasFocus());
    return e.note->text().toStdString();
  };
  for (QWidget* list :
       {static_cast<QWidget*>(View().lists->positions->list), static_cast<QWidget*>(View().lists->orders->list),
        static_cast<QWidget*>(View().lists->trades->list)})
    EXPECT_EQ(leaveFor(list), "") << list->objectName().toStdString();
  EXPECT_EQ(leaveFor(e.volume), "指定的合约不存在或不可交易。");
}

TEST_F(PanelPagesTest, AStopSetInTheDialogIsCheckedSavedAndFiresOnAWalkedPrice) {
  fs::create_directories(paths_.dataPrefix + "80001");
  WritePrivateProfileString("Script", "StopTrigger", "1", (paths_.dataPrefix + "80001/Consign.ini").c_str());
  LogIn();
  Order("rb2310", "对手价", "2");
  driver_.Dialogs().AnswerBox(IDYES);
  ASSERT_EQ(session_->PlaceManualOrder(true, '0'), 1);
  Pump();
  ASSERT_EQ(HeldVolume("rb2310"), 2);
  const int p = Entry("rb2310");
  driver_.Dialogs().Clear();

  // Cancel after edits and 全部删除 leaves the position without stops. The
  // dialog's buttons and radio buttons, and each cell's editor as it opens,
  // wear the control set's look.
  std::vector<std::string> stockLooking;
  driver_.Dialogs().AnswerDialog("TSetStopOrderDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    auto& d = *static_cast<StopOrderDialog*>(call.dialog);
    d.show();
    for (int column = 1; column <= 5; ++column) {
      d.EditCell(0, column);
      const std::string file = "stop_dialog_cell" + std::to_string(column) + ".png";
      for (const std::string& found : StockLooking(d, Picture(&d, file.c_str())))
        stockLooking.push_back(file + ": " + found);
    }
    d.EditCell(0, 2);
    d.Editor()->setText("3700");
    d.CommitEditor();
  });
  session_->Pages().ShowStopOrderDialog(p);
  EXPECT_EQ(session_->Desk().Book().Entries()[std::size_t(p)].stops, nullptr);
  EXPECT_EQ(stockLooking, std::vector<std::string>{});

  StopOrderDialog* shown = nullptr;
  std::vector<int> rowCounts;
  driver_.Dialogs().AnswerDialog("TSetStopOrderDlg", IDOK, [&](const platform::ModalDialogCall& call) {
    auto& d = *static_cast<StopOrderDialog*>(call.dialog);
    shown = &d;
    rowCounts.push_back(d.List()->topLevelItemCount());  // 自动: one row of 2
    d.SetUnit(1);                                        // 1 手: two rows of 1
    rowCounts.push_back(d.List()->topLevelItemCount());
    d.EditCell(0, 2);
    d.Editor()->setText("3725");  // above the last price of a long position
    d.CommitEditor();
    Pump();  // the dialog's own loop shows the warning it posted
    EXPECT_EQ(d.List()->topLevelItem(0)->text(2).toStdString(), "");
    d.EditCell(0, 3);
    d.Editor()->setText("3");  // trailing on a row without a stop: kept, not shown, cleared on save
    d.CommitEditor();
    d.EditCell(1, 2);
    d.Editor()->setText("3700");
    d.CommitEditor();
    EXPECT_EQ(d.List()->topLevelItem(1)->text(2).toStdString(), "3700.0");
    const QImage image = d.grab().toImage();
    EXPECT_TRUE(HasColour(image, QColor(255, 0, 0))) << "the red pause note";
    d.grab().save(QString::fromStdString((kPictureFolder / "stop_dialog.png").string()));
    EXPECT_TRUE(d.SaveClicked());
  });
  session_->Pages().ShowStopOrderDialog(p);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(rowCounts, (std::vector<int>{1, 2}));
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "止损价必须低于该合约的最新价，请重新设置。  ");
  const StopOrderPointer* stops = session_->Desk().Book().Entries()[std::size_t(p)].stops;
  ASSERT_NE(stops, nullptr);
  ASSERT_EQ(stops->Nodes().size(), 1u) << "the unpriced row is not kept";
  EXPECT_EQ(stops->Nodes()[0].order.volume, 1);
  EXPECT_EQ(stops->Nodes()[0].order.stopPrice, 3700);
  EXPECT_TRUE(fs::exists(Account("stoporder/rb231021.sto")));
  auto lines = LogLines();
  EXPECT_EQ(Count(lines, "3009|1|"), 1);
  EXPECT_EQ(Count(lines, "3009|3|手动修改|rb2310|2|1"), 2);
  EXPECT_EQ(Count(lines, "3009|4|手动修改|rb2310|2|1"), 2);

  // The price walks down through the stop: one unit is closed.
  Walk("rb2310", 3710, 3709, 3711);
  EXPECT_EQ(HeldVolume("rb2310"), 2);
  Walk("rb2310", 3699, 3698, 3700);
  for (int i = 0; i < 5 && HeldVolume("rb2310") == 2; ++i) {
    session_->TradePeriodicWork();
    Pump();
  }
  EXPECT_EQ(HeldVolume("rb2310"), 1) << "the stop fired and closed its unit";
}

// A volume typed far beyond the position is cut to what the row may cover:
// the stop stays, it is never dropped by a wrapped number.
TEST_F(PanelPagesTest, AHugeStopVolumeIsCutToThePositionAndTheStopStays) {
  LogIn();
  Order("rb2310", "对手价", "2");
  driver_.Dialogs().AnswerBox(IDYES);
  ASSERT_EQ(session_->PlaceManualOrder(true, '0'), 1);
  Pump();
  ASSERT_EQ(HeldVolume("rb2310"), 2);
  const int p = Entry("rb2310");
  driver_.Dialogs().Clear();
  std::vector<std::string> volumes;
  driver_.Dialogs().AnswerDialog("TSetStopOrderDlg", IDOK, [&](const platform::ModalDialogCall& call) {
    auto& d = *static_cast<StopOrderDialog*>(call.dialog);
    d.SetUnit(1);  // two rows of 1
    d.EditCell(0, 2);
    d.Editor()->setText("3700");
    d.CommitEditor();
    for (const char* typed : {"99999999999", "1e300"}) {
      d.EditCell(0, 1);
      d.Editor()->setText(typed);
      d.CommitEditor();
      volumes.push_back(d.List()->topLevelItem(0)->text(1).toStdString());
    }
    EXPECT_EQ(d.List()->topLevelItem(0)->text(2).toStdString(), "3700.0");
    Pump();  // the dialog's own loop shows the refusal of "1e300" before 保存 can save
    EXPECT_TRUE(d.SaveClicked());
  });
  session_->Pages().ShowStopOrderDialog(p);
  EXPECT_EQ(volumes, (std::vector<std::string>{"2", "2"}));
  const StopOrderPointer* stops = session_->Desk().Book().Entries()[std::size_t(p)].stops;
  ASSERT_NE(stops, nullptr);
  ASSERT_EQ(stops->Nodes().size(), 1u);
  EXPECT_EQ(stops->Nodes()[0].order.volume, 2) << "the whole position";
  EXPECT_EQ(stops->Nodes()[0].order.stopPrice, 3700);
}

// A left click on the 止损/数量 or 止盈/数量 cell of a position opens its stop
// dialog; one on 投保 beside them does not.
TEST_F(PanelPagesTest, TheStopColumnsOfAPositionOpenItsStopDialog) {
  LogIn();
  Order("rb2310", "对手价", "1");
  driver_.Dialogs().AnswerBox(IDYES);
  ASSERT_EQ(session_->PlaceManualOrder(true, '0'), 1);
  Pump();
  session_->ShowTradePage(3);
  TradeListView& list = *session_->View().lists->positions->list;
  ASSERT_GT(list.RowCount(), 0);
  list.resize(900, list.height());
  int opened = 0;
  driver_.Dialogs().Clear();
  auto press = [&](const char* caption) {
    driver_.Dialogs().AnswerDialog("TSetStopOrderDlg", IDCANCEL, [&](const platform::ModalDialogCall&) {
      ++opened;
      // A modal dialog of the main window: its keys are its own, not hot keys.
      EXPECT_EQ(platform::ModalFlag(), 1);
    });
    int column = -1;
    for (int c = 0; c < list.model()->columnCount(); ++c)
      if (list.model()->headerData(c, Qt::Horizontal).toString() == QString::fromUtf8(caption)) column = c;
    EXPECT_GE(column, 0) << caption;
    const QPoint at(list.columnViewportPosition(column) + 5, list.visualRect(list.model()->index(0, 0)).center().y());
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(at), list.viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &e);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), list.viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &up);
    const int was = opened;
    opened = 0;
    return was;
  };
  EXPECT_EQ(press("止损/数量"), 1);
  EXPECT_EQ(press("止盈/数量"), 1);
  EXPECT_EQ(press("投保"), 0);
  EXPECT_EQ(press("浮动盈亏"), 0);
  EXPECT_EQ(platform::ModalFlag(), 0) << "the flag is cleared when the dialog is done";
}

TEST_F(PanelPagesTest, AStopDialogFollowsFillsAndASaveOnTheWrongSideStaysOpen) {
  LogIn();
  Order("rb2310", "对手价", "3");
  driver_.Dialogs().AnswerBox(IDYES);
  ASSERT_EQ(session_->PlaceManualOrder(true, '0'), 1);
  Pump();
  const int p = Entry("rb2310");
  driver_.Dialogs().Clear();
  driver_.Dialogs().AnswerDialog("TSetStopOrderDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    auto& d = *static_cast<StopOrderDialog*>(call.dialog);
    d.SetUnit(1);
    const int rows = d.List()->topLevelItemCount();
    ASSERT_EQ(rows, HeldVolume("rb2310")) << "one row per unit";
    for (int row = 0; row < rows; ++row) {
      d.EditCell(row, 2);
      d.Editor()->setText(QString::number(3700 - row));
      d.CommitEditor();
    }
    // The market moves below the stops: saving is refused and the dialog stays.
    market_.Set("rb2310", 3690, 3689, 3691);
    EXPECT_FALSE(d.SaveClicked());
    EXPECT_EQ(Boxes().back(), "止损止盈设置有误：\n\n止损价必须低于该合约的最新价，止盈价必须高于该合约的最新价。  ");
    market_.Set("rb2310", 3720, 3719, 3721);
    // A close fill of one unit trims the copy: the stop nearest the market goes, warning 6.
    Trade_Lite close{};
    autoorder::SetField(close.InstrumentID, "rb2310");
    close.Direction = '1';
    close.OffsetFlag = '3';
    close.HedgeFlag = '1';
    autoorder::SetField(close.TradeID, "T-close-1");
    close.Price = 3719;
    close.Volume = 1;
    const std::size_t boxesBefore = Boxes().size();
    session_->Desk().ApplyTradeToPositions(close);
    EXPECT_EQ(d.List()->topLevelItemCount(), rows - 1);
    EXPECT_EQ(d.List()->topLevelItem(0)->text(2).toStdString(), "3699.0");
    // The warning is posted: no box inside the fill's handling, one after it.
    EXPECT_EQ(Boxes().size(), boxesBefore);
    Pump();
    EXPECT_EQ(Boxes().back(), "平仓成交导致持仓数量变化，最接近现价的止损止盈已被修改数量或删除。  ");
  });
  session_->Pages().ShowStopOrderDialog(p);
  EXPECT_EQ(session_->Desk().Book().Entries()[std::size_t(Entry("rb2310"))].stops, nullptr)
      << "nothing reached the position without 保存";
}

// Return in a stop cell first leaves the cell, then reaches 保存, the default
// button. A price the cell refuses keeps the dialog open and its warning
// shows; a price it takes is saved by the same Return.
TEST_F(PanelPagesTest, ReturnInAStopCellSavesOnlyWhatTheCellTook) {
  LogIn();
  Order("rb2310", "对手价", "2");
  driver_.Dialogs().AnswerBox(IDYES);
  ASSERT_EQ(session_->PlaceManualOrder(true, '0'), 1);
  Pump();
  const int p = Entry("rb2310");
  driver_.Dialogs().Clear();
  const auto key = [](QWidget* to, Qt::Key k, const char* text) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString::fromLatin1(text));
    QCoreApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, QString::fromLatin1(text));
    QCoreApplication::sendEvent(to, &release);
  };
  const auto typeInStopCell = [&](StopOrderDialog& d, const std::string& price) {
    d.EditCell(0, 2);
    for (const char c : price) key(d.Editor(), Qt::Key(Qt::Key_0 + (c - '0')), std::string(1, c).c_str());
    key(d.Editor(), Qt::Key_Return, "\r");
  };
  bool stayed = false, savedAfter = false;
  std::vector<std::string> boxesWhileOpen;
  driver_.Dialogs().AnswerDialog("TSetStopOrderDlg", IDOK, [&](const platform::ModalDialogCall& call) {
    auto& d = *static_cast<StopOrderDialog*>(call.dialog);
    d.show();
    typeInStopCell(d, "3725");  // above the last price of a long position
    stayed = d.isVisible() && d.result() != QDialog::Accepted;
    EXPECT_EQ(Count(LogLines(), "3009|1|"), 0) << "nothing saved";
    Pump();  // the dialog's own loop shows the warning it posted
    boxesWhileOpen = Boxes();
    typeInStopCell(d, "3700");
    savedAfter = !d.isVisible() && d.result() == QDialog::Accepted;
  });
  session_->Pages().ShowStopOrderDialog(p);
  EXPECT_TRUE(stayed) << "a refused stop closed the dialog";
  EXPECT_EQ(boxesWhileOpen, (std::vector<std::string>{"止损价必须低于该合约的最新价，请重新设置。  "}));
  EXPECT_TRUE(savedAfter);
  const StopOrderPointer* stops = session_->Desk().Book().Entries()[std::size_t(p)].stops;
  ASSERT_NE(stops, nullptr);
  ASSERT_EQ(stops->Nodes().size(), 1u);
  EXPECT_EQ(stops->Nodes()[0].order.stopPrice, 3700);
}

// 条件单 of the keyboard panel makes the order from the keyboard panel's own
// contract, price and volume, whatever the standard panel (hidden in this
// mode) last held; its presets follow the keyboard panel's enabled buttons.
TEST_F(PanelPagesTest, TheKeyboardPanelsConditionOrderTakesItsOwnEntries) {
  LogIn(1);
  View().entry->contract->setCurrentText("cu2309");
  View().entry->price->setText("68000");
  KeyboardOrderPanel& k = *View().keyboard;
  k.contract->setCurrentText("rb2310");
  Pump();
  k.price->setText("3700");
  k.volume->setText("2");
  for (int i = 0; i < 6; ++i) k.orders[i]->setEnabled(!kKeyboardButtons[i].buy);  // only the sells
  driver_.Dialogs().Clear();
  std::string summary;
  bool buy = true;
  driver_.Dialogs().AnswerDialog("TSetConditionOrderDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    auto& d = *static_cast<ConditionOrderDialog*>(call.dialog);
    EXPECT_EQ(platform::ModalFlag(), 1);
    summary = d.summary->text().toStdString();
    buy = d.Form().buy;
  });
  k.condition->click();
  Pump();
  EXPECT_EQ(summary, "rb2310，价格 3700，数量 2") << (Boxes().empty() ? "" : Boxes().back());
  EXPECT_FALSE(buy) << "only the sell buttons are enabled: a sell";
}

TEST_F(PanelPagesTest, AConditionOrderMadeInTheDialogFiresAtItsPrice) {
  LogIn();
  Order("rb2310", "对手价", "1");
  driver_.Dialogs().Clear();
  ConditionOrderDialog* shown = nullptr;
  driver_.Dialogs().AnswerDialog("TSetConditionOrderDlg", IDOK, [&](const platform::ModalDialogCall& call) {
    auto& d = *static_cast<ConditionOrderDialog*>(call.dialog);
    shown = &d;
    EXPECT_FALSE(ShowsAdvancedView(d)) << "SetCO 0: the simple view";
    EXPECT_EQ(d.summary->text().toStdString(), "rb2310，价格 对手价，数量 1");
    EXPECT_FALSE(d.Form().cancelAfter);
    EXPECT_EQ(d.Form().validity, 1);
    EXPECT_FALSE(d.Confirm()) << "no condition price";
    EXPECT_EQ(Boxes().back(), "请指定条件价格。  ");
    d.SetAdvanced(true);
    d.conditionPrice->setText("3730");
    d.ticks->setText("1");
    d.stopLoss->setText("3730");
    EXPECT_FALSE(d.Confirm());
    EXPECT_EQ(Boxes().back(), "止损价应小于触发价格。  ");
    d.stopLoss->setText("3710.5");  // not a multiple of the tick: Cancel returns to the field
    driver_.Dialogs().AnswerBox(IDCANCEL);
    EXPECT_FALSE(d.Confirm());
    EXPECT_EQ(Boxes().back().rfind("止损价不是 1.0 的倍数。", 0), 0u) << Boxes().back();
    d.stopLoss->setText("3710");
    const QImage image = d.grab().toImage();
    EXPECT_TRUE(HasColour(image, QColor(255, 0, 0))) << "the red 买入";
    EXPECT_TRUE(HasColour(image, QColor(0, 128, 0))) << "the green 卖出";
    d.grab().save(QString::fromStdString((kPictureFolder / "condition_dialog.png").string()));
    EXPECT_TRUE(d.Confirm());
  });
  session_->Pages().NewConditionOrder(true, '0');
  ASSERT_NE(shown, nullptr);
  auto& orders = session_->Desk().Automation().Conditions().Orders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(double(orders[0].Level), 3730);
  EXPECT_EQ(double(orders[0].StopLoss), 3710);
  EXPECT_EQ(ReadConditionList(Account("DEALLIST.SET")).records.size(), 1u);
  EXPECT_EQ(GetPrivateProfileInt("UI", "SetCO", 9, session_->PerAccountIni().c_str()), 1u) << "the view is remembered";
  EXPECT_EQ(session_->Model().page, 22) << "the condition-order page shows the new order";
  EXPECT_EQ(session_->Pages().ConditionPage()->List()->topLevelItemCount(), 1);

  // Changing it through the page: the same record, logged as a change.
  session_->Pages().ConditionPage()->List()->topLevelItem(0)->setSelected(true);
  driver_.Dialogs().AnswerDialog("TSetConditionOrderDlg", IDOK, [&](const platform::ModalDialogCall& call) {
    auto& d = *static_cast<ConditionOrderDialog*>(call.dialog);
    EXPECT_TRUE(ShowsAdvancedView(d));
    EXPECT_EQ(d.conditionPrice->text().toStdString(), "3730.0");
    EXPECT_TRUE(IsPaused(orders[0])) << "the order rests while it is changed";
    d.conditionPrice->setText("3725");
    EXPECT_TRUE(d.Confirm());
  });
  session_->Pages().ConditionPage()->Modify();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(double(orders[0].Level), 3725);
  EXPECT_FALSE(IsPaused(orders[0]));

  const int before = HeldVolume("rb2310");
  Walk("rb2310", 3724, 3723, 3725);
  EXPECT_EQ(orders.size(), 1u);
  Walk("rb2310", 3726, 3725, 3727);
  for (int i = 0; i < 5 && HeldVolume("rb2310") == before; ++i) {
    session_->TradePeriodicWork();
    Pump();
  }
  EXPECT_TRUE(orders.empty()) << "fired";
  EXPECT_EQ(HeldVolume("rb2310"), before + 1);
  session_->Pages().ConditionPage()->SelectTab(1);
  EXPECT_EQ(session_->Pages().ConditionPage()->List()->topLevelItemCount(), 1) << "in the history";
  ASSERT_EQ(session_->Pages().ConditionPage()->List()->topLevelItemCount(), 1);
  EXPECT_EQ(session_->Pages().ConditionPage()->List()->topLevelItem(0)->text(7).toStdString(), "自动");
  const auto lines = LogLines();
  EXPECT_EQ(Count(lines, "3010|0|"), 1);
  EXPECT_EQ(Count(lines, "3010|1|"), 1);
}

// A number field takes its text as a number only when all of it is one: a
// pasted "3,850" is refused with the field's message and never read as 3,
// nor "nan", "inf", "0x10" or an exponent as anything. The condition dialog's
// fields, the stop dialog's cells and the order panel's entries that a new
// condition order starts from; nothing is armed or stored.
TEST_F(PanelPagesTest, NumberFieldsRefuseWhatIsNotAPlainNumber) {
  LogIn();
  Order("rb2310", "对手价", "2");
  driver_.Dialogs().AnswerBox(IDYES);
  ASSERT_EQ(session_->PlaceManualOrder(true, '0'), 1);
  Pump();
  const char* const inputs[] = {"3,850", "nan", "inf", "0x10", "1e3", " 3850"};

  // The condition dialog, advanced view, a buy opening order at 3730.
  struct Field {
    const char* name;
    std::function<QLineEdit*(ConditionOrderDialog&)> of;
    const char* message;
  };
  const Field fields[] = {
      {"condition price", [](ConditionOrderDialog& d) { return d.conditionPrice; }, "请指定条件价格。  "},
      {"price", [](ConditionOrderDialog& d) { return d.priceBox->lineEdit(); }, "请填入正确的下单价格。  "},
      {"volume", [](ConditionOrderDialog& d) { return d.volumeBox->lineEdit(); }, "请填入正确的下单数量。  "},
      {"ticks", [](ConditionOrderDialog& d) { return d.ticks; }, "请填入正确的连续笔数。  "},
      {"stop-loss", [](ConditionOrderDialog& d) { return d.stopLoss; }, "请填入正确的止损价。  "},
      {"trailing", [](ConditionOrderDialog& d) { return d.trailStep; }, "请填入正确的浮动止损。  "},
      {"take-profit", [](ConditionOrderDialog& d) { return d.takeProfit; }, "请填入正确的止盈价。  "},
  };
  auto& orders = session_->Desk().Automation().Conditions().Orders();
  for (const Field& field : fields) {
    for (const char* input : inputs) {
      SCOPED_TRACE(std::string(field.name) + " " + input);
      driver_.Dialogs().Clear();
      bool confirmed = true;
      driver_.Dialogs().AnswerDialog("TSetConditionOrderDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
        auto& d = *static_cast<ConditionOrderDialog*>(call.dialog);
        d.SetAdvanced(true);
        d.conditionPrice->setText("3730");
        d.ticks->setText("1");
        d.priceBox->setCurrentText("3731");
        d.stopLoss->setText("3710");
        d.trailStep->setText("2");
        d.takeProfit->setText("3750");
        field.of(d)->setText(input);        // pasted: the typing filter never saw it
        driver_.Dialogs().AnswerBox(IDOK);  // a tick note, were there one
        confirmed = d.Confirm();
      });
      session_->Pages().NewConditionOrder(true, '0');
      EXPECT_FALSE(confirmed);
      ASSERT_FALSE(Boxes().empty());
      EXPECT_EQ(Boxes().front(), field.message);
      EXPECT_TRUE(orders.empty()) << "nothing armed";
    }
  }

  // The stop dialog's cells: the row keeps what it had.
  const int p = Entry("rb2310");
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    driver_.Dialogs().Clear();
    driver_.Dialogs().AnswerDialog("TSetStopOrderDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
      auto& d = *static_cast<StopOrderDialog*>(call.dialog);
      d.EditCell(0, 2);
      d.Editor()->setText("3700");
      d.CommitEditor();
      for (int column : {2, 3, 4, 1}) {
        d.EditCell(0, column);
        d.Editor()->setText(input);
        d.CommitEditor();
      }
      EXPECT_EQ(d.List()->topLevelItem(0)->text(1).toStdString(), "2");
      EXPECT_EQ(d.List()->topLevelItem(0)->text(2).toStdString(), "3700.0");
      Pump();  // the dialog's own loop shows what it posted
    });
    session_->Pages().ShowStopOrderDialog(p);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"请填入正确的价格。  ", "请填入正确的价格。  ", "请填入正确的价格。  ",
                                                 "请填入正确的数量。  "}));
  }

  // The order panel's price and volume that a new condition order takes.
  struct Entry {
    const char *price, *volume, *message;
  };
  for (const Entry& e :
       {Entry{"3,850", "1", "请填入正确的下单价格。  "}, Entry{"0x10", "1", "请填入正确的下单价格。  "},
        Entry{"3731", "3,5", "下单数量应在 1 到 32767 手之间。  "}}) {
    SCOPED_TRACE(std::string(e.price) + " " + e.volume);
    Order("rb2310", e.price, e.volume);
    driver_.Dialogs().Clear();
    bool opened = false;
    driver_.Dialogs().AnswerDialog("TSetConditionOrderDlg", IDCANCEL,
                                   [&](const platform::ModalDialogCall&) { opened = true; });
    session_->Pages().NewConditionOrder(true, '0');
    EXPECT_FALSE(opened);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back(), e.message);
  }
}

// A new condition order stored from the standard panel sets the panel back
// as a placed order does: open again, the volume to the default, the price
// to its word (ResetToNow), both buttons enabled.
TEST_F(PanelPagesTest, ANewConditionOrderResetsTheOrderPanel) {
  fs::create_directories(paths_.dataPrefix + "80001");
  WritePrivateProfileString("Script", "ResetToNow", "1", Account("Consign.ini").c_str());
  LogIn();
  StandardOrderPanel& e = *View().entry;
  Order("rb2310", "3721", "3");
  e.offset->setCurrentIndex(2);  // 3.平仓
  e.buy->setEnabled(false);
  Pump();
  driver_.Dialogs().Clear();
  driver_.Dialogs().AnswerDialog("TSetConditionOrderDlg", IDOK, [&](const platform::ModalDialogCall& call) {
    auto& d = *static_cast<ConditionOrderDialog*>(call.dialog);
    d.conditionPrice->setText("3730");
    EXPECT_TRUE(d.Confirm());
  });
  session_->Pages().NewConditionOrder(false, '1');
  ASSERT_EQ(session_->Desk().Automation().Conditions().Orders().size(), 1u);
  EXPECT_EQ(e.offset->currentIndex(), 0) << "ResetToOpen";
  const CContractInfo* c = FindContract(session_->Model().contracts, "rb2310");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(e.volume->text().toStdString(), std::to_string(std::clamp(c->DefaultOpenVolume, 1, 32767)));
  EXPECT_EQ(e.price->text().toStdString(), "对手价") << "ResetToNow";
  EXPECT_TRUE(e.buy->isEnabled());
  EXPECT_TRUE(e.sell->isEnabled());
  EXPECT_EQ(session_->Model().page, 22);
}

// The stop dialog's price cells spin by the tick with their up-down and the
// wheel: an empty stop starts at the last price. The volume cell's up-down
// stays within what the row may cover. The help link opens the address set
// for it, and is hidden without one.
TEST_F(PanelPagesTest, TheStopDialogsSpinsAndWheelStepByTheTick) {
  LogIn();
  Order("rb2310", "对手价", "2");
  driver_.Dialogs().AnswerBox(IDYES);
  ASSERT_EQ(session_->PlaceManualOrder(true, '0'), 1);
  Pump();
  const int p = Entry("rb2310");
  market_.Set("rb2310", 3720, 3719, 3721);
  const auto wheel = [](QWidget* w, int delta) {
    QWheelEvent e(QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
  };
  std::vector<std::string> seen;
  bool linkShown = true;
  driver_.Dialogs().AnswerDialog("TSetStopOrderDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    auto& d = *static_cast<StopOrderDialog*>(call.dialog);
    linkShown = !StopHelpLink(d)->isHidden();
    d.EditCell(0, 2);
    ASSERT_NE(d.Spin(), nullptr);
    EXPECT_FALSE(d.Spin()->isHidden()) << "the up-down beside the editor";
    // Shown, so a click finds the spin under the mouse as a trader's does.
    d.show();
    const auto spinAt = [&](bool up) {
      const QPointF at(d.Spin()->width() / 2.0, up ? 2 : d.Spin()->height() - 2);
      QMouseEvent press(QEvent::MouseButtonPress, at, d.Spin()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
      QApplication::sendEvent(d.Spin(), &press);
      QMouseEvent release(QEvent::MouseButtonRelease, at, d.Spin()->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                          Qt::NoModifier);
      QApplication::sendEvent(d.Spin(), &release);
      seen.push_back(d.Editor()->text().toStdString());
    };
    spinAt(true);  // from nothing: the last price
    spinAt(true);  // one tick up
    wheel(d.Editor(), -120);
    seen.push_back(d.Editor()->text().toStdString());
    wheel(d.Spin(), -120);
    seen.push_back(d.Editor()->text().toStdString());
    d.CommitEditor();
    seen.push_back(d.List()->topLevelItem(0)->text(2).toStdString());
    d.EditCell(0, 1);  // volume: at most the position
    spinAt(true);
    spinAt(true);
  });
  session_->Pages().ShowStopOrderDialog(p);
  EXPECT_EQ(seen, (std::vector<std::string>{"3720.0", "3721.0", "3720.0", "3719.0", "3719.0", "2", "2"}));
  EXPECT_FALSE(linkShown) << "no help address: no link";

  WritePrivateProfileString("Help", "StopOrder", "https://help.example/stop", session_->InstallIni().c_str());
  driver_.Shell().Clear();
  driver_.Dialogs().AnswerDialog("TSetStopOrderDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    auto& d = *static_cast<StopOrderDialog*>(call.dialog);
    linkShown = !StopHelpLink(d)->isHidden();
    emit StopHelpLink(d)->linkActivated("#");
  });
  session_->Pages().ShowStopOrderDialog(p);
  EXPECT_TRUE(linkShown);
  ASSERT_EQ(driver_.Shell().Events().size(), 1u);
  EXPECT_EQ(driver_.Shell().Events()[0].target, "https://help.example/stop");
}

// The condition dialog's contract box drops down the products first, then
// the picked product's contracts; its price fields have arrow buttons and
// step by the tick, the wheel steps the focused one; the help link opens
// the address set for it, and is hidden without one.
TEST_F(PanelPagesTest, TheConditionDialogsDropDownSpinsAndHelp) {
  WritePrivateProfileString("Help", "ConditionOrder", "https://help.example/co",
                            (paths_.cfgFolder + "Consign.ini").c_str());
  LogIn();
  Order("rb2310", "对手价", "1");
  market_.Set("rb2310", 3720, 3719, 3721);
  const auto& m = session_->Model();
  ASSERT_GE(m.products.size(), 1u);
  driver_.Dialogs().Clear();
  driver_.Shell().Clear();
  std::vector<std::string> items, stepped;
  bool linkShown = false;
  std::string picked;
  driver_.Dialogs().AnswerDialog("TSetConditionOrderDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    auto& d = *static_cast<ConditionOrderDialog*>(call.dialog);
    d.SetAdvanced(true);
    d.contractBox->showPopup();
    for (int i = 0; i < d.contractBox->count(); ++i) items.push_back(d.contractBox->itemText(i).toStdString());
    d.contractBox->setCurrentIndex(0);  // the first product
    for (int i = 0; i < d.contractBox->count(); ++i) items.push_back(d.contractBox->itemText(i).toStdString());
    d.contractBox->setCurrentIndex(0);  // its first contract
    d.contractBox->hidePopup();
    picked = d.contractBox->currentText().toStdString();
    d.SetContractText("rb2310");
    // Five price spins and the three count spins, the control set's.
    int spins = 0;
    for (QWidget* w : d.findChildren<QWidget*>()) spins += dynamic_cast<controls::TXPUpDown*>(w) != nullptr ? 1 : 0;
    EXPECT_EQ(spins, 8);
    d.conditionPrice->clear();
    d.StepPriceField(d.conditionPrice, 1);  // from nothing: the ask
    stepped.push_back(d.conditionPrice->text().toStdString());
    d.show();
    d.activateWindow();
    QApplication::setActiveWindow(&d);
    d.conditionPrice->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), d.conditionPrice);
    QWheelEvent e(QPointF(5, 5), d.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(&d, &e);
    stepped.push_back(d.conditionPrice->text().toStdString());
    // A price spin steps its field by the tick and never moves itself; a
    // count spin steps its field within its range, from the lowest when
    // the field holds no count.
    auto* priceSpin = dynamic_cast<controls::TXPUpDown*>(d.findChild<QWidget*>("XPUpDownP2"));
    auto* ticksSpin = dynamic_cast<controls::TXPUpDown*>(d.findChild<QWidget*>("XPUpDown2"));
    ASSERT_NE(priceSpin, nullptr);
    ASSERT_NE(ticksSpin, nullptr);
    for (int i = 0; i < 3; ++i) priceSpin->Step(controls::TUDBtnType::btPrev);
    stepped.push_back(d.conditionPrice->text().toStdString());
    EXPECT_EQ(priceSpin->Position(), 0);
    d.ticks->setText("6");
    ticksSpin->Step(controls::TUDBtnType::btNext);
    stepped.push_back(d.ticks->text().toStdString());
    ticksSpin->Step(controls::TUDBtnType::btPrev);
    stepped.push_back(d.ticks->text().toStdString());
    d.ticks->setText("x");
    ticksSpin->Step(controls::TUDBtnType::btPrev);
    stepped.push_back(d.ticks->text().toStdString());
    linkShown = !d.helpLink->isHidden();
    emit d.helpLink->linkActivated("#");
  });
  session_->Pages().NewConditionOrder(true, '0');
  ASSERT_GT(items.size(), m.products.size());
  for (std::size_t i = 0; i < m.products.size(); ++i)
    EXPECT_EQ(platform::Utf8ToGbk(items[i]), std::string(m.products[i].Label, strnlen(m.products[i].Label, 8)));
  const ContractNameList& first = m.products[0];
  EXPECT_EQ(items.size() - m.products.size(), static_cast<std::size_t>(first.Last - first.First + 1));
  EXPECT_EQ(picked, std::string(m.contracts[std::size_t(first.First)].InstrumentID));
  EXPECT_EQ(stepped, (std::vector<std::string>{"3721.0", "3722.0", "3719.0", "6", "5", "1"}));
  EXPECT_TRUE(linkShown);
  ASSERT_EQ(driver_.Shell().Events().size(), 1u);
  EXPECT_EQ(driver_.Shell().Events()[0].target, "https://help.example/co");
}

// The condition dialog's simple view and its advanced view with every row
// shown (a price word, so the cancel-after row; an opening, so the stop row):
// every button, edit, combo box and check and radio box wears the control
// set's look, and the direction buttons keep their red and green. The
// contract box is the order panels' two-step contract box: it changes with
// theirs.
TEST_F(PanelPagesTest, TheConditionDialogIsDrawnInTheControlSetsLook) {
  LogIn();
  Order("rb2310", "对手价", "1");
  driver_.Dialogs().Clear();
  bool shown = false;
  driver_.Dialogs().AnswerDialog("TSetConditionOrderDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    auto& d = *static_cast<ConditionOrderDialog*>(call.dialog);
    shown = true;
    d.SetAdvanced(false);
    const QImage simple = Picture(&d, "condition_dialog_simple.png");
    EXPECT_EQ(StockLooking(d, simple), std::vector<std::string>{}) << "simple view";
    EXPECT_TRUE(HasColour(simple, QColor(255, 0, 0))) << "the red 买入";
    EXPECT_TRUE(HasColour(simple, QColor(0, 128, 0))) << "the green 卖出";
    d.SetAdvanced(true);
    d.priceBox->setCurrentText("对手价");
    d.cancelAfter->setChecked(true);
    const QImage advanced = Picture(&d, "condition_dialog_advanced.png");
    std::vector<std::string> stock = StockLooking(d, advanced);
    std::erase_if(stock, [](const std::string& found) { return found.rfind("XPComboBox4 ", 0) == 0; });
    EXPECT_EQ(stock, std::vector<std::string>{}) << "advanced view";
  });
  session_->Pages().NewConditionOrder(true, '0');
  EXPECT_TRUE(shown);
}

// Typed into the condition dialog, the price fields take only what can
// belong to a number, the count fields what they are given, the arrow keys
// step a price by the tick, and Return in a price field presses 确定.
TEST_F(PanelPagesTest, KeysTypedIntoTheConditionDialogsFields) {
  LogIn();
  Order("rb2310", "对手价", "1");
  market_.Set("rb2310", 3720, 3719, 3721);
  driver_.Dialogs().Clear();
  const auto type = [](QWidget* w, const char* keys) {
    for (const QChar c : QString::fromUtf8(keys)) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(w, &press);
    }
  };
  const auto key = [](QWidget* w, Qt::Key k, const char* text = "") {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString::fromLatin1(text));
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, QString::fromLatin1(text));
    QCoreApplication::sendEvent(w, &release);
  };
  std::vector<std::string> texts;
  driver_.Dialogs().AnswerDialog("TSetConditionOrderDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    auto& d = *static_cast<ConditionOrderDialog*>(call.dialog);
    d.SetAdvanced(true);
    d.show();
    d.activateWindow();
    QApplication::setActiveWindow(&d);
    for (QLineEdit* field : std::initializer_list<QLineEdit*>{d.conditionPrice, d.stopLoss, d.ticks}) field->clear();
    d.conditionPrice->setFocus();
    type(d.conditionPrice, "3,7a30.5.x");
    type(d.stopLoss, "37,1O0");
    key(d.stopLoss, Qt::Key_Down);  // one tick down
    type(d.ticks, "3");
    d.priceBox->setFocus();
    d.priceBox->setCurrentText("");
    type(d.priceBox, "37,3 1");
    for (QLineEdit* field :
         std::initializer_list<QLineEdit*>{d.conditionPrice, d.stopLoss, d.ticks, d.priceBox->lineEdit()})
      texts.push_back(field->text().toStdString());
    d.conditionPrice->setFocus();
    key(d.conditionPrice, Qt::Key_Return, "\r");
    Pump();
  });
  session_->Pages().NewConditionOrder(true, '0');
  EXPECT_EQ(texts, (std::vector<std::string>{"3730.5", "3709.0", "3", "3731"}));
  auto& orders = session_->Desk().Automation().Conditions().Orders();
  ASSERT_EQ(orders.size(), 1u) << "Return pressed 确定";
  EXPECT_EQ(double(orders[0].Level), 3730.5);
  EXPECT_EQ(double(orders[0].StopLoss), 3709);
  EXPECT_EQ(double(orders[0].FixedPrice), 3731);
  EXPECT_EQ(int(orders[0].TickCount), 3);
}

// Another order fires while one is being changed: the change lands on the
// order the trader opened and it runs again afterwards; when the order itself
// is gone by then, the change is refused and nothing else is touched.
TEST_F(PanelPagesTest, AConditionOrderChangedWhileAnotherFiresKeepsToItsOwnRecord) {
  LogIn();
  auto& orders = session_->Desk().Automation().Conditions().Orders();
  for (int i = 0; i < 3; ++i) {
    ConditionOrder o = LiveOrder("IF2309", 0, 0);
    o.Level = 3900 + i;  // none holds at 3800
    o.Item = market_.items["IF2309"];
    orders.push_back(o);
  }
  session_->ShowTradePage(4);
  ConditionOrderPage& page = *session_->Pages().ConditionPage();
  QTreeWidget& list = *page.List();
  ASSERT_EQ(list.topLevelItemCount(), 3);
  list.topLevelItem(1)->setSelected(true);  // rows are newest first: order 1 (3901)
  driver_.Dialogs().Clear();
  driver_.Dialogs().AnswerDialog("TSetConditionOrderDlg", IDOK, [&](const platform::ModalDialogCall& call) {
    auto& d = *static_cast<ConditionOrderDialog*>(call.dialog);
    EXPECT_TRUE(session_->Desk().Automation().Conditions().FireConditionOrder(0, nullptr)) << "3900 fires";
    d.conditionPrice->setText("3950");
    EXPECT_TRUE(d.Confirm());
  });
  page.Modify();
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(double(orders[0].Level), 3950) << "the changed order";
  EXPECT_FALSE(IsPaused(orders[0])) << "and it runs again";
  EXPECT_EQ(double(orders[1].Level), 3902) << "the third order is untouched";
  EXPECT_FALSE(IsPaused(orders[1]));
  EXPECT_EQ(ReadConditionList(Account("DEALLIST.SET")).records.size(), 2u);

  // The order being changed fires itself: the change is refused.
  page.Refill();
  list.clearSelection();
  list.topLevelItem(1)->setSelected(true);  // order 0 (3950)
  driver_.Dialogs().AnswerDialog("TSetConditionOrderDlg", IDOK, [&](const platform::ModalDialogCall& call) {
    auto& d = *static_cast<ConditionOrderDialog*>(call.dialog);
    EXPECT_TRUE(session_->Desk().Automation().Conditions().FireConditionOrder(0, nullptr));
    d.conditionPrice->setText("3960");
    EXPECT_FALSE(d.Confirm());
  });
  page.Modify();
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back(), "该条件单已经触发或被删除，修改未能保存。  ");
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(double(orders[0].Level), 3902);
  EXPECT_FALSE(IsPaused(orders[0]));
  Pump();  // the fired orders' tasks run out
}

// A condition added or fired refills the page while the trader has others
// selected: they stay selected, wherever their rows moved, with 暂停/启用 as
// they are, and the panel's contract is left as the trader typed it.
TEST_F(PanelPagesTest, TheConditionPageKeepsTheSelectionThroughARefill) {
  LogIn();
  auto& orders = session_->Desk().Automation().Conditions().Orders();
  const auto add = [&](double level) {
    ConditionOrder o = LiveOrder("IF2309", 0, 0);
    o.Level = level;
    o.Item = market_.items["IF2309"];
    o.Key = static_cast<std::uint64_t>(level);
    orders.push_back(o);
  };
  add(3900);
  add(3901);
  session_->ShowTradePage(4);
  ConditionOrderPage& page = *session_->Pages().ConditionPage();
  QTreeWidget& list = *page.List();
  ASSERT_EQ(list.topLevelItemCount(), 2);
  list.topLevelItem(1)->setSelected(true);  // the order at 3900
  page.PauseOrEnable();
  ASSERT_EQ(page.pause->text().toStdString(), "启用");
  View().entry->contract->setCurrentText("rb2310");
  Pump();
  add(3902);  // on top: the selected row moves down
  session_->Pages().ConditionOrdersChanged();
  ASSERT_EQ(list.topLevelItemCount(), 3);
  EXPECT_EQ(page.SelectedKeys(), std::vector<std::uint64_t>{3900});
  EXPECT_EQ(page.pause->text().toStdString(), "启用");
  EXPECT_EQ(View().entry->contract->currentText().toStdString(), "rb2310");
}

TEST_F(PanelPagesTest, TheConditionPageDeletesFiresAndPausesTheSelectedOrders) {
  LogIn();
  auto& conditions = session_->Desk().Automation().Conditions();
  auto& orders = conditions.Orders();
  for (int i = 0; i < 5; ++i) {
    ConditionOrder o = LiveOrder("IF2309", 0, 0);
    o.Level = 3900 + i;  // none holds at 3800
    o.Item = market_.items["IF2309"];
    orders.push_back(o);
  }
  session_->ShowTradePage(4);
  ConditionOrderPage& page = *session_->Pages().ConditionPage();
  ASSERT_TRUE(page.isVisible());
  QTreeWidget& list = *page.List();
  ASSERT_EQ(list.topLevelItemCount(), 5);
  EXPECT_EQ(list.topLevelItem(0)->text(1).toStdString(), "IF2309 最新价>= 3904.0") << "the last order on top";

  // Nothing selected: only the hints.
  page.Delete();
  page.FireNow();
  page.PauseOrEnable();
  EXPECT_EQ(Boxes().size(), 3u);
  EXPECT_EQ(orders.size(), 5u);

  // Rows 0, 2, 4 are orders 4, 2, 0.
  for (int row : {0, 2, 4}) list.topLevelItem(row)->setSelected(true);
  page.PauseOrEnable();
  EXPECT_TRUE(IsPaused(orders[4]) && IsPaused(orders[2]) && IsPaused(orders[0]));
  EXPECT_FALSE(IsPaused(orders[1]));
  EXPECT_EQ(page.pause->text().toStdString(), "启用");
  page.PauseOrEnable();
  EXPECT_FALSE(IsPaused(orders[4]));
  driver_.Dialogs().AnswerBox(IDYES);
  page.Delete();
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(double(orders[0].Level), 3901);
  EXPECT_EQ(double(orders[1].Level), 3903);

  // Fire both by hand; the first is refused (its stop is already passed), the second goes.
  orders[1].StopLoss = 3810;  // a buy whose stop is above the price: refused
  list.clearSelection();
  page.Refill();
  list.topLevelItem(0)->setSelected(true);
  list.topLevelItem(1)->setSelected(true);
  driver_.Dialogs().AnswerBox(IDYES);
  page.FireNow();
  Pump();
  ASSERT_EQ(orders.size(), 1u) << "the refused order stays";
  EXPECT_EQ(double(orders[0].Level), 3903);
  EXPECT_EQ(list.topLevelItemCount(), 1);

  const auto lines = LogLines();
  EXPECT_EQ(Count(lines, "3010|6|"), 1) << "paused";
  EXPECT_EQ(Count(lines, "3010|5|"), 1) << "enabled";
  EXPECT_EQ(Count(lines, "3010|2|手动"), 1);

  const QImage image = Picture(&page, "condition_page.png");
  EXPECT_TRUE(HasColour(image, QColor(255, 255, 255), 0));
  EXPECT_EQ(StockLooking(page, image), std::vector<std::string>{});

  // The history tab's 全部删除 asks first.
  page.SelectTab(1);
  ASSERT_GE(list.topLevelItemCount(), 1);
  EXPECT_EQ(page.remove->text().toStdString(), "全部删除");
  driver_.Dialogs().AnswerBox(IDNO);
  page.Delete();
  EXPECT_TRUE(fs::exists(conditions.HistoryPath()));
  driver_.Dialogs().AnswerBox(IDYES);
  page.Delete();
  EXPECT_FALSE(fs::exists(conditions.HistoryPath()));
}

TEST_F(PanelPagesTest, BankTransfersGoEachWayAndTheHistoryIsThrottled) {
  LogIn();
  session_->ShowTradePage(8);
  BankTransferPage& bank = *session_->Pages().BankPage();
  ASSERT_TRUE(bank.isVisible());
  ASSERT_EQ(bank.bank->count(), 2);
  // Input errors send nothing and keep the fields.
  bank.fundPassword->setText("222222");
  bank.amount->setText("0");
  bank.BankToFutures();
  EXPECT_EQ(bank.notice->text().toStdString(), "请正确填写转帐金额。");
  bank.FuturesToBank();
  EXPECT_EQ(bank.notice->text().toStdString(), "请正确填写转帐金额");
  EXPECT_EQ(bank.fundPassword->text().toStdString(), "222222");
  bank.fundPassword->clear();
  bank.amount->setText("1000");
  bank.BankToFutures();
  EXPECT_EQ(bank.notice->text().toStdString(), "请填写资金密码");
  EXPECT_EQ(bank.amount->text().toStdString(), "1000");

  bank.fundPassword->setText("222222");
  bank.bankPassword->setText("333333");
  bank.BankToFutures();
  EXPECT_TRUE(bank.fundPassword->text().isEmpty()) << "the passwords are never kept";
  EXPECT_EQ(bank.notice->text().toStdString(), "正在执行转帐（银行转期货）...");
  Pump();
  EXPECT_EQ(bank.notice->text().toStdString(), "转帐（银行转期货）成功。");
  const QImage image = Picture(&bank, "bank_page.png");
  EXPECT_TRUE(HasColour(image, QColor(0, 0, 255), 40)) << "the blue notice";
  EXPECT_EQ(StockLooking(bank, image), std::vector<std::string>{});
  bank.fundPassword->setText("222222");
  bank.bankPassword->setText("333333");
  bank.amount->setText("300");
  bank.FuturesToBank();
  Pump();
  EXPECT_EQ(bank.notice->text().toStdString(), "转帐（期货转银行）成功。");
  bank.fundPassword->setText("222222");
  bank.bankPassword->setText("333333");
  bank.QueryBankBalance();
  Pump();
  EXPECT_EQ(bank.balance->text().toStdString(), "49300.00") << "50000 - 1000 + 300";

  bank.SelectTab(1);
  bank.QueryHistory();
  Pump();
  const std::string memo = bank.memo->toPlainText().toStdString();
  EXPECT_NE(memo.find("+1000"), std::string::npos) << memo;
  EXPECT_NE(memo.find("-300"), std::string::npos);
  bank.QueryHistory();
  EXPECT_EQ(bank.memo->toPlainText().toStdString(), "\n 为减轻对服务器的压力，两次查询之间应间隔 10 秒。");
}

// Only a plain decimal amount is moved, and the two passwords reach the
// library in their places (fund, then bank) as GBK like every other text.
TEST_F(PanelPagesTest, ABankTransferMovesOnlyAPlainAmountWithBothPasswordsInPlace) {
  Script("banks=1:银行甲:6222000011112222:银行密码");
  LogIn();
  session_->ShowTradePage(8);
  BankTransferPage& bank = *session_->Pages().BankPage();
  ASSERT_EQ(bank.bank->count(), 1);
  auto balance = [&] {
    bank.fundPassword->setText("222222");
    bank.bankPassword->setText("银行密码");
    bank.QueryBankBalance();
    Pump();
    return bank.balance->text().toStdString();
  };
  ASSERT_EQ(balance(), "10000.00");
  for (const char* typed : {"1,000", "1 000", "0x10", "1e3", "-5", "+5", "1.2.3", ".", "inf", "nan", "abc", "0"}) {
    bank.fundPassword->setText("222222");
    bank.bankPassword->setText("银行密码");
    bank.amount->setText(QString::fromUtf8(typed));
    bank.BankToFutures();
    EXPECT_EQ(bank.notice->text().toStdString(), "请正确填写转帐金额。") << typed;
    EXPECT_EQ(bank.amount->text().toStdString(), typed) << "nothing was sent";
    EXPECT_EQ(bank.fundPassword->text().toStdString(), "222222");
  }
  Pump();
  EXPECT_EQ(balance(), "10000.00") << "no refused amount moved any money";
  // Typed, the amount takes only what can belong to a number.
  bank.amount->clear();
  for (const QChar c : QString("1,0a0.5.x")) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(bank.amount, &press);
  }
  EXPECT_EQ(bank.amount->text().toStdString(), "100.5");

  bank.fundPassword->setText("222222");
  bank.bankPassword->setText("银行密码");
  bank.amount->setText(" 1000.50 ");
  bank.BankToFutures();
  Pump();
  EXPECT_EQ(bank.notice->text().toStdString(), "转帐（银行转期货）成功。");
  EXPECT_EQ(balance(), "8999.50");

  // A wrong bank password is the bank's refusal, shown in red and in a box.
  driver_.Dialogs().Clear();
  bank.fundPassword->setText("222222");
  bank.bankPassword->setText("333333");
  bank.amount->setText("10");
  bank.FuturesToBank();
  Pump();
  EXPECT_EQ(bank.notice->text().toStdString(), "银行密码错误");
  ASSERT_FALSE(Boxes().empty());
  EXPECT_EQ(Boxes().back(), "银行密码错误");
  EXPECT_EQ(balance(), "8999.50");
}

TEST_F(PanelPagesTest, TheOptionsDialogLoadsAndStoresAndKeepsTheUsersMode) {
  fs::create_directories(paths_.dataPrefix + "80001");
  const std::string ini = paths_.dataPrefix + "80001/Consign.ini";
  for (auto [key, value] : {std::pair{"ReInputOrder", "1"},
                            {"TimeOut", "8"},
                            {"FloatUIAutoHide", "1"},
                            {"FloatUI", "0"},
                            {"QuickDeal", "1"}})
    WritePrivateProfileString("Script", key, value, ini.c_str());
  View().uiButtons[2]->setChecked(true);  // the fast-order mode
  LogIn();
  ASSERT_EQ(session_->UiMode(), 2);
  driver_.Dialogs().Clear();
  driver_.Dialogs().AnswerDialog("TOptionDlg", IDOK, [&](const platform::ModalDialogCall& call) {
    auto& d = *static_cast<TradeOptionsDialog*>(call.dialog);
    // ReInputOrder 1 and TimeOut 8: the second box with 8, the first cleared with 5.
    EXPECT_TRUE(d.reOrderBox->isChecked());
    EXPECT_EQ(d.reOrderField->value(), 8);
    EXPECT_FALSE(d.timeOutBox->isChecked());
    EXPECT_EQ(d.timeOutField->value(), 5);
    EXPECT_TRUE(d.autoHide->isChecked()) << "kept while docked";
    d.timeOutBox->setChecked(true);
    EXPECT_FALSE(d.reOrderBox->isChecked()) << "the pair excludes each other";
    d.timeOutField->setValue(7);
    // The stop price-kind rule.
    d.SelectTab(2);
    d.offsetBuyBox->setChecked(true);
    d.stopLPrice->setCurrentIndex(1);
    d.stopPPrice->setCurrentIndex(2);
    EXPECT_FALSE(d.offsetBuyBox->isEnabled());
    EXPECT_FALSE(d.offsetBuyBox->isChecked());
    d.stopLPrice->setCurrentIndex(0);
    EXPECT_TRUE(d.offsetBuyBox->isEnabled());
    // A warning when 一键下单 is switched on by hand.
    d.expressOrder->setChecked(true);
    EXPECT_EQ(Boxes().back(), "启用“一键下单”后，按下“买入”或“卖出”按钮时委托将直接发出，不再需要确认。  ");
    // Default open volume of the rb run: written at once.
    d.SelectTab(4);
    int row = -1;
    for (int i = 0; i < d.products->count(); ++i)
      if (d.products->item(i)->text().startsWith("rb")) row = i;
    ASSERT_GE(row, 0);
    d.products->setCurrentRow(row);
    d.volumeField->setValue(3);
    d.ModifyVolumeOrShortName();
    EXPECT_EQ(d.products->item(row)->text().toStdString(), "rb : 3");
    // Automatic stops: a trailing distance alone is refused.
    d.SelectTab(3);
    d.ModifyAutoStop();
    EXPECT_EQ(Boxes().back(), "请先选择合约。  ");
    d.autoStops->setCurrentRow(0);
    d.stopFields[2]->setValue(3);
    d.ModifyAutoStop();
    EXPECT_EQ(Boxes().back(), "浮动止损必须与止损配合使用，请填写止损数值。  ");
    d.stopFields[1]->setValue(5);
    d.stopFields[2]->setValue(0);
    // A short name: added, then changed.
    d.SelectTab(6);
    d.shortName->setText("r");
    d.shortContract->setText("rb2310");
    EXPECT_EQ(d.modify->text().toStdString(), "添加");
    d.ModifyVolumeOrShortName();
    d.shortName->setText("R");
    EXPECT_EQ(d.modify->text().toStdString(), "修改");
    d.SelectTab(3);  // OK on tab 3 applies its fields quietly
    d.autoStops->setCurrentRow(0);
    d.stopFields[1]->setValue(5);
    EXPECT_TRUE(d.Confirm());
  });
  EXPECT_FALSE(session_->TreeChanging(6)) << "the dialog opens instead of a page";
  EXPECT_EQ(session_->UiMode(), 2) << "the fast-order mode stays";
  char text[16] = {};
  GetPrivateProfileString("Script", "SimpleUI", "", text, sizeof text, session_->InstallIni().c_str());
  EXPECT_STREQ(text, "2");
  EXPECT_EQ(GetPrivateProfileInt("Script", "FloatUIAutoHide", 9, ini.c_str()), 1u);
  EXPECT_EQ(GetPrivateProfileInt("Script", "QuickDeal", 9, ini.c_str()), 1u);
  EXPECT_EQ(GetPrivateProfileInt("Script", "TimeOut", 0, ini.c_str()), 7u);
  EXPECT_EQ(GetPrivateProfileInt("Script", "ReInputOrder", 9, ini.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileInt("Config", "ExpressOrder", 9, ini.c_str()), 1u);
  EXPECT_EQ(GetPrivateProfileInt("DefVol", "rb", 0, ini.c_str()), 3u);
  EXPECT_EQ(session_->Options().timeOut, 7);
  EXPECT_TRUE(session_->Options().expressOrder);
  for (const auto& c : session_->Model().contracts)
    if (std::string(c.InstrumentID).rfind("rb", 0) == 0) {
      EXPECT_EQ(c.DefaultOpenVolume, 3) << c.InstrumentID;
    }
  GetPrivateProfileString("AutoBuyStop", session_->Model().contracts.empty() ? "" : ProductCodeOfFirst().c_str(), "",
                          text, sizeof text, ini.c_str());
  EXPECT_STREQ(text, "0,5,0");
  ASSERT_EQ(session_->Model().shortNames.size(), 1u);
  EXPECT_EQ(Count(LogLines(), "3004|"), 2) << "the settings line again after OK";
}

// OK in the options dialog reaches the panels at once: keyboard orders
// turned on take the order contract into the keyboard panel and warn that a
// digit now sends an order; both prices show the default price word; the
// standard panel's note is emptied. Turned off, the contract goes back.
TEST_F(PanelPagesTest, TheOptionsDialogsOkReachesThePanelsAtOnce) {
  fs::create_directories(paths_.dataPrefix + "80001");
  WritePrivateProfileString("Script", "DefaultPrice", "1", Account("Consign.ini").c_str());
  LogIn();
  ASSERT_EQ(session_->UiMode(), 0);
  Order("rb2310", "3700", "5");
  ASSERT_NE(session_->OrderContract(), kNoOrderContract);
  int defaultVolume = 0;
  for (const auto& c : session_->Model().contracts)
    if (std::string(c.InstrumentID) == "rb2310") defaultVolume = std::clamp(c.DefaultOpenVolume, 1, 32767);
  ASSERT_GT(defaultVolume, 0);
  View().entry->note->setText("x");
  const auto options = [&](bool keyboard) {
    driver_.Dialogs().Clear();
    driver_.Dialogs().AnswerDialog("TOptionDlg", IDOK, [&](const platform::ModalDialogCall& call) {
      auto& d = *static_cast<TradeOptionsDialog*>(call.dialog);
      d.keyboardMode->setChecked(keyboard);
      EXPECT_TRUE(d.Confirm());
    });
    EXPECT_FALSE(session_->TreeChanging(6));
  };
  const std::string warning = "您已启用“键盘下单”。当下单区域激活时，按下“1”至“6”中任一按键委托将立即发出。  ";

  options(true);
  EXPECT_EQ(session_->UiMode(), 1);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{warning}));
  KeyboardOrderPanel& k = *View().keyboard;
  EXPECT_EQ(k.contract->currentText().toStdString(), "rb2310");
  EXPECT_EQ(k.volume->text().toInt(), defaultVolume);
  EXPECT_EQ(k.kind->currentIndex(), 0);
  EXPECT_EQ(View().entry->price->text().toStdString(), "挂单价") << "the typed price gave way to the word";
  EXPECT_EQ(k.price->text().toStdString(), "挂单价");
  EXPECT_EQ(session_->QuickDeal().contract->currentText().toStdString(), "rb2310");
  EXPECT_EQ(session_->QuickDeal().volume->text().toInt(), defaultVolume);
  EXPECT_TRUE(View().entry->note->text().isEmpty());

  k.contract->setEditText("rb2310");
  options(false);
  EXPECT_EQ(session_->UiMode(), 0);
  EXPECT_TRUE(Boxes().empty()) << "no warning when keyboard orders go off";
  EXPECT_EQ(View().entry->contract->currentText().toStdString(), "rb2310");
  EXPECT_EQ(View().entry->volume->text().toInt(), defaultVolume);
  EXPECT_EQ(View().entry->price->text().toStdString(), "挂单价");
}

}  // namespace

// 立即下单 and 删除 ask first; an order that fires by itself while the box is
// open must not move the trader's choice onto its neighbour.
TEST_F(PanelPagesTest, TheConditionPageActsOnTheChosenOrderWhenAnotherFiresDuringItsBox) {
  LogIn();
  auto& orders = session_->Desk().Automation().Conditions().Orders();
  ConditionPageOrders(orders, market_.items["IF2309"], {3900, 3901, 3902});  // A, B, C
  session_->ShowTradePage(4);
  ConditionOrderPage& page = *session_->Pages().ConditionPage();
  QTreeWidget& list = *page.List();
  struct Case {
    const char* button;
    std::function<void()> press;
  };
  const Case cases[] = {{"立即下单", [&] { page.FireNow(); }}, {"删除", [&] { page.Delete(); }}};
  for (const Case& c : cases) {
    orders.clear();
    ConditionPageOrders(orders, market_.items["IF2309"], {3900, 3901, 3902});
    market_.Set("IF2309", 3800, 3799.8, 3800.2);
    page.Refill();
    ASSERT_EQ(list.topLevelItemCount(), 3);
    list.topLevelItem(1)->setSelected(true);  // newest first: B
    driver_.Dialogs().AnswerBox(IDYES, [&](const platform::MessageBoxCall&) { Walk("IF2309", 3900, 3899, 3901); });
    c.press();
    Pump();
    std::vector<double> left;
    for (const auto& o : orders) left.push_back(o.Level);
    EXPECT_EQ(left, std::vector<double>{3902}) << c.button << ": A fired by itself, B by the trader, C stays";
  }
}

// The check page's rows name their kept orders; pushes that come in while the
// page shows (an order refresh sorts the book, another order comes first)
// must not make a 删除 delete another row's order.
TEST_F(PanelPagesTest, TheCheckPageDeletesTheRowsOwnOrderAfterTheBookMoved) {
  fs::create_directories(Account(""));
  ASSERT_EQ(WriteConditionList(Account("DEALLIST.SET"), {LiveOrder("IF2309", 0, 0), LiveOrder("rb2310", 0, 0)}),
            ConditionSaveResult::kOk);
  LogInTo(9);
  auto& book = session_->Model().orders;
  const auto kept = [](const char* code, const char* ref) { return KeptOrder(code, ref); };
  book.push_back(kept("rb2310", "900001"));
  book.push_back(kept("IF2309", "900002"));
  AutoOrderCheckPage& page = *session_->Pages().CheckPage();
  page.Fill();
  QTreeWidget& list = *page.List();
  auto rowData = [&](const char* caption, const char* code) {
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = list.topLevelItem(i);
      if (item->text(0).toStdString() == caption && item->text(1).toStdString() == code)
        return item->data(0, Qt::UserRole + 1).toUInt();
    }
    return 0u;
  };
  const std::uint32_t keptIf = rowData("开盘触发", "IF2309");
  ASSERT_NE(keptIf, 0u);
  // The book moves under the page: an earlier order comes first.
  book.insert(book.begin(), kept("SR309", "800001"));
  page.DeleteRow(keptIf);
  std::vector<std::string> keptLeft;
  for (const auto& o : book)
    if (o.Status == 'p') keptLeft.push_back(o.InstrumentID);
  EXPECT_EQ(keptLeft, (std::vector<std::string>{"SR309", "rb2310"})) << "only the IF2309 kept order went";

  // A condition order is added before the others.
  const std::uint32_t conditionIf = rowData("价格触发", "IF2309");
  ASSERT_NE(conditionIf, 0u);
  auto& conditions = session_->Desk().Automation().Conditions().Orders();
  conditions.insert(conditions.begin(), LiveOrder("SR309", 0, 0));
  page.DeleteRow(conditionIf);
  std::vector<std::string> conditionsLeft;
  for (const auto& o : conditions) conditionsLeft.push_back(o.InstrumentID);
  EXPECT_EQ(conditionsLeft, (std::vector<std::string>{"SR309", "rb2310"})) << "only the IF2309 condition order went";
}

// A stop whose close order the broker refuses at every firing, with the price
// staying past it quote after quote: a bounded number of orders reaches the
// broker (its request log), and the task page tells the trader why the stop stopped.
TEST_F(PanelPagesTest, AStopRefusedAtEveryFiringSendsABoundedNumberOfOrders) {
  fs::create_directories(Account(""));
  WritePrivateProfileString("Script", "StopTrigger", "1", Account("Consign.ini").c_str());
  const std::string requests = folder_.path("requests.log");
  Script("request_log=" + requests);
  LogIn();
  Order("rb2310", "对手价", "2");
  driver_.Dialogs().AnswerBox(IDYES);
  ASSERT_EQ(session_->PlaceManualOrder(true, '0'), 1);
  Pump();
  ASSERT_EQ(HeldVolume("rb2310"), 2);
  ASSERT_TRUE(session_->Desk().Book().Stops().AddPositionStop(Entry("rb2310"), 2, 3700, 0, 0, 0, 0));
  auto orderRequests = [&] {
    std::ifstream in(requests);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind("OrderInsert ", 0) == 0;
    return n;
  };
  const int before = orderRequests();
  TradeEventSink::Command("refuse.OrderInsert=5|报单失败：价格超出涨跌停板");
  for (int k = 0; k < 12; ++k) {
    Walk("rb2310", 3699 - k, 3698 - k, 3700 - k);
    session_->TradePeriodicWork();
    Pump();
  }
  EXPECT_EQ(orderRequests() - before, kStopRefusalLimit);
  const std::string page = View().notice->toPlainText().toStdString();
  EXPECT_NE(page.find("连续 3 次被拒绝"), std::string::npos) << page;
  EXPECT_NE(page.find("价格超出涨跌停板"), std::string::npos) << page;
  EXPECT_TRUE(session_->Desk().Book().Entries()[std::size_t(Entry("rb2310"))].stops == nullptr ||
              session_->Desk().Book().Entries()[std::size_t(Entry("rb2310"))].stops->Empty());
}
