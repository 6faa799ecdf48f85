// The trade log's viewer page: each tab shows its day's file of the
// investor's tradelog folder, an unreadable one leaves the memo empty, and
// nothing outside the account's folder is read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/TempFolder.h"
#include "platform/qt/QtApplication.h"
#include "platform/text/GbkCodec.h"
#include "tradeui/TradeLogViewer.h"

namespace {

using tradeui::TradeLogViewer;

TEST(TradeLogViewerTest, EachTabShowsItsDaysFileAndAnUnreadableOneLeavesTheMemoEmpty) {
  platform::EnsureQtApplication();
  platform::testing::TempFolder folder;
  // The prefix must end in a slash: the investor number follows it directly, as "/data/kalo/"
  // gives "/data/kalo/80001/tradelog/..." in the next test.
  const std::string prefix = folder.path() + "/";
  std::filesystem::create_directories(folder.path("80001/tradelog"));
  // Stores the text as GBK bytes. The stream creates no folders, so tradelog has to exist first.
  const auto write = [&](const std::string& name, const std::string& utf8) {
    std::ofstream(folder.path("80001/tradelog/" + name), std::ios::binary) << platform::GBK(utf8);
  };
  write("20230901traderec.txt", "全部事件");
  write("20230901tradere0.txt", "快捷操作记录");
  write("20230901tradere1.txt", "止损止盈记录");
  write("20230831tradere2.txt", "昨天的条件单");  // another day: not shown

  TradeLogViewer viewer(nullptr, prefix);
  viewer.resize(400, 300);
  viewer.show();
  EXPECT_EQ(viewer.XPMemo2->width(), viewer.XPTabControl5->width() - 14);
  EXPECT_EQ(viewer.XPMemo2->height(), viewer.XPTabControl5->height() - 36);
  viewer.SetAccount("80001", "20230901");
  struct Case {
    int tab;
    const char* shown;
  };
  // Tab 3 comes right after a filled tab, so text left over from tab 2 would show up here. Its
  // only file is dated 20230831, not the account's day. The written files have no line end; the
  // expected "\n" is added by the viewer.
  for (const Case& c : {Case{1, "快捷操作记录\n"}, Case{2, "止损止盈记录\n"}, Case{3, ""}, Case{0, "全部事件\n"}}) {
    viewer.XPTabControl5->setCurrentIndex(c.tab);
    EXPECT_EQ(viewer.XPMemo2->toPlainText().toStdString(), c.shown) << "tab " << c.tab;
  }
  EXPECT_TRUE(viewer.XPMemo2->isReadOnly());
}

TEST(TradeLogViewerTest, AnInvestorOrDayThatCouldNameAnotherFolderReadsNothing) {
  const std::string prefix = "/data/kalo/";
  // Tab 0 reads "traderec"; a later tab n reads "tradere" with n - 1, so tab 2 gives "tradere1".
  EXPECT_EQ(TradeLogViewer::TabFile(prefix, "80001", "20230901", 2), "/data/kalo/80001/tradelog/20230901tradere1.txt");
  EXPECT_EQ(TradeLogViewer::TabFile(prefix, "80001", "20230901", 0), "/data/kalo/80001/tradelog/20230901traderec.txt");
  // Tab 1 is valid, so each empty result comes from the investor or the day alone.
  for (const auto& [investor, day] : {std::pair{"..", "20230901"}, std::pair{"a/b", "20230901"},
                                      std::pair{"80001", "../../x"}, std::pair{"80001", ""}})
    EXPECT_EQ(TradeLogViewer::TabFile(prefix, investor, day, 1), "") << investor << " " << day;
  // One past the last tab, 3, with a valid investor and day.
  EXPECT_EQ(TradeLogViewer::TabFile(prefix, "80001", "20230901", 4), "");
}

}  // namespace
