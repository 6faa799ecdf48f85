// The charts' own menus and panels as a trader works them: entries of the
// K-line's and the intraday chart's right-click menus, the cross-hair and
// its data window, the intraday chart's side panel and its days of
// history, ex-rights, drawn lines of other kinds, and the quote board that
// was hidden while its block was deleted.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "PageLayout.h"
#include "WalkFixture.h"
#include "quoteserver/PackedDate.h"
#include "quoteserver/ServerClock.h"
#include "quoteserver/SyntheticMarket.h"

namespace walk {
namespace {

// The quote board at the main window's right edge, its cards' price band
// colour and the colour of its hint; in the block dialogs, their buttons.
constexpr QRect kBoard{905, 50, 370, 120};
constexpr QRgb kCardPrice = qRgb(0x60, 0x00, 0xC0);
constexpr QRgb kHintYellow = qRgb(0xFF, 0xFF, 0x00);
constexpr QPoint kSecondBlock{33, 52}, kDeleteButton{351, 84}, kDialogOk{351, 264};

// The default page's day K-line chart of 上证指数 in the bottom-left pane.
struct KLineLayout {
  static constexpr QRect kTitle{33, 408, 200, 18};  // "上证指数(000001)<日线>"
  static constexpr QRect kPane{33, 408, 285, 340};  // title, panes and time axis
  static constexpr QPoint kInside{200, 530};
  // The price pane's top-left corner below its legend, where neither the day
  // nor the 5-minute bars reach: no line there to select.
  static constexpr QPoint kMenuPoint{130, 448};
  // The cross-hair's data window, its value cells 28 pixels apart (its
  // frame's top-left corner at 35, 445; the date is wider than the frame).
  static constexpr QRect kDataWindow{33, 445, 62, 290};
  static constexpr QRect kBoardTitle{335, 408, 250, 18};  // its side panel's quote board: name and code
  static constexpr QRect kPrice{95, 448, 225, 155};       // the price pane's bars, below its legend
  // The line tool box (Alt+F12): its caption strip, three tools a row.
  static constexpr QRect kBoxCaption{1110, 56, 28, 10};
  static constexpr QPoint kParallelTool{1140, 93};    // 平行线: the first row's third
  static constexpr QPoint kFibonacciTool{1092, 160};  // 费波拉契周期: the fourth row's first
  static constexpr QPoint kParallelFrom{110, 520}, kParallelTo{200, 480}, kFibonacciAt{150, 560};
};
using K = KLineLayout;

// The intraday chart of 上证指数 in the top-right pane.
struct TrendLayout {
  static constexpr QRect kTitle{600, 51, 300, 16};
  static constexpr QRect kPane{600, 51, 415, 355};
  static constexpr QRect kVolumeTitle{650, 303, 45, 13};  // "成交量" at the lower pane's top
  static constexpr QPoint kInside{800, 200};
  static constexpr QPoint kMenuPoint{800, 58};            // the title strip, between its texts
  static constexpr QRect kTimeAxis{600, 389, 390, 15};    // the time labels below the panes
  static constexpr QRect kBoardTitle{1022, 53, 245, 16};  // the side panel's quote board: name and code
};
using T = TrendLayout;

// Reading the values the program draws: a text is drawn here as the
// program draws it (its "Arial": DejaVu Sans at 12 pixels, no kerning) and
// compared, as ink, with what the screen shows.
QImage InkOf(const QImage& image) {
  // The data window's frame is dark red (160, 0, 0): not text.
  const auto brightness = [](QRgb p) {
    const bool frame = qRed(p) >= 140 && qRed(p) <= 180 && qGreen(p) < 30 && qBlue(p) < 30;
    return frame ? 0 : std::max({qRed(p), qGreen(p), qBlue(p)});
  };
  int brightest = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) brightest = std::max(brightest, brightness(image.pixel(x, y)));
  // Text in any colour: what is near its brightest.
  const int threshold = std::max(60, brightest * 2 / 3);
  QImage mask(image.size(), QImage::Format_Mono);
  mask.fill(0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (brightness(image.pixel(x, y)) > threshold) mask.setPixel(x, y, 1);
  return mask;
}

// The smallest rectangle that holds the mask's ink (empty when none).
QRect InkBox(const QImage& mask) {
  QRect box;
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x)
      if (mask.pixelIndex(x, y) != 0) box |= QRect(x, y, 1, 1);
  return box;
}

QImage Drawn(const std::string& text) {
  static int argc = 1;
  static char name[] = "kalo_walk";
  static char* argv[] = {name, nullptr};
  if (QGuiApplication::instance() == nullptr) new QGuiApplication(argc, argv);
  QFont font;
  font.setFamilies({"DejaVu Sans", "WenQuanYi Micro Hei"});
  font.setPixelSize(12);
  font.setKerning(false);
  QImage image(120, 20, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QPoint(4, 2 + QFontMetrics(font).ascent()), QString::fromStdString(text));
  painter.end();
  return InkOf(image);
}

// How far a text drawn here is from the ink of a cell: the share of ink
// pixels the two do not share, their ink boxes laid on each other (and
// moved by a pixel either way); 1 when either has no ink.
double Distance(const QImage& cell, const std::string& text) {
  const QImage seen = InkOf(cell), drawn = Drawn(text);
  const QRect a = InkBox(seen), b = InkBox(drawn);
  if (a.isEmpty() || b.isEmpty()) return 1.0;
  double best = 1.0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int both = 0, either = 0;
      const int w = std::max(a.width(), b.width()) + 2, h = std::max(a.height(), b.height()) + 2;
      for (int y = -1; y < h; ++y)
        for (int x = -1; x < w; ++x) {
          const QPoint pa = a.topLeft() + QPoint(x, y), pb = b.topLeft() + QPoint(x + dx, y + dy);
          const bool ia = seen.rect().contains(pa) && seen.pixelIndex(pa) != 0;
          const bool ib = drawn.rect().contains(pb) && drawn.pixelIndex(pb) != 0;
          both += ia && ib ? 1 : 0;
          either += ia || ib ? 1 : 0;
        }
      if (either > 0) best = std::min(best, 1.0 - static_cast<double>(both) / either);
    }
  return best;
}

// Of several texts, the one a cell shows: the nearest; *distance is its
// distance and *margin how much nearer it is than any other text.
std::size_t Nearest(const QImage& cell, const std::vector<std::string>& texts, double* distance = nullptr,
                    double* margin = nullptr) {
  std::size_t best = 0;
  double d = 2.0, second = 2.0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const double now = Distance(cell, texts[i]);
    if (now < d) {
      if (texts[i] != texts[best]) second = d;
      d = now, best = i;
    } else if (now < second && texts[i] != texts[best]) {
      second = now;
    }
  }
  if (distance != nullptr) *distance = d;
  if (margin != nullptr) *margin = second - d;
  return best;
}

// The groups of ink columns in a row of text (labels apart by more than
// gap blank columns): how many labels the row shows.
int Labels(const QImage& row, int gap = 8) {
  const QImage ink = InkOf(row);
  int labels = 0, blank = gap + 1;
  for (int x = 0; x < ink.width(); ++x) {
    bool any = false;
    for (int y = 0; y < ink.height() && !any; ++y) any = ink.pixelIndex(x, y) != 0;
    if (any && blank > gap) ++labels;
    blank = any ? 0 : blank + 1;
  }
  return labels;
}

// Two pictures of text show the same text: their ink, laid on each other by
// its boxes, differs in at most share of its pixels.
bool SameText(const QImage& a, const QImage& b, double share = 0.05) {
  const QImage ia = InkOf(a), ib = InkOf(b);
  const QRect ba = InkBox(ia), bb = InkBox(ib);
  if (ba.isEmpty() || bb.isEmpty() || ba.size() != bb.size()) return false;
  int differ = 0, ink = 0;
  for (int y = 0; y < ba.height(); ++y)
    for (int x = 0; x < ba.width(); ++x) {
      const bool pa = ia.pixelIndex(ba.topLeft() + QPoint(x, y)) != 0,
                 pb = ib.pixelIndex(bb.topLeft() + QPoint(x, y)) != 0;
      differ += pa != pb ? 1 : 0;
      ink += pa || pb ? 1 : 0;
    }
  return ink > 0 && differ <= share * ink;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The kinds of the drawn objects the line file holds, in its order: a
// 4-byte mark, a count, then 356-byte records with the kind at 36.
std::vector<int> Kinds(const std::string& path) {
  const std::string data = ReadAll(path);
  std::vector<int> kinds;
  if (data.size() < 8 || data.compare(0, 4, "KSL6") != 0) return kinds;
  for (std::size_t at = 8; at + 356 <= data.size(); at += 356)
    kinds.push_back(static_cast<unsigned char>(data[at + 36]) | static_cast<unsigned char>(data[at + 37]) << 8);
  return kinds;
}

// The share of the lines' pixels (where withLines differs from without)
// that seen shows as withLines does; only the pixels part takes when given.
double LineShown(const QImage& without, const QImage& withLines, const QImage& seen,
                 const std::function<bool(int, int)>& part = {}) {
  int line = 0, shown = 0;
  for (int y = 0; y < withLines.height(); ++y)
    for (int x = 0; x < withLines.width(); ++x) {
      if (withLines.pixel(x, y) == without.pixel(x, y) || (part && !part(x, y))) continue;
      ++line;
      shown += seen.pixel(x, y) == withLines.pixel(x, y) ? 1 : 0;
    }
  return line == 0 ? 0.0 : static_cast<double>(shown) / line;
}

// The user's SETTING.INI (its case on disk is the one it was made with).
std::string SettingFile(const std::string& userDir) {
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(userDir)) {
    std::string name = e.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "SETTING.INI") return e.path().string();
  }
  return userDir + "/SETTING.INI";
}

std::string Price(std::uint32_t raw, std::uint32_t divisor) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(raw) / divisor);
  return text;
}

class ChartMenuWalk : public WalkTest {
 protected:
  static void SetUpTestSuite() { OpenSession("chartmenu"); }
  static void TearDownTestSuite() { CloseSession(); }

  static std::size_t LogNow() { return S().ServerLog().size(); }
  // The quote service was asked for that chart data after byte from of its log.
  static bool Asked(const std::string& what, std::size_t from, int ms = 8000) {
    return WaitFor([&] { return S().ServerLog().find("request: " + what + "\n", from) != std::string::npos; }, ms);
  }
  static QImage Ink(const QRect& r) { return InkMask(Look(r), r.height()); }
  // Opens a chart's right-click menu at a point of the main window; false
  // when no menu shows.
  static bool OpenMenuAt(QPoint client) {
    Click(client);
    S().Screen().Click(At(client), 3);
    return WaitFor([] { return !S().Screen().Popups().empty(); }, 5000);
  }
  // Closes whatever menus are open.
  static void CloseMenus() {
    for (int i = 0; i < 4 && !S().Screen().Popups().empty(); ++i) {
      Keys("Escape");
      WaitFor([] { return S().Screen().Popups().empty(); }, 1000);
    }
  }
  // Presses keys in the open menu one by one ("Down Down Right Return");
  // after each Right waits for its submenu.
  static void MenuKeys(const std::string& keys) {
    std::istringstream words(keys);
    for (std::string key; words >> key;) {
      const std::size_t menus = S().Screen().Popups().size();
      Keys(key);
      if (key == "Right") WaitFor([&] { return S().Screen().Popups().size() > menus; }, 3000);
    }
  }
  // The day bars of an instrument of the Shanghai market as the test quote
  // service makes them (same seed, same clock): what the data window must
  // show. *exRights gets the dates of its ex-rights events.
  static std::vector<quoteserver::Bar> ServiceDayBars(const std::string& code, std::uint32_t* divisor,
                                                      std::vector<std::uint32_t>* exRights = nullptr) {
    quoteserver::ServerClock clock(S().ServiceClockStart() * 1000);
    quoteserver::SyntheticMarket market(1, clock, 4, 120);
    const quoteserver::Instrument* inst = market.find(0, code);
    if (inst == nullptr) return {};
    *divisor = inst->divisor;
    const std::int64_t ms = clock.nowMs();
    std::vector<quoteserver::Bar> bars =
        market.bars(*inst, 8,
                    quoteserver::SyntheticMarket::momentKey(quoteserver::ServerClock::marketPackedAt(ms, 8),
                                                            quoteserver::ServerClock::marketSecondAt(ms)));
    if (exRights != nullptr) *exRights = market.prepare(*inst).weightDates;
    return bars;
  }
  // The cross-hair's data window names a date of bars and shows that bar's
  // open, high, low and close as shown(price, bar) gives them; the index of
  // the bar, -1 when the date is none of theirs.
  static int CursorBar(const std::vector<quoteserver::Bar>& bars, std::uint32_t divisor, const std::string& how,
                       const std::function<std::uint32_t(std::uint32_t, std::size_t)>& shown) {
    std::vector<std::string> dates;
    for (const quoteserver::Bar& b : bars) dates.push_back(std::to_string(quoteserver::PackedDate::yyyymmdd(b.time)));
    double d = 1, margin = 0;
    const std::size_t at = Nearest(Cell(0), dates, &d, &margin);
    // One column of the date's first digit lies under the window's frame.
    const bool read = d < 0.1 && margin > 0.025;
    EXPECT_TRUE(read) << how << ": the data window shows a date of the service's bars (nearest " << dates[at] << " at "
                      << d << ", " << margin << " nearer than any other)";
    if (!read) return -1;
    const std::uint32_t quoteserver::Bar::*fields[] = {&quoteserver::Bar::open, &quoteserver::Bar::high,
                                                       &quoteserver::Bar::low, &quoteserver::Bar::close};
    const char* names[] = {"开盘", "最高", "最低", "收盘"};
    for (int f = 0; f < 4; ++f) {
      const std::string want = Price(shown(bars[at].*fields[f], at), divisor);
      // What the bars beside it and the unchanged price would show.
      std::vector<std::string> texts{want, Price(bars[at].*fields[f], divisor)};
      for (std::size_t n : {at - 1, at + 1})
        if (n < bars.size()) texts.push_back(Price(shown(bars[n].*fields[f], n), divisor));
      const QImage cell = Cell(f + 1);
      EXPECT_LT(Distance(cell, want), 0.05) << how << ": " << names[f] << " of " << dates[at] << " is " << want;
      EXPECT_EQ(texts[Nearest(cell, texts)], want) << how << ": " << names[f] << " of " << dates[at];
    }
    return static_cast<int>(at);
  }
  // The data window's cells: the date (row 0), then each value below its caption.
  static QImage Cell(int row) {
    const QRect r = K::kDataWindow;
    return Look(row == 0 ? QRect(r.x(), r.y() + 2, r.width(), 11) : QRect(r.x(), r.y() + 1 + row * 28, r.width(), 12));
  }
  // The data window shows: its dark red frame's left side stands.
  static bool DataWindowShown() {
    const QRect r = K::kDataWindow;
    return CountColour(Look(QRect(r.x() + 2, r.y() + 5, 1, 200)), qRgb(160, 0, 0), 16) > 190;
  }
  // The cross-hair put on the chart's newest page afresh and moved back by
  // n bars: Ctrl+End (with the cross-hair on) shows the newest page, Esc
  // takes the cross-hair away, then the first Left puts it on the newest bar
  // and each other one a bar back.
  static void CursorBack(int n) {
    const auto off = [] {
      Keys("Escape");
      return WaitFor([] { return !DataWindowShown(); }, 5000);
    };
    if (!DataWindowShown()) Keys("Left");
    ASSERT_TRUE(WaitFor(DataWindowShown, 5000)) << "Left shows the cross-hair and its data window";
    Keys("ctrl+End");
    Settled(K::kPane);
    ASSERT_TRUE(off()) << "Esc takes the cross-hair away";
    for (int i = 0; i < n; ++i) Keys("Left");
    ASSERT_TRUE(WaitFor(DataWindowShown, 5000));
    Settled(K::kPane);
  }
  static std::size_t DateShown(const std::vector<quoteserver::Bar>& bars) {
    std::vector<std::string> dates;
    for (const quoteserver::Bar& b : bars) dates.push_back(std::to_string(quoteserver::PackedDate::yyyymmdd(b.time)));
    return Nearest(Cell(0), dates);
  }
  // A key of [Parameter] in the user's SETTING.INI, read and set (the program closed).
  static std::string Parameter(const std::string& key) {
    const std::string ini = ReadAll(SettingFile(S().UserDir())), line = "\n" + key + "=";
    const std::size_t at = ini.find(line);
    if (at == std::string::npos) return "(none)";
    const std::size_t from = at + line.size();
    return ini.substr(from, ini.find_first_of("\r\n", from) - from);
  }
  static void SetParameter(const std::string& key, const std::string& value) {
    const std::string path = SettingFile(S().UserDir());
    std::string ini = ReadAll(path);
    const std::string line = "\n" + key + "=";
    const std::size_t at = ini.find(line);
    if (at == std::string::npos) {
      const std::size_t section = ini.find("[Parameter]\r\n");
      ASSERT_NE(section, std::string::npos) << path;
      ini.insert(section + 13, key + "=" + value + "\r\n");
    } else {
      const std::size_t from = at + line.size();
      ini.replace(from, ini.find_first_of("\r\n", from) - from, value);
    }
    std::ofstream(path, std::ios::binary) << ini;
  }
  static std::string Repeat(const std::string& key, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += key + " ";
    return out;
  }
};

// 分析周期 > 5分钟 in the K-line's menu shows the 5-minute bars (the title
// names another period and the service is asked for 5-minute bars); 日线 in
// the same menu brings the day chart back with its title.
TEST_F(ChartMenuWalk, TheKLineMenuSwitchesThePeriod) {
  Click(K::kMenuPoint);
  const QImage dayChart = Settled(K::kPane);
  const QImage dayTitle = Ink(K::kTitle);
  const std::size_t from = LogNow();
  ASSERT_TRUE(OpenMenuAt(K::kMenuPoint)) << "a right click opens the K-line's menu";
  // 后退 变换画面 变更商品 加入自选 加入预警 | 技术分析 分析周期: the seventh entry; its
  // submenu: 1分钟 3分钟 任意分 5分钟 15分钟 30分钟 60分钟 120分钟 240分钟 日线.
  MenuKeys(Repeat("Down", 7) + "Right " + Repeat("Down", 3) + "Return");
  EXPECT_TRUE(Asked("bars-4 000001", from)) << "5分钟 asked the service for 上证指数's 5-minute bars";
  EXPECT_TRUE(WaitFor([&] { return Difference(Ink(K::kTitle), dayTitle) > 0.01; }, 8000))
      << "the title names another period";
  EXPECT_TRUE(WaitChange(K::kPane, dayChart, 0.05, 8000)) << "the chart shows other bars";
  CloseMenus();
  Settled(K::kPane);
  const QImage menuTitle = Ink(K::kTitle);
  ASSERT_TRUE(OpenMenuAt(K::kMenuPoint));
  MenuKeys(Repeat("Down", 7) + "Right " + Repeat("Down", 9) + "Return");
  EXPECT_TRUE(WaitFor([&] { return Difference(Ink(K::kTitle), dayTitle) == 0; }, 8000))
      << "日线 names the day chart again";
  CloseMenus();
  // The period the menu chose is the one the 5-minute shortcut (2 Enter) chooses.
  ASSERT_TRUE(TypeIntoWizard("2")) << "2 opens the wizard and Enter takes its offer";
  EXPECT_TRUE(WaitFor([&] { return Difference(Ink(K::kTitle), menuTitle) == 0; }, 8000))
      << "5分钟 in the menu named the chart as the 5-minute shortcut does";
  ASSERT_TRUE(TypeIntoWizard("6"));
  EXPECT_TRUE(WaitFor([&] { return Difference(Ink(K::kTitle), dayTitle) == 0; }, 8000)) << "6 Enter names 日线";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// 视图组合 > 一图组合 in the intraday chart's menu gives the price pane the
// whole height (the volume pane and its title go); 二图组合 brings it back.
TEST_F(ChartMenuWalk, TheTrendMenuChangesItsPanes) {
  Click(T::kInside);
  Settled(T::kPane);
  const QImage volumeTitle = Ink(T::kVolumeTitle);
  ASSERT_GT(CountColour(volumeTitle, qRgb(255, 255, 255), 0), 20) << "the volume pane shows its title";
  ASSERT_TRUE(OpenMenuAt(T::kMenuPoint)) << "a right click opens the intraday chart's menu";
  MenuKeys("n 1");
  EXPECT_TRUE(WaitFor([&] { return Difference(Ink(T::kVolumeTitle), volumeTitle) > 0.05; }, 8000))
      << "一图组合 takes the volume pane away";
  CloseMenus();
  ASSERT_TRUE(OpenMenuAt(T::kMenuPoint));
  MenuKeys("n 2");
  EXPECT_TRUE(WaitFor([&] { return Difference(Ink(T::kVolumeTitle), volumeTitle) == 0; }, 8000))
      << "二图组合 shows the volume pane again";
  CloseMenus();
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// The cross-hair put on the day K-line with Left and moved a bar at a time
// by the keys: the data window shows the date and the prices of the bar
// under it as the quote service made that bar.
TEST_F(ChartMenuWalk, TheCrossHairsDataWindowShowsTheBarUnderIt) {
  std::uint32_t divisor = 0;
  const std::vector<quoteserver::Bar> bars = ServiceDayBars("000001", &divisor);
  ASSERT_GT(bars.size(), 30u) << "the service's day bars of 上证指数";
  const auto asDelivered = [](std::uint32_t price, std::size_t) { return price; };
  Click(K::kMenuPoint);
  Settled(K::kPane);
  CursorBack(8);
  ASSERT_FALSE(HasFatalFailure());
  const int first = CursorBar(bars, divisor, "the cross-hair moved back by Left", asDelivered);
  ASSERT_GE(first, 1) << "no bar under the cross-hair";
  Keys("Left");
  EXPECT_TRUE(WaitFor([&] { return DateShown(bars) == static_cast<std::size_t>(first - 1); }, 5000))
      << "Left puts the cross-hair on the bar before the " << first << "th";
  CursorBar(bars, divisor, "one bar further back", asDelivered);
  Keys("Right Right");
  EXPECT_TRUE(WaitFor([&] { return DateShown(bars) == static_cast<std::size_t>(first + 1); }, 5000))
      << "Right twice puts it on the bar after the " << first << "th";
  CursorBar(bars, divisor, "two bars forward", asDelivered);
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// 除权状态 > 后复权 on a stock's day K-line (贵州茅台, with bonus shares and a
// dividend in the service's ex-rights data) raises the bars after the events
// to the scale before them: the data window shows the adjusted prices of the
// bar under the cross-hair; 不除权 shows the prices as delivered again.
TEST_F(ChartMenuWalk, ExRightsAdjustsAStocksBarsAndComesBack) {
  std::uint32_t divisor = 0;
  std::vector<std::uint32_t> events;
  const std::vector<quoteserver::Bar> bars = ServiceDayBars("600519", &divisor, &events);
  ASSERT_EQ(events.size(), 2u) << "the service's ex-rights events of 贵州茅台";
  // The service's events as the weight file's fields give them: 2 bonus
  // shares and 1 share converted from reserves per 10 shares, then a cash
  // dividend of 150 price units per 10 shares. 后复权 applies to a bar every
  // event on or before its day, the newest first: p' = ((10 + S + Z) p + D) / 10,
  // truncated (exact in whole numbers here).
  const auto backward = [&](std::uint32_t price, std::size_t bar) {
    const std::uint32_t day = quoteserver::PackedDate::dateOf(bars[bar].time);
    std::uint64_t p = price;
    for (std::size_t e = events.size(); e-- > 0;) {
      if (quoteserver::PackedDate::dateOf(events[e]) > day) continue;
      p = e == 0 ? 13 * p / 10 : (10 * p + 150) / 10;
    }
    return static_cast<std::uint32_t>(p);
  };
  const auto asDelivered = [](std::uint32_t price, std::size_t) { return price; };
  const QImage indexTitle = Ink(K::kTitle);
  Click(K::kMenuPoint);
  ASSERT_TRUE(TypeIntoWizard("600519")) << "the wizard offers 贵州茅台";
  ASSERT_TRUE(WaitFor([&] { return Difference(Ink(K::kTitle), indexTitle) > 0.01; }, 8000)) << "贵州茅台's K-line";
  Settled(K::kPane);
  CursorBack(8);
  const int bar = CursorBar(bars, divisor, "as delivered", asDelivered);
  ASSERT_GE(bar, 0);
  ASSERT_NE(backward(bars[bar].close, bar), bars[bar].close) << "an event lies before the bar";
  ASSERT_TRUE(OpenMenuAt(K::kMenuPoint));
  // 除权状态's submenu: 不除权 前复权 后复权, the last one from either end.
  MenuKeys("w Up Return");
  CloseMenus();
  CursorBack(8);
  EXPECT_EQ(CursorBar(bars, divisor, "后复权", backward), bar) << "the same bar, its prices adjusted";
  ASSERT_TRUE(OpenMenuAt(K::kMenuPoint));
  MenuKeys("w r");
  CloseMenus();
  CursorBack(8);
  EXPECT_EQ(CursorBar(bars, divisor, "不除权", asDelivered), bar) << "the same bar, its prices as delivered";
  Keys("Escape");
  EXPECT_TRUE(WaitFor([] { return !DataWindowShown(); }, 5000)) << "Esc closes the data window";
  // The index's chart again, as the page had it: 上证指数 by its initials
  // (its code is also 平安银行's).
  ASSERT_TRUE(TypeIntoWizard("szzs"));
  EXPECT_TRUE(WaitFor([&] { return Difference(Ink(K::kTitle), indexTitle) == 0; }, 8000)) << "上证指数 again";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// 信息窗口 in the intraday chart's menu hides its side panel (the chart
// takes its place) and shows it again; the panel's quote board names the
// chart's instrument as the K-line's board beside it names the same one.
TEST_F(ChartMenuWalk, TheTrendsSidePanelHidesAndShowsWithItsInstrument) {
  Click(T::kInside);
  Settled(T::kPane);
  const QImage board = Look(T::kBoardTitle);
  ASSERT_TRUE(SameText(board, Look(K::kBoardTitle))) << "the side panel's board names 上证指数(000001)";
  ASSERT_TRUE(OpenMenuAt(T::kMenuPoint));
  // From the bottom: 属性, 联动, 信息窗口.
  MenuKeys("Up Up Up Return");
  EXPECT_TRUE(WaitFor([&] { return !SameText(Look(T::kBoardTitle), board, 0.3); }, 8000))
      << "信息窗口 hides the side panel";
  ASSERT_TRUE(OpenMenuAt(T::kMenuPoint));
  MenuKeys("Up Up Up Return");
  EXPECT_TRUE(WaitFor([&] { return SameText(Look(T::kBoardTitle), Look(K::kBoardTitle)); }, 8000))
      << "信息窗口 shows the side panel again, naming 上证指数(000001)";
  CloseMenus();
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// 历史回忆 > 最近3日 asks the service for the two days before today and shows
// three days side by side (three date labels under the panes); 当日走势
// shows today's hours again.
TEST_F(ChartMenuWalk, TheTrendsHistoryRecallShowsThePastDays) {
  Click(T::kInside);
  Settled(T::kPane);
  const QImage todayTitle = Ink(T::kTitle);
  ASSERT_GT(Labels(Look(T::kTimeAxis)), 3) << "today's hours under the panes";
  const std::size_t from = LogNow();
  ASSERT_TRUE(OpenMenuAt(T::kMenuPoint));
  MenuKeys("h 3");
  EXPECT_TRUE(WaitFor([&] { return Labels(Look(T::kTimeAxis)) == 3; }, 8000)) << "three days under the panes";
  EXPECT_GT(Difference(Ink(T::kTitle), todayTitle), 0.01) << "the title names the recalled days";
  // The service's log names each past day asked for: the two now, but for
  // those an earlier recall of this program already fetched (it keeps them).
  // The days are dated at once and load one after another, the newest first:
  // the older one is asked for once the newer one has come.
  const auto asked = [](const std::string& log) {
    int days = 0;
    for (std::size_t at = log.find("request: trend-day 000001\n"); at != std::string::npos;
         at = log.find("request: trend-day 000001\n", at + 1))
      ++days;
    return days;
  };
  std::string log;
  EXPECT_TRUE(WaitFor([&] { return asked(log = S().ServerLog()) >= 2; }, 8000)) << "the two past days were asked for";
  EXPECT_LE(asked(log.substr(from)), 2) << "no past day asked for twice";
  CloseMenus();
  ASSERT_TRUE(OpenMenuAt(T::kMenuPoint));
  MenuKeys("h 1");
  int labels = 0;
  EXPECT_TRUE(WaitFor([&] { return (labels = Labels(Look(T::kTimeAxis))) > 3; }, 8000))
      << "today's hours again (" << labels << " labels)";
  EXPECT_TRUE(WaitFor([&] { return Difference(Ink(T::kTitle), todayTitle) == 0; }, 8000))
      << "the title names today's trend again";
  CloseMenus();
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// A parallel line (平行线: two clicks) and a Fibonacci time cycle
// (费波拉契周期: one click) drawn with the mouse on the day K-line are kept
// in the user's line file, each with its kind, and drawn again where they
// were after the program is closed and started again.
TEST_F(ChartMenuWalk, AParallelLineAndAFibonacciCycleAreKeptOverARestart) {
  // The chart as a start shows it (an earlier scenario may have scrolled or
  // zoomed it, which a restart does not keep): the lines are compared by
  // their pixels before and after one.
  const std::string file = S().UserDir() + "/linerec.dat";
  Restart([&] { std::filesystem::remove(file); });
  ASSERT_FALSE(HasFatalFailure());
  Click(K::kMenuPoint);
  const QImage bare = Settled(K::kPrice);
  Keys("alt+F12");
  const int caption = K::kBoxCaption.width() * K::kBoxCaption.height();
  ASSERT_TRUE(WaitFor([&] { return CountColour(Look(K::kBoxCaption), qRgb(0x0A, 0x24, 0x6A), 8) == caption; }, 15000))
      << "the line tool box shows";
  Click(K::kParallelTool);
  Click(K::kParallelFrom);
  S().Screen().MoveTo(At((K::kParallelFrom + K::kParallelTo) / 2));
  Click(K::kParallelTo);
  ASSERT_TRUE(WaitFor([&] { return Kinds(file) == std::vector<int>{3}; }, 15000))
      << "the line file holds the parallel line (kind 3)";
  QImage parallel;
  ASSERT_TRUE(WaitChange(K::kPrice, bare, 0.01, 8000, &parallel)) << "the parallel line shows on the chart";
  parallel = Settled(K::kPrice);
  Click(K::kFibonacciTool);
  Click(K::kFibonacciAt);
  ASSERT_TRUE(WaitFor(
      [&] {
        return Kinds(file) == std::vector<int>{3, 10};
      },
      15000))
      << "the line file holds the parallel line and the Fibonacci cycle (kind 10)";
  const std::string kept = ReadAll(file);
  QImage drawn;
  ASSERT_TRUE(WaitChange(K::kPrice, bare, 0.01, 8000, &drawn)) << "the lines show on the chart";
  drawn = Settled(K::kPrice);
  Restart();
  ASSERT_FALSE(HasFatalFailure());
  double shown = 0;
  EXPECT_TRUE(WaitFor([&] { return (shown = LineShown(bare, drawn, Look(K::kPrice))) > 0.6; }, 30000))
      << "after the restart the chart draws the lines where they were (" << shown << " of their pixels)";
  // Each line on its own: the parallel line's pixels are those it drew
  // before the cycle came, the cycle's the rest.
  const auto ofParallel = [&](int x, int y) { return parallel.pixel(x, y) != bare.pixel(x, y); };
  const auto ofCycle = [&](int x, int y) { return !ofParallel(x, y); };
  const QImage seen = Look(K::kPrice);
  EXPECT_GT(LineShown(bare, drawn, seen, ofParallel), 0.6) << "the parallel line is drawn again where it was";
  EXPECT_GT(LineShown(bare, drawn, seen, ofCycle), 0.6) << "the Fibonacci cycle is drawn again where it was";
  EXPECT_EQ(ReadAll(file), kept) << "the line file is as the lines left it";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// The quote board (报价排) hidden while its block is deleted in the block
// dialog: shown again it shows no block (none of the deleted block's cards,
// the hint that it has none), and the close saves no block name for it.
TEST_F(ChartMenuWalk, AHiddenQuoteBoardLetsGoOfItsDeletedBlock) {
  // The board shown with a user block BOARD (浦发银行, 招商银行), set up with
  // the program closed.
  Restart([] {
    const std::string blocks = S().UserDir() + "/blocks.ini";
    std::string text = ReadAll(blocks);
    if (text.empty()) text = "[FileInfo]\r\nVersion=1\r\n";
    std::ofstream(blocks, std::ios::binary) << text << "[BOARD]\r\nI1=SH 600000\r\nI2=SH 600036\r\n";
    SetParameter("QuoteBoard", "1");
    SetParameter("QuoteBlock", "BOARD");
  });
  ASSERT_FALSE(HasFatalFailure());
  const auto cards = [] { return CountColour(Look(kBoard), kCardPrice, 8); };
  ASSERT_TRUE(WaitFor([&] { return cards() > 500; }, 15000)) << "the board shows BOARD's cards";
  // Hidden through its own menu: 关闭(&C).
  S().Screen().Click(At(kBoard.topLeft() + QPoint(40, 10)), 3);
  ASSERT_TRUE(WaitFor([] { return !S().Screen().Popups().empty(); }, 5000)) << "the board's menu opens";
  Keys("c");
  ASSERT_TRUE(WaitFor([&] { return cards() == 0; }, 8000)) << "关闭 hides the board";

  // 工具 > 板块设置: BOARD deleted.
  S().FocusMain();
  S().Screen().Click(At(QPoint(383, 11)));
  ASSERT_TRUE(WaitFor([] { return !S().Screen().Popups().empty(); }, 5000)) << "工具 opens";
  Keys("b");
  const std::optional<ShownWindow> dialog = S().WaitWindow("编辑板块", 8000);
  ASSERT_TRUE(dialog) << "板块设置 opens the block dialog";
  S().Screen().Click(dialog->frame.topLeft() + kSecondBlock);
  S().Screen().Click(dialog->frame.topLeft() + kDeleteButton);
  ASSERT_TRUE(S().AnswerBox("确认", "alt+y")) << "删除 asks first";
  ASSERT_TRUE(WaitFor([] { return ReadAll(S().UserDir() + "/blocks.ini").find("[BOARD]") == std::string::npos; }, 8000))
      << "BOARD is gone from the user's blocks";
  S().Screen().Click(dialog->frame.topLeft() + kDialogOk);
  ASSERT_TRUE(S().WaitWindowGone("编辑板块", 8000));

  // 系统 > 视图 > 报价排 (the submenu's last item) shows the board again.
  ASSERT_TRUE(S().MenuItemFromBottom(22, 6)) << "系统 opens";
  std::vector<QRect> menus;
  ASSERT_TRUE(WaitFor([&] { return (menus = S().Screen().Popups()).size() >= 2; }, 5000)) << "视图 opens";
  S().Screen().Click(QPoint(menus.back().x() + 40, menus.back().bottom() - 12));
  // Shown: the page gives it the right edge (nothing but the board's black
  // below its first row) and its hint says it has no block.
  const QRect below(kBoard.x(), kBoard.bottom() + 1, kBoard.width(), 250);
  EXPECT_TRUE(WaitFor(
      [&] {
        return CountColour(Look(below), qRgb(0, 0, 0), 8) == below.width() * below.height() &&
               CountColour(Look(kBoard), kHintYellow, 40) > 50;
      },
      8000))
      << "the board shows again, with the hint that it has no block";
  EXPECT_EQ(cards(), 0) << "no card of the deleted block";
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();

  // Hidden again for the other scenarios; the close saves no name for it.
  S().Screen().Click(At(kBoard.topLeft() + QPoint(40, 10)), 3);
  ASSERT_TRUE(WaitFor([] { return !S().Screen().Popups().empty(); }, 5000));
  Keys("c");
  Restart([] { EXPECT_EQ(Parameter("QuoteBlock"), "") << "the board's block saved at the close"; });
}

// A dialog that opens while a button is held takes its release: the press
// that began on the quote list's header must not keep the mouse. The next
// click on 系统 opens its menu, and the header keeps its column order.
TEST_F(ChartMenuWalk, AMenuTitleOpensAfterADialogTookAHeldButtonsRelease) {
  using L = QuoteListLayout;
  const QRect header(L::kPane.x(), L::kHeaderY - 8, L::kPane.width(), 16);
  S().FocusMain();
  Click(L::Row(1));  // the list has the keyboard
  const QImage before = Settled(header);
  S().Screen().ButtonDown(At(QPoint(L::kOpenX + L::kOpenW / 2, L::kHeaderY)));
  Keys("ctrl+m");  // 添加板块 asks for the block in a dialog
  const std::optional<ShownWindow> dialog = S().WaitWindow("选择板块", 8000);
  S().Screen().ButtonUp();
  ASSERT_TRUE(dialog) << "Ctrl+M on the list opens the block chooser";
  S().Screen().CloseWindow(*dialog);
  ASSERT_TRUE(S().WaitWindowGone("选择板块", 5000)) << "the chooser closes";

  const std::optional<ShownWindow> main = S().Main();
  ASSERT_TRUE(main);
  S().FocusMain();
  ASSERT_TRUE(WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == main->id; }, 5000));
  ASSERT_TRUE(WaitFor([] { return S().Screen().Popups().empty(); }, 5000));
  Click(QPoint(22, 11));  // 系统
  EXPECT_TRUE(WaitFor([] { return !S().Screen().Popups().empty(); }, 5000))
      << "the first click on 系统 after the dialog opens its menu";
  CloseMenus();
  const QImage after = Settled(header);
  EXPECT_LT(Difference(before, after), 0.01) << "the header's columns are where they were";
  if (HasFailure()) S().Keep(after, "header-after");
  ASSERT_TRUE(S().ProgramRunning()) << S().ProgramErrors();
}

// 系统 clicked, its menu closed with Esc and 系统 clicked again at once (a
// double click to the display server): the second click opens the menu too.
TEST_F(ChartMenuWalk, ATitleClickedAgainRightAfterEscOpensItsMenu) {
  const std::optional<ShownWindow> main = S().Main();
  ASSERT_TRUE(main);
  S().FocusMain();
  ASSERT_TRUE(WaitFor([&] { return S().Screen().Active() && S().Screen().Active()->id == main->id; }, 5000));
  ASSERT_TRUE(WaitFor([] { return S().Screen().Popups().empty(); }, 5000));
  // Polled closely, so that the second click comes within the double-click time.
  const auto soon = [](const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition())
      if (std::chrono::steady_clock::now() >= end)
        return false;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
  };
  const auto title = At(QPoint(22, 11));
  S().Screen().Click(title);
  ASSERT_TRUE(soon([] { return !S().Screen().Popups().empty(); })) << "the first click opens 系统";
  Keys("Escape");
  ASSERT_TRUE(soon([] { return S().Screen().Popups().empty(); })) << "Esc closes it";
  S().Screen().Click(title);
  EXPECT_TRUE(WaitFor([] { return !S().Screen().Popups().empty(); }, 5000)) << "the second click opens 系统 again";
  CloseMenus();
}

}  // namespace
}  // namespace walk
