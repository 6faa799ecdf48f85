/*
 * Offers built-in functions in two lists: picking a category refills the function list, and
 * picking a function shows its help and copies its table entry into selected_. The members
 * category_ and line_ remember what is on display, so a repeated signal for the same row does
 * nothing. Cancelling leaves selected_ as it was, so a caller must check for IDOK before it uses
 * Selected().
 */
#include "formulaui/TIndexFunctionDlg.h"

#include "formulaui/DialogKit.h"
#include "formulaui/EditorSymbolTable.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"

namespace formulaui {

TIndexFunctionDlg::TIndexFunctionDlg(QWidget* owner) : platform::TForm(owner, HandleOf(owner)) {
  setObjectName("TIndexFunctionDlg");
  setWindowTitle(Q("指标函数"));
  setFixedSize(560, 400);
  setFont(DialogFont("Tahoma", 12));
  Label1 = new QLabel(Q("函数类型:"), this);
  Label1->setGeometry(10, 8, 100, 16);
  ListBox1 = new controls::TXPListBox(this);
  ListBox1->setGeometry(10, 26, 100, 250);
  for (int c = 0; c < kFunctionCategoryCount; ++c) ListBox1->addItem(Q(FunctionCategoryName(c)));
  Label2 = new QLabel(Q("函数列表:"), this);
  Label2->setGeometry(120, 8, 200, 16);
  ListBox2 = new controls::TXPListBox(this);
  ListBox2->setGeometry(120, 26, 430, 250);
  ListBox2->setFont(DialogFont("宋体", 12));
  Memo1 = new controls::TXPMemo(this);
  Memo1->setGeometry(10, 284, 540, 72);
  Memo1->setReadOnly(true);
  Button1 = NewButton(this, "确定", 398, 365, 72);
  Button1->setDefault(true);
  Button2 = NewButton(this, "取消", 478, 365, 72);
  connect(Button1, &QPushButton::clicked, this, [this] { done(IDOK); });
  connect(Button2, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) { FillFunctionList(row); });
  connect(ListBox2, &QListWidget::currentRowChanged, this, [this] { ShowFunctionHelp(); });
  // Comes after the connects, so this first row change already fills the function list and the
  // help text.
  ListBox1->setCurrentRow(0);
}

void TIndexFunctionDlg::FillFunctionList(int category) {
  if (category == category_ || category < 0) return;
  category_ = category;
  // Without this reset, row 0 of the new category would look like row 0 of the old one and
  // ShowFunctionHelp would return early.
  line_ = -1;
  selected_ = BuiltinFunction{};
  Memo1->clear();
  // Keeps clear() and setCurrentRow() from running ShowFunctionHelp halfway through the refill; it
  // is called by hand at the end instead.
  const QSignalBlocker block(ListBox2);
  ListBox2->clear();
  for (const std::string& line : FunctionListLines(category)) ListBox2->addItem(platform::QStringFromGbk(line));
  if (ListBox2->count() == 0) return;
  ListBox2->setCurrentRow(0);
  ShowFunctionHelp();
}

void TIndexFunctionDlg::ShowFunctionHelp() {
  const int row = ListBox2->currentRow();
  if (row == line_) return;
  line_ = row;
  selected_ = BuiltinFunction{};
  Memo1->clear();
  if (row < 0) return;
  const std::string name = FunctionNameOfLine(platform::GbkFromQString(ListBox2->item(row)->text()));
  // The lookup gets selected_ itself as its output, so a miss zeroes it again.
  if (!FindFormulaSymbol(name, &selected_)) {
    selected_ = BuiltinFunction{};
    return;
  }
  Memo1->setPlainText(QString::fromUtf8(selected_.help ? selected_.help : ""));
}

}  // namespace formulaui
