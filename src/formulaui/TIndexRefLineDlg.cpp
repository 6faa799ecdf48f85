/*
 * Shows an indicator's reference lines as text in two grids and reads that text back into lines on
 * OK. The constructor prepares both grids through SetUpGrid, which leaves just the value cells
 * editable, and spreads the present values over them. Button1Click, reached by the button or by
 * Enter through eventFilter, passes each value cell to ParseRefLineCell and adds the numbers
 * found.
 */
#include "formulaui/TIndexRefLineDlg.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <cctype>
#include <cstdlib>

#include "formulaui/DialogKit.h"
#include "platform/text/GbkQt.h"

namespace formulaui {

// Skips to the first character that can begin a number and stops at the first that cannot continue
// it: "ab-12.50x" gives -12.5 with 2 decimals, and "1,500" gives 1. The decimals are counted from
// the text because the double no longer shows a trailing zero.
std::optional<RefLineValue> ParseRefLineCell(const std::string& cell) {
  const std::string text = cell.substr(0, 63);
  const auto starts = [](char c) {
    // isdigit is undefined for negative values other than EOF, and GBK bytes above 127 are
    // negative where char is signed.
    return c == '+' || c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c));
  };
  std::size_t i = 0;
  while (i < text.size() && !starts(text[i])) ++i;
  std::string accepted;
  bool point = false;
  int decimals = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      if (point) ++decimals;
    } else if ((c == '+' || c == '-') && accepted.empty()) {
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    accepted += c;
  }
  if (accepted.empty()) return std::nullopt;
  return RefLineValue{std::strtod(accepted.c_str(), nullptr), decimals};
}

namespace {

void SetUpGrid(controls::TXPStringGrid* grid, int firstNumber) {
  grid->setColumnCount(2);
  grid->setRowCount(9);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setColumnWidth(0, 40);
  grid->setColumnWidth(1, 100);
  for (int r = 0; r < 9; ++r) grid->setRowHeight(r, 18);
  grid->SetCell(0, 0, Q(" 序号"));
  grid->SetCell(1, 0, Q(" 值"));
  for (int r = 1; r <= 8; ++r) grid->SetCell(0, r, QString::number(firstNumber + r - 1).rightJustified(4));
  // Runs after the texts are set, since a table widget has no item for a cell that was never
  // filled.
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 2; ++c) {
      if (r > 0 && c > 0) continue;
      if (QTableWidgetItem* item = grid->item(r, c)) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
  }
}

}  // namespace

TIndexRefLineDlg::TIndexRefLineDlg(QWidget* owner, CVxIndex* indicator)
    : platform::TForm(owner, HandleOf(owner)), indicator_(indicator) {
  setObjectName("TIndexRefLineDlg");
  setWindowTitle(Q("参考线"));
  setFixedSize(315, 230);
  setFont(DialogFont("Tahoma", 12));
  StringGrid1 = new controls::TXPStringGrid(this);
  StringGrid1->setGeometry(8, 8, 145, 168);
  StringGrid2 = new controls::TXPStringGrid(this);
  StringGrid2->setGeometry(162, 8, 145, 168);
  SetUpGrid(StringGrid1, 1);
  SetUpGrid(StringGrid2, 9);
  for (int i = 0; i < indicator_->refLineCount && i < kMaxIndexRefLines; ++i) {
    // Index 9 is the tenth line: second grid, row 9 % 8 + 1 = 2, beside the number 10.
    controls::TXPStringGrid* grid = i < 8 ? StringGrid1 : StringGrid2;
    grid->SetCell(1, i % 8 + 1, NumberText(indicator_->refLines[i].value));
  }
  Button1 = NewButton(this, "确定", 150, 192, 72);
  Button1->setDefault(true);
  Button2 = NewButton(this, "取消", 235, 192, 72);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  StringGrid1->installEventFilter(this);
  StringGrid2->installEventFilter(this);
}

// Enter and Escape reach the default and cancel buttons while a cell has the focus.
bool TIndexRefLineDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Button1Click();
      return true;
    }
    if (key == Qt::Key_Escape) {
      done(IDCANCEL);
      return true;
    }
  }
  return platform::TForm::eventFilter(watched, event);
}

void TIndexRefLineDlg::Button1Click() {
  // Reset before the cells are read, so they replace the old lines instead of adding to them. A
  // cell without a number adds nothing, which is how a line is removed.
  indicator_->refLineCount = 0;
  for (controls::TXPStringGrid* grid : {StringGrid1, StringGrid2}) {
    for (int r = 1; r <= 8; ++r) {
      if (auto line = ParseRefLineCell(platform::GbkFromQString(grid->Cell(1, r))))
        indicator_->AddRefLine(line->value, line->decimals);
    }
  }
  done(IDOK);
}

}  // namespace formulaui
