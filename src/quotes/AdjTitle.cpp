/*
 * Runs the dialog that edits the report column schemes, one tab per scheme. Load copies the shared
 * ColumnSchemes table and the scheme names into schemes_, the controls edit that copy, and Store
 * writes it back; the OK button just ends the dialog with IDOK. The adjtitle functions change a
 * scheme's arrays, and the form's click handlers keep the two list boxes in step with them. Row i
 * of Chosen stands for ids[i] and widths[i], so list and arrays must change together. While
 * filling_ is set, signals caused by the code's own updates are ignored.
 */
#include "quotes/AdjTitle.h"

#include <QLabel>
#include <QTabBar>
#include <algorithm>
#include <cstring>
#include <string>

#include "controls/XPButton.h"
#include "controls/XPEdit.h"
#include "controls/XPListBox.h"
#include "controls/XPUpDown.h"
#include "market/ProfileAccess.h"
#include "market/UtilSettings.h"
#include "platform/shell/ShellHost.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/GbkQt.h"
#include "platform/text/GbkText.h"
#include "quotes/ReportColumns.h"

namespace adjtitle {

// Adds a column with a starting width of 8. A full scheme is left untouched and gives false.
// Duplicates are not checked here; the dialog passes ids from Available, which FillLists builds
// without the columns already used.
bool Append(AdjScheme& s, int id) {
  if (s.count >= kMaxSchemeColumns) return false;
  s.ids[s.count] = id;
  s.widths[s.count] = 8;
  ++s.count;
  return true;
}

// Closes the gap by shifting later columns down, then resets the freed slot to -1, as Load does
// for unused slots. Removing index 1 from 5, 7, 9 leaves 5, 9, -1 with a count of 2.
void Remove(AdjScheme& s, int index) {
  if (index < 0 || index >= s.count) return;
  for (int i = index; i + 1 < s.count; ++i) {
    s.ids[i] = s.ids[i + 1];
    s.widths[i] = s.widths[i + 1];
  }
  --s.count;
  s.ids[s.count] = -1;
  s.widths[s.count] = -1;
}

namespace {
// The selection flag travels with its column, so the caller can reselect the same columns at their
// new places.
void Swap(AdjScheme& s, bool* selected, int a, int b) {
  std::swap(s.ids[a], s.ids[b]);
  std::swap(s.widths[a], s.widths[b]);
  std::swap(selected[a], selected[b]);
}
}  // namespace

// Scanning from the top lets a selected block move as one, each column stepping into the place
// just vacated. With B and C selected, A B C D becomes B C A D. A block already at the top stays
// put, because each member finds a selected neighbour above or the list's end.
void MoveUp(AdjScheme& s, bool* selected) {
  for (int i = 1; i < s.count; ++i)
    if (selected[i] && !selected[i - 1]) Swap(s, selected, i, i - 1);
}

// Scans from the bottom for the same reason; going downwards would carry one selected column all
// the way to the end. With B and C selected, A B C D becomes A D B C.
void MoveDown(AdjScheme& s, bool* selected) {
  for (int i = s.count - 2; i >= 0; --i)
    if (selected[i] && !selected[i + 1]) Swap(s, selected, i, i + 1);
}

}  // namespace adjtitle

namespace {

constexpr const char* kInstallSettings = "..\\cfg\\setting.ini";

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Scheme indexes start at 0 and section names at 1, so scheme 0 is stored under TableDef1.
std::string Section(int n) { return "TableDef" + std::to_string(n + 1); }

QLabel* NewLabel(QWidget* parent, const char* text, int x, int y, int w) {
  auto* l = new QLabel(Q(text), parent);
  l->setGeometry(x, y, w, 18);
  return l;
}

controls::TXPButton* NewButton(QWidget* parent, const char* text, int x, int y) {
  auto* b = new controls::TXPButton(parent);
  b->setText(Q(text));
  b->setGeometry(x, y, 75, 25);
  return b;
}

}  // namespace

TAdjTitle::TAdjTitle(QWidget* owner, HWND ownerHandle) : platform::TForm(owner, ownerHandle) {
  setObjectName("TAdjTitle");
  setWindowTitle(Q("编辑栏目"));
  resize(470, 400);
  Tabs = new controls::TXPTabControl(this);
  Tabs->setGeometry(8, 8, 454, 24);
  NewLabel(this, "方案名称:", 16, 44, 70);
  NameEdit = new controls::TXPEdit(this);
  NameEdit->setGeometry(90, 42, 120, 21);
  NameEdit->setMaxLength(8);
  NewLabel(this, "已选栏目:", 16, 72, 100);
  NewLabel(this, "可选栏目:", 300, 72, 100);
  Chosen = new controls::TXPListBox(this);
  Chosen->setGeometry(16, 92, 180, 200);
  Chosen->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Available = new controls::TXPListBox(this);
  Available->setGeometry(300, 92, 150, 200);
  Available->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* add = NewButton(this, "添加 <-", 210, 100);
  auto* del = NewButton(this, "删除 ->", 210, 135);
  auto* up = NewButton(this, "上移", 210, 190);
  auto* down = NewButton(this, "下移", 210, 225);
  NewLabel(this, "所选栏宽度（数字位数）:", 16, 302, 170);
  WidthEdit = new controls::TXPEdit(this);
  WidthEdit->setGeometry(190, 300, 36, 21);
  WidthEdit->setMaxLength(2);
  WidthSpin = new controls::TXPUpDown(this);
  WidthSpin->setGeometry(226, 300, 18, 21);
  WidthSpin->Min = 1;
  WidthSpin->Max = 20;
  NewLabel(this, "固定栏目的数量:", 260, 302, 110);
  FixedEdit = new controls::TXPEdit(this);
  FixedEdit->setGeometry(372, 300, 36, 21);
  FixedSpin = new controls::TXPUpDown(this);
  FixedSpin->setGeometry(408, 300, 18, 21);
  FixedSpin->Min = 0;
  FixedSpin->Max = 5;
  auto* note = NewLabel(this, "注：修改栏目请同时修改对应栏目宽度。", 16, 332, 300);
  note->setStyleSheet("color: red");
  auto* ok = NewButton(this, "确定", 290, 362);
  auto* cancel = NewButton(this, "取消", 375, 362);

  connect(add, &QPushButton::clicked, this, [this] { AddClick(); });
  connect(del, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(up, &QPushButton::clicked, this, [this] { UpClick(); });
  connect(down, &QPushButton::clicked, this, [this] { DownClick(); });
  connect(Available, &QListWidget::itemDoubleClicked, this, [this] { AddClick(); });
  connect(Chosen, &QListWidget::itemDoubleClicked, this, [this] { DeleteClick(); });
  connect(Chosen, &QListWidget::itemClicked, this, [this] { ShowWidth(); });
  connect(ok, &QPushButton::clicked, this, [this] { done(IDOK); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
  // Qt also emits currentChanged when the first tab is added and when SelectScheme sets the index,
  // so filling_ has to filter those out.
  connect(Tabs, &QTabBar::currentChanged, this, [this](int t) {
    if (!filling_ && t >= 0) SelectScheme(t);
  });
  // The arrows step the number; the edit shows each step.
  WidthSpin->OnChanging = [this](QObject*, int v, bool*) {
    if (!filling_) WidthEdit->setText(QString::number(v));
  };
  FixedSpin->OnChanging = [this](QObject*, int v, bool*) {
    if (!filling_) FixedEdit->setText(QString::number(v));
  };
  connect(WidthEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (filling_) return;
    const int row = Chosen->currentRow();
    if (row < 0 || row >= kMaxSchemeColumns) return;
    bool ok = false;
    const int v = text.toInt(&ok);
    // The width goes to the current row of Chosen. Text that is not a number, including an emptied
    // field, stores 9.
    schemes_[tab_].widths[row] = ok ? v : 9;
  });
  connect(FixedEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (filling_) return;
    bool ok = false;
    const int v = text.toInt(&ok);
    schemes_[tab_].fixed = ok ? v : 0;
  });
  connect(NameEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Clearing the field keeps the last name, so a scheme does not become nameless while the user
    // retypes it.
    if (filling_ || text.isEmpty()) return;
    // The edit limits characters but the name array holds bytes, and a Chinese character takes two
    // bytes in GBK, so the text is cut again after conversion. One byte is kept back for the
    // terminator, which the memset below supplies.
    const std::string gbk = platform::GbkTruncate(platform::GBK(text.toStdString()), sizeof schemes_[tab_].name - 1);
    std::memset(schemes_[tab_].name, 0, sizeof schemes_[tab_].name);
    std::memcpy(schemes_[tab_].name, gbk.data(), gbk.size());
    Tabs->setTabText(tab_, text);
  });

  // The names must be loaded before the tabs are created from them. Adding tabs is guarded by
  // filling_, so the first scheme has to be selected explicitly afterwards.
  Load();
  filling_ = true;
  for (int t = 0; t < kSchemeCount; ++t) Tabs->addTab(platform::QStringFromGbk(schemes_[t].name));
  filling_ = false;
  SelectScheme(0);
}

// Fills the working copy. A name is looked up in the user's SETTING.INI first, then in the
// installed settings, then falls back to a fixed text.
void TAdjTitle::Load() {
  const ColumnSchemeTable* table = ColumnSchemes();
  const std::string user = UserFile("SETTING.INI");
  for (int t = 0; t < kSchemeCount; ++t) {
    AdjScheme& s = schemes_[t];
    const std::string installed = mkt::ProfileString(kInstallSettings, Section(t), "Name", platform::GBK("未命名"), 15);
    const std::string name = platform::GbkTruncate(mkt::ProfileString(user, Section(t), "Name", installed, 8), 8);
    std::memcpy(s.name, name.data(), std::min(name.size(), sizeof s.name - 1));
    // Every slot starts at -1, and the copies below overwrite just the first count entries, so the
    // unused tail stays marked.
    std::fill(std::begin(s.ids), std::end(s.ids), -1);
    std::fill(std::begin(s.widths), std::end(s.widths), -1);
    if (table == nullptr) continue;
    const ColumnScheme& c = table->schemes[t];
    // Clamping bounds both copies below to the size of the arrays.
    s.count = std::clamp(c.count, 0, kMaxSchemeColumns);
    s.fixed = c.fixedCount;
    std::copy(c.ids, c.ids + s.count, s.ids);
    std::copy(c.widths, c.widths + s.count, s.widths);
  }
}

// Shows another scheme. Edits to the previous one need no saving step, since the handlers write
// them to schemes_ as they happen.
void TAdjTitle::SelectScheme(int scheme) {
  if (scheme < 0 || scheme >= kSchemeCount) return;
  tab_ = scheme;
  const AdjScheme& s = schemes_[scheme];
  // tab_ already names the new scheme while Chosen still shows the old one's rows. Without the
  // guard, setting WidthEdit would write this width into whichever row was current before.
  filling_ = true;
  Tabs->setCurrentIndex(scheme);
  NameEdit->setText(platform::QStringFromGbk(s.name));
  FixedEdit->setText(QString::number(s.fixed));
  FixedSpin->SetPosition(std::clamp(s.fixed, 0, 5));
  // FillLists makes row 0 current, so the first column's width is the one to show; an empty scheme
  // shows 8.
  const int width = s.count > 0 ? s.widths[0] : 8;
  WidthEdit->setText(QString::number(width));
  // The edit shows the stored number as it is, while the spinner position is held to its own
  // range: a stored 25 shows as 25 with the spinner at 20.
  WidthSpin->SetPosition(std::clamp(width, 1, 20));
  filling_ = false;
  FillLists();
}

// Rebuilds both lists from the current scheme: its columns in their order on one side, the
// remaining report columns by ascending id on the other.
void TAdjTitle::FillLists() {
  const AdjScheme& s = schemes_[tab_];
  filling_ = true;
  Chosen->clear();
  Available->clear();
  bool used[kReportColumnCount] = {};
  for (int i = 0; i < s.count; ++i) {
    Chosen->addItem(Q(DialogColumnTitle(s.ids[i], tab_)));
    // An id outside the report columns is still listed, which keeps rows and array indexes
    // aligned, but it must not index used[].
    if (IsReportColumn(s.ids[i])) used[s.ids[i]] = true;
  }
  for (int id = 0; id < kReportColumnCount; ++id) {
    if (used[id]) continue;
    auto* item = new QListWidgetItem(Q(DialogColumnTitle(id, tab_)), Available);
    // Rows of Available do not match ids because used columns are skipped, so each item carries
    // its id.
    item->setData(Qt::UserRole, id);
  }
  if (Chosen->count() > 0) Chosen->setCurrentRow(0);
  if (Available->count() > 0) Available->setCurrentRow(0);
  filling_ = false;
}

void TAdjTitle::ShowWidth() {
  const int row = Chosen->currentRow();
  if (row < 0 || row >= schemes_[tab_].count) return;
  const int width = schemes_[tab_].widths[row];
  // Without the guard, displaying the width would run the edit handler and write it back.
  filling_ = true;
  WidthEdit->setText(QString::number(width));
  WidthSpin->SetPosition(std::clamp(width, 1, 20));
  filling_ = false;
}

void TAdjTitle::AddClick() {
  AdjScheme& s = schemes_[tab_];
  // The row advances only past unselected items, since taking an item moves the next one into the
  // same row.
  for (int row = 0; row < Available->count();) {
    QListWidgetItem* item = Available->item(row);
    if (!item->isSelected()) {
      ++row;
      continue;
    }
    const int id = item->data(Qt::UserRole).toInt();
    // When the scheme is full the loop stops, and the columns not yet moved stay in Available.
    if (!adjtitle::Append(s, id)) {
      ::Beep(800, 100);  // 64 columns at most
      break;
    }
    Chosen->addItem(item->text());
    // takeItem gives up the list's ownership, so the item must be deleted here; its text was
    // copied to Chosen beforehand.
    delete Available->takeItem(row);
  }
  Chosen->clearSelection();
  if (Chosen->count() > 0) Chosen->setCurrentRow(Chosen->count() - 1);
}

void TAdjTitle::DeleteClick() {
  AdjScheme& s = schemes_[tab_];
  for (int row = 0; row < Chosen->count();) {
    if (!Chosen->item(row)->isSelected()) {
      ++row;
      continue;
    }
    // The id is read before Remove shifts the arrays. The column goes to the end of Available
    // until the next FillLists sorts it back by id, and its width is lost: adding it again starts
    // at 8.
    const int id = s.ids[row];
    auto* item = new QListWidgetItem(Q(DialogColumnTitle(id, tab_)), Available);
    item->setData(Qt::UserRole, id);
    adjtitle::Remove(s, row);
    delete Chosen->takeItem(row);
  }
}

void TAdjTitle::UpClick() { MoveSelected(adjtitle::MoveUp); }

void TAdjTitle::DownClick() { MoveSelected(adjtitle::MoveDown); }

// Moves the scheme's columns; the list's texts and selection go with them.
void TAdjTitle::MoveSelected(void (*step)(AdjScheme&, bool*)) {
  AdjScheme& s = schemes_[tab_];
  bool selected[kMaxSchemeColumns] = {};
  const int n = std::min(Chosen->count(), static_cast<int>(s.count));
  // The selection is saved first because FillLists destroys the items. The step reorders these
  // flags together with the columns, so flag i then belongs to the new row i.
  for (int i = 0; i < n; ++i) selected[i] = Chosen->item(i)->isSelected();
  step(s, selected);
  FillLists();
  // FillLists makes row 0 current, which can select it, so the selection is cleared before the
  // saved flags are applied.
  Chosen->clearSelection();
  for (int i = 0; i < n; ++i) Chosen->item(i)->setSelected(selected[i]);
}

// Writes the working copy back. Names go to the user's SETTING.INI even when there is no column
// table to update.
void TAdjTitle::Store() {
  ColumnSchemeTable* table = ColumnSchemes();
  const std::string user = UserFile("SETTING.INI");
  for (int t = 0; t < kSchemeCount; ++t) {
    const AdjScheme& s = schemes_[t];
    // strnlen bounds the read to the array, so the length does not depend on a terminator being
    // present.
    mkt::WriteProfileString(user, Section(t), "Name", std::string(s.name, strnlen(s.name, sizeof s.name)));
    if (table == nullptr) continue;
    ColumnScheme& c = table->schemes[t];
    c.count = s.count;
    c.fixedCount = s.fixed;
    // Whole arrays are copied, not just count entries, so the -1 markers overwrite columns the
    // table held before a removal.
    std::copy(s.ids, s.ids + kMaxSchemeColumns, c.ids);
    std::copy(s.widths, s.widths + kMaxSchemeColumns, c.widths);
  }
}
