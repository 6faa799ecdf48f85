// The screen capture on the offscreen screen: a window of known colours is
// selected with the mouse, saved as PNG and BMP and read back; the overwrite
// question and a cancelled save keep the capture open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "kline/TCaptureDlg.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/TestDriver.h"
#include "platform/windows/WinApi.h"

namespace {

namespace fs = std::filesystem;

// Four coloured quarters at a known place on the screen.
class Target : public QWidget {
 public:
  Target() {
    setWindowFlags(Qt::FramelessWindowHint);
    setGeometry(100, 80, 200, 100);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(0, 0, 100, 50, QColor(255, 0, 0));
    p.fillRect(100, 0, 100, 50, QColor(0, 255, 0));
    p.fillRect(0, 50, 100, 50, QColor(0, 0, 255));
    p.fillRect(100, 50, 100, 50, QColor(255, 255, 0));
  }
};

LPARAM At(int x, int y) { return static_cast<LPARAM>(MAKELONG(x & 0xFFFF, y & 0xFFFF)); }

class ScreenCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    target_ = std::make_unique<Target>();
    target_->show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    driver_ = std::make_unique<platform::TestDriver>();
    folder_ = fs::temp_directory_path() / ("kalo-capture-test-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    driver_.reset();
    target_.reset();
    fs::remove_all(folder_);
  }
  void Drag(TCaptureDlg& d, POINT from, POINT to) {
    SendMessage(d.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(from.x, from.y));
    SendMessage(d.Handle(), WM_MOUSEMOVE, MK_LBUTTON, At((from.x + to.x) / 2, (from.y + to.y) / 2));
    SendMessage(d.Handle(), WM_MOUSEMOVE, MK_LBUTTON, At(to.x, to.y));
    SendMessage(d.Handle(), WM_LBUTTONUP, 0, At(to.x, to.y));
  }
  std::string Path(const char* name) const { return (folder_ / name).string(); }

  std::unique_ptr<Target> target_;
  std::unique_ptr<platform::TestDriver> driver_;
  fs::path folder_;
};

// What the selection inside (149, 109)-(251, 151) must show: the four colours
// meeting at the target's centre (200, 130).
void ExpectQuarters(const QImage& picture) {
  ASSERT_EQ(picture.size(), QSize(101, 41));
  EXPECT_EQ(picture.pixel(2, 2) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(picture.pixel(98, 2) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(picture.pixel(2, 38) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(picture.pixel(98, 38) & 0xFFFFFF, 0xFFFF00u);
}

TEST_F(ScreenCaptureTest, SelectionSavedAsPngAndBmp) {
  struct Case {
    const char* name;
    int filter;  // PNG, JPG, BMP
    const char* file;
  } cases[] = {{"shot", 0, "shot.png"}, {"shot", 2, "shot.bmp"}, {"other.BMP", 2, "other.BMP"}};
  for (const Case& c : cases) {
    TCaptureDlg capture(0);
    ASSERT_GE(capture.ScreenImage().width(), 300);
    // Dragged from bottom-right to top-left: the same rectangle.
    Drag(capture, {251, 151}, {149, 109});
    ASSERT_TRUE(capture.RectangleExists());
    const RECT r = capture.Selection();
    EXPECT_EQ(r.left, 149);
    EXPECT_EQ(r.top, 109);
    EXPECT_EQ(r.right, 251);
    EXPECT_EQ(r.bottom, 151);
    driver_->CommonDialogs().AnswerFile(Path(c.name), c.filter);
    SendMessage(capture.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(200, 130));
    EXPECT_EQ(capture.Closed(), IDOK) << c.file;
    EXPECT_FALSE(capture.StatusPanel()->isVisible());
    QImage saved(QString::fromStdString(Path(c.file)));
    ASSERT_FALSE(saved.isNull()) << c.file;
    ExpectQuarters(saved);
  }
  const auto& request = driver_->CommonDialogs().FileRequests().back();
  EXPECT_EQ(request.title, "保存图片");
  ASSERT_GE(request.filters.size(), 3u);
  EXPECT_EQ(request.filters[0].first, "PNG(*.PNG) 推荐选用的格式");
  EXPECT_EQ(request.filters[2].second, "*.bmp");
}

TEST_F(ScreenCaptureTest, EdgesAdjustAndThePanelGetsOutOfTheWay) {
  TCaptureDlg capture(0);
  Drag(capture, {150, 110}, {250, 150});
  // Hover near the top edge picks it; a drag moves it.
  SendMessage(capture.Handle(), WM_MOUSEMOVE, 0, At(200, 112));
  EXPECT_EQ(capture.Edge(), 0);
  SendMessage(capture.Handle(), WM_MOUSEMOVE, MK_LBUTTON, At(200, 90));
  SendMessage(capture.Handle(), WM_LBUTTONUP, 0, At(200, 90));
  EXPECT_EQ(capture.Selection().top, 90);
  // The right edge dragged past the left one: normalised on release.
  SendMessage(capture.Handle(), WM_MOUSEMOVE, 0, At(253, 120));
  EXPECT_EQ(capture.Edge(), 3);
  SendMessage(capture.Handle(), WM_MOUSEMOVE, MK_LBUTTON, At(120, 120));
  SendMessage(capture.Handle(), WM_LBUTTONUP, 0, At(120, 120));
  EXPECT_EQ(capture.Selection().left, 120);
  EXPECT_EQ(capture.Selection().right, 150);

  // Pointer in the top-left quarter: the panel moves to the bottom-right, and back.
  SendMessage(capture.Handle(), WM_MOUSEMOVE, 0, At(10, 10));
  EXPECT_EQ(capture.PanelCorner(), 1);
  SendMessage(capture.Handle(), WM_MOUSEMOVE, 0, At(capture.width() - 5, capture.height() - 5));
  EXPECT_EQ(capture.PanelCorner(), 0);
}

TEST_F(ScreenCaptureTest, OverwriteIsAskedAndNoKeepsTheFile) {
  const std::string existing = Path("chart.png");
  std::ofstream(existing, std::ios::binary) << "old";
  TCaptureDlg capture(0);
  Drag(capture, {149, 109}, {251, 151});

  // No: the save dialog comes back; cancelled, the capture stays open.
  driver_->Dialogs().AnswerBox(IDNO);
  driver_->CommonDialogs().AnswerFile(Path("chart"), 0);
  driver_->CommonDialogs().AnswerFile(std::nullopt);
  SendMessage(capture.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(200, 130));
  EXPECT_EQ(capture.Closed(), 0);
  EXPECT_EQ(driver_->CommonDialogs().FileRequests().size(), 2u);
  ASSERT_EQ(driver_->Dialogs().Boxes().size(), 1u);
  EXPECT_EQ(driver_->Dialogs().Boxes()[0].text, "文件 " + existing + " 已存在，覆盖吗？  ");
  std::ifstream in(existing, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "old");

  // Yes: replaced by the picture.
  driver_->Dialogs().AnswerBox(IDYES);
  driver_->CommonDialogs().AnswerFile(Path("chart.png"), 0);
  SendMessage(capture.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(200, 130));
  EXPECT_EQ(capture.Closed(), IDOK);
  ExpectQuarters(QImage(QString::fromStdString(existing)));
}

TEST_F(ScreenCaptureTest, NothingToSaveAndCancelling) {
  TCaptureDlg capture(0);
  // A double click before any selection only hides the status panel.
  SendMessage(capture.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(200, 130));
  EXPECT_TRUE(driver_->CommonDialogs().FileRequests().empty());
  EXPECT_FALSE(capture.StatusPanel()->isVisible());
  EXPECT_EQ(capture.Closed(), 0);
  // A click without a move makes no selection.
  SendMessage(capture.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At(50, 50));
  SendMessage(capture.Handle(), WM_LBUTTONUP, 0, At(50, 50));
  EXPECT_FALSE(capture.RectangleExists());
  // A selection one pixel wide has no inside: refused, the capture stays.
  Drag(capture, {50, 50}, {51, 80});
  SendMessage(capture.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(50, 60));
  ASSERT_EQ(driver_->Dialogs().Boxes().size(), 1u);
  EXPECT_EQ(driver_->Dialogs().Boxes()[0].text, "内存不足，无法保存图片。  ");
  EXPECT_EQ(capture.Closed(), 0);
  SendMessage(capture.Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(capture.Closed(), IDCANCEL);

  TCaptureDlg right(0);
  SendMessage(right.Handle(), WM_RBUTTONDOWN, 0, At(10, 10));
  EXPECT_EQ(right.Closed(), IDCANCEL);
}

}  // namespace
