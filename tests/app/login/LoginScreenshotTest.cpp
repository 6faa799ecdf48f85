// A picture of the login dialog, written as PNG into the build folder, with
// its Chinese texts rendered.
#include <QImage>
#include <filesystem>

#include "LoginTestSupport.h"
#include "app/login/TClientRight.h"

namespace login_test {
namespace {

class LoginScreenshotTest : public LoginTest {};

// Pixels of a region that differ from its background.
int Ink(const QImage& image, const QRect& region, QRgb background) {
  int ink = 0;
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) ++ink;
  return ink;
}

TEST_F(LoginScreenshotTest, LoginDialogShowsItsChineseTexts) {
  Write("bin/SERVER.INI", "[RIGHT]\r\nsvraddr0=10.0.0.1\r\ncompany0=" + GBK("电信主站") +
                              "\r\nsvraddr1=10.0.0.2\r\ncompany1=" + GBK("网通主站") + "\r\n");
  StandInService service(std::this_thread::get_id());
  app::TClientRight dialog(nullptr, false, service);
  dialog.show();
  QCoreApplication::processEvents();
  const QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "screenshots";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(shot.save(QString::fromStdString((folder / "login-dialog.png").string()), "PNG"));

  ASSERT_EQ(shot.size(), QSize(730, 435));
  const QRgb white = qRgb(255, 255, 255);
  // The commands: two different words of two characters each, both inked
  // and not alike (missing glyphs would draw the same boxes).
  const QRect test = dialog.LabelTest->geometry(), option = dialog.LabelOption->geometry();
  EXPECT_GT(Ink(shot, test, white), 20);
  EXPECT_GT(Ink(shot, option, white), 20);
  EXPECT_NE(shot.copy(test), shot.copy(QRect(option.topLeft(), test.size())));
  EXPECT_GT(Ink(shot, dialog.CheckBox1->geometry(), white), 40);
  // The caption in the banner: white strokes on the banner's blue.
  const QRect caption(250, 150, 230, 40);
  int strokes = 0;
  for (int y = caption.top(); y <= caption.bottom(); ++y)
    for (int x = caption.left(); x <= caption.right(); ++x)
      if (qRed(shot.pixel(x, y)) > 230 && qGreen(shot.pixel(x, y)) > 230) ++strokes;
  EXPECT_GT(strokes, 50);
  EXPECT_GT(Ink(shot, dialog.ListBox1->geometry().adjusted(2, 2, -2, -70), qRgb(255, 254, 209)), 20);
}

}  // namespace
}  // namespace login_test
