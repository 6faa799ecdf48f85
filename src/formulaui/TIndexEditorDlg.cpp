/*
 * Runs the dialog that edits one indicator: its name, password, description, pane kind,
 * parameters, formula and usage text. The dialog works on its own copy, index_, which SetIndex
 * fills from an existing indicator and which the test and OK buttons update from the controls.
 * CheckFormula is the gate for both buttons: it reads the parameter grid into index_, then
 * compiles the formula into it and shows the result in the red status line. Button1Click writes
 * the remaining fields only after that check passes, and then closes with IDOK. An existing
 * indicator keeps its name, marked by the disabled name box, and its flags that the dialog does
 * not show.
 */
#include "formulaui/TIndexEditorDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QTextCursor>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>

#include "formula/CVxIndexExpression.h"
#include "formula/FormulaCompiler.h"
#include "formula/IndexFiles.h"
#include "formula/VxIndexManager.h"
#include "formulaui/DialogKit.h"
#include "formulaui/EditorSymbolTable.h"
#include "formulaui/TIndexFunctionDlg.h"
#include "platform/profile/Profile.h"
#include "platform/shell/CommonDialogs.h"
#include "platform/shell/DialogHost.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkQt.h"
#include "platform/text/GbkText.h"

namespace formulaui {
namespace {

// Row 0 holds the headers and column 0 the row numbers, which leaves 16 rows for parameters and 4
// columns to edit.
constexpr int kGridRows = 17;
constexpr int kGridCols = 5;
constexpr std::size_t kParamNameBytes = 31;
constexpr const char* kGridHeaders[kGridCols] = {" 参数", " 名称", " 最小值", " 最大值", " 缺省值"};

// True when the expression, or an argument nested at any depth in its calls, has references. A
// null expression counts as having none, so optional conditions and arguments can be passed in
// unchecked.
bool ExpressionReads(const CVxIndexExpression* e) {
  if (!e) return false;
  if (e->references) return true;
  for (const CVxIndexExpressionFunction* call = e->calls; call; call = call->next)
    for (const CVxIndexFunctionParam* arg = call->args; arg; arg = arg->next)
      if (ExpressionReads(arg)) return true;
  return false;
}

// strnlen stops at the field's size, so a field filled to its last byte without a terminator is
// still read within bounds.
std::string FieldText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

// Looks at the expressions built by the last compilation, so it has a meaningful answer only after
// CompileFormula has succeeded. Both the variables and the drawing statements, with their
// conditions, have to be searched.
bool HasInstrumentReferences(const CVxIndex& indicator) {
  for (const CVxIndexVariable* v = indicator.variables.get(); v; v = v->next.get())
    if (ExpressionReads(v->expression.get())) return true;
  for (const CVxIndexDraw* d = indicator.draws.get(); d; d = d->next.get()) {
    if (ExpressionReads(d->condition.get())) return true;
    for (const auto& arg : d->args)
      if (ExpressionReads(arg.get())) return true;
  }
  return false;
}

// Checks GBK bytes, not characters. An empty name passes, so callers must deal with that case
// first.
bool IsValidParamName(const std::string& name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // A byte from 129 up leads a two-byte character, and its trail byte is consumed here. Trail
    // bytes can fall in the ASCII range, so judging them on their own would reject valid Chinese
    // characters. A lead byte at the very end fails.
    if (c >= 129) {
      if (i + 1 >= name.size()) return false;
      const auto trail = static_cast<unsigned char>(name[++i]);
      if (trail < 64 || trail == 127 || trail == 255) return false;
    } else if (!(std::isalpha(c) || c == '_' || (std::isdigit(c) && i > 0))) {
      // Digits are accepted from the second byte on: "N1" passes, "1N" does not.
      return false;
    }
  }
  return true;
}

// Without a manager the shared one is used. The three handlers at the end are called by hand to
// bring the controls in line with their initial state, so they must follow the Build calls that
// create those controls.
TIndexEditorDlg::TIndexEditorDlg(QWidget* owner, CVxIndexManager* manager)
    : platform::TForm(owner, HandleOf(owner)), manager_(manager ? manager : &IndexManager()) {
  setObjectName("TIndexEditorDlg");
  setWindowTitle(Q("指标编辑器"));
  setFixedSize(648, 462);
  setFont(DialogFont("Tahoma", 12));
  BuildForm();
  BuildGrid();
  BuildPopupMenu();
  CheckBox1Click();
  PaneKindChanged();
  TabControl1Change();
}

void TIndexEditorDlg::BuildForm() {
  Label1 = new QLabel(Q("名称:"), this);
  Label1->setGeometry(10, 12, 40, 16);
  Edit1 = new controls::TXPEdit(this);
  Edit1->setGeometry(50, 9, 150, 21);
  // The limit counts characters, while the stored fields count GBK bytes: 15 Chinese characters
  // take 30 bytes. The texts are therefore cut again when they are stored.
  Edit1->setMaxLength(15);
  CheckBox1 = new controls::TXPCheckBox(this);
  CheckBox1->setText(Q("密码:"));
  CheckBox1->setGeometry(215, 11, 55, 17);
  Edit3 = new controls::TXPEdit(this);
  Edit3->setGeometry(272, 9, 150, 21);
  Edit3->setMaxLength(31);
  Edit3->setEchoMode(QLineEdit::Password);
  Label2 = new QLabel(Q("描述:"), this);
  Label2->setGeometry(10, 40, 40, 16);
  Edit2 = new controls::TXPEdit(this);
  Edit2->setGeometry(50, 37, 372, 21);
  Edit2->setMaxLength(511);
  RadioButton1 = new controls::TXPRadioButton(this);
  RadioButton1->setText(Q("副图"));
  RadioButton1->setGeometry(50, 65, 55, 17);
  // Checked before the toggled signals are connected, so no handler runs yet.
  RadioButton1->setChecked(true);
  RadioButton2 = new controls::TXPRadioButton(this);
  RadioButton2->setText(Q("主图叠加"));
  RadioButton2->setGeometry(110, 65, 80, 17);
  RadioButton3 = new controls::TXPRadioButton(this);
  RadioButton3->setText(Q("主图"));
  RadioButton3->setGeometry(195, 65, 55, 17);
  CheckBox2 = new controls::TXPCheckBox(this);
  CheckBox2->setText(Q("以相对坐标叠加"));
  CheckBox2->setGeometry(265, 65, 120, 17);
  TabControl1 = new controls::TXPTabControl(this);
  TabControl1->addTab(Q("指标公式"));
  TabControl1->addTab(Q("用法说明"));
  TabControl1->setGeometry(10, 90, 380, 22);
  RichEdit1 = new controls::TXPRichEdit(this);
  RichEdit1->setGeometry(10, 112, 380, 288);
  RichEdit1->setAcceptRichText(false);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setFont(DialogFont("Fixedsys", 16));
  Memo1 = new controls::TXPMemo(this);
  // The same rectangle as RichEdit1; TabControl1Change shows one of the two at a time.
  Memo1->setGeometry(10, 112, 380, 288);
  StaticText1 = new QLabel(this);
  StaticText1->setGeometry(10, 405, 628, 16);
  StaticText1->setStyleSheet("color: red");
  Button3 = NewButton(this, "测试(&T)", 10, 428, 75);
  Button4 = NewButton(this, "插入函数(&F)", 92, 428, 90);
  Button5 = NewButton(this, "插入颜色(&C)", 189, 428, 90);
  Button6 = NewButton(this, "帮助(&H)", 286, 428, 75);
  Button1 = NewButton(this, "确定", 486, 428, 72);
  Button1->setDefault(true);
  Button2 = NewButton(this, "取消", 566, 428, 72);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  connect(Button3, &QPushButton::clicked, this, [this] { CheckFormula(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
  connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
  // One switch toggles two buttons and so calls the handler twice; it reads only the current
  // state, so the repeat changes nothing.
  for (auto* r : {RadioButton1, RadioButton2, RadioButton3})
    connect(r, &QRadioButton::toggled, this, [this] { PaneKindChanged(); });
  TabControl1->OnChange = [this](controls::TObject*) { TabControl1Change(); };
}

void TIndexEditorDlg::BuildGrid() {
  StringGrid1 = new controls::TXPStringGrid(this);
  StringGrid1->setGeometry(400, 90, 238, 310);
  StringGrid1->setColumnCount(kGridCols);
  StringGrid1->setRowCount(kGridRows);
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  // The columns add up to 35 + 4 * 48 = 227 pixels and the rows to 17 * 18 = 306, which fits the
  // 238 by 310 grid without scrolling.
  StringGrid1->setColumnWidth(0, 35);
  for (int c = 1; c < kGridCols; ++c) StringGrid1->setColumnWidth(c, 48);
  for (int r = 0; r < kGridRows; ++r) StringGrid1->setRowHeight(r, 18);
  for (int c = 0; c < kGridCols; ++c) StringGrid1->SetCell(c, 0, Q(kGridHeaders[c]));
  for (int r = 1; r < kGridRows; ++r) StringGrid1->SetCell(0, r, QString::number(r).rightJustified(4));
  for (int r = 0; r < kGridRows; ++r) {
    for (int c = 0; c < kGridCols; ++c) {
      // Runs after the captions are set, since only cells that already have an item can be made
      // read-only here.
      QTableWidgetItem* item = StringGrid1->item(r, c);
      if ((r == 0 || c == 0) && item) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
  }
}

void TIndexEditorDlg::BuildPopupMenu() {
  // Connects the action directly to a slot of RichEdit1. The actions belong to the dialog, so they
  // outlive the menu built for each right click.
  auto action = [this](const char* caption, auto slot) {
    auto* a = new QAction(Q(caption), this);
    connect(a, &QAction::triggered, RichEdit1, slot);
    return a;
  };
  N4 = action("撤销(&U)", &QTextEdit::undo);
  N1 = action("剪切(&T)", &QTextEdit::cut);
  N3 = action("复制(&C)", &QTextEdit::copy);
  N5 = action("粘贴(&P)", &QTextEdit::paste);
  // QTextEdit has no slot that deletes just the selection, so this one goes through the cursor.
  N6 = new QAction(Q("删除(&D)"), this);
  connect(N6, &QAction::triggered, this, [this] { RichEdit1->textCursor().removeSelectedText(); });
  N8 = action("全选(&A)", &QTextEdit::selectAll);
  // The request signal is emitted only under this policy; the default one would open Qt's own
  // menu.
  RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(RichEdit1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PopupMenu1Popup();
    QMenu menu(this);
    menu.addActions({N4, N1, N3, N5, N6});
    menu.addSeparator();
    menu.addAction(N8);
    menu.exec(RichEdit1->viewport()->mapToGlobal(at));
  });
}

void TIndexEditorDlg::PopupMenu1Popup() {
  const QTextCursor cursor = RichEdit1->textCursor();
  const bool selection = cursor.hasSelection();
  const int length = static_cast<int>(RichEdit1->toPlainText().size());
  N4->setEnabled(RichEdit1->document()->isUndoAvailable());
  N1->setEnabled(selection);
  N3->setEnabled(selection);
  N6->setEnabled(selection);
  N5->setEnabled(!QApplication::clipboard()->text().isEmpty());
  // Off for an empty text and when everything is already selected: 10 characters with 10 selected
  // leave nothing to add.
  N8->setEnabled(length > 0 && cursor.selectedText().size() != length);
}

// Switches the dialog to editing an existing indicator. The name and flags are kept aside because
// CheckFormula compiles into index_; Button1Click puts them back.
void TIndexEditorDlg::SetIndex(const CVxIndex& indicator) {
  index_.Assign(indicator);
  std::memcpy(keptName_, index_.name, sizeof keptName_);
  keptFlags_ = index_.flags;
  Edit1->setText(platform::QStringFromGbk(FieldText(index_.name, sizeof index_.name)));
  Edit3->setText(platform::QStringFromGbk(FieldText(index_.password, sizeof index_.password)));
  Edit2->setText(platform::QStringFromGbk(FieldText(index_.description, sizeof index_.description)));
  Edit1->setEnabled(false);  // an existing indicator keeps its name
  CheckBox1->setChecked(index_.flags & kIndexProtected);
  // toggled fires only on a change, so the password box is updated by hand in case the tick was
  // already right.
  CheckBox1Click();
  switch (index_.PaneKind()) {
    case kIndexPaneSub:
      RadioButton1->setChecked(true);
      break;
    case kIndexPaneMain:
      RadioButton3->setChecked(true);
      break;
    default:
      RadioButton2->setChecked(true);
      break;
  }
  PaneKindChanged();
  // Must come after PaneKindChanged, which clears this tick for the other pane kinds.
  if (index_.PaneKind() != kIndexPaneSub && index_.PaneKind() != kIndexPaneMain)
    CheckBox2->setChecked(index_.flags & kIndexRelativeOverlay);
  FillParamGrid();
  RichEdit1->setPlainText(platform::QStringFromGbk(index_.Formula()));
  Memo1->setPlainText(platform::QStringFromGbk(index_.Usage()));
}

// Shows the parameters of index_ from row 1 on and blanks the rest: with 2 parameters, rows 3 to
// 16 are emptied.
void TIndexEditorDlg::FillParamGrid() {
  for (int r = 1; r < kGridRows; ++r) {
    const bool used = static_cast<std::uint32_t>(r) <= index_.paramCount;
    const CVxIndexParam& p = index_.params[r - 1];
    StringGrid1->SetCell(1, r, used ? platform::QStringFromGbk(FieldText(p.name, sizeof p.name)) : QString());
    StringGrid1->SetCell(2, r, used ? NumberText(p.minimum) : QString());
    StringGrid1->SetCell(3, r, used ? NumberText(p.maximum) : QString());
    StringGrid1->SetCell(4, r, used ? NumberText(p.defaultValue) : QString());
  }
}

void TIndexEditorDlg::ShowStatus(const QString& text) { StaticText1->setText(text); }

// Rebuilds the parameters of index_ from the grid, stopping at the first bad row with a message.
// After a failure index_ holds just the good rows above that one.
bool TIndexEditorDlg::ReadParams() {
  index_.paramCount = 0;
  char text[160];
  for (int r = 1; r < kGridRows; ++r) {
    const std::string name = platform::GbkTruncate(platform::GbkFromQString(StringGrid1->Cell(1, r)), kParamNameBytes);
    // A row without a name is skipped even if it has numbers, so gaps between rows are allowed.
    if (name.empty()) continue;
    const char* error = nullptr;
    if (!IsValidParamName(name)) {
      error = "参数 %d 名称错误。参数名称只能由字母、汉字、数字和下划线组成，并且首字符不能为数字。  ";
    } else if (index_.FindParam(name.c_str()) >= 0) {
      error = "参数 %d 名称与已有参数重复，请使用其它名称。  ";
    }
    CVxIndexParam p{};
    platform::GbkCopyToField(name, p.name, sizeof p.name);
    // Stops at the first cell that is not a number; the range checks below are then skipped
    // because error is set.
    const bool numbers = CellNumber(StringGrid1->Cell(2, r), &p.minimum) &&
                         CellNumber(StringGrid1->Cell(3, r), &p.maximum) &&
                         CellNumber(StringGrid1->Cell(4, r), &p.defaultValue);
    p.reserved = 1.0;
    p.current = p.defaultValue;
    if (!error && !numbers) error = "错误。参数 %d 的最小值、最大值和缺省值必须是数字。  ";
    if (!error && p.minimum > p.maximum) error = "错误。参数 %d 的最小值必须小于等于最大值。  ";
    // Both limits are allowed values: 1 to 100 accepts a default of 1 or 100.
    if (!error && (p.defaultValue < p.minimum || p.defaultValue > p.maximum))
      error = "错误。参数 %d 的缺省值必须介于最小值与最大值之间。  ";
    if (error) {
      // Each message is a format string with one %d, which takes the grid row; a new message must
      // keep exactly that.
      std::snprintf(text, sizeof text, error, r);
      ShowStatus(Q(text));
      return false;
    }
    index_.AddParam(p);
  }
  return true;
}

std::string TIndexEditorDlg::FormulaGbk() const { return platform::GbkFromQString(RichEdit1->toPlainText()); }

// Tests the parameters and the formula, leaving the compiled result in index_. On a compile error
// the offending text is selected in the editor.
bool TIndexEditorDlg::CheckFormula() {
  if (!ReadParams()) {
    RichEdit1->setFocus();
    return false;
  }
  // Shows the parameters as they were stored, with gaps closed: entries in rows 1 and 3 now stand
  // in rows 1 and 2.
  FillParamGrid();
  RichEdit1->moveCursor(QTextCursor::Start);
  RichEdit1->setFocus();
  const std::string text = FormulaGbk();
  if (text.empty()) {
    ShowStatus(Q("指标公式不能为空。"));
    return false;
  }
  ShowStatus(QString());
  if (CompileFormula(&index_, text.c_str(), false)) {
    // The test has no bars of the referenced instruments: say so rather
    // than pass values that were never read.
    ShowStatus(HasInstrumentReferences(index_) ? Q("测试通过。跨品种引用的数据在图表中取得，测试时未计算。")
                                               : Q("测试通过。"));
    return true;
  }
  char error[kIndexErrorSize];
  std::int32_t pos = 0, length = 0;
  index_.GetError(error, &pos, &length);
  ShowStatus(platform::QStringFromGbk(FieldText(error, sizeof error)));
  // The compiler was given GBK bytes, while the text cursor counts UTF-16 units: a Chinese
  // character is two of the former and one of the latter. The span has to be converted before it
  // can be selected.
  const EditSpan span = GbkSpanInText(RichEdit1->toPlainText(), pos, length);
  QTextCursor cursor = RichEdit1->textCursor();
  cursor.setPosition(span.start);
  // KeepAnchor leaves the anchor at the start, which turns the move into a selection.
  cursor.setPosition(span.start + span.length, QTextCursor::KeepAnchor);
  RichEdit1->setTextCursor(cursor);
  return false;
}

// The focus moves after the modal message has closed. Returning void lets callers write "return
// Warn(...)".
void TIndexEditorDlg::Warn(const char* text, QWidget* focus) {
  MessageBox(Handle(), text, "错误", MB_OK | MB_ICONWARNING | MB_TOPMOST);
  focus->setFocus();
}

void TIndexEditorDlg::Button1Click() {
  // The name as it will be stored: a longer one would be cut and could then
  // collide with a name already taken.
  const std::string name = platform::GbkTruncate(platform::GbkFromQString(Edit1->text()), kIndexNameSize - 1);
  // The box is enabled only for a new indicator. An existing one would find its own name in the
  // manager and be refused.
  if (Edit1->isEnabled()) {
    if (name.empty()) return Warn("请指定指标的名称。  ", Edit1);
    if (manager_->FindIndex(name.c_str())) return Warn("指标名称已被占用，请使用其它名称。  ", Edit1);
  }
  // On failure the dialog stays open, with the status line telling why.
  if (!CheckFormula()) return;
  if (Edit1->isEnabled()) {
    platform::GbkCopyToField(name, index_.name, sizeof index_.name);
  } else {
    std::memcpy(index_.name, keptName_, sizeof index_.name);
  }
  // The bits the dialog shows are set below, the compiler sets its own; the
  // rest (the store it belongs to) are the definition's.
  constexpr std::uint32_t kShownOrCompiled = kIndexPaneMask | kIndexProtected | kIndexRelativeOverlay | kIndexLookAhead;
  // Only adds bits, and none of the masked ones, so an old pane kind or look-ahead mark cannot
  // return this way.
  index_.flags |= keptFlags_ & ~kShownOrCompiled;
  platform::GbkCopyToField(platform::GbkFromQString(Edit2->text()), index_.description, sizeof index_.description);
  const bool protect = CheckBox1->isChecked();
  // Without protection an empty password is stored, even if the disabled box still holds text.
  platform::GbkCopyToField(protect ? platform::GbkFromQString(Edit3->text()) : std::string(), index_.password,
                           sizeof index_.password);
  index_.flags = protect ? index_.flags | kIndexProtected : index_.flags & ~kIndexProtected;
  const std::uint32_t kind = RadioButton1->isChecked()   ? kIndexPaneSub
                             : RadioButton3->isChecked() ? kIndexPaneMain
                                                         : kIndexPaneOverlay;
  // The pane kind is a value inside a mask, so the old one is cleared first; or-ing alone could
  // mix two kinds.
  index_.flags = (index_.flags & ~kIndexPaneMask) | kind;
  if (kind == kIndexPaneOverlay)
    index_.flags =
        CheckBox2->isChecked() ? index_.flags | kIndexRelativeOverlay : index_.flags & ~kIndexRelativeOverlay;
  const std::string usage = platform::GbkFromQString(Memo1->toPlainText());
  if (usage.empty()) {
    index_.usage.Empty();
  } else {
    index_.SetUsage(usage.c_str());
  }
  done(IDOK);
}

// Inserts at the caret, replacing a selection, then moves the caret back: "F()" with caretBack 1
// leaves it between the brackets.
void TIndexEditorDlg::EnterAtCaret(const QString& text, int caretBack) {
  QTextCursor cursor = RichEdit1->textCursor();
  cursor.insertText(text);
  cursor.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, caretBack);
  RichEdit1->setTextCursor(cursor);
  RichEdit1->setFocus();
}

void TIndexEditorDlg::Button4Click() {
  TIndexFunctionDlg dialog(this);
  if (dialog.ShowModal() != IDOK) return;
  // The chosen function is held by reference, so it is used while the dialog object is still in
  // scope.
  const BuiltinFunction& chosen = dialog.Selected();
  const InsertTemplate t = TemplateFor(chosen.name, chosen.maxArgs);
  EnterAtCaret(platform::QStringFromGbk(t.text), t.caretBack);
}

void TIndexEditorDlg::Button5Click() {
  // Colours belong in the formula; while the usage text is shown nothing is inserted.
  if (TabControl1->TabIndex() != 0) return;
  const std::optional<COLORREF> colour = platform::ShowColourDialog(Handle(), 0);
  if (!colour) {
    RichEdit1->setFocus();
    return;
  }
  char text[16];
  // COLORREF keeps red in its low byte and the formula text is written blue, green, red: pure red
  // becomes ",COLOR0000FF". That is 12 characters, within the buffer of 16.
  std::snprintf(text, sizeof text, ",COLOR%02X%02X%02X", static_cast<unsigned>((*colour >> 16) & 0xFF),
                static_cast<unsigned>((*colour >> 8) & 0xFF), static_cast<unsigned>(*colour & 0xFF));
  EnterAtCaret(QString::fromLatin1(text), 0);
}

void TIndexEditorDlg::Button6Click() {
  // The address is a setting; it only ever goes to the platform's web opener.
  char url[512];
  GetPrivateProfileString("Formula", "HelpUrl", "", url, sizeof url, kFormulaKeysIni);
  if (url[0] == '\0') {
    MessageBox(Handle(), "未设置该项的网址。  ", "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
    return;
  }
  platform::ShellHost* shell = platform::CurrentShellHost();
  // A missing shell host, an address that fails the web test and a failed opening all end in the
  // same message.
  if (shell && platform::IsWebAddress(url) && shell->OpenUrl(url)) return;
  MessageBox(Handle(), "无法启动浏览器。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
}

void TIndexEditorDlg::TabControl1Change() {
  const bool formula = TabControl1->TabIndex() == 0;
  RichEdit1->setVisible(formula);
  Memo1->setVisible(!formula);
}

void TIndexEditorDlg::PaneKindChanged() {
  if (RadioButton2->isChecked()) {
    CheckBox2->show();
    return;
  }
  // The tick is cleared along with hiding the box, so returning to the overlay kind starts without
  // it.
  CheckBox2->setChecked(false);
  CheckBox2->hide();
}

// The password text is left in place while disabled, so ticking the box again brings it back.
void TIndexEditorDlg::CheckBox1Click() {
  const bool on = CheckBox1->isChecked();
  Edit3->setEnabled(on);
  Edit3->setStyleSheet(on ? "background: white" : "background: #d4d0c8");
}

}  // namespace formulaui
