// TAlartfm: the alarm list with its limits and state, and the editing
// commands; AlarmGrid, the grid of both alarm windows.
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <cstdio>

#include "platform/shell/DialogHost.h"
#include "platform/windows/WinMessages.h"
#include "quotes/AlarmWindowKit.h"
#include "quotes/AlarmWindows.h"
#include "quotes/InstrumentChooser.h"
#include "quotes/QuoteViewHost.h"

namespace quotes {

// CloseAlarmWindows deletes both windows and sets these pointers back to null. A null pointer
// therefore means that a window has to be created before use.
TAlartfm* AlarmSettingsWindow = nullptr;
TAlarmWin* FiredAlarmWindow = nullptr;

// The static is built on the first call and shared by every caller. A function assigned through
// the returned reference is seen by all of them. Both members start as empty std::function
// objects, and calling an empty one throws, so test a hook before calling it.
AlarmWindowHooks& AlarmHooks() {
  static AlarmWindowHooks hooks;
  return hooks;
}

using alarmkit::Q;

// ---- AlarmGrid

LRESULT AlarmGrid::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Esc is consumed before the base grid sees it, but only while a handler is set. Without one it
  // is an ordinary key for the grid.
  if (msg == WM_KEYDOWN && wParam == VK_ESCAPE && onEscape) {
    onEscape();
    return 0;
  }
  // The base grid handles the message first, so onDoubleClick runs after any change of the current
  // row the click makes. The result is kept because the handler may run a modal dialog before this
  // method returns.
  const LRESULT r = TXPStringGrid::WndProc(msg, wParam, lParam);
  if (msg == WM_LBUTTONDBLCLK && onDoubleClick) onDoubleClick();
  return r;
}

// The position is the sum of the fixed sizes plus the sizes from the first scrolled row or column
// up to the wanted one. With one fixed row, topRow 3 and rows 16 high, row 5 starts at 16 + 16 +
// 16 = 48, while rows 1 and 2 are scrolled away and give an empty rectangle.
QRect AlarmGrid::CellRect(int col, int row) const {
  const controls::StringGridView v = View();
  // For a fixed cell the caller passes first equal to i, so the second loop adds nothing. The test
  // k < i then ends the first loop at the cell itself.
  auto offset = [](const std::vector<int>& sizes, int fixed, int first, int i) {
    int at = 0;
    for (int k = 0; k < fixed && k < i; ++k) at += sizes[k];
    for (int k = first; k < i; ++k) at += sizes[k];
    return at;
  };
  if (row >= v.fixedRows && row < v.topRow) return {};
  if (col >= v.fixedCols && col < v.leftCol) return {};
  const int x = offset(v.colWidths, v.fixedCols, col < v.fixedCols ? col : v.leftCol, col);
  const int y = offset(v.rowHeights, v.fixedRows, row < v.fixedRows ? row : v.topRow, row);
  return QRect(x, y, v.colWidths[col], v.rowHeights[row]);
}

void AlarmGrid::paintEvent(QPaintEvent* e) {
  // The base paints the cells first. The discs drawn afterwards would otherwise be covered by the
  // cell backgrounds.
  TXPStringGrid::paintEvent(e);
  if (markColumn < 0) return;
  QPainter p(viewport());
  p.setRenderHint(QPainter::Antialiasing);
  for (int row = FixedRows; row < rowCount(); ++row) {
    // The text is one or two blanks, so its length carries the state without visible characters.
    // An empty text, as in the placeholder row of an empty list, gets no disc.
    const QString mark = Cell(markColumn, row);
    const QRect cell = CellRect(markColumn, row);
    if (mark.isEmpty() || cell.isEmpty()) continue;
    // Fired: a red disc; armed: a green one.
    const int d = std::max(4, std::min(12, cell.height() - 2));
    p.setPen(QColor(60, 60, 60));
    p.setBrush(mark.size() >= 2 ? QColor(220, 30, 30) : QColor(30, 170, 60));
    // The diameter is the cell height less 2, held between 4 and 12: a cell 10 high gives 8, one
    // 20 high gives 12.
    p.drawEllipse(cell.x() + 5, cell.y() + 1, d, d);
  }
}

// ---- TAlartfm

namespace {

// The order must match the columns FillGrid writes: code, name, the five limits in columns 2 to 6,
// and the state in column 7.
constexpr const char* kTitles[] = {"代码",     "名称",       "价格上限",         "价格下限",
                                   "现手上限", "成交量上限", "持仓（金额）上限", "状态"};

}  // namespace

TAlartfm::TAlartfm(QWidget* owner) : platform::TForm(owner, 0) {
  setObjectName("TAlartfm");
  setWindowTitle(Q("预警设置"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  QFont font = this->font();
  font.setPixelSize(12);
  setFont(font);

  Menu = new QMenuBar(this);
  QMenu* control = Menu->addMenu(Q("控制(&C)"));
  connect(control->addAction(Q("报警记录(&W)")), &QAction::triggered, this, [this] { RecordsClick(); });
  connect(control->addAction(Q("添加行(&A)")), &QAction::triggered, this, [this] { AddClick(); });
  connect(control->addAction(Q("删除行(&D)")), &QAction::triggered, this, [this] { DeleteClick(); });
  connect(control->addAction(Q("清空列表(&E)")), &QAction::triggered, this, [this] { ClearClick(); });
  control->addSeparator();
  connect(control->addAction(Q("关闭(&C)")), &QAction::triggered, this, [this] { hide(); });
  QMenu* view = Menu->addMenu(Q("显示(&V)"));
  ToolBarItem = view->addAction(Q("工具栏(&T)"));
  ToolBarItem->setCheckable(true);
  ToolBarItem->setChecked(true);
  // A checkable action flips its state before it emits triggered, so ToolBarClick already reads
  // the new state.
  connect(ToolBarItem, &QAction::triggered, this, [this] { ToolBarClick(); });

  ToolBar = new QWidget(this);
  AddButton = alarmkit::NewButton(ToolBar, "添加", 4, 3, 56, 24);
  ModifyButton = alarmkit::NewButton(ToolBar, "修改", 62, 3, 56, 24);
  DeleteButton = alarmkit::NewButton(ToolBar, "删除", 120, 3, 56, 24);
  ClearButton = alarmkit::NewButton(ToolBar, "清空列表", 178, 3, 72, 24);
  RecordsButton = alarmkit::NewButton(ToolBar, "报警记录", 252, 3, 72, 24);
  connect(AddButton, &QPushButton::clicked, this, [this] { AddClick(); });
  connect(ModifyButton, &QPushButton::clicked, this, [this] { ModifyClick(); });
  connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(ClearButton, &QPushButton::clicked, this, [this] { ClearClick(); });
  connect(RecordsButton, &QPushButton::clicked, this, [this] { RecordsClick(); });

  BaseGrid = new AlarmGrid(this);
  BaseGrid->setColumnCount(8);
  BaseGrid->setRowCount(2);
  BaseGrid->FixedRows = 1;
  BaseGrid->FixedCols = 0;
  BaseGrid->RowSelect = true;
  BaseGrid->markColumn = 7;
  BaseGrid->onDoubleClick = [this] { ModifyClick(); };
  BaseGrid->onEscape = [this] { hide(); };
  const QFontMetrics fm(BaseGrid->font());
  // The width of one Chinese character is the unit for the columns and the window, so both follow
  // the font.
  const int w = fm.horizontalAdvance(Q("商"));
  for (int c = 0; c < 5; ++c) BaseGrid->setColumnWidth(c, 4 * w + 10);
  BaseGrid->setColumnWidth(5, 5 * w + 10);
  BaseGrid->setColumnWidth(6, 8 * w + 10);
  BaseGrid->setColumnWidth(7, 28);
  BaseGrid->verticalHeader()->setDefaultSectionSize(fm.height() + 4);
  for (int c = 0; c < 8; ++c) BaseGrid->SetCell(c, 0, Q(kTitles[c]));

  SoundCheck = new controls::TXPCheckBox(this);
  SoundCheck->setText(Q("预警时播放声音"));
  PopupCheck = new controls::TXPCheckBox(this);
  PopupCheck->setText(Q("预警时弹出提示窗口"));
  PopupCheck->hide();
  if (AlarmEngine != nullptr) {
    // The stored options are loaded before toggled is connected. Otherwise setting the boxes would
    // write the same options back to the engine.
    SoundCheck->setChecked(AlarmEngine->SoundOption == 1);
    PopupCheck->setChecked(AlarmEngine->PopupOption == 1);
  }
  // SetOptions takes both options at once, so each handler passes its own new value and the
  // engine's current value of the other.
  connect(SoundCheck, &QCheckBox::toggled, this, [](bool on) {
    if (AlarmEngine != nullptr) AlarmEngine->SetOptions(on ? 1 : 0, AlarmEngine->PopupOption);
  });
  connect(PopupCheck, &QCheckBox::toggled, this, [](bool on) {
    if (AlarmEngine != nullptr) AlarmEngine->SetOptions(AlarmEngine->SoundOption, on ? 1 : 0);
  });
  // The columns add up to 33 * w + 98. With w = 12 that is 494, the window is 514 wide, and the
  // grid, 8 narrower than the window, has 12 pixels to spare.
  resize(33 * w + 118, 360);
  // A hidden widget gets its resize event only when it is about to be shown, so the first layout
  // is done here. All child controls must exist by now.
  LayOut();
  FillGrid();
}

void TAlartfm::resizeEvent(QResizeEvent* e) {
  platform::TForm::resizeEvent(e);
  LayOut();
}

void TAlartfm::LayOut() {
  const int menuHeight = Menu->sizeHint().height();
  Menu->setGeometry(0, 0, width(), menuHeight);
  int top = menuHeight;
  ToolBar->setGeometry(0, top, width(), 30);
  // The check state decides, not the bar's visibility, because a child of a window not yet shown
  // counts as invisible. With a menu 22 high and a window 360 high, the grid starts at 54 with the
  // bar and at 24 without it.
  if (ToolBarItem->isChecked()) top += 30;
  const int bottom = height() - 28;
  BaseGrid->setGeometry(4, top + 2, width() - 8, bottom - top - 4);
  SoundCheck->setGeometry(8, bottom + 5, 200, 17);
  PopupCheck->setGeometry(216, bottom + 5, 200, 17);
}

void TAlartfm::FillGrid() {
  const int n = AlarmEngine != nullptr ? AlarmEngine->Count() : 0;
  // One data row remains even when there are no alarms, giving two rows in all. CurrentAlarm must
  // therefore tell this blank row from a real alarm.
  BaseGrid->setRowCount(1 + std::max(n, 1));
  // Row 1 outlives the last alarm, so it is blanked here. Otherwise a deleted alarm's texts could
  // stay on display.
  for (int c = 0; c < 8; ++c) BaseGrid->SetCell(c, 1, QString());
  for (int i = 0; i < n; ++i) {
    const AlarmData& a = AlarmEngine->Item(i);
    const STKNAME* name = AlarmNameRecord(a.instrument);
    BaseGrid->SetCell(0, i + 1, alarmkit::CodeOf(name));
    BaseGrid->SetCell(1, i + 1, alarmkit::NameOf(name));
    // Limit l goes to column 2 + l, so limit 3 is in column 5. A limit that is off leaves its cell
    // empty.
    for (int l = 0; l < kAlarmLimitCount; ++l) BaseGrid->SetCell(2 + l, i + 1, alarmkit::LimitText(a, l));
    BaseGrid->SetCell(7, i + 1, a.fired != 0 ? "  " : " ");
  }
  BaseGrid->viewport()->update();
}

// Grid row r shows alarm r - 1, since row 0 holds the titles. In an empty list row 1 exceeds the
// count of 0 and gives -1. A result of 0 or more also proves that the engine exists, which
// ModifyClick and DeleteClick rely on.
int TAlartfm::CurrentAlarm() const {
  const int row = BaseGrid->currentRow();
  if (AlarmEngine == nullptr || row < 1 || row > AlarmEngine->Count()) return -1;
  return row - 1;
}

void TAlartfm::AddClick() {
  if (AlarmEngine == nullptr) return;
  // The limit is tested first, so the user does not pick an instrument that cannot be added.
  if (AlarmEngine->Count() >= kMaxAlarms) {
    MessageBox(Handle(), "报警项目个数已达到上限，无法添加。  ", "错误", MB_OK | MB_ICONERROR | MB_TOPMOST);
    return;
  }
  STKPTR chosen;
  {
    TSelStockDlg chooser(this, 3, -1);
    if (chooser.ShowModal() != IDOK) return;
    chosen = chooser.Chosen();
  }
  // The editor, the engine and the resubscription as for "加入预警".
  if (AddAlarmFor(this, chosen) >= 0) FillGrid();
}

void TAlartfm::ModifyClick() {
  const int i = CurrentAlarm();
  if (i < 0) return;
  // This must be a copy and not a reference. The list may change while the editor runs its own
  // message loop, and the old values are needed afterwards to find the alarm again.
  const AlarmData copy = AlarmEngine->Item(i);
  TModifyAlert editor(this, copy);
  QuoteHost().SetModalFlag(true);
  const int result = editor.ShowModal();
  // The flag is cleared before the result is tested, so Cancel cannot leave it set.
  QuoteHost().SetModalFlag(false);
  // The alarm stays in the list and in its file while it is edited, so a
  // crash or Cancel loses nothing. A confirmed edit replaces it at the end of
  // the list, armed again; the alarm is found again in case the list moved.
  if (result != IDOK) return;
  const int at = AlarmEngine->Replace(AlarmEngine->Find(copy, i), editor.Record);
  FillGrid();
  // The replaced alarm may have a new index, so the selection follows it: index 4 is grid row 5. A
  // negative index leaves the selection alone.
  if (at >= 0) BaseGrid->setCurrentCell(at + 1, 0);
}

void TAlartfm::DeleteClick() {
  const int i = CurrentAlarm();
  if (i < 0) return;
  const QString name = alarmkit::NameOf(AlarmNameRecord(AlarmEngine->Item(i).instrument));
  const std::string text = "删除 " + name.toStdString() + " ？  ";
  if (MessageBox(Handle(), text, "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDNO) return;
  AlarmEngine->Remove(i);
  FillGrid();
  // The engine resubscribes after the removal, when its list no longer holds the alarm.
  AlarmEngine->Resubscribe();
}

void TAlartfm::ClearClick() {
  if (AlarmEngine == nullptr || AlarmEngine->Count() == 0) return;
  if (MessageBox(Handle(), "删除全部项目？  ", "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) == IDNO) return;
  AlarmEngine->RemoveAll();
  FillGrid();
  AlarmEngine->Resubscribe();
}

void TAlartfm::RecordsClick() { ShowFiredAlarms(); }

void TAlartfm::ToolBarClick() {
  ToolBar->setVisible(ToolBarItem->isChecked());
  LayOut();
}

// The owner matters only on the call that creates the window. The grid is refilled each time
// because alarms may have been added or fired while the window was hidden.
void ShowAlarmSettings(QWidget* owner) {
  if (AlarmSettingsWindow == nullptr) AlarmSettingsWindow = new TAlartfm(owner);
  AlarmSettingsWindow->show();
  AlarmSettingsWindow->raise();
  AlarmSettingsWindow->FillGrid();
}

// Deleting a null pointer does nothing, so this works when a window was never opened and may be
// called twice. Resetting the pointers lets ShowAlarmSettings build a new window later.
void CloseAlarmWindows() {
  delete AlarmSettingsWindow;
  AlarmSettingsWindow = nullptr;
  delete FiredAlarmWindow;
  FiredAlarmWindow = nullptr;
}

}  // namespace quotes
