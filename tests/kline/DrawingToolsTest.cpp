// The drawing-tool palette against a recording chart and main window, and
// the text and properties dialogs of a drawn object.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QPushButton>
#include <QDateEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "controls/XPButton.h"
#include "controls/XPEdit.h"
#include "formulaui/IndexPaintHost.h"
#include "kline/LineDialogs.h"
#include "kline/TLineToolBox.h"
#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "platform/qt/QtApplication.h"
#include "platform/text/GbkCodec.h"
#include "platform/windows/MessageLoop.h"
#include "platform/windows/TestDriver.h"

namespace {

namespace fs = std::filesystem;

struct RecordingChart : DrawToolTarget {
  std::vector<int> tools;
  int deletedAll = 0;
  std::vector<bool> projection;
  // Starts true so that the false expected after closing the palette can only come from a call.
  bool menuChecked = true;
  void SetDrawTool(int tool) override { tools.push_back(tool); }
  void DeleteAllLines() override { ++deletedAll; }
  void SetTimeProjection(bool on) override { projection.push_back(on); }
  void SetLineToolsChecked(bool on) override { menuChecked = on; }
};

struct RecordingFrame : LineToolHost {
  int tool = kNoDrawTool;
  RecordingChart* active = nullptr;  // null: the active view is no K-line chart
  std::vector<RecordingChart*> charts;
  int closed = 0;
  int ChosenTool() const override { return tool; }
  void SetChosenTool(int t) override { tool = t; }
  DrawToolTarget* ActiveChart() override { return active; }
  // Reaches the listed charts whether or not one of them is active; the two are set separately.
  void ForEachChart(const std::function<void(DrawToolTarget&)>& visit) override {
    for (RecordingChart* c : charts) visit(*c);
  }
  void PaletteClosed() override { ++closed; }
  void LineBtnClick() override {}
  bool SnapToBars() const override { return true; }
};

class DrawingToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureQtApplication();
    driver_ = std::make_unique<platform::TestDriver>();
    // The process id keeps parallel runs apart; clearing the folder first drops leftovers of an
    // earlier process with the same id.
    folder_ = fs::temp_directory_path() / ("kalo-tools-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    oldUser_ = Settings().userFolder;
    Settings().userFolder = folder_.string() + "/";
    frame_.charts = {&chart_};
  }
  // Pending events run while the driver still exists. The user folder is put back because
  // Settings() is shared with whatever test runs next in this process.
  void TearDown() override {
    driver_->ProcessPending();
    driver_.reset();
    Settings().userFolder = oldUser_;
    fs::remove_all(folder_);
  }
  platform::ScriptedDialogs& dialogs() { return driver_->Dialogs(); }

  std::unique_ptr<platform::TestDriver> driver_;
  fs::path folder_;
  std::string oldUser_;
  RecordingChart chart_;
  RecordingFrame frame_;
};

TEST_F(DrawingToolsTest, PickedToolsReachTheChartOneAtATime) {
  TLineToolBox palette(nullptr, frame_);
  frame_.active = &chart_;
  palette.Button(1)->click();
  EXPECT_EQ(frame_.tool, 1);
  palette.Button(5)->click();  // 黄金分割线 raises 两点直线
  EXPECT_EQ(frame_.tool, 5);
  EXPECT_FALSE(palette.ButtonDown(1));
  EXPECT_TRUE(palette.ButtonDown(5));
  palette.Button(5)->click();  // raised again: no tool
  EXPECT_EQ(frame_.tool, kNoDrawTool);
  palette.Button(kDeleteLineTool)->click();
  // One entry per click: going straight from tool 1 to tool 5 must not send a kNoDrawTool in
  // between, though button 1 is raised.
  EXPECT_EQ(chart_.tools, (std::vector<int>{1, 5, kNoDrawTool, kDeleteLineTool}));

  // The time-projection switch is its own button: it leaves the tool alone.
  palette.Button(kTimeProjectionTool)->click();
  palette.Button(kTimeProjectionTool)->click();
  EXPECT_EQ(chart_.projection, (std::vector<bool>{true, false}));
  EXPECT_TRUE(palette.ButtonDown(kDeleteLineTool));
  EXPECT_EQ(frame_.tool, kDeleteLineTool);

  palette.ReleaseToolButton();
  EXPECT_FALSE(palette.ButtonDown(kDeleteLineTool));
  for (int tag = 1; tag <= kLineToolCount; ++tag) EXPECT_FALSE(std::string(LineToolHint(tag)).empty()) << tag;
}

// Three clicks but two message boxes: without an active chart the button does nothing, and of the
// two answered boxes only IDYES reaches DeleteAllLines.
TEST_F(DrawingToolsTest, DeleteAllAsksOnlyWithAKLineChartActive) {
  TLineToolBox palette(nullptr, frame_);
  palette.Button(kDeleteAllLinesTool)->click();  // a quote list is active
  EXPECT_TRUE(dialogs().Boxes().empty());
  EXPECT_EQ(chart_.deletedAll, 0);

  frame_.active = &chart_;
  dialogs().AnswerBox(IDNO);
  palette.Button(kDeleteAllLinesTool)->click();
  EXPECT_EQ(chart_.deletedAll, 0);
  dialogs().AnswerBox(IDYES);
  palette.Button(kDeleteAllLinesTool)->click();
  EXPECT_EQ(chart_.deletedAll, 1);
  ASSERT_EQ(dialogs().Boxes().size(), 2u);
  EXPECT_EQ(dialogs().Boxes()[0].text, "删除所有的自画线吗？  ");
  EXPECT_EQ(dialogs().Boxes()[0].caption, "确认");
  EXPECT_EQ(dialogs().Boxes()[0].type & MB_YESNO, MB_YESNO);
}

// The inner scope destroys the first palette before the second is built, so the second can learn
// the cleared setting only from defui.ini.
TEST_F(DrawingToolsTest, SnapSettingSurvivesARestart) {
  {
    TLineToolBox palette(nullptr, frame_);
    EXPECT_TRUE(palette.Snap());  // the default
    palette.SnapBox()->click();
    EXPECT_FALSE(palette.Snap());
  }
  // The fallback passed here is the opposite of the expected value, so a key that was never
  // written fails the check. The later read does the same with 0.
  EXPECT_EQ(mkt::ProfileInt(UserFile("defui.ini"), "UI", "LineSnap", 1), 0);
  TLineToolBox again(nullptr, frame_);
  EXPECT_FALSE(again.Snap());
  again.SnapBox()->click();
  EXPECT_EQ(mkt::ProfileInt(UserFile("defui.ini"), "UI", "LineSnap", 0), 1);
}

TEST_F(DrawingToolsTest, ClosingHidesAndRaisesEverything) {
  TLineToolBox palette(nullptr, frame_);
  palette.show();
  frame_.active = &chart_;
  palette.Button(24)->click();
  palette.FormClose();
  EXPECT_FALSE(palette.isVisible());
  EXPECT_FALSE(palette.ButtonDown(24));
  EXPECT_EQ(frame_.closed, 1);
  EXPECT_FALSE(chart_.menuChecked);
  // The palette never takes the keyboard.
  for (int tag = 1; tag <= kLineToolCount; ++tag) EXPECT_EQ(palette.Button(tag)->focusPolicy(), Qt::NoFocus) << tag;
  EXPECT_EQ(palette.SnapBox()->focusPolicy(), Qt::NoFocus);
}

// ---------------------------------------------------------------- text dialog

class SchemeBackground : public IndexPaintHost {
 public:
  COLORREF back = RGB(0, 0, 0);
  COLORREF SchemeColour(int slot) override { return slot == 0 ? back : IndexPaintHost::SchemeColour(slot); }
};

// The dialog keeps pointers to these fields and writes through them, so the object must outlive
// it. Colour and style start at odd values to make the dialog's own defaults visible.
struct TextObject {
  char text[256] = "left over";
  char face[32] = {};
  COLORREF colour = 0x123456;
  int style = 7;
  int height = 0;
  SIZE extent{};
};

// The constructor alone fills in the proposals; no button is pressed. Mid grey is the telling
// case: inverting 128 would give 127, hardly visible on it, so black is expected instead.
TEST_F(DrawingToolsTest, TextDialogProposesAColourAgainstTheBackground) {
  SchemeBackground scheme;
  SetIndexPaintHost(&scheme);
  for (auto [back, proposed] :
       {std::pair{RGB(0, 0, 0), RGB(255, 255, 255)}, std::pair{RGB(255, 255, 255), RGB(0, 0, 0)},
        std::pair{RGB(128, 128, 128), RGB(0, 0, 0)}}) {
    scheme.back = back;
    TextObject o;
    TTextLineDlg dialog(0, o.text, o.face, &o.colour, &o.style, &o.height, &o.extent);
    EXPECT_EQ(o.colour, proposed) << std::hex << back;
    EXPECT_EQ(o.height, 15);
    EXPECT_EQ(o.style, 0);
    EXPECT_STREQ(o.face, "Tahoma");
  }
  // The host is a local object registered globally, so it is unregistered before it goes out of
  // scope. The loop uses EXPECT rather than ASSERT, so a failure still gets here.
  SetIndexPaintHost(nullptr);
}

TEST_F(DrawingToolsTest, TextDialogStoresTheTextAndItsSize) {
  TextObject o;
  TTextLineDlg dialog(0, o.text, o.face, &o.colour, &o.style, &o.height, &o.extent);
  dialog.Edit1->setText("");
  dialog.Button1Click();
  EXPECT_EQ(dialog.result(), IDCANCEL);  // no text, no object

  platform::FontChoice bold;
  bold.font.lfHeight = -20;
  bold.font.lfWeight = FW_BOLD;
  bold.font.lfItalic = 1;
  std::strcpy(bold.font.lfFaceName, "Tahoma");
  bold.colour = RGB(200, 0, 0);
  driver_->CommonDialogs().AnswerFont(bold);
  dialog.Button3Click();
  EXPECT_EQ(o.height, -20);
  EXPECT_EQ(o.style, kTextBold | kTextItalic);
  EXPECT_EQ(o.colour, RGB(200, 0, 0));

  dialog.Edit1->setText(QString::fromUtf8("支撑位"));
  dialog.Button1Click();
  EXPECT_EQ(dialog.result(), IDOK);
  EXPECT_EQ(std::string(o.text), platform::GBK("支撑位"));
  // Measured with bold alone, so that the italic allowance shows as the difference: a height of 20
  // gives 10 more pixels of width.
  const SIZE upright = MeasureLineText(o.text, o.face, kTextBold, -20);
  EXPECT_EQ(o.extent.cx, upright.cx + 10);  // the slant adds half the height
  EXPECT_EQ(o.extent.cy, upright.cy);
  EXPECT_GT(upright.cx, 0);

  // A text too long for the object's field is cut whole characters short.
  dialog.Edit1->setText(QString(200, QChar(0x6C49)));  // 汉 x 200: 400 bytes
  dialog.Button1Click();
  // The 256-byte field leaves 255 for text beside the terminator. An odd count would split a
  // two-byte GBK character, so 127 characters, 254 bytes, remain.
  EXPECT_EQ(std::strlen(o.text), 254u);
}

// ---------------------------------------------------------------- properties

// A chart of four day bars holding one two-point segment.
struct SegmentChart : LinePropertyTarget {
  std::uint32_t bars[4] = {PackLineTime(2024, 3, 1, 0, 0), PackLineTime(2024, 3, 4, 0, 0),
                           PackLineTime(2024, 3, 5, 0, 0), PackLineTime(2024, 3, 6, 0, 0)};
  LineProperties line;
  int period = 8;
  SegmentChart() {
    line.kind = 2;
    line.anchors = 2;
    line.time[0] = bars[0];
    line.time[1] = bars[3];
    line.price[0] = 3500;
    line.price[1] = 3620.5;
    line.colour = RGB(255, 0, 0);
  }
  LineProperties CurrentLineProperties() const override { return line; }
  // Fits a copy, since the typed values are const, and only then replaces the line. Typed times
  // therefore end up on one of the four bars.
  void ApplyLineProperties(const LineProperties& typed) override {
    LineProperties fitted = typed;
    FitLineAnchors(&fitted, bars, 4, period);
    line = fitted;
  }
};

// The scripted callback plays the user while the dialog is open: it edits the fields and presses
// the button that accepts them. The checks after the call see the line as the chart fitted it.
TEST_F(DrawingToolsTest, EditedAnchorMovesTheLine) {
  SegmentChart chart;
  dialogs().AnswerDialog("TLinePropertyDlg", IDOK, [](const platform::ModalDialogCall& call) {
    auto* d = dynamic_cast<TLinePropertyDlg*>(static_cast<platform::TForm*>(call.dialog));
    // A failed ASSERT returns from this lambda only; the test body goes on.
    ASSERT_NE(d, nullptr);
    // One decimal belongs to the last argument 1 of RunLinePropertyDialog; the one-anchor test
    // passes -1 and gets four.
    EXPECT_EQ(d->Edit1->text(), "3500.0");
    EXPECT_EQ(d->Edit2->text(), "3620.5");
    EXPECT_EQ(d->DateTimePicker3->date(), QDate(2024, 3, 6));
    d->DateTimePicker1->setDate(QDate(2024, 3, 2));  // a Saturday: the next bar is Monday's
    // Belongs to the first anchor, like DateTimePicker1. Under the chart's day period the 14:30 is
    // dropped, so it has no effect on the bar found.
    d->DateTimePicker2->setTime(QTime(14, 30));
    d->Edit1->setText("3512.5");
    // Text that is no number is stored as price 0.0 and does not keep the dialog from being
    // accepted.
    d->Edit2->setText("not a price");
    d->XPButton2Click();
  });
  ASSERT_TRUE(RunLinePropertyDialog(0, chart, 1));
  EXPECT_EQ(chart.line.time[0], chart.bars[1]);
  EXPECT_DOUBLE_EQ(chart.line.price[0], 3512.5);
  EXPECT_EQ(chart.line.time[1], chart.bars[3]);
  EXPECT_DOUBLE_EQ(chart.line.price[1], 0.0);
  EXPECT_EQ(platform::ModalFlag(), 0);

  dialogs().AnswerDialog("TLinePropertyDlg", IDCANCEL);
  // A marker value unlike anything the first run stored, so an unwanted apply after IDCANCEL would
  // show.
  chart.line.price[0] = 1;
  EXPECT_FALSE(RunLinePropertyDialog(0, chart, 1));
  EXPECT_DOUBLE_EQ(chart.line.price[0], 1);
}

// The day-period case depends on the order of steps: 10:15 would move on to the 10:30 bar, but cut
// to 00:00 first it lands on the 9:30 bar, the first of that day.
TEST_F(DrawingToolsTest, AnchorsFitTheBars) {
  const std::uint32_t bars[] = {PackLineTime(2024, 3, 1, 9, 30), PackLineTime(2024, 3, 1, 10, 0),
                                PackLineTime(2024, 3, 1, 10, 30)};
  struct Case {
    std::uint32_t typed;
    int period;
    std::uint32_t fitted;
  } cases[] = {
      {PackLineTime(2024, 3, 1, 9, 45), 6, bars[1]},   // the first bar at or after
      {PackLineTime(2024, 3, 1, 10, 0), 6, bars[1]},   // exactly a bar
      {PackLineTime(2024, 3, 1, 11, 0), 6, bars[2]},   // later than every bar: the last
      {PackLineTime(2024, 2, 1, 0, 0), 6, bars[0]},    // earlier than every bar: the first
      {PackLineTime(2024, 3, 1, 10, 15), 8, bars[0]},  // a day period drops the time of day
  };
  for (const Case& c : cases) {
    LineProperties p;
    p.anchors = 1;
    p.time[0] = c.typed;
    FitLineAnchors(&p, bars, 3, c.period);
    EXPECT_EQ(p.time[0], c.fitted) << std::hex << c.typed << " period " << std::dec << c.period;
  }
}

TEST_F(DrawingToolsTest, OneAnchorObjectsShowOneGroup) {
  LineProperties arrow;
  arrow.kind = 16;
  arrow.anchors = 1;
  arrow.time[0] = PackLineTime(2024, 3, 1, 9, 30);
  arrow.price[0] = 12.3456789;
  TLinePropertyDlg dialog(0, arrow, -1);
  // The dialog is never shown, so isVisible() would be false for any child; isVisibleTo() tells
  // whether the group itself was hidden.
  EXPECT_FALSE(dialog.SecondAnchor->isVisibleTo(&dialog));
  EXPECT_EQ(dialog.height(), 158);
  EXPECT_EQ(dialog.XPButton2->y(), 92);
  EXPECT_EQ(dialog.Edit1->text(), "12.3457");  // four decimals without a name-table record
  EXPECT_EQ(dialog.DateTimePicker2->time(), QTime(9, 30));
  // Queued first because XPButton1Click opens the colour dialog and takes its answer before
  // returning.
  driver_->CommonDialogs().AnswerColour(RGB(1, 2, 3));
  dialog.XPButton1Click();
  dialog.XPButton2Click();
  EXPECT_EQ(dialog.Result().colour, RGB(1, 2, 3));
}

}  // namespace

namespace {

// Pictures of the two dialogs (text_dialog.png, line_properties.png in the
// test's build folder): their captions' controls carry visible text.
TEST_F(DrawingToolsTest, DialogPictures) {
  TextObject o;
  TTextLineDlg text(0, o.text, o.face, &o.colour, &o.style, &o.height, &o.extent);
  SegmentChart chart;
  TLinePropertyDlg properties(0, chart.line, 1);
  for (auto [form, file] : {std::pair<platform::TForm*, const char*>{&text, "text_dialog.png"},
                            std::pair<platform::TForm*, const char*>{&properties, "line_properties.png"}}) {
    form->show();
    const QImage shot = form->grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString((fs::current_path() / file).string()), "PNG"));
    // Every button shows its caption: dark pixels inside it.
    for (QPushButton* b : form->findChildren<QPushButton*>()) {
      int dark = 0;
      // The inset of 4 pixels keeps the button's frame out of the count. The rectangle is used
      // directly as picture coordinates, which holds for buttons placed straight on the form at a
      // pixel ratio of 1.
      const QRect r = b->geometry().adjusted(4, 4, -4, -4);
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) dark += qGray(shot.pixel(x, y)) < 100;
      EXPECT_GT(dark, 10) << file << " " << b->text().toStdString();
    }
    form->hide();
  }
  // The properties dialog shows the anchors' prices and dates.
  EXPECT_EQ(properties.Edit1->text(), "3500.0");
  EXPECT_EQ(properties.DateTimePicker1->date(), QDate(2024, 3, 1));
}

}  // namespace
