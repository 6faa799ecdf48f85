// The parameter, reference-line and prompt dialogs.
#include "FormulaUiTestSupport.h"
#include "formulaui/DialogKit.h"
#include "formulaui/TIndexParamDlg.h"
#include "formulaui/TIndexRefLineDlg.h"
#include "formulaui/TInputTextDlg.h"

namespace formulaui_test {
namespace {

using formulaui::TIndexParamDlg;
using formulaui::TIndexRefLineDlg;
using formulaui::TInputTextDlg;

// The tests build small definitions in memory, construct a dialog on them without running it
// modally, set its entries and call the button handlers directly. They then read the dialog's
// result, the recorded message boxes and, where it matters, the definition itself. An answer to a
// message box has to be queued before the click that raises it.
class ParamDialogTest : public FormulaUiTest {};

TEST_F(ParamDialogTest, WithoutParametersOnlyOkIsShown) {
  auto ind = MakeDefinition("OBV", "A:C;");
  TIndexParamDlg d(nullptr, ind.get(), 8);
  EXPECT_EQ(d.windowTitle(), Q("OBV 指标参数（日线）"));
  EXPECT_EQ(d.Label[0]->text(), Q("此指标无需设置参数。"));
  EXPECT_FALSE(d.Label[0]->isHidden());
  EXPECT_TRUE(d.Edit[0]->isHidden());
  EXPECT_TRUE(d.Button2->isHidden());
  EXPECT_TRUE(d.Button3->isHidden());
  EXPECT_TRUE(d.Memo1->isHidden());
  // QRect's bottom() is the last row inside the rectangle, hence the + 1 before the gap of 8. A
  // label at y 10 with height 12 has bottom 21, so the button starts at 30.
  EXPECT_EQ(d.Button1->y(), d.Label[0]->geometry().bottom() + 1 + 8);
  EXPECT_EQ(d.Button1->x() + d.Button1->width() / 2, d.width() / 2 - 1);
  d.Button1Click();
  EXPECT_EQ(d.result(), IDOK);
}

TEST_F(ParamDialogTest, SixteenParametersInTwoColumns) {
  auto ind = MakeDefinition("MANY", "A:C;");
  for (int i = 0; i < 16; ++i) AddParam(*ind, ("P" + std::to_string(i + 1)).c_str(), 0, 100, i);
  // The current value differs from the default of 15, so the entry shows which of the two the
  // dialog loads.
  ind->params[15].current = 2.5;
  ind->SetUsage("how to");
  TIndexParamDlg d(nullptr, ind.get(), 13);
  EXPECT_EQ(d.windowTitle(), Q("MANY 指标参数（120分）"));
  EXPECT_EQ(d.ParamCount(), 16);
  EXPECT_EQ(d.Label[1]->text(), Q("P2:"));
  EXPECT_EQ(d.Edit[15]->text(), Q("2.5"));
  EXPECT_LT(d.Edit[0]->x(), d.Edit[1]->x());  // odd left, even right
  EXPECT_EQ(d.Edit[14]->y(), d.Edit[15]->y());
  // The left entries start 3 pixels after the widest of all sixteen labels, including those of the
  // right column, so no caption can run into its entry.
  EXPECT_EQ(
      d.Edit[0]->x(), d.Label[0]->x() + 3 + [&] {
        int w = 0;
        for (int i = 0; i < 16; ++i) w = std::max(w, d.Label[i]->width());
        return w;
      }());
  // The check box follows the last row of entries; the memo and the button below are placed in
  // turn from the control above them.
  EXPECT_EQ(d.CheckBox1->y(), d.Edit[14]->geometry().bottom() + 1 + 11);
  EXPECT_EQ(d.Memo1->y(), d.CheckBox1->y() + 27);
  EXPECT_EQ(d.Memo1->toPlainText(), Q("how to"));
  EXPECT_EQ(d.Button1->y(), d.Memo1->geometry().bottom() + 1 + 8);
  d.Button1Click();
  EXPECT_EQ(d.result(), IDOK);
  EXPECT_EQ(d.ParamValue(15), 2.5);
}

TEST_F(ParamDialogTest, RangeCheckAsksAndFixes) {
  auto ind = MakeDefinition("RSI", "A:C;");
  AddParam(*ind, "N", 1, 100, 14);
  AddParam(*ind, "M", -5, 5, 0);
  {
    TIndexParamDlg d(nullptr, ind.get(), 8);
    d.Edit[0]->setText("0");
    // Yes means the user wants to correct the entry, so the dialog stays open and the text stays
    // "0". The message counts parameters from 1, so it names the entry at index 0.
    dialogs().AnswerBox(IDYES);
    d.Button1Click();
    EXPECT_NE(d.result(), IDOK);
    EXPECT_EQ(BoxTexts().back(), "参数 1 超出了允许的取值范围，是否进行修改？如果点击“否”程序将自动修正。");
    EXPECT_EQ(dialogs().Boxes().back().caption, "警告");
    // No: the entry takes the nearest bound.
    d.Edit[1]->setText("0");
    // The same "0" is asked about again, since Yes changed nothing. No raises it to the minimum 1,
    // while 0 for M lies within -5 to 5 and passes.
    dialogs().AnswerBox(IDNO);
    d.Button1Click();
    EXPECT_EQ(d.Edit[0]->text(), Q("1"));
    EXPECT_EQ(d.result(), IDOK);
    EXPECT_EQ(d.ParamValue(0), 1);
    EXPECT_EQ(d.ParamValue(1), 0);
  }
  TIndexParamDlg d(nullptr, ind.get(), 8);
  // An empty entry is refused outright, with no offer to correct it as for a value out of range.
  d.Edit[1]->setText("");
  d.Button1Click();
  EXPECT_EQ(BoxTexts().back(), "参数值不能留空。  ");
  EXPECT_NE(d.result(), IDOK);
  d.Edit[0]->setText("250");
  // The second bound: 250 is brought down to the maximum 100.
  dialogs().AnswerBox(IDNO);
  d.Edit[1]->setText("3");
  d.Button1Click();
  EXPECT_EQ(d.Edit[0]->text(), Q("100"));
}

// An entry is a value only when all of it is a number: "3,5" is no 3, and
// "nan", "inf" or "0x10" no value at all. The entry keeps its text and the
// focus, the dialog stays open.
TEST_F(ParamDialogTest, EntriesTakeOnlyPlainNumbers) {
  auto ind = MakeDefinition("RSI", "A:C;");
  AddParam(*ind, "N", 1, 100, 14);
  for (const char* typed : {"3,5", "nan", "inf", "-inf", "0x10", "1e2", "250x", "+-5", "++5", "5 5", "abc"}) {
    SCOPED_TRACE(typed);
    TIndexParamDlg d(nullptr, ind.get(), 8);
    d.Edit[0]->setText(typed);
    dialogs().AnswerBox(IDNO);  // a range question, were there one
    d.Button1Click();
    EXPECT_NE(d.result(), IDOK);
    ASSERT_FALSE(dialogs().Boxes().empty());
    EXPECT_EQ(BoxTexts().back(), "参数值必须是数字。  ");
    EXPECT_EQ(dialogs().Boxes().back().caption, "错误");
    EXPECT_EQ(d.Edit[0]->text(), Q(typed));
    // Boxes left from this entry would otherwise satisfy the check that the next one raised a box.
    dialogs().Clear();
  }
  TIndexParamDlg d(nullptr, ind.get(), 8);
  d.Edit[0]->setText("-0.5");  // a plain number out of range is still asked about
  dialogs().AnswerBox(IDNO);
  d.Button1Click();
  EXPECT_EQ(d.Edit[0]->text(), Q("1"));
  EXPECT_EQ(d.result(), IDOK);
}

// The entries take a number as the formula editor's parameter cells do:
// blanks around it and a leading sign are no reason to refuse it.
TEST_F(ParamDialogTest, EntriesReadNumbersAsTheEditorsCellsDo) {
  auto ind = MakeDefinition("RSI", "A:C;");
  // The range includes negative values so that -3 is accepted without a range question and only
  // the reading of the number is tested.
  AddParam(*ind, "N", -100, 100, 14);
  const struct {
    const char* typed;
    double value;
  } rows[] = {{" 5", 5}, {"5 ", 5}, {"+5", 5}, {" +7.5 ", 7.5}, {"-3", -3}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.typed);
    double cell = 0;
    // The same text goes through the editor's cell reader and then the dialog, and both must give
    // the value of the row.
    ASSERT_TRUE(formulaui::CellNumber(Q(r.typed), &cell));
    EXPECT_EQ(cell, r.value);
    TIndexParamDlg d(nullptr, ind.get(), 8);
    d.Edit[0]->setText(Q(r.typed));
    d.Button1Click();
    EXPECT_TRUE(dialogs().Boxes().empty());
    EXPECT_EQ(d.result(), IDOK);
    EXPECT_EQ(d.ParamValue(0), r.value);
    dialogs().Clear();
  }
  TIndexParamDlg d(nullptr, ind.get(), 8);
  // Blanks alone count as an empty entry, not as a malformed number, so the other message appears.
  d.Edit[0]->setText("   ");
  d.Button1Click();
  ASSERT_FALSE(dialogs().Boxes().empty());
  EXPECT_EQ(BoxTexts().back(), "参数值不能留空。  ");
}

TEST_F(ParamDialogTest, RestoreDefaultsThenCancelLeavesTheIndicator) {
  auto ind = MakeDefinition("KDJ", "A:C;");
  AddParam(*ind, "N", 1, 100, 9);
  ind->params[0].current = 20;
  TIndexParamDlg d(nullptr, ind.get(), 8);
  EXPECT_EQ(d.Edit[0]->text(), Q("20"));
  // Restoring writes the default 9 into the entry only. The definition still holds 20, which is
  // why Cancel has nothing to undo.
  d.Button3Click();
  EXPECT_EQ(d.Edit[0]->text(), Q("9"));
  d.Button2->click();
  EXPECT_EQ(d.result(), IDCANCEL);
  EXPECT_EQ(ind->params[0].current, 20);
}

TEST(RefLineCell, ReadsTheLeadingNumber) {
  struct Row {
    const char* cell;
    bool found;
    double value;
    int decimals;
  };
  // Characters before the number are skipped and reading stops at the first one that cannot
  // continue it: "+1.2.3" gives 1.2 and "5-3" gives 5. Decimals are counted as typed, so "-12.50"
  // has two. A lone sign or point already counts as a number, namely 0, whereas "abc" and an empty
  // cell give no line.
  const Row rows[] = {
      {"x-12.50y", true, -12.5, 2}, {". 5", true, 0, 0}, {"-", true, 0, 0},        {"", false, 0, 0},
      {"abc", false, 0, 0},         {"80", true, 80, 0}, {"+1.2.3", true, 1.2, 1}, {"5-3", true, 5, 0},
  };
  for (const Row& r : rows) {
    const auto line = formulaui::ParseRefLineCell(r.cell);
    ASSERT_EQ(line.has_value(), r.found) << r.cell;
    if (!line) continue;
    EXPECT_EQ(line->value, r.value) << r.cell;
    EXPECT_EQ(line->decimals, r.decimals) << r.cell;
  }
}

class RefLineDialogTest : public FormulaUiTest {};

TEST_F(RefLineDialogTest, GridsShowAndReplaceTheLines) {
  auto ind = MakeDefinition("RSI", "A:C;REFLINE:20,80;");
  ASSERT_EQ(ind->refLineCount, 2);
  TIndexRefLineDlg d(nullptr, ind.get());
  EXPECT_EQ(d.StringGrid1->Cell(0, 0), Q(" 序号"));
  EXPECT_EQ(d.StringGrid1->Cell(1, 0), Q(" 值"));
  EXPECT_EQ(d.StringGrid1->Cell(0, 1), Q("   1"));
  EXPECT_EQ(d.StringGrid2->Cell(0, 2), Q("  10"));
  EXPECT_EQ(d.StringGrid1->Cell(1, 2), Q("80"));
  d.StringGrid1->SetCell(1, 1, "x-12.50y");
  d.StringGrid1->SetCell(1, 2, "-12.5");  // the same value: one line
  // A lone minus reads as 0, so this last row adds a line at 0.
  d.StringGrid2->SetCell(1, 8, "-");
  d.Button1Click();
  EXPECT_EQ(d.result(), IDOK);
  ASSERT_EQ(ind->refLineCount, 2);
  EXPECT_EQ(ind->refLines[0].value, -12.5);
  // Of the two equal values the first one stays, with its two decimals; the later "-12.5" would
  // have given one.
  EXPECT_EQ(ind->refLines[0].decimals, 2);
  EXPECT_EQ(ind->refLines[1].value, 0);
  // All empty: no lines.
  TIndexRefLineDlg empty(nullptr, ind.get());
  // Row 0 holds the headings, so clearing starts at row 1.
  for (auto* g : {empty.StringGrid1, empty.StringGrid2})
    for (int r = 1; r <= 8; ++r) g->SetCell(1, r, "");
  empty.Button1Click();
  EXPECT_EQ(ind->refLineCount, 0);
}

class PromptTest : public FormulaUiTest {};

TEST_F(PromptTest, ModesShapeTheEntry) {
  TInputTextDlg d(nullptr);
  EXPECT_EQ(d.Label1->text(), Q("请输入:"));
  EXPECT_TRUE(d.CheckBox1->isChecked());
  EXPECT_TRUE(d.CheckBox1->isHidden());
  // Leftover text shows that SetPrompt empties the entry, so an earlier input cannot turn up in a
  // password prompt.
  d.Edit1->setText("old");
  d.SetPrompt("输入密码", "请输入指标 MACD 的密码:", "所有加密指标均使用此密码", TInputTextDlg::kPassword, 31);
  EXPECT_EQ(d.windowTitle(), Q("输入密码"));
  EXPECT_TRUE(d.Edit1->text().isEmpty());
  EXPECT_EQ(d.Edit1->echoMode(), QLineEdit::Password);
  EXPECT_EQ(d.Edit1->maxLength(), 31);
  EXPECT_FALSE(d.CheckBox1->isHidden());
  EXPECT_EQ(d.CheckBox1->text(), Q("所有加密指标均使用此密码"));
  // Reuses the dialog to show that nothing of the password mode remains. A null caption hides the
  // check box again, and -1 lifts the limit of 31, so 200 characters fit.
  d.SetPrompt("任意分钟技术分析", "请输入分钟数:", nullptr, TInputTextDlg::kPlainText, -1);
  EXPECT_EQ(d.Edit1->echoMode(), QLineEdit::Normal);
  EXPECT_TRUE(d.CheckBox1->isHidden());
  d.Edit1->setText(QString(200, 'x'));
  EXPECT_EQ(d.Edit1->text().size(), 200);
  // Without an entry the dialog is a plain message, and OK still closes it.
  d.SetPrompt("提示", "没有输入", nullptr, TInputTextDlg::kNoEntry, 10);
  EXPECT_TRUE(d.Edit1->isHidden());
  d.Button1->click();
  EXPECT_EQ(d.result(), IDOK);
}

}  // namespace
}  // namespace formulaui_test
