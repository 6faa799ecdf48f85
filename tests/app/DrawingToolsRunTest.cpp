// The drawing tools in the running main window: the palette opened by its
// tool button over the install's four-pane page, tools picked on it and from
// the line menu reaching the K-line pane, the screen capture and the date
// picker opened from the menus. Writes line_palette.png, capture_dialog.png
// and date_picker.png into the test's build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QImage>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <vector>

#include "AppTestSupport.h"
#include "app/FrameLineTools.h"
#include "app/FramePages.h"
#include "app/TMFrame.h"
#include "app/bars/ToolBar.h"
#include "app/menus/FrameMenus.h"
#include "app/support/IdleParts.h"
#include "charts/TDatePickerDlg.h"
#include "controls/XPButton.h"
#include "kline/TCaptureDlg.h"
#include "kline/TLineToolBox.h"
#include "market/MarketTestEnv.h"
#include "pages/PagePaths.h"
#include "pages/TMultiViewChild.h"
#include "pages/TMultiViewMain.h"
#include "platform/painting/Gdi.h"
#include "platform/painting/GdiWindowDcs.h"
#include "platform/qt/QtApplication.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/WinApi.h"

namespace {

// Set while the program starts, so the pictures go to the folder the tests were launched from even
// if the working folder changes later.
const std::filesystem::path kBuildFolder = std::filesystem::current_path();

// The K-line pane of the page, recording what the drawing tools ask of it.
class RecordingKLine : public app::StandInView, public DrawToolTarget {
 public:
  explicit RecordingKLine(const ViewBuildArgs& a) : StandInView(VIEW_KLINE, a) {}
  // Each call is appended, so a test that compares the whole vector also catches a repeated or
  // stray call: {1} would fail if tool 1 were sent twice.
  void SetDrawTool(int tool) override { tools.push_back(tool); }
  void DeleteAllLines() override { ++deletedAll; }
  void SetTimeProjection(bool on) override { projection.push_back(on); }
  // Keeps just the latest state; tests read it after each opening or closing of the palette.
  void SetLineToolsChecked(bool on) override { menuChecked = on; }
  std::vector<int> tools;
  int deletedAll = 0;
  std::vector<bool> projection;
  bool menuChecked = false;
};

// SetUp depends on the recording pane being the one built for VIEW_KLINE: its dynamic_cast gives
// null for another class and ASSERT_NE then stops the test.
void RegisterViews(ViewFactory& factory) {
  apptest::RegisterStandInViews(factory);
  factory.Register(VIEW_KLINE, [](const ViewBuildArgs& a) { return new RecordingKLine(a); });
}

// The button is found by its action, so reordering the tool table breaks nothing. Tests hand the
// result straight to ToolButtonClick and therefore count on the table holding a line tool button,
// not on -1.
int LineButtonIndex() {
  const auto& defs = app::ToolButtons();
  for (std::size_t i = 0; i < defs.size(); ++i)
    if (defs[i].action == app::ToolAction::kLineTool) return static_cast<int>(i);
  return -1;
}

class DrawingToolsRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    platform::UseGdiWindowDcs();
    Settings().colors[0] = RGB(0, 0, 0);
    std::filesystem::copy_file(apptest::InstallTemplateFile("cfg/vxpage0.ppg"), env_.cfg("vxpage0.ppg"));
    // The page file and the start page entry must both be on disk before the frame is shown,
    // because the panes collected below come from that page.
    ASSERT_TRUE(WriteStartPage(Settings().userFolder, "..\\cfg\\vxpage0.ppg"));
    app::FrameParts parts;
    // Replaced by a function that does nothing, so no index store is loaded through this hook.
    parts.loadIndexStores = [] {};
    parts.views = RegisterViews;
    parts.skinRoot = apptest::InstallTemplateFile("bin/skin");
    idle_.Fill(parts);
    // The parts are moved into the frame, so every hook has to be filled in before this line.
    frame_ = std::make_unique<app::TMFrame>(std::move(parts));
    frame_->resize(900, 600);
    frame_->show();
    env_.driver.ProcessPending();
    frame_->BuildMenus();
    frame_->FormShow();
    env_.driver.ProcessPending();
    // The page is fetched after FormShow and the pending messages have run.
    page_ = dynamic_cast<app::FramePages*>(frame_->Pages())->Page();
    for (TMultiViewChild* v : page_->Views()) {
      if (v->m_Attr.kind == VIEW_KLINE) kline_ = dynamic_cast<RecordingKLine*>(v);
      if (v->m_Attr.kind == VIEW_REPORT) list_ = v;
      // trend_ is not asserted in SetUp; the one test that needs it checks it itself.
      if (v->m_Attr.kind == VIEW_TREND) trend_ = v;
    }
    ASSERT_NE(kline_, nullptr);
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    // A fatal failure in SetUp still leads here, possibly with no frame yet, hence the null test.
    // A frame already closed must not be closed twice.
    if (frame_ && !frame_->Closed()) frame_->FormClose();
    frame_.reset();
    // Runs whatever the frame's destruction left queued while env_ still exists.
    env_.driver.ProcessPending();
  }
  void Activate(TMultiViewChild* v) {
    page_->SetActiveView(v);
    env_.driver.ProcessPending();
  }
  // Asked from the frame at each call and null-checked by the tests after the first opening, as
  // the palette is opened on demand.
  TLineToolBox* Palette() { return frame_->LineTools().Palette(); }

  // Declared first and so destroyed last: the frame and its parts can rely on the environment
  // throughout.
  MarketTestEnv env_;
  apptest::IdleParts idle_;  // outlives the frame
  std::unique_ptr<app::TMFrame> frame_;
  // This and the pane pointers below are borrowed from the frame's page; they must not be used
  // once frame_ is reset.
  TMultiViewMain* page_ = nullptr;
  RecordingKLine* kline_ = nullptr;
  TMultiViewChild* list_ = nullptr;
  TMultiViewChild* trend_ = nullptr;
};

TEST_F(DrawingToolsRunTest, PaletteFromTheToolButtonDrivesTheKLinePane) {
  // The K-line pane has to be active for the tools to reach it; LineMenuAndDeleteAll shows that
  // nothing arrives while the list is active.
  Activate(kline_);
  frame_->ToolButtonClick(LineButtonIndex(), false);
  ASSERT_NE(Palette(), nullptr);
  EXPECT_TRUE(Palette()->isVisible());
  EXPECT_EQ(Palette()->parentWidget(), frame_.get());
  // 900 is the width set in SetUp, so the palette belongs at x = 696; a change to that resize must
  // be followed here.
  EXPECT_EQ(Palette()->pos(), QPoint(900 - 204, 52));
  EXPECT_TRUE(frame_->Chrome()->ToolState().lineToolDown);
  EXPECT_TRUE(kline_->menuChecked);

  Palette()->Button(1)->click();
  Palette()->Button(kTimeProjectionTool)->click();
  // Time projection is a switch of its own: pressing it leaves the chosen tool at 1 and adds
  // nothing to the recorded tools.
  EXPECT_EQ(frame_->Menus()->LineTool(), 1);
  EXPECT_EQ(kline_->tools, std::vector<int>{1});
  EXPECT_EQ(kline_->projection, std::vector<bool>{true});
  // The main window keeps the keyboard.
  EXPECT_NE(QApplication::focusWidget(), Palette()->Button(1));

  frame_->PaintFrame();
  env_.driver.ProcessPending();
  const QImage shot = frame_->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "line_palette.png").string()), "PNG"));
  const QPoint at = Palette()->pos();
  // The mask drops the alpha byte, so just red, green and blue are compared.
  EXPECT_EQ(shot.pixel(at.x() + 6, at.y() + 3) & 0xFFFFFF, 0x0A246Au);  // the caption strip
  int white = 0;                                                        // the caption's text "画线"
  // Scans 37 by 15 pixels, 555 in all; more than 10 must be brighter than grey 200, which a plain
  // strip of the caption colour cannot give.
  for (int y = at.y() + 2; y < at.y() + 17; ++y)
    for (int x = at.x() + 3; x < at.x() + 40; ++x) white += qGray(shot.pixel(x, y)) > 200;
  EXPECT_GT(white, 10);
  // Button glyphs are drawn in dark blue on the palette.
  const QRect b1 = Palette()->Button(24)->geometry().translated(at);
  // Counts along one pixel row through the button's middle, where a horizontal line glyph lies.
  // The button's rectangle was first shifted by the palette's position into the picture's
  // coordinates.
  int glyph = 0;
  for (int x = b1.left(); x <= b1.right(); ++x)
    glyph += qBlue(shot.pixel(x, b1.center().y())) > 100 && qRed(shot.pixel(x, b1.center().y())) < 60;
  EXPECT_GT(glyph, 8) << "the horizontal line of 水平线";

  // The button again hides it and raises the chosen tool's button.
  frame_->ToolButtonClick(LineButtonIndex(), false);
  EXPECT_FALSE(Palette()->isVisible());
  EXPECT_FALSE(Palette()->ButtonDown(1));
  EXPECT_FALSE(frame_->Chrome()->ToolState().lineToolDown);
  EXPECT_FALSE(kline_->menuChecked);
}

TEST_F(DrawingToolsRunTest, LineMenuAndDeleteAll) {
  Activate(kline_);
  controls::TMenuItem* lines = frame_->Menu()->Find("MenuItem128");
  // No palette exists yet here, so this also covers opening it from the menu rather than from the
  // tool button.
  frame_->Menu()->Find("Line5")->Click();  // 黄金分割线: the palette opens with B5 down
  ASSERT_NE(Palette(), nullptr);
  EXPECT_TRUE(Palette()->isVisible());
  EXPECT_TRUE(Palette()->ButtonDown(5));
  EXPECT_EQ(kline_->tools, std::vector<int>{5});
  lines->Click();  // opening the menu checks the pressed tool
  EXPECT_TRUE(frame_->Menu()->Checked("Line5"));
  EXPECT_FALSE(frame_->Menu()->Checked("Line1"));

  frame_->Menu()->Find("Line28")->Click();  // 螺历, and the palette toggles
  EXPECT_EQ(kline_->projection, std::vector<bool>{true});
  EXPECT_TRUE(Palette()->ButtonDown(kTimeProjectionTool));

  // The answer must be queued before the click, since the question is asked and answered inside
  // it.
  env_.driver.Dialogs().AnswerBox(IDYES);
  frame_->Menu()->Find("Line19")->Click();
  EXPECT_EQ(kline_->deletedAll, 1);

  // With the quote list active the palette's 全部删除 asks nothing.
  Palette()->show();
  Activate(list_);
  // The earlier question is already in the list of boxes, so the count is compared with this value
  // and not with zero.
  const std::size_t boxes = env_.driver.Dialogs().Boxes().size();
  Palette()->Button(kDeleteAllLinesTool)->click();
  EXPECT_EQ(env_.driver.Dialogs().Boxes().size(), boxes);
  EXPECT_EQ(kline_->deletedAll, 1);
}

TEST_F(DrawingToolsRunTest, ScreenCaptureFromTheMenuSeesTheMainWindow) {
  frame_->PaintFrame();
  env_.driver.ProcessPending();
  // Set inside the handler; without it the test would pass even if the dialog never opened and
  // none of the inner checks ran.
  bool seen = false;
  env_.driver.Dialogs().AnswerDialog("TCaptureDlg", IDCANCEL, [&](const platform::ModalDialogCall& call) {
    auto* capture = dynamic_cast<TCaptureDlg*>(static_cast<platform::TForm*>(call.dialog));
    ASSERT_NE(capture, nullptr);
    seen = true;
    EXPECT_EQ(platform::ModalFlag(), 1);
    // Drags a selection from (40,40) to (300,200) by messages; the outline checked below is the
    // result.
    SendMessage(capture->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(40, 40));
    SendMessage(capture->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELONG(300, 200));
    SendMessage(capture->Handle(), WM_LBUTTONUP, 0, MAKELONG(300, 200));
    capture->show();
    capture->FormPaint();
    const QImage shot = capture->grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "capture_dialog.png").string()), "PNG"));
    // The frozen screen shows the main window where it is; the outline is
    // the screen's colour inverted; the status panel got out of the way of
    // a pointer in the top-left quarter.
    const QPoint origin = frame_->geometry().topLeft();
    const QImage window = frame_->grab().toImage();
    const QImage& screen = capture->ScreenImage();
    int same = 0, bright = 0, all = 0;  // the menu bar and the tool bar
    // Covers 46 rows of 598 pixels, 27508 in all. More than 24757 must equal the window's own
    // picture, and more than 2750 must be bright, so two equally black pictures cannot pass.
    for (int y = 2; y < 48; ++y)
      for (int x = 2; x < 600; ++x, ++all) {
        const QRgb p = screen.pixel(origin.x() + x, origin.y() + y);
        same += (p & 0xFFFFFF) == (window.pixel(x, y) & 0xFFFFFF);
        bright += qGray(p) > 160;
      }
    EXPECT_GT(same, all * 9 / 10);
    EXPECT_GT(bright, all / 10);
    // (150,40) lies on the top edge of the dragged rectangle. XOR with 0xFFFFFF inverts a colour,
    // for example black 000000 to white FFFFFF.
    EXPECT_EQ(shot.pixel(150, 40) & 0xFFFFFF, (capture->ScreenImage().pixel(150, 40) ^ 0xFFFFFF) & 0xFFFFFF);
    QWidget* panel = capture->StatusPanel();
    EXPECT_EQ(capture->PanelCorner(), 1);
    // QRect's bottomRight is the last pixel inside the rectangle, so a panel flush with the corner
    // ends at width - 1 and height - 1.
    EXPECT_EQ(panel->geometry().bottomRight(), QPoint(shot.width() - 1, shot.height() - 1));
    EXPECT_TRUE(panel->isVisible());
    const QPoint inPanel = panel->pos() + QPoint(2, 2);
    EXPECT_NE(shot.pixel(inPanel) & 0xFFFFFF, capture->ScreenImage().pixel(inPanel) & 0xFFFFFF);
    capture->hide();
  });
  frame_->RunMenuCommand(app::MenuCommand::kScreenshot);
  EXPECT_TRUE(seen);
  // The flag was 1 inside the handler and must be back to 0 once the command returns.
  EXPECT_EQ(platform::ModalFlag(), 0);
}

TEST_F(DrawingToolsRunTest, DatePickerFromTheHistoryMenu) {
  ASSERT_NE(trend_, nullptr);
  Activate(trend_);
  bool seen = false;
  env_.driver.Dialogs().AnswerDialog("TDatePickerDlg", IDOK, [&](const platform::ModalDialogCall& call) {
    auto* picker = dynamic_cast<TDatePickerDlg*>(static_cast<platform::TForm*>(call.dialog));
    ASSERT_NE(picker, nullptr);
    seen = true;
    EXPECT_EQ(call.caption, "选择日期");
    const QRect calendar = picker->MonthCalendar1->geometry();
    // QRect::bottom() is the calendar's last row, so + 1 gives the first row below it and 7 is the
    // gap. The next two checks use right() + 1 the same way for the 12 and 5 pixel gaps.
    EXPECT_EQ(picker->Button1->y(), calendar.bottom() + 1 + 7);
    EXPECT_EQ(picker->Button2->geometry().right() + 1, picker->width() - 12);
    EXPECT_EQ(picker->Button1->geometry().right() + 1, picker->Button2->x() - 5);
    picker->show();
    const QImage shot = picker->grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString((kBuildFolder / "date_picker.png").string()), "PNG"));
    int dark = 0;  // the calendar's day numbers
    // Leaves out the calendar's top 40 rows so that the count comes from the area below them.
    for (int y = calendar.top() + 40; y < calendar.bottom(); ++y)
      for (int x = calendar.left(); x < calendar.right(); ++x) dark += qGray(shot.pixel(x, y)) < 90;
    EXPECT_GT(dark, 100);
    picker->MonthCalendar1->setSelectedDate(QDate(2024, 5, 17));
    picker->hide();
  });
  frame_->Menu()->Find("HRD")->Click();
  EXPECT_TRUE(seen);
}

}  // namespace
