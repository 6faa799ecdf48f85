// Pictures of the formula dialogs, written as PNG into the build folder's
// screenshots/, each checked for drawn Chinese captions: two different
// words must both be inked and must not look alike (missing glyphs would
// draw the same boxes).
#include <filesystem>

#include "FormulaUiTestSupport.h"
#include "formulaui/TIndexEditorDlg.h"
#include "formulaui/TIndexFunctionDlg.h"
#include "formulaui/TIndexManagerDlg.h"
#include "formulaui/TIndexParamDlg.h"
#include "formulaui/TIndexRefLineDlg.h"
#include "formulaui/TInputTextDlg.h"

namespace formulaui_test {
namespace {

// Each test fills a dialog with enough text to see and hands it to Shoot, which shows it, saves
// the picture and returns it. The checks then count ink in that same picture, inside areas taken
// from the dialog's own controls. Those areas are read after Shoot, once the dialog has been
// shown, so they match what was drawn.
class ScreenshotTest : public FormulaUiTest {
 protected:
  QImage Shoot(QWidget& dialog, const char* file) {
    dialog.show();
    // Pending show and paint events run first, so the picture is not taken of a dialog still being
    // set up.
    QCoreApplication::processEvents();
    // Without an alpha channel each pixel can be compared directly with a qRgb value.
    const QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The link names the running test binary, so the folder lies beside it whatever the working
    // directory is. This path exists on Linux only.
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(shot.save(QString::fromStdString((folder / file).string()), "PNG"));
    return shot;
  }
  // Two labelled areas of one picture hold different inked words.
  void ExpectTwoWords(const QImage& shot, QRect a, QRect b, QRgb background) {
    EXPECT_GT(Ink(shot, a, background), 20);
    EXPECT_GT(Ink(shot, b, background), 20);
    // The second area is cut to the size of the first. Images of different sizes are unequal
    // anyway, so the comparison would pass even for identical boxes.
    const QRect same(b.topLeft(), a.size());
    EXPECT_NE(shot.copy(a), shot.copy(same));
  }
  // Takes the pixel just inside the bottom right corner as the plain surface, so a dialog must
  // draw nothing there.
  QRgb Background(const QImage& shot) const { return shot.pixel(shot.width() - 2, shot.height() - 2); }
};

TEST_F(ScreenshotTest, Editor) {
  CVxIndexManager manager;
  formulaui::TIndexEditorDlg d(nullptr, &manager);
  d.RichEdit1->setPlainText(Q("{指数平均}\nDIF:EMA(CLOSE,12)-EMA(CLOSE,26);"));
  d.StringGrid1->SetCell(1, 1, "N");
  d.CheckFormula();
  const QImage shot = Shoot(d, "formula-editor.png");
  ExpectTwoWords(shot, d.Label1->geometry(), d.Label2->geometry(), Background(shot));
  const QRgb white = qRgb(255, 255, 255);
  // The grid's header cells and the status line in red.
  ExpectTwoWords(shot, QRect(d.StringGrid1->geometry().topLeft() + QPoint(37, 2), QSize(46, 14)),
                 QRect(d.StringGrid1->geometry().topLeft() + QPoint(86, 2), QSize(46, 14)),
                 d.StringGrid1->View().fixedColor);
  // Strong red with little green counts: pure red does, while white fails on green and black on
  // red.
  int red = 0;
  const QRect status = d.StaticText1->geometry();
  for (int y = status.top(); y <= status.bottom(); ++y)
    for (int x = status.left(); x <= status.right(); ++x)
      if (qRed(shot.pixel(x, y)) > 180 && qGreen(shot.pixel(x, y)) < 90) ++red;
  EXPECT_GT(red, 20);
  EXPECT_GT(Ink(shot, d.RichEdit1->geometry().adjusted(3, 3, -20, -200), white), 50);
}

TEST_F(ScreenshotTest, FunctionList) {
  formulaui::TIndexFunctionDlg d(nullptr);
  // A row is selected before the picture because the second list and the memo are both expected to
  // hold text.
  d.ListBox1->setCurrentRow(4);
  const QImage shot = Shoot(d, "formula-functions.png");
  ExpectTwoWords(shot, d.Label1->geometry(), d.Label2->geometry(), Background(shot));
  const QRgb white = qRgb(255, 255, 255);
  EXPECT_GT(Ink(shot, d.ListBox2->geometry().adjusted(2, 2, -2, -2), white), 200);
  EXPECT_GT(Ink(shot, d.Memo1->geometry().adjusted(2, 2, -2, -2), white), 100);
}

TEST_F(ScreenshotTest, Manager) {
  CVxIndexManager manager;
  auto g = std::make_unique<CVxIndexGroup>(GBK("均线").c_str());
  g->AddIndex(MakeDefinition("MA", "A:MA(C,5);", 0, "简单移动平均"));
  manager.AddGroup(std::move(g));
  formulaui::TIndexManagerDlg d(nullptr, false, &manager);
  d.StartSave = [] {};
  // Collapsed groups would hide the definition's row and leave only the group name to count.
  d.TreeView1->expandAll();
  const QImage shot = Shoot(d, "formula-manager.png");
  const QRgb white = qRgb(255, 255, 255);
  EXPECT_GT(Ink(shot, d.TreeView1->geometry().adjusted(2, 2, -2, -190), white), 60);
  // The insets keep the button frames out of the count. The background is a pixel of the button's
  // own face, which may differ from the dialog's.
  ExpectTwoWords(shot, d.Button3->geometry().adjusted(20, 5, -20, -5), d.Button5->geometry().adjusted(20, 5, -20, -5),
                 d.Button3->grab().toImage().pixel(3, 12));
}

TEST_F(ScreenshotTest, ParameterReferenceLineAndPrompt) {
  auto ind = MakeDefinition("KDJ", "A:C;REFLINE:20,80;");
  AddParam(*ind, GBK("周期").c_str(), 1, 100, 9);
  AddParam(*ind, "M1", 1, 100, 3);
  formulaui::TIndexParamDlg params(nullptr, ind.get(), 8);
  QImage shot = Shoot(params, "formula-params.png");
  // The check box's area starts 18 pixels in, so that the box itself is not taken for part of the
  // word.
  ExpectTwoWords(shot, params.Label[0]->geometry(), params.CheckBox1->geometry().adjusted(18, 0, -40, 0),
                 Background(shot));
  formulaui::TIndexRefLineDlg lines(nullptr, ind.get());
  shot = Shoot(lines, "formula-reflines.png");
  EXPECT_GT(Ink(shot, QRect(lines.StringGrid1->geometry().topLeft() + QPoint(2, 2), QSize(36, 14)),
                lines.StringGrid1->View().fixedColor),
            15);
  formulaui::TInputTextDlg prompt(nullptr);
  prompt.SetPrompt("新建指标分组", "请输入指标分组名称:", nullptr, formulaui::TInputTextDlg::kPlainText, 31);
  shot = Shoot(prompt, "formula-prompt.png");
  EXPECT_GT(Ink(shot, prompt.Label1->geometry(), Background(shot)), 40);
}

}  // namespace
}  // namespace formulaui_test
