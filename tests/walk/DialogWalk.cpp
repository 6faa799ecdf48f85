// The trader's dialogs and side panes, walked with real input: colours and
// fonts, hot keys, the page manager, the quote board and printing a list.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "PageLayout.h"
#include "WalkFixture.h"

namespace walk {
namespace {

namespace fs = std::filesystem;
using L = QuoteListLayout;
constexpr int kToolsMenuX = 383;  // 工具 on the menu bar
constexpr char kOptions[] = "参数设置";
// In the options dialog, from its client's top left.
constexpr QPoint kQuotePage{35, 30};           // the page list's 报价窗口
constexpr QPoint kSelectedRowFrame{140, 116};  // 选中行带边框
constexpr QPoint kColoursAndFonts{161, 396};   // 颜色和字体
constexpr QPoint kOptionsOk{433, 396};         // 确定
constexpr int kPageMenuX = 71;                 // 页面 on the menu bar
constexpr char kPageManager[] = "页面管理";
// In the page manager (and the name prompt, the same dialog), from its client's top left.
constexpr QPoint kManagerSecondPage{40, 85};
constexpr QPoint kManagerButton1{179, 200};  // 确定 as the name prompt, 删除 as the manager
constexpr QPoint kManagerClose{259, 200};
// The page bar: 默认页面 and the 我的页面 button (away from its drop-down arrow).
constexpr QPoint kPageBarDefault{71, 47};
constexpr QPoint kPageBarOther{130, 47};
constexpr char kAddDialog[] = "加入自选板块";
constexpr char kPickBlock[] = "选择报价排板块";
constexpr QPoint kBlockDialogOk{353, 263};  // 确定 in the block dialogs
constexpr QPoint kPickFirstBlock{60, 44};   // the first block of their list
// The quote board's first card, at the right edge of the window once shown, and its middle.
constexpr QRect kBoard{910, 52, 170, 85};
constexpr QPoint kFirstCard{995, 96};
constexpr int kShownRows = 6;  // the page's list: 上海证券
constexpr char kHotKeys[] = "设置快捷键";
// In the hot-key dialog: 分时图's key (the grid's second row) and 确定.
constexpr QPoint kTrendKeyCell{207, 78};
constexpr QPoint kHotKeysOk{288, 435};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The value of a key in an ini file's text ("" when absent).
std::string IniValue(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

class DialogWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() {
    OpenSession("dialog");
    // The install's list as the session starts: 上海证券 by 序.
    if (S().Main()) listCodes_ = InkMask(Settled(ListCodes()));
  }
  static void TearDownTestSuite() { CloseSession(); }

  // Every scenario starts with the install's list in its pane (the menu bar
  // itself follows the kind of the active view): a chart an earlier one left
  // there goes with Esc, anything else with a new start.
  void SetUp() override {
    WalkTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    Settled(L::kPane, 3000);  // a chart the last scenario opened has come
    for (int i = 0; i < 3 && !ListShown(1500); ++i) {
      Click(L::kPane.center());
      Keys("Escape");
    }
    if (!ListShown(1500)) Restart();
    ASSERT_TRUE(ListShown(5000)) << "the install's list in its pane";
  }
  static QRect ListCodes() { return L::Column(L::kCodeX, L::kCodeW, kShownRows); }
  static bool ListShown(int ms) {
    return WaitFor([] { return Difference(InkMask(Look(ListCodes())), listCodes_) < 0.05; }, ms);
  }
  static QImage listCodes_;

  static std::string UserFile(const std::string& name) { return S().UserDir() + "/" + name; }

  // Opens an item of 工具 by its key; the dialog with that title.
  static std::optional<ShownWindow> ToolsDialog(const char* key, const char* title) {
    S().FocusMain();
    Click(QPoint(kToolsMenuX, 11));
    if (!WaitFor([&] { return !S().Screen().Popups().empty(); }, 5000)) return std::nullopt;
    Keys(key);
    std::optional<ShownWindow> dialog = S().WaitWindow(title, 8000);
    if (dialog) WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == dialog->id; }, 5000);
    return dialog;
  }
  static void PageMenu(const char* key) {
    S().FocusMain();
    Click(QPoint(kPageMenuX, 11));
    ASSERT_TRUE(WaitFor([&] { return !S().Screen().Popups().empty(); }, 5000)) << "页面 opens its menu";
    Keys(key);
    EXPECT_TRUE(WaitFor([&] { return S().Screen().Popups().empty(); }, 5000)) << "the menu closes";
  }
  // The quote service was asked, after byte `from` of its log, for the data
  // of a chart of that instrument: an intraday chart asks for the latest
  // ticks each time it opens (its day's minutes may come from the program's
  // own files), a K-line for its bars.
  static bool AskedForChart(const std::string& code, std::size_t from) {
    const std::string log = S().ServerLog();
    for (const char* kind : {"trend", "recent-ticks", "bars-8"})
      if (log.find(std::string("request: ") + kind + " " + code + "\n", from) != std::string::npos) return true;
    return false;
  }
  // The yellow pixels of a list row: the selected row's frame.
  static int YellowInRow(int row) {
    const QRect band(L::kCodeX, L::kFirstRowY + (row - 1) * L::kRowHeight - L::kRowHeight / 2, 300, L::kRowHeight);
    return CountColour(Look(band), qRgb(255, 255, 0), 8);
  }
};

QImage DialogWalk::listCodes_;

// 选中行带边框 ticked in 参数设置 is written at once, the list frames its
// selected row in yellow, and both hold after a new start; 颜色和字体 tells
// when the configuration tool cannot be started.
TEST_F(DialogWalk, TheSelectedRowFrameChosenInTheOptionsIsDrawnSavedAndKept) {
  if (IniValue(ReadAll(UserFile("defui.ini")), "SelectedRowParam") != "")
    Restart([] { fs::remove(UserFile("defui.ini")); });
  Click(L::Row(3));
  Settled(L::kPane, 1500);
  ASSERT_LT(YellowInRow(3), 40) << "the selected row has no frame at first";

  std::optional<ShownWindow> dialog = ToolsDialog("o", kOptions);
  ASSERT_TRUE(dialog) << "工具 > 选项 opens " << kOptions;
  S().Screen().Click(dialog->frame.topLeft() + kColoursAndFonts);
  EXPECT_TRUE(S().AnswerBox("错误", "Return", 5000)) << "颜色和字体 tells that the configuration tool did not start";
  S().WaitWindowGone("错误", 3000);
  S().Screen().Click(dialog->frame.topLeft() + kQuotePage);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  S().Screen().Click(dialog->frame.topLeft() + kSelectedRowFrame);
  EXPECT_TRUE(WaitFor([&] { return IniValue(ReadAll(UserFile("defui.ini")), "SelectedRowParam") == "3"; }, 5000))
      << "the row style is written at once: defui.ini holds\n"
      << ReadAll(UserFile("defui.ini"));
  EXPECT_TRUE(WaitFor([&] { return YellowInRow(3) > 200; }, 5000))
      << "the list frames the selected row (" << YellowInRow(3) << " yellow pixels)";
  EXPECT_LT(YellowInRow(5), 40) << "other rows have no frame";
  S().Screen().Click(dialog->frame.topLeft() + kOptionsOk);
  ASSERT_TRUE(S().WaitWindowGone(kOptions, 5000)) << "确定 closes the dialog";

  Restart();
  EXPECT_EQ(IniValue(ReadAll(UserFile("defui.ini")), "SelectedRowParam"), "3") << "kept after a new start";
  Click(L::Row(4));
  EXPECT_TRUE(WaitFor([&] { return YellowInRow(4) > 200; }, 5000))
      << "the selected row is framed after a new start (" << YellowInRow(4) << " yellow pixels)";
}

// A hot key given to 分时图 in 设置快捷键 is saved to HotKey.ini; pressed
// on a row of the list it opens that row's intraday chart (the quote service
// is asked for its data), which it did not do before, and it still does after
// a new start.
TEST_F(DialogWalk, AHotKeyChangedInItsDialogDoesTheNewThingAndIsKept) {
  if (fs::exists(UserFile("HotKey.ini"))) Restart([] { fs::remove(UserFile("HotKey.ini")); });
  const auto trendAfterCtrlJ = [](int ms) {
    Click(L::Row(3));  // 浦发银行
    const QImage list = Settled(L::kPane, 1500);
    const std::size_t from = S().ServerLog().size();
    Keys("ctrl+j");
    return WaitFor([&] { return AskedForChart("600000", from); }, ms) && WaitChange(L::kPane, list, 0.3, ms);
  };
  ASSERT_FALSE(trendAfterCtrlJ(2500)) << "Ctrl+J opens nothing before it is given to a command";

  std::optional<ShownWindow> dialog = ToolsDialog("h", kHotKeys);
  ASSERT_TRUE(dialog) << "工具 > 热键定义 opens " << kHotKeys;
  S().Screen().Click(dialog->frame.topLeft() + kTrendKeyCell);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  S().Screen().Type("CTRL+J");
  S().Screen().Click(dialog->frame.topLeft() + kHotKeysOk);
  ASSERT_TRUE(S().WaitWindowGone(kHotKeys, 5000)) << "确定 takes the key";
  EXPECT_NE(ReadAll(UserFile("HotKey.ini")).find("=CTRL+J"), std::string::npos) << "HotKey.ini holds the new key:\n"
                                                                                << ReadAll(UserFile("HotKey.ini"));
  S().FocusMain();
  EXPECT_TRUE(trendAfterCtrlJ(8000)) << "Ctrl+J opens the row's intraday chart";

  Restart();
  EXPECT_NE(ReadAll(UserFile("HotKey.ini")).find("=CTRL+J"), std::string::npos) << "kept after a new start";
  EXPECT_TRUE(trendAfterCtrlJ(8000)) << "Ctrl+J opens the row's intraday chart after a new start";
}

// A page saved under a name of its own (另存页面) is left for the default
// page and opened again from the page bar with its layout; the page manager
// refuses to delete it while it is open and deletes its file once it is not.
TEST_F(DialogWalk, APageSavedUnderANameIsLeftOpenedAgainAndDeletedInTheManager) {
  const auto userPages = [] {
    int n = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(S().UserDir())) n += e.path().extension() == ".ppg";
    return n;
  };
  if (userPages() > 0 || fs::exists(UserFile("LP3.DAT")))
    Restart([] {
      for (const fs::directory_entry& e : fs::directory_iterator(S().UserDir()))
        if (e.path().extension() == ".ppg" || e.path().filename() == "LP3.DAT" || e.path().filename() == "vxpage.idx")
          fs::remove(e.path());
    });
  // The page file LP3.DAT names: the page in use.
  const auto pageInUse = [] {
    const std::string path = ReadAll(UserFile("LP3.DAT"));
    return path.substr(0, path.find('\0'));
  };
  Click(L::Row(3));
  const QImage list = Settled(L::kPane);
  Keys("Return");
  ASSERT_TRUE(WaitChange(L::kPane, list, 0.3, 10000)) << "Enter opens 浦发银行's chart in the list's pane";
  const QImage chart = Settled(L::kPane);

  PageMenu("e");  // 另存页面(&E)
  std::optional<ShownWindow> prompt = S().WaitWindow(kPageManager, 8000);
  ASSERT_TRUE(prompt) << "另存页面 asks for the page's name";
  WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == prompt->id; }, 5000);
  S().Screen().Type("walkpage");
  S().Screen().Click(prompt->frame.topLeft() + kManagerButton1);
  ASSERT_TRUE(S().WaitWindowGone(kPageManager, 5000)) << "确定 takes the name";
  ASSERT_TRUE(WaitFor([&] { return userPages() == 1; }, 5000)) << "the page is written to a page file of the user's";

  Click(kPageBarDefault);
  EXPECT_TRUE(ListShown(10000)) << "默认页面 shows the list in the pane again";
  EXPECT_TRUE(WaitFor([&] { return pageInUse() == "..\\cfg\\vxpage0.ppg"; }, 5000))
      << "the install's page is the one in use: LP3.DAT names " << pageInUse();
  Click(kPageBarOther);
  double differs = 1;
  EXPECT_TRUE(WaitFor([&] { return (differs = Difference(Look(L::kPane), chart)) < 0.15; }, 15000))
      << "the saved page shows 浦发银行's chart in the pane again (" << differs << " of it differs)";
  // The user's page, in the program's own path form (..\data\kalo\vxpage0.ppg).
  const auto userPageInUse = [&] {
    const std::string path = pageInUse(), name = "kalo\\vxpage0.ppg";
    return path.rfind("..\\cfg\\", 0) != 0 && path.size() > name.size() &&
           path.compare(path.size() - name.size(), name.size(), name) == 0;
  };
  EXPECT_TRUE(WaitFor(userPageInUse, 5000)) << "the saved page is the one in use: LP3.DAT names " << pageInUse();

  // The manager: the open page is not deleted; once another page is open it is.
  const auto deleteSecondPage = [&](const char* box, const char* answer) {
    PageMenu("m");  // 页面管理(&M)
    std::optional<ShownWindow> manager = S().WaitWindow(kPageManager, 8000);
    if (!manager) return false;
    WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == manager->id; }, 5000);
    S().Screen().Click(manager->frame.topLeft() + kManagerSecondPage);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    S().Screen().Click(manager->frame.topLeft() + kManagerButton1);  // 删除
    const bool asked = S().AnswerBox(box, answer, 5000);
    S().WaitWindowGone(box, 3000);
    S().Screen().Click(manager->frame.topLeft() + kManagerClose);
    return S().WaitWindowGone(kPageManager, 5000) && asked;
  };
  EXPECT_TRUE(deleteSecondPage("提示", "Return")) << "删除 of the page in use is refused with a note";
  EXPECT_EQ(userPages(), 1) << "the page in use keeps its file";
  Click(kPageBarDefault);
  EXPECT_TRUE(ListShown(10000)) << "默认页面 shows the list again";
  EXPECT_TRUE(deleteSecondPage("确认", "alt+y")) << "删除 asks before it deletes the page";
  EXPECT_TRUE(WaitFor([&] { return userPages() == 0; }, 5000)) << "the deleted page's file is gone";
}

// The quote board (报价排) shown from 系统 > 视图 with the user block chosen
// in its own menu: its card names the block's instrument, and a double click
// on it opens that instrument's chart (the quote service is asked for it);
// it is there again after a new start, and 关闭 puts it away for the next.
TEST_F(DialogWalk, TheQuoteBoardShowsTheChosenBlockAndOpensItsInstrument) {
  const auto setting = [](const char* key) { return IniValue(ReadAll(UserFile("Setting.ini")), key); };
  if (setting("QuoteBoard") == "1") Restart([] { fs::remove(UserFile("Setting.ini")); });
  // 浦发银行 into the user block (Ctrl+Z on its row).
  Click(L::Row(3));
  Settled(L::kPane, 1500);
  Keys("ctrl+z");
  std::optional<ShownWindow> add = S().WaitWindow(kAddDialog, 8000);
  ASSERT_TRUE(add) << "Ctrl+Z asks for the user block";
  WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == add->id; }, 5000);
  S().Screen().Click(add->frame.topLeft() + kBlockDialogOk);
  ASSERT_TRUE(S().WaitWindowGone(kAddDialog, 5000)) << "确定 adds the instrument";

  const QImage before = Settled(kBoard, 1500);
  S().FocusMain();
  Click(QPoint(22, 11));  // 系统
  ASSERT_TRUE(WaitFor([&] { return !S().Screen().Popups().empty(); }, 5000));
  Keys("v");  // 视图(&V)
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Keys("q");  // 报价排(&Q)
  const auto chooseUserBlock = [&] {
    S().Screen().Click(At(kFirstCard), 3);
    ASSERT_TRUE(WaitFor([&] { return !S().Screen().Popups().empty(); }, 5000)) << "the board's menu";
    Keys("b");  // 选择商品(&B)
    std::optional<ShownWindow> pick = S().WaitWindow(kPickBlock, 8000);
    ASSERT_TRUE(pick) << "选择商品 asks for the board's block";
    S().Screen().Click(pick->frame.topLeft() + kPickFirstBlock);
    S().Screen().Click(pick->frame.topLeft() + kBlockDialogOk);
    ASSERT_TRUE(S().WaitWindowGone(kPickBlock, 5000)) << "确定 takes 我的板块";
  };
  chooseUserBlock();
  EXPECT_TRUE(WaitChange(kBoard, before, 0.3, 5000)) << "the board shows a card at the window's right edge";
  const auto cardOpensItsChart = [] {
    const std::size_t from = S().ServerLog().size();
    DoubleClick(kFirstCard);
    return WaitFor([&] { return AskedForChart("600000", from); }, 8000);
  };
  EXPECT_TRUE(cardOpensItsChart()) << "a double click on the board's card opens 浦发银行's chart";

  Restart();
  EXPECT_EQ(setting("QuoteBoard"), "1") << "the board is kept shown";
  EXPECT_TRUE(cardOpensItsChart()) << "after a new start the board shows 浦发银行 again";
  S().Screen().Click(At(kFirstCard), 3);
  ASSERT_TRUE(WaitFor([&] { return !S().Screen().Popups().empty(); }, 5000)) << "the board's menu";
  Keys("c");  // 关闭(&C)
  EXPECT_TRUE(WaitFor([&] { return S().Screen().Popups().empty(); }, 5000));
  Restart();
  EXPECT_EQ(setting("QuoteBoard"), "0") << "关闭 puts the board away for the next start";
}

// The printed page as the walk reads it: the picture pdftoppm renders of
// its first page, in grey, and the bands of ink across it. The list is
// printed a quarter turn round on portrait paper: its rows run down the page,
// the header row rightmost and the block tabs leftmost.
struct PrintedList {
  QImage page;
  QRect frame;                             // inside the frame drawn round the picture
  std::vector<std::pair<int, int>> bands;  // first and last column of each run of inked columns

  static bool Ink(QRgb p) { return qGray(p) < 200; }  // grey edges of thin lines count
  int InkIn(int x, int y0, int y1) const {
    int n = 0;
    for (int y = y0; y <= y1; ++y) n += Ink(page.pixel(x, y)) ? 1 : 0;
    return n;
  }
  // Runs of inked pixels down the columns of a band between two heights,
  // gaps of one pixel closed.
  int RunsDown(const std::pair<int, int>& band, int y0, int y1) const {
    int runs = 0, gap = 2;
    for (int y = y0; y <= y1; ++y) {
      bool ink = false;
      for (int x = band.first; x <= band.second && !ink; ++x) ink = Ink(page.pixel(x, y));
      if (ink && gap > 1) ++runs;
      gap = ink ? 0 : gap + 1;
    }
    return runs;
  }

  static std::optional<PrintedList> Read(const std::string& pdf, const std::string& prefix, std::string* why) {
    if (RunToEnd({"/usr/bin/pdftoppm", "-r", "72", "-gray", "-png", "-singlefile", pdf, prefix}, prefix + ".log") !=
        0) {
      *why = "pdftoppm could not render " + pdf + ": " + ReadAll(prefix + ".log");
      return std::nullopt;
    }
    PrintedList p;
    p.page = QImage(QString::fromStdString(prefix + ".png")).convertToFormat(QImage::Format_RGB32);
    if (p.page.isNull()) {
      *why = "no picture of the page";
      return std::nullopt;
    }
    // The frame: the outermost columns and rows inked over most of the page.
    const int w = p.page.width(), h = p.page.height();
    int left = -1, right = -1, top = -1, bottom = -1;
    for (int x = 0; x < w; ++x)
      if (p.InkIn(x, 0, h - 1) > h / 2) (left < 0 ? left : right) = x;
    for (int y = 0; y < h; ++y) {
      int n = 0;
      for (int x = 0; x < w; ++x) n += Ink(p.page.pixel(x, y)) ? 1 : 0;
      if (n > w / 2) (top < 0 ? top : bottom) = y;
    }
    if (left < 0 || right < 0 || top < 0 || bottom < 0) {
      *why = "no frame round the printed picture";
      return std::nullopt;
    }
    p.frame = QRect(QPoint(left + 2, top + 2), QPoint(right - 2, bottom - 2));
    for (int x = p.frame.left(); x <= p.frame.right(); ++x) {
      if (p.InkIn(x, p.frame.top(), p.frame.bottom()) == 0) continue;
      if (!p.bands.empty() && x - p.bands.back().second <= 2)
        p.bands.back().second = x;
      else
        p.bands.push_back({x, x});
    }
    return p;
  }
};

// 系统 > 打印 on the quote list, printed to a file through the print dialog:
// the PDF holds the list's header and its six rows, and the block tabs with
// their names legible.
TEST_F(DialogWalk, AQuoteListPrintedToAFileShowsItsRowsAndBlockTabs) {
  // The list as the install shows it: no row style of an earlier scenario (a
  // framed row would print as more lines).
  if (fs::exists(UserFile("defui.ini"))) Restart([] { fs::remove(UserFile("defui.ini")); });
  const std::string pdf = S().Work() + "/home/print.pdf";  // the dialog's file in the program's home
  fs::remove(pdf);
  Click(L::Row(3));
  Settled(L::kPane, 1500);
  S().FocusMain();
  Click(QPoint(22, 11));  // 系统
  ASSERT_TRUE(WaitFor([&] { return !S().Screen().Popups().empty(); }, 5000));
  Keys("p");  // 打印(&P)
  std::optional<ShownWindow> dialog = S().WaitWindow("Print", 8000);
  ASSERT_TRUE(dialog) << "打印 asks where to print";
  WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == dialog->id; }, 5000);
  Keys("Return");  // Print, to the file it offers
  ASSERT_TRUE(S().WaitWindowGone("Print", 5000));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(pdf) && fs::file_size(pdf) > 1000; }, 15000)) << "no PDF at " << pdf;
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // written whole

  std::string why;
  const std::optional<PrintedList> printed = PrintedList::Read(pdf, S().Work() + "/printed", &why);
  ASSERT_TRUE(printed) << why;
  std::string bands;
  for (const auto& [first, last] : printed->bands)
    bands += " " + std::to_string(first) + "-" + std::to_string(last) + "(" +
             std::to_string(printed->InkIn((first + last) / 2, printed->frame.top(), printed->frame.bottom())) + ")";
  // Header and rows: bands that run across most of the list's width.
  const int height = printed->frame.height();
  int rows = 0;
  for (std::size_t b = 1; b < printed->bands.size(); ++b) {
    const auto& [first, last] = printed->bands[b];
    int top = height, bottom = 0;
    for (int x = first; x <= last; ++x)
      for (int y = printed->frame.top(); y <= printed->frame.bottom(); ++y)
        if (PrintedList::Ink(printed->page.pixel(x, y))) {
          top = std::min(top, y - printed->frame.top());
          bottom = std::max(bottom, y - printed->frame.top());
        }
    rows += bottom - top > height / 2 ? 1 : 0;
  }
  EXPECT_EQ(rows, 1 + kShownRows) << "the header and the list's rows, printed; bands of ink:" << bands;
  // The tabs: the leftmost band; their three names (上海期货, 郑州商品, 上海证券)
  // lie in its half where the strip's left end is, each a run of ink.
  ASSERT_FALSE(printed->bands.empty()) << "nothing printed";
  const int runs = printed->RunsDown(printed->bands.front(), printed->frame.top(), printed->frame.top() + height / 2);
  EXPECT_GE(runs, 3) << "the block tabs' names are legible on paper (runs of ink down the strip:" << runs
                     << "); bands:" << bands;
}

}  // namespace
}  // namespace walk
