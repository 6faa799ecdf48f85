// The trading panel's own pages and frame as a trader drives them: the bank
// transfer page with both passwords typed, the check page that lists the
// kept automatic orders after a login, and the panel floated, moved, sized
// and docked again. What the terminal sent is read from the stand-in
// broker's request log (bin/tradebridge-requests.log of the install), kept
// orders from the account's files, the panel's place from the screen.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "ChartText.h"
#include "TradeSide.h"

namespace walk {
namespace {

namespace fs = std::filesystem;

// Where the docked panel shows its parts, in the main window's client area.
struct Docked {
  // The page tree's 银期转帐.
  static constexpr QPoint kBankPage{60, 891};
  // The page tree's column, which shows only while the panel is docked.
  static constexpr QRect kTree{2, 760, 110, 200};
};

// The bank page (银期转帐) of the docked panel.
struct Bank {
  static constexpr QPoint kFundPassword{287, 859};
  static constexpr QPoint kBankPassword{287, 887};
  static constexpr QPoint kAmount{287, 915};
  static constexpr QPoint kToBank{418, 916};
  static constexpr QPoint kToFutures{536, 916};
  static constexpr QRect kNotice{158, 822, 420, 22};
};

// The check page's list and buttons (the panel's whole width while docked):
// the 类型 column of its rows, the 删除 of its first row, and 确认.
struct Check {
  static constexpr QRect kTypes{36, 808, 50, 80};
  static constexpr QPoint kDeleteFirst{513, 816};
  static constexpr QPoint kConfirm{586, 962};
};

// The passwords the stand-in's demo account knows, as the trader types them.
constexpr char kTradePassword[] = "111111";
constexpr char kFundPassword[] = "222222";
constexpr char kBankPassword[] = "333333";

class TradePanelWalk : public TradeSideTest {
 protected:
  static void SetUpTestSuite() {
    OpenSession("tradepanel");
    if (SessionOpen() && !S().UserDir().empty()) UseConsign("[Config]\r\nExpressOrder=1\r\n");
  }
  static void TearDownTestSuite() { CloseSession(); }

  // Logs the trade side in with the demo account in the standard panel and
  // confirms the notice and statement pages; true once the account's
  // positions were asked for and the bank chain that ends the login has
  // been answered (the check page, when any, comes after).
  static bool TradeLogIn(std::string* why) {
    const std::size_t before = RequestCount();
    if (!TradeSideTest::TradeLogIn(0, why)) return false;
    // The bank chain ends the login: the withdrawal floor is the last question.
    if (!WaitFor([&] { return Requested("QueryFutureToBankLimit", before); }, 15000)) {
      *why = "the login never asked for the withdrawal floor";
      return false;
    }
    if (const std::optional<ShownWindow> form = S().WaitWindow("保证金监控中心", 2000)) S().Screen().CloseWindow(*form);
    S().FocusMain();
    Quiet();
    return true;
  }
  // The trade side logged in with the standard panel docked and shown,
  // whatever the scenario before left.
  static void UsePanel() {
    if (panelMoved_ || (!TradeLoggedIn() && KeptStops())) {
      // The account's file may float the panel at the next login; the
      // panel may be put away or floating where its strip's close is not.
      Restart([] {
        ForgetStops();
        WriteOptions("");
      });
      if (HasFatalFailure()) return;
      panelMoved_ = false;
    }
    if (TradeLoggedIn() && mode_ != 0) {
      ASSERT_TRUE(TradeLogOut()) << "the trade side did not log out";
    }
    if (TradeLoggedIn()) return;
    std::string why;
    ASSERT_TRUE(TradeLogIn(&why)) << why;
  }
  // The trade side logged in afresh in a mode with the account's options
  // file holding these [Script] lines besides one-click orders.
  static void LogInWith(int mode, const std::string& script) {
    const auto write = [&] { WriteOptions("[Script]\r\n" + script); };
    if (panelMoved_ || KeptStops()) {
      Restart([&] {
        ForgetStops();
        write();
      });
      if (HasFatalFailure()) return;
    } else {
      if (TradeLoggedIn()) {
        ASSERT_TRUE(TradeLogOut()) << "the trade side did not log out";
      }
      write();
    }
    // Until the scenario has docked it again.
    panelMoved_ = true;
    std::string why;
    ASSERT_TRUE(TradeSideTest::TradeLogIn(mode, &why)) << why;
  }
  // Stops kept from an earlier login: the next login lists them on its
  // check page before the panel's own pages (and before it floats). A
  // position's file without a stop holds only its 8-byte mark.
  static bool KeptStops() {
    std::error_code ec;
    if (fs::exists(AccountDir() + "/stopordr.ini")) return true;
    for (auto it = fs::directory_iterator(AccountDir() + "/stoporder", ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
      if (it->is_regular_file(ec) && it->file_size(ec) > 8) return true;
    return false;
  }
  // With the program closed.
  static void ForgetStops() {
    fs::remove_all(AccountDir() + "/stoporder");
    fs::remove(AccountDir() + "/stopordr.ini");
  }
  // The account's options file: one-click orders and these lines. The day
  // the margin centre was last asked stays, as the program wrote it: asked
  // again at every login, its form would open over the notice page.
  static void WriteOptions(const std::string& lines) {
    const std::string path = AccountDir() + "/Consign.ini";
    std::string asked;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("LASTCFMMC=", 0) == 0) asked = line + "\n";
    in.close();
    std::ofstream(path) << "[Config]\r\nExpressOrder=1\r\n" << asked << lines;
  }
  // The panel was floated, put away or its options changed by a scenario
  // that did not get to dock it again under the standard options.
  static bool panelMoved_;

  // The floating panel's outer frame line (its darkest blue), found on the
  // screen: the rows and columns that hold a long run of it are its edges;
  // the rectangle in the main window's client area, empty when none shows.
  static QRect FloatingFrame() {
    const std::optional<ShownWindow> main = S().Main();
    if (!main) return {};
    const QImage image = S().Screen().Grab(main->frame);
    const auto frameBlue = [](QRgb p) {
      return qRed(p) <= 3 && std::abs(qGreen(p) - 19) <= 3 && std::abs(qBlue(p) - 140) <= 3;
    };
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = 0; y < image.height(); ++y) {
      int n = 0;
      for (int x = 0; x < image.width(); ++x) n += frameBlue(image.pixel(x, y));
      if (n > 150) {
        if (top < 0) top = y;
        bottom = y;
      }
    }
    for (int x = 0; x < image.width(); ++x) {
      int n = 0;
      for (int y = 0; y < image.height(); ++y) n += frameBlue(image.pixel(x, y));
      if (n > 150) {
        if (left < 0) left = x;
        right = x;
      }
    }
    if (top < 0 || left < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
  }
  // The condition holds all through ms (polled as WaitFor polls).
  static bool Holds(const std::function<bool()>& condition, int ms) {
    return !WaitFor([&] { return !condition(); }, ms);
  }
  // Waits until the floating frame shows as wanted; the last one seen goes to *seen.
  static bool WaitFrame(const std::function<bool(const QRect&)>& wanted, QRect* seen, int ms = 5000) {
    return WaitFor(
        [&] {
          *seen = FloatingFrame();
          return wanted(*seen);
        },
        ms);
  }
};

bool TradePanelWalk::panelMoved_ = false;

// Pixel rows of a region holding text of a colour, counted as runs (one per line).
int TextLines(const QImage& image, QRgb colour) {
  int lines = 0;
  bool inLine = false;
  for (int y = 0; y < image.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < image.width() && !ink; ++x) {
      const QRgb p = image.pixel(x, y);
      ink = std::abs(qRed(p) - qRed(colour)) < 60 && std::abs(qGreen(p) - qGreen(colour)) < 60 &&
            std::abs(qBlue(p) - qBlue(colour)) < 60;
    }
    if (ink && !inLine) ++lines;
    inLine = ink;
  }
  return lines;
}

// The files under a folder written at or after a time, with any that holds a text.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text, fs::file_time_type since) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // The walk's own pictures of the screen are not the program's files.
    if (ec || !it->is_regular_file(ec) || it->last_write_time(ec) < since || it->path().extension() == ".png") continue;
    std::ifstream in(it->path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(text) != std::string::npos) found.push_back(it->path().string());
  }
  return found;
}

// Money moved both ways with both passwords typed: the stand-in gets each
// transfer with its amount and direction, the page shows its answer, a
// wrong bank password is refused and the trader told, and no file the
// program or the stand-in writes holds a password in the clear.
TEST_F(TradePanelWalk, ABankTransferWithBothPasswordsReachesTheBrokerAndNoPasswordIsWritten) {
  const auto start = fs::file_time_type::clock::now() - std::chrono::seconds(1);
  UsePanel();
  S().FocusMain();
  Click(Docked::kBankPage);
  Pause(800);
  const auto fill = [](const char* fund, const char* bank, const char* amount) {
    Click(Bank::kFundPassword);
    Pause(250);
    Keys("ctrl+a");
    S().Screen().Type(fund);
    Click(Bank::kBankPassword);
    Pause(250);
    Keys("ctrl+a");
    S().Screen().Type(bank);
    Click(Bank::kAmount);
    Pause(250);
    Keys("ctrl+a");
    S().Screen().Type(amount);
    Pause(250);
  };
  // The notice line shows a text, blue for an answer, red for a refusal;
  // the answer replaced the running text, which holds most of its words.
  const auto notice = [](const char* text, QRgb colour) {
    const QImage line = Look(Bank::kNotice);
    return TextLines(line, colour) > 0 && ShowsText(line, text) && !ShowsText(line, "正在执行转帐（银行转期货）...") &&
           !ShowsText(line, "正在执行转帐（期货转银行）...");
  };

  std::size_t before = RequestCount();
  fill(kFundPassword, kBankPassword, "1234.5");
  Click(Bank::kToFutures);
  ASSERT_TRUE(WaitFor([&] { return Requested("TransferBankToFuture", before); }, 5000))
      << "银行 -> 期货 sent no transfer";
  EXPECT_TRUE(Quiet()) << "the stand-in left requests unanswered";
  EXPECT_TRUE(Requested("TransferBankToFuture bank=1 amount=1234.5", before)) << Requests().back();
  EXPECT_FALSE(S().Window("错误")) << "a transfer the stand-in took was reported as failed";
  EXPECT_TRUE(WaitFor([&] { return notice("转帐（银行转期货）成功。", qRgb(0, 0, 255)); }, 3000))
      << "the page does not show the transfer done";
  // The passwords are not kept on the page once used: the fields show no '*'.
  for (const QPoint field : {Bank::kFundPassword, Bank::kBankPassword}) {
    const QImage shown = Look(QRect(field.x() - 50, field.y() - 6, 100, 12));
    int ink = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) ink += qGray(shown.pixel(x, y)) < 100;
    EXPECT_LT(ink, 4) << "a password stays in its field after the transfer";
  }

  before = RequestCount();
  fill(kFundPassword, kBankPassword, "600");
  Click(Bank::kToBank);
  ASSERT_TRUE(WaitFor([&] { return Requested("TransferFutureToBank", before); }, 5000))
      << "期货 -> 银行 sent no transfer";
  EXPECT_TRUE(Quiet()) << "the stand-in left requests unanswered";
  EXPECT_TRUE(Requested("TransferFutureToBank bank=1 amount=600", before)) << Requests().back();
  EXPECT_FALSE(S().Window("错误")) << "a transfer the stand-in took was reported as failed";
  EXPECT_TRUE(WaitFor([&] { return notice("转帐（期货转银行）成功。", qRgb(0, 0, 255)); }, 3000))
      << "the page does not show the transfer done";

  // A wrong bank password: the stand-in refuses, the trader is told in a box and on the page.
  before = RequestCount();
  fill(kFundPassword, "999999", "100");
  Click(Bank::kToFutures);
  ASSERT_TRUE(WaitFor([&] { return Requested("TransferBankToFuture bank=1 amount=100", before); }, 5000))
      << "the transfer with the wrong password was not sent";
  EXPECT_TRUE(S().WaitWindow("错误", 8000)) << "the refusal was not shown in a box";
  EXPECT_TRUE(S().AnswerBox("错误", "Return", 3000));
  EXPECT_TRUE(WaitFor([&] { return notice("银行密码错误", qRgb(255, 0, 0)); }, 3000))
      << "the page does not show the broker's refusal in red";

  for (const char* secret : {kFundPassword, kBankPassword, "999999", kTradePassword}) {
    for (const std::string& folder : {S().Work()}) {
      const std::vector<std::string> files = FilesHolding(folder, secret, start);
      EXPECT_TRUE(files.empty()) << "a password in the clear in " << files.front();
    }
  }
  Click(TradePanelLayout::kTradePage);
  Pause(500);
}

// Stops kept from an earlier day (the account's stop file of the older
// kind, which the login reads and turns into one file per position) show
// on the check page after the login; 删除 on one takes it out of its file
// and leaves the other, and 确认 sends nothing.
TEST_F(TradePanelWalk, TheCheckPageListsTheKeptStopsAndDeleteTakesOneOutOfItsFile) {
  if (TradeLoggedIn()) ASSERT_TRUE(TradeLogOut()) << "the trade side did not log out";
  Restart([] {
    fs::remove_all(AccountDir() + "/stoporder");
    // cu2309 long and SR309 short, each a stop far from the market.
    std::ofstream(AccountDir() + "/stopordr.ini")
        << "[Stop]\r\ncu230921=60000,0,0,68400,0\r\nSR30931=8000,0,0,6900,0\r\n";
  });
  if (HasFatalFailure()) return;
  const std::size_t start = RequestCount();
  std::string why;
  ASSERT_TRUE(TradeLogIn(&why)) << why;
  const std::string longStops = AccountDir() + "/stoporder/cu230921.sto";
  const std::string shortStops = AccountDir() + "/stoporder/SR30931.sto";
  ASSERT_TRUE(fs::exists(longStops) && fs::exists(shortStops)) << "the kept stops were not read";
  const auto size = [](const std::string& f) { return fs::exists(f) ? static_cast<long>(fs::file_size(f)) : -1L; };
  const long withOne = size(longStops);
  ASSERT_EQ(size(shortStops), withOne);
  // One row for each stop, in blue.
  const auto rows = [] { return TextLines(Look(Check::kTypes), qRgb(0, 0, 255)); };
  ASSERT_TRUE(WaitFor([&] { return rows() == 2; }, 5000)) << "the check page lists " << rows() << " rows";

  // 删除 of the first row (cu2309): its file keeps no stop, SR309's keeps its own.
  Click(Check::kDeleteFirst);
  EXPECT_TRUE(WaitFor([&] { return size(longStops) < withOne; }, 5000)) << "the deleted stop stays in its file";
  EXPECT_EQ(size(shortStops), withOne) << "the other stop's file changed";
  EXPECT_TRUE(WaitFor([&] { return rows() == 1; }, 3000)) << "the list shows " << rows() << " rows";

  // 确认: the panel goes on to its pages, and the kept stop, far from the market, sends nothing.
  Click(Check::kConfirm);
  EXPECT_TRUE(WaitFor([&] { return rows() == 0; }, 5000)) << "确认 left the check page";
  EXPECT_TRUE(Quiet()) << "the stand-in left requests unanswered";
  const std::vector<std::string> orders = OrdersSince(start);
  EXPECT_TRUE(orders.empty()) << orders.front();
  EXPECT_EQ(size(shortStops), withOne) << "the kept stop's file changed";
  EXPECT_FALSE(Requested("OrderAction", start)) << "a cancel went out";
}

// The panel floated from its command strip opens in the middle of the
// window; its caption dragged moves it, its corner dragged sizes it, an edge
// stops at the smallest size; floating it stays over a restart, where it
// was; its own float button docks it back under the pages, with the tree.
TEST_F(TradePanelWalk, ThePanelFloatsMovesSizesDocksAndKeepsItsPlaceOverARestart) {
  if (TradeLoggedIn()) ASSERT_TRUE(TradeLogOut()) << "the trade side did not log out";
  Restart([] {
    fs::remove_all(AccountDir() + "/stoporder");
    fs::remove(AccountDir() + "/stopordr.ini");
    std::ofstream(AccountDir() + "/Consign.ini") << "[Config]\r\nExpressOrder=1\r\n";
  });
  if (HasFatalFailure()) return;
  std::string why;
  ASSERT_TRUE(TradeLogIn(&why)) << why;
  ASSERT_TRUE(FloatingFrame().isEmpty()) << "the panel floats before it was floated";
  const QImage tree = Settled(Docked::kTree, 2000);
  const std::optional<ShownWindow> main = S().Main();
  ASSERT_TRUE(main);
  const QSize client = main->frame.size();

  Click(TradePanelLayout::kFloatPanel);
  QRect f;
  ASSERT_TRUE(WaitFrame([](const QRect& r) { return !r.isEmpty(); }, &f)) << "浮动 floated no panel";
  Pause(500);
  f = FloatingFrame();
  EXPECT_EQ(f, QRect((client.width() - 800) / 2, (client.height() - 269) / 2, 800, 269))
      << "floated first, the panel is 800 by 269 in the middle of the window";
  EXPECT_GT(Difference(Look(Docked::kTree), tree), 0.05) << "the docked tree still shows";

  // The caption dragged up and left: the same size, moved by the drag.
  const QRect placed = f;
  S().Screen().Drag(At(f.topLeft() + QPoint(200, 10)), At(f.topLeft() + QPoint(50, -90)));
  EXPECT_TRUE(WaitFrame([&](const QRect& r) { return r == placed.translated(-150, -100); }, &f))
      << "dragged by its caption the panel is at " << f.x() << "," << f.y() << " " << f.width() << "x" << f.height();
  // The bottom-right corner dragged out: bigger by the drag, the top-left kept.
  const QRect moved = f;
  S().Screen().Drag(At(f.bottomRight() - QPoint(1, 1)), At(f.bottomRight() + QPoint(119, 79)));
  EXPECT_TRUE(WaitFrame([&](const QRect& r) { return r == moved.adjusted(0, 0, 120, 80); }, &f))
      << "sized by its corner the panel is at " << f.x() << "," << f.y() << " " << f.width() << "x" << f.height();
  // The right edge dragged far left stops at the smallest width, 320.
  const QRect sized = f;
  S().Screen().Drag(At(QPoint(f.right() - 1, f.top() + 120)), At(QPoint(f.left() + 60, f.top() + 120)));
  EXPECT_TRUE(WaitFrame(
      [&](const QRect& r) {
        return r.topLeft() == sized.topLeft() && r.width() == 320 && r.height() == sized.height();
      },
      &f))
      << "narrowed past its smallest size the panel is " << f.width() << " wide";

  // Over a restart the panel floats again where the trader left it.
  const QRect left = f;
  Restart();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(TradeLogIn(&why)) << why;
  EXPECT_TRUE(WaitFrame([&](const QRect& r) { return r == left; }, &f))
      << "after a restart the panel is at " << f.x() << "," << f.y() << " " << f.width() << "x" << f.height()
      << ", left at " << left.x() << "," << left.y() << " " << left.width() << "x" << left.height();

  // Its own float button docks it: no floating frame, the tree back in its place.
  Click(QPoint(f.right() - 15, f.top() + 79));
  EXPECT_TRUE(WaitFrame([](const QRect& r) { return r.isEmpty(); }, &f)) << "the float button left the panel floating";
  EXPECT_TRUE(WaitFor([&] { return Difference(Look(Docked::kTree), tree) < 0.02; }, 5000))
      << "docked again, the tree is not where it was";

  // Docked by the trader, it stays docked over a restart.
  Restart();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(TradeLogIn(&why)) << why;
  EXPECT_TRUE(FloatingFrame().isEmpty()) << "docked before the restart, the panel floats after it";
  EXPECT_LT(Difference(Look(Docked::kTree), tree), 0.02) << "after the restart the docked tree is not where it was";
}

// Where a trader presses on the page's other windows beside the floating
// panel (which lies in the middle): the quote list under its rows and the
// K-line chart.
constexpr QPoint kQuoteList{300, 280};
constexpr QPoint kKLine{150, 660};

// The floating panel goes away at a press on another window of the main
// window, as its hide button puts it away, and F12 brings it back where it
// was; presses on the panel itself, its quick-deal bar or its dialog keep
// it. Docked, a press on the quotes leaves it.
TEST_F(TradePanelWalk, AFloatingPanelGoesAwayAtAPressOnTheQuotesOrTheChartButNotOnItself) {
  LogInWith(0, "FloatUI=1\r\n");
  ASSERT_FALSE(HasFatalFailure());
  QRect f;
  ASSERT_TRUE(WaitFrame([](const QRect& r) { return !r.isEmpty(); }, &f, 10000)) << "the panel does not float";
  Settled(f, 2000);
  const QRect placed = FloatingFrame();

  // Its caption, its empty orders list and the quick-deal bar's contract: all the panel's.
  const struct {
    QPoint at;
    const char* what;
  } own[] = {{placed.topLeft() + QPoint(200, 10), "its caption"},
             {placed.topLeft() + QPoint(480, 205), "its orders list"},
             {TradePanelLayout::kDealContract, "the quick-deal bar"}};
  for (const auto& press : own) {
    Click(press.at);
    EXPECT_TRUE(Holds([&] { return FloatingFrame() == placed; }, 1500))
        << "a press on " << press.what << " put the panel away";
    if (FloatingFrame().isEmpty()) Keys("F12");
    WaitFrame([&](const QRect& r) { return r == placed; }, &f);
  }

  // A dialog of the panel's (条件单's, or the note that no contract is chosen): a press on it keeps the panel.
  Click(placed.topLeft() + QPoint(231, 162));
  std::optional<ShownWindow> dialog;
  ASSERT_TRUE(WaitFor([&] { return (dialog = S().Window("条件单设置")) || (dialog = S().Window("提示")); }, 5000))
      << "条件单 opened nothing";
  S().Screen().Click(dialog->frame.topLeft() + QPoint(12, 12));
  S().Screen().CloseWindow(*dialog);
  ASSERT_TRUE(S().WaitWindowGone(dialog->title, 5000)) << dialog->title << " stays open";
  EXPECT_TRUE(Holds([&] { return FloatingFrame() == placed; }, 1500))
      << "a press on the panel's " << dialog->title << " put the panel away";
  if (FloatingFrame().isEmpty()) Keys("F12");
  WaitFrame([&](const QRect& r) { return r == placed; }, &f);

  for (const auto& [at, what] : {std::pair{kQuoteList, "the quote list"}, std::pair{kKLine, "the K-line chart"}}) {
    Click(at);
    EXPECT_TRUE(WaitFrame([](const QRect& r) { return r.isEmpty(); }, &f))
        << "a press on " << what << " left the floating panel";
    EXPECT_TRUE(TradeLoggedIn()) << "putting the panel away logged the trade side out";
    // F12 brings it back where it was.
    if (f.isEmpty()) Keys("F12");
    ASSERT_TRUE(WaitFrame([&](const QRect& r) { return r == placed; }, &f))
        << "F12 shows the panel at " << f.x() << "," << f.y() << " " << f.width() << "x" << f.height();
  }

  // Docked, it stays at a press on the quotes.
  Click(QPoint(placed.right() - 15, placed.top() + 79));
  ASSERT_TRUE(WaitFrame([](const QRect& r) { return r.isEmpty(); }, &f)) << "the float button left the panel floating";
  const QImage tree = Settled(Docked::kTree, 3000);
  panelMoved_ = false;
  Click(kQuoteList);
  EXPECT_TRUE(Holds([&] { return Difference(Look(Docked::kTree), tree) < 0.02; }, 1500))
      << "a press on the quotes put the docked panel away";
}

// With the account's option off the floating panel stays at presses on the
// main window's other windows.
TEST_F(TradePanelWalk, WithoutAutoHideTheFloatingPanelStaysAtAPressOnTheQuotes) {
  LogInWith(0, "FloatUI=1\r\nFloatUIAutoHide=0\r\n");
  ASSERT_FALSE(HasFatalFailure());
  QRect f;
  ASSERT_TRUE(WaitFrame([](const QRect& r) { return !r.isEmpty(); }, &f, 10000)) << "the panel does not float";
  Settled(f, 2000);
  const QRect placed = FloatingFrame();
  for (const QPoint at : {kQuoteList, kKLine}) {
    Click(at);
    EXPECT_TRUE(Holds([&] { return FloatingFrame() == placed; }, 1500)) << "a press elsewhere put the panel away";
    if (FloatingFrame().isEmpty()) Keys("F12");
    WaitFrame([&](const QRect& r) { return r == placed; }, &f);
  }
  Click(QPoint(placed.right() - 15, placed.top() + 79));
  ASSERT_TRUE(WaitFrame([](const QRect& r) { return r.isEmpty(); }, &f)) << "the float button left the panel floating";
  panelMoved_ = false;
}

// F12 showing the keyboard panel gives its order block the keys, as a
// click on the block does: the block turns its focus colour and the next
// digit presses that order button. The idle step that would give the block
// the focus back is put far off, so only F12 can have done it.
TEST_F(TradePanelWalk, F12ShowingTheKeyboardPanelReadiesItsOrderBlockForTheNextKey) {
  LogInWith(1, "FocusInputOrder=3600\r\n");
  ASSERT_FALSE(HasFatalFailure());
  const auto focused = [] { return CountColour(Look(TradePanelLayout::kKeyBlock), qRgb(252, 222, 139), 4) > 1000; };
  PickKeyboardContract("rb2310");
  TypeKeyboardPrice("3600");
  ASSERT_FALSE(focused()) << "the order block has the focus while the price is typed";
  const QImage shown = Settled(kPanelPage, 2000);

  Keys("F12");
  ASSERT_TRUE(WaitChange(kPanelPage, shown, 0.3, 5000)) << "F12 did not hide the panel";
  const std::size_t before = RequestCount();
  Keys("F12");
  ASSERT_TRUE(WaitFor([&] { return Difference(Look(kPanelPage), shown) < 0.1; }, 5000)) << "F12 did not show the panel";
  EXPECT_TRUE(WaitFor(focused, 3000)) << "F12 showed the keyboard panel without its order block focused";
  Keys("1");
  EXPECT_TRUE(WaitFor([&] { return !OrdersSince(before).empty(); }, 8000)) << "1 after F12 sent no order";
  const std::vector<std::string> orders = OrdersOnceQuiet(before);
  if (orders.empty()) Keys("Escape");  // the keyboard wizard the digit opened instead
  ASSERT_EQ(orders.size(), 1u) << (orders.empty() ? "" : orders.back());
  EXPECT_EQ(orders[0], "OrderInsert contract=rb2310 exchange=SHFE direction=0 offset=0 hedge=1 price=3600 volume=1");
  panelMoved_ = false;
}

}  // namespace
}  // namespace walk
