// The formula editor driven as a user would: the parameter grid, 测试 with
// the error span selected in GBK text, the insert templates, the colour,
// OK and Cancel, and the help button.
#include <QTextCursor>

#include "FormulaUiTestSupport.h"
#include "formula/MarketLookup.h"
#include "formulaui/TIndexEditorDlg.h"
#include "formulaui/TIndexFunctionDlg.h"
#include "market/MarketRecords.h"
#include "platform/profile/Profile.h"

namespace formulaui_test {
namespace {

using formulaui::TIndexEditorDlg;

// Tests here work on a real editor dialog: they write into its public controls, call the click
// handlers and read the outcome from d.Index(), the status text or the recorded message boxes.
// manager_ is a member and so outlives the dialogs made in a test body, which are given its
// address.
class EditorTest : public FormulaUiTest {
 protected:
  // Column 0 holds the row number and row 0 the headings, so parameters start at cell (1, 1).
  // Number cells are plain text, which lets a test enter things that are not numbers.
  void SetParamRow(TIndexEditorDlg& d, int row, const char* name, const char* min, const char* max, const char* def) {
    d.StringGrid1->SetCell(1, row, Q(name));
    d.StringGrid1->SetCell(2, row, Q(min));
    d.StringGrid1->SetCell(3, row, Q(max));
    d.StringGrid1->SetCell(4, row, Q(def));
  }
  QString Status(const TIndexEditorDlg& d) const { return d.StaticText1->text(); }
  CVxIndexManager manager_;
};

TEST_F(EditorTest, ParameterGridBecomesTheIndicatorsParameters) {
  TIndexEditorDlg d(nullptr, &manager_);
  EXPECT_EQ(d.StringGrid1->Cell(0, 0), Q(" 参数"));
  EXPECT_EQ(d.StringGrid1->Cell(4, 0), Q(" 缺省值"));
  EXPECT_EQ(d.StringGrid1->Cell(0, 16), Q("  16"));
  // Rows may be left empty between parameters; empty number cells read as 0.
  SetParamRow(d, 2, "N", "1", "100", "12");
  SetParamRow(d, 5, "周期_2", "", "", "");
  d.RichEdit1->setPlainText("A:MA(CLOSE,N);");
  ASSERT_TRUE(d.CheckFormula());
  EXPECT_EQ(Status(d), Q("测试通过。"));
  ASSERT_EQ(d.Index().paramCount, 2u);
  EXPECT_STREQ(d.Index().params[0].name, "N");
  EXPECT_EQ(d.Index().params[0].maximum, 100);
  EXPECT_EQ(d.Index().params[0].current, 12);
  EXPECT_EQ(d.Index().params[0].reserved, 1.0);
  EXPECT_EQ(d.Index().params[1].name, GBK("周期_2"));
  EXPECT_EQ(d.Index().params[1].maximum, 0);
  // The grid is refilled from the records, numbered by order.
  EXPECT_EQ(d.StringGrid1->Cell(1, 1), Q("N"));
  EXPECT_EQ(d.StringGrid1->Cell(3, 1), Q("100"));
  EXPECT_EQ(d.StringGrid1->Cell(1, 2), Q("周期_2"));
  EXPECT_EQ(d.StringGrid1->Cell(1, 5), QString());
}

TEST_F(EditorTest, ParameterErrorsNameTheirGridRow) {
  struct Row {
    const char* name;
    const char* min;
    const char* max;
    const char* def;
    const char* status;
  };
  // Each row has one thing wrong: a name that starts with a digit, a forbidden character, M again
  // in lower case, limits in the wrong order, a default outside them, or a text such as 1e1 that C
  // would read as a number and the grid does not.
  const Row rows[] = {
      {"1N", "0", "1", "0", "参数 3 名称错误。参数名称只能由字母、汉字、数字和下划线组成，并且首字符不能为数字。  "},
      {"A-B", "0", "1", "0", "参数 3 名称错误。参数名称只能由字母、汉字、数字和下划线组成，并且首字符不能为数字。  "},
      {"m", "0", "1", "0", "参数 3 名称与已有参数重复，请使用其它名称。  "},
      {"X", "5", "1", "3", "错误。参数 3 的最小值必须小于等于最大值。  "},
      {"X", "1", "5", "9", "错误。参数 3 的缺省值必须介于最小值与最大值之间。  "},
      // A number cell is a number only when all of it is one.
      {"X", "nan", "1", "0", "错误。参数 3 的最小值、最大值和缺省值必须是数字。  "},
      {"X", "0", "inf", "0", "错误。参数 3 的最小值、最大值和缺省值必须是数字。  "},
      {"X", "0", "0x10", "0", "错误。参数 3 的最小值、最大值和缺省值必须是数字。  "},
      {"X", "0", "10", "3,5", "错误。参数 3 的最小值、最大值和缺省值必须是数字。  "},
      {"X", "1e1", "10", "5", "错误。参数 3 的最小值、最大值和缺省值必须是数字。  "},
  };
  for (const Row& r : rows) {
    TIndexEditorDlg d(nullptr, &manager_);
    SetParamRow(d, 1, "M", "0", "10", "5");
    // Row 2 is left empty on purpose: the bad entry is the second parameter but stands in row 3,
    // and the message must say 3.
    SetParamRow(d, 3, r.name, r.min, r.max, r.def);
    d.RichEdit1->setPlainText("A:C;");
    EXPECT_FALSE(d.CheckFormula()) << r.name;
    EXPECT_EQ(Status(d), Q(r.status)) << r.name;
  }
}

TEST_F(EditorTest, TestSelectsTheErrorSpanInGbkText) {
  TIndexEditorDlg d(nullptr, &manager_);
  // Chinese text before the error: its bytes count double in the compiler's
  // position, characters once in the edit.
  d.RichEdit1->setPlainText(Q("{中文注释}\nA:MA(CLOSE,5)+NOSUCHFN;"));
  EXPECT_FALSE(d.CheckFormula());
  EXPECT_FALSE(Status(d).isEmpty());
  EXPECT_NE(Status(d), Q("测试通过。"));
  EXPECT_EQ(d.RichEdit1->textCursor().selectedText(), Q("NOSUCHFN"));
  d.RichEdit1->setPlainText(Q("{中文注释}\nA:MA(CLOSE,5)+1;"));
  EXPECT_TRUE(d.CheckFormula());
  EXPECT_EQ(Status(d), Q("测试通过。"));
  d.RichEdit1->clear();
  EXPECT_FALSE(d.CheckFormula());
  EXPECT_EQ(Status(d), Q("指标公式不能为空。"));
}

// Knows every code, so cross-instrument references compile.
class AnyInstrument : public MarketLookup {
 public:
  // Registers itself for the whole process; the destructor clears the registration without
  // restoring an earlier one. So one instance at a time, and it must outlive the compiling that
  // relies on it.
  AnyInstrument() { SetMarketLookup(this); }
  ~AnyInstrument() override { SetMarketLookup(nullptr); }
  const STKNAME* FindSecurityInMarket(const char*, int) override { return &name_; }
  const STKNAME* FindSecurityFromMarket(const char*, int&) override { return &name_; }
  COLORREF SchemeColour(int) override { return 0; }

 private:
  STKNAME name_{};
};

TEST_F(EditorTest, TestSaysThatReferencesWereNotEvaluated) {
  AnyInstrument market;
  TIndexEditorDlg d(nullptr, &manager_);
  d.RichEdit1->setPlainText("A:\"SH000001$CLOSE\"-CLOSE;");
  ASSERT_TRUE(d.CheckFormula());
  EXPECT_TRUE(Status(d).startsWith(Q("测试通过。")));
  EXPECT_TRUE(Status(d).contains(Q("未计算"))) << Status(d).toStdString();
  // The same dialog now checks a formula without a reference: the note about values not computed
  // must not linger from the first check.
  d.RichEdit1->setPlainText("A:CLOSE;");
  ASSERT_TRUE(d.CheckFormula());
  EXPECT_EQ(Status(d), Q("测试通过。"));
}

TEST_F(EditorTest, InsertFunctionEntersTheTemplateAtTheCaret) {
  struct Row {
    int category;
    const char* name;
    const char* before;
    const char* after;  // '|' marks the caret
  };
  const Row rows[] = {
      {8, "MA", "A:", "A:MA(|,)"},
      {4, "REFLINE", "", "REFLINE:|;"},
      {4, "COLORSTICK", "A:C", "A:C,COLORSTICK|"},
      {9, "\"\"", "A:", "A:\"|$\""},
  };
  for (const Row& r : rows) {
    TIndexEditorDlg d(nullptr, &manager_);
    d.RichEdit1->setPlainText(r.before);
    d.RichEdit1->moveCursor(QTextCursor::End);
    // The answer is queued before Button4Click opens the dialog. It picks the category first,
    // since the function list depends on it, then the entry whose text before the first space is
    // the name.
    Answer<formulaui::TIndexFunctionDlg>("TIndexFunctionDlg", IDOK, [&](formulaui::TIndexFunctionDlg& f) {
      f.ListBox1->setCurrentRow(r.category);
      for (int i = 0; i < f.ListBox2->count(); ++i) {
        if (f.ListBox2->item(i)->text().section(' ', 0, 0) == Q(r.name)) f.ListBox2->setCurrentRow(i);
      }
    });
    d.Button4Click();
    QString shown = d.RichEdit1->toPlainText();
    // Puts the caret into the text itself, so one comparison checks both: A:MA(,) with the caret
    // at 5 becomes A:MA(|,).
    shown.insert(d.RichEdit1->textCursor().position(), '|');
    EXPECT_EQ(shown, Q(r.after)) << r.name;
  }
}

TEST_F(EditorTest, InsertColourEntersBlueGreenRed) {
  TIndexEditorDlg d(nullptr, &manager_);
  d.RichEdit1->setPlainText("A:C");
  d.RichEdit1->moveCursor(QTextCursor::End);
  // Two answers are queued, one for each of the first two clicks. The colour is written as the hex
  // of the COLORREF, blue first: red 12, green 34 and blue 56 become 563412.
  driver().CommonDialogs().AnswerColour(RGB(0x12, 0x34, 0x56));
  driver().CommonDialogs().AnswerColour(std::nullopt);
  d.Button5Click();
  d.Button5Click();  // cancelled: nothing entered
  EXPECT_EQ(d.RichEdit1->toPlainText(), Q("A:C,COLOR563412"));
  // Only while the formula tab is shown.
  d.TabControl1->setCurrentIndex(1);
  d.Button5Click();
  EXPECT_EQ(driver().CommonDialogs().ColourRequests().size(), 2u);
}

TEST_F(EditorTest, OkChecksTheNameThenTakesTheFields) {
  manager_.AddGroup(std::make_unique<CVxIndexGroup>("G"));
  manager_.first->AddIndex(MakeDefinition("MACD", "A:C;"));
  TIndexEditorDlg d(nullptr, &manager_);
  d.RichEdit1->setPlainText("A:MA(C,5);");
  // A refused OK shows a message box, so its answer is queued before the click. The formula is
  // valid, which leaves the name as the reason: first empty, then macd, which clashes with MACD in
  // the group despite its case.
  dialogs().AnswerBox(IDOK);
  d.Button1Click();
  dialogs().AnswerBox(IDOK);
  d.Edit1->setText("macd");
  d.Button1Click();
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[0], "请指定指标的名称。  ");
  EXPECT_EQ(BoxTexts()[1], "指标名称已被占用，请使用其它名称。  ");
  EXPECT_EQ(dialogs().Boxes()[0].caption, "错误");
  EXPECT_NE(d.result(), IDOK);

  d.Edit1->setText(Q("新指标"));
  d.Edit2->setText(Q("说明"));
  d.CheckBox1->setChecked(true);
  d.Edit3->setText("Secret");
  d.RadioButton2->setChecked(true);
  d.CheckBox2->setChecked(true);
  d.Memo1->setPlainText(Q("用法"));
  // No box answer is queued now because none should appear. Texts go from Unicode to GBK on their
  // way into the index.
  d.Button1Click();
  EXPECT_EQ(d.result(), IDOK);
  const CVxIndex& i = d.Index();
  EXPECT_EQ(std::string(i.name), GBK("新指标"));
  EXPECT_EQ(std::string(i.description), GBK("说明"));
  EXPECT_STREQ(i.password, "Secret");
  // CheckBox1 gives the protected flag, RadioButton2 the overlay pane and CheckBox2 the relative
  // overlay.
  EXPECT_EQ(i.flags & 0x1F, kIndexProtected | kIndexPaneOverlay | kIndexRelativeOverlay);
  EXPECT_EQ(std::string(i.Usage()), GBK("用法"));
  EXPECT_NE(i.variables, nullptr);  // compiled
}

TEST_F(EditorTest, AnExistingIndicatorKeepsItsName) {
  auto existing = MakeDefinition("KDJ", "K1:C;", kIndexPaneMain | kIndexProtected);
  std::strcpy(existing->password, "pw");
  AddParam(*existing, "N", 1, 100, 9);
  TIndexEditorDlg d(nullptr, &manager_);
  d.SetIndex(*existing);
  EXPECT_FALSE(d.Edit1->isEnabled());
  EXPECT_TRUE(d.Edit3->isEnabled());
  EXPECT_TRUE(d.RadioButton3->isChecked());
  EXPECT_TRUE(d.CheckBox2->isHidden());
  EXPECT_EQ(d.StringGrid1->Cell(4, 1), Q("9"));
  // Turning protection off locks the password edit, and OK then drops the old password together
  // with the flag.
  d.CheckBox1->setChecked(false);
  EXPECT_FALSE(d.Edit3->isEnabled());
  d.Button1Click();
  EXPECT_EQ(d.result(), IDOK);
  EXPECT_STREQ(d.Index().name, "KDJ");
  EXPECT_STREQ(d.Index().password, "");
  EXPECT_EQ(d.Index().flags & kIndexProtected, 0u);
}

// A formula refused by 测试 or by 确定 clears the edited copy; the OK after
// the mend still stores the indicator under its name and in its own store.
TEST_F(EditorTest, AnExistingIndicatorKeepsItsNameAndStoreAfterARefusedCheck) {
  for (const bool refusedByOk : {true, false}) {
    auto existing = MakeDefinition("KDJ", "K1:C;", kIndexSystem | kIndexPaneMain);
    TIndexEditorDlg d(nullptr, &manager_);
    d.SetIndex(*existing);
    d.RichEdit1->setPlainText("K1:C+;");
    if (refusedByOk) {
      d.Button1Click();
    } else {
      EXPECT_FALSE(d.CheckFormula());
    }
    EXPECT_NE(d.result(), IDOK);
    d.RichEdit1->setPlainText("K1:C*2;");
    d.Button1Click();
    ASSERT_EQ(d.result(), IDOK) << refusedByOk;
    EXPECT_STREQ(d.Index().name, "KDJ") << refusedByOk;
    // The refused check emptied the edited index, so the name, pane and system flag seen here must
    // come from values kept apart from it.
    EXPECT_EQ(d.Index().flags & (kIndexSystem | kIndexPaneMask), kIndexSystem | kIndexPaneMain) << refusedByOk;
    EXPECT_STREQ(d.Index().Formula(), "K1:C*2;") << refusedByOk;
  }
}

TEST_F(EditorTest, PopupMenuEnablesWhatApplies) {
  TIndexEditorDlg d(nullptr, &manager_);
  d.PopupMenu1Popup();
  EXPECT_FALSE(d.N1->isEnabled());
  EXPECT_FALSE(d.N8->isEnabled());
  d.RichEdit1->setPlainText("A:C;");
  // Enabled states are worked out when the menu opens, so the handler is called again after a
  // change of text or selection.
  d.PopupMenu1Popup();
  EXPECT_TRUE(d.N8->isEnabled());
  EXPECT_FALSE(d.N6->isEnabled());
  d.RichEdit1->selectAll();
  d.PopupMenu1Popup();
  EXPECT_FALSE(d.N8->isEnabled());
  EXPECT_TRUE(d.N3->isEnabled());
  d.N6->trigger();
  EXPECT_TRUE(d.RichEdit1->toPlainText().isEmpty());
}

TEST_F(EditorTest, HelpOpensTheConfiguredAddressThroughTheUrlService) {
  TIndexEditorDlg d(nullptr, &manager_);
  d.Button6Click();  // no address set: said so
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "未设置该项的网址。  ");
  // The address is read at the click: the same dialog sees the new value without being made again.
  WritePrivateProfileString("Formula", "HelpUrl", "calc.exe & rm -rf /", "..\\cfg\\Setting.ini");
  d.Button6Click();  // not a web address: never reaches a shell
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[1], "无法启动浏览器。  ");
  WritePrivateProfileString("Formula", "HelpUrl", "https://help.example/formula", "..\\cfg\\Setting.ini");
  d.Button6Click();
  EXPECT_EQ(BoxTexts().size(), 2u);
  const auto& events = driver().Shell().Events();
  // A single event means that the refused value was not handed on.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, platform::ShellRecorder::Kind::kUrl);
  EXPECT_EQ(events[0].target, "https://help.example/formula");
}

}  // namespace
}  // namespace formulaui_test
