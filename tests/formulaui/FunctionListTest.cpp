// The function list: the editor's own symbols, the category filter, the
// list lines and the call templates, and the dialog that shows them.
#include "FormulaUiTestSupport.h"
#include "formulaui/EditorSymbolTable.h"
#include "formulaui/TIndexFunctionDlg.h"
#include "platform/text/GbkText.h"

namespace formulaui_test {
namespace {

using formulaui::FunctionListLines;
using formulaui::TemplateFor;

// The loop below runs to a fixed 43, so the count is asserted first: with fewer rows it would
// index past the table.
TEST(EditorSymbolTable, HoldsFortyThreeRowsWithTheirCategoriesAndHelp) {
  ASSERT_EQ(formulaui::EditorSymbolCount(), 43u);
  int drawing = 0, operators = 0;
  for (std::uint32_t i = 0; i < 43; ++i) {
    const BuiltinFunction& s = formulaui::EditorSymbolAt(i);
    // A null evaluator is what tells an editor symbol from a built-in; the lookup of MA further
    // down relies on the same difference.
    EXPECT_EQ(s.evaluator, nullptr);
    EXPECT_NE(std::string(s.help).find("。"), std::string::npos) << s.name;
    (s.category == 4 ? drawing : operators) += 1;
    // The tally above puts whatever is not 4 among the operators, so without this check a stray
    // category would be counted as 9.
    EXPECT_TRUE(s.category == 4 || s.category == 9) << s.name;
  }
  EXPECT_EQ(drawing, 28);
  EXPECT_EQ(operators, 15);
  BuiltinFunction f{};
  // Asked for in lower case, because the lookup has to ignore case.
  ASSERT_TRUE(formulaui::FindFormulaSymbol("stickline", &f));
  EXPECT_EQ(f.maxArgs, 5);
  ASSERT_TRUE(formulaui::FindFormulaSymbol("MA", &f));  // a built-in first
  EXPECT_NE(f.evaluator, nullptr);
  EXPECT_FALSE(formulaui::FindFormulaSymbol("NOSUCH", &f));
}

TEST(EditorSymbolTable, CategoriesFilterTheList) {
  const std::vector<std::string> operators = FunctionListLines(9);
  ASSERT_EQ(operators.size(), 15u);  // no built-in has category 9
  EXPECT_EQ(FunctionListLines(0).size(), BuiltinFunctionCount() + 43u);
  // Category 0 means the whole list, so the sum starts at 1. A function left out of every
  // category, or listed under two, would upset the total.
  std::size_t perCategory = 0;
  for (int c = 1; c < formulaui::kFunctionCategoryCount; ++c) perCategory += FunctionListLines(c).size();
  EXPECT_EQ(perCategory, FunctionListLines(0).size());
  // Name padded to 16 bytes, then the first help line; sorted ignoring case.
  const std::vector<std::string> all = FunctionListLines(0);
  // The blank after MA keeps MAX and other longer names out, and rfind from position 0 matches at
  // the start of a line only.
  const auto ma = std::find_if(all.begin(), all.end(), [](const std::string& l) { return l.rfind("MA ", 0) == 0; });
  ASSERT_NE(ma, all.end());
  EXPECT_EQ(ma->substr(0, 16), "MA              ");
  EXPECT_EQ(ma->find('\n'), std::string::npos);
  EXPECT_LE(ma->size(), 16u + 47u);
  EXPECT_EQ(formulaui::FunctionNameOfLine(*ma), "MA");
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
    return platform::GbkFoldCase(a) < platform::GbkFoldCase(b);
  }));
}

TEST(EditorSymbolTable, TemplatesPlaceTheCaret) {
  struct Row {
    const char* name;
    int maxArgs;
    const char* text;
    int caretBack;
  };
  // caretBack counts characters back from the end of the inserted text. For MA(,) 2 steps back lie
  // between the bracket and the comma, where the first argument goes; for ISSTOCK('') they lie
  // between the quotes. A call gets maxArgs - 1 commas, so DRAWSL with 5 has four.
  const Row rows[] = {
      {"MA", 2, "MA(,)", 2},
      {"REFLINE", 0, "REFLINE:;", 1},
      {"DRAWTEXT", 3, "DRAWTEXT(,,'')", 5},
      {"ISSTOCK", 1, "ISSTOCK('')", 2},
      {"FILLRGN", 3, "FILLRGN(,,)", 3},
      {"DRAWBKBMP", 2, "DRAWBKBMP(,'')", 4},
      {"DRAWSL", 5, "DRAWSL(,,,,)", 5},
      {"COLOR", 0, ",COLOR", 0},
      {"<=", 0, "<=", 0},
      {"()", 0, "()", 1},
      {"{}", 0, "{}", 1},
      {"\"\"", 0, "\"$\"", 2},
      {"AND", 0, " AND ", 0},
      {"MAX", 2, "MAX(,)", 2},
      {"CLOSE", 0, "CLOSE", 0},
      {"IF", 3, "IF(,,)", 3},
      {"ABS", 1, "ABS()", 1},
      {"", 0, "", 0},
  };
  for (const Row& r : rows) {
    const formulaui::InsertTemplate t = TemplateFor(r.name, r.maxArgs);
    EXPECT_EQ(t.text, r.text) << r.name;
    EXPECT_EQ(t.caretBack, r.caretBack) << r.name;
  }
}

// The base fixture creates the Qt application and the test driver before the body runs, and the
// dialog, a local of the body, is gone before TearDown drops the driver.
class FunctionDialogTest : public FormulaUiTest {};

TEST_F(FunctionDialogTest, OperatorCategoryShowsFifteenRowsAndTheirHelp) {
  formulaui::TIndexFunctionDlg dialog(nullptr);
  // It opens on the first category with every function listed.
  EXPECT_EQ(dialog.ListBox1->currentRow(), 0);
  EXPECT_EQ(static_cast<std::size_t>(dialog.ListBox2->count()), FunctionListLines(0).size());
  EXPECT_EQ(dialog.ListBox1->count(), 11);
  EXPECT_EQ(dialog.ListBox1->item(9)->text(), Q("运算符"));
  // Rows of ListBox1 correspond to category numbers: row 0 lists everything and row 9 the
  // operators. Changing the row has to refill ListBox2 by itself, as nothing else here asks for
  // it.
  dialog.ListBox1->setCurrentRow(9);
  ASSERT_EQ(dialog.ListBox2->count(), 15);
  // The first line is chosen and its help shown.
  EXPECT_EQ(dialog.ListBox2->currentRow(), 0);
  EXPECT_FALSE(dialog.Memo1->toPlainText().isEmpty());
  // Moves the selection line by line and stops on AND, leaving that row current for the checks
  // below. Were there no such line, the last row would stay selected and they would fail.
  for (int i = 0; i < dialog.ListBox2->count(); ++i) {
    dialog.ListBox2->setCurrentRow(i);
    if (dialog.ListBox2->item(i)->text().startsWith("AND ")) break;
  }
  EXPECT_STREQ(dialog.Selected().name, "AND");
  // The memo carries the whole help text, line break included, while a list line holds the first
  // help line at most.
  EXPECT_EQ(dialog.Memo1->toPlainText(), Q("逻辑与。\n说明：X AND Y，当X、Y均不为0时返回1，否则返回0。"));
}

}  // namespace
}  // namespace formulaui_test
