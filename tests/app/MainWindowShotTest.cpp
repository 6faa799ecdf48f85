// A picture of the main window: the caption strip shows the program's name
// in Chinese. Writes main_window.png into the test's build folder.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <filesystem>

#include "app/TMFrame.h"
#include "app/support/IdleParts.h"
#include "market/MarketTestEnv.h"
#include "platform/qt/QtApplication.h"

namespace {

TEST(MainWindowShot, CaptionShowsTheChineseTitle) {
  const std::filesystem::path out = std::filesystem::current_path() / "main_window.png";
  platform::EnsureQtApplication();
  MarketTestEnv env;
  apptest::IdleParts idle;
  app::FrameParts parts;
  parts.loadIndexStores = [] {};
  idle.Fill(parts);
  app::TMFrame frame(std::move(parts));
  frame.resize(800, 600);
  frame.show();
  env.driver.ProcessPending();
  frame.PaintFrame();
  const QImage& shot = frame.Canvas();
  ASSERT_GE(shot.width(), 200);
  ASSERT_TRUE(shot.save(QString::fromStdString(out.string()), "PNG"));

  // The characters come from a font that has them (no replacement boxes).
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  for (const char32_t c : U"卡洛星盘未联机") EXPECT_TRUE(c == 0 || QFontMetrics(font).inFontUcs4(c)) << int(c);
  // Text pixels in the caption strip, left and right; none below it.
  // Sampled inside the three-pixel window border.
  const QRgb strip = shot.pixel(5, 5);
  auto inked = [&](int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += qGray(shot.pixel(x, y)) > qGray(strip) + 80;
    return n;
  };
  EXPECT_GT(inked(8, 80, 2, 26), 40);                                // 卡洛星盘
  EXPECT_GT(inked(shot.width() - 70, shot.width() - 4, 2, 26), 20);  // 未联机
  EXPECT_EQ(inked(3, shot.width() - 3, 40, 200), 0);
}

}  // namespace
