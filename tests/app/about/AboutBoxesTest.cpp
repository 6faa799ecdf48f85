// The user information box and the about box: their texts, states, links and
// pictures.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>

#include "app/AppTestSupport.h"
#include "app/about/TAboutBox.h"
#include "app/about/Trighrbox.h"
#include "market/MarketTestEnv.h"
#include "platform/painting/GdiWindowDcs.h"
#include "platform/qt/QtApplication.h"
#include "platform/shell/ScriptedDialogs.h"
#include "platform/text/GbkCodec.h"

namespace {

// Where ctest runs the program (the test's own tree is the working folder while it runs).
const std::filesystem::path kBuildFolder = std::filesystem::current_path();

using app::TAboutBox;
using app::Trighrbox;

// Both tests read their expected texts from the profiles SetUp writes, so a changed value there
// must be changed in the checks too. Shell calls and message boxes are recorded by env_.driver, so
// no real browser starts.
class AboutBoxesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    platform::UseGdiWindowDcs();
    // No phone key is written, which is what makes Label5 fall back to its default. The Chinese
    // values are stored as GBK while the checks compare UTF-8, so the decoding is tested as well.
    std::ofstream(env_.cfg("usersetting.ini"), std::ios::binary)
        << "[UserInfo]\r\nname=" << platform::GBK("卡洛星盘期货版") << "\r\ncompany=" << platform::GBK("卡洛软件公司")
        << "\r\nSite=http://www.kalo.example/\r\nChangeLog="
        << "http://www.kalo.example/changes.html\r\n";
    // Label9 shows this address once the box is told it is connected.
    std::ofstream(env_.tree.path("bin/server.ini"), std::ios::binary) << "[Server]\r\ndsActual=10.0.0.8\r\n";
  }
  static std::string Text(const QLabel* l) { return l->text().toStdString(); }
  // A failed save is reported but does not stop the test, since the pixel checks use their own
  // grab.
  static QString Save(QWidget& w, const char* name) {
    const QString path = QString::fromStdString((kBuildFolder / name).string());
    EXPECT_TRUE(w.grab().toImage().save(path, "PNG"));
    return path;
  }
  MarketTestEnv env_;
};

TEST_F(AboutBoxesTest, UserInformationNotConnectedAndConnected) {
  TAboutBox box(nullptr, 0);
  box.ShowUserInfo(false, "demo", 130809);
  EXPECT_EQ(box.windowTitle().toStdString(), "用户信息");
  EXPECT_EQ(Text(box.Label1), "卡洛星盘期货版");
  EXPECT_EQ(Text(box.Label3), "卡洛软件公司");
  EXPECT_EQ(Text(box.Label5), "电话:");  // missing: the default, its trailing blank dropped as profiles do
  EXPECT_EQ(Text(box.Label9), "未登录");
  EXPECT_EQ(Text(box.Label7), "－");
  EXPECT_EQ(Text(box.Label8), "－");
  for (const QLabel* l : {box.Label7, box.Label8, box.Label9}) EXPECT_FALSE(l->isEnabled());

  // The explicit length 9 (4 + 1 + 4) keeps the zero byte and the tail in the string; the label
  // must stop at the zero.
  box.ShowUserInfo(true, std::string("demo\0junk", 9), 130809);
  EXPECT_EQ(Text(box.Label7), "demo");
  EXPECT_EQ(Text(box.Label9), "10.0.0.8");
  // The expiry is a yymmdd number: 130809 splits into 13, 08, 09.
  EXPECT_EQ(Text(box.Label8), "2013年08月09日");
  for (const QLabel* l : {box.Label7, box.Label8, box.Label9}) EXPECT_TRUE(l->isEnabled());
  // Two-digit years all land in 20xx, so 99 gives 2099, not 1999.
  EXPECT_EQ(app::ExpiryText(991231), "2099年12月31日");
  // A leading zero is lost in the number: 10102 reads as 01, 01, 02.
  EXPECT_EQ(app::ExpiryText(10102), "2001年01月02日");

  // The picture: the white band, its line at y 52, the product name in blue.
  box.show();
  box.FormPaint();
  const QImage shot = box.grab().toImage();
  Save(box, "user_info_box.png");
  // The mask drops the alpha byte, leaving only the colour to compare.
  EXPECT_EQ(shot.pixel(300, 10) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(shot.pixel(300, 52) & 0xFFFFFF, 0xACA899u);
  EXPECT_NE(shot.pixel(300, 60) & 0xFFFFFF, 0xFFFFFFu);
  int blue = 0;
  for (int y = 10; y < 50; ++y)
    for (int x = 10; x < 200; ++x) blue += qBlue(shot.pixel(x, y)) > 200 && qRed(shot.pixel(x, y)) < 100;
  EXPECT_GT(blue, 20);
}

TEST_F(AboutBoxesTest, AboutBoxVersionAndLinks) {
  // 30010038 is 3 × 10000000 + 1 × 10000 + 38.
  EXPECT_EQ(app::VersionText(30010038), "3.1.38");
  Trighrbox box(nullptr, 0, 30010038);
  EXPECT_EQ(box.windowTitle().toStdString(), "关于");
  EXPECT_EQ(Text(box.Label10), "3.1.38");
  EXPECT_EQ(Text(box.Label8), "http://www.kalo.example/");
  box.show();
  const QImage shot = box.grab().toImage();
  Save(box, "about_box.png");
  EXPECT_EQ(shot.size(), QSize(418, 267));
  auto& shell = env_.driver.Shell();
  // Clearing first lets the count below cover the two clicks alone.
  shell.Clear();
  box.Label10Click();
  box.Label8Click();
  ASSERT_EQ(shell.Events().size(), 2u);
  // The change log link carries the raw version number as its anchor, not the dotted text.
  EXPECT_EQ(shell.Events()[0].target, "http://www.kalo.example/changes.html#v30010038");
  EXPECT_EQ(shell.Events()[1].target, "http://www.kalo.example/");
  // Anything but a web address is refused as a browser that cannot start.
  box.Label8->setText("file:///etc/passwd");
  // The click opens whatever the label holds now, so the replaced text is what gets refused: still
  // two shell events, plus one error box.
  box.Label8Click();
  EXPECT_EQ(shell.Events().size(), 2u);
  ASSERT_EQ(env_.driver.Dialogs().Boxes().size(), 1u);
  EXPECT_EQ(env_.driver.Dialogs().Boxes()[0].text, "无法启动浏览器。  ");
  EXPECT_EQ(env_.driver.Dialogs().Boxes()[0].caption, "错误");

  // The version link is drawn in blue.
  const QRect v = box.Label10->geometry();
  // The count runs over the picture taken before Label8's text was replaced.
  int blue = 0;
  for (int y = v.top(); y <= v.bottom(); ++y)
    for (int x = v.left(); x <= v.right(); ++x) blue += qBlue(shot.pixel(x, y)) > 180 && qRed(shot.pixel(x, y)) < 90;
  EXPECT_GT(blue, 5);
}

}  // namespace
