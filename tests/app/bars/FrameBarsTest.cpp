// The dressed main window: the skin with its defaults, the status bar's
// background, panels and texts, the tool bar's blend, the menu models, every
// menu command reaching its handler or the active view, sibling programs
// and web addresses through the platform's shell, and pictures of the window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QToolTip>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "app/AppTestSupport.h"
#include "app/FramePages.h"
#include "app/TMFrame.h"
#include "app/bars/FrameChrome.h"
#include "app/bars/StatusBar.h"
#include "app/bars/ToolBar.h"
#include "app/keys/HotKeyTable.h"
#include "app/keys/HotkeyCaptions.h"
#include "app/menus/FrameMenus.h"
#include "app/support/CommandTestEnv.h"
#include "app/support/IdleParts.h"
#include "market/LiveQuotes.h"
#include "market/ProfileAccess.h"
#include "market/TDataIO.h"
#include "market/TMarketData.h"
#include "market/UtilSettings.h"
#include "net/TRealDataClnt.h"
#include "pages/PagePaths.h"
#include "pages/TMultiViewMain.h"
#include "platform/files/FileApi.h"
#include "platform/painting/GdiWindowDcs.h"
#include "platform/qt/QtApplication.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageLoop.h"

namespace {

namespace fs = std::filesystem;
using app::MenuCommand;

fs::path TempFolder(const char* name) {
  fs::path p = fs::temp_directory_path() / (std::string("kalo-bars-") + name + "-" + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// ---------------------------------------------------------------- skin

TEST(FrameSkinTest, MissingFilesAndKeysFallBackToTheDefaults) {
  const fs::path empty = TempFolder("empty");
  const app::FrameSkin s = app::LoadFrameSkin(empty.string());
  EXPECT_EQ(s.hotBackground, 13041111u);
  EXPECT_EQ(s.toolBarTop, 16777215u);
  EXPECT_EQ(s.menuDark, 8937485u);
  EXPECT_EQ(s.menuLight, 13680799u);
  EXPECT_EQ(s.windowBorderOuter, 0u);
  EXPECT_EQ(s.toolBarButtonWidth, 28);
  EXPECT_EQ(s.toolBarButtonHeight, 22);
  EXPECT_EQ(s.toolBarImageWidth, 16);
  EXPECT_EQ(s.statusBarHeight, 0);
  EXPECT_TRUE(s.toolBar.isNull());
  EXPECT_TRUE(s.leftBottom.isNull());

  // A partial skin.ini keeps the defaults of the keys it lacks.
  std::ofstream(empty / "skin.ini") << "[Color]\r\nStatusText=255\r\n[UI]\r\nStatusBarHeight=24\r\n";
  const app::FrameSkin p = app::LoadFrameSkin(empty.string());
  EXPECT_EQ(p.statusText, 255u);
  EXPECT_EQ(p.statusBarHeight, 24);
  EXPECT_EQ(p.hotBackground, 13041111u);
  fs::remove_all(empty);
}

TEST(FrameSkinTest, TheShippedSkinLoadsWhole) {
  const std::string folder = apptest::InstallTemplateFile("bin/skin/1/1");
  const app::FrameSkin s = app::LoadFrameSkin(folder);
  EXPECT_FALSE(s.toolBar.isNull());
  EXPECT_GE(s.toolBar.width(), 16 * static_cast<int>(app::ToolButtons().size()));
  EXPECT_FALSE(s.leftBottom.isNull());
  EXPECT_FALSE(s.rightBottom.isNull());
  EXPECT_NE(s.statusText, 0u);
}

// Sizes of a damaged or hostile skin.ini stay within a screen's reach: the
// tool bar is laid out and painted over them in both layouts without an
// overflow, and such a size keeps its default.
TEST(FrameSkinTest, SizesBeyondAScreenAreHeldToOne) {
  const fs::path folder = TempFolder("huge");
  std::ofstream(folder / "skin.ini") << "[UI]\r\nToolBarImageWidth=2000000000\r\nToolBarImageHeight=2147483647\r\n"
                                        "ToolBarButtonWidth=2147483647\r\nToolBarButtonHeight=99999999\r\n"
                                        "ToolBarWidth=2147483647\r\nToolBarHeight=-7\r\nStatusBarHeight=4000000000\r\n";
  app::FrameSkin s = app::LoadFrameSkin(folder.string());
  for (int size : {s.toolBarImageWidth, s.toolBarImageHeight, s.toolBarButtonWidth, s.toolBarButtonHeight,
                   s.toolBarWidth, s.toolBarHeight, s.statusBarHeight}) {
    EXPECT_GE(size, 0);
    EXPECT_LE(size, 4096);  // a screen's reach
  }
  EXPECT_EQ(s.toolBarButtonWidth, 28);
  EXPECT_EQ(s.toolBarHeight, 0);
  s.toolBar = QImage(64, 16, QImage::Format_RGB32);
  s.toolBar.fill(Qt::blue);
  for (int layout : {0, 1}) {
    app::ToolBarState state;
    state.layout = layout;
    state.hot = 2;
    const std::vector<QRect> rects = app::LayOutToolButtons(state, s);
    QImage bar(layout == 0 ? 40 : 1200, layout == 0 ? 900 : 40, QImage::Format_RGB32);
    app::PaintToolBar(bar, state, s, rects);
  }
  fs::remove_all(folder);
}

// The blend between the end pictures, at widths around the pictures' sum:
// no division by zero or below, the pictures at their ends, the blend going
// from the left picture's last column to the right picture's first.
TEST(FrameSkinTest, StatusBackgroundAtEveryWidth) {
  QImage left(10, 6, QImage::Format_RGB32), right(8, 6, QImage::Format_RGB32);
  left.fill(QColor(200, 100, 0));
  right.fill(QColor(0, 100, 200));
  const QColor fill(1, 2, 3);
  for (int w : {0, 1, 5, 17, 18, 19, 20, 40}) {
    const QImage bar = app::BuildStatusBackground(left, right, w, 9, fill);
    if (w == 0) {
      EXPECT_TRUE(bar.isNull());
      continue;
    }
    ASSERT_EQ(bar.width(), w);
    if (w >= 18) {
      EXPECT_EQ(QColor(bar.pixel(0, 0)), QColor(200, 100, 0)) << w;
      EXPECT_EQ(QColor(bar.pixel(w - 1, 0)), QColor(0, 100, 200)) << w;
    }
    if (w == 20) {  // two columns: A, then B
      EXPECT_EQ(QColor(bar.pixel(10, 2)), QColor(200, 100, 0));
      EXPECT_EQ(QColor(bar.pixel(11, 2)), QColor(0, 100, 200));
    }
    if (w == 40) {
      EXPECT_EQ(QColor(bar.pixel(10, 0)), QColor(200, 100, 0));
      EXPECT_EQ(QColor(bar.pixel(31, 0)), QColor(0, 100, 200));
      EXPECT_EQ(QColor(bar.pixel(20, 8)), fill);  // below the pictures
    }
  }
  // Without pictures the bar is its fill.
  const QImage bare = app::BuildStatusBackground({}, {}, 30, 5, fill);
  EXPECT_EQ(QColor(bare.pixel(15, 2)), fill);
}

TEST(FrameSkinTest, ToolBarBlendOfOneRowAndOfMany) {
  for (int h : {1, 2, 22}) {
    QImage bar(30, h, QImage::Format_RGB32);
    app::PaintVerticalBlend(bar, bar.rect(), QColor(255, 255, 255), QColor(0, 0, 0));
    EXPECT_EQ(QColor(bar.pixel(3, 0)), QColor(255, 255, 255)) << h;
    if (h > 1) EXPECT_EQ(QColor(bar.pixel(3, h - 1)), QColor(0, 0, 0)) << h;
  }
}

// ---------------------------------------------------------------- status bar

TEST(StatusBarTest, IndexStripWidthRule) {
  EXPECT_EQ(app::IndexStripWidth(803, 36, 83), 803 - 36 - 83);
  EXPECT_EQ(app::IndexStripWidth(804, 36, 83), 686);
  EXPECT_EQ(app::IndexStripWidth(1600, 36, 83), 686);
}

TEST(StatusBarTest, ClockShowsChinaStandardTime) {
  EXPECT_EQ(app::ClockText(17 * 60 + 5), "01:05");
  EXPECT_EQ(app::ClockText(0), "08:00");
  EXPECT_EQ(app::ClockText(15 * 60 + 59), "23:59");
  EXPECT_EQ(app::ClockText(16 * 60), "00:00");
}

TEST(StatusBarTest, TickerHitTest) {
  const std::vector<app::TickerItem> items = {{100, "a"}, {50, "b"}};
  const int panel = 300;
  // Offset 300: the first headline starts at the panel's left edge.
  struct Case {
    int offset, mouse, hit;
  } cases[] = {{300, 0, 0},   {300, 99, 0},  {300, 110, 0},   // 10 px past its end still hits it
               {300, 120, 1},                                 // 20 px past: the next one
               {300, 130, 1}, {300, 190, 1}, {300, 200, -1},  // past the last
               {0, 284, -1},                                  // more than 15 px before the start
               {0, 285, 0},                                   // 15 px before the start still hits
               {20, 264, -1}};
  for (const Case& c : cases)
    EXPECT_EQ(app::TickerHit(items, c.offset, panel, c.mouse), c.hit) << c.offset << " " << c.mouse;
  EXPECT_EQ(app::TickerHit({}, 300, panel, 10), -1);
}

TEST(StatusBarTest, IndexStripTextsAndColours) {
  app::IndexFigures flat{3000000, 3000000, 2.5e10f, 1000};
  app::IndexCell c = app::FormatIndex(flat);
  EXPECT_EQ(c.price, "3000.00");
  EXPECT_EQ(c.change, "+0.00");
  EXPECT_EQ(c.amount, "250.00亿");
  EXPECT_EQ(c.trend, app::Trend::kFlat);
  c = app::FormatIndex({3000000, 3012340, 0, 1000});
  EXPECT_EQ(c.change, "+12.34");
  EXPECT_EQ(c.trend, app::Trend::kUp);
  c = app::FormatIndex({3000000, 2990000, 0, 0});  // no divisor: 1000
  EXPECT_EQ(c.price, "2990.00");
  EXPECT_EQ(c.change, "-10.00");
  EXPECT_EQ(c.trend, app::Trend::kDown);
  c = app::FormatIndex({0, 2990000, 0, 100});  // no previous close
  EXPECT_EQ(c.change, "+0.00");
  EXPECT_EQ(app::IndexAt(219), 0);
  EXPECT_EQ(app::IndexAt(220), 1);
  EXPECT_EQ(app::IndexAt(448), 2);

  // In the picture: up in StatusTextRed, down in StatusTextGreen.
  platform::EnsureQtApplication();
  app::FrameSkin skin;
  skin.statusText = RGB(200, 200, 200);
  skin.statusTextRed = RGB(255, 0, 0);
  skin.statusTextGreen = RGB(0, 255, 0);
  skin.statusTextYellow = RGB(255, 255, 0);
  skin.statusCol = RGB(0, 0, 0);
  app::StatusBarPainter painter;
  painter.SetSkin(&skin);
  app::StatusBarState state;
  state.index[0] = {3000000, 3012340, 1e9f, 1000};
  state.index[1] = {3000000, 2990000, 1e9f, 1000};
  QImage bar;
  painter.Paint(bar, 1000, 24, state);
  auto count = [&](int x0, int x1, QRgb colour) {
    int n = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = x0; x < x1; ++x) n += (bar.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
  };
  EXPECT_GT(count(20, 142, qRgb(255, 0, 0)), 20);
  EXPECT_EQ(count(20, 142, qRgb(0, 255, 0)), 0);
  EXPECT_GT(count(240, 370, qRgb(0, 255, 0)), 20);
  EXPECT_GT(count(150, 212, qRgb(255, 255, 0)), 10);
}

TEST(StatusBarTest, PageNamePanelWhenShown) {
  // Hidden in this layout: the ticker runs up to the indicator.
  const app::StatusPanels hidden = app::LayOutStatusPanels(1000, 24);
  EXPECT_TRUE(hidden.pageName.isEmpty());
  const app::StatusPanels shown = app::LayOutStatusPanels(1000, 24, true);
  EXPECT_EQ(shown.pageName, QRect(hidden.indicator.left() - 82, 0, 82, 24));
  EXPECT_EQ(shown.ticker.right() + 1, shown.pageName.left());
  EXPECT_EQ(shown.ticker.width(), hidden.ticker.width() - 82);
  // The page pop-up opens one pixel right of the panel, one pixel above it.
  EXPECT_EQ(app::PageNameMenuPoint(shown.pageName), QPoint(shown.pageName.left() + 83, -1));

  // The picture: the scheme's colour 54 behind the name in colour 52.
  platform::EnsureQtApplication();
  COLORREF* colours = Settings().colors;
  const COLORREF saved54 = colours[53], saved52 = colours[51];
  colours[53] = RGB(0, 0, 128);
  colours[51] = RGB(255, 255, 0);
  app::FrameSkin skin;
  app::StatusBarPainter painter;
  painter.SetSkin(&skin);
  app::StatusBarState state;
  state.pageName = platform::GBK("自选页面");
  state.pageNameShown = true;
  QImage bar;
  painter.Paint(bar, 1000, 24, state);
  auto count = [&](QRect r, QRgb colour) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += (bar.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
  };
  const QRect panel = shown.pageName;
  EXPECT_GT(count(panel, qRgb(0, 0, 128)), panel.width() * panel.height() / 2);
  EXPECT_GT(count(panel, qRgb(255, 255, 0)), 30) << "the name";
  EXPECT_EQ(count(QRect(panel.left(), 0, 2, 24), qRgb(255, 255, 0)), 0) << "the text starts at x 2";
  EXPECT_EQ(count(shown.ticker, qRgb(0, 0, 128)), 0);
  // Hidden again: nothing of it is painted.
  state.pageNameShown = false;
  painter.Paint(bar, 1000, 24, state);
  EXPECT_EQ(count(panel, qRgb(0, 0, 128)), 0);
  colours[53] = saved54;
  colours[51] = saved52;
}

// A status bar painter over a skin of plain text colours: grey, red up, green down.
struct TextSkinPainter {
  TextSkinPainter() {
    platform::EnsureQtApplication();
    skin.statusText = RGB(200, 200, 200);
    skin.statusTextRed = RGB(255, 0, 0);
    skin.statusTextGreen = RGB(0, 255, 0);
    painter.SetSkin(&skin);
  }
  app::FrameSkin skin;
  app::StatusBarPainter painter;
};

// The ticker moves every 30 ms: its repaint paints the ticker panel alone, to
// the pixels a whole repaint gives it, and leaves the other panels as they were.
TEST(StatusBarTest, APanelsRepaintPaintsThatPanelAlone) {
  TextSkinPainter bar;
  app::StatusBarPainter& painter = bar.painter;
  const std::vector<app::TickerItem> headlines = {{300, "headline of the day"}};
  app::StatusBarState state;
  state.headlines = &headlines;
  state.index[0] = {3000000, 3012340, 1e9f, 1000};
  state.utcMinute = 2 * 60;
  QImage before;
  painter.Paint(before, 1000, 24, state);

  app::StatusBarState next = state;
  next.tickerOffset = 40;
  next.index[0].last = 2990000;
  next.utcMinute = 3 * 60;
  const app::StatusPanels panels = app::LayOutStatusPanels(1000, 24);
  QImage partial = before;
  painter.Paint(partial, 1000, 24, next, panels.ticker);
  QImage whole;
  painter.Paint(whole, 1000, 24, next);
  EXPECT_EQ(partial.copy(panels.ticker), whole.copy(panels.ticker));
  EXPECT_NE(partial.copy(panels.ticker), before.copy(panels.ticker)) << "the ticker moved";
  for (const QRect& other : {panels.strip, panels.indicator, panels.clock})
    EXPECT_EQ(partial.copy(other), before.copy(other)) << other.x();
  EXPECT_NE(whole.copy(panels.strip), before.copy(panels.strip)) << "a whole repaint shows the new index";

  // A repaint without a panel named, or of a bar of another size, paints every panel.
  QImage again = before;
  painter.Paint(again, 1000, 24, next, QRect());
  EXPECT_EQ(again, whole);
  QImage wider = before;
  painter.Paint(wider, 1100, 24, next, panels.ticker);
  painter.Paint(whole, 1100, 24, next);
  EXPECT_EQ(wider, whole);
}

// A pushed index quote repaints that index's area of the strip alone (the
// other areas keep what they had: here a mark no painting leaves), and the
// strip then shows what a whole repaint shows. The cases run in a series,
// each from the picture the one before left.
TEST(StatusBarTest, AnIndexQuoteRepaintsItsAreaOfTheStripAlone) {
  TextSkinPainter bar;
  app::StatusBarPainter& painter = bar.painter;
  const std::vector<app::TickerItem> headlines = {{300, "headline of the day"}};
  app::StatusBarState state;
  state.headlines = &headlines;
  state.index[0] = {3000000, 3012340, 2.5e10f, 1000};
  state.index[1] = {10000000, 9990000, 3.1e10f, 1000};
  state.index[2] = {4000000, 4000000, 9.99e9f, 1000};
  const app::StatusPanels panels = app::LayOutStatusPanels(1000, 24);
  QImage shown;
  painter.Paint(shown, 1000, 24, state);
  struct Case {
    const char* what;
    std::function<void(app::IndexFigures*)> push;
    std::set<int> touched;
  };
  const Case cases[] = {
      {"one index moves", [](app::IndexFigures* f) { f[0].last = 3013000; }, {0}},
      {"two move", [](app::IndexFigures* f) { f[1].last = 9985000;
         f[2].last = 4001000; }, {1, 2}},
      {"the amount grows a digit", [](app::IndexFigures* f) { f[2].amount = 1.001e10f; }, {2}},
      {"up to down", [](app::IndexFigures* f) { f[0].last = 2990000; }, {0}},
      {"down to up, wider", [](app::IndexFigures* f) { f[1].last = 10001230; }, {1}},
      {"down to flat", [](app::IndexFigures* f) { f[0].last = 3000000; }, {0}},
      {"nothing shown changes", [](app::IndexFigures* f) { f[1].amount += 2e5f; }, {}},
  };
  for (const Case& c : cases) {
    app::StatusBarState next = state;
    c.push(next.index);
    std::set<int> touched;
    QRegion dirty;
    for (int i = 0; i < 3; ++i) {
      if (!app::IndexCellChanged(state.index[i], next.index[i])) continue;
      touched.insert(i);
      dirty += app::IndexCellRect(panels.strip, i);
    }
    EXPECT_EQ(touched, c.touched) << c.what;
    QImage whole;
    painter.Paint(whole, 1000, 24, next);
    QImage partial = shown;
    QPainter(&partial).fillRect(partial.rect(), Qt::magenta);
    if (!dirty.isEmpty()) painter.Paint(partial, 1000, 24, next, dirty);
    for (int i = 0; i < 3; ++i) {
      const QRect area = app::IndexCellRect(panels.strip, i);
      if (touched.count(i) != 0) {
        EXPECT_EQ(partial.copy(area), whole.copy(area)) << c.what << ": index " << i;
      } else {
        QImage mark(area.size(), QImage::Format_RGB32);
        mark.fill(Qt::magenta);
        EXPECT_EQ(partial.copy(area), mark) << c.what << ": index " << i << " was repainted";
        EXPECT_EQ(shown.copy(area), whole.copy(area)) << c.what << ": index " << i << " shows a change";
      }
    }
    for (const QRect& other : {panels.ticker, panels.indicator, panels.clock})
      EXPECT_EQ(partial.pixel(other.center()), QColor(Qt::magenta).rgb()) << c.what << ": panel at " << other.x();
    // What the bar shows now: the repainted areas over the picture before.
    {
      QPainter p(&shown);
      for (const QRect& r : dirty) p.drawImage(r.topLeft(), partial, r);
    }
    EXPECT_EQ(shown.copy(panels.strip), whole.copy(panels.strip)) << c.what;
    state = next;
  }
  // The areas tile the strip.
  QRegion tiles;
  for (int i = 0; i < 3; ++i) tiles += app::IndexCellRect(panels.strip, i);
  EXPECT_EQ(tiles, QRegion(panels.strip));
}

// The tool bar and the status bar cover their areas: a repaint of either
// (the ticker's step, the clock) does not repaint the frame beneath it first.
TEST(StatusBarTest, TheBarsRepaintOverAnUntouchedFrame) {
  platform::EnsureQtApplication();
  QWidget frame;
  frame.resize(800, 600);
  app::FrameChrome chrome(&frame, 0);
  chrome.LayoutBars(1);
  frame.show();
  QCoreApplication::processEvents();
  struct PaintCounter final : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  frame.installEventFilter(&counter);
  for (const char* name : {"ToolBar1", "StatusBar"}) {
    auto* bar = frame.findChild<QWidget*>(name);
    ASSERT_NE(bar, nullptr) << name;
    ASSERT_FALSE(bar->geometry().isEmpty()) << name;
    bar->repaint();
  }
  frame.removeEventFilter(&counter);
  EXPECT_EQ(counter.paints, 0);
  // What the window shows there is the status bar's own picture, the same
  // as the bar drawn alone.
  auto* status = frame.findChild<QWidget*>("StatusBar");
  const QImage alone = status->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage shown = frame.grab(status->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown, alone);
}

// The connection panel shows its hint when the mouse rests on it.
TEST(StatusBarTest, TheConnectionPanelShowsItsHint) {
  platform::EnsureQtApplication();
  QWidget frame;
  frame.resize(800, 600);
  app::FrameChrome chrome(&frame, 0);
  app::StatusBarState state;
  state.indicatorHint = "已联机，行情堵塞";
  chrome.statusState = [&] { return state; };
  chrome.LayoutBars(1);
  frame.show();
  QCoreApplication::processEvents();
  auto* status = frame.findChild<QWidget*>("StatusBar");
  ASSERT_NE(status, nullptr);
  const app::StatusPanels panels = app::LayOutStatusPanels(status->width(), status->height());
  auto move = [&](QPoint at) {
    QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(status->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(status, &e);
  };
  move(panels.clock.center());
  EXPECT_NE(QToolTip::text(), QString::fromUtf8("已联机，行情堵塞")) << "the clock has no hint";
  move(panels.indicator.center());
  EXPECT_EQ(QToolTip::text(), QString::fromUtf8("已联机，行情堵塞"));
}

// ---------------------------------------------------------------- menu models

app::MenuSources ServerGroupOf(int blocks) {
  app::MenuSources s;
  app::MenuSources::BlockGroup g;
  g.caption = "行业";
  g.columns = true;
  for (int i = 0; i < blocks; ++i) g.leaves.push_back({"B" + std::to_string(i), 100 + i});
  s.blocks.push_back(g);
  return s;
}

TEST(MenuModelTest, ServerBlocksRunInColumnsOf16) {
  app::MainMenu menu(ServerGroupOf(40), {});
  controls::TMenuItem* sub = menu.Find("N2")->Item(0);
  ASSERT_EQ(sub->Count(), 40);
  std::vector<int> columns;
  for (int i = 0; i < sub->Count(); ++i) {
    if (i == 0 || sub->Item(i)->Break != controls::TMenuItem::BreakKind::kNone) columns.push_back(0);
    ++columns.back();
  }
  EXPECT_EQ(columns, (std::vector<int>{16, 16, 8}));
}

TEST(MenuModelTest, WebItemsSkipValuesWithoutColonButCountThem) {
  const fs::path dir = TempFolder("web");
  const fs::path ini = dir / "setting.ini";
  std::ofstream(ini) << "[WEB]\r\nWeb1=Home:http://a.example/\r\nWeb2=broken\r\nWeb3=Port:http://b.example:8080/x\r\n"
                        "Web5=after the gap:http://c/\r\n";
  const std::vector<app::WebItem> items = app::ReadWebItems(ini.string());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].caption, "Home");
  EXPECT_EQ(items[0].tag, 0);
  EXPECT_EQ(items[1].caption, "Port");
  EXPECT_EQ(items[1].tag, 2);
  EXPECT_EQ(app::WebAddress("Port:http://b.example:8080/x"), "http://b.example:8080/x");
  EXPECT_EQ(app::WebAddress("none"), "");
  fs::remove_all(dir);
}

TEST(MenuModelTest, OrderProgramCaptionsAndSchemeCycling) {
  EXPECT_EQ(app::OrderProgramCaption("123456789012345", "F12"), "123456789012345 F12");
  EXPECT_EQ(app::OrderProgramCaption("abc", "F12"), "abc         F12");
  EXPECT_EQ(app::OrderProgramCaption("123456789012", "F1"), "123456789012 F1");
  // Padded in characters: a Chinese name takes as many blanks as a Latin one.
  EXPECT_EQ(app::OrderProgramCaption("网上交易", "F12"), "网上交易" + std::string(8, ' ') + "F12");
  EXPECT_EQ(app::OrderProgramCaption("第三方交易程序名称十二", "F1"), "第三方交易程序名称十二 F1");
  int s = 0;
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) seen.push_back(s = i == 0 ? 0 : app::NextScheme(s, 2));
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(app::IndicatorCaption("MACD", "moving average"), "MACD            moving average");
  const std::string longName = app::IndicatorCaption("ABCDEFGHIJKLMNOPQ", "d");
  EXPECT_EQ(longName, "ABCDEFGHIJKLMNOPQd");
  EXPECT_EQ(app::IndicatorNameFromCaption(longName), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(app::IndicatorNameFromCaption("KDJ             x"), "KDJ");
}

// An indicator's item gives back the indicator's whole name whatever its
// script: names of six and seven Chinese characters are not cut.
TEST(MenuModelTest, IndicatorItemsGiveBackWholeChineseNames) {
  for (const char* name : {"MACD", "均线", "多空指标线", "均线多空指标", "能量潮多空指标", "ABCDEFGHIJKLMNO"}) {
    const std::string caption = app::IndicatorCaption(name, "说明文字");
    EXPECT_EQ(app::IndicatorNameFromCaption(caption), name) << caption;
    EXPECT_TRUE(QString::fromUtf8(caption.c_str()).endsWith(QString::fromUtf8("说明文字"))) << caption;
  }
  // A long description is cut on a character, never inside one.
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "指";
  const QString cut = QString::fromUtf8(app::IndicatorCaption("K", wide).c_str());
  EXPECT_EQ(cut.size(), 16 + 111);
  EXPECT_FALSE(cut.contains(QChar::ReplacementCharacter));
}

// ---------------------------------------------------------------- the commands

// Everything the menus ask of the parts that are not built yet, one line a call.
class RecordingSide : public apptest::IdleMenuSide {
 public:
  std::vector<std::string> calls;
  std::string pageTimeText;
  bool pageTimeOk = true;
  bool yes = true;
  void Connect() override { calls.push_back("connect"); }
  void SetToolBarVisible(bool on) override { calls.push_back("toolbar " + std::to_string(on)); }
  void SetStatusBarVisible(bool on) override { calls.push_back("statusbar " + std::to_string(on)); }
  void SetFullScreen(bool on) override { calls.push_back("fullscreen " + std::to_string(on)); }
  void SetQuoteBoard(bool on) override { calls.push_back("board " + std::to_string(on)); }
  void SetLinkage(bool on) override { calls.push_back("linkage " + std::to_string(on)); }
  void SetReportGrid(bool on) override { calls.push_back("grid " + std::to_string(on)); }
  void CloseMainWindow() override { calls.push_back("close"); }
  void SetPageCycling(bool on, int seconds) override {
    calls.push_back("cycling " + std::to_string(on) + " " + std::to_string(seconds));
  }
  void ToggleTradingPanel() override { calls.push_back("trading panel"); }
  void RefreshActiveChart() override { calls.push_back("refresh chart"); }
  void Dialog(MenuCommand c) override { calls.push_back("dialog " + std::to_string(int(c))); }
  void ChartOperation(ViewId v, MenuCommand c, int tag) override {
    calls.push_back("chart " + std::to_string(int(c)) + " " + std::to_string(tag));
  }
  void PageMenu(MenuCommand c) override { calls.push_back("page menu " + std::to_string(int(c))); }
  std::vector<app::IndicatorGroup> IndicatorGroups() override {
    return {{"趋势", {{"MACD", "平滑异同平均"}, {"DMI", "趋向指标"}}}};
  }
  void SelectIndicator(ViewId, const std::string& name) override { calls.push_back("indicator " + name); }
  void ApplyScheme(int s) override { calls.push_back("scheme " + std::to_string(s)); }
  void SelectReferZone(int z) override { calls.push_back("zone " + std::to_string(z)); }
  bool AskYesNo(const char* text, const char*) override {
    calls.push_back(std::string("ask ") + text);
    return yes;
  }
  void ShowMessage(const char* text, const char* caption) override { calls.push_back(std::string("message ") + text); }
  bool AskPageTime(int current, std::string* text) override {
    *text = pageTimeText;
    return pageTimeOk;
  }
};

class MenuCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files_.setting = env_.env.cfg("menus.ini");
    files_.trading = env_.env.cfg("trading-menu.ini");
    files_.userFolder = UserFile("");
    std::ofstream(files_.setting) << "[WEB]\r\nWeb1=Home:http://home.example/\r\nWeb2=Local:file:///etc/passwd\r\n"
                                     "[Web]\r\nWap=https://m.example/\r\n"
                                     "[Help]\r\nManualURL=http://help.example/\r\nFaqURL=javascript:alert(1)\r\n"
                                     "SupportMail=help@example.com\r\n";
    std::ofstream(files_.trading) << "[CONSIGN]\r\nName0=Order\r\nExe0=..\\orders\\order.exe\r\n";
    sources_.schemes = {"A", "B", "C"};
    sources_.zones = {{"北京", 0}, {"纽约", 1}};
    sources_.web = app::ReadWebItems(files_.setting);
    sources_.orderPrograms = {"Order F12"};
    sources_.testTools = true;
    sources_.tradeLibrary = true;
    app::MenuSources::BlockGroup g;
    g.caption = "SH";
    g.leaves = {{"所有品种", 0}};
    sources_.blocks = {g};
    menu_ = std::make_unique<app::MainMenu>(sources_,
                                            [this](MenuCommand c, controls::TMenuItem* it) { menus_->Run(c, it); });
    menus_ = std::make_unique<app::FrameMenus>(*menu_, env_.target, env_.exec, side_, files_);
    kline_ = env_.target.AddView(VIEW_KLINE);
    env_.target.View(kline_).instrument = STKPTR{0, 0, 1};
  }

  // Everything that happened: the command target's calls and messages, the
  // shell's events, the side's calls.
  std::vector<std::string> Effects() {
    std::vector<std::string> out = env_.Effects();
    out.insert(out.end(), side_.calls.begin(), side_.calls.end());
    return out;
  }
  // Every item of the tree that runs a command, depth first.
  std::vector<controls::TMenuItem*> CommandItems() {
    std::vector<controls::TMenuItem*> out;
    std::function<void(controls::TMenuItem&)> walk = [&](controls::TMenuItem& parent) {
      for (int i = 0; i < parent.Count(); ++i) {
        controls::TMenuItem* item = parent.Item(i);
        if (menu_->CommandOf(item) != MenuCommand::kNone) out.push_back(item);
        walk(*item);
      }
    };
    walk(menu_->Root());
    return out;
  }
  void Reset() {
    env_.target.calls.clear();
    env_.target.page_.messages.clear();
    for (ViewId id = 1; id <= env_.target.ViewCount(); ++id) env_.target.View(id).window.messages.clear();
    env_.env.driver.Shell().Clear();
    side_.calls.clear();
  }

  CommandTestEnv env_;
  app::MenuFiles files_;
  app::MenuSources sources_;
  RecordingSide side_;
  std::unique_ptr<app::MainMenu> menu_;
  std::unique_ptr<app::FrameMenus> menus_;
  ViewId kline_ = kNoView;
};

// Every item of the tree, clicked with a K-line view active (a quote list
// for the items that need one), changes something: a check mark, a call to
// the page or a view, a message, a program or address, or a call to the
// side that stands for a part built elsewhere.
TEST_F(MenuCommandsTest, EveryMenuCommandReachesItsHandlerOrTheActiveView) {
  // Opening handlers fill their menus first.
  menu_->Find("MenuItem117")->Click();
  menu_->Find("N70")->Click();
  ASSERT_EQ(menu_->Find("I1")->Count(), 1);
  ASSERT_EQ(menu_->Find("I1")->Item(0)->Count(), 2);

  const std::set<MenuCommand> needList = {MenuCommand::kReportColumns};
  // Items whose whole work is their check mark or a caption of the menu itself.
  const std::set<MenuCommand> checkOnly = {
      MenuCommand::kTrendFirst, MenuCommand::kTickFirst,    MenuCommand::kAlarmSwitch,
      MenuCommand::kOpenSystem, MenuCommand::kOpenAnalysis, MenuCommand::kOpenFeatures,
      MenuCommand::kOpenTools,  MenuCommand::kScheme,       MenuCommand::kOpenInvert};
  std::set<MenuCommand> reached = {MenuCommand::kOpenAnalysis, MenuCommand::kOpenFeatures};
  for (controls::TMenuItem* item : CommandItems()) {
    const MenuCommand c = menu_->CommandOf(item);
    // The openers rebuild the indicator items this walk holds: run above.
    if (c == MenuCommand::kOpenAnalysis || c == MenuCommand::kOpenFeatures) continue;
    if (c == MenuCommand::kScheme && item->Tag == 0) continue;  // the current scheme: only its check
    Reset();
    ViewId list = kNoView;
    if (needList.count(c) != 0) {
      list = env_.target.AddView(VIEW_REPORT);
      env_.target.SetActive(list);
    } else {
      env_.target.SetActive(kline_);
    }
    const bool checkedBefore = item->Checked;
    const QString captionBefore = item->Caption;
    item->Click();
    const bool changed = item->Checked != checkedBefore || item->Caption != captionBefore;
    const std::vector<std::string> effects = Effects();
    if (checkOnly.count(c) != 0) {
      if (c == MenuCommand::kTrendFirst || c == MenuCommand::kTickFirst || c == MenuCommand::kAlarmSwitch)
        EXPECT_TRUE(changed) << item->Caption.toStdString();
    } else {
      EXPECT_FALSE(effects.empty()) << "command " << int(c) << " " << item->Caption.toStdString();
    }
    reached.insert(c);
  }
  // Every command of the enumeration has an item.
  for (int c = int(MenuCommand::kNone) + 1; c < int(MenuCommand::kCount); ++c)
    EXPECT_EQ(reached.count(MenuCommand(c)), 1u) << "no item for command " << c;
}

TEST_F(MenuCommandsTest, SiblingProgramsStartWithTheirCommandLines) {
  auto last = [&]() { return env_.env.driver.Shell().Events().back(); };
  menus_->Run(MenuCommand::kUpdate, nullptr);
  ASSERT_EQ(env_.env.driver.Shell().Events().size(), 1u);
  EXPECT_EQ(last().kind, platform::ShellRecorder::Kind::kProcess);
  EXPECT_EQ(last().target, platform::MapProgramName(".\\renew.exe"));
  EXPECT_EQ(last().args, std::vector<std::string>{"-runbykalo"});

  menus_->SetCurrentScheme(2);
  menus_->Run(MenuCommand::kColourTool, nullptr);
  EXPECT_EQ(last().target, platform::MapProgramName(".\\cfgtool.exe"));
  EXPECT_EQ(last().args,
            (std::vector<std::string>{"HWND:" + std::to_string(env_.target.MainWindow()), "MSG:2128", "THEME:2"}));
  menus_->Run(MenuCommand::kCalculator, nullptr);
  EXPECT_EQ(last().target, platform::MapProgramName("gaincalc.exe"));
  EXPECT_TRUE(last().args.empty());
  menus_->Run(MenuCommand::kNetProbe, nullptr);
  EXPECT_EQ(last().target, platform::MapProgramName(".\\NetProbe.exe"));

  // The first order program, started in its own folder.
  menus_->RunOrderProgram(1);
  EXPECT_EQ(last().target, platform::MapProgramName("..\\orders\\order.exe"));
  EXPECT_EQ(last().workDir, platform::ResolvePath("..\\orders"));
  // No Exe: nothing.
  const std::size_t n = env_.env.driver.Shell().Events().size();
  menus_->RunOrderProgram(2);
  EXPECT_EQ(env_.env.driver.Shell().Events().size(), n);

  // A program that cannot start is reported.
  env_.env.driver.Shell().FailProgram(platform::MapProgramName(".\\renew.exe"));
  menus_->Run(MenuCommand::kUpdate, nullptr);
  EXPECT_EQ(side_.calls.back(), "message 无法启动更新程序，升级失败。  ");
}

TEST_F(MenuCommandsTest, AddressesGoThroughTheLinkRuleOnly) {
  controls::TMenuItem* web = menu_->Find("N25");
  ASSERT_EQ(web->Count(), 4);  // Home, Local, separator, mobile
  web->Item(0)->Click();
  ASSERT_EQ(env_.env.driver.Shell().Events().size(), 1u);
  EXPECT_EQ(env_.env.driver.Shell().Events()[0].kind, platform::ShellRecorder::Kind::kUrl);
  EXPECT_EQ(env_.env.driver.Shell().Events()[0].target, "http://home.example/");
  // A file address is refused like a browser that does not start.
  web->Item(1)->Click();
  EXPECT_EQ(env_.env.driver.Shell().Events().size(), 1u);
  EXPECT_EQ(side_.calls.back(), "message 无法启动浏览器。  ");
  menus_->Run(MenuCommand::kFaq, nullptr);
  EXPECT_EQ(env_.env.driver.Shell().Events().size(), 1u);
  menus_->Run(MenuCommand::kMobile, nullptr);
  menus_->Run(MenuCommand::kManual, nullptr);
  ASSERT_EQ(env_.env.driver.Shell().Events().size(), 3u);
  EXPECT_EQ(env_.env.driver.Shell().Events()[1].target, "https://m.example/");
  EXPECT_EQ(env_.env.driver.Shell().Events()[2].target, "http://help.example/");
}

// The installation ships these addresses empty: the entry says so instead of
// doing nothing.
TEST_F(MenuCommandsTest, EntriesWithoutAnAddressSaySo) {
  std::ofstream(files_.setting) << "[WEB]\r\nWeb1=Home:\r\n[Web]\r\nWap=\r\n"
                                   "[Help]\r\nManualURL=\r\nFaqURL=\r\nSupportMail=\r\n";
  const struct {
    MenuCommand command;
    const char* told;
  } kCases[] = {{MenuCommand::kMobile, "message 未设置该项的网址。  "},
                {MenuCommand::kManual, "message 未设置该项的网址。  "},
                {MenuCommand::kFaq, "message 未设置该项的网址。  "},
                {MenuCommand::kWeb, "message 未设置该项的网址。  "},
                {MenuCommand::kFeedback, "message 未设置意见反馈的邮件地址。  "}};
  for (const auto& c : kCases) {
    side_.calls.clear();
    menus_->Run(c.command, nullptr);
    EXPECT_EQ(side_.calls, std::vector<std::string>{c.told}) << static_cast<int>(c.command);
  }
  EXPECT_TRUE(env_.env.driver.Shell().Events().empty());
}

TEST_F(MenuCommandsTest, PageCyclingOnlyForAPositivePeriod) {
  struct Case {
    const char* text;
    bool ok;
    int pageTime;
    bool on;
  } cases[] = {{"20", true, 20, true},
               {"", true, 20, true},
               {"0", true, 0, false},
               {"-5", true, -5, false},
               {"7", false, -5, false}};
  for (const Case& c : cases) {
    side_.pageTimeText = c.text;
    side_.pageTimeOk = c.ok;
    menus_->Run(MenuCommand::kPageCycling, nullptr);
    EXPECT_EQ(menus_->PageTime(), c.pageTime) << c.text;
    EXPECT_EQ(menu_->Checked("N55"), c.on) << c.text;
    EXPECT_EQ(side_.calls.back(), std::string("cycling ") + (c.on ? "1 " : "0 ") + std::to_string(c.pageTime)) << c.text;
  }
  EXPECT_EQ(mkt::ProfileInt(files_.setting, "Parameter", "PageTime", 0), -5);
}

TEST_F(MenuCommandsTest, SchemeButtonCyclesAndTheCurrentSchemeOnlyChecks) {
  // The scheme the menu shows checked.
  auto checked = [&] {
    controls::TMenuItem* schemes = menu_->Find("N33");
    for (int i = 0; i < schemes->Count(); ++i)
      if (schemes->Item(i)->Checked) return schemes->Item(i)->Tag;
    return -1;
  };
  std::vector<int> seen;
  for (int i = 0; i < 4; ++i) {
    menus_->NextScheme();
    seen.push_back(checked());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1}));
  EXPECT_TRUE(menu_->Find("N33")->Item(1)->Checked);
  side_.calls.clear();
  menu_->Find("N33")->Item(1)->Click();
  EXPECT_TRUE(side_.calls.empty());
}

TEST_F(MenuCommandsTest, LineToolsAndIndicatorChoice) {
  controls::TMenuItem* lines = menu_->Find("MenuItem128");
  lines->Item(0)->Click();  // 两点直线, tool 1
  EXPECT_EQ(menus_->LineTool(), 1);
  lines->Item(0)->Click();
  EXPECT_EQ(menus_->LineTool(), 1);
  side_.yes = false;
  menu_->Find("Line19")->Click();  // 全部删除, declined
  EXPECT_EQ(menus_->LineTool(), 1);
  ASSERT_FALSE(side_.calls.empty());
  EXPECT_EQ(side_.calls.back(), "ask 删除所有的自画线吗？  ") << menu_->Find("Line19")->Caption.toStdString();

  // From a quote list the indicator first brings up the K-line view (in the
  // list's pane: no linked K-line view to show it).
  env_.target.View(kline_).linked = false;
  const ViewId list = env_.target.AddView(VIEW_REPORT);
  env_.target.SetActive(list);
  menu_->Find("MenuItem117")->Click();
  menu_->Find("I1")->Item(0)->Item(0)->Click();
  EXPECT_EQ(side_.calls.back(), "indicator MACD");
}

// ---------------------------------------------------------------- the window

class DressedWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    platform::UseGdiWindowDcs();
    std::filesystem::copy_file(apptest::InstallTemplateFile("cfg/vxpage0.ppg"), env_.cfg("vxpage0.ppg"));
  }
  void TearDown() override {
    if (frame_ && !frame_->Closed()) frame_->FormClose();
    frame_.reset();
    env_.driver.ProcessPending();
  }
  QImage Show(int layout, bool menuOpen) {
    mkt::WriteProfileString(UserFile("defui.ini"), "UI", "Layout", std::to_string(layout));
    mkt::WriteProfileString(UserFile("defui.ini"), "UI", "Skin", "1");
    WriteStartPage(Settings().userFolder, "..\\cfg\\vxpage0.ppg");
    app::FrameParts parts;
    parts.loadIndexStores = [] {};
    parts.skinRoot = apptest::InstallTemplateFile("bin/skin");
    idle_.Fill(parts);
    frame_ = std::make_unique<app::TMFrame>(std::move(parts));
    frame_->resize(1000, 640);
    frame_->show();
    env_.driver.ProcessPending();
    frame_->BuildMenus();
    frame_->FormShow();
    env_.driver.ProcessPending();
    frame_->PaintFrame();
    return frame_->grab().toImage();
  }
  // Two markets holding the strip's three indices: "000001" (code index 8)
  // and "000300" (9) of market 0, "399001" (0) of market 1.
  bool BuildIndexMarkets() {
    std::vector<fixtures::NameDesc> m0;
    for (int i = 0; i < 8; ++i) m0.push_back({0, 0, "C" + std::to_string(1000 + i), "N", 1, 1, 0, i});
    m0.push_back({0, 0, "000001", "N", 1, 1, 0, 8});
    m0.push_back({0, 0, "000300", "N", 1, 1, 0, 9});
    const fixtures::ClassDesc cls;
    return env_.Build({fixtures::MarketDesc{0, 2, "F", "f", "ff", 8, 40, {cls}},
                       fixtures::MarketDesc{1, 2, "G", "g", "gg", 8, 20, {cls}}},
                      {m0, {{1, 0, "399001", "N", 1, 1, 0, 0}}});
  }
  MarketTestEnv env_;
  apptest::IdleParts idle_;  // outlives the frame
  std::unique_ptr<app::TMFrame> frame_;
};

TEST_F(DressedWindowTest, BothLayoutsWithTheFourPanePage) {
  for (int layout : {1, 0}) {
    const QImage shot = Show(layout, false);
    ASSERT_FALSE(shot.isNull());
    const std::string name = "main_window_layout" + std::to_string(layout) + ".png";
    ASSERT_TRUE(shot.save(QString::fromStdString((fs::current_path() / name).string()), "PNG"));
    app::FrameChrome& chrome = *frame_->Chrome();
    EXPECT_EQ(chrome.Layout(), layout);
    const QRect tools = chrome.ToolBarRect(), status = chrome.StatusBarRect(), page = chrome.PageArea();
    ASSERT_FALSE(tools.isNull());
    ASSERT_FALSE(status.isNull());
    if (layout == 0) {
      EXPECT_EQ(tools.left(), 0);
      EXPECT_GT(tools.height(), tools.width());
      EXPECT_EQ(page.left(), tools.right() + 1);
    } else {
      EXPECT_EQ(tools.width(), 1000);
      EXPECT_EQ(page.top(), tools.bottom() + 1);
    }
    EXPECT_EQ(page.bottom() + 1, status.top());
    // The page shows its four panes inside the area.
    auto* pages = dynamic_cast<app::FramePages*>(frame_->Pages());
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->Page()->Views().size(), 4u);
    // The status bar's clock is painted at its right end.
    const QImage bar = shot.copy(status);
    ASSERT_EQ(bar.width(), 1000);
    const app::FrameSkin& skin = chrome.Skin();
    const QRgb text = app::ToQColor(skin.statusText).rgb() & 0xFFFFFF;
    int inked = 0;
    for (int y = 0; y < bar.height(); ++y)
      for (int x = 1000 - 36; x < 1000; ++x) inked += (bar.pixel(x, y) & 0xFFFFFF) == text;
    EXPECT_GT(inked, 10);
    // Layout 1 shows no trend and K-line buttons; layout 0 shows them.
    EXPECT_EQ(app::LayOutToolButtons(chrome.ToolState(), chrome.Skin())[1].isEmpty(), layout == 1);
    frame_->FormClose();
    frame_.reset();
    env_.driver.ProcessPending();
  }
}

// The menu captions and tool-button hints that carry a key show the keys of
// HotKey.ini when the window is built and follow when the keys change.
TEST_F(DressedWindowTest, KeyCaptionsFollowTheHotKeys) {
  std::ofstream(HotKeyFile(), std::ios::binary) << "[HotKey]\r\nh60=ctrl+w\r\nh3=Z+ENTER\r\n";
  LoadHotKeys();
  Show(1, false);
  app::MainMenu& menu = *frame_->Menu();
  auto caption = [&](const char* name) { return menu.Find(name)->Caption.toStdString(); };
  EXPECT_EQ(caption("N57"), "关闭窗口      CTRL+W");
  EXPECT_EQ(caption("MenuItem95"), "全屏显示      CTRL+P");
  EXPECT_EQ(menu.Find("MenuItem118")->Item(6)->Caption.toStdString(), "3分钟     Z");

  std::ofstream(HotKeyFile(), std::ios::binary) << "[HotKey]\r\nh59=ctrl+q\r\nh44=F8\r\nh72=\r\n";
  LoadHotKeys();
  UpdateHotkeyCaptions(frame_->CommandSide(), HotKeys());  // as the hot-key dialog's OK does
  const std::pair<const char*, const char*> kWanted[] = {
      {"MenuItem95", "全屏显示      CTRL+Q"},
      {"N26", "即时新闻      F8"},
      {"N57", "关闭窗口      CTRL+F4"},
      {"N81", "指标管理      "},
      {"N78", "指标管理      "},
      {"N54", "窗口放大还原    F7"},
  };
  for (const auto& [name, text] : kWanted) EXPECT_EQ(caption(name), text) << name;
  EXPECT_EQ(menu.Find("MenuItem118")->Item(6)->Caption.toStdString(), "3分钟     ");
  EXPECT_EQ(app::ToolButtonHint(app::ToolButtonNamed("ToolButton5")), "新闻 F8");
  EXPECT_EQ(app::ToolButtonHint(app::ToolButtonNamed("ToolButton17")), "交易 F12");

  std::filesystem::remove(HotKeyFile());
  LoadHotKeys();
  UpdateHotkeyCaptions(frame_->CommandSide(), HotKeys());
  EXPECT_EQ(app::ToolButtonHint(app::ToolButtonNamed("ToolButton5")), "新闻 F9");
}

// The configuration tool's scheme change reloads the current scheme's
// colours and fonts.
TEST_F(DressedWindowTest, ASchemeChangedElsewhereIsReloaded) {
  Show(1, false);
  const std::string section = std::to_string(Settings().scheme);
  for (LPARAM kind : {0, 1}) {
    const std::string colour = std::to_string(4660 + kind);
    mkt::WriteProfileString(UserFile("clrfont.ini"), "Color" + section, "COLOR01", colour);
    mkt::WriteProfileString(UserFile("clrfont.ini"), "Font" + section, "FONT01",
                            "0," + std::to_string(14 + kind) + ",A");
    SendMessage(frame_->Handle(), app::UM_THEME_CHANGED, 0, kind);
    EXPECT_EQ(Settings().colors[0], static_cast<COLORREF>(4660 + kind)) << kind;
    EXPECT_EQ(Settings().fonts[0].size, 14 + kind) << kind;
  }
}

// A new trading day clears the status bar's index figures; the strip still
// follows its indices.
TEST_F(DressedWindowTest, ANewTradingDayClearsTheIndexStrip) {
  ASSERT_TRUE(BuildIndexMarkets());
  TDataIO::Market(0)->Quotes()[9].last = 300;
  TDataIO::Market(0)->Quotes()[8].last = 108;
  TDataIO::Market(0)->Quotes()[8].prevClose = 100;
  TDataIO::Market(1)->Quotes()[0].last = 208;
  Show(1, false);
  frame_->LookUpStatusIndices();
  ASSERT_EQ(frame_->StatusState().index[0].last, 108u);
  ASSERT_EQ(frame_->StatusState().index[1].last, 208u);
  ASSERT_EQ(frame_->StatusState().index[2].last, 300u);
  const int codeIndices[3] = {8, 0, 9};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(frame_->StatusIndex(i).codeIndex, codeIndices[i]) << i;
  frame_->Dialogs().ResetIndexStrip();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(frame_->StatusIndex(i).codeIndex, codeIndices[i]) << "the index is still followed " << i;
    EXPECT_EQ(frame_->StatusState().index[i].last, 0u) << i;
    EXPECT_EQ(frame_->StatusState().index[i].prevClose, 0u) << i;
    EXPECT_EQ(frame_->StatusState().index[i].amount, 0.0f) << i;
  }
  // The strip still follows its indices: a live quote of each shows again.
  const STKPTR indices[3] = {STKPTR(0, 0, 8), STKPTR(1, 0, 0), STKPTR(0, 0, 9)};
  for (const STKPTR& instrument : indices) {
    RealEvent e{instrument, 0x21};
    SendMessage(frame_->Handle(), UM_REALTIME_EVENT, kRealEventQuote, reinterpret_cast<LPARAM>(&e));
  }
  EXPECT_EQ(frame_->StatusState().index[0].last, 108u);
  EXPECT_EQ(frame_->StatusState().index[0].prevClose, 100u);
  EXPECT_EQ(frame_->StatusState().index[1].last, 208u);
  EXPECT_EQ(frame_->StatusState().index[2].last, 300u);
}

// A pushed quote of an index asks the status bar for that index's area of
// the strip alone, and for nothing when what the strip shows stays the same.
TEST_F(DressedWindowTest, APushedIndexQuoteRepaintsItsAreaOfTheStrip) {
  ASSERT_TRUE(BuildIndexMarkets());
  STKREAL* q0 = TDataIO::Market(0)->Quotes();
  STKREAL* q1 = TDataIO::Market(1)->Quotes();
  for (STKREAL* q : {&q0[8], &q1[0], &q0[9]}) q->prevClose = q->last = 3000000;
  Show(1, false);
  frame_->LookUpStatusIndices();
  auto* bar = frame_->findChild<QWidget*>("StatusBar");
  ASSERT_NE(bar, nullptr);
  const QRect strip = app::LayOutStatusPanels(bar->width(), bar->height(), frame_->StatusState().pageNameShown).strip;
  ASSERT_GE(strip.width(), 677);
  struct PaintRegions final : QObject {
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
      return false;
    }
  } paints;
  bar->installEventFilter(&paints);
  const STKPTR indices[3] = {STKPTR(0, 0, 8), STKPTR(1, 0, 0), STKPTR(0, 0, 9)};
  STKREAL* quotes[3] = {&q0[8], &q1[0], &q0[9]};
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::uint32_t>> pushes;  // index, last
    std::vector<int> touched;
  };
  const Case cases[] = {
      {"one index moves", {{0, 3001000}}, {0}},
      {"two move", {{1, 3002000}, {2, 2999000}}, {1, 2}},
      {"the first and the last", {{0, 2998000}, {2, 3004000}}, {0, 2}},
      {"the same figures again", {{1, 3002000}}, {}},
  };
  for (const Case& c : cases) {
    QCoreApplication::processEvents();
    paints.painted = QRegion();
    for (const auto& [index, last] : c.pushes) {
      quotes[index]->last = last;
      RealEvent e{indices[index], 0x21};
      SendMessage(frame_->Handle(), UM_REALTIME_EVENT, kRealEventQuote, reinterpret_cast<LPARAM>(&e));
    }
    QCoreApplication::processEvents();
    QRegion wanted;
    for (int i : c.touched) wanted += app::IndexCellRect(strip, i);
    EXPECT_EQ(paints.painted.intersected(strip), wanted) << c.what;
  }
  bar->removeEventFilter(&paints);
  EXPECT_EQ(frame_->StatusState().index[2].last, 3004000u);
}

// 历史回忆 first lets the switch to the trend view settle: what was pending
// runs before the recall.
TEST_F(DressedWindowTest, HistoryRecallLetsTheViewSwitchSettle) {
  Show(1, false);
  auto ran = std::make_shared<bool>(false);
  PostTask([ran] { *ran = true; });
  frame_->Menu()->Find("HR1")->Click();
  EXPECT_TRUE(*ran);
}

TEST_F(DressedWindowTest, AMenuOpen) {
  Show(1, true);
  controls::EMenuBar* bar = frame_->Chrome()->MenuBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_FALSE(bar->ItemRects().empty());
  // The popup is drawn beside the window: a picture of the window with the
  // 系统 menu's popup put where it opens.
  QImage shot = frame_->grab().toImage();
  QMenu popup;
  controls::TMenuItem* system = frame_->Menu()->Find("N1");
  system->Click();
  controls::BuildPopupMenu(&popup, system, 1);
  popup.adjustSize();
  const QImage menu = popup.grab().toImage();
  ASSERT_FALSE(menu.isNull());
  {
    QPainter p(&shot);
    p.drawImage(bar->ItemRects()[0].left, frame_->Chrome()->MenuBarHeight(), menu);
  }
  ASSERT_TRUE(shot.save(QString::fromStdString((fs::current_path() / "main_window_menu.png").string()), "PNG"));
  EXPECT_GE(popup.actions().size(), 7);
  EXPECT_EQ(popup.actions()[0]->text(), QString::fromUtf8("连接主站(&C)"));
}

}  // namespace
