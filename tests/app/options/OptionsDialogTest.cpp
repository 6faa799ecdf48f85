// The options dialog: the indicator checks of OK, what OK writes and posts,
// the settings applied at once, restoring the defaults, the item lists, the
// skin list, and a picture of it.
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/options/TQuoteOptionDlg.h"
#include "app/support/CheckListInput.h"
#include "controls/ControlSetLook.h"
#include "formula/VxIndexManager.h"
#include "market/MarketTestEnv.h"
#include "market/ProfileAccess.h"
#include "platform/qt/QtApplication.h"
#include "platform/shell/ShellHost.h"
#include "platform/shell/ShellRecorder.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/Window.h"
#include "quotes/QuoteListSettings.h"
#include "quotes/TChildView.h"

namespace {

const std::filesystem::path kBuildFolder = std::filesystem::current_path();

// The main window: keeps the lParam of every UM_THEME_CHANGED posted to it.
class ThemeWindow : public platform::Window {
 public:
  ThemeWindow() {
    platform::WindowParams p;
    p.width = 10;
    p.height = 10;
    CreateHandle(p);
  }
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == 2128) posted.push_back(lParam);
    return platform::Window::WndProc(msg, wParam, lParam);
  }
  std::vector<LPARAM> posted;
};

class OptionsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    auto group = std::make_unique<CVxIndexGroup>("g");
    const std::pair<const char*, std::uint32_t> defs[] = {{"K", kIndexPaneMain},
                                                          {"MA", kIndexPaneOverlay},
                                                          {"MACD", kIndexPaneSub},
                                                          {"VOL", kIndexPaneSub},
                                                          {"ABCDEFGHIJKLMNO", kIndexPaneMain}};
    for (const auto& [name, pane] : defs) {
      auto d = std::make_unique<CVxIndex>();
      std::strcpy(d->name, name);
      d->flags = pane;
      group->AddIndex(std::move(d));
    }
    indicators.AddGroup(std::move(group));
  }
  std::string Ui(const char* key) { return mkt::ProfileString(UserFile("defui.ini"), "UI", key, "?"); }
  std::string Clr(const char* key) { return mkt::ProfileString(UserFile("clrfont.INI"), "Parameter", key, "?"); }
  std::unique_ptr<app::TQuoteOptionDlg> Open() {
    auto d = std::make_unique<app::TQuoteOptionDlg>(nullptr, main.Handle(), &indicators, env.tree.path("skin"));
    d->FillFromSettings();
    return d;
  }

  MarketTestEnv env;
  CVxIndexManager indicators;
  ThemeWindow main;
};

TEST_F(OptionsDialogTest, IndicatorNamesAreCheckedBeforeAnythingIsSaved) {
  struct Case {
    const char* main;
    const char* sub;
    const char* box;  // nullptr: saved
  } cases[] = {
      {"MACD", "VOL", "错误:MACD 不是主图指标。  "},      {"", "VOL", "错误:主图指标不能为空。  "},
      {"KX", "VOL", "错误:主图指标 KX 不存在。  "},       {"K,VOL", "VOL", "错误:VOL 不是主图叠加指标。  "},
      {"K,ZZ", "VOL", "错误:主图叠加指标 ZZ 不存在。  "}, {"K", "VOL,MA", "错误:MA 不是副图指标。  "},
      {"K", "NOPE", "错误:副图指标 NOPE 不存在。  "},     {"K,,MA", "", nullptr},
      {"ABCDEFGHIJKLMNOXYZ ,MA", "VOL, MACD", nullptr},  // the first 15 characters are looked up
  };
  for (const Case& c : cases) {
    env.driver.Dialogs().Clear();
    mkt::WriteProfileString(UserFile("defui.ini"), "UI", "MainGraph", "before");
    auto d = Open();
    d->XPEdit1->setText(c.main);
    d->XPEdit2->setText(c.sub);
    const bool ok = d->XPButton1Click();
    EXPECT_EQ(ok, c.box == nullptr) << c.main << " / " << c.sub;
    if (c.box != nullptr) {
      EXPECT_EQ(env.Boxes(), (std::vector<std::string>{c.box}));
      // A refused sub-chart text comes after the main-chart text was written.
      EXPECT_EQ(Ui("MainGraph"), std::string(c.box).find("副图") != std::string::npos ? c.main : "before");
    } else {
      EXPECT_EQ(Ui("MainGraph"), c.main);
      EXPECT_EQ(Ui("SubGraph"), c.sub);
    }
  }
}

TEST_F(OptionsDialogTest, OkWritesTheSettingsAndPostsTheThemeChanges) {
  auto d = Open();
  d->XPComboBox3->setCurrentIndex(20);
  d->XPComboBox6->setCurrentIndex(5);
  d->XPCheckBox8->setChecked(false);
  d->XPComboBox1->setCurrentIndex(5);  // 3分钟
  d->XPComboBox2->setCurrentIndex(2);
  d->XPCheckBox3->setChecked(true);
  d->XPCheckBox14->setChecked(false);
  ASSERT_TRUE(d->XPButton1Click());
  env.driver.ProcessPending();
  EXPECT_EQ(main.posted, (std::vector<LPARAM>{3, 5, 2, 4}));
  EXPECT_EQ(Clr("ZoomLevel"), "20");
  EXPECT_EQ(Clr("TickZoomLevel"), "5");
  EXPECT_EQ(Clr("KLineMode"), "0");
  EXPECT_EQ(Ui("DefCycle"), "2");
  const std::uint32_t p = std::stoul(Ui("Property"));
  EXPECT_TRUE(p & 1u << 2);
  EXPECT_TRUE(p & 1u << 14);
  EXPECT_TRUE(p & 1u << 8);
  EXPECT_FALSE(p & 1u << 7);
  EXPECT_NE(mkt::ProfileString(UserFile("defui.ini"), "UI", "DetailItem30", "?"), "?");
}

// 颜色和字体 starts the configuration tool as the menu item does: the
// program's Linux name, with the window, the message and the scheme.
TEST_F(OptionsDialogTest, ColoursAndFontsStartsTheConfigurationToolByItsProgramName) {
  auto d = Open();
  Settings().scheme = 1;
  d->XPButton6Click();
  const auto& events = env.driver.Shell().Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, platform::ShellRecorder::Kind::kProcess);
  EXPECT_EQ(events[0].target, platform::MapProgramName(".\\cfgtool.exe"));
  EXPECT_EQ(events[0].args, (std::vector<std::string>{"HWND:" + std::to_string(main.Handle()), "MSG:2128", "THEME:1"}));
  EXPECT_TRUE(env.driver.Dialogs().Boxes().empty());
}

TEST_F(OptionsDialogTest, FromAViewWithoutSaveAsDefaultsOnlyTheChartSettingsAreWritten) {
  auto d = Open();
  d->XPListBox1->hide();
  d->Panel2->hide();
  d->XPCheckBox100->show();
  d->XPCheckBox100->setChecked(false);
  d->XPComboBox3->setCurrentIndex(10);
  ASSERT_TRUE(d->XPButton1Click());
  EXPECT_EQ(Ui("Property"), "?");
  EXPECT_EQ(Ui("InfoVisible"), "?");
  EXPECT_EQ(mkt::ProfileString(UserFile("defui.ini"), "UI", "DetailItem30", "?"), "?");
  EXPECT_EQ(Clr("ZoomLevel"), "10");
}

// What the dialog applies at once reaches the lists and the side panels at
// once, not only the file: the selected-row style and zoom the quote lists
// paint with, and the enlarged price font of the charts' side panels.
TEST_F(OptionsDialogTest, TheSettingsAppliedAtOnceAreTakenByTheViewsAtOnce) {
  mkt::WriteProfileString(UserFile("defui.ini"), "UI", "BSZoom1", "6");
  LoadQuoteListSettings();
  RebuildViewFonts();
  ASSERT_NE(ViewFonts().enlargedPrice, ViewFonts().panel3);
  std::vector<std::uint32_t> seenRowParam;
  auto d = Open();
  d->applyQuoteListSettings = [&] { seenRowParam.push_back(QuoteLists().selectedRowParam); };
  d->XPCheckBoxF14->click();  // 选中行带边框 on
  EXPECT_EQ(Ui("SelectedRowParam"), "3");
  EXPECT_EQ(QuoteLists().selectedRowParam, 3u);
  EXPECT_EQ(seenRowParam, (std::vector<std::uint32_t>{3u})) << "the lists repaint with the new style";
  d->XPEditF3->setText("5");
  EXPECT_EQ(QuoteLists().bsZoom2, 5);
  EXPECT_EQ(QuoteLists().selectedRowScale, 2.0f);
  d->XPEditF3->setText("0");
  EXPECT_EQ(QuoteLists().selectedRowScale, 1.0f);
  d->XPEditF4->setText("0");  // no enlargement: the side panels' plain price font
  EXPECT_EQ(ViewFonts().enlargedPrice, ViewFonts().panel3);
  d->XPEditF4->setText("8");
  EXPECT_NE(ViewFonts().enlargedPrice, ViewFonts().panel3);
  d->reject();
}

TEST_F(OptionsDialogTest, RestoringDefaultsThenCancelKeepsOnlyWhatIsAppliedAtOnce) {
  mkt::WriteProfileString(UserFile("defui.ini"), "UI", "BSZoom1", "9");
  mkt::WriteProfileString(UserFile("defui.ini"), "UI", "BSZoom2", "7");
  mkt::WriteProfileString(UserFile("defui.ini"), "UI", "SelectedRowParam", "6");
  mkt::WriteProfileString(UserFile("defui.ini"), "UI", "MainGraph", "K");
  int applied = 0;
  auto d = Open();
  d->applyQuoteListSettings = [&] { ++applied; };
  d->XPButton5Click();
  d->reject();
  EXPECT_EQ(Ui("BSZoom1"), "4");
  EXPECT_EQ(Ui("BSZoom2"), "0");
  EXPECT_EQ(Ui("SelectedRowParam"), "1");
  EXPECT_EQ(Ui("MainGraph"), "K");
  EXPECT_GT(applied, 0);
  // The restored list: ticked in the fixed order, labels after the instrument (none: 均价, 持仓).
  EXPECT_EQ(d->XPCheckListBox1->item(0)->text(), QString::fromUtf8("卖五"));
  EXPECT_EQ(d->XPCheckListBox1->item(11)->text(), QString::fromUtf8("均价"));
  EXPECT_EQ(d->XPCheckListBox1->item(22)->text(), QString::fromUtf8("持仓"));
}

TEST_F(OptionsDialogTest, ItemListMovesAndTabs) {
  auto d = Open();
  const std::uint8_t items[32] = {1, 2, 3, 4};
  d->SetItemList(0, items);
  d->XPTabControl1Change();
  auto first = [&] {
    std::vector<int> out;
    for (int i = 0; i < 5; ++i) out.push_back(d->XPCheckListBox1->item(i)->data(Qt::UserRole).toInt());
    return out;
  };
  EXPECT_EQ(first(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(d->XPCheckListBox1->item(1)->text(), QString::fromUtf8("结算"));  // the futures tab
  d->XPCheckListBox1->item(0)->setSelected(true);
  d->XPButton3Click();
  EXPECT_EQ(first(), (std::vector<int>{1, 2, 3, 4, 5}));
  d->XPCheckListBox1->clearSelection();
  d->XPCheckListBox1->item(2)->setSelected(true);
  d->XPCheckListBox1->item(3)->setSelected(true);
  d->XPButton3Click();
  EXPECT_EQ(first(), (std::vector<int>{1, 3, 4, 2, 5}));
  d->XPCheckListBox1->item(4)->setCheckState(Qt::Checked);
  d->XPTabControl1->setCurrentIndex(1);
  EXPECT_EQ(d->XPCheckListBox1->item(1)->text().isEmpty(), false);
  // Back on the first tab its ticks and their order were kept.
  d->XPTabControl1->setCurrentIndex(0);
  EXPECT_EQ(first(), (std::vector<int>{1, 3, 4, 2, 5}));
  EXPECT_EQ(d->XPCheckListBox1->item(4)->checkState(), Qt::Checked);
}

// The side-panel items sit in the house's flat check list: a click on an
// item's box ticks it, and OK saves the ticked items in the order shown.
TEST_F(OptionsDialogTest, AClickedTickMovedUpIsSavedInTheListsOrder) {
  mkt::WriteProfileString(UserFile("defui.ini"), "UI", "DetailItem30", "1,2,3");
  auto d = Open();
  d->XPListBox1->setCurrentRow(2);
  d->show();
  env.driver.ProcessPending();
  QListWidget* list = d->XPCheckListBox1;
  EXPECT_EQ(apptest::LeftEdgeOf(list), "#7f9db9") << "the flat frame";
  ASSERT_EQ(list->item(3)->data(Qt::UserRole).toInt(), 4);  // 昨结, not ticked
  apptest::ClickTickBox(env.driver, list, 3, d.get(), d->Handle());
  ASSERT_EQ(list->item(3)->checkState(), Qt::Checked);
  list->clearSelection();
  list->item(3)->setSelected(true);
  d->XPButton3Click();
  d->XPButton3Click();
  ASSERT_TRUE(d->XPButton1Click());
  EXPECT_EQ(Ui("DetailItem30"), "1,4,2,3");
}

TEST_F(OptionsDialogTest, SkinListOfTheLayoutAndAPicture) {
  for (int n = 0; n < 2; ++n) {
    const std::string folder = env.tree.path("skin/1/" + std::to_string(n));
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/skin.ini") << "[GENERAL]\nNAME=skin" << n << "\n";
  }
  mkt::WriteProfileString(UserFile("defui.ini"), "UI", "Layout", "1");
  mkt::WriteProfileString(UserFile("defui.ini"), "UI", "Skin", "3");
  auto d = Open();
  ASSERT_EQ(d->XPComboBox5->count(), 2);
  EXPECT_EQ(d->XPComboBox5->currentIndex(), 0);
  EXPECT_EQ(d->XPComboBox5->currentText(), "skin0");

  d->XPListBox1->setCurrentRow(2);
  d->show();
  env.driver.ProcessPending();
  const QImage shot = d->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "options_dialog.png").string()), "PNG"));
  EXPECT_EQ(shot.size(), QSize(564, 421));
  // The chart page is shown: its two groups' frames and the item list hold dark text on light ground.
  auto darkIn = [&](QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += qGray(shot.pixel(x, y)) < 100;
    return n;
  };
  EXPECT_GT(darkIn(QRect(126 + 270, 8 + 24, 110, 110)), 30);  // item labels
  EXPECT_GT(darkIn(QRect(8, 8, 110, 60)), 30);                // the page list
  EXPECT_TRUE(d->Panel1->isVisible());
  EXPECT_FALSE(d->Panel3->isVisible());
}

// Each page in a picture of its own: every button, mark, edit, combo box and
// list on it is drawn in the control set's look.
TEST_F(OptionsDialogTest, EveryPageWearsTheControlSetsLook) {
  auto d = Open();
  d->show();
  for (int page = 0; page < 3; ++page) {
    d->XPListBox1->setCurrentRow(page);
    env.driver.ProcessPending();
    const QImage shot = d->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const std::string file = "options_dialog_page" + std::to_string(page) + ".png";
    ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / file).string()), "PNG"));
    EXPECT_EQ(controlstest::StockLooking(*d, shot), std::vector<std::string>{}) << file;
  }
}

}  // namespace
