// The menus of the running program against the test quote service: every
// entry of the main menu that the window shows as it starts, and every entry
// of the quote list's context menu, is run on the real frame and must do
// something a user sees (a dialog or a box, a window, a changed view, a
// check mark, a file written, a program or address asked for). Then the
// entries whose state the window keeps: the chart preferences, the modal
// flag of the dialogs, and what opening 分析 and 坐标反转 set.
#include "QuoteServiceFrame.h"

#include <QApplication>
#include <map>
#include <set>

#include "app/FrameAlarms.h"
#include "app/PaneAdapter.h"
#include "app/commands/CommandExecutor.h"
#include "app/menus/MainMenu.h"
#include "charts/TRendForm.h"
#include "controls/MenuItem.h"
#include "kline/TTechForm.h"
#include "market/MarketRecords.h"
#include "market/ProfileAccess.h"
#include "platform/menus/ScriptedMenus.h"
#include "platform/printing/PrintJob.h"
#include "platform/text/GbkCodec.h"
#include "quotes/ReportGrid.h"
#include "quotes/TReport.h"

namespace {

using app::MenuCommand;
using controls::TMenuItem;
namespace fs = std::filesystem;

class MenuWalkRunTest : public apptest::QuoteServiceFrameTest {
 protected:
  void SetUp() override {
    QuoteServiceFrameTest::SetUp();
    if (HasFatalFailure()) return;
    // The installation's addresses the help items open.
    mkt::WriteProfileString("..\\CFG\\SETTING.INI", "Help", "ManualURL", "http://help.example/");
    mkt::WriteProfileString("..\\CFG\\SETTING.INI", "Help", "SupportMail", "help@example.com");
    mkt::WriteProfileString("..\\cfg\\setting.ini", "Web", "Wap", "https://m.example/");
    // Printing goes to a file of the user folder.
    platform::SetPrintHost(&printer_);
  }
  void TearDown() override {
    QuoteServiceFrameTest::TearDown();
    platform::SetPrintHost(nullptr);
  }
  // The alarm windows as the program has them.
  void DressParts(app::FrameParts& parts) override {
    alarms_ = std::make_unique<app::FrameAlarms>([this]() -> PageResolver* {
      auto* pages = frame_ ? dynamic_cast<app::FramePages*>(frame_->Pages()) : nullptr;
      return pages != nullptr ? &pages->Resolver() : nullptr;
    });
    parts.alarms = alarms_.get();
  }
  std::unique_ptr<app::FrameAlarms> alarms_;

  platform::PdfPrintHost printer_{env_.user("printout.pdf")};

  // What a user could see change.
  struct Seen {
    std::size_t boxes = 0, dialogs = 0, shell = 0;
    std::vector<std::string> views;
    std::vector<bool> checks;
    std::set<const QWidget*> windows;
    std::map<std::string, std::string> files;
    bool operator==(const Seen&) const = default;
  };
  static void Checks(const TMenuItem& item, std::vector<bool>* out) {
    for (int i = 0; i < item.Count(); ++i) {
      out->push_back(item.Item(i)->Checked);
      Checks(*item.Item(i), out);
    }
  }
  Seen Look() {
    Seen s;
    s.boxes = env_.driver.Dialogs().Boxes().size();
    s.dialogs = env_.driver.Dialogs().Dialogs().size();
    s.shell = env_.driver.Shell().Events().size();
    app::PageWindow* page = frame_->Pages();
    for (int i = 0; page != nullptr && i < page->ViewCount(); ++i) {
      const app::PageView* v = page->ViewAt(i);
      s.views.push_back(std::to_string(v->Kind()) + ":" + std::to_string(v->Instrument().Value()) + ":" +
                        std::to_string(v->CurrentBlock()) + (v->InTickMode() ? ":tick" : "") +
                        (v->Linked() ? ":linked" : "") + (v == page->ActiveView() ? ":active" : ""));
    }
    if (page != nullptr && page->HasMaximisedPane()) s.views.push_back("maximised");
    Checks(frame_->Menu()->Root(), &s.checks);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != frame_.get() && w->isVisible()) s.windows.insert(w);
    for (const char* folder : {"user", "cfg"}) {
      std::error_code ec;
      for (const auto& e : fs::recursive_directory_iterator(env_.tree.path(folder), ec)) {
        if (!e.is_regular_file()) continue;
        s.files[e.path().string()] =
            std::to_string(e.file_size()) + ":" + std::to_string(e.last_write_time().time_since_epoch().count());
      }
    }
    return s;
  }

  app::PageView* Active() { return frame_->Pages() != nullptr ? frame_->Pages()->ActiveView() : nullptr; }
  // Back to the window as it started: windows the last entry opened are
  // closed, the active pane shows a view of the kind.
  void Restore(int kind = VIEW_REPORT) {
    env_.driver.ProcessPending();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != frame_.get() && w->isVisible()) w->hide();
    if (frame_->Pages()->HasMaximisedPane()) {
      frame_->RunMenuCommand(MenuCommand::kMaximisePane);
      env_.driver.ProcessPending();
    }
    app::PageView* active = Active();
    if (active == nullptr || active->Kind() != kind) {
      if (kind == VIEW_KLINE && active != nullptr) {
        frame_->RunMenuCommand(MenuCommand::kShowKLine);  // as the user switches, for the row's instrument
      } else {
        ViewRequest request = frame_->Commands().DefaultRequest(kind);
        if (kind != VIEW_REPORT) request.attr.instrument = STKPTR(0, 0, 1);
        frame_->Pages()->SwitchPaneView(request);
      }
    }
    env_.driver.ProcessPending();
  }

  // Every entry that runs a command, by its place in the tree (the
  // indicator menus are made anew each time their menu opens).
  using Path = std::vector<int>;
  void Leaves(const TMenuItem& item, Path at, std::vector<Path>* out) {
    // Long runs of one kind of entry (blocks, indicators, line tools,
    // periods) are represented by their first and last entries.
    std::map<MenuCommand, std::vector<int>> runs;
    for (int i = 0; i < item.Count(); ++i) {
      const TMenuItem* child = item.Item(i);
      Path p = at;
      p.push_back(i);
      if (child->Count() > 0) {
        Leaves(*child, p, out);
      } else if (frame_->Menu()->CommandOf(child) != MenuCommand::kNone) {
        runs[frame_->Menu()->CommandOf(child)].push_back(i);
      }
    }
    for (const auto& [command, leaves] : runs) {
      for (std::size_t k = 0; k < leaves.size(); ++k) {
        if (leaves.size() > 4 && k != 0 && k + 1 != leaves.size()) continue;
        Path p = at;
        p.push_back(leaves[k]);
        out->push_back(p);
      }
    }
  }
  // Walks to the entry as a user does: every menu on the way is opened (its
  // opening handler runs) and must be shown. Null when it is not there.
  TMenuItem* Open(const Path& path, std::string* caption) {
    TMenuItem* item = &frame_->Menu()->Root();
    for (int i : path) {
      if (i >= item->Count()) return nullptr;
      item = item->Item(i);
      *caption += "/" + item->Caption.toStdString();
      if (!item->Visible || !item->Enabled) return nullptr;
      if (item->Count() > 0 && item->OnClick) item->Click();
    }
    return item;
  }

  // Entries whose whole work is already done in the start state, or that
  // have none for the view shown.
  bool AlreadyDone(MenuCommand c, const TMenuItem& item) {
    app::PageView* v = Active();
    switch (c) {
      case MenuCommand::kShowReport:
        return v != nullptr && v->Kind() == VIEW_REPORT;
      case MenuCommand::kShowKLine:
        return v != nullptr && v->Kind() == VIEW_KLINE;
      // Chart work: other views ignore it.
      case MenuCommand::kInfoMine:
        return v == nullptr || v->Kind() != VIEW_KLINE;
      case MenuCommand::kRefresh:
        return v == nullptr || (v->Kind() != VIEW_KLINE && v->Kind() != VIEW_TREND);
      case MenuCommand::kBlock:
        return v != nullptr && v->Kind() == VIEW_REPORT && v->CurrentBlock() == item.Tag;
      case MenuCommand::kScheme:
      case MenuCommand::kReferZone:
      case MenuCommand::kPeriod:
      case MenuCommand::kMainAxis:
      case MenuCommand::kOverlayAxis:
        return item.Checked;
      default:
        return false;
    }
  }

  // Entries that first switch the view must also do their own work: a
  // dialog, a box, a window, a file or a program; 价量分布 its page.
  bool DidItsWork(MenuCommand c, const TMenuItem& item, const Seen& before, const Seen& after) {
    const bool shown = after.boxes != before.boxes || after.dialogs != before.dialogs || after.shell != before.shell ||
                       after.windows != before.windows || after.files != before.files;
    switch (c) {
      case MenuCommand::kPriceVolume: {
        auto* view = dynamic_cast<app::PaneAdapter*>(Active());
        auto* trend = view != nullptr ? dynamic_cast<TRendForm*>(&view->Pane()) : nullptr;
        return trend != nullptr && trend->SubPage() == 30;
      }
      case MenuCommand::kFeatureOverlay:
      case MenuCommand::kFeatureArbitrage:
      case MenuCommand::kFeatureIndicatorManager:
      case MenuCommand::kOverlay:
      case MenuCommand::kArbitrage:
      case MenuCommand::kIndicatorManager:
      case MenuCommand::kPrint:
        return shown;
      default:
        return after != before || AlreadyDone(c, item);
    }
  }

  // Runs every entry of the paths with the active pane of the kind; the
  // captions of those that did nothing.
  std::vector<std::string> RunAll(const std::vector<Path>& paths, int kind) {
    std::vector<std::string> silent;
    for (const Path& path : paths) {
      Restore(kind);
      std::string caption;
      TMenuItem* item = Open(path, &caption);
      if (item == nullptr) continue;  // hidden where its menu is hidden
      const MenuCommand c = frame_->Menu()->CommandOf(item);
      // Neither leave the program nor drop the connection.
      if (c == MenuCommand::kExit || c == MenuCommand::kConnect) env_.driver.Dialogs().AnswerBox(IDCANCEL);
      // The only pane of a page stays: closing needs a second one.
      if (c == MenuCommand::kClosePane) {
        frame_->RunMenuCommand(MenuCommand::kSplitHorizontal);
        env_.driver.ProcessPending();
      }
      const Seen before = Look();
      item->Click();
      env_.driver.ProcessPending();
      const Seen after = Look();
      if (!DidItsWork(c, *item, before, after)) silent.push_back(caption);
      EXPECT_FALSE(frame_->Closed()) << caption;
      if (frame_->Closed()) break;
    }
    return silent;
  }
};

TEST_F(MenuWalkRunTest, EveryMainMenuEntryShownAtTheStartDoesItsWork) {
  ASSERT_NE(Active(), nullptr);
  ASSERT_EQ(Active()->Kind(), VIEW_REPORT);
  std::vector<Path> paths;
  // The indicator menus are filled by their openers.
  for (const char* opener : {"N70", "MenuItem117"})
    if (TMenuItem* m = frame_->Menu()->Find(opener)) m->Click();
  Leaves(frame_->Menu()->Root(), {}, &paths);
  ASSERT_GT(paths.size(), 60u);
  // As the window starts: a quote list, whose 板块 menu is shown and 分析 not.
  EXPECT_TRUE(frame_->Menu()->Find("N2")->Visible);
  EXPECT_FALSE(frame_->Menu()->Find("MenuItem117")->Visible);
  const std::vector<std::string> silent = RunAll(paths, VIEW_REPORT);
  EXPECT_TRUE(silent.empty()) << ::testing::PrintToString(silent);
  // A K-line view shows 分析 and hides 板块.
  Restore(VIEW_KLINE);
  EXPECT_TRUE(frame_->Menu()->Find("MenuItem117")->Visible);
  EXPECT_FALSE(frame_->Menu()->Find("N2")->Visible);
}

TEST_F(MenuWalkRunTest, EveryEntryOfTheQuoteListsMenuDoesItsWork) {
  TReport* list = FirstView<TReport>();
  ASSERT_NE(list, nullptr);
  auto rightClick = [&] {
    const RECT c = list->Model().CellRect(1, 1);
    env_.driver.Mouse(WM_RBUTTONDOWN, list->Handle(), (c.left + c.right) / 2, (c.top + c.bottom) / 2);
    env_.driver.Mouse(WM_RBUTTONUP, list->Handle(), (c.left + c.right) / 2, (c.top + c.bottom) / 2);
    env_.driver.ProcessPending();
  };
  auto& menus = env_.driver.Menus();
  menus.ChooseId(0);
  rightClick();
  ASSERT_FALSE(menus.Shown().empty());
  std::vector<std::pair<UINT_PTR, std::string>> entries;
  std::function<void(const std::vector<platform::MenuItemView>&)> collect = [&](const auto& items) {
    for (const platform::MenuItemView& v : items) {
      if (v.Selectable()) entries.emplace_back(v.id, platform::GbkToUtf8(v.text));
      collect(v.children);
    }
  };
  collect(menus.Shown().back().items);
  ASSERT_GT(entries.size(), 10u);
  std::vector<std::string> silent;
  for (const auto& [id, text] : entries) {
    Restore();
    list = FirstView<TReport>();
    ASSERT_NE(list, nullptr);
    menus.ChooseId(0);
    rightClick();  // what the click itself selects is not the entry's work
    const Seen before = Look();
    menus.ChooseId(id);
    rightClick();
    if (Look() == before) silent.push_back(text);
  }
  EXPECT_TRUE(silent.empty()) << ::testing::PrintToString(silent);
}

// 走势图优先 and 闪电图优先 change what the window opens, and the close saves
// what the items show.
TEST_F(MenuWalkRunTest, ChartPreferencesFollowTheirItemsAndTheCloseSavesThem) {
  ASSERT_TRUE(frame_->TrendChartPreferred());
  ASSERT_TRUE(frame_->TickChartPreferred());
  frame_->Menu()->Find("MenuItem94")->Click();
  frame_->Menu()->Find("T1")->Click();
  EXPECT_FALSE(frame_->Menu()->Checked("T1"));
  EXPECT_FALSE(frame_->TrendChartPreferred());
  EXPECT_FALSE(frame_->TickChartPreferred());
  EXPECT_FALSE(frame_->CommandSide().TickChartPreferred());
  env_.driver.Dialogs().AnswerBox(IDNO);  // no page to save
  ASSERT_TRUE(frame_->CloseFrame());
  const std::string setting = UserFile("SETTING.INI");
  EXPECT_EQ(mkt::ProfileInt(setting, "Parameter", "TrendFirst", 1), 0);
  EXPECT_EQ(mkt::ProfileInt(setting, "Parameter", "TickFirst", 1), 0);
}

// The page manager and the indicator manager are modal for the keys too:
// while they are shown, no hot key acts on the page behind them.
TEST_F(MenuWalkRunTest, DialogsOfThePageAndIndicatorMenusSilenceTheHotKeys) {
  for (MenuCommand c : {MenuCommand::kManagePages, MenuCommand::kIndicatorManager}) {
    int flagDuring = -1;
    env_.driver.Dialogs().AnswerDialog("", IDCANCEL,
                                       [&](const platform::ModalDialogCall&) { flagDuring = platform::ModalFlag(); });
    frame_->RunMenuCommand(c);
    env_.driver.ProcessPending();
    EXPECT_EQ(flagDuring, 1) << int(c);
    EXPECT_EQ(platform::ModalFlag(), 0) << int(c);
  }
}

// Opening 分析 and 坐标反转 shows the chart's state in their check marks.
TEST_F(MenuWalkRunTest, OpeningTheAnalysisMenusShowsTheChartsState) {
  Restore(VIEW_KLINE);
  CommandTarget& target = frame_->CommandSide();
  const ViewId chart = target.ActiveView();
  ASSERT_EQ(target.Kind(chart), VIEW_KLINE);
  app::MainMenu& menu = *frame_->Menu();
  for (ExRights adjustment : {ExRights::kForward, ExRights::kBackward, ExRights::kNone}) {
    target.SetAdjustment(chart, adjustment);
    menu.Find("MenuItem117")->Click();
    EXPECT_EQ(menu.Checked("N40"), adjustment == ExRights::kNone);
    EXPECT_EQ(menu.Checked("N42"), adjustment == ExRights::kForward);
    EXPECT_EQ(menu.Checked("N43"), adjustment == ExRights::kBackward);
  }
  const TMarketData* market = TDataIO::Market(target.Instrument(chart).market);
  ASSERT_NE(market, nullptr);
  EXPECT_EQ(menu.Find("N39")->Visible, market->Info().type == kMarketStocks);

  for (bool reversed : {true, false}) {
    target.RunViewHandler(chart, ViewHandler::kInvertAxis);
    env_.driver.ProcessPending();
    menu.Find("G1")->Click();
    EXPECT_EQ(menu.Checked("CtrlR1"), reversed);
  }
}

}  // namespace
