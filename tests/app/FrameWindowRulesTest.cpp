// The frame-less main window's own window rules: size limits by monitor,
// the three border rings, and the heartbeat's disabled-active-window step.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "app/FrameWindowRules.h"
#include "app/TMFrame.h"
#include "app/support/IdleParts.h"
#include "market/MarketTestEnv.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/WinMessages.h"
#include "platform/windows/Window.h"
#include "platform/windows/WindowRegistry.h"
#include "platform/windows/WindowState.h"

namespace {

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Drives the rule as a plain function of window rectangle, monitors and the two flags, so no real
// window or screen is needed.
TEST(FrameMinMaxRuleTest, MonitorUnderTheCentreDecides) {
  // Primary 1920x1080 with a 40-pixel task bar; a secondary one to its right.
  const std::vector<platform::MonitorArea> two{
      {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
      {{1920, 0, 3200, 1024}, {1920, 30, 3200, 1024}},
  };
  // centred and restored are inputs; the fields after them are expected results. maxSize counts
  // only when answered is set, and track only when minTrack is.
  struct Case {
    const char* name;
    RECT window;
    std::vector<platform::MonitorArea> monitors;
    bool centred, restored;
    bool answered, minTrack;
    POINT maxSize, track;
    std::optional<RECT> placement;
  };
  const RECT firstPlacement{640, 290, 1280, 750};  // (1920-640)/2, (1040-460)/2
  // The maximum size is the work area plus 4, placed at -2, so it overhangs by 2 on each side:
  // 1920 x 1040 gives 1924 x 1044, and the secondary's 1280 x 994 gives 1284 x 998. The secondary
  // row's centre is x = 2000, inside 1920 to 3200. Off every monitor the primary is used, and the
  // window is placed at 640 x 460 even though the minimum is then 250 x 275.
  const Case cases[] = {
      {"primary, first time",
       {100, 100, 900, 700},
       two,
       false,
       false,
       true,
       true,
       {1924, 1044},
       {640, 460},
       firstPlacement},
      {"primary, later", {100, 100, 900, 700}, two, true, false, true, true, {1924, 1044}, {640, 460}, std::nullopt},
      {"primary, restored once",
       {100, 100, 900, 700},
       two,
       true,
       true,
       true,
       true,
       {1924, 1044},
       {250, 275},
       std::nullopt},
      // Mostly on the primary but centred on the secondary: the secondary's work area, nothing else.
      {"secondary", {1000, 0, 3000, 600}, two, false, false, true, false, {1284, 998}, {}, std::nullopt},
      {"off every monitor",
       {-900, -900, -100, -100},
       two,
       false,
       true,
       true,
       true,
       {1924, 1044},
       {250, 275},
       firstPlacement},
      {"no work area", {0, 0, 100, 100}, {}, false, false, false, false, {}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const app::FrameMinMax r = app::FrameMinMaxRule(c.window, c.monitors, c.centred, c.restored);
    EXPECT_EQ(r.answered, c.answered);
    EXPECT_EQ(r.hasMinTrack, c.minTrack);
    if (c.answered) {
      EXPECT_EQ(r.maxPosition.x, -2);
      EXPECT_EQ(r.maxPosition.y, -2);
      EXPECT_EQ(r.maxSize.x, c.maxSize.x);
      EXPECT_EQ(r.maxSize.y, c.maxSize.y);
    }
    if (c.minTrack) {
      EXPECT_EQ(r.minTrack.x, c.track.x);
      EXPECT_EQ(r.minTrack.y, c.track.y);
    }
    // Stops here on a mismatch, so the dereference below has a value whenever the row expects one.
    ASSERT_EQ(r.centredPlacement.has_value(), c.placement.has_value());
    if (c.placement) {
      EXPECT_TRUE(Same(*r.centredPlacement, *c.placement));
    }
  }
}

// The ring colour at each distance from the edge, on all four sides, and
// the untouched inside when given.
void ExpectRings(const QImage& image, QRgb outer, QRgb middle, QRgb inner, std::optional<QRgb> inside) {
  const int w = image.width(), h = image.height();
  // The 0 is only a filler: without an inside colour the loop stops after the three rings and
  // never compares it.
  const QRgb want[] = {outer, middle, inner, inside.value_or(0)};
  for (int d = 0; d < (inside ? 4 : 3); ++d) {
    SCOPED_TRACE(d);
    // Each side is sampled at its middle. For a 40 x 30 image and d = 1 that is (20, 1), (20, 28),
    // (1, 15) and (38, 15).
    const int mx = w / 2, my = h / 2;
    EXPECT_EQ(image.pixel(mx, d) & 0xFFFFFF, want[d] & 0xFFFFFF);
    EXPECT_EQ(image.pixel(mx, h - 1 - d) & 0xFFFFFF, want[d] & 0xFFFFFF);
    EXPECT_EQ(image.pixel(d, my) & 0xFFFFFF, want[d] & 0xFFFFFF);
    EXPECT_EQ(image.pixel(w - 1 - d, my) & 0xFFFFFF, want[d] & 0xFFFFFF);
    EXPECT_EQ(image.pixel(d, d) & 0xFFFFFF, want[d] & 0xFFFFFF);  // the corner's diagonal
  }
}

TEST(FrameBorderRingsTest, ThreeOnePixelRingsOuterToInner) {
  QImage image(40, 30, QImage::Format_RGB32);
  // A colour that none of the rings uses, so finding it at distance 3 shows the painting stopped
  // after three pixels.
  image.fill(QColor(0x10, 0x20, 0x30));
  // COLORREF is 0x00BBGGRR.
  app::PaintBorderRings(image, app::FrameBorderColours{0x0000FF, 0x00FF00, 0xFF0000});
  // The low byte is red, so 0x0000FF is expected as qRgb(255, 0, 0) and 0xFF0000 as blue.
  ExpectRings(image, qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(0x10, 0x20, 0x30));

  // Defaults: black outside, white twice.
  image.fill(QColor(0x10, 0x20, 0x30));
  app::PaintBorderRings(image, app::FrameBorderColours{});
  ExpectRings(image, qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 255, 255), qRgb(0x10, 0x20, 0x30));
}

TEST(FrameWindowMessagesTest, SizeQuestionAndBorderPaintGoThroughTheHub) {
  platform::EnsureQtApplication();
  MarketTestEnv env;
  // The monitor list is set for the whole process, so it is put back at the end, once the frame
  // has been destroyed.
  platform::SetMonitors({{{0, 0, 1600, 900}, {0, 0, 1600, 860}}});
  apptest::IdleParts idle;
  app::FrameParts parts;
  parts.loadIndexStores = [] {};
  // Skin 1 of layout 1 (the frame's first) has its own border colours.
  parts.skinRoot = env.tree.path("skin");
  // An ofstream doesn't create folders, so without this the skin file would silently not be
  // written.
  std::filesystem::create_directories(env.tree.path("skin/1/1"));
  // The values are decimal COLORREFs: 255 is red, 65280 (0x00FF00) green and 16711680 (0xFF0000)
  // blue. The temporary stream closes at the end of the statement, so the file is complete before
  // the frame is built.
  std::ofstream(env.tree.path("skin/1/1/skin.ini"), std::ios::binary)
      << "[Color]\r\nWindowBorderOuter=255\r\nWindowBorderMiddle=65280\r\nWindowBorderInner=16711680\r\n";
  {
    idle.Fill(parts);
    app::TMFrame frame(std::move(parts));
    frame.resize(320, 200);
    frame.show();
    env.driver.ProcessPending();

    MINMAXINFO info{};
    EXPECT_EQ(SendMessage(frame.Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.ptMaxPosition.x, -2);
    EXPECT_EQ(info.ptMaxPosition.y, -2);
    // Work area plus 4 again: 1600 + 4 and 860 + 4.
    EXPECT_EQ(info.ptMaxSize.x, 1604);
    EXPECT_EQ(info.ptMaxSize.y, 864);
    // RestoredOnce takes no frame, so its state may come from an earlier test in the same run;
    // either pair of minimum sizes is accepted accordingly.
    EXPECT_EQ(info.ptMinTrackSize.x, app::RestoredOnce() ? 250 : 640);
    EXPECT_EQ(info.ptMinTrackSize.y, app::RestoredOnce() ? 275 : 460);

    // The skin's rings survive the frame's own painting and come back on WM_NCPAINT.
    frame.PaintFrame();
    // The frame's own painting fills the inside, so only the three rings are compared here.
    ExpectRings(frame.Canvas(), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), std::nullopt);
    // Wipes the rings, so those found afterwards can only come from WM_NCPAINT. The fill still
    // showing at distance 3 means that message leaves the inside alone.
    frame.Canvas().fill(QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(SendMessage(frame.Handle(), WM_NCPAINT, 0, 0), 0);
    ExpectRings(frame.Canvas(), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(0x10, 0x20, 0x30));
  }
  platform::SetMonitors({});
}

// Created and shown in the constructor, so the handle can be activated at once. Class and caption
// are parameters because the rule under test looks at both.
class PlainWindow : public platform::Window {
 public:
  PlainWindow(const char* cls, const char* title) {
    platform::WindowParams p;
    p.className = cls;
    p.title = title;
    p.width = 200;
    p.height = 100;
    CreateHandle(p);
    ShowWindow(Handle(), SW_SHOW);
  }
};

TEST(DisabledActiveWindowTest, PropertyDialogIsEnabledOthersHandOnActivation) {
  platform::EnsureQtApplication();
  // Stays open for the whole test as the window that activation falls to.
  PlainWindow below("TForm", "卡洛星盘");
  {
    // The inner scope destroys this dialog before the later cases, so it can't be the one that
    // receives activation from them.
    PlainWindow property(app::kPropertyDialogClass, "属性");
    SetActiveWindow(property.Handle());
    EnableWindow(property.Handle(), FALSE);
    app::ReleaseDisabledActiveWindow();
    // With class and caption both matching, the dialog is enabled again and keeps the activation.
    EXPECT_TRUE(IsWindowEnabled(property.Handle()));
    EXPECT_EQ(GetActiveWindow(), property.Handle());
  }
  // Same caption, another class; same class, another caption: both hand on.
  const std::pair<const char*, const char*> others[] = {{"TForm", "属性"}, {app::kPropertyDialogClass, "属性页"}};
  for (const auto& [cls, title] : others) {
    SCOPED_TRACE(title);
    PlainWindow other(cls, title);
    SetActiveWindow(other.Handle());
    EnableWindow(other.Handle(), FALSE);
    app::ReleaseDisabledActiveWindow();
    // The window is not enabled; only the activation moves. Each one is destroyed at the end of
    // its round, so the next round again finds the first window beneath.
    EXPECT_FALSE(IsWindowEnabled(other.Handle()));
    EXPECT_EQ(GetActiveWindow(), below.Handle());
  }
  // An enabled active window is left alone.
  PlainWindow enabled("TForm", "x");
  SetActiveWindow(enabled.Handle());
  app::ReleaseDisabledActiveWindow();
  EXPECT_EQ(GetActiveWindow(), enabled.Handle());
}

}  // namespace
